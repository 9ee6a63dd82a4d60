// Error alerts: every form ends in a warning alert.
#include "framework/core/CException.h"
#include "framework/core/CString.h"
#include "framework/resources/UAlerts.h"
#include "framework/core/UErrors.h"

void UErrors::DisplayError(CString const& message, OpaqueWindowPtr* window)
{
    // The true here and in the other forms is the fixed argument: the alert cannot be moved.
    UAlerts::DisplayWarning(message, true, window);
}

void UErrors::DisplayError(CString const& message, CString const& explanation, OpaqueWindowPtr* window)
{
    UAlerts::DisplayWarning(message, explanation, true, window);
}

void UErrors::DisplayError(long code, CString const& message, OpaqueWindowPtr* window)
{
    CString text = GetErrorString(code);
    // A given message becomes the main text with the code's text as its explanation; with an empty
    // message the code's text moves up to be the main text.
    if (message.GetLength() > 0)
        UAlerts::DisplayWarning(message, text, true, window);
    else
        UAlerts::DisplayWarning(text, true, window);
}

void UErrors::DisplayError(CException const& e, OpaqueWindowPtr* window)
{
    // The empty message makes the code's text stand alone.
    DisplayError(e.GetErrorCode(), CString(), window);
}

void UErrors::DisplayError(CException const& e, CString const& message, OpaqueWindowPtr* window)
{
    DisplayError(e.GetErrorCode(), message, window);
}
