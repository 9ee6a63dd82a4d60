/*
 * Splits a byte range into tags, attribute text and element text with one cursor that only moves
 * forward. A caller takes a name with GetNextToken, finishes the tag with GetTagContents and then
 * reads the content with GetTagData or GetUntilTag. GetNextChar advances the cursor and counts
 * lines, so the other methods step through it rather than move the pointer. GetAttributeValue and
 * CleanText work on strings already taken and leave the cursor alone. The bytes are not copied, so
 * the caller keeps them alive while scanning.
 */
#include "framework/resources/XScanner.h"

#include "framework/core/UStrings.h"
#include "framework/resources/XMLTags.h"

#include <cstring>
#include <string>

namespace {

// Results are collected as bytes and made into one string at the end, so that long tokens
// cost one pass rather than one reallocation per byte.
CString MakeString(unsigned char const* begin, unsigned char const* end)
{
    return end > begin ? CString(begin, static_cast<long>(end - begin)) : CString();
}

CString MakeString(std::string const& bytes)
{
    return MakeString(reinterpret_cast<unsigned char const*>(bytes.data()),
                      reinterpret_cast<unsigned char const*>(bytes.data()) + bytes.size());
}

void AppendUnit(std::string& out, unsigned short unit)
{
    CString text;
    text += unit;
    if (text.GetLength() > 0)
        out.append(reinterpret_cast<char const*>(text.GetText()), static_cast<size_t>(text.GetLength()));
}

// Four characters read as a base-16 number; a byte that is no upper-case hex digit gives 0.
unsigned short HexUnit(unsigned char const* digits)
{
    long value = 0;
    UStrings::StringToNumber(digits, 4, value, 16);
    return static_cast<unsigned short>(value);
}

bool Matches(unsigned char const* p, unsigned char const* end, char const* literal)
{
    size_t const n = std::strlen(literal);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

struct Entity {
    char const* name;
    char const* utf8;
};

// The names include the semicolon, so "&lt" without it stays as written, as does a name not listed
// here, such as "&apos;".
Entity const kEntities[] = {
    {"amp;", "&"},       {"lt;", "<"},          {"gt;", ">"},          {"quot;", "\""},
    {"nbsp;", " "},      {"reg;", "\xC2\xAE"},  {"copy;", "\xC2\xA9"}, {"tm;", "\xE2\x84\xA2"},
};

char const kEllipsis[] = "\xE2\x80\xA6";

} // namespace

XScanner::XScanner() : mPosition(nullptr), mEnd(nullptr), mLine(1), mLineEnding(kNoLineEnding) {}

XScanner::XScanner(CString const& text) : XScanner()
{
    SetData(text.GetText(), text.GetLength());
}

void XScanner::SetData(unsigned char const* data, long length)
{
    mPosition = data;
    // A null pointer or a length below 1 gives an empty range.
    mEnd = data && length > 0 ? data + length : data;
    mLine = 1;
}

void XScanner::CountLine(unsigned char c)
{
    // The first line end sets the style for the rest. The cursor is already past c, so *mPosition
    // is the byte after it.
    if (mLineEnding == kNoLineEnding) {
        if (c == '\n')
            mLineEnding = kLFLineEnding;
        else
            mLineEnding = HasData() && *mPosition == '\n' ? kCRLFLineEnding : kCRLineEnding;
    }
    // With CRLF only the "\n" counts, so "a\r\nb" adds one line and not two.
    if (mLineEnding == kCRLineEnding ? c == '\r' : c == '\n')
        ++mLine;
}

unsigned char XScanner::GetNextChar()
{
    if (!HasData())
        return 0;
    unsigned char const c = *mPosition++;
    if (c == '\r' || c == '\n')
        CountLine(c);
    return c;
}

unsigned char XScanner::PeekNextChar(long offset) const
{
    // Compared as a count, so no pointer beyond the end is formed.
    if (offset < 0 || offset >= mEnd - mPosition)
        return 0;
    return mPosition[offset];
}

unsigned char XScanner::IsWhitespace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void XScanner::StripWhitespace()
{
    while (HasData() && IsWhitespace(*mPosition))
        GetNextChar();
}

CString XScanner::GetUntilChar(unsigned char c)
{
    unsigned char const* const start = mPosition;
    while (!AtStop() && *mPosition != c)
        GetNextChar();
    return MakeString(start, mPosition);
}

CString XScanner::GetTextData()
{
    std::string result;
    // Holds the white space since the last visible byte and is written only when another follows,
    // so trailing space is lost. Runs shrink to one space, "\r" stays as the line break and "\n"
    // adds nothing: "a  b\r\n  c " gives "a b\rc".
    std::string pending;
    while (!AtStop() && *mPosition != '<') {
        unsigned char const c = GetNextChar();
        if (c == ' ' || c == '\t') {
            if (pending.empty())
                pending = ' ';
        } else if (c == '\r') {
            pending += '\r';
        } else if (c != '\n') {
            result += pending;
            pending.clear();
            result += static_cast<char>(c);
        }
    }
    return MakeString(result);
}

CString XScanner::GetTagData()
{
    StripWhitespace();
    if (PeekNextChar(0) == '<')
        return CString();
    return GetTextData();
}

CString XScanner::GetNextTag()
{
    unsigned char const* const start = mPosition;
    // The "/" is a stop so that "<a/>" gives "a".
    while (!AtStop() && !IsWhitespace(*mPosition) && *mPosition != '>' && *mPosition != '/')
        GetNextChar();
    return MakeString(start, mPosition);
}

CString XScanner::GetTagContents()
{
    StripWhitespace();
    unsigned char const* const start = mPosition;
    bool quoted = false;
    while (HasData()) {
        unsigned char const c = *mPosition;
        // Quotes do not protect a ">", so an attribute value cannot contain one.
        if (c == '>' || c == 0) {
            CString result = MakeString(start, mPosition);
            GetNextChar();
            return result;
        }
        // Inside quotes a "/" is plain text: for name="a/b"/> the result is name="a/b", and both
        // closing characters are consumed.
        if (c == '/' && !quoted) {
            CString result = MakeString(start, mPosition);
            GetNextChar();
            if (PeekNextChar(0) == '>')
                GetNextChar();
            return result;
        }
        if (c == '"')
            quoted = !quoted;
        GetNextChar();
    }
    return MakeString(start, mPosition);
}

CString XScanner::GetNextToken()
{
    for (;;) {
        StripWhitespace();
        CString token;
        if (PeekNextChar(0) == '<') {
            GetNextChar();
            StripWhitespace();
            // Start and end tags give the same name; the caller has to know which one it expects.
            if (PeekNextChar(0) == '/')
                GetNextChar();
            token = GetNextTag();
        } else {
            token = GetTextData();
        }
        // The comment marker has to be the whole token, so white space, ">" or "/" must follow it.
        if (!token.Equals(CString(kCommentTag)))
            return token;
        // A comment runs to its first ">"; a zero byte inside it stops the scan like the end.
        while (!AtStop() && *mPosition != '>')
            GetNextChar();
        if (!AtStop())
            GetNextChar();
    }
}

void XScanner::StripNextToken()
{
    GetNextToken();
    GetTagContents();
}

CString XScanner::GetUntilTag(CString const& tag)
{
    StripWhitespace();
    // The content is the bytes as written, so it is one stretch of the range: from here to
    // the "<" of the matching end tag (or to where the input stops).
    unsigned char const* const start = mPosition;
    for (;;) {
        GetUntilChar('<');
        if (PeekNextChar(0) != '<')
            return MakeString(start, mPosition);
        // Marks where the result ends if this proves to be the end tag. Other tags are passed
        // over: for tag "d", "<b>x</b></d>" gives "<b>x</b>".
        unsigned char const* const tagStart = mPosition;
        GetNextChar();
        if (PeekNextChar(0) != '/')
            continue;
        GetNextChar();
        if (GetNextTag().Equals(tag)) {
            if (PeekNextChar(0) == '>')
                GetNextChar();
            return MakeString(start, tagStart);
        }
    }
}

CString XScanner::GetAttributeValue(CString const& attributes, CString const& name)
{
    unsigned char const* const text = attributes.GetText();
    long const length = attributes.GetLength();
    long const nameLength = name.GetLength();
    // A missing attribute gives the same empty result as one with an empty value.
    if (length == 0 || nameLength > length)
        return CString();

    long found = -1;
    for (long i = 0; i + nameLength <= length; ++i) {
        if (nameLength == 0 || std::memcmp(text + i, name.GetText(), static_cast<size_t>(nameLength)) == 0) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return CString();

    unsigned char const* p = text + found + nameLength;
    unsigned char const* const end = text + length;
    while (p < end && IsWhitespace(*p))
        ++p;
    if (p == end || *p != '=')
        return CString();
    ++p;
    while (p < end && IsWhitespace(*p))
        ++p;
    // A quoted value runs to the next quote and may hold spaces; an unquoted one ends at a space:
    // a="b c" gives "b c", a=b c gives "b".
    unsigned char const* valueEnd = p;
    if (p < end && *p == '"') {
        valueEnd = ++p;
        while (valueEnd < end && *valueEnd != '"' && *valueEnd != 0)
            ++valueEnd;
    } else {
        while (valueEnd < end && *valueEnd != ' ' && *valueEnd != 0)
            ++valueEnd;
    }
    return MakeString(p, valueEnd);
}

CString XScanner::CleanText(CString const& text)
{
    unsigned char const* p = text.GetText();
    unsigned char const* const end = p + text.GetLength();
    std::string result;
    // One pass without rescanning, so "&amp;lt;" becomes "&lt;" and goes no further.
    while (p < end && *p != 0) {
        unsigned char const c = *p++;
        if (c == '&') {
            // "&#xHHHH;": seven characters after the "&".
            if (end - p >= 7 && p[0] == '#' && p[1] == 'x' && p[6] == ';') {
                // For "&#x00E9;" p is at the "#", so the digits 00E9 start at p + 2 and the ";" is
                // p[6].
                AppendUnit(result, HexUnit(p + 2));
                p += 7;
                continue;
            }
            bool replaced = false;
            for (Entity const& entity : kEntities) {
                if (Matches(p, end, entity.name)) {
                    result += entity.utf8;
                    p += std::strlen(entity.name);
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                result += '&';
        } else if (c == '\\') {
            // Four digits follow directly, as in "\U00E9"; a backslash before another character is
            // kept.
            if (p < end && *p == 'U') {
                ++p;
                if (end - p < 4) {
                    // A cut-off escape takes the rest of the text with it.
                    p = end;
                } else {
                    AppendUnit(result, HexUnit(p));
                    p += 4;
                }
            } else {
                result += '\\';
            }
        } else if (c == '_') {
            // Underscores are dropped; one that must show can be written as "\U005F".
            continue;
        } else if (c == '.' && end - p >= 2 && p[0] == '.' && p[1] == '.') {
            // Four dots give an ellipsis and a dot, since three are consumed at a time.
            result += kEllipsis;
            p += 2;
        } else {
            result += static_cast<char>(c);
        }
    }
    return MakeString(result);
}
