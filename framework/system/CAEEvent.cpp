#include "framework/system/CAEEvent.h"

#include "framework/system/CAETarget.h"
#include "framework/core/UErrors.h"

namespace {
// Reply modes as the framework sends them: waiting for the reply or not; the receiver may
// interact with the user either way.
AESendMode const kSendWaitReply = 0x13;
AESendMode const kSendNoReply = 0x11;
} // namespace

void CAEEvent::Create(CAETarget& target, unsigned long eventClass, unsigned long eventID)
{
    Dispose();
    OSErr err = AECreateAppleEvent(AEEventClass(eventClass), AEEventID(eventID), &target, kAutoGenerateReturnID,
                                   kAnyTransactionID, this);
    if (err != noErr) {
        Reset();
        UErrors::ThrowError(err);
    }
}

void CAEEvent::Send(AEDesc& reply)
{
    UErrors::ThrowIfError(
        AESend(this, &reply, kSendWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr));
}

void CAEEvent::Send()
{
    CAEDesc reply;
    UErrors::ThrowIfError(AESend(this, &reply, kSendNoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr));
}
