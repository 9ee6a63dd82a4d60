// Text Encoding Converter for the encodings the system uses: Mac OS Roman, UTF-16 in host
// order and UTF-8. Converters are stateless; each call converts whole characters only.
#include "carbon/MacErrors.h"
#include "carbon/TextEncodingConverter.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <cstring>
#include <new>

// The pair of forms is settled at creation, so TECConvertText never looks at encoding constants.
struct OpaqueTECObjectRef {
    enum class Form { MacRoman, UTF16, UTF8 } from, to;
};

namespace {

using Form = OpaqueTECObjectRef::Form;

// kTECNoConversionPathErr for an encoding the converters do not know.
[[nodiscard]] OSStatus FormOf(TextEncoding encoding, Form& form)
{
    switch (encoding) {
    case kTextEncodingMacRoman:
        form = Form::MacRoman;
        return noErr;
    // Both constants mean the same form here, so converters made with either behave alike.
    case kTextEncodingMacUnicode:
    case kTextEncodingUnicodeDefault:
        form = Form::UTF16;
        return noErr;
    case kTextEncodingUTF8Format:
        form = Form::UTF8;
        return noErr;
    default:
        return kTECNoConversionPathErr;
    }
}

// kTextMalformedInputErr for input that is not text of its form.
[[nodiscard]] OSStatus Decode(Form form, ConstTextPtr input, ByteCount length, std::u16string& text)
{
    switch (form) {
    case Form::MacRoman:
        text = platform::text::DecodeMacRoman(input, length);
        return noErr;
    case Form::UTF16:
        text.assign(length / 2, u'\0');
        // Copied as bytes, since the input need not be aligned for 16-bit units. The units are
        // taken as they stand, with no byte swapping.
        if (!text.empty())
            std::memcpy(text.data(), input, text.size() * 2);
        return noErr;
    case Form::UTF8:
        return platform::text::DecodeUTF8(input, length, text);
    }
    return kTextMalformedInputErr;
}

// kTextUndefinedElementErr for a character the form cannot hold.
[[nodiscard]] OSStatus Encode(Form form, std::u16string const& text, std::string& out)
{
    switch (form) {
    case Form::MacRoman:
        // Composed first because EncodeMacRoman expects NFC: "e" followed by U+0301 becomes
        // U+00E9, which Mac OS Roman has, whereas a lone U+0301 would be refused.
        return platform::text::EncodeMacRoman(platform::text::ComposeNFC(text), out);
    case Form::UTF16:
        out.assign(reinterpret_cast<char const*>(text.data()), text.size() * 2);
        return noErr;
    case Form::UTF8:
        // Success means that the returned count covers the whole text; a smaller one is reported
        // as a character that cannot be held.
        return platform::text::EncodeUTF8(text.data(), text.size(), 0, out) == text.size()
                   ? OSStatus(noErr)
                   : OSStatus(kTextUndefinedElementErr);
    }
    return kTextUndefinedElementErr;
}

} // namespace

OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                            TextEncoding outputEncoding)
{
    if (newEncodingConverter == nullptr)
        return paramErr;
    *newEncodingConverter = nullptr;
    // The caller's pointer is already null here, so each failure below leaves it null.
    Form from, to;
    if (OSStatus err = FormOf(inputEncoding, from))
        return err;
    if (OSStatus err = FormOf(outputEncoding, to))
        return err;
    // Allocated without exceptions so that lack of memory becomes an error code. The caller owns
    // the converter until TECDisposeConverter.
    auto* converter = new (std::nothrow) OpaqueTECObjectRef{from, to};
    if (!converter)
        return memFullErr;
    *newEncodingConverter = converter;
    return noErr;
}

OSStatus TECConvertText(TECObjectRef converter, ConstTextPtr inputBuffer, ByteCount inputBufferLength,
                        ByteCount* actualInputLength, TextPtr outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength)
{
    // Both counts are optional, and are zeroed before any check so that each error return reports
    // nothing read or written.
    if (actualInputLength)
        *actualInputLength = 0;
    if (actualOutputLength)
        *actualOutputLength = 0;
    // A null buffer is accepted only with a length of zero.
    if (converter == nullptr || (inputBuffer == nullptr && inputBufferLength > 0) ||
        (outputBuffer == nullptr && outputBufferLength > 0))
        return paramErr;

    // Every conversion passes through UTF-16, even between equal forms, so the input is decoded
    // before anything is encoded.
    std::u16string text;
    if (OSStatus err = Decode(converter->from, inputBuffer, inputBufferLength, text))
        return err;
    std::string out;
    if (OSStatus err = Encode(converter->to, text, out))
        return err;
    // The output is all or nothing. "abc" from Mac OS Roman to UTF-16 needs 6 bytes; with room for
    // 5, nothing is written and both counts stay 0, so the caller has to pass the whole input
    // again with a larger buffer.
    if (out.size() > outputBufferLength)
        return kTECOutputBufferFullStatus;
    if (!out.empty())
        std::memcpy(outputBuffer, out.data(), out.size());
    if (actualInputLength)
        *actualInputLength = inputBufferLength;
    if (actualOutputLength)
        *actualOutputLength = static_cast<ByteCount>(out.size());
    return noErr;
}

OSStatus TECDisposeConverter(TECObjectRef converter)
{
    if (converter == nullptr)
        return paramErr;
    delete converter;
    return noErr;
}
