/*
 * Checks how crate candidates are weighed and listed, how a fresh crate state is laid out, and how
 * the initial mines or drums are placed. Placement ties these together: it reads the settings
 * listing, fills the crate state, takes spots from a pool, advances the caller's random state and
 * hands each object to a host. Here the host is a recorder that can be told to refuse. The last
 * test shows that a failed call leaves the crate state, the pool and the random state unchanged.
 */
#include "kx/sim/crate_rules.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Numbers the weapons from 1 in list order, so an expected weapon number is the weight's position
// in the list.
CrateCandidates weights(std::initializer_list<std::int32_t> list) {
    CrateCandidates c;
    std::uint8_t w = 1;
    for (std::int32_t weight : list) {
        CrateCandidate candidate{1, w++, weight};
        EXPECT_TRUE(c.push(candidate));
    }
    return c;
}

TEST(CrateCandidates, SelectsAtTheWeightBoundaries) {
    const auto pair = weights({1, 1});
    EXPECT_EQ(pair.select(32767).value(), (std::optional<CrateCandidate>{{1, 1, 1}}));
    // With a total of 2 the 65536 draws split in half, and 32768 is the first draw of the second
    // half.
    EXPECT_EQ(pair.select(32768).value(), (std::optional<CrateCandidate>{{1, 2, 1}}));
    EXPECT_EQ(pair.select(65535).value(), (std::optional<CrateCandidate>{{1, 2, 1}}));
    EXPECT_EQ(CrateCandidates{}.select(0).value(), std::nullopt);
    // A partial sum above 32767 fails only when the walk reaches it.
    EXPECT_EQ(debug_form(weights({40000}).select(0).error()), "WeightOverflow");
    EXPECT_EQ(weights({1, 40000}).select(0).value(), (std::optional<CrateCandidate>{{1, 1, 1}}));
    // The first band ends at 65536 / 40001, about 1.6. Draw 0 stops inside it, but draw 2 walks on
    // to the sum 40001 and fails.
    EXPECT_EQ(debug_form(weights({1, 40000}).select(2).error()), "WeightOverflow");
    // The total overflows before any candidate is looked at.
    EXPECT_EQ(debug_form(weights({1, INT32_MAX}).select(0).error()), "WeightOverflow");
}

TEST(CrateCandidates, OrdinaryListsEachPositiveWeightOnce) {
    CrateSettingsView view;
    view.weights[3] = 5;
    view.weights[4] = 0;  // skipped
    view.weights[9] = 2;
    view.sign[9] = -1;      // skipped by its sign
    view.overrides[4] = 1;  // counts only with overrides
    auto plain = ordinary_crate_candidates(view);
    ASSERT_EQ(plain.count, 1u);
    EXPECT_EQ(plain.entries[0], (CrateCandidate{1, 3, 5}));
    // Weapon 4 now enters with 400 although its own weight is 0. Weapon 9 stays out because its
    // negative sign still applies, and entries follow the weapon numbers.
    view.use_overrides = true;
    auto overridden = ordinary_crate_candidates(view);
    ASSERT_EQ(overridden.count, 2u);
    EXPECT_EQ(overridden.entries[1], (CrateCandidate{1, 4, 400}));
}

TEST(CrateCandidates, SpecialTableWithAndWithoutRestriction) {
    WeaponTable enabled{};
    // Without the restriction the enabled table has no effect: it is all zeros here and nine
    // entries are still listed.
    EXPECT_EQ(crate_weight_table(enabled, false).count, 9u);
    auto none = crate_weight_table(enabled, true);
    ASSERT_EQ(none.count, 1u);
    // The entry for weapon 0 survives the restriction, so the table isn't empty even when no
    // weapon is enabled.
    EXPECT_EQ(none.entries[0], (CrateCandidate{0, 0, 1}));
    enabled[40] = 1;
    auto one = crate_weight_table(enabled, true);
    ASSERT_EQ(one.count, 2u);
    EXPECT_EQ(one.entries[1], (CrateCandidate{1, 40, 1}));
}

TEST(CrateState, FreshCanonicalWordsAndBags) {
    CrateRuleState state;
    WeaponTable enabled{};
    forced_crate_state_new(state, enabled, false, 0x12340000u + 9005u, 25);
    const auto words = state.forced.canonical_words();
    std::array<std::uint32_t, 36> expected;
    expected.fill(0xFFFFFFFFu);
    expected[0] = 0;
    expected[1] = 0;
    // Nine cards are available but eight weapon numbers follow from word 5. The ninth place, word
    // 4, reads 0xFFFFFFFF just like an unused word, so the count is needed to tell them apart.
    expected[2] = 9;
    expected[3] = 0;
    const std::uint32_t special[] = {35, 36, 39, 40, 43, 44, 47, 48};
    for (std::size_t i = 0; i < 8; ++i) expected[5 + i] = special[i];
    EXPECT_EQ(words, expected);
    EXPECT_EQ(state.startup_timer, -1 - 5);
    EXPECT_EQ(state.after_forced, 1);
    EXPECT_EQ(state.booby_deck, booby_trap_deck(25));
    EXPECT_EQ(state.health_bag, CrateHealthBag::fresh());
    EXPECT_EQ(state.direction_bag, CrateDirectionBag::fresh());

    // The same state is set up again, and nothing may remain from the first call: the available
    // cards go from nine to one.
    forced_crate_state_new(state, enabled, true, 0, 0);
    EXPECT_EQ(state.forced.bag.available_len, 1);
    EXPECT_EQ(state.startup_timer, -1);
    // A dealt card shows in the dealt half of the words.
    ASSERT_TRUE(state.forced.bag.draw(0).has_value());
    const auto drawn = state.forced.canonical_words();
    // The draw took the single card, and the bag is full again at once instead of waiting empty
    // for the next draw.
    EXPECT_EQ(drawn[2], 1u);  // refilled
    EXPECT_EQ(drawn[4], 0xFFFFFFFFu);
}

TEST(CrateState, TablesTakeTheirDefaults) {
    CrateSettingsListing listing;
    listing.weight[5] = 7;
    listing.quantity[43] = 2;
    const CrateTables tables = read_crate_tables(listing);
    EXPECT_EQ(tables.weight[5], 7);
    EXPECT_EQ(tables.weight[6], 0);
    EXPECT_EQ(tables.quantity[43], 2);
    EXPECT_EQ(tables.quantity[44], 1);
    // An absent quantity reads as 1 for weapon 44 but as 5 for weapon 43. The listed 2 above
    // replaces that 5.
    EXPECT_EQ(read_crate_tables({}).quantity[43], 5);
    EXPECT_EQ(tables.descriptor_flag[35], 1);
    EXPECT_EQ(tables.descriptor_flag[43], 1);
    EXPECT_EQ(tables.descriptor_flag[36], 0);
}

struct RecordingHazards : InitialHazardHost {
    std::expected<void, std::string> construct_initial(const InitialConstruction& request) override {
        // Refuses once fail_at objects have been accepted: with 1, the first construction succeeds
        // and the second fails. A refused request isn't recorded.
        if (fail_at && built.size() == *fail_at) return std::unexpected(std::string("The mine would not settle."));
        built.push_back(request);
        return {};
    }
    std::vector<InitialConstruction> built;
    std::optional<std::size_t> fail_at;
};

InitialObjectsConfiguration mines(std::uint8_t count, std::uint8_t fuse, std::uint8_t marker = 0,
                                  std::uint8_t booby = 0) {
    // Packs the options into bytes 4 to 7 and leaves the low four at zero. Each value is widened
    // before its shift, since shifting a 32-bit value by 32 or more is undefined. For example,
    // mines(3, 0x83, 1, 100) gives 0x6401830300000000.
    return {static_cast<std::uint64_t>(count) << 32 | static_cast<std::uint64_t>(fuse) << 40 |
            static_cast<std::uint64_t>(marker) << 48 | static_cast<std::uint64_t>(booby) << 56};
}

TEST(InitialWorldObjects, PlacesMinesWhileThePoolLasts) {
    // A key holds x in its upper 16 bits and y in its lower 16. The host receives both as 16.16
    // values, so y arrives as 50 << 16.
    const std::vector<std::int32_t> keys{(100 << 16) | 50, (200 << 16) | 60};
    for (const bool random_fuse : {false, true}) {
        auto pool = PlacementPool::create(keys).value();
        CrateRuleState crates;
        RecordingHazards host;
        std::uint32_t random = 77;
        // The top bit asks for a random fuse; a plain 3 means 3000 ms.
        const std::uint8_t fuse = random_fuse ? 0x83 : 3;
        // The initial-hazards option (byte 6) lays oil drums in the mines' place.
        const std::uint8_t drums = random_fuse ? 1 : 0;
        ASSERT_TRUE(initial_world_objects(crates, CrateSettingsListing{}, false, mines(3, fuse, drums, 100), pool,
                                          random, host));
        ASSERT_EQ(host.built.size(), 2u);
        EXPECT_EQ(pool.count(), 0u);
        // Three placement draws, and one fuse draw per placed mine.
        std::uint32_t expected = 77;
        std::vector<std::int32_t> fuses;
        // Replays the draws in their order, placement first and then the fuse. The third mine
        // finds the pool empty but still costs its placement draw, so the totals are three draws
        // with fixed fuses and five with random ones.
        for (int m = 0; m < 3; ++m) {
            expected = lcg_advance(expected);
            if (m < 2 && random_fuse) {
                expected = lcg_advance(expected);
                // The remainder is taken on the unsigned state, which keeps the fuse between 0 and
                // 2999.
                fuses.push_back(static_cast<std::int32_t>(expected % 3000));
            } else if (m < 2) {
                fuses.push_back(3000);
            }
        }
        EXPECT_EQ(random, expected);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(host.built[i].fuse_ms, fuses[i]);
            EXPECT_EQ(host.built[i].marked, drums != 0);
            EXPECT_EQ(host.built[i].kind, drums);
            // The draws decide which spot comes first, so y is checked against the x it was stored
            // with.
            const bool first = host.built[i].x == 100 << 16;
            EXPECT_EQ(host.built[i].y, (first ? 50 : 60) << 16);
        }
        EXPECT_EQ(crates.booby_deck, booby_trap_deck(100));
        EXPECT_EQ(crates.tables.quantity[43], 5);
    }
}

TEST(InitialWorldObjects, FailuresLeaveTheStateAsItWas) {
    const std::vector<std::int32_t> keys{(100 << 16) | 50, (200 << 16) | 60};
    auto pool = PlacementPool::create(keys).value();
    CrateRuleState crates;
    // Taken before the first call, because all three failing calls share this state, pool and
    // random value and are checked together at the end.
    const CrateRuleState before = crates;
    RecordingHazards host;
    std::uint32_t random = 5;
    CrateSettingsFault unavailable{true, 0};
    auto failed = initial_world_objects(crates, std::unexpected(unavailable), false, mines(1, 1), pool, random, host);
    EXPECT_EQ(failed.error(), "The crate settings are unavailable.");
    CrateSettingsFault division{false, 0x2A7C};
    failed = initial_world_objects(crates, std::unexpected(division), false, mines(1, 1), pool, random, host);
    EXPECT_EQ(failed.error(), "Weapon setting at GAME0x2a7c divides by zero; executable setting view unavailable");
    // The first mine is built before the second is refused, so this failure comes after spots and
    // draws have been used. The checks below need those changes undone or held back until success.
    host.fail_at = 1;
    failed = initial_world_objects(crates, CrateSettingsListing{}, false, mines(2, 1), pool, random, host);
    EXPECT_EQ(failed.error(), "The mine would not settle.");
    EXPECT_EQ(random, 5u);
    EXPECT_EQ(pool.count(), 2u);
    EXPECT_EQ(crates, before);
}

}  // namespace
}  // namespace kx::sim
