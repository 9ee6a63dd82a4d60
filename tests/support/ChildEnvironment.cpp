/*
 * Builds the environment strings and the null-terminated pointer array for starting a child; a map
 * keyed by name lets a change replace an inherited variable instead of appearing beside it.
 */
#include "tests/support/ChildEnvironment.h"

extern char** environ;

std::vector<std::string> MergedEnvironment(std::map<std::string, std::string> const& changes)
{
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // Splits at the first '=', so A=b=c keeps b=c as its value; an entry without one is
        // dropped.
        size_t const equals = text.find('=');
        if (equals != std::string::npos)
            all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (auto const& [name, value] : changes)
        all[name] = value;
    std::vector<std::string> merged;
    for (auto const& [name, value] : all)
        merged.push_back(name + "=" + value);
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
