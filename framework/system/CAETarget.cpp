/*
 * Builds Apple events addressed to the descriptor this object holds and sends them. A property is
 * named by an object specifier, which goes in as the direct parameter. GetPropertyData and
 * CountElements wait for a reply and read its direct parameter, while SetPropertyData sends
 * without waiting. The event must be created before parameters are put into it.
 */
#include "framework/system/CAETarget.h"

#include "framework/system/CAEEvent.h"
#include "framework/system/CAEObject.h"

namespace {
// The specifier of property in container.
CAEObject PropertySpecifier(AEDesc const& container, unsigned long property)
{
    CAEDesc keyData;
    keyData.PutData(property);
    // The specifier is built with its inputs left undisposed, so keyData still frees its own data
    // here.
    return CAEObject(cProperty, container, formPropertyID, keyData);
}
} // namespace

CAETarget::CAETarget(ProcessSerialNumber const& process)
{
    PutData(typeProcessSerialNumber, &process, sizeof process);
}

CAETarget::CAETarget(unsigned long signature, unsigned long)
{
    OSType code = static_cast<OSType>(signature);
    PutData(typeApplSignature, &code, 4);
}

void CAETarget::SetPropertyData(AEDesc const& container, unsigned long property, AEDesc const& data)
{
    CAEObject specifier = PropertySpecifier(container, property);
    CAEEvent event;
    event.Create(*this, kAECoreSuite, kAESetData);
    event.PutParam(keyDirectObject, specifier);
    event.PutParam(keyAEData, data);
    event.Send();
}

void CAETarget::GetPropertyData(AEDesc const& container, unsigned long property, unsigned long requestedType,
                                AEDesc& result)
{
    CAEObject specifier = PropertySpecifier(container, property);
    CAEEvent event;
    event.Create(*this, kAECoreSuite, kAEGetData);
    event.PutParam(keyDirectObject, specifier);
    // Without this parameter the event states no wish about the type of the answer.
    if (requestedType != 0)
        event.PutParam(keyAERequestedType, requestedType);
    CAERecord reply;
    event.Send(reply);
    // typeWildCard hands the value over in the type the reply carries.
    reply.GetParam(keyDirectObject, typeWildCard, result);
}

void CAETarget::GetPropertyData(AEDesc const& container, unsigned long property, AEDesc& result)
{
    GetPropertyData(container, property, 0, result);
}

void CAETarget::CountElements(AEDesc const& container, unsigned long elementClass, long& count)
{
    CAEEvent event;
    event.Create(*this, kAECoreSuite, kAECountElements);
    event.PutParam(keyDirectObject, container);
    event.PutParam(keyAEObjectClass, elementClass);
    CAERecord reply;
    event.Send(reply);
    reply.GetParam(keyDirectObject, count);
}
