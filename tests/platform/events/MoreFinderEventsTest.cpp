// The open-documents event that MoreFEOpenFile sends to the Finder.
#include <carbon/AppleEvents.h>
#include <carbon/MacErrors.h>
#include <carbon/MoreFinderEvents.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr OSType kFinderType = 0x464E4452;    // 'FNDR'
constexpr OSType kFinderCreator = 0x4D414353; // 'MACS'

// What OpenHandler saw. The four vectors grow together, so one index describes one event.
struct Opened {
    std::vector<FSSpec> specs;
    std::vector<DescType> types;
    std::vector<Size> sizes;
    std::vector<UInt32> targets;
};

OSErr OpenHandler(AppleEvent const* event, AppleEvent*, SRefCon refcon)
{
    auto* opened = static_cast<Opened*>(refcon);
    DescType type = 0;
    Size size = 0;
    EXPECT_EQ(AESizeOfParam(event, keyDirectObject, &type, &size), noErr);
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    EXPECT_EQ(AEGetParamPtr(event, keyDirectObject, typeFSS, nullptr, &spec, sizeof spec, nullptr), noErr);
    opened->types.push_back(type);
    opened->sizes.push_back(size);
    opened->specs.push_back(spec);
    ProcessSerialNumber psn = {};
    EXPECT_EQ(AEGetAttributePtr(event, keyAddressAttr, typeProcessSerialNumber, nullptr, &psn, sizeof psn, nullptr),
              noErr);
    opened->targets.push_back(psn.lowLongOfPSN);
    return noErr;
}

class MoreFEOpenFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, NewAEEventHandlerUPP(OpenHandler),
                                        &opened, false),
                  noErr);
        std::memset(&spec, 0, sizeof spec);
        spec.vRefNum = -100;
        spec.parID = 77;
        std::memcpy(spec.name, "\006Folder", 7);
    }
    void TearDown() override
    {
        PlatformDispatchQueuedAppleEvents();
        EXPECT_EQ(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false), noErr);
    }
    Opened opened;
    FSSpec spec;
};

// Relies on no Finder being registered, so other tests must unregister theirs.
TEST_F(MoreFEOpenFileTest, WithoutAFinderNothingIsSent)
{
    EXPECT_NE(MoreFEOpenFile(&spec), noErr);
    PlatformDispatchQueuedAppleEvents();
    EXPECT_TRUE(opened.specs.empty());
}

TEST_F(MoreFEOpenFileTest, SendsOpenDocumentsWithTheSpecToTheFinder)
{
    ProcessSerialNumber other, finder;
    ASSERT_EQ(PlatformRegisterProcess(0x4150504C, 0x74737432, (ConstStr255Param) "\005Other", &other), noErr);
    ASSERT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder), noErr);
    EXPECT_EQ(MoreFEOpenFile(&spec), noErr);
    EXPECT_TRUE(opened.specs.empty()); // sent without waiting
    PlatformDispatchQueuedAppleEvents();
    EXPECT_EQ(PlatformUnregisterProcess(&finder), noErr);
    EXPECT_EQ(PlatformUnregisterProcess(&other), noErr);

    ASSERT_EQ(opened.specs.size(), 1u);
    EXPECT_EQ(opened.types[0], typeFSS);
    EXPECT_EQ(opened.sizes[0], 70);
    EXPECT_EQ(opened.specs[0].vRefNum, -100);
    SInt32 parID = opened.specs[0].parID; // a packed field: copied, not referenced
    EXPECT_EQ(parID, 77);
    EXPECT_EQ(std::memcmp(opened.specs[0].name, "\006Folder", 7), 0);
    EXPECT_EQ(opened.targets[0], finder.lowLongOfPSN);
    EXPECT_EQ(MoreFEOpenFile(nullptr), paramErr);
}

} // namespace
