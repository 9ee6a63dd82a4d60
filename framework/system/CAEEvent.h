#pragma once
// An Apple event.
#include "framework/system/CAERecord.h"

class CAETarget;

class CAEEvent : public CAERecord {
public:
    CAEEvent() = default;
    CAEEvent(AEDesc const& d) : CAERecord(d) {}

    // Replaces the data by a new event for target.
    void Create(CAETarget& target, unsigned long eventClass, unsigned long eventID);
    // Sends the event and waits for the reply.
    void Send(AEDesc& reply);
    // Sends the event without waiting for a reply.
    void Send();
};
