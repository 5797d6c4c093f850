/*
 * Drives the tool panel, the strip's popups and a whole match frame through a real ui::Context,
 * clicking on texts as a player would. Clicker draws a pass, finds a text in the shapes it
 * produced and sends pointer events at that place in the next pass. Panel adds the state that
 * tool_panel reads and writes. The panel leaves its results as requests, target coordinates or a
 * pick, and the tests read them there after the click.
 */
#include "kx/client/hotseat_match/presentation/tool_panel.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/presentation/control_strip.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/motion_options.hpp"
#include "kx/client/hotseat_match/presentation/visual_detail.hpp"
#include "kx/sim/roster.hpp"
#include "world_fixture.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// World points are fixed point with 65536 units to a pixel, while the targeting state counts whole
// pixels: target 40 becomes 40 * 65536 = 2621440 in a pick.
constexpr std::int32_t kPixel = 65536;

// Draws something once a pass and clicks a text it drew in the pass before.
struct Clicker {
    ui::Context ctx;
    ui::FrameOutput output;
    std::function<void(ui::Ui&)> draw;

    void run(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 960}};
        raw.events = std::move(events);
        output = ctx.run_ui(std::move(raw), draw);
    }
    // Matches the whole string of a shape that is itself a text, and takes the first one found.
    // The small offset moves the point from the text's corner to its inside, so that a click there
    // hits the widget.
    std::optional<ui::Pos2> find(std::string_view text) const {
        for (const ui::ClippedShape& s : output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == text)
                return ui::Pos2{t->pos.x + 2, t->pos.y + 4};
        return std::nullopt;
    }
    bool shows(std::string_view text) const { return find(text).has_value(); }
    // Clicks each text in one pass; false when one is not on screen.
    bool click(std::initializer_list<std::string_view> texts) {
        // Positions come from the last output, so after a change to the inputs a run() is needed
        // before a click on anything that appears or moves. A missing text returns before any
        // event is sent, and no pass is run.
        std::vector<ui::Event> events;
        for (std::string_view text : texts) {
            const auto at = find(text);
            if (!at) return false;
            events.insert(events.end(), {ui::Event::pointer_moved(*at),
                                         ui::Event::button(*at, ui::PointerButton::Primary, true),
                                         ui::Event::button(*at, ui::PointerButton::Primary, false)});
        }
        run(std::move(events));
        return true;
    }
};

// The inputs refer to the members declared above them, and draw captures this. Tests can therefore
// change core, state or inputs between passes, but a Panel must stay where it was built.
struct Panel : Clicker {
    engine::MatchCore core;
    TargetingState state;
    std::optional<WorldPoint> pick;
    ToolPanelInputs inputs{.core = core, .slot = 0, .state = state, .width = 100, .height = 50, .pick = pick};

    Panel() {
        draw = [this](ui::Ui& ui) { tool_panel(ui, inputs); };
        run();
    }
};

TEST(ToolPanel, GirderCellsAndTheirRequests) {
    Panel p;
    p.inputs.girder = true;
    // Cells count from 0, with the large ones 9 above the small: 13 = 9 + 4 is the fifth large
    // one. Orientation 1 keeps the size and gives 9 + 0 = 9.
    p.core.controls.slots[0].girder_choice = 13;  // large, orientation 5
    p.run();
    ASSERT_TRUE(p.click({"Orientation 1"}));
    EXPECT_EQ(p.state.girder_request, 9);
    // The size change keeps the orientation: 13 - 9 = 4. It starts from the core's choice of 13,
    // which the panel leaves alone, and not from the pending request of 9, which would give 0.
    ASSERT_TRUE(p.click({"Small girder"}));
    EXPECT_EQ(p.state.girder_request, 4);
    p.state.girder_request.reset();
    ASSERT_TRUE(p.click({"Large girder"}));  // the selected size again: the cell unchanged
    EXPECT_EQ(p.state.girder_request, 13);
    p.inputs.slot = 48;  // no current slot: no girder rows
    p.run();
    EXPECT_FALSE(p.shows("Girder size"));
}

TEST(ToolPanel, NudgesClampAndOnlyTheFirstActionOfAFrameCounts) {
    Panel p;
    // With a terrain of 100 by 50 the valid targets are 0 to 99 and 0 to 49. The nudge left stops
    // at 0, and the one down has no room at all.
    p.state.target_x = 10;
    p.state.target_y = 49;
    ASSERT_TRUE(p.click({"Target left"}));
    EXPECT_EQ(p.state.target_x, 0);
    ASSERT_TRUE(p.click({"Target down"}));
    EXPECT_EQ(p.state.target_y, 49);
    // A frame whose targeting action was taken before the panel: the click does nothing.
    p.state.target_x = 40;
    // The claim comes first in the pass, so the panel finds the frame's one targeting action
    // already used. It lasts for that frame only: with the plain draw back, the next click counts
    // again.
    p.draw = [&p](ui::Ui& ui) {
        EXPECT_TRUE(targeting::claim_frame(p.state, ui.ctx()));
        tool_panel(ui, p.inputs);
    };
    ASSERT_TRUE(p.click({"Target left"}));
    EXPECT_EQ(p.state.target_x, 40);
    p.draw = [&p](ui::Ui& ui) { tool_panel(ui, p.inputs); };
    ASSERT_TRUE(p.click({"Use world target"}));
    EXPECT_EQ(p.pick, (WorldPoint{40 * kPixel, 49 * kPixel}));
    EXPECT_FALSE(p.state.cursor_open);
}

TEST(ToolPanel, TheStrikeRowAndTheMapSwitch) {
    Panel p;
    p.inputs.strike = true;
    p.run();
    EXPECT_FALSE(p.shows("Strike from left"));  // a vertical strike
    p.inputs.strike_horizontal = true;
    p.inputs.strike_row_enabled = true;
    // The row names the direction held by the core, -1 for from right. A click only leaves a
    // request for 1 in the state and does not change the core.
    p.core.controls.slots[0].strike_direction = -1;
    p.run();
    EXPECT_TRUE(p.shows("Strike direction: from right"));
    ASSERT_TRUE(p.click({"Strike from left"}));
    EXPECT_EQ(p.state.strike_direction_request, 1);
    ASSERT_TRUE(p.click({"Choose target on map"}));
    EXPECT_TRUE(p.state.map_pick_armed);
    // Classic controls take the map switch off the panel and show a hint in its place.
    p.state.classic_controls = true;
    p.run();
    EXPECT_FALSE(p.shows(kChooseOnMapText));
    EXPECT_TRUE(p.shows(kClassicTargetHint));
}

TEST(StripPopups, MotionAndVisualDetailChoices) {
    Clicker c;
    bool follow = true, smooth = true, reduce = false;
    std::uint8_t rate = 3;
    VisualDetail detail{0, 3};
    std::optional<std::uint8_t> match_default;
    // Everything is captured by reference, so a choice made in one pass is what the next pass
    // draws.
    c.draw = [&](ui::Ui& ui) {
        motion_options_popup(ui, follow, smooth, reduce, rate);
        visual_detail_popup(ui, ui::Id::from_text(kVisualDetailKey), visual_detail_text(detail), detail,
                            match_default);
    };
    c.run();
    EXPECT_TRUE(c.shows("240 Hz"));
    EXPECT_TRUE(c.shows("Minimal visuals"));
    ASSERT_TRUE(c.click({"Reduced motion"}));
    EXPECT_TRUE(reduce);
    // The first click opens the list of rates, which is drawn in that same pass, so its entries
    // can be clicked next. The stored rate is an index: 3 reads 240 Hz and 0 reads 60 Hz.
    ASSERT_TRUE(c.click({"240 Hz"}));
    ASSERT_TRUE(c.click({"60 Hz"}));
    EXPECT_EQ(rate, 0);
    c.run();
    ASSERT_TRUE(c.click({"Minimal visuals"}));
    // Levels are stored from 0, so Detail 4 is level 3. The choice also sets the flag, which was 0
    // while the text read Minimal visuals.
    ASSERT_TRUE(c.click({"Detail 4"}));
    EXPECT_EQ(detail.flag, 1u);
    EXPECT_EQ(detail.level, 3u);
    // The label is worked out before the popup handles the click, so the new text needs one more
    // pass to show.
    c.run();
    EXPECT_TRUE(c.shows("Detail 4"));
    match_default = 2;
    detail = {1, 2};
    c.run();
    ASSERT_TRUE(c.click({"Detail 3"}));
    EXPECT_TRUE(c.shows("Match default"));
}

// The windowed frame with the Teleport selected: "Use world target" becomes
// the frame's pick, carrying the point the clicked-target check returned.
TEST(ToolPanel, UseWorldTargetBecomesTheFramePick) {
    testing::WorldFixture f;
    engine::MatchCore& core = f.core;
    core.terrain = engine::TerrainPlanes::blank(64, 32);
    const std::size_t slot = sim::actor_slot(1, 1);
    f.team(1);
    f.kelbo(slot, 20, 10);
    f.sprite(0);  // the kelbo's pose
    // The turn, the active and selected slot, the descriptor that points at weapon 0 and the
    // team's stock of one together make the Teleport the current weapon of the kelbo to move.
    core.state.turn.set_active(sim::TurnOwner{1, 1});
    core.state.turn.phase = sim::turn_phase::kActive;
    core.weapons.resize(1);
    core.weapons[0].weapon_number = kTeleportKind;
    core.controls.slots[slot].active = true;
    core.controls.slots[slot].current_selection = true;
    core.controls.slots[slot].descriptor = 0;
    core.controls.teams[0].stock[0] = 1;
    MatchPresentation& p = f.p;
    p.terrain_width = 64;
    p.terrain_height = 32;
    p.terrain_picture.assign(64 * 32 * 4, 200);
    // A theme that failed to load does not stop the frame: the outcomes below still hold a value.
    p.theme_records = std::string("no theme in this test");
    MatchFrameInputs inputs;
    inputs.targeting_switch = true;
    int checks = 0;
    // The check moves the point one pixel to the right, so the test can tell the point that was
    // returned from the one that was asked about.
    inputs.target_check = [&](WorldPoint point, bool teleport, bool) -> std::optional<WorldPoint> {
        ++checks;
        EXPECT_TRUE(teleport);
        return WorldPoint{point.x + kPixel, point.y};
    };
    Clicker c;
    std::vector<MatchFrameOutcome> outcomes;
    c.draw = [&](ui::Ui& ui) {
        outcomes.push_back(present_match_frame(p, ui, core, engine::TurnStatus{}, inputs));
    };
    c.run();
    ASSERT_TRUE(outcomes.back()) << outcomes.back().error();
    EXPECT_EQ(p.targeting.target_x, 32);  // a new kelbo starts at the terrain's centre
    ASSERT_TRUE(c.click({kUseWorldTargetText}));
    ASSERT_TRUE(outcomes.back()) << outcomes.back().error();
    // The target began at the centre, 64 / 2 = 32 and 32 / 2 = 16, and the check made it 33, 16.
    // That point goes into both the pick and the targeting state. The count of one shows that
    // drawing alone does not call the check.
    EXPECT_EQ(*outcomes.back(), (FramePick{1, {33 * kPixel, 16 * kPixel}}));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(p.targeting.target_x, 33);
    // A pick belongs to the frame of its click. The next frame, without events, returns an empty
    // one, so the same target is not used twice.
    c.run();
    EXPECT_EQ(*outcomes.back(), FramePick{});

    // Immersive: no panel, classic controls forced on, the flag still kept.
    c.ctx.with_typed_values([](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kImmersiveMatchKey), true); });
    c.run();
    ASSERT_TRUE(outcomes.back()) << outcomes.back().error();
    EXPECT_FALSE(c.shows(kUseWorldTargetText));
    EXPECT_TRUE(p.targeting.classic_controls);
    EXPECT_TRUE(p.targeting.targeting_weapon);
}

TEST(StripPopups, TheTimingLineWaitsForBothFigures) {
    Clicker c;
    FrameState frame;
    std::optional<std::array<double, 2>> timing;
    c.draw = [&](ui::Ui& ui) { strip_status_notes(ui, frame, timing); };
    // The whole line has to match, with its arrows and spacing, and both figures are printed with
    // two decimals: 1.5 reads 1.50.
    const std::string_view line = "Input → work 1.50 ms · work → frame 2.25 ms (CPU; excludes GPU/display)";
    c.run();
    EXPECT_FALSE(c.shows(line));
    EXPECT_TRUE(c.shows("Smooth motion"));
    timing = std::array<double, 2>{1.5, 2.25};
    frame.camera_note = "the view was kept";
    c.run();
    EXPECT_TRUE(c.shows(line));
    EXPECT_TRUE(c.shows("Camera framing retained: the view was kept"));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
