/*
 * Reads JSON text by recursive descent into a tree of JsonValue. ParseJson clears the result and
 * runs one Reader over the text; Document calls Value, which picks a branch from the next byte and
 * is called again by Object and Array for what they contain. The reading methods share one
 * position, mAt, and one message, mError. They return false as soon as something is wrong, so the
 * position reported with the message is where reading stopped. After a failure the result may hold
 * a partly read tree.
 */
#include "tests/integration/JsonValue.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Refers to the text without copying it, so the text must outlive the Reader. One object reads one
// text once, as nothing resets mAt or mError.
class Reader {
public:
    explicit Reader(std::string const& text) : mText(text) {}

    bool Document(JsonValue& out)
    {
        SkipSpace();
        if (!Value(out, 0))
            return false;
        SkipSpace();
        return mAt == mText.size() || Fail("text after the value");
    }

    std::string Error() const { return mError + " at byte " + std::to_string(mAt); }

private:
    // Keeps the first reason, because callers further up may add their own. For {"a\q":1} String
    // reports the unknown escape, and Object's complaint about the member name is then dropped.
    bool Fail(char const* why)
    {
        if (mError.empty())
            mError = why;
        return false;
    }
    // Tests with >= because String steps over the byte after a backslash without asking whether
    // there is one, which can leave mAt one past the size.
    bool AtEnd() const { return mAt >= mText.size(); }
    // Gives 0 at the end, which matches no byte the grammar looks for, so most callers need no end
    // check of their own. The cast keeps bytes from 0x80 up positive for the range tests.
    unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(mText[mAt]); }
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++mAt;
    }
    // A word cut short, such as "tru", fails on the 0 from Peek. Letters after the word are left
    // to the caller: "truex" passes here and fails in Document.
    bool Literal(char const* word)
    {
        for (char const* p = word; *p; ++p, ++mAt)
            if (Peek() != static_cast<unsigned char>(*p))
                return Fail("bad literal");
        return true;
    }

    // Expects white space to be skipped and out to be freshly made: the branch for false relies on
    // boolean's default.
    bool Value(JsonValue& out, int depth)
    {
        // Bounds the recursion. The outermost value has depth 0, so 201 nested arrays are accepted
        // and one more fails.
        if (depth > 200)
            return Fail("nested too deeply");
        switch (Peek()) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out.kind = JsonValue::kString;
            return String(out.text);
        case 't':
            out.kind = JsonValue::kBool;
            out.boolean = true;
            return Literal("true");
        case 'f':
            out.kind = JsonValue::kBool;
            return Literal("false");
        case 'n':
            out.kind = JsonValue::kNull;
            return Literal("null");
        default:
            return Number(out);
        }
    }

    bool Object(JsonValue& out, int depth)
    {
        out.kind = JsonValue::kObject;
        ++mAt;
        SkipSpace();
        if (Peek() == '}')
            return ++mAt, true;
        for (;;) {
            SkipSpace();
            std::string name;
            // A name is needed on every turn, so {"a":1,} fails here: after the comma Peek sees
            // '}' and not a quote.
            if (Peek() != '"' || !String(name))
                return Fail("an object member needs a string name");
            SkipSpace();
            if (Peek() != ':')
                return Fail("':' expected");
            ++mAt;
            SkipSpace();
            JsonValue value;
            if (!Value(value, depth + 1))
                return false;
            // Members keep the order of the text, and a repeated name is stored again, not merged.
            out.members.emplace_back(std::move(name), std::move(value));
            SkipSpace();
            if (Peek() == ',') {
                ++mAt;
                continue;
            }
            if (Peek() == '}')
                return ++mAt, true;
            return Fail("',' or '}' expected");
        }
    }

    bool Array(JsonValue& out, int depth)
    {
        out.kind = JsonValue::kArray;
        ++mAt;
        SkipSpace();
        if (Peek() == ']')
            return ++mAt, true;
        for (;;) {
            SkipSpace();
            JsonValue value;
            // For [1,] this call gets the ']' and ends in Number's "a value expected".
            if (!Value(value, depth + 1))
                return false;
            out.items.push_back(std::move(value));
            SkipSpace();
            if (Peek() == ',') {
                ++mAt;
                continue;
            }
            if (Peek() == ']')
                return ++mAt, true;
            return Fail("',' or ']' expected");
        }
    }

    bool Number(JsonValue& out)
    {
        size_t const start = mAt;
        auto digits = [&] {
            size_t const from = mAt;
            while (Peek() >= '0' && Peek() <= '9')
                ++mAt;
            return mAt > from;
        };
        if (Peek() == '-')
            ++mAt;
        // A leading 0 stands alone: of 01 this takes the 0 and leaves the 1, which the caller
        // refuses.
        if (Peek() == '0')
            ++mAt;
        else if (!digits())
            return Fail("a value expected");
        if (Peek() == '.') {
            ++mAt;
            if (!digits())
                return Fail("digits expected after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++mAt;
            if (Peek() == '+' || Peek() == '-')
                ++mAt;
            if (!digits())
                return Fail("digits expected in the exponent");
        }
        out.kind = JsonValue::kNumber;
        // strtod gets just the checked characters. Given the whole of 0x10 it could read a
        // hexadecimal number, but the scan has stopped before the x. An exponent too large for a
        // double gives infinity, not a failure.
        out.number = std::strtod(mText.substr(start, mAt - start).c_str(), nullptr);
        return true;
    }

    bool Hex4(uint32_t& unit)
    {
        unit = 0;
        for (int i = 0; i < 4; ++i, ++mAt) {
            unsigned char const c = Peek();
            int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0)
                return Fail("four hexadecimal digits expected");
            // Earlier digits move up four bits each time: 00e9 gives 0, 0, 0xE and then 0xE9.
            unit = unit << 4 | uint32_t(v);
        }
        return true;
    }

    // 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. Surrogates are not checked here, so String
    // has to pair or refuse them first.
    static void PutUTF8(std::string& out, uint32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    // One well-formed UTF-8 sequence copied to out.
    bool RawCharacter(std::string& out)
    {
        unsigned char const lead = Peek();
        size_t length;
        uint32_t c, minimum;
        if (lead < 0x80)
            length = 1, c = lead, minimum = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, c = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, c = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, c = lead & 0x07, minimum = 0x10000;
        else
            return Fail("not UTF-8");
        // The subtraction cannot wrap, because String calls this only before the end of the text.
        if (mText.size() - mAt < length)
            return Fail("not UTF-8");
        for (size_t k = 1; k < length; ++k) {
            unsigned char const b = static_cast<unsigned char>(mText[mAt + k]);
            if ((b & 0xC0) != 0x80)
                return Fail("not UTF-8");
            c = c << 6 | (b & 0x3F);
        }
        // Refuses overlong forms, surrogates and values beyond Unicode: E0 80 80 decodes to 0,
        // below the minimum 0x800, ED A0 80 to 0xD800, and F4 90 80 80 to 0x110000.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return Fail("not UTF-8");
        out.append(mText, mAt, length);
        mAt += length;
        return true;
    }

    // Starts on the opening quote and ends after the closing one. It appends, so the caller passes
    // an empty string.
    bool String(std::string& out)
    {
        ++mAt;
        for (;;) {
            if (AtEnd())
                return Fail("unterminated string");
            unsigned char const c = Peek();
            if (c == '"')
                return ++mAt, true;
            if (c < 0x20)
                return Fail("a control character inside a string");
            if (c != '\\') {
                if (!RawCharacter(out))
                    return false;
                continue;
            }
            ++mAt;
            unsigned char const e = Peek();
            ++mAt;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t unit;
                if (!Hex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return Fail("an unpaired low surrogate");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32_t low;
                    // The order matters: each step moves on only when the one before matched, and
                    // Hex4 must set low before it is compared.
                    if (Peek() != '\\' || (++mAt, Peek() != 'u') || (++mAt, !Hex4(low)) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("an unpaired high surrogate");
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUTF8(out, unit);
                break;
            }
            default:
                return Fail("an unknown escape");
            }
        }
    }

    std::string const& mText;
    size_t mAt = 0;
    std::string mError;
};

} // namespace

JsonValue const* JsonValue::Member(std::string const& name) const
{
    // The first of several equal names wins. The pointer leads into members, so it lasts only
    // until that vector changes.
    for (auto const& [key, value] : members)
        if (key == name)
            return &value;
    return nullptr;
}

bool ParseJson(std::string const& text, JsonValue& out, std::string& error)
{
    Reader reader(text);
    // Old contents must go first, since Value sets only the fields of the kind it finds and
    // appends to the lists. The error string is written only on failure.
    out = JsonValue();
    if (reader.Document(out))
        return true;
    error = reader.Error();
    return false;
}
