#pragma once
// Thunar's custom actions file (uca.xml): finding, replacing, adding and removing one action by
// its unique-id while every other byte of the file stays as the user left it.
#include <string>

// Where the action with the unique-id lies in the file's text, and where the root ends.
struct ThunarActionsFile {
    // The file's text with the action (a complete <action> element) in place of every earlier
    // action of that id (the first keeps its place, others are dropped), or added before
    // </actions>. False, with a reason, when the text is not an <actions> document.
    static bool WithAction(std::string const& text, std::string const& uniqueID, std::string const& action,
                           std::string& result, std::string& problem);
    // The file's text without the actions of that id.
    static bool WithoutAction(std::string const& text, std::string const& uniqueID, std::string& result,
                              std::string& problem);
    // A new file holding only the action.
    static std::string WithOnly(std::string const& action);
};
