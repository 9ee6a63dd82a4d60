#pragma once
// Which of a bundle's LANG.lproj folders speak to the user, in the order the user prefers them.
// The user's languages come from the environment as gettext reads them: LANGUAGE (a colon
// list), used only when the messages locale (LC_ALL, else LC_MESSAGES, else LANG) is set and is
// not C or POSIX; otherwise that locale alone. C and POSIX are English.
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

namespace platform::cf {

// The user's languages as the names of LANG.lproj folders to try, most preferred first: for
// "pt_BR.UTF-8@mod" the names pt_BR@mod, pt_BR, pt@mod, pt (codesets dropped). Chinese names a
// script's folder too: zh_HK and zh_MO add zh_TW, zh_SG and a bare zh add zh_CN. The list ends
// with the first English entry ("en"), since English is the bundles' own base text: languages
// listed after it would never be reached. Null arguments are unset variables.
std::vector<std::string> PreferredLanguageNames(char const* language, char const* lcAll, char const* lcMessages,
                                                char const* lang);

// The same for this process's environment, read on every call.
std::vector<std::string> PreferredLanguageNames();

// The localizations among available (names of LANG.lproj folders without ".lproj") in the order
// of preferred: each name as listed, and for a language none of whose names is available, the
// available folders of the same language ("pt_PT" reads "pt_BR"). A folder named with "-"
// ("pt-BR") is taken for the "_" form.
std::vector<std::string> MatchLocalizations(std::vector<std::string> const& preferred,
                                            std::vector<std::string> const& available);

// The LANG.lproj folder names in a Resources folder, sorted; empty when it cannot be read.
std::vector<std::string> LocalizationsIn(std::string const& resourcesPath);

// LocalizationsIn of one Resources folder, read again only when the folder has changed since
// (its identity, modification or change time differ), so that a bundle whose resources are
// looked up one file after another lists its folder once. A listing made in the same tick of
// the coarse clock as the folder's last change is not kept, as a change in that tick would
// leave its times as they are.
class LocalizationCache {
public:
    std::vector<std::string> const& Of(std::string const& resourcesPath);

private:
    bool mKnown = false;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    timespec mModified{};
    timespec mChanged{};
    std::vector<std::string> mNames;
};

// Whether the user's first language is written from right to left (Arabic, Hebrew, Persian,
// Urdu and the others of those scripts), whichever texts are available in it.
bool PrefersRightToLeft();

} // namespace platform::cf
