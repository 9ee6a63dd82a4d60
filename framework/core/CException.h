#pragma once
// The one exception of the framework: an error code of the platform's OSErr/OSStatus space.
#include <exception>

class CString;

class CException : public std::exception {
public:
    explicit CException(long code) : mCode(code) {}
    CException(CException const& e) : std::exception(e), mCode(e.mCode) {}
    CException& operator=(CException const& e)
    {
        mCode = e.mCode;
        return *this;
    }
    ~CException() override;

    // The code's text from the string table, in the system encoding. Never throws.
    char const* what() const noexcept override;

    long GetErrorCode() const { return mCode; }
    CString GetErrorString() const;

private:
    long mCode;
};
