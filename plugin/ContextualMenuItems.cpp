#include "plugin/ContextualMenuItems.h"

#include "framework/system/CAEDesc.h"
#include "framework/core/CString.h"

#include <carbon/MacErrors.h>

#include <memory>
#include <utility>

namespace {
// The UTF-16 units of a platform string: in place when the string holds them so, else copied
// into a buffer owned by the caller's scope.
struct UnicodeTitle {
    // Members are initialized in declaration order, so the body can rely on length and data. A
    // pointer borrowed from the string is good only while title lives unchanged, so use this
    // object as a local.
    explicit UnicodeTitle(CFStringRef title) : length(CFStringGetLength(title)), data(CFStringGetCharactersPtr(title))
    {
        // An empty title may leave data null, which then goes with a size of 0 bytes; only a
        // non-empty one needs the copy.
        if (data == nullptr && length > 0) {
            copy = std::make_unique<UniChar[]>(size_t(length));
            CFStringGetCharacters(title, CFRangeMake(0, length), copy.get());
            data = copy.get();
        }
    }
    void const* Units() const { return data; }
    CFIndex length;
    UniChar const* data;
    std::unique_ptr<UniChar[]> copy;
};

// The title parameter of a record: a Pascal string's characters as "TEXT", a platform
// string's units as "utxt".
PlatformAEParam PascalName(unsigned char const* title)
{
    return PlatformAEParam{keyAEName, typeChar, title + 1, title[0]};
}

PlatformAEParam UnicodeName(UnicodeTitle const& title)
{
    return PlatformAEParam{keyAEName, typeUnicodeText, title.Units(), title.length * 2};
}

// A record made and filled call by call: the title, then submenu when given, then the rest,
// in order. The code of the first failing step.
OSErr MakeRecord(PlatformAEParam const& name, AEDesc const* submenu, PlatformAEParam const* rest, size_t restCount,
                 CAEDesc& record)
{
    record.Dispose();
    OSErr err = AECreateList(nullptr, 0, true, &record);
    if (err == noErr)
        err = AEPutParamPtr(&record, name.keyword, name.type, name.data, name.size);
    if (err == noErr && submenu != nullptr)
        err = AEPutParamDesc(&record, keyContextualMenuSubmenu, submenu);
    for (size_t i = 0; err == noErr && i < restCount; ++i)
        err = AEPutParamPtr(&record, rest[i].keyword, rest[i].type, rest[i].data, rest[i].size);
    return err;
}

// A command record (the title, then the command ID) appended to list, written straight into it.
OSErr PutCommand(PlatformAEParam const& name, long commandID, AEDesc& list)
{
    SInt32 const id = static_cast<SInt32>(commandID);
    PlatformAEParam const params[] = {name, {keyContextualMenuCommandID, typeSInt32, &id, sizeof id}};
    return PlatformAEPutRecordOfParams(&list, params, 2);
}

// A submenu record appended to list, written straight into it around submenu, which it takes
// over and disposes of (a large submenu put into a small list gives the list its storage).
OSErr PutSubmenu(PlatformAEParam const& name, CAEDesc& submenu, AEDesc& list)
{
    OSErr err = PlatformAEPutRecordAndDisposeDesc(&list, &name, 1, keyContextualMenuSubmenu, &submenu);
    submenu.Dispose();
    return err;
}

// The same with a copy of submenu as it is now.
OSErr PutSubmenuCopy(PlatformAEParam const& name, AEDesc const& submenu, AEDesc& list)
{
    CAEDesc copy;
    if (OSErr err = AEDuplicateDesc(&submenu, &copy))
        return err;
    return PutSubmenu(name, copy, list);
}

unsigned char const kDividerTitle[] = {1, '-'};
} // namespace

OSErr AddCommandToAEDescList(unsigned char const* title, long commandID, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    return PutCommand(PascalName(title), commandID, list);
}

OSErr AddCommandToAEDescList(CFStringRef title, long commandID, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    return PutCommand(UnicodeName(text), commandID, list);
}

OSErr AddCommandToAEDescList(CString const& title, long commandID, AEDesc& list)
{
    return AddCommandToAEDescList(title.GetCFString(), commandID, list);
}

OSErr AddSubMenuToAEDescList(unsigned char const* title, AEDesc const& submenu, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    return PutSubmenuCopy(PascalName(title), submenu, list);
}

OSErr AddSubMenuToAEDescList(CFStringRef title, AEDesc const& submenu, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    return PutSubmenuCopy(UnicodeName(text), submenu, list);
}

OSErr AddSubMenuToAEDescList(CFStringRef title, CAEDesc&& submenu, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    return PutSubmenu(UnicodeName(text), submenu, list);
}

OSErr AddSubMenuToAEDescList(CString const& title, CAEDesc&& submenu, AEDesc& list)
{
    // Without std::move the call would pick the const overload, and the submenu would stay
    // allocated.
    return AddSubMenuToAEDescList(title.GetCFString(), std::move(submenu), list);
}

OSErr AddSubMenuToAEDescList(CString const& title, AEDesc const& submenu, AEDesc& list)
{
    return AddSubMenuToAEDescList(title.GetCFString(), submenu, list);
}

OSErr AddSubMenuWithCommandToAEDescList(CFStringRef title, long commandID, AEDesc const& submenu, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    SInt32 const id = static_cast<SInt32>(commandID);
    SInt32 const attributes = kMenuItemAttrSubmenuParentChoosable;
    PlatformAEParam const rest[] = {{keyContextualMenuCommandID, typeSInt32, &id, sizeof id},
                                    {keyContextualMenuAttributes, typeSInt32, &attributes, sizeof attributes}};
    CAEDesc record;
    OSErr err = MakeRecord(UnicodeName(text), &submenu, rest, 2, record);
    if (err == noErr)
        err = AEPutDesc(&list, 0, &record);
    return err;
}

OSErr AddDividerToAEDescList(AEDesc& list)
{
    return AddCommandToAEDescList(kDividerTitle, 0, list);
}

OSErr MakeDividerRecord(CAEDesc& record)
{
    SInt32 const id = 0;
    PlatformAEParam const command[] = {{keyContextualMenuCommandID, typeSInt32, &id, sizeof id}};
    return MakeRecord(PascalName(kDividerTitle), nullptr, command, 1, record);
}
