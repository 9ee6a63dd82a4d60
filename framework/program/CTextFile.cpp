/*
 * Turns characters, numbers, line ends and tabs into strings, and each string into one WriteBytes
 * call, so a subclass can intercept all text there.
 */
#include "framework/program/CTextFile.h"

#include <cstring>

void CTextFile::WriteString(CString const& text)
{
    char const* bytes = text.GetCString();
    // strlen stops at the first zero byte, so text after an embedded zero is not written.
    WriteBytes(bytes, static_cast<long long>(std::strlen(bytes)));
}

void CTextFile::WriteUnicode(CString const& text)
{
    WriteBytes(text.GetText(), text.GetLength());
}

void CTextFile::WriteChar(char c)
{
    WriteString(CString(c));
}

void CTextFile::WriteNumber(long n)
{
    WriteString(CString(n));
}

void CTextFile::WriteEOL(short count)
{
    for (short i = 0; i < count; ++i)
        WriteChar('\r');
}

void CTextFile::WriteTab(short count)
{
    for (short i = 0; i < count; ++i)
        WriteChar('\t');
}
