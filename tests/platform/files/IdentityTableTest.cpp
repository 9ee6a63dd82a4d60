// The catalog's identity table against a plain map, with keys of two shapes so that probe
// runs form, grow and are cut by erasing, and inodes that differ only above their low 32 bits
// (which is all a slot holds of them).
#include "files/IdentityTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace {

struct Item {
    dev_t dev = 0;
    ino_t ino = 0;
};

using Table = platform::files::IdentityTable<Item>;
using Store = platform::files::BlockStore<Item>;

// Each shape of keys against a map: inodes at random in a narrow band (many keys share their
// home slots' neighbourhood), and runs of consecutive inodes as a folder's items often have
// (which the table keeps side by side, so runs meet and the end of the table wraps).
TEST(IdentityTable, AgreesWithAMapThroughInsertsAndErases)
{
    struct Shape {
        char const* what;
        Item (*make)(std::mt19937_64& random, size_t i);
    };
    Shape const shapes[] = {
        {"narrow band", [](std::mt19937_64& random, size_t) {
             return Item{dev_t(random() % 3), ino_t(random() % 20000) | ino_t(random() % 2) << 32};
         }},
        {"runs of consecutive inodes", [](std::mt19937_64& random, size_t i) {
             static ino_t runStart = 0;
             if (i % 40 == 0)
                 runStart = ino_t(random() % 5000) * 37;
             return Item{dev_t(random() % 2), (runStart + i % 40) | ino_t(random() % 2) << 32};
         }},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.what);
        Store store;
        Table table(store);
        std::map<std::pair<dev_t, ino_t>, Item*> expected;
        std::mt19937_64 random(42);
        std::deque<Item*> made;
        for (size_t round = 0; round < 6; ++round) {
            for (size_t i = 0; i < 3000; ++i) {
                uint32_t index;
                Item& item = store.New(index);
                item = shape.make(random, i);
                made.push_back(&item);
                table.Insert(&item, index);
                expected.emplace(std::make_pair(item.dev, item.ino), &item); // a known identity keeps its item
            }
            for (size_t i = 0; i < made.size(); i += 2) {
                // An item the table does not hold under its identity is left alone.
                table.Erase(made[i]);
                auto found = expected.find({made[i]->dev, made[i]->ino});
                if (found != expected.end() && found->second == made[i])
                    expected.erase(found);
            }
            ASSERT_EQ(table.Count(), expected.size()) << round;
            for (Item const* each : made) {
                Item const& item = *each;
                auto found = expected.find({item.dev, item.ino});
                EXPECT_EQ(table.Find(item.dev, item.ino), found == expected.end() ? nullptr : found->second)
                    << round << ": " << item.dev << "/" << item.ino;
            }
        }
    }
}

TEST(IdentityTable, EmptyTableFindsAndErasesNothing)
{
    Store store;
    Table table(store);
    uint32_t index;
    Item& item = store.New(index);
    item = Item{1, 2};
    EXPECT_EQ(table.Find(1, 2), nullptr);
    table.Erase(&item);
    table.Insert(&item, index);
    EXPECT_EQ(table.Find(1, 2), &item);
    EXPECT_EQ(table.Find(2, 2), nullptr);
    EXPECT_EQ(table.Find(1, 2 | ino_t(1) << 32), nullptr);
    EXPECT_EQ(store.IndexOf(&item), index);
    table.Erase(&item);
    EXPECT_EQ(table.Find(1, 2), nullptr);
    EXPECT_EQ(table.Count(), 0u);
}

} // namespace
