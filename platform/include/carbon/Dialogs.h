#pragma once
// Standard alerts: a GTK message dialog when a display is available (desktop layer), else a
// prompt on the controlling terminal, else the alert cannot be created.
//
// For tests and scripted runs: PLATFORM_ALERT_ANSWERS holds the button items (1 or 2) that
// the next alerts answer, in order; when it is used up an alert cannot be created.
// PLATFORM_ALERT_LOG names a file to which every alert appends one JSON line.
#include "carbon/CFString.h"
#include "carbon/MacTypes.h"

typedef SInt16 AlertType;
enum : AlertType {
    kAlertStopAlert = 0,
    kAlertNoteAlert = 1,
    kAlertCautionAlert = 2,
    kAlertPlainAlert = 3
};

typedef SInt16 DialogItemIndex;
enum : DialogItemIndex {
    kAlertStdAlertOKButton = 1,
    kAlertStdAlertCancelButton = 2,
    kAlertStdAlertOtherButton = 3,
    kAlertStdAlertHelpButton = 4
};

// Button texts that stand for the system's standard labels.
#define kAlertDefaultOKText ((CFStringRef)(intptr_t)-1)
#define kAlertDefaultCancelText ((CFStringRef)(intptr_t)-1)
#define kAlertDefaultOtherText ((CFStringRef)(intptr_t)-1)

enum : UInt32 { kStdCFStringAlertVersionOne = 1 };
enum : UInt16 { kWindowDefaultPosition = 0 };

struct AlertStdCFStringAlertParamRec {
    UInt32 version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText;
    CFStringRef cancelText;
    CFStringRef otherText;
    SInt16 defaultButton;
    SInt16 cancelButton;
    UInt16 position;
    OptionBits flags;
};
typedef AlertStdCFStringAlertParamRec* AlertStdCFStringAlertParamPtr;

typedef struct OpaqueDialogPtr* DialogRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef void* ModalFilterUPP;

enum : OSStatus {
    // No display, no terminal and no scripted answer: the alert cannot be shown.
    kAlertCannotBeShownErr = -30599
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_STATUS PLATFORM_API OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param,
                                                                    UInt32 version);
PLATFORM_STATUS PLATFORM_API OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error,
                                                          CFStringRef explanation,
                                                          AlertStdCFStringAlertParamRec const* param,
                                                          DialogRef* outAlert);
// Shows the alert, waits for a button, disposes of the alert and reports the chosen item.
PLATFORM_STATUS PLATFORM_API OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc,
                                                       DialogItemIndex* outItemHit);
// The alert sound; it belongs to the next alert that is created.
PLATFORM_API void AlertSoundPlay(void);
// Whether the last alert made was answered (shown, or answered by a scripted answer); false
// when it could not be shown and took its pre-set answer, and before any alert. Our own
// addition, so that a program can tell a user's "cancel" from an alert nobody saw.
PLATFORM_API Boolean PlatformLastAlertAnswered(void);

PLATFORM_EXTERN_C_END
