// The saved-team list of the setup dialog: icons by difficulty band,
// statistics cells, what a click does (a seventh team refused, nothing while
// a data operation runs, "Create new team" opening the editor), the help line
// and the team name field.
#include "kx/client/setup/setup_team_list.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/menu_panel_install.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/formats/team.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::setup {
namespace {

using Slots = team_import::TeamSelectors;

// Shared by the list rig and by the bare name field test. The list's column widths add up to 498,
// so the whole table fits in the 800 width.
constexpr ui::Rect kScreen{{0, 0}, {800, 600}};

// Builds a pool whose record i is named "T" plus i, so a test can address a row by its position.
// The cast keeps the bit pattern of a negative difficulty: -1 is stored as 0xFFFFFFFF and must
// come back as negative.
std::vector<std::uint8_t> pool(const std::vector<std::int32_t>& difficulties) {
    std::vector<testkit::TeamRecordFields> records;
    for (std::size_t i = 0; i < difficulties.size(); ++i) {
        testkit::TeamRecordFields f;
        f.team_name = "T" + std::to_string(i);
        f.cpu_word = static_cast<std::uint32_t>(difficulties[i]);
        records.push_back(f);
    }
    return testkit::write_team_pool(records);
}

// Runs the list alone in a UI context over a real shell, with no storage. Tests find widgets by
// accessibility label. A node pointer points into `last`, so it must not be used after the next
// frame() replaces that output.
struct ListRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    std::optional<std::string> help;
    double time = 0.0;

    explicit ListRig(const std::vector<std::int32_t>& difficulties, bool icons = true) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        ctx.set_accessibility_active(true);
        frontend_menu::MenuAssets assets;
        // Without this sheet the editor icons stay unset, which lets a test run the list with no
        // icon image at all. The pixels are blank, 160 x 16 x 4 = 10240 bytes, since no test looks
        // at the picture itself.
        if (icons)
            assets.editor_icons =
                std::vector<frontend_menu::MenuImage>{{std::vector<std::uint8_t>(160 * 16 * 4, 0), 244, 160, 16}};
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
        // The order matters: the shell has to reach the setup page before it takes a team pool.
        // These are EXPECT checks because the fatal ASSERT forms cannot be used in a constructor.
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        EXPECT_TRUE(shell->shell.import_teams(pool(difficulties), team_import::kNoTeams));
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = kScreen;
        raw.time = time += 0.02;
        raw.events = std::move(events);
        // Cleared on every frame, so after the call `help` holds only what this frame's list wrote
        // and never text left from an earlier hover.
        help.reset();
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // The rows are read from the shell afresh each frame and before the list handles
            // input. A selection changed by a click therefore shows in the labels one frame later.
            std::vector<SetupTeamRow> rows;
            for (const auto& e : desktop::checked_team_pool_names(*shell))
                rows.push_back({e.name, e.index, e.selected, e.control});
            SetupTeamList list;
            list.rows = rows;
            list.column_widths = {120, 50, 50, 50, 50, 50, 60, 68};
            list.help_line = &help;
            // Relies on the constructor's import having succeeded; the pool optional is
            // dereferenced unchecked.
            list.pool = *shell->shell.team_pool;
            setup_team_list(*shell, list, u);
        });
    }
    // Needs at least one frame() beforehand, since the update is dereferenced without a check.
    // Returns the first node with exactly this label, or null.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    void hover(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        const ui::Pos2 p{static_cast<float>(n->bounds->left) + 6.0f,
                         static_cast<float>(n->bounds->top + n->bounds->bottom) / 2.0f};
        frame({ui::Event::pointer_moved(p)});
    }
    // Presses and releases in separate frames. A missing label fails the test, but the ASSERT only
    // leaves this helper, so the calling test carries on.
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        const ui::Pos2 p{static_cast<float>(n->bounds->left) + 6.0f,
                         static_cast<float>(n->bounds->top + n->bounds->bottom) / 2.0f};
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
        // One more frame without input, so that `last` reflects the click's effect, such as "Add
        // team T3" having become "Remove team T3".
        frame();
    }
    // The description of the icon node beside a team row.
    std::optional<std::string> icon_description(std::string_view row) const {
        const ui::AccessNode* team = node(row);
        if (team == nullptr) return std::nullopt;
        // The icon has no label of its own, so it is found as an unlabelled image whose top edge
        // equals the row's exactly. A layout that offsets the two by any amount makes this return
        // nothing.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.description && n.bounds && n.bounds->top == team->bounds->top &&
                n.role == ui::Role::Image)
                return n.description;
        return std::nullopt;
    }
};

TEST(SetupTeamList, IconsFollowTheDifficultyBands) {
    // Both sides of each band edge are covered: 33 and 34, 66 and 67, as well as 0 apart from 1. A
    // negative value has no icon index.
    const std::vector<std::pair<std::int32_t, std::optional<std::uint32_t>>> cases{
        {0, 0}, {1, 1}, {33, 1}, {34, 2}, {50, 2}, {66, 2}, {67, 3}, {100, 3}, {-1, std::nullopt}};
    for (const auto& [difficulty, icon] : cases) EXPECT_EQ(team_list_icon(difficulty), icon) << difficulty;
    ListRig r({0, 50, -1});
    r.frame();
    EXPECT_EQ(r.icon_description("Add team T0"),
              "Human-controlled team. The original human controller icon is shown when available.");
    EXPECT_EQ(r.icon_description("Add team T1"),
              "Computer-controlled team. The original difficulty-band icon is shown when available.");
    // Although -1 maps to no icon index, the row must still carry a described image node.
    EXPECT_EQ(r.icon_description("Add team T2"),
              "Unsupported negative computer difficulty. No original controller icon is inferred; stored value is "
              "retained.");
}

TEST(SetupTeamList, StatisticsShowADotOnlyForANeverPlayedZero) {
    std::vector<std::uint8_t> record(formats::kTeamRecordSize, 0);
    const auto text = [&](std::size_t column) { return team_statistics_text(record, column); };
    // `text` captures the record by reference, so the stores below change what it returns. Column
    // 0 is left out of the loop.
    for (std::size_t c = 1; c < kTeamListColumns; ++c) EXPECT_EQ(text(c), ".") << c;
    base::store_u32le(record.data() + team_library::kPlayedOffset, 3);
    base::store_u32le(record.data() + team_library::kDifferenceOffset, static_cast<std::uint32_t>(-4));
    EXPECT_EQ(text(1), "3");
    // The difference from the loop above: column 2 is still zero, but with 3 played it is a real
    // result and prints as "0" instead of a dot.
    EXPECT_EQ(text(2), "0");
    // The difference was stored as the unsigned pattern of -4 and has to be read back as signed.
    EXPECT_EQ(text(6), "-4");
    // The cells carry the team and column in their names.
    ListRig r({0});
    r.frame();
    const ui::AccessNode* played = r.node("Saved team T0: Played");
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->value, ".");
    EXPECT_EQ(played->description,
              "Read-only saved competition history. Credits remain owned by accepted result transactions.");
}

TEST(SetupTeamList, AClickAddsOrRemovesAndASeventhTeamIsRefused) {
    ListRig r({0, 0, 0, 0, 0, 0, 0});
    r.frame();
    r.click("Add team T3");
    // Slots hold pool indices, not names: the fourth team lands in the first slot as 3, and -1
    // marks an empty slot.
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{3, -1, -1, -1, -1, -1}));
    const ui::AccessNode* added = r.node("Remove team T3");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->toggled, true);
    r.click("Remove team T3");
    EXPECT_EQ(r.shell->shell.team_selectors, team_import::kNoTeams);

    // Fills all six slots directly through the shell; the frame after it redraws the rows before
    // the seventh team is clicked.
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, 2, 3, 4, 5}));
    r.frame();
    r.click("Add team T6");
    EXPECT_EQ(r.shell->shell.team_selectors, (Slots{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(r.shell->setup_notice, "All six team slots are occupied. Remove a team first.");
}

TEST(SetupTeamList, WhileADataOperationRunsClicksDoNothing) {
    ListRig r({0, 0});
    // Only the flag is set, no job is started. The clicks below still need their nodes to exist,
    // so the rows must stay listed while disabled.
    r.shell->data_job_running = true;
    r.frame();
    EXPECT_TRUE(r.node("Add team T0")->disabled);
    r.click("Add team T0");
    r.click("Create new team");
    EXPECT_EQ(r.shell->shell.team_selectors, team_import::kNoTeams);
    // An accepted click on "Create new team" would have moved the page to SetupEditor.
    EXPECT_EQ(r.shell->shell.page, desktop::ShellPage::Setup);
}

TEST(SetupTeamList, CreateNewTeamOpensTheEditorAndRowsExplainThemselves) {
    ListRig r({0, 0}, false);
    r.frame();
    r.hover("Add team T1");
    EXPECT_EQ(r.help, "Click T1 to add it. Right click or F2 edits it. Column headers sort the saved team history.");
    r.hover("Create new team");
    EXPECT_EQ(r.help, "Create a team using the retained team editor. Cancel leaves the current setup intact.");
    r.click("Create new team");
    EXPECT_EQ(r.shell->shell.page, desktop::ShellPage::SetupEditor) << r.shell->setup_notice;
}

TEST(TeamNameField, EditsInPlaceAndNamesItsField) {
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    std::string name = "Old";
    const ui::Rect rect = ui::Rect::from_min_size({10, 10}, {160, 20});
    const auto frame = [&](std::vector<ui::Event> events, bool enabled) {
        ui::RawInput raw;
        raw.screen_rect = kScreen;
        raw.events = std::move(events);
        return ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            (void)team_name_field(u, rect, "original-team-name", "Team name (up to 16 bytes)", name, 16, enabled);
        });
    };
    // The centre is x = 90, to the right of the short text "Old", so the click puts the cursor at
    // its end and "er" gives "Older".
    const ui::Pos2 inside = rect.center();
    (void)frame({ui::Event::pointer_moved(inside), ui::Event::button(inside, ui::PointerButton::Primary, true)}, true);
    (void)frame({ui::Event::button(inside, ui::PointerButton::Primary, false)}, true);
    (void)frame({ui::Event{ui::Event::Text{"er"}}}, true);
    EXPECT_EQ(name, "Older");
    // The field was being edited a frame earlier, yet once disabled it must drop typed text. The
    // same output then shows that it keeps its accessible name while disabled.
    const ui::FrameOutput out = frame({ui::Event{ui::Event::Text{"!"}}}, false);
    EXPECT_EQ(name, "Older");
    bool named = false;
    for (const auto& [id, n] : out.accessibility_update->nodes)
        named = named || n.label == "Team name (up to 16 bytes)";
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace kx::client::setup
