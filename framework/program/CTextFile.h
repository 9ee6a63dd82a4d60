#pragma once
// A file that text is written to: system-encoding text, UTF-8, numbers, CR line ends, tabs.
// Every write goes through the virtual WriteBytes.
#include "framework/files/CFile.h"
#include "framework/core/CString.h"

class CTextFile : public CFile {
public:
    CTextFile() = default;
    explicit CTextFile(CFSObject const& file) : CFile(file) {}

    // Mac OS Roman bytes of text; -50 (before anything is written) when it has no such form.
    void WriteString(CString const& text);
    void WriteUnicode(CString const& text);
    void WriteChar(char c);
    void WriteNumber(long n);
    void WriteEOL(short count);
    void WriteTab(short count);
};
