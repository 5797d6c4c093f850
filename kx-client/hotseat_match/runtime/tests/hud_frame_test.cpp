// The HUD through the running path: headless frames of the sample match
// drawn by the runtime show the turn clock counting down and one row per
// team carrying the engine's health totals.
#include <charconv>

#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/ui.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

// What one frame tells assistive technology: the value of the clock node, and the labels of the
// team rows in the order the nodes come. An empty clock_value means that no clock was found.
struct HudNodes {
    std::optional<std::string> clock_value;
    std::vector<std::string> rows;
};

// Runs one UI pass over a fixed 1280 by 800 screen and reads the HUD back as text from the
// accessibility nodes, so no pixels are compared. The context must have accessibility switched on
// first, or there is no update to read.
HudNodes draw_frame(ui::Context& ctx, NormalHotseatRuntime& rt) {
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { rt.draw(ui); });
    HudNodes nodes;
    if (!out.accessibility_update) return nodes;
    for (const auto& [id, node] : out.accessibility_update->nodes) {
        if (!node.label) continue;
        // Nodes are found by the start of their label, so a change to the HUD's wording must be
        // made here too. The clock's figure is in the node's value, a team's text in the label
        // itself.
        if (node.label->starts_with("Turn time remaining: ")) nodes.clock_value = node.value;
        if (node.label->starts_with("Team ")) nodes.rows.push_back(*node.label);
    }
    return nodes;
}

TEST(MatchHudFrame, ClockCountsDownAndRowsCarryTheEngineHealth) {
    RuntimeServices services;
    services.clock = std::make_shared<FakeClock>();
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(sample_start()),
                                                   sample_start()->resources, std::move(services));
    ASSERT_TRUE(built.has_value()) << built.error();
    NormalHotseatRuntime& rt = **built;
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    // The bound keeps a match that never gets to its turn from hanging the test.
    for (int i = 0; i < 3000 && !(rt.core().state.turn.phase == 1 && rt.core().state.turn.active()); ++i)
        ASSERT_TRUE(rt.step_tick(false).value());
    ASSERT_TRUE(rt.core().state.turn.active());
    // The turn's time runs once its kelbo may act.
    const std::int32_t start = rt.core().state.turn.remaining;
    for (int i = 0; i < 1500 && rt.core().state.turn.remaining == start; ++i) ASSERT_TRUE(rt.step_tick(false).value());
    ASSERT_LT(rt.core().state.turn.remaining, start);

    const HudNodes first = draw_frame(ctx, rt);
    ASSERT_FALSE(rt.failure()) << *rt.failure();
    ASSERT_TRUE(first.clock_value);
    int before = 0;
    // The parse stops at the first character that is not a digit and leaves 0 when there is none,
    // so the check below also catches unreadable text.
    std::from_chars(first.clock_value->data(), first.clock_value->data() + first.clock_value->size(), before);
    ASSERT_GT(before, 1);
    // Fifty ticks must take exactly one from the shown number: a clock at 45 must then read 44.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(rt.step_tick(false).value());
    const HudNodes later = draw_frame(ctx, rt);
    ASSERT_TRUE(later.clock_value);
    EXPECT_EQ(*later.clock_value, std::to_string(before - 1));

    // One row per team, each with its revivo's total health.
    const engine::MatchCore& core = rt.core();
    // No tick runs between the second frame and this snapshot, so the roster has the same health
    // as the drawn rows.
    const sim::Roster roster = sim::roster_snapshot(*core.actors, core.team_kelbo_counts);
    ASSERT_EQ(later.rows.size(), core.teams.size());
    for (const engine::TeamRecord& team : core.teams) {
        std::int32_t health = 0;
        // Empty places and kelbos at or below zero add nothing: entries of 100, 60 and -5 total
        // 160.
        for (const sim::RosterEntry& e : roster.entries)
            if (e.occupancy != sim::occupancy::kEmpty && e.team == team.team_number && e.health > 0) health += e.health;
        ASSERT_GT(health, 0);
        const std::string tail = ": " + team.name + "; health " + std::to_string(health);
        EXPECT_EQ(std::ranges::count_if(later.rows, [&](const std::string& r) { return r.ends_with(tail); }), 1)
            << tail;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
