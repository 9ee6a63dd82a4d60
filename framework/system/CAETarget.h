#pragma once
// The address of the application that receives events, and the property events sent to it.
#include "framework/system/CAEDesc.h"

#include <carbon/Processes.h>

class CAETarget : public CAEDesc {
public:
    CAETarget() = default;
    // A running process, by serial number ("psn ").
    explicit CAETarget(ProcessSerialNumber const& process);
    // An application by its signature ("sign"); the second argument is not used.
    CAETarget(unsigned long signature, unsigned long);

    // "core"/"setd" on property of container, without waiting.
    void SetPropertyData(AEDesc const& container, unsigned long property, AEDesc const& data);
    // "core"/"getd" on property of container; the reply's direct parameter goes to result.
    // A requestedType of 0 asks for no particular type.
    void GetPropertyData(AEDesc const& container, unsigned long property, unsigned long requestedType,
                         AEDesc& result);
    void GetPropertyData(AEDesc const& container, unsigned long property, AEDesc& result);
    // "core"/"cnte": the number of elements of elementClass in container.
    void CountElements(AEDesc const& container, unsigned long elementClass, long& count);
};
