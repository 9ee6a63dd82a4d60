#pragma once
// Throwing and showing error codes. Every platform result passes through ThrowIfError; a null
// pointer or handle from the platform passes through one of the ThrowIfNil checks.
class CException;
class CString;
struct OpaqueWindowPtr;

class UErrors {
public:
    [[noreturn]] static void ThrowError(long code);
    static void ThrowIfError(long code);
    // Throw the platform's last memory (or resource) error, or the default code when it is 0.
    static void ThrowIfNilMem(void const* p);
    static void ThrowIfNilRes(void const* p);
    static void ThrowIfNilObj(void* p);
    static void ThrowIfNilObj(void const* p);

    // Error texts and error alerts.
    static CString GetErrorString(long code);
    static void DisplayError(CString const& message, OpaqueWindowPtr* window);
    static void DisplayError(CString const& message, CString const& explanation, OpaqueWindowPtr* window);
    static void DisplayError(long code, CString const& message, OpaqueWindowPtr* window);
    static void DisplayError(CException const& e, OpaqueWindowPtr* window);
    static void DisplayError(CException const& e, CString const& message, OpaqueWindowPtr* window);
};
