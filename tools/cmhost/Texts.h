#pragma once
// The texts cmhost shows in menus and alerts, in the user's language: the English file
// (resources/cmhost_strings.xml) is built into cmhost, and the translations come from cmhost's
// texts bundle, share/delvetree/cmhost.bundle beside cmhost's bin folder, loaded over it the way
// every bundle's resources are. A text no translation gives stays English.
#include <string>

// The text of a key of cmhost_strings.xml, as UTF-8; the texts are loaded on first use.
std::string Text(char const* key);
// The same with its first "%s" replaced by value.
std::string Text(char const* key, std::string const& value);

// The texts the file managers' extensions show, as the JSON object "cmhost texts" prints:
// {"more": ..., "reading": ..., "divider": ...}.
std::string ExtensionTextsJSON();
