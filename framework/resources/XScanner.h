#pragma once
// The lexical layer of the XML resource files: a forward cursor over a range of UTF-8 bytes
// that yields tag names, text, the attribute text of a tag and raw element content, and
// counts lines for messages. It does not tell start tags from end tags; the grammar is the
// parser's. The scanner does not own the bytes: they must outlive it, unchanged.
//
// Every delimiter is an ASCII byte, so multi-byte UTF-8 sequences pass through unchanged.
// A zero byte stops every read up to a delimiter, as the end of the range does.
#include "framework/core/CString.h"

#include <string>

class XScanner {
public:
    XScanner();
    // The range is the UTF-8 bytes of text, which must outlive the scanner.
    explicit XScanner(CString const& text);

    // Restarts on another range at line 1. The line-ending style, once fixed, stays.
    void SetData(unsigned char const* data, long length);

    // The next byte, moving past it and counting a line end; 0 at the end of the range.
    unsigned char GetNextChar();
    // The byte offset places ahead, or 0 at or beyond the end. Nothing moves.
    unsigned char PeekNextChar(long offset) const;
    static unsigned char IsWhitespace(unsigned char c);
    void StripWhitespace();

    // Bytes up to, not including, the first c (or zero byte, or end).
    CString GetUntilChar(unsigned char c);
    // Text up to the next "<", with white space folded: runs of spaces and tabs become one
    // space, a CR survives (indentation after it goes), a LF vanishes, trailing space goes.
    CString GetTextData();
    // Empty when a tag follows the white space; otherwise GetTextData.
    CString GetTagData();
    // A tag name: bytes up to white space, ">", "/", zero byte or end.
    CString GetNextTag();
    // The attribute text of the tag just named, up to its ">" (consumed) or an unquoted "/"
    // (consumed with a ">" right after it).
    CString GetTagContents();
    // The next tag name or piece of text, comments skipped; empty at the end of the input.
    CString GetNextToken();
    // Skips one whole tag: its name and its attribute text.
    void StripNextToken();
    // The raw content of an element up to the first end tag named tag, which is consumed.
    CString GetUntilTag(CString const& tag);

    // The value of attribute name in attribute text: the first occurrence of name anywhere,
    // followed by "=" and a quoted value or one that runs to the next space. Empty otherwise.
    static CString GetAttributeValue(CString const& attributes, CString const& name);
    // Display text from element text: entities, "&#xHHHH;" and "\UHHHH" escapes, "..." as an
    // ellipsis, underscores removed.
    static CString CleanText(CString const& text);

    // The number of the current line, 1 at the start.
    long GetLine() const { return mLine; }

protected:
    // A stretch of bytes: of the range, or of the scanner's own buffer (folded text) until the
    // next text read. The parser reads through these, so that a tag costs no string.
    struct Span {
        unsigned char const* begin = nullptr;
        unsigned char const* end = nullptr;
        long Length() const { return static_cast<long>(end - begin); }
        // Whether the bytes are exactly other's, or literal's.
        bool Equals(Span other) const;
        bool Is(char const* literal) const;
        CString ToString() const;
    };
    Span NextTokenSpan();
    Span TagContentsSpan();
    Span TextDataSpan();
    Span TagDataSpan();
    Span NextTagSpan();
    static Span AttributeValue(Span attributes, unsigned char const* name, long nameLength);
    static Span AttributeValue(Span attributes, char const* name);
    static CString CleanSpan(Span text);

private:
    enum LineEnding : unsigned char { kNoLineEnding, kCRLineEnding, kLFLineEnding, kCRLFLineEnding };

    // True while a byte is left before the end.
    bool HasData() const { return mPosition < mEnd; }
    // True at the end or at a zero byte: where every delimited read stops.
    bool AtStop() const { return !HasData() || *mPosition == 0; }
    void CountLine(unsigned char c);
    // Moves to `to` (not before the position, not past the end), counting the lines passed.
    void MoveTo(unsigned char const* to);
    // The first byte from the position on that is c or zero, or the end.
    unsigned char const* FindStop(unsigned char c) const;

    unsigned char const* mPosition;
    unsigned char const* mEnd;
    long mLine;
    LineEnding mLineEnding;
    std::string mFolded; // folded text, when it differs from the bytes as written
};
