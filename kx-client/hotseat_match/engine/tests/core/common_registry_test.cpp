/*
 * Exercises the registry that gives physical identities a slot and a rank, through its appends,
 * removals, raises and lookups. Slots come from a free stack and go back to it on removal, while
 * ranks form a separate order from 0 up to the live count less one. The tests read both through
 * canonical_words(), a flat dump holding the live count, the free count, six words for each live
 * entry and then the free stack. Larger runs go past the initial 608 slots to check that lookups
 * by identity survive growth and deletion.
 */
#include "kx/client/hotseat_match/engine/core/common_registry.hpp"

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::engine {
namespace {

// Checks that the ranks are a permutation of 0 to live - 1. Each rank is taken from the last of an
// entry's six words, counted, and expected exactly once, so a gap or a duplicate shows up as a
// count of 0 or 2.
void expect_ranks_gap_free(const CommonRegistry& registry) {
    std::vector<int> seen(registry.live(), 0);
    const auto words = registry.canonical_words();
    for (std::uint32_t i = 0; i < registry.live(); ++i) {
        const auto rank = words[2 + 6 * i + 5];
        // Must stay a fatal assertion, because the next line indexes the vector with this rank.
        ASSERT_LT(rank, registry.live());
        ++seen[rank];
    }
    for (int count : seen) EXPECT_EQ(count, 1);
}

// The free stack is dumped from bottom to top: slots 256 to 607 lie below slots 0 to 255, so the
// last word, 255, is the first slot to be handed out.
TEST(CommonRegistry, CanonicalWordsOfNewRegistry) {
    const CommonRegistry registry;
    const auto words = registry.canonical_words();
    ASSERT_EQ(words.size(), 2u + 608u);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 608u);
    for (std::uint32_t i = 0; i < 352; ++i) EXPECT_EQ(words[2 + i], 256 + i);
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(words[2 + 352 + i], i);
}

// The first 256 appends use up slots 255 down to 0, and the next one reaches the upper block at
// 607. The category plays no part in which slot is given.
TEST(CommonRegistry, SlotsHandedOutFromTheTopOfTheStack) {
    CommonRegistry registry;
    EXPECT_EQ(registry.append(RegistryEntity::actor(0)).value(), 255);
    for (std::uint16_t i = 1; i < 256; ++i) ASSERT_TRUE(registry.append(RegistryEntity::projectile(i, 1)).has_value());
    EXPECT_EQ(registry.append(RegistryEntity::grave(0, 1)).value(), 607);
}

TEST(CommonRegistry, AppendRemoveAppendReusesSlot) {
    CommonRegistry registry;
    const auto a = RegistryEntity::actor(3);
    const auto b = RegistryEntity::actor(4);
    ASSERT_TRUE(registry.append(a));
    const auto slot_b = registry.append(b).value();
    ASSERT_TRUE(registry.remove(b));
    // The freed slot went back on top of the stack, so the next append takes it, whatever identity
    // it is for. The old identity does not come back with the slot, as the failed removal below
    // shows.
    EXPECT_EQ(registry.append(RegistryEntity::actor(9)).value(), slot_b);
    EXPECT_EQ(registry.remove(b).error(), "The physical identity is not registered.");
}

TEST(CommonRegistry, RaiseAndRemoveKeepRanksGapFree) {
    CommonRegistry registry;
    std::vector<std::uint16_t> slots;
    for (std::uint8_t i = 0; i < 5; ++i) slots.push_back(registry.append(RegistryEntity::actor(i)).value());
    // raise takes a slot, not an identity, which is why the slots from append are kept. New
    // entries join at the bottom, so actors 0 to 4 start with ranks 0 to 4.
    registry.raise(slots[0]);  // already rank 0: nothing changes
    EXPECT_EQ(registry.rank(RegistryEntity::actor(0)), 0u);
    // Raising rank 4 to 0 moves every entry that was above it down by one: actor 0 goes to 1,
    // actor 1 to 2, actor 2 to 3 and actor 3 to 4.
    registry.raise(slots[4]);  // bottom entry to the top
    EXPECT_EQ(registry.rank(RegistryEntity::actor(4)), 0u);
    EXPECT_EQ(registry.rank(RegistryEntity::actor(0)), 1u);
    EXPECT_EQ(registry.rank(RegistryEntity::actor(3)), 4u);
    // Closing the gap at rank 2 moves up just the entries below it, so actors 2 and 3 go from 3
    // and 4 to 2 and 3.
    ASSERT_TRUE(registry.remove(RegistryEntity::actor(1)));  // rank 2
    EXPECT_EQ(registry.rank(RegistryEntity::actor(4)), 0u);
    EXPECT_EQ(registry.rank(RegistryEntity::actor(0)), 1u);
    EXPECT_EQ(registry.rank(RegistryEntity::actor(2)), 2u);
    EXPECT_EQ(registry.rank(RegistryEntity::actor(3)), 3u);
    EXPECT_FALSE(registry.rank(RegistryEntity::actor(1)).has_value());
    expect_ranks_gap_free(registry);
}

TEST(CommonRegistry, KeysCompareByCategoryFields) {
    CommonRegistry registry;
    ASSERT_TRUE(registry.append(RegistryEntity::projectile(7, 1)));
    EXPECT_EQ(registry.append(RegistryEntity::projectile(7, 1)).error(),
              "The physical identity is already registered.");
    EXPECT_EQ(registry.live(), 1u);
    // The same index with another serial is a new identity, and so is the same index and serial in
    // another category.
    EXPECT_TRUE(registry.append(RegistryEntity::projectile(7, 2)).has_value());
    EXPECT_TRUE(registry.append(RegistryEntity::grave(7, 1)).has_value());
    // An actor key ignores index and serial.
    RegistryEntity odd = RegistryEntity::actor(5);
    odd.serial = 99;
    ASSERT_TRUE(registry.append(RegistryEntity::actor(5)));
    EXPECT_FALSE(registry.append(odd).has_value());
}

TEST(CommonRegistry, BoundedAtFullSlotCount) {
    CommonRegistry registry;
    for (std::size_t i = 0; i < CommonRegistry::kMaxSlots; ++i)
        ASSERT_TRUE(registry.append(RegistryEntity::projectile(static_cast<std::uint16_t>(i), i)).has_value()) << i;
    EXPECT_EQ(registry.append(RegistryEntity::actor(0)).error(), "The bounded normal physical registry is full.");
    // One removal from a full registry must make room for exactly such an append, even for an
    // identity of another category.
    ASSERT_TRUE(registry.remove(RegistryEntity::projectile(100, 100)));
    EXPECT_TRUE(registry.append(RegistryEntity::actor(0)).has_value());
    // The index still finds every key after growing and deleting.
    for (std::size_t i = 0; i < CommonRegistry::kMaxSlots; i += 997) {
        if (i == 100) continue;
        EXPECT_TRUE(registry.rank(RegistryEntity::projectile(static_cast<std::uint16_t>(i), i)).has_value());
    }
}

TEST(CommonRegistry, CanonicalWordsListLiveEntriesThenFreeStack) {
    CommonRegistry registry;
    ASSERT_TRUE(registry.append(RegistryEntity::actor(2)));
    ASSERT_TRUE(registry.append(RegistryEntity::projectile(9, 0x100000002ULL)));
    const auto words = registry.canonical_words();
    // Two header words, two live entries of six words, and 608 - 2 = 606 free slots.
    ASSERT_EQ(words.size(), 2u + 12u + 606u);
    // Each entry reads slot, category, index, serial low half, serial high half, rank. The
    // projectile's serial 0x100000002 therefore appears as 2, 1, followed by its rank 1.
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 14),
              (std::vector<std::uint32_t>{2, 606, 255, 0, 2, 0, 0, 0, 254, 1, 9, 2, 1, 1}));
    EXPECT_EQ(registry.find_actor_entry(2), RegistryEntity::actor(2));
    EXPECT_FALSE(registry.find_actor_entry(3).has_value());
}

TEST(CommonRegistry, DeletionKeepsProbeRunsIntact) {
    // Many removals and re-appends in a mixed order: every live key stays findable.
    CommonRegistry registry;
    // 900 entries exceed the initial 608 slots, so the removals below act on a registry that has
    // already grown.
    for (std::uint16_t i = 0; i < 900; ++i) ASSERT_TRUE(registry.append(RegistryEntity::projectile(i, i * 7u)));
    for (std::uint16_t i = 0; i < 900; i += 3) ASSERT_TRUE(registry.remove(RegistryEntity::projectile(i, i * 7u)));
    // Both directions matter: a removed key must not be found, and a live key must not be lost
    // because a neighbour in the index was deleted. 600 of the 900 remain.
    for (std::uint16_t i = 0; i < 900; ++i)
        EXPECT_EQ(registry.rank(RegistryEntity::projectile(i, i * 7u)).has_value(), i % 3 != 0) << i;
    expect_ranks_gap_free(registry);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
