#pragma once
// The system's standard modal alert with up to two buttons. The default button is item 1, the
// cancel button item 2; every answer is whether item 1 was chosen.
#include "framework/core/CString.h"

struct OpaqueWindowPtr;

class UAlerts {
public:
    enum AlertKind { kStopAlert = 0, kNoteAlert = 1, kCautionAlert = 2 };

    // Empty okText or cancelText mean the system's standard labels; an empty explanation means
    // none. window is accepted and not used: every alert is application-modal.
    static unsigned char DisplayAlert(AlertKind kind, CString const& message, CString const& explanation,
                                      CString const& okText, CString const& cancelText, unsigned char hasCancel,
                                      unsigned char fixed, OpaqueWindowPtr* window);

    static unsigned char DisplayQuestion(CString const& text, CString const& okText, unsigned char fixed,
                                         OpaqueWindowPtr* window);
    static unsigned char DisplayQuestion(CString const& text, unsigned char fixed, OpaqueWindowPtr* window);
    static void DisplayMessage(CString const& text, CString const& explanation, unsigned char fixed,
                               OpaqueWindowPtr* window);
    static void DisplayMessage(CString const& text, unsigned char fixed, OpaqueWindowPtr* window);
    static void DisplayWarning(CString const& text, CString const& explanation, unsigned char fixed,
                               OpaqueWindowPtr* window);
    static void DisplayWarning(CString const& text, unsigned char fixed, OpaqueWindowPtr* window);
};
