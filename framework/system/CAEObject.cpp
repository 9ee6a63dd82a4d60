#include "framework/system/CAEObject.h"

#include "framework/core/UErrors.h"

CAEObject::CAEObject(unsigned long desiredClass, AEDesc const& container, unsigned long keyForm,
                     AEDesc const& keyData)
{
    // The platform call takes the inputs as changeable but, told not to dispose of them,
    // leaves them alone.
    OSErr err = CreateObjSpecifier(DescType(desiredClass), const_cast<AEDesc*>(&container), DescType(keyForm),
                                   const_cast<AEDesc*>(&keyData), false, this);
    if (err != noErr) {
        Reset();
        UErrors::ThrowError(err);
    }
}
