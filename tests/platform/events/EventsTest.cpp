/*
 * Sends Apple events within the test process and checks which handler runs, when it runs and what
 * comes back to the sender. The fixture installs OpenHandler with its Received record as refcon,
 * so what the handler saw can be checked after AESend or the dispatch returns. Events sent with
 * kAENoReply wait in a queue for PlatformDispatchQueuedAppleEvents, while kAEWaitReply runs the
 * handler inside AESend. Installed handlers would otherwise carry over into later tests, so they
 * are removed again. The last test builds object specifiers and sends nothing.
 */
#include "tests/platform/events/AEDescTestSupport.h"

#include <carbon/MacErrors.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr OSType kFinderType = 0x464E4452;    // 'FNDR'
constexpr OSType kFinderCreator = 0x4D414353; // 'MACS'

// Filled by OpenHandler through its refcon and read by the test afterwards. Each direct object
// that could be read is added to the vector, while the other fields keep only the latest event's
// results.
struct Received {
    std::vector<std::string> directObjects;
    OSErr missedBefore = 0, missedAfter = 0;
    bool replyWasNull = false;
};

OSErr OpenHandler(AppleEvent const* event, AppleEvent* reply, SRefCon refcon)
{
    auto* received = static_cast<Received*>(refcon);
    // Asks for a missed keyword before anything is read: noErr means that a parameter is still
    // unread. No buffer is passed, since the result code alone counts.
    received->missedBefore =
        AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr);
    char buffer[64];
    // Receives the parameter's full size, so the paths sent by these tests must fit in the 64
    // bytes.
    Size actual = 0;
    if (AEGetParamPtr(event, keyDirectObject, typeChar, nullptr, buffer, sizeof buffer, &actual) == noErr)
        received->directObjects.emplace_back(buffer, size_t(actual));
    received->missedAfter =
        AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr);
    received->replyWasNull = reply->descriptorType == typeNull;
    // A null reply means that the sender wants none, and there is then no record to put a result
    // into. With kAEWaitReply the four bytes of "done" travel back to the sender.
    if (reply->descriptorType != typeNull) {
        EXPECT_EQ(AEPutParamPtr(reply, keyDirectObject, typeChar, "done", 4), noErr);
    }
    return noErr;
}

// Puts nothing in the reply, so the -43 that the sender later finds under keyErrorNumber can only
// come from the return value.
OSErr FailingHandler(AppleEvent const*, AppleEvent*, SRefCon)
{
    return -43;
}

class AEEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, NewAEEventHandlerUPP(OpenHandler),
                                        &received, false),
                  noErr);
    }
    void TearDown() override
    {
        // A test that removes the handler itself leaves nothing to remove.
        static_cast<void>(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false));
        // Empties the queue after the handler is gone, so an event left behind by a failed test is
        // dropped instead of reaching the next test's handler.
        PlatformDispatchQueuedAppleEvents();
    }

    // The path becomes the event's only parameter, without its terminating zero. The event must be
    // null or disposed of beforehand, since it is overwritten and an earlier block would be lost.
    void MakeEvent(AEDesc const& target, AppleEvent* event, char const* path)
    {
        ASSERT_EQ(AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target, kAutoGenerateReturnID,
                                     kAnyTransactionID, event),
                  noErr);
        ASSERT_EQ(AEPutParamPtr(event, keyDirectObject, typeChar, path, Size(strlen(path))), noErr);
    }

    Received received;
};

} // namespace

TEST_F(AEEvents, AttributesOfANewEvent)
{
    ProcessSerialNumber self;
    ASSERT_EQ(GetCurrentProcess(&self), noErr);
    OwnedDesc target, event;
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target), noErr);
    MakeEvent(target, &event, "/tmp");
    EXPECT_EQ(event.descriptorType, typeAppleEvent);

    AEEventClass eventClass = 0;
    DescType type = 0;
    ASSERT_EQ(AEGetAttributePtr(&event, keyEventClassAttr, typeType, &type, &eventClass, 4, nullptr), noErr);
    EXPECT_EQ(eventClass, kCoreEventClass);
    AEEventID eventID = 0;
    // typeWildCard takes the attribute as stored, so type shows that an event ID is kept as
    // typeType.
    ASSERT_EQ(AEGetAttributePtr(&event, keyEventIDAttr, typeWildCard, &type, &eventID, 4, nullptr), noErr);
    EXPECT_EQ(type, typeType);
    EXPECT_EQ(eventID, kAEOpenDocuments);
    AEReturnID returnID = 0;
    ASSERT_EQ(AEGetAttributePtr(&event, keyReturnIDAttr, typeSInt16, nullptr, &returnID, 2, nullptr), noErr);
    EXPECT_GT(returnID, 0); // generated
    OwnedDesc address;
    ASSERT_EQ(AEGetAttributeDesc(&event, keyAddressAttr, typeWildCard, &address), noErr);
    EXPECT_EQ(address.descriptorType, typeProcessSerialNumber);
    EXPECT_EQ(address.Bytes(), target.Bytes());

    // Attributes are no parameters; outside a handler no keyword counts as missed.
    long count = 0;
    ASSERT_EQ(AECountItems(&event, &count), noErr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(AEGetAttributePtr(&event, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr),
              errAEDescNotFound);
    OwnedDesc record;
    // A plain record has parameters but no attributes, so even a valid attribute keyword is
    // refused.
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    EXPECT_EQ(AEGetAttributePtr(&record, keyEventClassAttr, typeType, nullptr, &eventClass, 4, nullptr),
              errAENotAppleEvent);
}

TEST_F(AEEvents, NoReplyEventIsQueuedUntilDispatched)
{
    ProcessSerialNumber finder;
    // The \006 is the length byte of a Pascal string, for the six characters of "Finder". Events
    // sent to the registered process reach the handlers installed in this one.
    ASSERT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder),
              noErr);
    OwnedDesc target, event, reply;
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &finder, sizeof finder, &target), noErr);
    MakeEvent(target, &event, "/tmp/a");
    // No reply is asked for, so AESend returns once the event is queued, and noErr says nothing
    // about a handler.
    ASSERT_EQ(AESend(&event, &reply, kAENoReply | kAENeverInteract, kAENormalPriority, kAEDefaultTimeout, nullptr,
                     nullptr),
              noErr);
    EXPECT_EQ(reply.descriptorType, typeNull);
    EXPECT_TRUE(received.directObjects.empty()); // not before the host dispatches

    EXPECT_EQ(AEDisposeDesc(&event), noErr); // the queue holds its own copy
    // The return value counts the events taken from the queue: 1 here, then 0 at the second call,
    // so the event is delivered once.
    EXPECT_EQ(PlatformDispatchQueuedAppleEvents(), 1u);
    ASSERT_EQ(received.directObjects.size(), 1u);
    EXPECT_EQ(received.directObjects[0], "/tmp/a");
    EXPECT_TRUE(received.replyWasNull);
    EXPECT_EQ(received.missedBefore, noErr);             // "----" not yet read
    EXPECT_EQ(received.missedAfter, errAEDescNotFound); // all read
    EXPECT_EQ(PlatformDispatchQueuedAppleEvents(), 0u);
    EXPECT_EQ(PlatformUnregisterProcess(&finder), noErr);
}

TEST_F(AEEvents, WaitReplyRunsTheHandlerAtOnce)
{
    ProcessSerialNumber finder;
    ASSERT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder),
              noErr);
    OwnedDesc target, event, reply;
    // The target is found by its creator code this time, four bytes instead of a serial number.
    ASSERT_EQ(AECreateDesc(typeApplSignature, &kFinderCreator, 4, &target), noErr);
    MakeEvent(target, &event, "/tmp/b");
    ASSERT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    ASSERT_EQ(received.directObjects.size(), 1u);
    EXPECT_EQ(reply.descriptorType, typeAppleEvent);
    char buffer[8];
    Size actual = 0;
    ASSERT_EQ(AEGetParamPtr(&reply, keyDirectObject, typeChar, nullptr, buffer, sizeof buffer, &actual), noErr);
    EXPECT_EQ(std::string(buffer, size_t(actual)), "done");
    AEEventID id = 0;
    ASSERT_EQ(AEGetAttributePtr(&reply, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr), noErr);
    EXPECT_EQ(id, kAEAnswer);

    // A failing handler's code comes back in the reply's error number.
    EXPECT_EQ(AEDisposeDesc(&reply), noErr);
    // Installing for the same class and ID replaces OpenHandler. FailingHandler ignores its
    // refcon, so null will do, and the same event can be sent again because AESend leaves it
    // intact.
    ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, FailingHandler, nullptr, false), noErr);
    // AESend reports noErr because the event was delivered and answered; the handler's own failure
    // is found only in the reply.
    ASSERT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    SInt32 code = 0;
    ASSERT_EQ(AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &code, sizeof code, nullptr), noErr);
    EXPECT_EQ(code, -43);
    EXPECT_EQ(PlatformUnregisterProcess(&finder), noErr);
}

TEST_F(AEEvents, UnreachableTargetsAndMissingHandlers)
{
    OwnedDesc target, event, reply;
    ProcessSerialNumber nobody{0, 0x7FFFFFF0};
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &nobody, sizeof nobody, &target), noErr);
    MakeEvent(target, &event, "/x");
    EXPECT_EQ(AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
              procNotFound);
    // Both descriptors are used again below, and creating into them without disposal would lose
    // the old blocks.
    EXPECT_EQ(AEDisposeDesc(&event), noErr);
    EXPECT_EQ(AEDisposeDesc(&target), noErr);
    OSType unknown = 0x78787878; // 'xxxx'
    ASSERT_EQ(AECreateDesc(typeApplSignature, &unknown, 4, &target), noErr);
    MakeEvent(target, &event, "/x");
    EXPECT_EQ(AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
              procNotFound);
    EXPECT_EQ(AEDisposeDesc(&event), noErr);
    EXPECT_EQ(AEDisposeDesc(&target), noErr);

    // To the process itself, with no handler: waiting fails, a queued event is dropped.
    ProcessSerialNumber current{0, kCurrentProcess};
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &current, sizeof current, &target), noErr);
    ASSERT_EQ(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false), noErr);
    MakeEvent(target, &event, "/x");
    EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
              errAEEventNotHandled);
    EXPECT_EQ(reply.descriptorType, typeNull);
    EXPECT_EQ(AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    // The dropped event still counts as dispatched, so the result is 1 although no handler ran.
    EXPECT_EQ(PlatformDispatchQueuedAppleEvents(), 1u);
    EXPECT_TRUE(received.directObjects.empty());
    EXPECT_EQ(AEGetEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, nullptr, false), errAEHandlerNotFound);
}

namespace {

// Returns its refcon as the result code, so one function can stand for five handlers: -1001 goes
// in as a pointer-sized integer and comes out as the same OSErr.
OSErr NamedHandler(AppleEvent const*, AppleEvent*, SRefCon refcon)
{
    return OSErr(reinterpret_cast<intptr_t>(refcon));
}

} // namespace

// The handler for an event: the application's before the system's, and within each table the
// exact class and ID before the wildcards. Each handler answers its own code.
TEST(AEEventHandlers, TheMostSpecificHandlerOfTheApplicationRunsFirst)
{
    struct Handler {
        AEEventClass eventClass;
        AEEventID eventID;
        bool system;
        OSErr code;
    };
    Handler const app{kCoreEventClass, kAEOpenDocuments, false, -1001};
    Handler const appAnyID{kCoreEventClass, typeWildCard, false, -1002};
    Handler const appAnyClass{typeWildCard, kAEOpenDocuments, false, -1003};
    Handler const appAny{typeWildCard, typeWildCard, false, -1004};
    Handler const system{kCoreEventClass, kAEOpenDocuments, true, -1005};
    struct Case {
        // Listed in order of installation. In the first four cases the expected handler is
        // installed last, so taking the first match in that order would fail.
        std::vector<Handler> installed;
        OSErr answer;
    };
    // Each case from the third to the fifth drops the handler that answered in the one before it:
    // -1002 gives way to -1003, then -1004, then -1005 when only the system's is left.
    Case const cases[] = {
        {{system, appAny, app}, -1001},
        {{system, appAny, appAnyClass, appAnyID}, -1002},
        {{system, appAny, appAnyClass}, -1003},
        {{system, appAny}, -1004},
        {{system}, -1005},
        {{}, errAEEventNotHandled},
    };
    ProcessSerialNumber current{0, kCurrentProcess};
    OwnedDesc target;
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &current, sizeof current, &target), noErr);
    for (Case const& c : cases) {
        for (Handler const& h : c.installed)
            ASSERT_EQ(AEInstallEventHandler(h.eventClass, h.eventID, NamedHandler,
                                            reinterpret_cast<SRefCon>(intptr_t(h.code)), h.system),
                      noErr);
        OwnedDesc event, reply;
        ASSERT_EQ(AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target, kAutoGenerateReturnID,
                                     kAnyTransactionID, &event),
                  noErr);
        OSErr err = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
        // With no handler AESend itself fails; otherwise it succeeds and the chosen handler's
        // negative code is in the reply.
        if (c.answer == errAEEventNotHandled) {
            EXPECT_EQ(err, errAEEventNotHandled);
        } else {
            ASSERT_EQ(err, noErr);
            SInt32 code = 0;
            ASSERT_EQ(AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &code, sizeof code, nullptr), noErr);
            EXPECT_EQ(code, c.answer);
        }
        // The tables must be empty again before the next case, or a more specific handler left
        // behind would answer there. A null handler removes whichever one is installed for that
        // class and ID.
        for (Handler const& h : c.installed)
            ASSERT_EQ(AERemoveEventHandler(h.eventClass, h.eventID, nullptr, h.system), noErr);
    }
}

TEST(AEObjectSpecifier, HoldsClassContainerFormAndKeyData)
{
    OwnedDesc container, keyData, spec, want, from, form, seld;
    ASSERT_EQ(AECreateDesc(typeChar, "Docs", 4, &keyData), noErr);
    DescType folderClass = 0x63666F6C; // 'cfol'
    // The container is still null, so the specifier gets a null descriptor in that place; false
    // leaves both inputs with the caller.
    ASSERT_EQ(CreateObjSpecifier(folderClass, &container, formName, &keyData, false, &spec), noErr);
    EXPECT_EQ(spec.descriptorType, typeObjectSpecifier);
    EXPECT_NE(keyData.dataHandle, nullptr); // inputs kept

    ASSERT_EQ(AEGetParamDesc(&spec, keyAEDesiredClass, typeWildCard, &want), noErr);
    EXPECT_EQ(want.descriptorType, typeType);
    EXPECT_EQ(want.Bytes(), std::string(reinterpret_cast<char const*>(&folderClass), 4));
    ASSERT_EQ(AEGetParamDesc(&spec, keyAEContainer, typeWildCard, &from), noErr);
    EXPECT_EQ(from.descriptorType, typeNull);
    ASSERT_EQ(AEGetParamDesc(&spec, keyAEKeyForm, typeWildCard, &form), noErr);
    EXPECT_EQ(form.descriptorType, typeEnumerated);
    DescType formCode = formName;
    EXPECT_EQ(form.Bytes(), std::string(reinterpret_cast<char const*>(&formCode), 4));
    ASSERT_EQ(AEGetParamDesc(&spec, keyAEKeyData, typeWildCard, &seld), noErr);
    EXPECT_EQ(seld.Bytes(), "Docs");

    // Disposing of the inputs.
    OwnedDesc nested;
    // With true the call disposes of the container and the key data, so both handles must be null
    // and the destructors find nothing left. The first specifier becomes the container of the
    // second.
    ASSERT_EQ(CreateObjSpecifier(folderClass, &spec, formName, &keyData, true, &nested), noErr);
    EXPECT_EQ(keyData.dataHandle, nullptr);
    EXPECT_EQ(spec.dataHandle, nullptr);
    OwnedDesc inner;
    ASSERT_EQ(AEGetParamDesc(&nested, keyAEContainer, typeWildCard, &inner), noErr);
    EXPECT_EQ(inner.descriptorType, typeObjectSpecifier);
}
