#include "kx/ui/id_table.hpp"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kx/ui/id_list.hpp"

namespace kx::ui {
namespace {

// Ids whose low bits fall on the last few home slots of any table size, so
// probe runs collide, wrap past the end and shift back on erase.
Id clustered(std::uint64_t n) { return Id::from_value((n << 12) | (0xFFDu + n % 3)); }

void expect_same(const IdTable<int>& table, const std::map<std::uint64_t, int>& model, std::uint64_t key_range) {
    ASSERT_EQ(table.size(), model.size());
    std::map<std::uint64_t, int> listed;
    for (const auto& [id, value] : table) listed[id.value()] = value;
    EXPECT_EQ(listed, model);
    for (std::uint64_t n = 0; n < key_range; ++n) {
        const Id id = clustered(n);
        const auto it = model.find(id.value());
        auto found = table.find(id);
        if (it == model.end()) {
            EXPECT_TRUE(found == table.end()) << n;
            EXPECT_FALSE(table.contains(id)) << n;
        } else {
            ASSERT_TRUE(found != table.end()) << n;
            EXPECT_EQ(found->second, it->second) << n;
        }
    }
}

TEST(IdTable, BehavesLikeAMapThroughInsertsErasesClearsAndGrowth) {
    IdTable<int> table;
    std::map<std::uint64_t, int> model;
    std::mt19937 rng(7);
    constexpr std::uint64_t kKeys = 300;  // grows the index past 64 and 512 slots
    for (int step = 0; step < 6000; ++step) {
        const Id id = clustered(rng() % kKeys);
        const int value = static_cast<int>(rng() % 1000);
        switch (rng() % 10) {
            case 0:
            case 1:
            case 2: {
                const bool fresh = table.try_emplace(id, value).second;
                EXPECT_EQ(fresh, model.emplace(id.value(), value).second);
                break;
            }
            case 3:
            case 4:
                table.insert_or_assign(id, value);
                model[id.value()] = value;
                break;
            case 5:
            case 6:
            case 7: EXPECT_EQ(table.erase(id), model.erase(id.value()) == 1); break;
            case 8:
                table[id] += 1;
                model[id.value()] += 1;
                break;
            case 9:
                if (rng() % 40 == 0) {
                    table.clear();
                    model.clear();
                }
                break;
        }
        if (step % 97 == 0) expect_same(table, model, kKeys);
    }
    expect_same(table, model, kKeys);
}

TEST(IdTable, ClearedAndReleasedTablesForgetEveryEntry) {
    IdTable<int> table;
    for (std::uint64_t n = 0; n < 200; ++n) table.try_emplace(clustered(n), static_cast<int>(n));
    for (int round = 0; round < 3; ++round) {
        table.clear();
        EXPECT_TRUE(table.empty());
        for (std::uint64_t n = 0; n < 200; ++n) EXPECT_FALSE(table.contains(clustered(n))) << n;
        // Refilled in another order after the clear, every entry is found again.
        for (std::uint64_t n = 200; n-- > 0;) EXPECT_TRUE(table.try_emplace(clustered(n), static_cast<int>(n)).second);
        for (std::uint64_t n = 0; n < 200; ++n) EXPECT_EQ(table.find(clustered(n))->second, static_cast<int>(n));
    }

    std::vector<std::pair<Id, int>> out = table.release_entries({});
    EXPECT_EQ(out.size(), 200u);
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.contains(clustered(5)));
    EXPECT_TRUE(table.try_emplace(clustered(5), 1).second);
    EXPECT_EQ(table.size(), 1u);
}

TEST(IdTable, SwappedTablesKeepTheirOwnEntries) {
    IdTable<int> a;
    IdTable<int> b;
    a.try_emplace(clustered(1), 1);
    b.clear();  // cleared tables swap their marks of used slots too
    b.clear();
    b.try_emplace(clustered(2), 2);
    a.swap(b);
    EXPECT_TRUE(a.contains(clustered(2)));
    EXPECT_FALSE(a.contains(clustered(1)));
    EXPECT_TRUE(b.contains(clustered(1)));
    EXPECT_FALSE(b.contains(clustered(2)));
    b.clear();
    EXPECT_FALSE(b.contains(clustered(1)));
    EXPECT_TRUE(a.contains(clustered(2)));
}

TEST(IdSet, BehavesLikeASetThroughInsertsErasesClearsAndGrowth) {
    IdSet set;
    std::set<std::uint64_t> model;
    std::mt19937 rng(11);
    constexpr std::uint64_t kKeys = 300;  // grows the index past 64 and 512 slots
    for (int step = 0; step < 6000; ++step) {
        const Id id = clustered(rng() % kKeys);
        switch (rng() % 8) {
            case 0:
            case 1:
            case 2:
            case 3: EXPECT_EQ(set.insert(id), model.insert(id.value()).second); break;
            case 4:
            case 5:
            case 6: EXPECT_EQ(set.erase(id), model.erase(id.value()) == 1); break;
            case 7:
                if (rng() % 40 == 0) {
                    set.clear();
                    model.clear();
                }
                break;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(set.size(), model.size());
            for (std::uint64_t n = 0; n < kKeys; ++n)
                EXPECT_EQ(set.contains(clustered(n)), model.contains(clustered(n).value())) << n;
        }
    }
}

TEST(IdList, KeepsFirstOrderAndDropsWhatRetainRefuses) {
    IdList list;
    for (std::uint64_t n : {3u, 1u, 3u, 2u, 1u}) list.push_unique(clustered(n));
    EXPECT_EQ(list.ids(), (std::vector<Id>{clustered(3), clustered(1), clustered(2)}));
    list.retain_if([](Id id) { return id != clustered(1); });
    EXPECT_EQ(list.ids(), (std::vector<Id>{clustered(3), clustered(2)}));
    EXPECT_FALSE(list.contains(clustered(1)));
    EXPECT_TRUE(list.push_unique(clustered(1)));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.push_unique(clustered(3)));
}

TEST(IdList, IdsAppendedAsAbsentCountAsMembersForEveryLaterCall) {
    IdList list;
    list.push_unique(clustered(1));
    for (std::uint64_t n : {2u, 3u, 4u}) list.push_absent(clustered(n));
    EXPECT_TRUE(list.contains(clustered(3)));
    list.push_absent(clustered(5));
    EXPECT_FALSE(list.push_unique(clustered(5)));
    EXPECT_FALSE(list.push_unique(clustered(2)));
    list.push_absent(clustered(6));
    list.retain_if([](Id id) { return id != clustered(6) && id != clustered(2); });
    EXPECT_EQ(list.ids(), (std::vector<Id>{clustered(1), clustered(3), clustered(4), clustered(5)}));
    EXPECT_FALSE(list.contains(clustered(6)));
    EXPECT_TRUE(list.push_unique(clustered(6)));
    list.push_absent(clustered(7));
    const Id group[] = {clustered(7), clustered(1)};
    list.reorder(group);
    EXPECT_EQ(list.ids(),
              (std::vector<Id>{clustered(7), clustered(3), clustered(4), clustered(5), clustered(6), clustered(1)}));
    EXPECT_FALSE(list.push_unique(clustered(7)));
    list.clear();
    EXPECT_FALSE(list.contains(clustered(7)));
}

}  // namespace
}  // namespace kx::ui
