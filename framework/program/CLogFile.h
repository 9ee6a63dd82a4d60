#pragma once
// A text file in the folder of the running deliverable that every line is appended to. It
// comes into existence with its first line.
#include "framework/program/CTextFile.h"

class CLogFile : public CTextFile {
public:
    explicit CLogFile(CString const& name);
    ~CLogFile() override;

    void WriteBytes(void const* buffer, long long count) override;
    // One printf-formatted line (at most 511 bytes), ended by CR.
    void WriteMessage(char const* format, ...) __attribute__((format(printf, 2, 3)));
};
