/*
 * Checks how messages are queued on the slots of an actor table: the capacity of a slot, the kind
 * and values each poster writes, and the identity checks for terrain tool events. The tests build
 * a table in which only chosen slots are occupied, post to it, and then read the slot's messages
 * back directly. Refusals are compared by their full text, so a changed wording fails here too.
 */
#include "kx/sim/actor_messages.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

using W = KelboMovementWords;

std::unique_ptr<ActorTable> table_with(std::initializer_list<std::size_t> slots) {
    auto table = std::make_unique<ActorTable>();
    ActorTable::clear(*table);
    for (auto s : slots) {
        table->slots[s] = PreparedControl{};
        // Slots hold eight kelbos per team with identities counted from 1, so slot 9 is team 2,
        // kelbo 2. The event test relies on this mapping.
        table->slots[s].movement.words[W::kIdentity1] = static_cast<std::uint32_t>(s / 8 + 1);
        table->slots[s].movement.words[W::kIdentity2] = static_cast<std::uint32_t>(s % 8 + 1);
    }
    return table;
}

TEST(ActorMessages, The64thFitsAndThe65thFailsLeavingAll) {
    auto table = table_with({3});
    for (std::uint32_t i = 0; i < 64; ++i) ASSERT_TRUE(post_actor_message_9(*table, 3, i).has_value()) << i;
    // Copied before the refused post, so the byte comparison below catches a change anywhere in
    // the slot, not just in the count.
    const PreparedControl before = table->slots[3];
    auto full = post_actor_message_9(*table, 3, 99);
    ASSERT_FALSE(full);
    EXPECT_EQ(to_string(full.error()), "movement actor slot 3: movement request capacity exceeded");
    EXPECT_EQ(std::memcmp(&before, &table->slots[3], sizeof(PreparedControl)), 0);
    EXPECT_EQ(table->slots[3].message_count(), 64u);
    // The last accepted value is still 63, so the refused 99 did not replace it.
    EXPECT_EQ(table->slots[3].messages[63].values[1], 63u);
}

TEST(ActorMessages, PostersWriteTheirKindsAndPayloads) {
    auto table = table_with({9});
    ASSERT_TRUE(post_actor_message_9(*table, 9, 40));
    ASSERT_TRUE(post_actor_message_25(*table, 9, 42));
    ASSERT_TRUE(post_actor_message_20(*table, 9, 5, 6, 0x1FF));
    ASSERT_TRUE(post_actor_message_12(*table, 9));
    const auto& m = table->slots[9].messages;
    EXPECT_EQ(m[0].kind, 9u);
    EXPECT_EQ(m[0].values, (std::array<std::uint32_t, 3>{2, 40, 1}));
    EXPECT_EQ(m[1].values, (std::array<std::uint32_t, 3>{2, 42, 0}));
    // 0x1FF went in and 0xFF came out: the third value is cut down to a byte.
    EXPECT_EQ(m[2].values, (std::array<std::uint32_t, 3>{5, 6, 0xFF}));
    EXPECT_EQ(m[3].kind, 12u);
    EXPECT_EQ(m[3].values, (std::array<std::uint32_t, 3>{2, 36, 3}));
    auto empty = post_actor_message_9(*table, 10, 1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(to_string(empty.error()), "movement session: invalid match actor slot");
    // Slot 48 would belong to a seventh team, and is refused like the unoccupied slot 10.
    EXPECT_FALSE(post_actor_message_9(*table, 48, 1));
}

TEST(ActorMessages, TerrainToolEventsCheckTheRosterIdentity) {
    auto table = table_with({9});
    ASSERT_TRUE(queue_terrain_tool_event(*table, 2, 2, 2, true, 7));
    EXPECT_EQ(table->slots[9].messages[0].kind, 28u);
    EXPECT_EQ(table->slots[9].messages[0].values, (std::array<std::uint32_t, 3>{2, 2, 7}));
    ASSERT_TRUE(queue_terrain_tool_event(*table, 2, 2, 2, false, 8));
    EXPECT_EQ(table->slots[9].messages[1].kind, 27u);
    // One step past each bound: team 3 of 2, team 0, kelbo 9 and kelbo 0.
    for (auto [teams, team, kelbo] : {std::tuple{2u, 3u, 1u}, {2u, 0u, 1u}, {2u, 1u, 9u}, {2u, 1u, 0u}}) {
        auto r = queue_terrain_tool_event(*table, teams, team, kelbo, false, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "The digging roster identity is outside the physical match.");
    }
    // Team 1, kelbo 1 is a valid identity but its slot 0 was not filled, so the error comes from
    // the slot and not from the roster check.
    auto empty = queue_terrain_tool_event(*table, 2, 1, 1, false, 1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace kx::sim
