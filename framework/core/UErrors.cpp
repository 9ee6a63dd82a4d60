/*
 * Turns error codes and null results into thrown CException objects. The null checks fetch the
 * Memory or Resource Manager's last error and throw it through ThrowLastError, which ends in
 * ThrowError. Later calls can overwrite that last error, so a check belongs directly after the
 * call it tests.
 */
#include "framework/core/UErrors.h"

#include "framework/core/CException.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>
#include <carbon/Resources.h>

namespace {
constexpr long kDefaultMemError = memFullErr;
constexpr long kDefaultResError = resNotFound;
constexpr long kDefaultObjError = paramErr;

[[noreturn]] void ThrowLastError(long lastError, long defaultCode)
{
    // With MemError() at 0, ThrowIfNilMem throws memFullErr.
    UErrors::ThrowError(lastError != 0 ? lastError : defaultCode);
}
} // namespace

void UErrors::ThrowError(long code)
{
    throw CException(code);
}

void UErrors::ThrowIfError(long code)
{
    if (code != 0)
        ThrowError(code);
}

void UErrors::ThrowIfNilMem(void const* p)
{
    if (p == nullptr)
        ThrowLastError(MemError(), kDefaultMemError);
}

void UErrors::ThrowIfNilRes(void const* p)
{
    if (p == nullptr)
        ThrowLastError(ResError(), kDefaultResError);
}

void UErrors::ThrowIfNilObj(void* p)
{
    ThrowIfNilObj(static_cast<void const*>(p));
}

void UErrors::ThrowIfNilObj(void const* p)
{
    if (p == nullptr)
        ThrowLastError(MemError(), kDefaultObjError);
}
