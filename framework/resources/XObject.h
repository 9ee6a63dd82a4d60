#pragma once
// Records of the XML resource format. All are plain values: copied into the store and out.
#include "framework/core/CString.h"

#include <vector>

class XObject {
public:
    XObject() = default;

    // Attribute lookups re-read the element's attribute text (see XScanner::GetAttributeValue).
    CString GetStringAttribute(CString const& name, CString const& defaultValue) const;
    long GetIntAttribute(CString const& name, long defaultValue) const;
    unsigned char GetBooleanAttribute(CString const& name, unsigned char defaultValue) const;
    // True unless the element names a "platform" other than "mac".
    unsigned char IsValidPlatform() const;

    CString name;
    CString attributes;
};

class XMenuItem : public XObject {
public:
    XMenuItem() = default;
    XMenuItem(CString const& title, unsigned long command);
    XMenuItem(CString const& title, CString const& key, unsigned long command);

    unsigned char IsEmpty() const;

    CString title;
    CString key;
    unsigned long command = 0;
    unsigned char divider = 0;
};

class XMenu : public XObject {
public:
    unsigned char IsEmpty() const;

    CString title;
    std::vector<XMenuItem> items;
};

class XControl : public XObject {
public:
    CString kind;
    CString title;
    unsigned long command = 0;
    unsigned char visible = 1;
    unsigned char active = 1;
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    long titleWidth = 0;
    long horizontalOffset = 0;
    long verticalOffset = 0;
    CString data;
};

class XWindow : public XObject {
public:
    CString kind;
    CString title;
    unsigned char closeBox = 1;
    unsigned char toolbar = 0;
    unsigned char center = 0;
    unsigned char resizable = 0;
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    std::vector<XControl> controls;
};
