// The round supplies panel: nothing without supplies, the preview's text in
// its place, the header and the rule lines once opened, and each team's
// weapon lines by what a next round would show.
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/results/round_supplies_panel.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/results/supply_preview.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::results {
namespace {

// Each word starts at its default, so only the supply rules differ from a plain scheme. The values
// 40, 60 and 30 are unlike each other, so swapped words would show in the panel's rule line.
std::vector<std::uint8_t> supply_options() {
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    words[22] = 1;   // stockpiling
    words[23] = 40;  // crate chance
    words[24] = 60;  // intelligent crates
    words[25] = 30;  // crate health difference
    words[27] = 0;   // secret weapons
    return testkit::optfile(words);
}

// Draws the panel of a desktop shell frame by frame and finds its texts and controls through the
// accessibility nodes of the latest frame. A test sets up supplies, draws a frame, then looks up
// or clicks nodes.
struct PanelRig {
    // Must stay declared before the shell, whose initializer calls environment() on it.
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell = std::make_unique<desktop::DesktopShell>(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    ui::Context ctx;
    ui::FrameOutput last;

    // The lookups below dereference the accessibility update of the last frame, so accessibility
    // has to be on before the first frame is drawn.
    PanelRig() { ctx.set_accessibility_active(true); }
    // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void set_up_supplies() {
        shell::Shell& s = shell->shell;
        ASSERT_TRUE(s.enter(0));
        ASSERT_TRUE(s.hotseat());
        ASSERT_TRUE(s.import_options(supply_options()));
        testkit::WepFile weapons;
        for (auto& row : weapons.rows) row.fill(2);
        ASSERT_TRUE(s.import_weapons(testkit::wepfile(weapons)));
        // Each selector is a position in the team pool, and -1 leaves its slot empty. Red and Blue
        // take the first two slots.
        ASSERT_TRUE(s.import_teams(testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}}),
                                   {0, 1, -1, -1, -1, -1}));
    }
    // Replaces the previous output, so a node pointer obtained earlier must not be used after this
    // call.
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        // The height of 4000 gives the opened panel room for its long list of weapon lines.
        raw.screen_rect = {{0, 0}, {800, 4000}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { round_supplies_panel(u, *shell); });
    }
    // Returns null when neither pass matches, which the tests use to prove that a text is not
    // drawn. The pointer refers into the last output. A frame must have been drawn before.
    const ui::AccessNode* node(std::string_view label) const {
        // A control by its name first, else a text by what it reads.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.value == label) return &n;
        return nullptr;
    }
    std::size_t node_count() const { return last.accessibility_update->nodes.size(); }
    // Needs a drawn frame that contains the label. The position is copied out of the node first,
    // because the frames drawn below replace the output it belongs to.
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n && n->bounds) << label;
        // A point 4 units inside the top left corner, so the press lands on the control and not on
        // its edge.
        const ui::Pos2 p{static_cast<float>(n->bounds->left + 4), static_cast<float>(n->bounds->top + 4)};
        // The press and the release go into separate frames, with the pointer moved over the
        // control before it is pressed.
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
};

TEST(RoundSuppliesPanel, DrawsNothingWithoutSuppliesAndThePreviewsTextForAMismatch) {
    PanelRig r;
    r.frame();
    // The node count of a frame drawn without supplies is the baseline. An equal count later shows
    // that the panel added nothing at all, not merely that its header is missing.
    const std::size_t empty = r.node_count();
    ASSERT_NO_FATAL_FAILURE(r.set_up_supplies());
    r.shell->shell.option_bytes.reset();  // no options: no supplies at all
    r.frame();
    EXPECT_EQ(r.node_count(), empty);
    EXPECT_EQ(r.node("Supplies for this setup"), nullptr);

    PanelRig m;
    ASSERT_NO_FATAL_FAILURE(m.set_up_supplies());
    // The selectors still name two teams while the draft has one. The panel then shows the
    // mismatch text in place of the header, so there is nothing to open.
    m.shell->shell.state.draft.teams.pop_back();  // two selected, one in the draft
    m.frame();
    EXPECT_NE(m.node(kSupplySlotMismatch), nullptr);
    EXPECT_EQ(m.node("Supplies for this setup"), nullptr);
}

TEST(RoundSuppliesPanel, TheHeaderOpensTheRulesAndEachTeamsPreparedCounts) {
    PanelRig r;
    ASSERT_NO_FATAL_FAILURE(r.set_up_supplies());
    r.frame();
    ASSERT_NE(r.node("Supplies for this setup"), nullptr);
    EXPECT_EQ(r.node("Stockpiling: on"), nullptr);  // closed at first
    ASSERT_NO_FATAL_FAILURE(r.click("Supplies for this setup"));
    // One more frame after the release, so the lines are looked up in a frame that began with the
    // panel already open.
    r.frame();
    // The numbers trace back to supply_options(): words 23, 24 and 25 give 40%, 60% and 30, word
    // 22 turns stockpiling on and word 27 leaves secret weapons off.
    for (std::string_view line :
         {"Stockpiling: on", "Next rounds add the weapon scheme to remaining supplies.",
          "Crates follow the selected crate settings.",
          "Crate chance: 40% · Intelligent crates: 60% · Health difference: 30", "Secret weapons: off", "Red", "Blue"})
        EXPECT_NE(r.node(line), nullptr) << line;
    // Every row of the scheme stocks 2: the prepared count of a team's first weapon.
    EXPECT_NE(r.node("Zivirod: 2"), nullptr);
    // The same header closes the panel again, and its rule lines leave the output.
    ASSERT_NO_FATAL_FAILURE(r.click("Supplies for this setup"));
    r.frame();
    EXPECT_EQ(r.node("Stockpiling: on"), nullptr);
}

TEST(RoundSuppliesPanel, WeaponLinesFollowTheCountsAndWhetherANextRoundIsShown) {
    TeamSupply team;
    team.name = "Red";
    // Weapon 3 keeps a starting count of 0, so it has no line until a remaining count is given
    // further down.
    team.starting[1] = 0xFF;  // -1: unlimited
    team.starting[2] = 5;
    // Counts and weapon slots share their index, so the expected names are read from the slot
    // table at 1, 2 and 3.
    const std::string first = std::string(formats::game_weapon_slots()[1].long_name);
    const std::string second = std::string(formats::game_weapon_slots()[2].long_name);
    const std::string third = std::string(formats::game_weapon_slots()[3].long_name);
    EXPECT_EQ(team_supply_lines(team, true), (std::vector<std::string>{first + ": Unlimited", second + ": 5"}));
    // No remaining counts and no next round: nothing to show.
    EXPECT_TRUE(team_supply_lines(team, false).empty());

    // The new row starts at zero, which is why the first weapon is expected with "remaining 0".
    team.carried.emplace();
    (*team.carried)[2] = 1;
    (*team.carried)[3] = 3;  // prepared 0, remaining 3: still a line
    EXPECT_EQ(team_supply_lines(team, true),
              (std::vector<std::string>{first + ": remaining 0; prepared Unlimited", second + ": remaining 1; prepared 5",
                                        third + ": remaining 3; prepared 0"}));
    // Without a next round only the remaining counts matter. The first weapon has none left and
    // drops out despite its unlimited prepared count, and the word "remaining" is left off.
    EXPECT_EQ(team_supply_lines(team, false), (std::vector<std::string>{second + ": 1", third + ": 3"}));

    // The second argument decides first: when false, the header speaks of this setup whatever the
    // preview says. When true, next_round_possible chooses between the next round and the
    // remaining supplies.
    SupplyPreview p;
    p.next_round_possible = true;
    EXPECT_EQ(round_supplies_header(p, false), "Supplies for this setup");
    EXPECT_EQ(round_supplies_header(p, true), "Supplies for the next round");
    p.next_round_possible = false;
    EXPECT_EQ(round_supplies_header(p, true), "Remaining round supplies");
    EXPECT_EQ(round_supplies_header(p, false), "Supplies for this setup");
}

}  // namespace
}  // namespace kx::client::results
