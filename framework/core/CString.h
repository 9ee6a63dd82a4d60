#pragma once
// The one text type of the system: Unicode text held as UTF-8 bytes, with views made on
// request as a C string and a Pascal string (both Mac OS Roman) and as a platform string.
//
// The argument's type says how its bytes are read: char and char const* are system-encoding
// (Mac OS Roman) text; unsigned char is one raw UTF-8 byte; unsigned char const* alone is a
// Pascal string, but with a length it is UTF-8; unsigned short is one UTF-16 unit; long is a
// number in decimal; unsigned long is a four-character code.
#include <carbon/CFBase.h>

class CString {
public:
    CString();
    CString(CString const& s);
    CString(CString&& s) noexcept;
    CString(char const* s);
    CString(unsigned char const* pascal);
    CString(unsigned char const* utf8, long n);
    CString(unsigned short const* utf16, long byteCount);
    CString(char c);
    CString(unsigned char byte);
    CString(unsigned short unit);
    CString(long number);
    CString(unsigned long code);
    CString(CFStringRef s);
    ~CString();

    CString& operator=(CString const& s);
    CString& operator=(CString&& s) noexcept;

    CString& Assign(CString const& s);
    CString& Assign(char const* s);
    CString& Assign(unsigned char const* pascal);
    CString& Assign(unsigned char const* utf8, long n);
    CString& Assign(unsigned short const* utf16, long byteCount);
    CString& Assign(char c);
    CString& Assign(unsigned char byte);
    CString& Assign(unsigned short unit);
    CString& Assign(long number);
    CString& Assign(unsigned long code);
    CString& Assign(CFStringRef s);

    // System-encoding text is appended only when all of it is below 0x80; otherwise the
    // string is left as it was.
    CString& operator+=(CString const& s);
    CString& operator+=(char const* s);
    CString& operator+=(unsigned char const* pascal);
    CString& operator+=(char c);
    CString& operator+=(unsigned char byte);
    CString& operator+=(unsigned short unit);
    CString& operator+=(long number);

    // Views, owned by the string and valid until its next change. The C-string and Pascal
    // views throw -50 for text that Mac OS Roman cannot hold (or, for the Pascal view, that
    // needs more than 255 bytes); every view throws for invalid UTF-8.
    char const* GetCString() const;
    unsigned char const* GetPString() const;
    CFStringRef GetCFString() const;

    // The UTF-8 bytes (null when empty) and their count.
    unsigned char const* GetText() const { return mText; }
    long GetLength() const { return mLength; }

    unsigned char operator[](long i) const { return mText[i]; }
    unsigned char operator[](long i) { return mText[i]; }

    long GetNumber() const;
    unsigned long GetOSType() const;
    static unsigned char IsAsciiData(void const* p, long n);

    long Find(unsigned char c) const;
    long ReverseFind(unsigned char c) const;
    unsigned char const* Find(CString const& s) const;
    void FindAndReplace(unsigned char find, unsigned char replace, unsigned char all);
    void FindAndReplace(CString const& find, CString const& replace, unsigned char all);
    CString Format(long value);
    CString Format(CString const& text);
    void Lowercase();
    void Uppercase();
    void SetLength(long n);
    void Empty();

    unsigned char Equals(CString const& s) const;
    long Compare(CString const& s) const;
    long CompareInsensitive(CString const& s) const;

private:
    void SetUniData(unsigned char const* p, long n);
    void AppendUniData(unsigned char const* p, long n);
    void SetUniData(unsigned short const* p, long byteCount);
    void AppendUniData(unsigned short const* p, long byteCount);
    void SetRawData(void const* p, long n);
    void AppendRawData(void const* p, long n);
    void DropViews();
    long CompareWith(CString const& s, CFOptionFlags options) const;
    void MapCase(bool upper);

    unsigned char* mText = nullptr;
    int mLength = 0;
    mutable char* mCString = nullptr;
    mutable unsigned char* mPString = nullptr;
    mutable CFStringRef mCFString = nullptr;
};

CString operator+(CString const& a, CString const& b);
CString operator+(CString const& a, char const* b);
CString operator+(CString const& a, unsigned char const* pascal);
CString operator+(CString const& a, unsigned char byte);
CString operator+(CString const& a, unsigned short unit);
CString operator+(CString const& a, long number);
CString operator+(char const* a, CString const& b);
CString operator+(unsigned char const* pascal, CString const& b);
CString operator+(unsigned char byte, CString const& b);
CString operator+(unsigned short unit, CString const& b);
CString operator+(long number, CString const& b);

bool operator==(CString const& a, char const* b);
bool operator!=(CString const& a, char const* b);
