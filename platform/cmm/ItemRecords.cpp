// Reading back the menu item records that contextual-menu plug-ins append to an item list. The
// records and their submenus are nested list layouts inside the one handle of the plug-in's
// list; they are walked in place, each entry checked against the bytes of the list holding it.
#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"

#include "events/Coercion.h"
#include "events/DescriptorData.h"
#include "events/ListLayout.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <cstring>
#include <string>

using namespace platform::events;

namespace {

// UTF-16 in host byte order; a trailing odd byte is dropped, unpaired surrogates become U+FFFD.
std::u16string DecodeUTF16(ByteSpan bytes)
{
    std::u16string units(bytes.size / 2, u'\0');
    if (!units.empty())
        std::memcpy(&units[0], bytes.data, units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t const unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            units[i] = 0xFFFD;
        }
    }
    return units;
}

// The title as UTF-8: "TEXT" and "utxt" decoded here, "utf8" checked, anything else coerced.
bool TitleUTF8(DescType type, ByteSpan data, std::string& title)
{
    std::u16string units;
    if (type == typeChar) {
        units = platform::text::DecodeMacRoman(data.data, data.size);
    } else if (type == typeUnicodeText) {
        units = DecodeUTF16(data);
    } else if (type == typeUTF8Text && platform::text::DecodeUTF8(data.data, data.size, units)) {
        // already decoded
    } else {
        AEDesc text;
        if (CoerceBytes(type, data, typeUnicodeText, &text) != noErr)
            return false;
        ByteSpan coerced;
        OSErr err = DataOf(text, coerced);
        if (err == noErr)
            units = DecodeUTF16(coerced);
        AEDisposeDesc(&text);
        if (err != noErr)
            return false;
    }
    title.clear();
    platform::text::EncodeUTF8(units.data(), units.size(), '?', title);
    return true;
}

// A 32-bit number, coerced from another number type when needed.
bool Number(DescType type, ByteSpan data, SInt32& value)
{
    if (type == typeSInt32) {
        if (data.size != sizeof value)
            return false;
        std::memcpy(&value, data.data, sizeof value);
        return true;
    }
    AEDesc number;
    if (CoerceBytes(type, data, typeSInt32, &number) != noErr)
        return false;
    ByteSpan coerced;
    bool ok = DataOf(number, coerced) == noErr && coerced.size == sizeof value;
    if (ok)
        std::memcpy(&value, coerced.data, sizeof value);
    AEDisposeDesc(&number);
    return ok;
}

class ItemWalk {
public:
    explicit ItemWalk(PlatformCMItemReader const& reader) : mReader(reader) {}

    void Walk(ListView const& list, long depth)
    {
        size_t offset = ListView::kFirstEntry;
        for (long index = 1; uint64_t(index) <= list.Header().count; ++index) {
            Entry entry;
            if (OSErr err = list.EntryAt(offset, entry)) {
                Bad(depth, index, err);
                return;
            }
            offset = ListView::NextOffset(entry);
            Item(list.DataOf(entry), entry.type, depth, index);
        }
    }

private:
    void Item(ByteSpan data, DescType type, long depth, long index)
    {
        if (type != typeAERecord) {
            Bad(depth, index, errAEWrongDataType);
            return;
        }
        ListView record;
        Entry title{}, command{}, attributes{}, submenu{};
        bool hasTitle = false, hasCommand = false, hasAttributes = false, hasSubmenu = false;
        OSErr err = record.Open(data);
        if (err == noErr && record.Header().kind != ListKind::Record)
            err = errAECorruptData;
        if (err == noErr) {
            // The first parameter of each keyword counts, as a lookup by keyword finds it.
            err = record.ForEach([&](Entry const& e) {
                auto take = [&e](Entry& field, bool& has) {
                    if (!has) {
                        field = e;
                        has = true;
                    }
                };
                if (e.keyword == keyAEName)
                    take(title, hasTitle);
                else if (e.keyword == keyContextualMenuCommandID)
                    take(command, hasCommand);
                else if (e.keyword == keyContextualMenuAttributes)
                    take(attributes, hasAttributes);
                else if (e.keyword == keyContextualMenuSubmenu)
                    take(submenu, hasSubmenu);
                return true;
            });
        }
        if (err != noErr) {
            Bad(depth, index, err);
            return;
        }

        PlatformCMItemRecord item{};
        if (hasTitle && TitleUTF8(title.type, record.DataOf(title), mTitle)) {
            item.title = mTitle.data();
            item.titleLength = mTitle.size();
        }
        item.hasCommandID = hasCommand && Number(command.type, record.DataOf(command), item.commandID);
        item.hasAttributes = hasAttributes && Number(attributes.type, record.DataOf(attributes), item.attributes);
        item.hasSubmenu = hasSubmenu && submenu.type == typeAEList;
        bool descend = mReader.item(mReader.refCon, depth, index, &item);
        if (!descend || !item.hasSubmenu)
            return;
        ListView items;
        err = items.Open(record.DataOf(submenu));
        if (err == noErr && items.Header().kind != ListKind::List)
            err = errAECorruptData;
        if (err != noErr)
            mReader.badList(mReader.refCon, depth + 1, err);
        else
            Walk(items, depth + 1);
        mReader.endSubmenu(mReader.refCon, depth + 1);
    }

    void Bad(long depth, long index, OSErr err) { mReader.badItem(mReader.refCon, depth, index, err); }

    PlatformCMItemReader const& mReader;
    std::string mTitle; // reused for every item: the reader sees it only during its call
};

} // namespace

OSStatus PlatformCMReadItems(AEDescList const* items, PlatformCMItemReader const* reader)
{
    if (items == nullptr || reader == nullptr || reader->item == nullptr || reader->endSubmenu == nullptr ||
        reader->badItem == nullptr || reader->badList == nullptr)
        return paramErr;
    if (items->descriptorType != typeAEList)
        return errAEWrongDataType;
    ListAccess list;
    if (OSErr err = list.Open(items))
        return err;
    ItemWalk(*reader).Walk(list.View(), 1);
    return noErr;
}
