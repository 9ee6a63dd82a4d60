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

unsigned char const* Bytes(std::string const& bytes) { return reinterpret_cast<unsigned char const*>(bytes.data()); }

// Whether text data must be folded: a tab or line end, a run of spaces or a trailing space.
// Otherwise the folded text is the bytes as written.
bool NeedsFolding(unsigned char const* p, unsigned char const* end)
{
    for (; p < end; ++p) {
        unsigned char const c = *p;
        if (c > ' ')
            continue;
        if (c == '\t' || c == '\r' || c == '\n' || (c == ' ' && (p + 1 == end || p[1] == ' ')))
            return true;
    }
    return false;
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

// The bytes where cleaning may change element text: an entity or escape, an underscore, a dot
// (of an ellipsis) and the zero byte that ends it.
struct CleanStops {
    bool at[256] = {};
    constexpr CleanStops() : at()
    {
        for (unsigned char c : {'&', '\\', '_', '.', '\0'})
            at[c] = true;
    }
};
constexpr CleanStops kCleanStops;

// The first byte from p on where cleaning may change the text, or end.
unsigned char const* NextCleanStop(unsigned char const* p, unsigned char const* end)
{
    while (p < end && !kCleanStops.at[*p])
        ++p;
    return p;
}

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

void XScanner::MoveTo(unsigned char const* to)
{
    // Until the first line end fixes the style, one byte at a time.
    while (mLineEnding == kNoLineEnding && mPosition < to)
        GetNextChar();
    if (mPosition >= to)
        return;
    int const counted = mLineEnding == kCRLineEnding ? '\r' : '\n';
    unsigned char const* p = mPosition;
    while (p < to) {
        void const* const hit = std::memchr(p, counted, static_cast<size_t>(to - p));
        if (hit == nullptr)
            break;
        ++mLine;
        p = static_cast<unsigned char const*>(hit) + 1;
    }
    mPosition = to;
}

unsigned char const* XScanner::FindStop(unsigned char c) const
{
    if (!HasData())
        return mPosition;
    size_t const left = static_cast<size_t>(mEnd - mPosition);
    void const* const hit = std::memchr(mPosition, c, left);
    size_t const before = hit ? static_cast<size_t>(static_cast<unsigned char const*>(hit) - mPosition) : left;
    if (before == 0)
        return mPosition;
    void const* const zero = std::memchr(mPosition, 0, before);
    return zero ? static_cast<unsigned char const*>(zero) : mPosition + before;
}

bool XScanner::Span::Equals(Span other) const
{
    size_t const n = static_cast<size_t>(Length());
    return static_cast<size_t>(other.Length()) == n && (n == 0 || std::memcmp(begin, other.begin, n) == 0);
}

bool XScanner::Span::Is(char const* literal) const
{
    auto const* const bytes = reinterpret_cast<unsigned char const*>(literal);
    return Equals({bytes, bytes + std::strlen(literal)});
}

CString XScanner::Span::ToString() const { return MakeString(begin, end); }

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
    unsigned char const* p = mPosition;
    while (p < mEnd && IsWhitespace(*p))
        ++p;
    MoveTo(p);
}

CString XScanner::GetUntilChar(unsigned char c)
{
    unsigned char const* const start = mPosition;
    unsigned char const* const stop = FindStop(c);
    MoveTo(stop);
    return MakeString(start, stop);
}

XScanner::Span XScanner::TextDataSpan()
{
    unsigned char const* const start = mPosition;
    unsigned char const* const stop = FindStop('<');
    MoveTo(stop);
    if (!NeedsFolding(start, stop))
        return {start, stop};
    // Folded into the scanner's buffer: never longer than the bytes it comes from. A pending
    // gap is one space at most (only when first) followed by the CRs met.
    mFolded.resize(static_cast<size_t>(stop - start));
    char* const out = &mFolded[0];
    size_t length = 0;
    bool pendingSpace = false;
    size_t pendingCRs = 0;
    for (unsigned char const* p = start; p < stop; ++p) {
        unsigned char const c = *p;
        if (c == ' ' || c == '\t') {
            if (!pendingSpace && pendingCRs == 0)
                pendingSpace = true;
        } else if (c == '\r') {
            ++pendingCRs;
        } else if (c != '\n') {
            if (pendingSpace)
                out[length++] = ' ';
            for (; pendingCRs > 0; --pendingCRs)
                out[length++] = '\r';
            pendingSpace = false;
            out[length++] = static_cast<char>(c);
        }
    }
    return {Bytes(mFolded), Bytes(mFolded) + length};
}

CString XScanner::GetTextData() { return TextDataSpan().ToString(); }

XScanner::Span XScanner::TagDataSpan()
{
    StripWhitespace();
    if (PeekNextChar(0) == '<')
        return {};
    return TextDataSpan();
}

CString XScanner::GetTagData() { return TagDataSpan().ToString(); }

XScanner::Span XScanner::NextTagSpan()
{
    // A name holds no line end: white space ends it.
    unsigned char const* p = mPosition;
    while (p < mEnd && *p != 0 && !IsWhitespace(*p) && *p != '>' && *p != '/')
        ++p;
    Span const name{mPosition, p};
    mPosition = p;
    return name;
}

CString XScanner::GetNextTag() { return NextTagSpan().ToString(); }

XScanner::Span XScanner::TagContentsSpan()
{
    StripWhitespace();
    unsigned char const* const start = mPosition;
    bool quoted = false;
    for (unsigned char const* p = start; p < mEnd; ++p) {
        unsigned char const c = *p;
        if (c == '>' || c == 0) {
            MoveTo(p);
            GetNextChar();
            return {start, p};
        }
        if (c == '/' && !quoted) {
            MoveTo(p);
            GetNextChar();
            if (PeekNextChar(0) == '>')
                GetNextChar();
            return {start, p};
        }
        if (c == '"')
            quoted = !quoted;
    }
    MoveTo(mEnd);
    return {start, mEnd};
}

CString XScanner::GetTagContents() { return TagContentsSpan().ToString(); }

XScanner::Span XScanner::NextTokenSpan()
{
    for (;;) {
        StripWhitespace();
        Span token;
        if (PeekNextChar(0) == '<') {
            GetNextChar();
            StripWhitespace();
            if (PeekNextChar(0) == '/')
                GetNextChar();
            token = NextTagSpan();
        } else {
            token = TextDataSpan();
        }
        if (!token.Is(kCommentTag))
            return token;
        // A comment runs to its first ">"; a zero byte inside it stops the scan like the end.
        MoveTo(FindStop('>'));
        if (!AtStop())
            GetNextChar();
    }
}

CString XScanner::GetNextToken() { return NextTokenSpan().ToString(); }

void XScanner::StripNextToken()
{
    NextTokenSpan();
    TagContentsSpan();
}

CString XScanner::GetUntilTag(CString const& tag)
{
    StripWhitespace();
    // The content is the bytes as written, so it is one stretch of the range: from here to
    // the "<" of the matching end tag (or to where the input stops).
    unsigned char const* const start = mPosition;
    Span const wanted{tag.GetText(), tag.GetText() + tag.GetLength()};
    for (;;) {
        MoveTo(FindStop('<'));
        if (PeekNextChar(0) != '<')
            return MakeString(start, mPosition);
        unsigned char const* const tagStart = mPosition;
        GetNextChar();
        if (PeekNextChar(0) != '/')
            continue;
        GetNextChar();
        if (NextTagSpan().Equals(wanted)) {
            if (PeekNextChar(0) == '>')
                GetNextChar();
            return MakeString(start, tagStart);
        }
    }
}

XScanner::Span XScanner::AttributeValue(Span attributes, unsigned char const* name, long nameLength)
{
    unsigned char const* const text = attributes.begin;
    long const length = attributes.Length();
    if (length == 0 || nameLength > length)
        return {};

    unsigned char const* found = text;
    if (nameLength > 0) {
        void const* const hit = memmem(text, static_cast<size_t>(length), name, static_cast<size_t>(nameLength));
        if (hit == nullptr)
            return {};
        found = static_cast<unsigned char const*>(hit);
    }

    unsigned char const* p = found + nameLength;
    unsigned char const* const end = attributes.end;
    while (p < end && IsWhitespace(*p))
        ++p;
    if (p == end || *p != '=')
        return {};
    ++p;
    while (p < end && IsWhitespace(*p))
        ++p;
    unsigned char const* valueEnd = p;
    if (p < end && *p == '"') {
        valueEnd = ++p;
        while (valueEnd < end && *valueEnd != '"' && *valueEnd != 0)
            ++valueEnd;
    } else {
        while (valueEnd < end && *valueEnd != ' ' && *valueEnd != 0)
            ++valueEnd;
    }
    return {p, valueEnd};
}

XScanner::Span XScanner::AttributeValue(Span attributes, char const* name)
{
    return AttributeValue(attributes, reinterpret_cast<unsigned char const*>(name), static_cast<long>(std::strlen(name)));
}

CString XScanner::GetAttributeValue(CString const& attributes, CString const& name)
{
    Span const text{attributes.GetText(), attributes.GetText() + attributes.GetLength()};
    return AttributeValue(text, name.GetText(), name.GetLength()).ToString();
}

CString XScanner::CleanText(CString const& text)
{
    return CleanSpan({text.GetText(), text.GetText() + text.GetLength()});
}

CString XScanner::CleanSpan(Span text)
{
    unsigned char const* p = text.begin;
    unsigned char const* const end = text.end;
    unsigned char const* run = NextCleanStop(p, end);
    if (run == end)
        return MakeString(p, end);
    std::string result;
    result.reserve(static_cast<size_t>(end - p));
    for (;; run = NextCleanStop(p, end)) {
        // A run that cleaning leaves as it is, in one piece.
        result.append(reinterpret_cast<char const*>(p), static_cast<size_t>(run - p));
        p = run;
        if (p == end || *p == 0)
            break;
        unsigned char const c = *p++;
        if (c == '&') {
            // "&#xHHHH;": seven characters after the "&".
            if (end - p >= 7 && p[0] == '#' && p[1] == 'x' && p[6] == ';') {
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
            continue;
        } else if (c == '.' && end - p >= 2 && p[0] == '.' && p[1] == '.') {
            result += kEllipsis;
            p += 2;
        } else {
            result += static_cast<char>(c);
        }
    }
    return MakeString(result);
}
