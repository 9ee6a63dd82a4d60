/*
 * Checks the CFPlugIn calls with a real shared object copied into bundle folders, from finding a
 * factory to unloading the code. PlugInInfo writes a dictionary that ties a type UUID to a factory
 * UUID and that to a function name; finding factories reads only this, while creating an instance
 * loads the executable. Factories are looked up across the whole process and the tests share one
 * factory UUID, so each plug-in must be gone before the next test or case starts. IsLoaded asks
 * the dynamic loader itself, apart from what the bundle reports.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/RealPath.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string const kPlugInBinary = std::string(TEST_BUILD_DIR) + "/test-plugins/libcf_test_plugin.so";
// These texts go into the information dictionaries, while FactoryUUID and TypeUUID give the same
// values as bytes for the calls. Change a text and its bytes together, or the lookups find
// nothing.
char const kFactory[] = "6F1B2C3D-4E5F-4061-8273-9A8B7C6D5E4F";
char const kType[] = "2F6522E9-3E66-11D5-80A7-003065B300BC";
// A well-formed UUID that no dictionary here declares, for lookups that must come back empty.
char const kOtherType[] = "11111111-2222-3333-4444-555555555555";

// A constant UUID is not the caller's to release, so the result can be passed straight into a call
// without a holder.
CFUUIDRef FactoryUUID()
{
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x6F, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73,
                                          0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F);
}

CFUUIDRef TypeUUID()
{
    return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x2F, 0x65, 0x22, 0xE9, 0x3E, 0x66, 0x11, 0xD5, 0x80, 0xA7,
                                          0x00, 0x30, 0x65, 0xB3, 0x00, 0xBC);
}

// The same factory UUID appears twice: as the key that names the function, and in the list of
// factories for the type. The default executable name is the file name MakePlugIn uses.
std::string PlugInInfo(std::string const& identifier, std::string const& function,
                       std::string const& type = kType, std::string const& executable = "TestPlugIn")
{
    return InfoPlist("<key>CFBundleIdentifier</key><string>" + identifier + "</string>\n" +
                     "<key>CFBundleExecutable</key><string>" + executable + "</string>\n" +
                     "<key>CFPlugInFactories</key><dict><key>" + kFactory + "</key><string>" + function +
                     "</string></dict>\n" + "<key>CFPlugInTypes</key><dict><key>" + type + "</key><array><string>" +
                     kFactory + "</string></array></dict>\n");
}

// A plug-in bundle in dir with the test plug-in as its executable; returns its executable path.
std::string MakePlugIn(TempDir const& dir, std::string const& name, std::string const& info, bool withBinary = true)
{
    std::string path = MakeBundleFolder(dir, name, info);
    // The file name is fixed whatever info says, which lets a test name another executable in the
    // dictionary and so have it missing. Each bundle gets its own copy, a separate object to the
    // loader, so one test's loaded code is not taken for another's.
    std::string executable = path + "/Contents/MacOS/TestPlugIn";
    if (withBinary)
        std::filesystem::copy_file(kPlugInBinary, executable);
    // Only the folder is resolved, since it exists even when the binary was left out.
    return RealPath(path) + "/Contents/MacOS/TestPlugIn";
}

CFPlugInRef CreatePlugIn(std::string const& path)
{
    CFHolder<CFURLRef> url(MakeDirectoryURL(path));
    return CFPlugInCreate(nullptr, url.get());
}

bool IsLoaded(std::string const& executable)
{
    // RTLD_NOLOAD gives a handle only when the object is already in the process. That handle is
    // one more reference, and without the dlclose below the check itself would keep the plug-in
    // loaded.
    void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// An instance points to a pointer to its function table, as COM interfaces do. Methods are reached
// as (*p)->Method and take the instance as their first argument.
IUnknownVTbl** AsInterface(void* instance)
{
    return static_cast<IUnknownVTbl**>(instance);
}

} // namespace

TEST(CFPlugIn, FindsFactoriesAndMakesAnInstance)
{
    TempDir dir;
    std::string executable = MakePlugIn(dir, "Good.plugin", PlugInInfo("com.example.good", "TestPlugInFactory"));
    CFPlugInRef plugIn = CreatePlugIn(dir / "Good.plugin");
    ASSERT_NE(plugIn, nullptr);
    // A plug-in and its bundle are one object, so bundle calls accept the plug-in reference as it
    // is.
    EXPECT_EQ(CFPlugInGetBundle(plugIn), plugIn);
    EXPECT_EQ(CFGetTypeID(plugIn), CFPlugInGetTypeID());

    CFHolder<CFArrayRef> all(CFPlugInFindFactoriesForPlugInType(TypeUUID()));
    // This lookup covers all live plug-ins, so the count of one also relies on earlier tests
    // having released theirs.
    ASSERT_EQ(CFArrayGetCount(all.get()), 1);
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(all.get(), 0), FactoryUUID()));
    CFHolder<CFArrayRef> inPlugIn(CFPlugInFindFactoriesForPlugInTypeInPlugIn(TypeUUID(), plugIn));
    EXPECT_EQ(CFArrayGetCount(inPlugIn.get()), 1);
    CFHolder<CFStringRef> otherText(MakeCFString(kOtherType));
    CFHolder<CFUUIDRef> other(CFUUIDCreateFromString(nullptr, otherText.get()));
    CFHolder<CFArrayRef> none(CFPlugInFindFactoriesForPlugInType(other.get()));
    EXPECT_EQ(CFArrayGetCount(none.get()), 0);
    // The lookups needed only the information dictionary; no code of the plug-in has been loaded
    // yet.
    EXPECT_FALSE(IsLoaded(executable));

    void* instance = CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(IsLoaded(executable));
    EXPECT_TRUE(CFBundleIsExecutableLoaded(plugIn));
    // The plug-in takes the platform from this program, which holds it: no second copy is loaded.
    EXPECT_EQ(dlopen("libplatform.so", RTLD_NOLOAD | RTLD_LAZY), nullptr);
    // The factory exists but is not registered for this type, so no instance is made.
    EXPECT_EQ(CFPlugInInstanceCreate(nullptr, FactoryUUID(), other.get()), nullptr);

    void* unknown = nullptr;
    // A successful query adds a reference. With the one from creation that makes two, which is why
    // the releases below return 1 and then 0.
    EXPECT_EQ((*AsInterface(instance))->QueryInterface(instance, CFUUIDGetUUIDBytes(IUnknownUUID), &unknown), S_OK);
    EXPECT_EQ(unknown, instance);
    EXPECT_EQ((*AsInterface(instance))->Release(instance), 1u);
    EXPECT_EQ((*AsInterface(instance))->Release(instance), 0u);

    // The host still holds the plug-in: it stays loaded until that reference goes.
    CFHolder<CFArrayRef> again(CFPlugInFindFactoriesForPlugInType(TypeUUID()));
    // The lookup above gives a waiting unload its chance to happen, so code that is still loaded
    // here is held by the host's reference.
    EXPECT_TRUE(IsLoaded(executable));
    CFRelease(plugIn);
    // No instance is left, so the host's release unloads the code at once.
    EXPECT_FALSE(IsLoaded(executable));
    CFHolder<CFStringRef> id(MakeCFString("com.example.good"));
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), nullptr);
}

TEST(CFPlugIn, LiveInstanceKeepsThePlugInAfterTheHostLetsGo)
{
    TempDir dir;
    std::string executable = MakePlugIn(dir, "Kept.plugin", PlugInInfo("com.example.kept", "TestPlugInFactory"));
    CFPlugInRef plugIn = CreatePlugIn(dir / "Kept.plugin");
    void* first = CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID());
    void* second = CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The host's only reference goes here. From now on plugIn must not be used, and the test finds
    // the bundle by its identifier instead.
    CFRelease(plugIn);

    CFHolder<CFStringRef> id(MakeCFString("com.example.kept"));
    EXPECT_NE(CFBundleGetBundleWithIdentifier(id.get()), nullptr);
    // The temporary holder of the name lives until the end of the full expression, so the string
    // is valid during the call. The function pointer itself is valid only while the code is
    // loaded, and its last use comes before the second instance is released.
    auto liveInstances = reinterpret_cast<int (*)()>(
        CFBundleGetFunctionPointerForName(CFBundleGetBundleWithIdentifier(id.get()),
                                          CFHolder<CFStringRef>(MakeCFString("TestPlugInLiveInstances")).get()));
    ASSERT_NE(liveInstances, nullptr);
    EXPECT_EQ(liveInstances(), 2);

    (*AsInterface(first))->Release(first);
    CFHolder<CFArrayRef> probe(CFPlugInFindFactoriesForPlugInType(TypeUUID()));
    // One of the two instances is gone and the host has made another call, yet the remaining
    // instance is enough to keep the code.
    EXPECT_TRUE(IsLoaded(executable));
    EXPECT_EQ(liveInstances(), 1);

    // The last instance goes from inside the plug-in's code: the unload waits for the host's next call.
    (*AsInterface(second))->Release(second);
    EXPECT_TRUE(IsLoaded(executable));
    CFHolder<CFArrayRef> after(CFPlugInFindFactoriesForPlugInType(TypeUUID()));
    // The lookup just made is that next call. The plug-in is unloaded first, so its own factory is
    // already missing from the result.
    EXPECT_EQ(CFArrayGetCount(after.get()), 0);
    EXPECT_FALSE(IsLoaded(executable));
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), nullptr);
}

TEST(CFPlugIn, BrokenPlugInsGiveNoInstance)
{
    TempDir dir;
    struct Case {
        char const* name;
        std::string info;
        bool withBinary;
    };
    // The first two rows have their file in place and differ in the function they name. The third
    // leaves the file out, and the fourth names "Other" while the file is called TestPlugIn.
    std::vector<Case> const cases = {
        {"MissingSymbol.plugin", PlugInInfo("com.example.nosym", "NoSuchFunction"), true},
        {"NullFactory.plugin", PlugInInfo("com.example.null", "TestPlugInNullFactory"), true},
        {"NoBinary.plugin", PlugInInfo("com.example.nobin", "TestPlugInFactory"), false},
        {"WrongExecutable.plugin", PlugInInfo("com.example.wrongexe", "TestPlugInFactory", kType, "Other"), true},
    };
    for (auto const& c : cases) {
        std::string executable = MakePlugIn(dir, c.name, c.info, c.withBinary);
        CFPlugInRef plugIn = CreatePlugIn(dir / c.name);
        ASSERT_NE(plugIn, nullptr) << c.name;
        CFHolder<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(TypeUUID(), plugIn));
        // The dictionary is well formed, so the factory is found; the failure shows only when an
        // instance is asked for.
        EXPECT_EQ(CFArrayGetCount(factories.get()), 1) << c.name;
        EXPECT_EQ(CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID()), nullptr) << c.name;
        CFRelease(plugIn);
        // Even when the failed attempt had to load the code, nothing may stay behind after the
        // release.
        EXPECT_FALSE(IsLoaded(executable)) << c.name;
    }

    // Information dictionaries that are broken or name nothing usable.
    std::vector<std::pair<char const*, std::string>> const infos = {
        {"Unparsable.plugin", "<plist><dict><key>CFPlugInFactories"},
        {"FactoriesNotADict.plugin",
         InfoPlist("<key>CFPlugInFactories</key><array/><key>CFPlugInTypes</key><string>x</string>\n")},
        {"BadUUIDs.plugin", InfoPlist(std::string("<key>CFPlugInFactories</key><dict><key>not-a-uuid</key>"
                                                  "<string>TestPlugInFactory</string></dict>"
                                                  "<key>CFPlugInTypes</key><dict><key>") +
                                      kType + "</key><array><string>zz</string><integer>3</integer></array></dict>\n")},
        {"TypeWithoutFactory.plugin",
         InfoPlist(std::string("<key>CFPlugInTypes</key><dict><key>") + kType + "</key><array><string>" + kFactory +
                   "</string></array></dict>\n")},
    };
    for (auto const& [name, info] : infos) {
        MakePlugIn(dir, name, info);
        CFPlugInRef plugIn = CreatePlugIn(dir / name);
        ASSERT_NE(plugIn, nullptr) << name;
        CFHolder<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(TypeUUID(), plugIn));
        // An entry counts only if it is usable: text that is no UUID and the integer are passed
        // over, and a factory listed for a type is dropped when no function is declared for it.
        EXPECT_EQ(CFArrayGetCount(factories.get()), 0) << name;
        EXPECT_EQ(CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID()), nullptr) << name;
        CFRelease(plugIn);
    }
    EXPECT_EQ(CFPlugInInstanceCreate(nullptr, nullptr, TypeUUID()), nullptr);
    CFPlugInAddInstanceForFactory(FactoryUUID()); // unknown factory: ignored
    // Both loops have released their plug-ins, so this UUID is unknown here and the call must do
    // nothing.
    CFPlugInRemoveInstanceForFactory(FactoryUUID());
}

TEST(CFPlugIn, BundleExecutableLoadsAndUnloadsOnRequest)
{
    TempDir dir;
    std::string executable = MakePlugIn(dir, "Plain.bundle", PlugInInfo("com.example.plain", "TestPlugInFactory"));
    CFHolder<CFBundleRef> bundle(CreatePlugIn(dir / "Plain.bundle"));
    CFHolder<CFStringRef> name(MakeCFString("TestPlugInLiveInstances"));
    CFHolder<CFStringRef> missing(MakeCFString("Missing"));
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
    // Asking for a function loads the executable when needed; it was not loaded a line earlier.
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle.get(), name.get()), nullptr);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle.get(), missing.get()), nullptr);
    EXPECT_TRUE(IsLoaded(executable));
    CFBundleUnloadExecutable(bundle.get());
    // The bundle's own state and the loader's must agree after the unload. Function pointers
    // obtained before it are dead.
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
    EXPECT_FALSE(IsLoaded(executable));
    EXPECT_TRUE(CFBundleLoadExecutable(bundle.get()));
    EXPECT_TRUE(IsLoaded(executable));

    // While an instance lives, an explicit unload is refused.
    void* instance = CFPlugInInstanceCreate(nullptr, FactoryUUID(), TypeUUID());
    ASSERT_NE(instance, nullptr);
    CFBundleUnloadExecutable(bundle.get());
    // The Release below runs code inside the plug-in, so an unload at this point would leave it
    // jumping into unmapped memory.
    EXPECT_TRUE(IsLoaded(executable));
    (*AsInterface(instance))->Release(instance);
}
