#pragma once
// An object specifier.
#include "framework/system/CAEDesc.h"

class CAEObject : public CAEDesc {
public:
    CAEObject() = default;
    // The inputs are not disposed of.
    CAEObject(unsigned long desiredClass, AEDesc const& container, unsigned long keyForm, AEDesc const& keyData);
};
