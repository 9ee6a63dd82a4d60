/*
 * Puts up the standard Carbon alert and waits for the user's answer. The question, message and
 * warning calls only choose the kind, the buttons and the empty texts; DisplayAlert then fills the
 * parameter record, creates the alert and runs it. A failure at any of these steps gives a
 * fallback answer: false when there is a cancel button, so that a question nobody saw is not taken
 * as agreed, and true otherwise.
 */
#include "framework/resources/UAlerts.h"

#include "framework/system/UCursor.h"

#include <carbon/Dialogs.h>

unsigned char UAlerts::DisplayAlert(AlertKind kind, CString const& message, CString const& explanation,
                                    CString const& okText, CString const& cancelText, unsigned char hasCancel,
                                    unsigned char fixed, OpaqueWindowPtr*)
{
    // The answer when the alert cannot be created.
    DialogItemIndex chosen = hasCancel ? kAlertStdAlertCancelButton : kAlertStdAlertOKButton;

    AlertStdCFStringAlertParamRec params;
    if (GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne) != noErr)
        return chosen == kAlertStdAlertOKButton;
    params.movable = !fixed;
    CFStringRef const mainText = message.GetCFString();
    CFStringRef const informativeText = explanation.GetLength() > 0 ? explanation.GetCFString() : nullptr;
    // An empty okText leaves the label that GetStandardAlertDefaultParams filled in.
    if (okText.GetLength() > 0)
        params.defaultText = okText.GetCFString();
    // The default parameters have no cancel button; it appears because cancelText is set here.
    if (hasCancel) {
        params.cancelButton = kAlertStdAlertCancelButton;
        params.cancelText = cancelText.GetLength() > 0 ? cancelText.GetCFString() : kAlertDefaultCancelText;
    }

    if (kind == kStopAlert)
        AlertSoundPlay();
    UCursor::SetCursor(kArrowCursor);

    DialogRef alert = nullptr;
    // The cast relies on AlertKind having the numbers of the system's AlertType: stop 0, note 1,
    // caution 2.
    if (CreateStandardAlert(static_cast<AlertType>(kind), mainText, informativeText, &params, &alert) == noErr) {
        DialogItemIndex hit = chosen;
        // RunStandardAlert also disposes of the dialog, so alert must not be used afterwards.
        if (RunStandardAlert(alert, nullptr, &hit) == noErr)
            chosen = hit;
    }
    return chosen == kAlertStdAlertOKButton;
}

unsigned char UAlerts::DisplayQuestion(CString const& text, CString const& okText, unsigned char fixed,
                                       OpaqueWindowPtr* window)
{
    return DisplayAlert(kCautionAlert, text, CString(), okText, CString(), true, fixed, window);
}

unsigned char UAlerts::DisplayQuestion(CString const& text, unsigned char fixed, OpaqueWindowPtr* window)
{
    return DisplayAlert(kCautionAlert, text, CString(), CString(), CString(), true, fixed, window);
}

void UAlerts::DisplayMessage(CString const& text, CString const& explanation, unsigned char fixed,
                             OpaqueWindowPtr* window)
{
    DisplayAlert(kNoteAlert, text, explanation, CString(), CString(), false, fixed, window);
}

void UAlerts::DisplayMessage(CString const& text, unsigned char fixed, OpaqueWindowPtr* window)
{
    DisplayAlert(kNoteAlert, text, CString(), CString(), CString(), false, fixed, window);
}

void UAlerts::DisplayWarning(CString const& text, CString const& explanation, unsigned char fixed,
                             OpaqueWindowPtr* window)
{
    DisplayAlert(kStopAlert, text, explanation, CString(), CString(), false, fixed, window);
}

void UAlerts::DisplayWarning(CString const& text, unsigned char fixed, OpaqueWindowPtr* window)
{
    DisplayAlert(kStopAlert, text, CString(), CString(), CString(), false, fixed, window);
}
