// Which LANG.lproj folder a bundle's resource comes from, for the settings of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG a user may have.
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include "corefoundation/Localizations.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A null pointer stands for a variable that is not set, an empty string for one set to nothing.
// The cases below use both.
struct LocaleSetting {
    char const* language;
    char const* lcAll;
    char const* lcMessages;
    char const* lang;
};

// Sets exactly these four variables for a scope.
class ScopedLocale {
public:
    explicit ScopedLocale(LocaleSetting const& s)
        : mLanguage("LANGUAGE", s.language), mAll("LC_ALL", s.lcAll), mMessages("LC_MESSAGES", s.lcMessages),
          mLang("LANG", s.lang)
    {
    }

private:
    // All four are set up for each case, also the null ones, so that the environment of whoever
    // runs the tests can't decide a result. They are restored in reverse order when the scope
    // ends.
    ScopedEnv mLanguage, mAll, mMessages, mLang;
};

std::string Contents(std::string const& path)
{
    std::ifstream in(path);
    std::stringstream text;
    // A file that can't be opened gives an empty string, which differs from "none" and from each
    // folder's name, so it can't pass for a right answer.
    text << in.rdbuf();
    return text.str();
}

// A bundle whose texts.xml says where it lies: "base" in Resources itself, the folder's name in
// each LANG.lproj.
class LocalizedBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The development region is en, but no en.lproj is made here. A lookup that falls back to
        // English therefore ends at the texts.xml in Resources itself, which says "base".
        std::string const path = MakeBundleFolder(
            mDir, "Texts.bundle",
            InfoPlist("<key>CFBundleIdentifier</key><string>com.example.texts</string>\n"
                      "<key>CFBundleDevelopmentRegion</key><string>en</string>\n"));
        mDir.WriteFile("Texts.bundle/Contents/Resources/texts.xml", "base");
        for (char const* folder : {"de", "fr", "pt_BR", "zh_CN", "zh_TW", "sr@latin"}) {
            std::string const name = std::string("Texts.bundle/Contents/Resources/") + folder + ".lproj";
            mDir.MakeDir(name);
            mDir.WriteFile(name + "/texts.xml", folder);
        }
        // Left without a texts.xml, to tell a language whose folder exists from one whose folder
        // has the wanted file.
        mDir.MakeDir("Texts.bundle/Contents/Resources/ja.lproj");
        CFHolder<CFURLRef> url(MakeDirectoryURL(path));
        mBundle = CFBundleCreate(nullptr, url.get());
        ASSERT_NE(mBundle, nullptr);
    }
    void TearDown() override { CFRelease(mBundle); }

    // What the texts.xml found says: its folder, "base", or "none".
    std::string Chosen(char const* name = "texts.xml")
    {
        CFHolder<CFStringRef> resource(MakeCFString(name));
        // The name already has its extension, so the type stays null, and so does the subfolder. A
        // null URL means that nothing was found.
        CFHolder<CFURLRef> url(CFBundleCopyResourceURL(mBundle, resource.get(), nullptr, nullptr));
        return url ? Contents(PathOf(url.get())) : "none";
    }

    TempDir mDir;
    CFBundleRef mBundle = nullptr;
};

} // namespace

TEST_F(LocalizedBundle, UserLanguagesChooseTheFolder)
{
    struct Case {
        LocaleSetting setting;
        char const* chosen;
    };
    // The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. LANGUAGE counts only
    // if that locale is not C or POSIX, and its entries are then tried in turn: "it:de" passes
    // over the missing Italian folder and takes de. "en:de" ends at English and gives "base",
    // although de.lproj is there.
    Case const cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, "base"},
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "de"},
        {{nullptr, nullptr, nullptr, "de_AT.UTF-8@euro"}, "de"},
        {{nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, "base"},            // ja.lproj lacks the file
        {{nullptr, nullptr, nullptr, "it_IT.UTF-8"}, "base"},            // no folder for Italian
        {{"de", nullptr, nullptr, "C"}, "base"},                         // LANGUAGE needs a locale
        {{"de", nullptr, nullptr, "C.UTF-8"}, "base"},
        {{"de", nullptr, nullptr, "POSIX"}, "base"},
        {{"fr", nullptr, nullptr, nullptr}, "base"},                     // no locale at all is C
        {{"fr:de", nullptr, nullptr, "en_US.UTF-8"}, "fr"},
        {{"it:de", nullptr, nullptr, "en_US.UTF-8"}, "de"},              // the first one there
        {{"en:de", nullptr, nullptr, "de_DE.UTF-8"}, "base"},            // English ends the list
        {{"::de:", nullptr, nullptr, "en_US.UTF-8"}, "de"},              // empty entries
        {{"../de:fr", nullptr, nullptr, "en_US.UTF-8"}, "fr"},           // never a path
        {{"", nullptr, nullptr, "de_DE.UTF-8"}, "de"},                   // empty LANGUAGE is unset
        {{nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"}, "fr"},  // LC_ALL first
        {{nullptr, "", "pt_BR.UTF-8", "de_DE.UTF-8"}, "pt_BR"},          // then LC_MESSAGES
        {{nullptr, "C", nullptr, "de_DE.UTF-8"}, "base"},                // LC_ALL=C is English
        {{"de", "fr_FR.UTF-8", nullptr, "C"}, "de"},                     // LC_ALL is the locale
        {{nullptr, nullptr, nullptr, "pt_PT.UTF-8"}, "pt_BR"},           // the language's one folder
        {{nullptr, nullptr, nullptr, "zh_TW.UTF-8"}, "zh_TW"},
        {{nullptr, nullptr, nullptr, "zh_HK.UTF-8"}, "zh_TW"},           // Traditional characters
        {{nullptr, nullptr, nullptr, "zh_CN.UTF-8"}, "zh_CN"},
        {{nullptr, nullptr, nullptr, "zh_SG.UTF-8"}, "zh_CN"},
        {{"zh", nullptr, nullptr, "en_US.UTF-8"}, "zh_CN"},
        {{"zh_TW:zh_CN", nullptr, nullptr, "en_US.UTF-8"}, "zh_TW"},
        {{nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin"}, "sr@latin"},
        {{nullptr, nullptr, nullptr, "sr_RS.UTF-8"}, "sr@latin"},        // the only Serbian folder
    };
    for (Case const& c : cases) {
        // The settings change with each case while mBundle stays the same, so the language has to
        // be worked out at each lookup. A choice kept in the bundle from the first case would fail
        // the later ones.
        ScopedLocale locale(c.setting);
        auto const show = [](char const* v) { return v ? "\"" + std::string(v) + "\"" : std::string("unset"); };
        EXPECT_EQ(Chosen(), c.chosen) << "LANGUAGE=" << show(c.setting.language) << " LC_ALL=" << show(c.setting.lcAll)
                                      << " LC_MESSAGES=" << show(c.setting.lcMessages)
                                      << " LANG=" << show(c.setting.lang);
    }
}

TEST_F(LocalizedBundle, DevelopmentRegionComesBeforeTheResourcesFolder)
{
    // These files are added after SetUp has created the bundle, so the lookup has to find folders
    // that were not there at that time.
    mDir.MakeDir("Texts.bundle/Contents/Resources/en.lproj");
    mDir.WriteFile("Texts.bundle/Contents/Resources/en.lproj/texts.xml", "en");
    mDir.WriteFile("Texts.bundle/Contents/Resources/only-base.xml", "base");
    ScopedLocale locale({nullptr, nullptr, nullptr, "ja_JP.UTF-8"});
    // The Japanese folder exists but lacks the file, so the search goes on to en.lproj, the
    // development region, before it would reach Resources. The next two files take it further: one
    // is found in Resources itself, the other nowhere.
    EXPECT_EQ(Chosen(), "en");
    EXPECT_EQ(Chosen("only-base.xml"), "base");
    EXPECT_EQ(Chosen("missing.xml"), "none");
    EXPECT_EQ(ToUTF8(CFBundleGetDevelopmentRegion(mBundle)), "en");
}

TEST_F(LocalizedBundle, LocalizationsAreListedAndChosenByName)
{
    CFHolder<CFArrayRef> all(CFBundleCopyBundleLocalizations(mBundle));
    std::vector<std::string> names;
    for (CFIndex i = 0; i < CFArrayGetCount(all.get()); ++i)
        names.push_back(ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(all.get(), i))));
    // The names come sorted and without their .lproj ending. Japanese is among them although its
    // folder is empty, since the folders are listed and not what they hold.
    EXPECT_EQ(names, (std::vector<std::string>{"de", "fr", "ja", "pt_BR", "sr@latin", "zh_CN", "zh_TW"}));

    // The result keeps the user's order and drops what the array lacks: of fr, it and de, Italian
    // has no folder, which leaves two.
    ScopedLocale locale({"fr:it:de", nullptr, nullptr, "fr_FR.UTF-8"});
    CFHolder<CFArrayRef> preferred(CFBundleCopyPreferredLocalizationsFromArray(all.get()));
    // Has to be an ASSERT, as reading an array past its end is not allowed and the next lines use
    // indexes 0 and 1.
    ASSERT_EQ(CFArrayGetCount(preferred.get()), 2);
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(preferred.get(), 0))), "fr");
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(preferred.get(), 1))), "de");

    CFHolder<CFStringRef> resource(MakeCFString("texts.xml"));
    // The French locale is still in force here, so finding de and zh_TW shows that the named
    // localization alone decides.
    for (char const* name : {"de", "zh_TW"}) {
        CFHolder<CFStringRef> localization(MakeCFString(name));
        CFHolder<CFURLRef> url(
            CFBundleCopyResourceURLForLocalization(mBundle, resource.get(), nullptr, nullptr, localization.get()));
        EXPECT_EQ(url ? Contents(PathOf(url.get())) : "none", name);
    }
    // A lookup by name has no fallback: ja lacks the file and it has no folder, and neither gets
    // the texts.xml of Resources. Names that look like paths find nothing either.
    for (char const* name : {"ja", "it", "..", "../Resources"}) {
        CFHolder<CFStringRef> localization(MakeCFString(name));
        EXPECT_EQ(CFBundleCopyResourceURLForLocalization(mBundle, resource.get(), nullptr, nullptr, localization.get()),
                  nullptr)
            << name;
    }
}

TEST(PreferredLanguages, RightToLeftFollowsTheFirstLanguage)
{
    struct Case {
        LocaleSetting setting;
        bool rightToLeft;
    };
    // Only the first language in effect counts, so "de:he" reads left to right even in a Hebrew
    // locale. With the C locale LANGUAGE is ignored, and "he" has no effect.
    Case const cases[] = {
        {{nullptr, nullptr, nullptr, "he_IL.UTF-8"}, true},
        {{nullptr, nullptr, nullptr, "ar_EG.UTF-8"}, true},
        {{"fa:de", nullptr, nullptr, "de_DE.UTF-8"}, true},
        {{"de:he", nullptr, nullptr, "he_IL.UTF-8"}, false},
        {{"he", nullptr, nullptr, "C"}, false},
        {{nullptr, nullptr, nullptr, nullptr}, false},
    };
    for (Case const& c : cases) {
        ScopedLocale locale(c.setting);
        EXPECT_EQ(platform::cf::PrefersRightToLeft(), c.rightToLeft)
            << (c.setting.language ? c.setting.language : "") << " " << (c.setting.lang ? c.setting.lang : "");
    }
}

namespace {

// Waits until the coarse clock has passed the folder's last change, so that a listing of it
// may be kept.
void PassTheTickOf(std::string const& folder)
{
    // Adding, renaming or removing an entry updates the folder's change time, which is what the
    // loop compares with.
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // The time must be strictly later. File times are taken from this same coarse clock, so a
        // change made within the current tick could get the very same stamp and go unnoticed. With
        // a stamp of 100 s and 4 ms, a clock still at 4 ms waits and one at 8 ms returns.
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        // Gives up the processor between looks, since the clock moves on only with the next tick.
        sched_yield();
    }
}

} // namespace

// The kept listing is the folder's listing (folders and links to folders named LANG.lproj, not
// files or dot names), and every change to the folder is listed on the next look, also one
// made right after a listing was kept.
TEST(LocalizationCache, ListsTheFolderAndEachChangeToIt)
{
    TempDir dir;
    std::string const resources = dir / "Resources";
    dir.MakeDir("Resources");
    dir.MakeDir("Resources/de.lproj");
    dir.MakeDir("Resources/.old.lproj");
    dir.WriteFile("Resources/file.lproj", "");
    // The link's target is relative and so resolves inside Resources, to a real folder. The ko
    // link below leads nowhere and must be left out, like the dot name and the plain file, which
    // leaves de and ja.
    ASSERT_EQ(symlink("de.lproj", (resources + "/ja.lproj").c_str()), 0);
    ASSERT_EQ(symlink("missing", (resources + "/ko.lproj").c_str()), 0);

    platform::cf::LocalizationCache cache;
    using Names = std::vector<std::string>;
    // Without this wait the folder's last change could be too fresh for its listing to be kept,
    // and the looks that follow would not test a kept listing.
    PassTheTickOf(resources);
    EXPECT_EQ(cache.Of(resources), (Names{"de", "ja"}));
    // Compares a second look, which may be answered from the kept listing, with a fresh reading of
    // the folder.
    EXPECT_EQ(cache.Of(resources), platform::cf::LocalizationsIn(resources));
    dir.MakeDir("Resources/fr.lproj");
    EXPECT_EQ(cache.Of(resources), (Names{"de", "fr", "ja"}));
    // A rename leaves the number of entries as it was, so counting them would not reveal this
    // change.
    ASSERT_EQ(rename((resources + "/fr.lproj").c_str(), (resources + "/it.lproj").c_str()), 0);
    EXPECT_EQ(cache.Of(resources), (Names{"de", "it", "ja"}));
    ASSERT_EQ(rmdir((resources + "/it.lproj").c_str()), 0);
    // Waits again so that the listing after the removal may be kept too. The folder made right
    // after that look must still show up.
    PassTheTickOf(resources);
    EXPECT_EQ(cache.Of(resources), (Names{"de", "ja"}));
    dir.MakeDir("Resources/sv.lproj");
    EXPECT_EQ(cache.Of(resources), (Names{"de", "ja", "sv"}));
    // A folder that doesn't exist gives an empty list, not an error.
    EXPECT_EQ(cache.Of(dir / "missing"), Names{});
}
