// Apple events: attributes, creation, handlers, sending and delivery within this process.
//
// Every target this layer can reach is served by this process (ProcessTable.h). An event sent
// without waiting for the reply is copied into a queue that the host empties with
// PlatformDispatchQueuedAppleEvents once its current call has returned; an event sent with
// kAEWaitReply is handed to its handler at once and AESend returns with the reply.
#include "carbon/AppleEvents.h"
#include "carbon/MacErrors.h"
#include "events/Coercion.h"
#include "events/DescriptorData.h"
#include "events/ListLayout.h"
#include "events/ProcessTable.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

using namespace platform::events;

namespace {

// The refcon is the installer's own value; Dispatch passes it back to the handler unchanged.
struct HandlerEntry {
    AEEventHandlerUPP handler;
    SRefCon refcon;
};
using HandlerKey = std::pair<AEEventClass, AEEventID>;
using HandlerTable = std::map<HandlerKey, HandlerEntry>;

// The queue owns its events: each is a duplicate made by AESend, and
// PlatformDispatchQueuedAppleEvents disposes of it after its handler has run.
struct EventState {
    HandlerTable application;
    HandlerTable system;
    std::deque<AppleEvent> queue;
    AEReturnID lastReturnID = 0;
};

// The platform's thread only (docs/platform.md, "Threads").
EventState& State()
{
    // Made on first use and never deleted, so the tables and the queue still exist while static
    // objects are being destroyed at exit.
    static auto* state = new EventState;
    return *state;
}

HandlerTable& TableFor(Boolean isSysHandler)
{
    return isSysHandler ? State().system : State().application;
}

// A list or a plain record may open without error, so the kind is checked as well; both ways of
// not being an event end in errAENotAppleEvent.
[[nodiscard]] OSErr OpenEvent(AppleEvent const* event, ListAccess& list)
{
    if (OSErr err = list.Open(event))
        return err == errAEWrongDataType ? OSErr(errAENotAppleEvent) : err;
    return list.Kind() == ListKind::Event ? OSErr(noErr) : OSErr(errAENotAppleEvent);
}

[[nodiscard]] OSErr FindAttribute(ListAccess const& list, AEKeyword keyword, Entry& entry)
{
    // FindKey reports an absent key through found and not as an error; here absence becomes
    // errAEDescNotFound. AEPutAttributePtr calls FindKey itself because for it an absent key is a
    // normal case.
    bool found = false;
    if (OSErr err = list.FindKey(keyword, true, entry, found))
        return err;
    return found ? OSErr(noErr) : OSErr(errAEDescNotFound);
}

// A four-character code attribute that an event must have; errAECorruptData when it is
// missing or not four bytes.
[[nodiscard]] OSErr ReadCode(ListAccess const& list, AEKeyword keyword, uint32_t& code)
{
    Entry entry;
    // The length is checked before ReadU32, which reads four bytes whatever the entry holds.
    if (FindAttribute(list, keyword, entry) != noErr || entry.length != 4)
        return errAECorruptData;
    code = ReadU32(list.DataOf(entry).data);
    return noErr;
}

// The first parameter that a handler has not read and that the optional-keyword attribute does
// not name; only known while the event is being handled.
[[nodiscard]] OSErr MissedKeyword(ListAccess const& list, AEKeyword& missed)
{
    // Dispatch sets this flag just before it calls the handler. Without it the read marks say
    // nothing about a handler, so no parameter can be called missed.
    if (!(list.Header().flags & kListTracksReads))
        return errAEDescNotFound;
    std::vector<AEKeyword> optional;
    Entry optk;
    if (FindAttribute(list, keyOptionalKeywordAttr, optk) == noErr) {
        AEDesc keywords;
        if (EntryToDesc(list, optk, typeAEList, &keywords) == noErr) {
            // Trouble with the optional-keyword list is not reported: a list that cannot be
            // counted is taken as empty and an item that does not coerce to a keyword is skipped.
            // The parameters concerned then count as required.
            long count = 0;
            if (AECountItems(&keywords, &count) != noErr)
                count = 0;
            for (long i = 1; i <= count; ++i) {
                AEKeyword key;
                if (AEGetNthPtr(&keywords, i, typeKeyword, nullptr, nullptr, &key, sizeof key, nullptr) == noErr)
                    optional.push_back(key);
            }
            DisposeOwnDesc(&keywords);
        }
    }
    bool found = false;
    // The callback returns true to go on and false to stop at the first hit. With parameters A
    // (read), B (unread but optional) and C (unread), A and B are passed over and missed becomes
    // C.
    OSErr err = list.ForEach([&](Entry const& e) {
        if ((e.flags & (kEntryIsAttribute | kEntryWasRead)) != 0)
            return true;
        for (AEKeyword key : optional)
            if (key == e.keyword)
                return true;
        missed = e.keyword;
        found = true;
        return false;
    });
    if (err)
        return err;
    return found ? OSErr(noErr) : OSErr(errAEDescNotFound);
}

// The handler for an event, the most specific first; errAEEventNotHandled when the table has none.
[[nodiscard]] OSErr LookUp(HandlerTable const& table, AEEventClass eventClass, AEEventID eventID, HandlerEntry& out)
{
    // The order of the keys is the order of preference. If a table holds both {class, wildcard}
    // and {wildcard, ID} entries that fit the event, the one naming the class wins.
    HandlerKey const keys[] = {{eventClass, eventID},
                               {eventClass, typeWildCard},
                               {typeWildCard, eventID},
                               {typeWildCard, typeWildCard}};
    for (HandlerKey const& key : keys) {
        auto it = table.find(key);
        if (it != table.end()) {
            // The entry is copied out, so a handler that removes or replaces its own installation
            // while it runs does not disturb the call in progress.
            out = it->second;
            return noErr;
        }
    }
    return errAEEventNotHandled;
}

// Hands an event to its handler. errAEEventNotHandled when none is installed; otherwise the
// handler's result.
[[nodiscard]] OSErr Dispatch(AppleEvent* event, AppleEvent* reply)
{
    ListAccess list;
    if (OSErr err = OpenEvent(event, list))
        return err;
    uint32_t eventClass = 0, eventID = 0;
    if (OSErr err = ReadCode(list, keyEventClassAttr, eventClass))
        return err;
    if (OSErr err = ReadCode(list, keyEventIDAttr, eventID))
        return err;
    HandlerEntry entry{};
    // The application table is searched through all four keys before the system table is looked
    // at. An application handler installed for wildcards on both sides therefore beats a system
    // handler installed for the exact class and ID.
    OSErr err = LookUp(State().application, eventClass, eventID, entry);
    if (err == errAEEventNotHandled)
        err = LookUp(State().system, eventClass, eventID, entry);
    if (err != noErr)
        return err;
    // Read tracking starts only once a handler has been found, and it is what lets the handler ask
    // for keyMissedKeywordAttr. The flag is written into the event itself, which is why AESend
    // dispatches a duplicate and not the sender's event.
    list.SetHeaderFlags(list.Header().flags | kListTracksReads);
    return entry.handler(event, reply, entry.refcon);
}

AEReturnID NextReturnID()
{
    AEReturnID& last = State().lastReturnID;
    // The IDs run from 1 to 0x7FFF (32767) and then start again at 1, so they never become 0,
    // which AESend uses for an event without a return ID, or negative like kAutoGenerateReturnID.
    // They are unique only within one such round.
    last = last >= 0x7FFF ? 1 : AEReturnID(last + 1);
    return last;
}

} // namespace

// ---- Attributes ------------------------------------------------------------------------------

OSErr AEGetAttributePtr(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    AEDesc value;
    if (OSErr err = AEGetAttributeDesc(theAppleEvent, theAEKeyword, desiredType, &value))
        return err;
    // The buffer is checked after the fetch, so a missing attribute is reported ahead of a bad
    // buffer, and the fetched value has to be disposed of on this path too.
    if (maximumSize < 0 || (maximumSize > 0 && dataPtr == nullptr)) {
        DisposeOwnDesc(&value);
        return paramErr;
    }
    // This is the full size, even when the copy below is cut short: for a 10-byte value and a
    // maximumSize of 4, four bytes are copied and actualSize becomes 10. A caller detects
    // truncation by comparing the two.
    Size size = AEGetDescDataSize(&value);
    OSErr err = AEGetDescData(&value, dataPtr, maximumSize);
    if (err == noErr && typeCode)
        *typeCode = value.descriptorType;
    if (err == noErr && actualSize)
        *actualSize = size;
    DisposeOwnDesc(&value);
    return err;
}

OSErr AEGetAttributeDesc(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                         AEDesc* result)
{
    if (result == nullptr)
        return paramErr;
    SetNull(result);
    ListAccess list;
    if (OSErr err = OpenEvent(theAppleEvent, list))
        return err;
    // This attribute is worked out on request from the read marks and is not looked up among the
    // stored entries. Its value starts as a typeKeyword and goes through the same coercion to
    // desiredType that a caller expects of other attributes.
    if (theAEKeyword == keyMissedKeywordAttr) {
        AEKeyword missed;
        if (OSErr err = MissedKeyword(list, missed))
            return err;
        ByteSpan bytes{reinterpret_cast<uint8_t const*>(&missed), sizeof missed};
        return CoerceBytes(typeKeyword, bytes, desiredType, result);
    }
    Entry entry;
    if (OSErr err = FindAttribute(list, theAEKeyword, entry))
        return err;
    return EntryToDesc(list, entry, desiredType, result);
}

OSErr AESizeOfAttribute(AppleEvent const* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                        Size* dataSize)
{
    AEDesc value;
    // The wildcard asks for the value without coercion, so the type and size reported are those of
    // the attribute as stored.
    if (OSErr err = AEGetAttributeDesc(theAppleEvent, theAEKeyword, typeWildCard, &value))
        return err;
    if (typeCode)
        *typeCode = value.descriptorType;
    if (dataSize)
        *dataSize = AEGetDescDataSize(&value);
    DisposeOwnDesc(&value);
    return noErr;
}

OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, void const* dataPtr,
                        Size dataSize)
{
    // keyMissedKeywordAttr is refused because AEGetAttributeDesc computes it before looking at the
    // entries; a stored value could never be read back.
    if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr) || theAEKeyword == keyMissedKeywordAttr)
        return paramErr;
    ListAccess list;
    if (OSErr err = OpenEvent(theAppleEvent, list))
        return err;
    Entry entry;
    bool found = false;
    if (OSErr err = list.FindKey(theAEKeyword, true, entry, found))
        return err;
    // Replacing an entry that is already there keeps one entry per attribute keyword.
    if (found)
        return list.Replace(entry, typeCode, kEntryIsAttribute, dataPtr, size_t(dataSize));
    return list.Append(theAEKeyword, typeCode, kEntryIsAttribute, dataPtr, size_t(dataSize));
}

OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, AEDesc const* theAEDesc)
{
    if (theAEDesc == nullptr)
        return paramErr;
    ByteSpan data;
    // DataOf unpacks a packed list and leaves out spare room, so what is stored is the plain list
    // layout up to its used bytes.
    if (OSErr err = DataOf(*theAEDesc, data))
        return err;
    return AEPutAttributePtr(theAppleEvent, theAEKeyword, theAEDesc->descriptorType, data.data, Size(data.size));
}

// ---- Events ----------------------------------------------------------------------------------

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, AEAddressDesc const* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result)
{
    if (result == nullptr)
        return paramErr;
    SetNull(result);
    if (target == nullptr)
        return paramErr;
    ByteSpan address;
    if (OSErr err = DataOf(*target, address))
        return err;
    // The ID is drawn before the event is built, so a creation that fails afterwards still uses
    // one up.
    if (returnID == kAutoGenerateReturnID)
        returnID = NextReturnID();

    AppleEvent event;
    if (OSErr err = MakeEmptyList(ListKind::Event, typeAppleEvent, &event))
        return err;
    ListAccess list;
    // The first failure makes the later steps skip themselves and reach the one disposal below;
    // result stays the null descriptor until the event is complete. Class and ID are stored as
    // four bytes each, the length that ReadCode insists on.
    OSErr err = list.Open(&event);
    if (err == noErr)
        err = list.Append(keyEventClassAttr, typeType, kEntryIsAttribute, &theAEEventClass, 4);
    if (err == noErr)
        err = list.Append(keyEventIDAttr, typeType, kEntryIsAttribute, &theAEEventID, 4);
    // The address keeps the target's own type and is not judged here; AESend passes both to
    // CheckEventTarget, so an event for an unreachable target can be created but not sent.
    if (err == noErr)
        err = list.Append(keyAddressAttr, target->descriptorType, kEntryIsAttribute, address.data, address.size);
    if (err == noErr)
        err = list.Append(keyReturnIDAttr, typeSInt16, kEntryIsAttribute, &returnID, sizeof returnID);
    if (err == noErr)
        err = list.Append(keyTransactionIDAttr, typeSInt32, kEntryIsAttribute, &transactionID, sizeof transactionID);
    if (err != noErr) {
        DisposeOwnDesc(&event);
        return err;
    }
    *result = event;
    return noErr;
}

OSErr AESend(AppleEvent const* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority sendPriority,
             SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc)
{
    // Delivery never waits on another process, so priority, time-out and the idle and filter
    // routines have nothing to act on.
    (void)sendPriority;
    (void)timeOutInTicks;
    (void)idleProc;
    (void)filterProc;
    // Cleared before the first check, so each failure below leaves the caller a null descriptor.
    if (reply)
        SetNull(reply);
    ListAccess list;
    if (OSErr err = OpenEvent(theAppleEvent, list))
        return err;
    // kAEWaitReply is 3 and covers the bits of kAENoReply (1) and kAEQueueReply (2), so the mask
    // drops the interaction and other flags: 0x23 gives 3. A mode with neither bit set is refused.
    AESendMode replyMode = sendMode & kAEWaitReply;
    if (replyMode == 0)
        return errAEUnknownSendMode;
    if (replyMode == kAEWaitReply && reply == nullptr)
        return paramErr;

    Entry address;
    if (FindAttribute(list, keyAddressAttr, address) != noErr)
        return errAEUnknownAddressType;
    if (OSErr err = CheckEventTarget(address.type, list.DataOf(address)))
        return err;

    // The handler gets a duplicate, so its read marks and changes do not reach the sender's event,
    // and the sender may dispose of its own event as soon as AESend returns.
    AppleEvent copy;
    if (OSErr err = AEDuplicateDesc(theAppleEvent, &copy))
        return err;
    if (replyMode != kAEWaitReply) {
        // The queue takes over the duplicate's handle, so it is not disposed of here.
        State().queue.push_back(copy);
        return noErr;
    }

    // Waiting for the reply: the handler runs now and fills an answer event.
    // An event made without a return ID is answered with 0.
    AEReturnID returnID = 0;
    if (AEGetAttributePtr(&copy, keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID, nullptr) != noErr)
        returnID = 0;
    ProcessSerialNumber self = OwnProcessSerialNumber();
    AEAddressDesc sender;
    AppleEvent answer;
    // AECreateDesc nulls sender before it can fail, so the disposal below fits both outcomes. The
    // answer takes the request's return ID, by which the sender can match the two.
    OSErr err = AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &sender);
    if (err == noErr)
        err = AECreateAppleEvent(kCoreEventClass, kAEAnswer, &sender, returnID, kAnyTransactionID, &answer);
    DisposeOwnDesc(&sender);
    if (err != noErr) {
        DisposeOwnDesc(&copy);
        return err;
    }
    OSErr handlerResult = Dispatch(&copy, &answer);
    DisposeOwnDesc(&copy);
    // A handler that itself returns errAEEventNotHandled ends up here as well; to the sender that
    // looks the same as no handler, and reply stays null.
    if (handlerResult == errAEEventNotHandled) {
        DisposeOwnDesc(&answer);
        return errAEEventNotHandled;
    }
    // A failing handler does not fail the send: its code travels in the answer and AESend returns
    // noErr. If the handler returns -50 and put no keyErrorNumber, the answer gets -50 as a
    // typeSInt32; a number the handler put there itself is kept.
    if (handlerResult != noErr && AESizeOfParam(&answer, keyErrorNumber, nullptr, nullptr) != noErr) {
        // An answer without the handler's code would read as success: without room for it, the
        // send fails.
        SInt32 code = handlerResult;
        if (OSErr putErr = AEPutParamPtr(&answer, keyErrorNumber, typeSInt32, &code, sizeof code)) {
            DisposeOwnDesc(&answer);
            return putErr;
        }
    }
    *reply = answer;
    return noErr;
}

// Events go out in the order they were sent. The queue is tested afresh on each round, so events
// that handlers send without waiting are dispatched in this same call, which returns once none are
// left. The count includes events that found no handler.
ItemCount PlatformDispatchQueuedAppleEvents(void)
{
    ItemCount dispatched = 0;
    for (;;) {
        if (State().queue.empty())
            return dispatched;
        // The event leaves the queue before its handler runs, because the handler may send more
        // events or call this function again. Left at the front, it would be dispatched twice;
        // from here on this round owns its handle.
        AppleEvent event = State().queue.front();
        State().queue.pop_front();
        // Nobody waits for the reply: the handler gets a null descriptor, and its result (also
        // errAEEventNotHandled when no handler is installed) has no one to go to.
        AppleEvent noReply;
        SetNull(&noReply);
        static_cast<void>(Dispatch(&event, &noReply));
        // The handler had write access to this descriptor and may have put a handle into it.
        DisposeOwnDesc(&noReply);
        DisposeOwnDesc(&event);
        ++dispatched;
    }
}

// ---- Handlers --------------------------------------------------------------------------------

AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr userRoutine)
{
    // The UPP is the routine's own pointer and nothing is allocated, which is why disposing of one
    // has nothing to do.
    return userRoutine;
}

void DisposeAEEventHandlerUPP(AEEventHandlerUPP userUPP)
{
    (void)userUPP;
}

OSErr InvokeAEEventHandlerUPP(AppleEvent const* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon,
                              AEEventHandlerUPP userUPP)
{
    return userUPP(theAppleEvent, reply, handlerRefcon);
}

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean isSysHandler)
{
    if (handler == nullptr)
        return paramErr;
    // Installing for a pair that already has a handler in the same table replaces both handler and
    // refcon. A typeWildCard is stored like any other code; it gets its meaning from the keys that
    // LookUp tries.
    TableFor(isSysHandler)[{theAEEventClass, theAEEventID}] = HandlerEntry{handler, handlerRefcon};
    return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                           Boolean isSysHandler)
{
    HandlerTable& table = TableFor(isSysHandler);
    auto it = table.find({theAEEventClass, theAEEventID});
    // A null handler removes whatever is installed for the pair, while a non-null one must be the
    // installed routine. The pair is matched literally, so passing typeWildCard removes the
    // wildcard entry and not all handlers of the class.
    if (it == table.end() || (handler != nullptr && it->second.handler != handler))
        return errAEHandlerNotFound;
    table.erase(it);
    return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean isSysHandler)
{
    HandlerTable& table = TableFor(isSysHandler);
    // Finds the exact pair in the chosen table, with no fallback to wildcards or to the other
    // table, so errAEHandlerNotFound here does not mean that Dispatch would find no handler.
    auto it = table.find({theAEEventClass, theAEEventID});
    if (it == table.end())
        return errAEHandlerNotFound;
    if (handler)
        *handler = it->second.handler;
    if (handlerRefcon)
        *handlerRefcon = it->second.refcon;
    return noErr;
}

// ---- Object specifiers -----------------------------------------------------------------------

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
                         Boolean disposeInputs, AEDesc* objSpecifier)
{
    // On this return the inputs are still the caller's, even with disposeInputs set.
    if (objSpecifier == nullptr || keyData == nullptr)
        return paramErr;
    SetNull(objSpecifier);
    // A missing container is stored as a null descriptor, so the record has a keyAEContainer entry
    // either way.
    AEDesc noContainer;
    SetNull(&noContainer);
    AEDesc const* container = theContainer ? theContainer : &noContainer;

    AERecord record;
    OSErr err = AECreateList(nullptr, 0, true, &record);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEDesiredClass, typeType, &desiredClass, sizeof desiredClass);
    if (err == noErr)
        err = AEPutParamDesc(&record, keyAEContainer, container);
    if (err == noErr)
        err = AEPutParamPtr(&record, keyAEKeyForm, typeEnumerated, &keyForm, sizeof keyForm);
    if (err == noErr)
        err = AEPutParamDesc(&record, keyAEKeyData, keyData);
    if (err == noErr) {
        // Only the type changes; the bytes stay a record. typeObjectSpecifier is neither a list
        // type nor a scalar one, so DataOf still finds the list header and trims the spare room.
        record.descriptorType = typeObjectSpecifier;
        *objSpecifier = record;
    } else {
        DisposeOwnDesc(&record);
    }
    // The caller's inputs go as asked; whether they held live data does not change the result.
    if (disposeInputs) {
        // This runs after failure as well as success, so a caller that set disposeInputs must not
        // use the inputs' old handles either way. AEDisposeDesc leaves both descriptors null.
        if (theContainer)
            static_cast<void>(AEDisposeDesc(theContainer));
        static_cast<void>(AEDisposeDesc(keyData));
    }
    return err;
}
