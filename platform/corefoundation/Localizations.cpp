// The user's preferred languages and the bundle localizations that answer them.
#include "corefoundation/Localizations.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kLocalizationSuffix[] = ".lproj";

// A variable set to the empty string counts as unset, so an empty LC_ALL lets LC_MESSAGES or LANG
// decide.
bool IsSet(char const* value)
{
    return value != nullptr && value[0] != '\0';
}

// One locale name taken apart: language, territory, modifier; the codeset is dropped.
struct LocaleName {
    // One to three letters in lower case once ParseLocale has returned true.
    std::string language;
    // Upper case; empty when the name has none or it holds anything but letters.
    std::string territory;
    std::string modifier;
};

// ASCII letters only, whatever the process locale; empty text is not letters.
bool IsLetters(std::string const& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// "ll[_CC][.codeset][@modifier]"; false for anything else (a path, an empty name). C and POSIX
// come back as English.
bool ParseLocale(std::string const& name, LocaleName& out)
{
    // The modifier is cut off before the codeset, so a dot after the "@" is never taken for the
    // start of a codeset. "pt_BR.UTF-8@mod" gives modifier "mod", then "pt_BR", then "pt" and
    // "BR". Where a separator is absent, find returns npos and substr keeps the whole text.
    std::string rest = name;
    size_t const at = rest.find('@');
    out.modifier = at == std::string::npos ? std::string() : rest.substr(at + 1);
    rest = rest.substr(0, at);
    rest = rest.substr(0, rest.find('.'));
    if (rest == "C" || rest == "POSIX") {
        out = LocaleName{"en", std::string(), std::string()};
        return true;
    }
    size_t const underscore = rest.find('_');
    out.language = Lower(rest.substr(0, underscore));
    out.territory = underscore == std::string::npos ? std::string() : Upper(rest.substr(underscore + 1));
    // On this failure out is already partly filled, so the caller must drop it.
    if (!IsLetters(out.language) || out.language.size() > 3)
        return false;
    // An odd territory or modifier costs only itself: "es_419" still counts as "es".
    if (!out.territory.empty() && !IsLetters(out.territory))
        out.territory.clear();
    if (!out.modifier.empty() && !IsLetters(out.modifier))
        out.modifier.clear();
    return true;
}

// Asked apart from ParseLocale, which turns C into "en" and so hides the difference: LANGUAGE is
// ignored under C but obeyed under en_US. Codeset and modifier are cut first, so "C.UTF-8" is C
// too. The pointer must not be null.
bool IsCLocale(char const* locale)
{
    std::string name(locale);
    name = name.substr(0, name.find('@'));
    name = name.substr(0, name.find('.'));
    return name == "C" || name == "POSIX";
}

// A name already listed keeps its earlier place, and so its higher preference.
void AddName(std::vector<std::string>& names, std::string const& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The folder names one locale stands for, most specific first.
void AddNamesOf(LocaleName const& locale, std::vector<std::string>& names)
{
    std::string const& ll = locale.language;
    std::string const llCC = locale.territory.empty() ? std::string() : ll + "_" + locale.territory;
    if (!llCC.empty() && !locale.modifier.empty())
        AddName(names, llCC + "@" + locale.modifier);
    if (!llCC.empty())
        AddName(names, llCC);
    if (ll == "zh") {
        // Hong Kong and Macao write Traditional characters, Singapore Simplified.
        std::string const& cc = locale.territory;
        // The script's folder goes ahead of the bare language: zh_HK gives zh_HK, zh_TW, zh.
        if (cc == "HK" || cc == "MO")
            AddName(names, "zh_TW");
        else if (cc == "SG")
            AddName(names, "zh_CN");
    }
    if (!locale.modifier.empty())
        AddName(names, ll + "@" + locale.modifier);
    AddName(names, ll);
    if (ll == "zh" && locale.territory.empty())
        AddName(names, "zh_CN");
}

std::string LanguageOf(std::string const& name)
{
    // npos is the largest size_t, so min picks whichever separator comes first, or the whole name
    // when there is none.
    return name.substr(0, std::min(name.find('_'), name.find('@')));
}

std::string Underscored(std::string name)
{
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace

namespace platform::cf {

std::vector<std::string> PreferredLanguageNames(char const* language, char const* lcAll, char const* lcMessages,
                                                char const* lang)
{
    char const* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : IsSet(lang) ? lang : nullptr;
    std::vector<std::string> entries;
    if (locale == nullptr || IsCLocale(locale)) {
        // ParseLocale below turns this entry into English, whatever LANGUAGE holds.
        entries.push_back("C");
    } else if (IsSet(language)) {
        std::string const list(language);
        size_t start = 0;
        while (start <= list.size()) {
            size_t const end = std::min(list.find(':', start), list.size());
            // Empty entries are skipped: "de::fr" gives de and fr.
            if (end > start)
                entries.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    } else {
        entries.push_back(locale);
    }
    std::vector<std::string> names;
    for (std::string const& entry : entries) {
        LocaleName parsed;
        if (!ParseLocale(entry, parsed))
            continue;
        AddNamesOf(parsed, names);
        // The break follows AddNamesOf, so the English entry's own names are all in: "de:en_GB:fr"
        // gives de, en_GB, en.
        if (parsed.language == "en")
            break;
    }
    // Reached when no entry could be parsed. The result is thus never empty, which
    // PrefersRightToLeft relies on when it takes the front.
    if (names.empty())
        names.push_back("en");
    return names;
}

std::vector<std::string> PreferredLanguageNames()
{
    return PreferredLanguageNames(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG"));
}

std::vector<std::string> MatchLocalizations(std::vector<std::string> const& preferred,
                                            std::vector<std::string> const& available)
{
    std::vector<std::string> matched;
    // The comparison uses the "_" form, but the iterator leads to the folder's name as spelled in
    // available, so a caller can still build its path from "pt-BR".
    auto const find = [&](std::string const& name) {
        return std::find_if(available.begin(), available.end(),
                            [&](std::string const& folder) { return Underscored(folder) == name; });
    };
    for (size_t i = 0; i < preferred.size();) {
        // One language's run of names: "pt_BR", "pt" belong together.
        std::string const language = LanguageOf(preferred[i]);
        size_t end = i;
        bool found = false;
        // The first name always matches its own language, so end moves past i and the outer loop,
        // which has no increment of its own, makes progress.
        for (; end < preferred.size() && LanguageOf(preferred[end]) == language; ++end) {
            auto it = find(preferred[end]);
            if (it != available.end()) {
                AddName(matched, *it);
                found = true;
            }
        }
        // With pt_PT and pt preferred and only "pt-BR" available, neither name is found and
        // "pt-BR" is taken here. Had "pt" been there, the other regions' folders would stay out.
        if (!found)
            for (std::string const& folder : available)
                if (LanguageOf(Underscored(folder)) == language)
                    AddName(matched, folder);
        i = end;
    }
    return matched;
}

std::vector<std::string> LocalizationsIn(std::string const& resourcesPath)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(resourcesPath.c_str()), closedir);
    if (!dir)
        return names;
    size_t const suffix = sizeof kLocalizationSuffix - 1;
    while (dirent const* entry = readdir(dir.get())) {
        std::string const name = entry->d_name;
        // The length test must come first, since the subtraction would wrap for a shorter name. A
        // bare ".lproj" has no language and is left out.
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kLocalizationSuffix) != 0 ||
            name[0] == '.')
            continue;
        // The listing's type says "folder" at once; a link (to a folder, say) or an unknown type
        // is looked at.
        struct stat st;
        bool const isFolder = entry->d_type == DT_DIR ||
                              ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                               fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
        if (isFolder)
            names.push_back(name.substr(0, name.size() - suffix));
    }
    // readdir promises no order; sorting gives MatchLocalizations a stable one when it falls back
    // to several folders of a language.
    std::sort(names.begin(), names.end());
    return names;
}

// The reference is to the cache's own list, which a later call may replace. Members change without
// a lock, so calls on one cache must not overlap.
std::vector<std::string> const& LocalizationCache::Of(std::string const& resourcesPath)
{
    // The clock first: a change made after it gets a later time than any the folder had then.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    struct stat st;
    if (stat(resourcesPath.c_str(), &st) != 0) {
        // Forgetting the state makes the next successful stat list the folder anew.
        mKnown = false;
        mNames.clear();
        return mNames;
    }
    auto same = [](timespec const& a, timespec const& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    // The path is not compared: device and inode identify the folder, so a second path to it is
    // answered from the same listing.
    if (mKnown && st.st_dev == mDevice && st.st_ino == mInode && same(st.st_mtim, mModified) &&
        same(st.st_ctim, mChanged))
        return mNames;
    // Listed after the stat: a change made in between leaves the stored times older than the
    // folder's, and the next call reads again. In the other order that change would be missed.
    mNames = LocalizationsIn(resourcesPath);
    auto before = [](timespec const& a, timespec const& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    };
    // Both times must be strictly earlier than now. If the folder changed at 100.004 and now is
    // 100.004 as well, the listing is returned but not kept.
    mKnown = before(st.st_mtim, now) && before(st.st_ctim, now);
    mDevice = st.st_dev;
    mInode = st.st_ino;
    mModified = st.st_mtim;
    mChanged = st.st_ctim;
    return mNames;
}

bool PrefersRightToLeft()
{
    static char const* const kRightToLeft[] = {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ps",
                                               "sd", "ug", "ur", "yi"};
    // Only the language part counts, so ar_EG is looked up as "ar".
    std::string const first = LanguageOf(PreferredLanguageNames().front());
    return std::any_of(std::begin(kRightToLeft), std::end(kRightToLeft),
                       [&](char const* language) { return first == language; });
}

} // namespace platform::cf
