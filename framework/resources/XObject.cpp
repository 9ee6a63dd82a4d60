/*
 * Reads typed values out of an element's raw attribute text, with the caller's default standing in
 * for a missing or empty attribute.
 */
#include "framework/resources/XObject.h"

#include "framework/resources/XScanner.h"

CString XObject::GetStringAttribute(CString const& name, CString const& defaultValue) const
{
    CString value = XScanner::GetAttributeValue(attributes, name);
    return value.GetLength() == 0 ? defaultValue : value;
}

long XObject::GetIntAttribute(CString const& name, long defaultValue) const
{
    CString value = XScanner::GetAttributeValue(attributes, name);
    return value.GetLength() == 0 ? defaultValue : value.GetNumber();
}

unsigned char XObject::GetBooleanAttribute(CString const& name, unsigned char defaultValue) const
{
    CString value = XScanner::GetAttributeValue(attributes, name);
    // Values other than these two, such as "yes" or "1", give the default without an error.
    if (value.Equals(CString("true")))
        return 1;
    if (value.Equals(CString("false")))
        return 0;
    return defaultValue;
}

unsigned char XObject::IsValidPlatform() const
{
    CString const kDefaultPlatform("mac");
    // No platform attribute means "mac", so only elements naming something else fail.
    return GetStringAttribute(CString("platform"), kDefaultPlatform).Equals(kDefaultPlatform);
}
