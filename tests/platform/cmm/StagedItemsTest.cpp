// The copy tool's staging names: which names stand for an item while it is replaced, and for
// which one. The host loads a ready or old copy in an item's place, so a name that only looks
// like one must stand for nothing.
#include "platform/StagedItems.h"

#include <gtest/gtest.h>

namespace {

using platform::staged::Kind;
using platform::staged::KindOf;

TEST(StagedItems, NamesAndWhatTheyStandFor)
{
    struct Case {
        char const* name;
        Kind kind;
        char const* standsFor;
    };
    Case const cases[] = {
        {".ditto-ready-a1b2c3-Delvetree.plugin", Kind::ready, "Delvetree.plugin"},
        {".ditto-old-a1b2c3-Delvetree.plugin", Kind::old, "Delvetree.plugin"},
        {".ditto-old-a1b2c3-a-b", Kind::old, "a-b"},
        {".ditto-partial-a1b2c3", Kind::partial, ""},
        {".ditto-partial-ditto-ready-a1b2c3-Delvetree.plugin", Kind::partial, ""},
        // Not what the tool makes: a tag of another length, no name, a dot name.
        {".ditto-ready-a1b2-Delvetree.plugin", Kind::none, ""},
        {".ditto-ready-a1b2c3-", Kind::none, ""},
        {".ditto-ready-a1b2c3", Kind::none, ""},
        {".ditto-ready-a1b2c3-.Delvetree.plugin", Kind::none, ""},
        {".ditto-ready-a1b2c3_Delvetree.plugin", Kind::none, ""},
        {"Delvetree.plugin", Kind::none, ""},
        {"", Kind::none, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string standsFor;
        EXPECT_EQ(KindOf(c.name, &standsFor), c.kind);
        EXPECT_EQ(standsFor, c.standsFor);
    }
}

} // namespace
