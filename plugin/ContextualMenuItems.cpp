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
    explicit UnicodeTitle(CFStringRef title) : length(CFStringGetLength(title)), data(CFStringGetCharactersPtr(title))
    {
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

OSErr PutCommandID(AEDesc& record, long commandID)
{
    SInt32 id = static_cast<SInt32>(commandID);
    return AEPutParamPtr(&record, keyContextualMenuCommandID, typeSInt32, &id, sizeof id);
}

OSErr CreateRecord(CAEDesc& record) { return AECreateList(nullptr, 0, true, &record); }

// The record of a command whose title is a Pascal string, as "TEXT".
OSErr CommandRecord(unsigned char const* title, long commandID, CAEDesc& record)
{
    OSErr err = CreateRecord(record);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEName, typeChar, title + 1, title[0]);
    if (err == noErr)
        err = PutCommandID(record, commandID);
    return err;
}

unsigned char const kDividerTitle[] = {1, '-'};
} // namespace

OSErr AddCommandToAEDescList(unsigned char const* title, long commandID, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    CAEDesc record;
    OSErr err = CommandRecord(title, commandID, record);
    if (err == noErr)
        err = AEPutDesc(&list, 0, &record);
    return err;
}

OSErr AddCommandToAEDescList(CFStringRef title, long commandID, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    SInt32 id = static_cast<SInt32>(commandID);
    // The record is written straight into the list: one call instead of making, filling,
    // copying and disposing of a record of its own for each of thousands of entries.
    PlatformAEParam const params[] = {{keyAEName, typeUnicodeText, text.Units(), text.length * 2},
                                      {keyContextualMenuCommandID, typeSInt32, &id, sizeof id}};
    return PlatformAEPutRecordOfParams(&list, params, 2);
}

OSErr AddCommandToAEDescList(CString const& title, long commandID, AEDesc& list)
{
    return AddCommandToAEDescList(title.GetCFString(), commandID, list);
}

OSErr AddSubMenuToAEDescList(unsigned char const* title, AEDesc const& submenu, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    CAEDesc record;
    OSErr err = CreateRecord(record);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEName, typeChar, title + 1, title[0]);
    if (err == noErr)
        err = AEPutParamDesc(&record, keyContextualMenuSubmenu, &submenu);
    if (err == noErr)
        err = AEPutDesc(&list, 0, &record);
    return err;
}

namespace {
// The record of a submenu under title. When owned is set, it is the submenu, handed over and
// disposed of: its record is written straight into the list around it, one copy of its bytes
// (none for a large submenu put into a small list, which takes its storage).
OSErr AddSubMenuRecord(CFStringRef title, AEDesc const& submenu, CAEDesc* owned, AEDesc& list)
{
    if (title == nullptr)
        return paramErr;
    UnicodeTitle text(title);
    PlatformAEParam const name[] = {{keyAEName, typeUnicodeText, text.Units(), text.length * 2}};
    if (owned != nullptr) {
        OSErr err = PlatformAEPutRecordAndDisposeDesc(&list, name, 1, keyContextualMenuSubmenu, owned);
        owned->Dispose();
        return err;
    }
    CAEDesc record;
    OSErr err = CreateRecord(record);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEName, typeUnicodeText, text.Units(), text.length * 2);
    if (err == noErr)
        err = AEPutParamDesc(&record, keyContextualMenuSubmenu, &submenu);
    if (err == noErr)
        err = AEPutDesc(&list, 0, &record);
    return err;
}
} // namespace

OSErr AddSubMenuToAEDescList(CFStringRef title, AEDesc const& submenu, AEDesc& list)
{
    return AddSubMenuRecord(title, submenu, nullptr, list);
}

OSErr AddSubMenuToAEDescList(CFStringRef title, CAEDesc&& submenu, AEDesc& list)
{
    return AddSubMenuRecord(title, submenu, &submenu, list);
}

OSErr AddSubMenuToAEDescList(CString const& title, CAEDesc&& submenu, AEDesc& list)
{
    return AddSubMenuToAEDescList(title.GetCFString(), std::move(submenu), list);
}

OSErr AddSubMenuToAEDescList(CString const& title, AEDesc const& submenu, AEDesc& list)
{
    return AddSubMenuToAEDescList(title.GetCFString(), submenu, list);
}

OSErr AddSubMenuWithCommandToAEDescList(CFStringRef title, long commandID, AEDesc const& submenu, AEDesc& list)
{
    if (title == nullptr)
        return 1;
    UnicodeTitle text(title);
    CAEDesc record;
    bool failed = CreateRecord(record) != noErr;
    failed = failed ||
             AEPutParamPtr(&record, keyAEName, typeUnicodeText, text.Units(), text.length * 2) != noErr;
    failed = failed || AEPutParamDesc(&record, keyContextualMenuSubmenu, &submenu) != noErr;
    failed = failed || PutCommandID(record, commandID) != noErr;
    SInt32 attributes = kMenuItemAttrSubmenuParentChoosable;
    failed = failed || AEPutParamPtr(&record, keyContextualMenuAttributes, typeSInt32, &attributes,
                                     sizeof attributes) != noErr;
    if (failed)
        return 1;
    return AEPutDesc(&list, 0, &record);
}

OSErr AddDividerToAEDescList(AEDesc& list)
{
    return AddCommandToAEDescList(kDividerTitle, 0, list);
}

OSErr MakeDividerRecord(CAEDesc& record)
{
    record.Dispose();
    return CommandRecord(kDividerTitle, 0, record);
}
