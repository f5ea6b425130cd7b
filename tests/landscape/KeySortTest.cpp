// The key sort of (object id, key) pairs: the order of equal keys is part of the
// simulation, so the example's exact id order is checked.
#include "landscape/KeySort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<OiKey> Items(const std::vector<int>& keys)
{
    std::vector<OiKey> items;
    for (size_t i = 0; i < keys.size(); ++i)
        items.push_back({uint16_t(i), keys[i]});
    return items;
}

std::vector<int> Ids(const std::vector<OiKey>& items)
{
    std::vector<int> ids;
    for (const OiKey& item : items)
        ids.push_back(item.oi);
    return ids;
}

} // namespace

TEST(KeySort, EqualKeysEndInTheOrderOfTheSteps)
{
    std::vector<OiKey> items = Items({5, 1, 5, 3, 5, 2, 5, 4, 5, 0, 5});
    QuickSortByKey(items.data(), int(items.size()));
    InsertionSortByKey(items.data(), int(items.size()));
    EXPECT_EQ(Ids(items), (std::vector<int>{9, 1, 5, 3, 7, 0, 8, 10, 6, 2, 4}));
}

TEST(KeySort, TenOrFewerAreLeftToTheInsertionPass)
{
    std::vector<OiKey> items = Items({3, 1, 3, 0, 2, 3, 1, 0, 2, 3});
    const std::vector<int> before = Ids(items);
    QuickSortByKey(items.data(), int(items.size()));
    EXPECT_EQ(Ids(items), before);
    InsertionSortByKey(items.data(), int(items.size()));
    // A stable order: equal keys keep their ids' order.
    EXPECT_EQ(Ids(items), (std::vector<int>{3, 7, 1, 6, 4, 8, 0, 2, 5, 9}));
}

TEST(KeySort, LongArraysEndSortedByKey)
{
    // Descending, ascending, all equal and a saw tooth, each long enough for several
    // partitions.
    const std::vector<std::vector<int>> cases = {
        [] { std::vector<int> v; for (int i = 0; i < 200; ++i) v.push_back(200 - i); return v; }(),
        [] { std::vector<int> v; for (int i = 0; i < 200; ++i) v.push_back(i); return v; }(),
        std::vector<int>(57, 7),
        [] { std::vector<int> v; for (int i = 0; i < 300; ++i) v.push_back((i * 37) % 23 - 11); return v; }(),
    };
    for (const std::vector<int>& keys : cases) {
        std::vector<OiKey> items = Items(keys);
        QuickSortByKey(items.data(), int(items.size()));
        InsertionSortByKey(items.data(), int(items.size()));
        for (size_t i = 1; i < items.size(); ++i)
            ASSERT_LE(items[i - 1].key, items[i].key) << "at " << i;
    }
}
