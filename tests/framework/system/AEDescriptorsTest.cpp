// The owning descriptor classes: empty state, replacement, typed access and the events sent
// through a target to a handler in this process.
#include "framework/system/CAEDesc.h"
#include "framework/system/CAEEvent.h"
#include "framework/system/CAEList.h"
#include "framework/system/CAEObject.h"
#include "framework/system/CAERecord.h"
#include "framework/system/CAETarget.h"
#include "framework/core/CException.h"
#include "framework/core/CString.h"
#include "tests/support/FrameworkChecks.h"

#include <carbon/MacErrors.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The buffer takes its size from the descriptor's own data, so this suits descriptors that already
// hold text. A four-byte number whose digits run past four characters would not fit.
std::string Text(CAEDesc const& desc)
{
    std::string bytes(size_t(desc.GetDataSize()), '\0');
    desc.GetData(typeChar, &bytes[0], long(bytes.size()));
    return bytes;
}

TEST(CAEDesc, StartsEmptyAndDisposingEmptyReturnsZero)
{
    CAEDesc desc;
    EXPECT_EQ(desc.descriptorType, typeNull);
    EXPECT_EQ(desc.dataHandle, nullptr);
    EXPECT_EQ(desc.Dispose(), 0);
    desc.PutData(long(7));
    EXPECT_EQ(desc.Dispose(), 0);
    EXPECT_EQ(desc.descriptorType, typeNull);
    EXPECT_EQ(desc.dataHandle, nullptr);
}

TEST(CAEDesc, NumbersAndCodesAreFourBytes)
{
    CAEDesc number;
    // The cast picks the overload: a signed long is stored as typeSInt32, an unsigned long as
    // typeType. Both take four bytes even where long is wider, which is why the raw read below
    // uses a UInt32.
    number.PutData(long(-123456));
    EXPECT_EQ(number.descriptorType, typeSInt32);
    EXPECT_EQ(number.GetDataSize(), 4);
    long value = 0;
    number.GetData(value);
    EXPECT_EQ(value, -123456);

    CAEDesc code;
    code.PutData((unsigned long)0x6F646F63); // 'odoc'
    EXPECT_EQ(code.descriptorType, typeType);
    EXPECT_EQ(code.GetDataSize(), 4);
    UInt32 raw = 0;
    code.GetData(typeType, &raw, 4);
    EXPECT_EQ(raw, 0x6F646F63u);
}

TEST(CAEDesc, PascalTextIsCutAt255Bytes)
{
    std::string long300(300, 'x');
    CAEDesc text;
    text.PutData(typeChar, long300.data(), 300);
    // A Pascal string has one length byte, so it can state at most 255 characters. 256 bytes is
    // the largest buffer it can need, and 45 of the 300 bytes are dropped without an error.
    unsigned char out[256];
    text.GetData(out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 255), std::string(255, 'x'));

    unsigned char pascal[] = "\005Alpha";
    text.PutData(pascal);
    EXPECT_EQ(text.descriptorType, typeChar);
    EXPECT_EQ(Text(text), "Alpha");
}

TEST(CAEDesc, NumberDescriptorGivesItsTextAsTheCoercionMakesIt)
{
    CAEDesc number;
    number.PutData(long(4711));
    unsigned char out[256];
    // The Pascal form asks for text, so the four-byte integer comes back as four digits with a
    // length byte of 4.
    number.GetData(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "4711");
}

TEST(CAEDesc, PutDataReplacesAndAFailureLeavesItEmpty)
{
    CAEDesc desc;
    desc.PutData(long(1));
    unsigned char pascal[] = "\003abc";
    desc.PutData(pascal);
    EXPECT_EQ(desc.descriptorType, typeChar);
    EXPECT_EQ(Text(desc), "abc");

    // A negative size is refused by the platform.
    long code = CodeOf([&] { desc.PutData(typeChar, "x", -1); });
    // The "abc" from before is gone as well: a failed put does not restore the earlier contents,
    // so callers can't fall back on them.
    EXPECT_NE(code, 0);
    EXPECT_EQ(desc.descriptorType, typeNull);
    EXPECT_EQ(desc.dataHandle, nullptr);
}

TEST(CAEDesc, GetDataOfAnotherTypeCoercesAndFailuresThrow)
{
    CAEDesc text;
    text.PutData(typeChar, "42", 2);
    long value = 0;
    text.GetData(value);
    EXPECT_EQ(value, 42);

    CAEDesc word;
    word.PutData(typeChar, "not a number", 12);
    EXPECT_EQ(CodeOf([&] {
                  long v;
                  word.GetData(v);
              }),
              errAECoercionFail);
}

TEST(CAEDesc, CopiesDuplicateAndMovesTakeOver)
{
    CAEDesc original;
    original.PutData(typeChar, "abc", 3);
    CAEDesc copy(original);
    // Different handles show that the data was duplicated. Disposing of the original and reading
    // the copy again proves that the copy does not depend on it.
    EXPECT_NE(copy.dataHandle, original.dataHandle);
    EXPECT_EQ(Text(copy), "abc");
    original.Dispose();
    EXPECT_EQ(Text(copy), "abc");

    CAEDesc moved(std::move(copy));
    // The move leaves its source empty, so one object owns the handle and the two destructors
    // don't dispose of it twice.
    EXPECT_EQ(copy.dataHandle, nullptr);
    EXPECT_EQ(Text(moved), "abc");
}

TEST(CAEList, ItemsAndItemInfo)
{
    CAEList list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    SInt32 number = 9;
    // Index 0 appends, so the number becomes item 1 and the text item 2.
    ASSERT_EQ(AEPutPtr(&list, 0, typeSInt32, &number, 4), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeChar, "hello", 5), noErr);
    EXPECT_EQ(list.CountItems(), 2);

    unsigned long type = 0;
    long size = 0;
    EXPECT_EQ(list.GetItemInfo(2, &type, &size), noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(list.GetItemInfo(2, nullptr, nullptr), noErr);

    // Marker values show that a failed lookup leaves both outputs untouched. Only items 1 and 2
    // exist, so index 3 is out of range.
    type = 0xDEAD;
    size = -7;
    EXPECT_NE(list.GetItemInfo(3, &type, &size), noErr);
    EXPECT_EQ(type, 0xDEADu);
    EXPECT_EQ(size, -7);

    char buffer[16] = {};
    long actual = 0;
    // The buffer limit is 3, yet the actual size reports all 5 bytes. A caller spots cut text by
    // comparing the two.
    list.GetItemPtr(2, typeChar, buffer, 3, &actual);
    EXPECT_EQ(actual, 5);
    EXPECT_EQ(std::string(buffer, 3), "hel");

    CAEDesc item;
    list.GetItemDesc(1, typeChar, item);
    EXPECT_EQ(Text(item), "9");

    CAEList notAList;
    // The object now holds a plain number, so counting throws instead of reporting 0 or 1 items.
    notAList.PutData(long(1));
    EXPECT_THROW(notAList.CountItems(), CException);
}

TEST(CAERecord, ParametersByKeyword)
{
    unsigned long const kName = 0x706E616D; // 'pnam'
    unsigned long const kCount = 0x636E7420; // 'cnt '
    unsigned long const kKind = 0x6B696E64;  // 'kind'
    CAERecord record;
    record.Create();
    EXPECT_EQ(record.descriptorType, typeAERecord);
    record.PutParam(kName, typeChar, "Caf\x8E", 4); // "Café" in Mac OS Roman
    SInt32 count = 12345678;
    record.PutParam(kCount, typeSInt32, &count, 4);
    record.PutParam(kKind, (unsigned long)0x666F6C64); // 'fold'

    unsigned long type = 0;
    long size = 0;
    EXPECT_EQ(record.GetParamInfo(kName, &type, &size), noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(size, 4);
    // A missing keyword is reported by a return code and leaves the outputs alone, so the 1
    // survives. GetParam, by contrast, throws for the same keyword at the end of this test.
    type = 1;
    EXPECT_EQ(record.GetParamInfo(0x6E6F6E65, &type, &size), errAEDescNotFound);
    EXPECT_EQ(type, 1u);

    long number = 0;
    record.GetParam(kCount, number);
    EXPECT_EQ(number, 12345678);
    unsigned long kind = 0;
    record.GetParam(kKind, kind);
    EXPECT_EQ(kind, 0x666F6C64u);

    unsigned char pascal[256];
    // The Pascal form keeps the Mac OS Roman bytes, while the CString form below converts them:
    // the single byte 0x8E becomes "é".
    record.GetParam(kName, pascal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "Caf\x8E");

    CString name;
    record.GetParam(kName, name);
    EXPECT_EQ(Bytes(name), "Café");

    // The number's text is longer than the number's four bytes.
    CString digits;
    record.GetParam(kCount, digits);
    EXPECT_TRUE(digits == "12345678");

    CAEDesc nested;
    // The wildcard type takes the parameter as it is stored, without a coercion.
    record.GetParam(kName, typeWildCard, nested);
    EXPECT_EQ(nested.descriptorType, typeChar);

    EXPECT_THROW(record.GetParam(0x6E6F6E65, number), CException);
}

constexpr OSType kTestType = 0x54455354;    // 'TEST'
constexpr OSType kTestCreator = 0x74737431; // 'tst1'

// What the handler saw, shared with the test through the handler's refcon. Clearing answer makes
// the handler accept a request but leave the reply without a direct parameter.
struct Seen {
    int setd = 0;
    int getd = 0;
    int cnte = 0;
    UInt32 requestedType = 0;
    UInt32 property = 0;
    bool answer = true;
};

// Plays the receiving application: it reads the event ID, digs the property code out of the direct
// object, then counts the event and answers it. An event whose direct object is absent or doesn't
// coerce to a record leaves the recorded property as it was.
OSErr PropertyHandler(AppleEvent const* event, AppleEvent* reply, SRefCon refcon)
{
    auto* seen = static_cast<Seen*>(refcon);
    UInt32 id = 0;
    EXPECT_EQ(AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr), noErr);
    AEDesc specifier = {typeNull, nullptr};
    if (AEGetParamDesc(event, keyDirectObject, typeWildCard, &specifier) == noErr) {
        AEDesc record = {typeNull, nullptr};
        // An object specifier becomes a record so that its key data can be read by keyword; for a
        // property specifier that is the property's four-byte code.
        if (AECoerceDesc(&specifier, typeAERecord, &record) == noErr) {
            EXPECT_EQ(AEGetParamPtr(&record, keyAEKeyData, typeType, nullptr, &seen->property, 4, nullptr), noErr);
            // Both calls made new descriptors, so each is disposed of on the path where it was
            // obtained.
            EXPECT_EQ(AEDisposeDesc(&record), noErr);
        }
        EXPECT_EQ(AEDisposeDesc(&specifier), noErr);
    }
    if (id == kAESetData)
        ++seen->setd;
    if (id == kAEGetData) {
        ++seen->getd;
        // The requested type is optional: an event without it leaves 0.
        static_cast<void>(AEGetParamPtr(event, keyAERequestedType, typeType, nullptr, &seen->requestedType, 4, nullptr));
        if (seen->answer) {
            EXPECT_EQ(AEPutParamPtr(reply, keyDirectObject, typeChar, "value", 5), noErr);
        }
    }
    if (id == kAECountElements) {
        ++seen->cnte;
        SInt32 count = 3;
        if (seen->answer) {
            EXPECT_EQ(AEPutParamPtr(reply, keyDirectObject, typeSInt32, &count, 4), noErr);
        }
    }
    // Success is returned even when nothing was put in the reply, so the sender has to notice the
    // gap itself.
    return noErr;
}

// Makes this process its own event target: it is registered under a type and creator, and one
// handler with a wildcard event ID receives the core suite.
class CAETargetEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlatformRegisterProcess(kTestType, kTestCreator, (ConstStr255Param) "\004Test", &mProcess), noErr);
        ASSERT_EQ(AEInstallEventHandler(kAECoreSuite, typeWildCard, NewAEEventHandlerUPP(PropertyHandler), &mSeen,
                                        false),
                  noErr);
    }
    void TearDown() override
    {
        // Events still queued are delivered first, while the handler is installed and mSeen, which
        // its refcon points to, still exists.
        PlatformDispatchQueuedAppleEvents();
        EXPECT_EQ(AERemoveEventHandler(kAECoreSuite, typeWildCard, nullptr, false), noErr);
        EXPECT_EQ(PlatformUnregisterProcess(&mProcess), noErr);
    }
    ProcessSerialNumber mProcess{};
    Seen mSeen;
};

TEST_F(CAETargetEvents, AddressForms)
{
    CAETarget byProcess(mProcess);
    EXPECT_EQ(byProcess.descriptorType, typeProcessSerialNumber);
    EXPECT_EQ(byProcess.GetDataSize(), 8);
    CAETarget bySignature(kTestCreator, 0);
    EXPECT_EQ(bySignature.descriptorType, typeApplSignature);
    EXPECT_EQ(bySignature.GetDataSize(), 4);
}

TEST_F(CAETargetEvents, PropertyEventsReachTheHandler)
{
    CAETarget target(mProcess);
    CAEDesc container; // the application itself
    CAEDesc data;
    data.PutData(long(5));
    target.SetPropertyData(container, 0x6E616D65, data); // 'name'
    EXPECT_EQ(mSeen.setd, 0); // queued, not waited for
    PlatformDispatchQueuedAppleEvents();
    EXPECT_EQ(mSeen.setd, 1);
    EXPECT_EQ(mSeen.property, 0x6E616D65u);

    CAEDesc result;
    // Unlike the set, this call waits for its reply, so the handler has already run when it
    // returns and no dispatch is needed.
    target.GetPropertyData(container, 0x76657273, typeChar, result); // 'vers'
    EXPECT_EQ(mSeen.getd, 1);
    EXPECT_EQ(mSeen.requestedType, typeChar);
    EXPECT_EQ(Text(result), "value");

    long count = 0;
    target.CountElements(container, 0x63646973, count); // 'cdis'
    EXPECT_EQ(count, 3);
}

TEST_F(CAETargetEvents, AReplyWithoutDirectParameterThrows)
{
    mSeen.answer = false;
    CAETarget target(mProcess);
    CAEDesc container;
    CAEDesc result;
    try {
        target.GetPropertyData(container, 0x76657273, result);
        FAIL() << "no exception";
    } catch (CException const& e) {
        // The handler reported success, so this code comes from looking for the answer in the
        // reply, not from sending.
        EXPECT_EQ(e.GetErrorCode(), errAEDescNotFound);
    }
    // The marker -1 shows that the output is left alone when the reply holds no answer.
    long count = -1;
    EXPECT_THROW(target.CountElements(container, 0x63646973, count), CException);
    EXPECT_EQ(count, -1);
}

TEST(CAEEvent, CreateForAnUnknownProcessFailsOnSend)
{
    ProcessSerialNumber nobody = {0x7FFF, 0x7FFF};
    CAETarget target(nobody);
    CAEEvent event;
    // Creating the event does not check that the target is running; the failure comes from Send,
    // which throws procNotFound.
    event.Create(target, kCoreEventClass, kAEOpenDocuments);
    EXPECT_EQ(event.descriptorType, typeAppleEvent);
    try {
        event.Send();
        FAIL() << "no exception";
    } catch (CException const& e) {
        EXPECT_EQ(e.GetErrorCode(), procNotFound);
    }
}

TEST(CAEObject, SpecifierHoldsItsParts)
{
    CAEDesc container;
    CAEDesc key;
    key.PutData((unsigned long)0x706E616D);
    CAEObject specifier(cProperty, container, formPropertyID, key);
    EXPECT_EQ(specifier.descriptorType, typeObjectSpecifier);
    EXPECT_NE(key.dataHandle, nullptr); // inputs not disposed of
    CAERecord record;
    ASSERT_EQ(AECoerceDesc(&specifier, typeAERecord, &record), noErr);
    unsigned long desired = 0;
    record.GetParam(keyAEDesiredClass, desired);
    EXPECT_EQ(desired, cProperty);
}

} // namespace
