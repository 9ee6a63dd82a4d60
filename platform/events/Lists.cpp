// Descriptor lists and the keyed parameters of records and Apple events.
#include "carbon/AppleEvents.h"
#include "carbon/MacErrors.h"
#include "events/Coercion.h"
#include "events/DescriptorData.h"
#include "events/ListLayout.h"
#include "events/PackedItems.h"
#include "memory/HandleAccess.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using namespace platform::events;

namespace {

// Opens a descriptor list (not a record or event) for reading and changing.
[[nodiscard]] OSErr OpenList(AEDesc const* desc, ListAccess& list)
{
    // Kind can only be judged once Open has succeeded. Records and events are turned away here, so
    // positional writes through AEPutPtr cannot add unkeyed items to them.
    if (OSErr err = list.Open(desc))
        return err;
    return list.Kind() != ListKind::List ? OSErr(errAEWrongDataType) : OSErr(noErr);
}

// Bytes given from inside a packed list's block are copied out before the list is unpacked for
// a change in the list layout, which rewrites the block and may move it. aside holds the copies;
// false when there is no memory for them.
[[nodiscard]] bool SetAside(AEDesc const& list, PlatformAEParam* params, size_t count,
                            std::unique_ptr<uint8_t[]>& aside)
{
    // An unpacked list needs no copies, so aside stays empty and params keep their addresses.
    if (!packed::IsPacked(list))
        return true;
    ByteSpan const block = BlockOf(HandleOf(list));
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // This test must stay the same as the one in the second loop: the first pass sizes the
        // buffer that the second one fills.
        if (params[i].size > 0 && Inside(params[i].data, block))
            total += size_t(params[i].size);
    }
    if (total == 0)
        return true;
    aside.reset(new (std::nothrow) uint8_t[total]);
    if (aside == nullptr)
        return false;
    uint8_t* to = aside.get();
    for (size_t i = 0; i < count; ++i) {
        if (params[i].size > 0 && Inside(params[i].data, block)) {
            std::memcpy(to, params[i].data, size_t(params[i].size));
            // The parameter now points into aside, so the caller has to keep aside alive until the
            // data has been written to the list.
            params[i].data = to;
            to += params[i].size;
        }
    }
    return true;
}

// Copies at most maximumSize bytes and cuts the rest off silently. maximumSize must not be
// negative, as the cast to size_t would turn it into a huge limit; EntryToPtr checks that
// beforehand.
void CopyOut(ByteSpan data, void* dataPtr, Size maximumSize)
{
    size_t n = data.size < size_t(maximumSize) ? data.size : size_t(maximumSize);
    if (n > 0)
        std::memcpy(dataPtr, data.data, n);
}

} // namespace

namespace platform::events {

// Copies an entry's data, coerced to desiredType, into a caller's buffer. Shared with the
// attribute calls.
OSErr EntryToPtr(ListAccess const& list, Entry const& entry, DescType desiredType, DescType* typeCode,
                 void* dataPtr, Size maximumSize, Size* actualSize)
{
    // A null buffer is allowed with a size of zero, which lets a caller ask for the type and size
    // alone.
    if (maximumSize < 0 || (maximumSize > 0 && dataPtr == nullptr))
        return paramErr;
    if (desiredType == typeWildCard || desiredType == entry.type) {
        ByteSpan data = list.DataOf(entry);
        if (typeCode)
            *typeCode = entry.type;
        // The full size is reported even when the buffer is smaller: for 10 bytes of data and a
        // maximumSize of 4, actualSize is 10, 4 bytes are copied and the result is still noErr.
        if (actualSize)
            *actualSize = Size(data.size);
        CopyOut(data, dataPtr, maximumSize);
        return noErr;
    }
    AEDesc coerced;
    if (OSErr err = CoerceBytes(entry.type, list.DataOf(entry), desiredType, &coerced))
        return err;
    ByteSpan data;
    if (OSErr err = DataOf(coerced, data)) {
        // From here on the coerced descriptor belongs to this function, so each way out has to
        // dispose of it.
        DisposeOwnDesc(&coerced);
        return err;
    }
    if (typeCode)
        *typeCode = coerced.descriptorType;
    if (actualSize)
        *actualSize = Size(data.size);
    CopyOut(data, dataPtr, maximumSize);
    DisposeOwnDesc(&coerced);
    return noErr;
}

// Like EntryToPtr, but the result is a new descriptor that the caller must dispose of. A wildcard
// or the entry's own type skips coercion.
OSErr EntryToDesc(ListAccess const& list, Entry const& entry, DescType desiredType, AEDesc* result)
{
    ByteSpan data = list.DataOf(entry);
    if (desiredType == typeWildCard || desiredType == entry.type)
        return MakeDesc(entry.type, data.data, data.size, result);
    return CoerceBytes(entry.type, data, desiredType, result);
}

} // namespace platform::events

OSErr AECreateList(void const* factoringPtr, Size factoredSize, Boolean isRecord, AEDescList* resultList)
{
    // Factoring only saves room on the original system; items are always stored whole here.
    (void)factoringPtr;
    if (resultList == nullptr)
        return paramErr;
    // The result is made null before factoredSize is checked, so a refused size still leaves the
    // caller a descriptor it can dispose of.
    SetNull(resultList);
    if (factoredSize < 0)
        return paramErr;
    return isRecord ? MakeEmptyList(ListKind::Record, typeAERecord, resultList)
                    : MakeEmptyList(ListKind::List, typeAEList, resultList);
}

// Uses Open rather than OpenList, so records and events can be counted too. theCount is left alone
// on failure.
OSErr AECountItems(AEDescList const* theAEDescList, long* theCount)
{
    if (theCount == nullptr)
        return paramErr;
    ListAccess list;
    if (OSErr err = list.Open(theAEDescList))
        return err;
    *theCount = long(list.Header().count);
    return noErr;
}

// Reads by position from a list, record or event. The keyword is stored last, so it is untouched
// when the lookup or the coercion fails.
OSErr AEGetNthPtr(AEDescList const* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = list.Open(theAEDescList))
        return err;
    if (OSErr err = list.FindNth(index, entry))
        return err;
    if (OSErr err = EntryToPtr(list, entry, desiredType, typeCode, dataPtr, maximumSize, actualSize))
        return err;
    if (theAEKeyword)
        *theAEKeyword = entry.keyword;
    return noErr;
}

OSErr AEGetNthDesc(AEDescList const* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                   AEDesc* result)
{
    if (result == nullptr)
        return paramErr;
    ListAccess list;
    Entry entry;
    OSErr err = list.Open(theAEDescList);
    if (err == noErr)
        err = list.FindNth(index, entry);
    // A failed open or lookup hands back a null descriptor, so the caller never disposes of
    // leftover contents.
    if (err != noErr) {
        SetNull(result);
        return err;
    }
    if ((err = EntryToDesc(list, entry, desiredType, result)) != noErr)
        return err;
    if (theAEKeyword)
        *theAEKeyword = entry.keyword;
    return noErr;
}

// Reports the type and length as stored. A coerced read of the same item may give another size.
OSErr AESizeOfNthItem(AEDescList const* theAEDescList, long index, DescType* typeCode, Size* dataSize)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = list.Open(theAEDescList))
        return err;
    if (OSErr err = list.FindNth(index, entry))
        return err;
    if (typeCode)
        *typeCode = entry.type;
    if (dataSize)
        *dataSize = Size(entry.length);
    return noErr;
}

// Index 0 and count + 1 append, and other indexes replace. In a list of 3, indexes 0 and 4 append,
// 2 replaces the second item, and 5 is left to FindNth, whose error is returned.
OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, void const* dataPtr, Size dataSize)
{
    if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr))
        return paramErr;
    PlatformAEParam data{0, typeCode, dataPtr, dataSize};
    std::unique_ptr<uint8_t[]> aside;
    // This must come before OpenList, while dataPtr still points at the bytes the caller meant.
    if (theAEDescList != nullptr && !SetAside(*theAEDescList, &data, 1, aside))
        return memFullErr;
    // Picks up the address of the copy if SetAside made one; otherwise it is the caller's own
    // pointer.
    dataPtr = data.data;
    ListAccess list;
    if (OSErr err = OpenList(theAEDescList, list))
        return err;
    long count = long(list.Header().count);
    if (index == 0 || index == count + 1)
        return list.Append(0, typeCode, 0, dataPtr, size_t(dataSize));
    Entry entry;
    if (OSErr err = list.FindNth(index, entry))
        return err;
    return list.Replace(entry, typeCode, 0, dataPtr, size_t(dataSize));
}

OSErr AEPutDesc(AEDescList* theAEDescList, long index, AEDesc const* theAEDesc)
{
    if (theAEDesc == nullptr)
        return paramErr;
    // AppendRecordDesc returns noErr both when it added the record and when it declined; only
    // packed tells them apart. When it declined, the record goes in below as plain bytes.
    bool packed = false;
    if (OSErr err = packed::AppendRecordDesc(theAEDescList, index, *theAEDesc, packed))
        return err;
    if (packed)
        return noErr;
    ByteSpan data;
    if (OSErr err = DataOf(*theAEDesc, data))
        return err;
    return AEPutPtr(theAEDescList, index, theAEDesc->descriptorType, data.data, Size(data.size));
}

namespace {

// Appends a record of the parameters, and of desc under keyword when desc is given (disposing
// of desc), written straight into the list.
[[nodiscard]] OSErr PutRecord(AEDescList* theAEDescList, PlatformAEParam const* params, ItemCount count,
                              AEKeyword keyword, AEDesc* desc)
{
    if (count > 0 && params == nullptr)
        return paramErr;
    // All parameters are checked before either route is tried, so a bad one in the middle cannot
    // leave half a record behind.
    for (ItemCount i = 0; i < count; ++i) {
        if (params[i].size < 0 || (params[i].size > 0 && params[i].data == nullptr))
            return paramErr;
    }
    bool packed = false;
    if (OSErr err = packed::Append(theAEDescList, params, size_t(count), keyword, desc, packed))
        return err;
    if (packed)
        return noErr;
    // SetAside redirects pointers in the array it is given, and params belongs to the caller and
    // is const, so a private array is made. Both buffers have to live until AppendRecord returns.
    std::unique_ptr<PlatformAEParam[]> copied;
    std::unique_ptr<uint8_t[]> aside;
    if (theAEDescList != nullptr && count > 0 && packed::IsPacked(*theAEDescList)) {
        copied.reset(new (std::nothrow) PlatformAEParam[count]);
        if (copied == nullptr)
            return memFullErr;
        std::copy(params, params + count, copied.get());
        if (!SetAside(*theAEDescList, copied.get(), size_t(count), aside))
            return memFullErr;
        params = copied.get();
    }
    ListAccess list;
    if (OSErr err = OpenList(theAEDescList, list))
        return err;
    return list.AppendRecord(params, size_t(count), keyword, desc);
}

} // namespace

// With no descriptor the keyword of 0 is unused, and the record holds just the given parameters.
OSErr PlatformAEPutRecordOfParams(AEDescList* theAEDescList, PlatformAEParam const* params, ItemCount count)
{
    return PutRecord(theAEDescList, params, count, 0, nullptr);
}

OSErr PlatformAEPutRecordAndDisposeDesc(AEDescList* theAEDescList, PlatformAEParam const* params, ItemCount count,
                                        AEKeyword theAEKeyword, AEDesc* theAEDesc)
{
    // PutRecord takes a null desc to mean there is none, so without this check the keyed parameter
    // would be dropped without an error.
    if (theAEDesc == nullptr)
        return paramErr;
    return PutRecord(theAEDescList, params, count, theAEKeyword, theAEDesc);
}

// Takes records and events as well as lists, since it opens with Open and not OpenList.
OSErr AEDeleteItem(AEDescList* theAEDescList, long index)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = list.Open(theAEDescList))
        return err;
    if (OSErr err = list.FindNth(index, entry))
        return err;
    return list.Remove(entry);
}

namespace {

// The opposite of OpenList: everything but a plain list passes, because only records and events
// have keyed parameters.
[[nodiscard]] OSErr OpenRecord(AEDesc const* desc, ListAccess& list)
{
    if (OSErr err = list.Open(desc))
        return err;
    return list.Kind() == ListKind::List ? OSErr(errAEWrongDataType) : OSErr(noErr);
}

// FindKey reports a missing key through found and not as an error; this turns it into
// errAEDescNotFound for callers that need the parameter to exist.
[[nodiscard]] OSErr FindParam(ListAccess& list, AEKeyword keyword, Entry& entry)
{
    bool found = false;
    if (OSErr err = list.FindKey(keyword, false, entry, found))
        return err;
    return found ? OSErr(noErr) : OSErr(errAEDescNotFound);
}

// While an event is being handled, reading a parameter marks it as read.
void NoteRead(ListAccess& list, Entry const& entry)
{
    // The flag is added to those the entry already has, so the others survive. Outside of
    // tracking, the entry is not written to at all.
    if (list.Header().flags & kListTracksReads)
        list.SetEntryFlags(entry, entry.flags | kEntryWasRead);
}

} // namespace

// Sets a keyed parameter: an existing entry with that keyword is replaced, otherwise one is
// appended. Looking first is what keeps a keyword from appearing twice.
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, void const* dataPtr,
                    Size dataSize)
{
    if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr))
        return paramErr;
    ListAccess list;
    if (OSErr err = OpenRecord(theAppleEvent, list))
        return err;
    // A record just made has no entry to look through: its first parameter is appended at once.
    bool found = false;
    Entry entry;
    if (list.Header().used > kListHeaderSize) {
        if (OSErr err = list.FindKey(theAEKeyword, false, entry, found))
            return err;
    }
    if (found)
        return list.Replace(entry, typeCode, 0, dataPtr, size_t(dataSize));
    return list.Append(theAEKeyword, typeCode, 0, dataPtr, size_t(dataSize));
}

// Passes the descriptor's type and bytes to AEPutParamPtr. The descriptor is not disposed of and
// stays with the caller.
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, AEDesc const* theAEDesc)
{
    if (theAEDesc == nullptr)
        return paramErr;
    ByteSpan data;
    if (OSErr err = DataOf(*theAEDesc, data))
        return err;
    return AEPutParamPtr(theAppleEvent, theAEKeyword, theAEDesc->descriptorType, data.data, Size(data.size));
}

OSErr AEGetParamPtr(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* actualType, void* dataPtr, Size maximumSize, Size* actualSize)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = OpenRecord(theAppleEvent, list))
        return err;
    if (OSErr err = FindParam(list, theAEKeyword, entry))
        return err;
    if (OSErr err = EntryToPtr(list, entry, desiredType, actualType, dataPtr, maximumSize, actualSize))
        return err;
    // Marked only after the read has succeeded, so a failed coercion leaves the parameter unread.
    // A read with a zero maximumSize also counts.
    NoteRead(list, entry);
    return noErr;
}

OSErr AEGetParamDesc(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                     AEDesc* result)
{
    if (result == nullptr)
        return paramErr;
    // Nulled up front, so a wrong kind of descriptor or a missing keyword leaves a null result.
    SetNull(result);
    ListAccess list;
    Entry entry;
    if (OSErr err = OpenRecord(theAppleEvent, list))
        return err;
    if (OSErr err = FindParam(list, theAEKeyword, entry))
        return err;
    if (OSErr err = EntryToDesc(list, entry, desiredType, result))
        return err;
    // As in AEGetParamPtr, only a successful read is marked.
    NoteRead(list, entry);
    return noErr;
}

// Gives the stored type and length without coercion. Unlike the two getters, it does not mark the
// parameter as read.
OSErr AESizeOfParam(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = OpenRecord(theAppleEvent, list))
        return err;
    if (OSErr err = FindParam(list, theAEKeyword, entry))
        return err;
    if (typeCode)
        *typeCode = entry.type;
    if (dataSize)
        *dataSize = Size(entry.length);
    return noErr;
}

// Deleting a keyword that is not there returns errAEDescNotFound and changes nothing.
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword)
{
    ListAccess list;
    Entry entry;
    if (OSErr err = OpenRecord(theAppleEvent, list))
        return err;
    if (OSErr err = FindParam(list, theAEKeyword, entry))
        return err;
    return list.Remove(entry);
}
