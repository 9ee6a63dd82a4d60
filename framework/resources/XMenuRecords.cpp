/*
 * Constructs menu items and tests menus and items for emptiness.
 */
#include "framework/resources/XObject.h"

XMenuItem::XMenuItem(CString const& title_, unsigned long command_) : title(title_), command(command_) {}

XMenuItem::XMenuItem(CString const& title_, CString const& key_, unsigned long command_)
    : title(title_), key(key_), command(command_)
{
}

unsigned char XMenuItem::IsEmpty() const
{
    // A divider has no title yet counts as content, hence the second test.
    return title.GetLength() == 0 && !divider;
}

unsigned char XMenu::IsEmpty() const
{
    return title.GetLength() == 0 && items.empty();
}
