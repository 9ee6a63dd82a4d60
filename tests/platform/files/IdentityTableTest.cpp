// The catalog's identity table against a plain map, with keys spread at random so that probe
// runs form, grow and are cut by erasing.
#include "files/IdentityTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace {

struct Item {
    dev_t dev;
    ino_t ino;
};

using Table = platform::files::IdentityTable<Item>;

TEST(IdentityTable, AgreesWithAMapThroughInsertsAndErases)
{
    Table table;
    std::map<std::pair<dev_t, ino_t>, Item*> expected;
    std::mt19937_64 random(42);
    std::deque<Item> items;
    for (size_t round = 0; round < 6; ++round) {
        for (size_t i = 0; i < 3000; ++i) {
            // Few devices, inodes in a narrow band: many keys share their home slots' neighbourhood.
            Item& item = items.emplace_back(Item{dev_t(random() % 3), ino_t(random() % 20000)});
            table.Insert(&item);
            expected.emplace(std::make_pair(item.dev, item.ino), &item); // a known identity keeps its item
        }
        for (size_t i = 0; i < items.size(); i += 2) {
            // An item the table does not hold under its identity is left alone.
            table.Erase(&items[i]);
            auto found = expected.find({items[i].dev, items[i].ino});
            if (found != expected.end() && found->second == &items[i])
                expected.erase(found);
        }
        ASSERT_EQ(table.Count(), expected.size()) << round;
        for (Item const& item : items) {
            auto found = expected.find({item.dev, item.ino});
            EXPECT_EQ(table.Find(item.dev, item.ino), found == expected.end() ? nullptr : found->second)
                << round << ": " << item.dev << "/" << item.ino;
        }
    }
}

TEST(IdentityTable, EmptyTableFindsAndErasesNothing)
{
    Table table;
    Item item{1, 2};
    EXPECT_EQ(table.Find(1, 2), nullptr);
    table.Erase(&item);
    table.Insert(&item);
    EXPECT_EQ(table.Find(1, 2), &item);
    EXPECT_EQ(table.Find(2, 2), nullptr);
    table.Erase(&item);
    EXPECT_EQ(table.Find(1, 2), nullptr);
    EXPECT_EQ(table.Count(), 0u);
}

} // namespace
