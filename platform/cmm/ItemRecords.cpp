// Reading back the menu item records that contextual-menu plug-ins append to an item list.
#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"

#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The record's data bytes of one parameter, whatever its type; false when it is absent.
bool GetParamBytes(AERecord const& record, AEKeyword key, DescType& type, std::vector<uint8_t>& bytes)
{
    Size size = 0;
    if (AESizeOfParam(&record, key, &type, &size) != noErr || size < 0)
        return false;
    bytes.assign(size_t(size), 0);
    Size actual = 0;
    DescType actualType = 0;
    if (AEGetParamPtr(&record, key, type, &actualType, bytes.data(), size, &actual) != noErr)
        return false;
    bytes.resize(size_t(std::min(actual, size)));
    return true;
}

// UTF-16 in host byte order; a trailing odd byte is dropped, unpaired surrogates become U+FFFD.
std::u16string DecodeUTF16(std::vector<uint8_t> const& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    if (!units.empty())
        std::memcpy(&units[0], bytes.data(), units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t const unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            units[i] = 0xFFFD;
        }
    }
    return units;
}

// The title as UTF-8: "TEXT" and "utxt" decoded here, "utf8" checked, anything else coerced.
bool TitleUTF8(AERecord const& record, std::string& title)
{
    DescType type = 0;
    std::vector<uint8_t> bytes;
    if (!GetParamBytes(record, keyAEName, type, bytes))
        return false;
    std::u16string units;
    if (type == typeChar) {
        units = platform::text::DecodeMacRoman(bytes.data(), bytes.size());
    } else if (type == typeUnicodeText) {
        units = DecodeUTF16(bytes);
    } else if (type == typeUTF8Text && platform::text::DecodeUTF8(bytes.data(), bytes.size(), units)) {
        // already decoded
    } else {
        AEDesc text;
        AEInitializeDesc(&text);
        if (AEGetParamDesc(&record, keyAEName, typeUnicodeText, &text) != noErr)
            return false;
        bytes.assign(size_t(std::max<Size>(AEGetDescDataSize(&text), 0)), 0);
        OSErr err = AEGetDescData(&text, bytes.data(), Size(bytes.size()));
        AEDisposeDesc(&text);
        if (err != noErr)
            return false;
        units = DecodeUTF16(bytes);
    }
    title.clear();
    platform::text::EncodeUTF8(units.data(), units.size(), '?', title);
    return true;
}

bool GetLong(AERecord const& record, AEKeyword key, SInt32& value)
{
    DescType type = 0;
    Size actual = 0;
    SInt32 number = 0;
    if (AEGetParamPtr(&record, key, typeSInt32, &type, &number, sizeof number, &actual) != noErr ||
        actual != Size(sizeof number))
        return false;
    value = number;
    return true;
}

} // namespace

OSStatus PlatformCMGetItemInfo(AEDescList const* items, long index, PlatformCMItemInfo* info)
{
    if (items == nullptr || info == nullptr)
        return paramErr;
    std::memset(info, 0, sizeof *info);
    AEInitializeDesc(&info->submenu);
    AERecord record;
    AEInitializeDesc(&record);
    AEKeyword key = 0;
    OSErr err = AEGetNthDesc(items, index, typeWildCard, &key, &record);
    if (err != noErr)
        return err;
    if (record.descriptorType != typeAERecord) {
        AEDisposeDesc(&record);
        return errAEWrongDataType;
    }
    std::string title;
    if (TitleUTF8(record, title)) {
        info->title = NewHandle(Size(title.size()));
        if (info->title == nullptr) {
            AEDisposeDesc(&record);
            return memFullErr;
        }
        if (!title.empty())
            std::memcpy(*info->title, title.data(), title.size());
    }
    info->hasCommandID = GetLong(record, keyContextualMenuCommandID, info->commandID);
    info->hasAttributes = GetLong(record, keyContextualMenuAttributes, info->attributes);
    AEDesc submenu;
    AEInitializeDesc(&submenu);
    if (AEGetParamDesc(&record, keyContextualMenuSubmenu, typeWildCard, &submenu) == noErr) {
        if (submenu.descriptorType == typeAEList) {
            info->submenu = submenu;
            info->hasSubmenu = true;
        } else {
            AEDisposeDesc(&submenu);
        }
    }
    AEDisposeDesc(&record);
    return noErr;
}

void PlatformCMDisposeItemInfo(PlatformCMItemInfo* info)
{
    if (info == nullptr)
        return;
    if (info->title != nullptr)
        DisposeHandle(info->title);
    info->title = nullptr;
    AEDisposeDesc(&info->submenu);
    info->hasSubmenu = false;
}
