// Reading back the menu item records that contextual-menu plug-ins append to an item list. The
// records and their submenus are nested list layouts, or a packed list (events/PackedItems.h),
// inside the one handle of the plug-in's list; they are walked in place, each entry checked
// against the bytes of the list holding it.
#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"

#include "events/Coercion.h"
#include "events/DescriptorData.h"
#include "events/ListLayout.h"
#include "events/PackedItems.h"
#include "text/Ascii.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <cstring>
#include <string>

using namespace platform::events;

namespace {

// A title as UTF-8: where it lies (in the record's own bytes or in the walk's buffer) and
// how long it is.
struct TitleText {
    char const* data = nullptr;
    size_t length = 0;
};

// Room for a converted title, which only grows: its size is the most any title so far needed.
class TitleBuffer {
public:
    char* Room(size_t size)
    {
        if (mBytes.size() < size)
            mBytes.resize(size);
        return mBytes.data();
    }

private:
    std::string mBytes;
};

// Title units below 0x100, one byte each, as UTF-8 in buffer: what their UTF-16 form gives.
TitleText NarrowTitleUTF8(ByteSpan units, TitleBuffer& buffer)
{
    char* const out = buffer.Room(2 * units.size);
    char* p = out;
    for (size_t i = 0; i < units.size; ++i) {
        uint8_t const unit = units.data[i];
        if (unit < 0x80) {
            *p++ = char(unit);
        } else {
            *p++ = char(0xC0 | (unit >> 6));
            *p++ = char(0x80 | (unit & 0x3F));
        }
    }
    return TitleText{out, size_t(p - out)};
}

// UTF-16 title bytes as UTF-8 in buffer.
TitleText UTF16TitleUTF8(ByteSpan data, TitleBuffer& buffer)
{
    char* const out = buffer.Room(platform::text::UTF8RoomForUTF16Bytes(data.size));
    return TitleText{out, platform::text::UTF8FromUTF16Bytes(data.data, data.size, out)};
}

// The title as UTF-8: "utxt" converted, "utf8" checked and ASCII "TEXT" (a divider's "-") read
// in place, other "TEXT" converted from Mac Roman, anything else coerced; errAECoercionFail
// when it is no text.
[[nodiscard]] OSErr TitleUTF8(DescType type, ByteSpan data, TitleBuffer& buffer, TitleText& title)
{
    if (type == typeUnicodeText) {
        title = UTF16TitleUTF8(data, buffer);
        return noErr;
    }
    std::string_view const bytes(reinterpret_cast<char const*>(data.data), data.size);
    if ((type == typeUTF8Text && platform::text::IsUTF8(data.data, data.size)) ||
        (type == typeChar && platform::text::IsASCII(bytes))) {
        title = TitleText{reinterpret_cast<char const*>(data.data), data.size};
        return noErr;
    }
    if (type == typeChar) {
        std::u16string const units = platform::text::DecodeMacRoman(data.data, data.size);
        std::string text;
        platform::text::EncodeUTF8(units.data(), units.size(), '?', text);
        char* const out = buffer.Room(text.size());
        std::memcpy(out, text.data(), text.size());
        title = TitleText{out, text.size()};
        return noErr;
    }
    AEDesc text;
    if (CoerceBytes(type, data, typeUnicodeText, &text) != noErr)
        return errAECoercionFail;
    ByteSpan coerced;
    OSErr err = DataOf(text, coerced);
    if (err == noErr)
        title = UTF16TitleUTF8(coerced, buffer);
    DisposeOwnDesc(&text);
    return err == noErr ? OSErr(noErr) : OSErr(errAECoercionFail);
}

// A 32-bit number, coerced from another number type when needed; errAECoercionFail when it
// is no number.
[[nodiscard]] OSErr Number(DescType type, ByteSpan data, SInt32& value)
{
    if (type == typeSInt32) {
        if (data.size != sizeof value)
            return errAECoercionFail;
        std::memcpy(&value, data.data, sizeof value);
        return noErr;
    }
    AEDesc number;
    if (CoerceBytes(type, data, typeSInt32, &number) != noErr)
        return errAECoercionFail;
    ByteSpan coerced;
    bool ok = DataOf(number, coerced) == noErr && coerced.size == sizeof value;
    if (ok)
        std::memcpy(&value, coerced.data, sizeof value);
    DisposeOwnDesc(&number);
    return ok ? OSErr(noErr) : OSErr(errAECoercionFail);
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

    void WalkPacked(platform::events::packed::Reader& list, long depth)
    {
        using namespace platform::events::packed;
        for (long index = 1;; ++index) {
            platform::events::packed::Item packed;
            bool more = false;
            if (OSErr err = list.Next(packed, more)) {
                Bad(depth, index, err);
                return;
            }
            if (!more)
                return;
            PlatformCMItemRecord item{};
            ByteSpan submenu;
            for (size_t i = 0; i < packed.count; ++i) {
                Field const& field = packed.fields[i];
                TitleText text;
                switch (field.tag) {
                case kNarrowName:
                    text = NarrowTitleUTF8(field.data, mTitle);
                    break;
                case kWideName:
                    text = UTF16TitleUTF8(field.data, mTitle);
                    break;
                case kTextName:
                    static_cast<void>(TitleUTF8(typeChar, field.data, mTitle, text)); // "TEXT" always reads
                    break;
                case kCommand:
                    item.hasCommandID = true;
                    std::memcpy(&item.commandID, field.data.data, sizeof item.commandID);
                    continue;
                case kAttributes:
                    item.hasAttributes = true;
                    std::memcpy(&item.attributes, field.data.data, sizeof item.attributes);
                    continue;
                case kSubmenu:
                    item.hasSubmenu = true;
                    submenu = field.data;
                    continue;
                }
                item.title = text.data;
                item.titleLength = text.length;
            }
            bool const descend = mReader.item(mReader.refCon, depth, index, &item);
            if (!descend || !item.hasSubmenu)
                continue;
            Reader items;
            if (OSErr err = items.Open(submenu))
                mReader.badList(mReader.refCon, depth + 1, err);
            else
                WalkPacked(items, depth + 1);
            mReader.endSubmenu(mReader.refCon, depth + 1);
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
        TitleText text;
        // A field that is not of its kind is left out of the item, as if it were missing.
        if (hasTitle && TitleUTF8(title.type, record.DataOf(title), mTitle, text) == noErr) {
            item.title = text.data;
            item.titleLength = text.length;
        }
        item.hasCommandID = hasCommand && Number(command.type, record.DataOf(command), item.commandID) == noErr;
        item.hasAttributes =
            hasAttributes && Number(attributes.type, record.DataOf(attributes), item.attributes) == noErr;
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
    TitleBuffer mTitle; // reused for every item: the reader sees a title only during its call
};

} // namespace

OSStatus PlatformCMReadItems(AEDescList const* items, PlatformCMItemReader const* reader)
{
    if (items == nullptr || reader == nullptr || reader->item == nullptr || reader->endSubmenu == nullptr ||
        reader->badItem == nullptr || reader->badList == nullptr)
        return paramErr;
    if (items->descriptorType != typeAEList)
        return errAEWrongDataType;
    if (platform::events::packed::IsPacked(*items)) {
        platform::events::packed::Reader list;
        ByteSpan bytes;
        if (OSErr err = platform::events::packed::Bytes(*items, bytes))
            return err;
        if (OSErr err = list.Open(bytes))
            return err;
        ItemWalk(*reader).WalkPacked(list, 1);
        return noErr;
    }
    ListAccess list;
    if (OSErr err = list.Open(items))
        return err;
    ItemWalk(*reader).Walk(list.View(), 1);
    return noErr;
}
