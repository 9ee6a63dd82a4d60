// The texts of error codes: each known code maps to a string-table key, looked up at run time.
#include "framework/core/CException.h"
#include "framework/core/CString.h"
#include "framework/resources/FWStringKeys.h"
#include "framework/core/UErrors.h"
#include "framework/resources/UResources.h"

#include <mutex>
#include <set>
#include <string>

namespace {

struct CodeKey {
    long code;
    char const* const* key;
};

CodeKey const kErrorKeys[] = {
    {-20, &str_GenericWriteError},     {-34, &str_DiskFullError},      {-39, &str_EndOfFileError},
    {-43, &str_FileNotFoundError},     {-44, &str_LockedDiskError},    {-45, &str_LockedFileError},
    {-48, &str_DuplicateFileNameError}, {-50, &str_InternalError},     {-108, &str_OutOfMemoryError},
    {-109, &str_NilHandleError},       {-192, &str_ResourceNotFoundError}, {-5000, &str_AccessDeniedError},
};

char const* KeyFor(long code)
{
    for (CodeKey const& entry : kErrorKeys)
        if (entry.code == code)
            return *entry.key;
    return str_UnknownErrorCode;
}

// Texts handed out by what(). Each distinct text is kept for the life of the process, so the
// pointer stays valid as long as any exception that returned it, and longer.
char const* KeepText(std::string text)
{
    static std::mutex mutex;
    static auto* texts = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(mutex);
    return texts->insert(std::move(text)).first->c_str();
}

} // namespace

CString UErrors::GetErrorString(long code)
{
    CString text = UResources::GetString(CString(KeyFor(code)));
    return text.Format(code);
}

CString CException::GetErrorString() const
{
    return UErrors::GetErrorString(mCode);
}

char const* CException::what() const noexcept
{
    try {
        CString text = GetErrorString();
        try {
            return KeepText(text.GetCString());
        } catch (CException const&) {
            // No Mac OS Roman form: hand out the UTF-8 text instead.
            return KeepText(std::string(reinterpret_cast<char const*>(text.GetText()),
                                        static_cast<size_t>(text.GetLength())));
        }
    } catch (...) {
        return "CException";
    }
}
