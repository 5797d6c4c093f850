/*
 * Checks that launching an attached or placed weapon books the use in the journal before the
 * projectile half is asked for anything, and that a launch that goes through lists its entry and
 * explodes the flagged projectiles. A recording service takes the place of the projectile half and
 * can be told to refuse. Tests call begin(), adjust the match, launch, then compare journal,
 * controls, retreat bound and error text.
 */
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"

#include <gtest/gtest.h>

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::WorkingMatch;

// Records what the launch asks of the projectile half; fails where told.
struct RecordingLaunch : AttachedLaunchServices {
    std::vector<std::pair<std::size_t, std::string>> launched;
    int explosions = 0;
    bool refuse_launch = false;
    [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork&, std::size_t weapon, const LaunchRequest&,
                                                           std::string_view refusal) override {
        // Hands the caller's text back unchanged, so a test can tell that the launch passed on the
        // text from its context.
        if (refuse_launch) return std::unexpected(std::string(refusal));
        launched.emplace_back(weapon, std::string(refusal));
        return 0;
    }
    [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow&, std::string_view) override {
        ++explosions;
        return {};
    }
};

struct AttachedLaunch : ::testing::Test {
    WorkingMatch<> w;
    RecordingLaunch services;
    std::vector<AttachedLaunchEntry> launches;

    // Team 1 with two revivo; weapon record 1 is weapon 3 with the given retreat time.
    void begin(std::int32_t retreat_ms, std::int32_t retreat_setting = 5) {
        w.begin(1, {{0, 256, 300}}, {{0, 40}, {1, 120}});
        // Lands at index 1, which the descriptor below and launch() both use; 3 is the weapon's
        // own number.
        w.core->weapons.push_back(PreparedWeaponRecord{3, 1, 0, retreat_ms});
        w.core->state.turn.config.retreat = retreat_setting;
        w.core->controls.slots[0].current_selection = true;
        w.core->controls.slots[0].descriptor = 1;
        w.core->controls.slots[1] = w.core->controls.slots[0];
        // The settings above go into the core, so they must be in place before reset(); the tests
        // then change the working state and controls directly.
        w.reset();
    }
    [[nodiscard]] StepResult launch(std::uint64_t slot) {
        AttachedLaunchContext context{*w.flow, services, launches, "The rope launch constructor lost its fire owner."};
        return launch_attached_weapon(context, slot, 1, static_cast<std::uint32_t>(slot + 1), LaunchRequest{});
    }
};

TEST_F(AttachedLaunch, BooksTheUseLaunchesAndExplodes) {
    begin(3000);
    w.state.turn.retreat_bound = 1000;
    ASSERT_TRUE(launch(1).has_value());
    ASSERT_FALSE(w.journal->requests.empty());
    const JournalRequest& request = w.journal->requests.back();
    EXPECT_EQ(request.owner, 1u);
    // Slot 1 holds kelbo 2 of team 1, and record 1 is weapon 3: these are the last three words.
    // The journal gets the weapon's number, the projectile half the record index.
    EXPECT_EQ(request.payload, (std::array<std::uint32_t, 4>{1060, 1, 2, 3}));
    EXPECT_EQ(w.controls.slots[1].pending_ammunition, 1);
    // Not the active kelbo: only the weapon's own retreat time counts.
    EXPECT_EQ(w.state.turn.retreat_bound, 3000);
    ASSERT_EQ(services.launched.size(), 1u);
    EXPECT_EQ(services.launched[0].first, 1u);
    EXPECT_EQ(services.launched[0].second, "The rope launch constructor lost its fire owner.");
    EXPECT_EQ(launches, (std::vector<AttachedLaunchEntry>{{1, LaunchRequest{}}}));
    EXPECT_EQ(services.explosions, 1);
}

TEST_F(AttachedLaunch, RetreatTimeOfTheActiveKelbo) {
    struct Case {
        std::int32_t retreat_ms, bound_before;
        std::uint32_t health;
        std::int32_t bound_after;
    };
    // A negative retreat time clears the bound before the setting (5 s) applies; a dead kelbo gets no setting.
    const Case cases[] = {{-1, 9000, 100, 5000},
                          {7000, 1000, 100, 7000},
                          {2000, 1000, 100, 5000},
                          {-1, 9000, 0, 0},
                          {2000, 1000, 0, 2000}};
    // With 2000 over a bound of 1000 the bound becomes 2000, and the setting lifts it to 5000. A
    // bound of 7000 stays, since the setting raises but does not lower it.
    for (const auto& c : cases) {
        begin(c.retreat_ms);
        w.state.turn.set_active(sim::TurnOwner{1, 1});
        w.state.turn.retreat_bound = c.bound_before;
        w.slot(0).binding.health = c.health;
        services.launched.clear();
        ASSERT_TRUE(launch(0).has_value()) << c.retreat_ms;
        EXPECT_EQ(w.state.turn.retreat_bound, c.bound_after) << c.retreat_ms << "/" << c.health;
    }
}

TEST_F(AttachedLaunch, Failures) {
    begin(0);
    // The journal's request budget.
    w.journal->requests.resize(0x40000);
    auto full = launch(0);
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error(), "movement session: invalid match detached request budget");
    EXPECT_TRUE(services.launched.empty());

    // The active kelbo's slot is empty.
    begin(0);
    // Only slots 0 and 1 hold a kelbo, so owner {1, 3} leads to the empty slot 2. The controls
    // copied below give that slot a valid selection, which leaves the missing kelbo as the reason
    // for the error.
    w.state.turn.set_active(sim::TurnOwner{1, 3});
    w.controls.slots[2] = w.controls.slots[0];
    auto empty = launch(2);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error(), "movement session: invalid match actor slot");

    // A landscape whose mask storage is short.
    begin(0);
    w.core->terrain.mask_bits.pop_back();
    auto mask = launch(0);
    ASSERT_FALSE(mask.has_value());
    EXPECT_EQ(mask.error(), fmt::format("mask storage has {} bytes; expected {}", w.core->terrain.mask_bits.size(),
                                        w.core->terrain.byte_length));

    // The projectile launch's own refusal, with no entry listed and nothing exploded.
    begin(0);
    services.refuse_launch = true;
    auto refused = launch(0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "The rope launch constructor lost its fire owner.");
    // Nothing clears the list or the count within this test, so both checks cover the three
    // earlier failures too.
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(services.explosions, 0);
}

TEST_F(AttachedLaunch, PlacedWeaponLaunchesWithItsKelboAndItsRefusal) {
    begin(0);
    // Takes just the slot: the kelbo, the weapon and the refusal text are found by the function
    // itself.
    ASSERT_TRUE(launch_placed_weapon(*w.flow, services, launches, 1, LaunchRequest{}).has_value());
    ASSERT_EQ(services.launched.size(), 1u);
    EXPECT_EQ(services.launched[0].second, "A placed explosive cannot emit a Petrol root.");
    EXPECT_EQ(w.journal->requests.back().payload, (std::array<std::uint32_t, 4>{1060, 1, 2, 3}));
    auto bad = launch_placed_weapon(*w.flow, services, launches, 5, LaunchRequest{});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
