// The catalog's identity table against a plain map, with keys spread at random so that probe
// runs form, grow and are cut by erasing.
#include "../../../platform/files/IdentityTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using platform::files::IdentityTable;
using platform::files::Node;

Node* FakeNode(size_t n) { return reinterpret_cast<Node*>(uintptr_t(16 * (n + 1))); }

TEST(IdentityTable, AgreesWithAMapThroughInsertsAndErases)
{
    IdentityTable table;
    std::map<std::pair<dev_t, ino_t>, Node*> expected;
    std::mt19937_64 random(42);
    std::vector<std::pair<dev_t, ino_t>> keys;
    for (size_t round = 0; round < 6; ++round) {
        for (size_t i = 0; i < 3000; ++i) {
            // Few devices, inodes in a narrow band: many keys share their home slots' neighbourhood.
            std::pair<dev_t, ino_t> key{dev_t(random() % 3), ino_t(random() % 20000)};
            Node* node = FakeNode(keys.size());
            table.Insert(key.first, key.second, node);
            expected.emplace(key, node); // an identity already present keeps its node
            keys.push_back(key);
        }
        for (size_t i = 0; i < keys.size(); i += 2) {
            auto found = expected.find(keys[i]);
            // Erasing with another node leaves the entry alone.
            table.Erase(keys[i].first, keys[i].second, FakeNode(keys.size() + 1));
            if (found == expected.end())
                continue;
            table.Erase(keys[i].first, keys[i].second, found->second);
            expected.erase(found);
        }
        ASSERT_EQ(table.Count(), expected.size()) << round;
        for (auto const& key : keys) {
            auto found = expected.find(key);
            EXPECT_EQ(table.Find(key.first, key.second), found == expected.end() ? nullptr : found->second)
                << round << ": " << key.first << "/" << key.second;
        }
    }
}

TEST(IdentityTable, EmptyTableFindsAndErasesNothing)
{
    IdentityTable table;
    EXPECT_EQ(table.Find(1, 2), nullptr);
    table.Erase(1, 2, FakeNode(0));
    table.Insert(1, 2, FakeNode(0));
    table.Erase(1, 2, FakeNode(0));
    EXPECT_EQ(table.Find(1, 2), nullptr);
    EXPECT_EQ(table.Count(), 0u);
}

} // namespace
