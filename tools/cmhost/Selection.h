#pragma once
// The selection as the Finder hands it to contextual-menu plug-ins: a descriptor list with one
// alias record ("alis") per item. The paths are taken as they are; an alias file (a symbolic
// link) stays an alias file in the selection.
#include "carbon/AppleEvents.h"

#include <string>
#include <vector>

class Selection {
public:
    Selection();
    ~Selection();
    Selection(Selection const&) = delete;
    Selection& operator=(Selection const&) = delete;

    // False, with a one-line reason, when a path does not name an existing item or its alias
    // record cannot be made. A path on a file system that does not answer within the platform's
    // read budget is left out of the selection (the platform remembers it as unanswered).
    bool Make(std::vector<std::string> const& paths, std::string& problem);

    AEDescList const& List() const { return mList; }
    AEDescList& List() { return mList; }

private:
    AEDescList mList;
};
