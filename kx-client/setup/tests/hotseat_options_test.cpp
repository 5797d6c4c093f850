// The hotseat options panel through frames of the toolkit (the revivo
// bounds by team count, the quick rules, Start match's state and its status
// line), the original-look scheme chooser without a menu bundle and on the
// setup page (choose a scheme, then Start match begins the preparation), and
// the selected teams' library ids with ties.
#include "kx/client/setup/hotseat_options.hpp"

#include <iostream>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::setup {
namespace {

using desktop::DesktopShell;

// Every caller passes only a name, so the records built here share the CPU word 100 and differ in
// their names alone.
testkit::TeamRecordFields team(std::string name, std::uint32_t cpu = 100) {
    testkit::TeamRecordFields t;
    t.team_name = std::move(name);
    t.cpu_word = cpu;
    return t;
}

// A shell on the local setup with a pool of six computer teams, drawn in
// frames of its own context.
struct PanelRig {
    // Members are destroyed in reverse order, so the shell goes before the rig and before this
    // folder, which may hold the game files its data directory was opened on.
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    double time = 0.0;

    // With engine set, the shell is built with match play, which the tests that press an enabled
    // Start match need. The checks here are EXPECT because gtest's ASSERT returns from the
    // function in a way a constructor does not allow; a failed step is reported and the test runs
    // on.
    explicit PanelRig(bool engine = false) {
        auto env = rig.environment(std::unexpected(std::string("none")), {}, {});
        shell = engine ? DesktopShell::new_with_normal_match(std::nullopt, std::move(env))
                       : std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        // node() and click() read the accessibility tree of the last frame, so it has to be
        // switched on before anything is drawn.
        ctx.set_accessibility_active(true);
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        std::vector<testkit::TeamRecordFields> pool;
        for (int i = 0; i < 6; ++i) pool.push_back(team("T" + std::to_string(i)));
        // The pool is loaded with no slot filled; each test that needs teams selects them itself.
        EXPECT_TRUE(shell->shell.import_teams(testkit::write_team_pool(pool), team_import::kNoTeams));
        shell->setup_notice.clear();
    }
    // A failed ASSERT in this helper returns from the helper only, so the calling test still
    // continues.
    void adopt_sample_data() {
        ASSERT_TRUE(testkit::write_sample_data(dir / "game"));
        auto directory = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
        ASSERT_TRUE(directory);
        shell->data_directory = *directory;
    }
    // Each call replaces last, so a node pointer obtained earlier must not be used after another
    // frame.
    void frame(const std::function<void(ui::Ui&)>& body, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {800, 1200}};
        // The clock steps before it is read: the first frame runs at 0.02, the second at 0.04, so
        // time always moves forward between press and release.
        raw.time = time += 0.02;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), body);
    }
    void panel(std::vector<ui::Event> events = {}) {
        frame([&](ui::Ui& u) { hotseat_options_panel(*shell, u); }, std::move(events));
    }
    // Labels are searched in a full first pass, and values only on nodes without a label. A combo
    // box labelled "Option scheme" with the value "Revivo.opt" is therefore never returned for
    // "Revivo.opt", which leaves that text to the entry in its open list. At least one frame must
    // have been drawn.
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return &n;
        return nullptr;
    }
    // Presses and releases the pointer on the node, then draws once more.
    void click(std::string_view label, const std::function<void(ui::Ui&)>& body) {
        const ui::AccessNode* n = node(label);
        // When the node is missing, the whole tree is printed before the assertion fails, to show
        // which texts were there.
        if (n == nullptr)
            for (const auto& [id, a] : last.accessibility_update->nodes)
                std::cerr << "node: " << a.label.value_or("-") << " / " << a.value.value_or("-") << "\n";
        ASSERT_NE(n, nullptr) << label;
        // The point is copied out, 4 units inside the top left corner, because the next frame
        // invalidates n.
        const ui::Pos2 p{static_cast<float>(n->bounds->left) + 4, static_cast<float>(n->bounds->top) + 4};
        // Press and release go into separate frames, and the third, without events, shows what the
        // click changed.
        frame(body, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame(body, {ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame(body);
    }
};

TEST(HotseatOptionsPanel, RevivoFieldsFollowTheTeamCountsBounds) {
    struct Case {
        std::size_t teams;
        std::uint8_t limit;
    };
    // In these cases the limit equals 18 divided by the team count, rounded down and capped at 8:
    // four teams give 4, two give 8 rather than 9. Each case gets a new rig, so no lowered value
    // carries over.
    for (const Case c : {Case{1, 8}, Case{2, 8}, Case{3, 6}, Case{4, 4}, Case{5, 3}, Case{6, 3}}) {
        PanelRig r;
        team_import::TeamSelectors slots = team_import::kNoTeams;
        for (std::size_t k = 0; k < c.teams; ++k) slots[k] = static_cast<std::int32_t>(k);
        ASSERT_TRUE(r.shell->shell.select_imported_teams(slots));
        // 9 lies above every limit in the table, so a drawn field has to lower it, while an
        // untouched slot is recognised by still holding 9.
        r.shell->match_options.revivo_per_team = {9, 9, 9, 9, 9, 9};
        r.panel();
        for (std::size_t k = 0; k < 6; ++k) {
            const std::uint8_t want = k < c.teams ? c.limit : 9;  // empty slots get no field
            EXPECT_EQ(r.shell->match_options.revivo_per_team[k], want) << c.teams << " teams, slot " << k;
        }
        // Labels count from 1, so with two teams this looks for "Team 3 revivo", the first slot
        // that should have no field.
        EXPECT_EQ(r.node(fmt::format("Team {} revivo", c.teams + 1)), nullptr);
    }
}

TEST(HotseatOptionsPanel, QuickMatchRulesConfirmWithTheirHealth) {
    PanelRig r;
    const auto body = [&](ui::Ui& u) { hotseat_options_panel(*r.shell, u); };
    r.panel();
    r.click("Use quick match rules", body);
    // The argument 1 matches the "1 health" in the status text below; the whole option block is
    // compared, not just the health.
    auto expected = hotseat_match::configuration::SupportedMatchOptions::preview_rules(1);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(r.shell->shell.option_bytes);
    EXPECT_TRUE(std::ranges::equal(*r.shell->shell.option_bytes, expected->bytes()));
    EXPECT_EQ(r.shell->frontend.hub.quick_status,
              "Preview rules selected: 1 health, 60-second turns, calm wind, 30-minute round, no water rise or "
              "energy reduction.");
    EXPECT_TRUE(r.shell->frontend.hub.match_settings_message.empty());
}

TEST(HotseatOptionsPanel, StartMatchWaitsForLoadsPreparationsAndMatchPlay) {
    PanelRig r(true);
    r.shell->bank_panel.library_ready = true;
    // The baseline: with match play and the library ready the start is enabled, even though no
    // team is selected. Each case below then changes one thing, so a refusal can only come from
    // that change.
    EXPECT_TRUE(hotseat_start_enabled(*r.shell));
    struct Case {
        const char* name;
        std::function<void(DesktopShell&)> change;
    };
    const std::vector<Case> cases{
        {"a scheme or terrain load", [](DesktopShell& s) { s.data_job_running = true; }},
        {"a cancelling preparation",
         [](DesktopShell& s) {
             // A preparation that has been asked to cancel still occupies the slot, and that alone
             // must hold back a new start.
             s.match_preparation.emplace();
             s.match_preparation->request_cancel();
         }},
        {"the bank library", [](DesktopShell& s) { s.bank_panel.library_ready = false; }},
        {"no match play", [](DesktopShell& s) { s.match_engine.reset(); }},
    };
    for (const Case& c : cases) {
        PanelRig p(true);
        p.shell->bank_panel.library_ready = true;
        c.change(*p.shell);
        EXPECT_FALSE(hotseat_start_enabled(*p.shell)) << c.name;
    }
    // Without match play the panel says so under its button.
    PanelRig none;
    none.shell->bank_panel.library_ready = true;
    none.panel();
    EXPECT_NE(none.node(kNoMatchPlay), nullptr);
    const ui::AccessNode* start = none.node("Start match");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->disabled);
}

TEST(HotseatOptionsPanel, AFailedStartShowsALiveStatusLine) {
    PanelRig r(true);
    r.shell->bank_panel.library_ready = true;
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, -1, -1, -1, -1}));
    const auto body = [&](ui::Ui& u) { hotseat_options_panel(*r.shell, u); };
    r.panel();
    // The page changes after the first frame, but the body draws the panel directly, so the button
    // is still there to press and the refusal comes from the start itself.
    r.shell->shell.page = desktop::ShellPage::Home;  // the start is refused off the setup
    r.click("Start match", body);
    const std::string failure = r.shell->frontend.hub.match_settings_message;
    EXPECT_EQ(failure, "Finish loading and open local hotseat setup first.");
    const ui::AccessNode* status = r.node(failure);
    ASSERT_NE(status, nullptr);
    // A polite live region lets a screen reader announce the failure without interrupting what it
    // is reading.
    EXPECT_EQ(status->live, ui::Live::Polite);
}

TEST(OriginalSchemeChooser, WithoutAMenuBundleTheCaptionsFallBack) {
    PanelRig r;
    r.adopt_sample_data();
    std::optional<std::string> help;
    // No menu panel was installed and the layout gets no bundle either, so the captions have to
    // come from the fallback. Nothing is clicked: the values are what the boxes show on their
    // first frame.
    r.frame([&](ui::Ui& u) {
        const frontend::SetupLayout layout{frontend::Layout(std::nullopt, {0, 0}), {0, 0}, false};
        original_scheme_chooser(*r.shell, u, layout, kOptionSchemeKind, help);
        original_scheme_chooser(*r.shell, u, layout, kWeaponSchemeKind, help);
    });
    const ui::AccessNode* options = r.node("Option scheme");
    const ui::AccessNode* weapons = r.node("Weapon scheme");
    ASSERT_NE(options, nullptr);
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(options->value, "Revivo.opt");
    EXPECT_EQ(weapons->value, "Revivo.wep");
}

TEST(LibraryTeamIds, ThePoolPositionFirstThenOnlyASingleEqualTeam) {
    PanelRig r;
    const auto a = testkit::write_team_record(team("A"));
    const auto b = testkit::write_team_record(team("B"));
    const auto c = testkit::write_team_record(team("C"));
    team_library::TeamLibrary library;
    // A goes in twice on purpose, and the library accepts the duplicate under a new identity; this
    // makes the tie.
    for (const auto& record : {a, b, a}) {
        team_library::TeamRecord copy{};
        std::copy(record.begin(), record.end(), copy.begin());
        ASSERT_TRUE(library.insert(copy));  // identities 1, 2, 3
    }
    r.shell->team_panel.editor = team_library::TeamEditor(library);
    std::vector<std::uint8_t> pool;
    for (const auto& record : {b, a, c}) pool.insert(pool.end(), record.begin(), record.end());
    ASSERT_TRUE(r.shell->shell.import_teams(pool, team_import::kNoTeams));
    // Slot by slot: B found once (2); A at pool 1 is tied between 1 and 3
    // and its position holds B: skipped; C is not in the library. With A at
    // pool 0 it is found at its own position despite the tie.
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, 2, -1, -1, -1}));
    // Skipped slots leave no placeholder, so three filled slots yield one id.
    EXPECT_EQ(library_team_id_for_slot(*r.shell), (std::vector<std::uint64_t>{2}));
    std::vector<std::uint8_t> first_a;
    for (const auto& record : {a, b}) first_a.insert(first_a.end(), record.begin(), record.end());
    // Slot 0 takes B from pool 1 and slot 1 takes A from pool 0, so the result {2, 1} follows the
    // slots, not the pool.
    ASSERT_TRUE(r.shell->shell.import_teams(first_a, {1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(library_team_id_for_slot(*r.shell), (std::vector<std::uint64_t>{2, 1}));
}

// The original-look road: the setup page drawn by the frame router with the
// sample folder, both schemes chosen in their combo boxes, then Start match.
class ReadyPages final : public frontend::FramePages {
public:
    // Returns a fixed 1 and leaves the shell alone, so the test's own teams and options stay as it
    // sets them.
    std::optional<std::uint8_t> restore_last_setup(DesktopShell&) override { return 1; }
};

frontend_menu::MenuImage image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    // Four zero bytes per pixel, so 40 by 30 takes 4800 bytes. Widening w first keeps the product
    // out of int arithmetic.
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

TEST(OriginalSchemeChooser, ChoosingBothSchemesLetsStartMatchBeginThePreparation) {
    PanelRig r(true);
    r.adopt_sample_data();
    r.shell->frontend.pages = std::make_shared<ReadyPages>();
    r.shell->frontend.built_for = {r.shell->data_directory,
                                   r.shell->folder_choice_count};  // no folder change to rebuild
    frontend_menu::MenuAssets assets;
    assets.images = {image(227, 40, 30), image(248, 4, 4),   image(451, 80, 25), image(452, 80, 25),
                     image(235, 70, 88), image(236, 70, 88), image(237, 70, 88)};
    frontend::install_menu_panel(*r.shell, r.ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                 "ready");
    ASSERT_TRUE(r.shell->shell.select_imported_teams({0, 1, -1, -1, -1, -1}));
    r.shell->match_options.revivo_per_team = {2, 2, 0, 0, 0, 0};
    // Cleared so that the option bytes asserted further down must come from a scheme loaded in
    // this test.
    r.shell->shell.option_bytes.reset();
    const auto page = [&](ui::Ui& u) { frontend::draw_frontend_frame(*r.shell, u); };
    // The boxes' own schemes load first; then each is chosen again.
    for (int i = 0; i < 4; ++i) {
        r.frame(page);
        desktop::testing::wait_for_job(*r.shell, r.ctx);
    }
    for (const std::string_view caption : {"Option scheme", "Weapon scheme"}) {
        r.click(caption, page);
        // The first click opened the list; this one picks its entry.
        r.click(caption == "Option scheme" ? "Revivo.opt" : "Revivo.wep", page);
        ui::Context ctx;
        desktop::testing::wait_for_job(*r.shell, ctx);
        // Redrawn after the load, so the next click finds its node in an up-to-date tree.
        r.frame(page);
    }
    ASSERT_TRUE(r.shell->shell.option_bytes) << r.shell->data_notice;
    ASSERT_TRUE(r.shell->shell.weapon_scheme) << r.shell->data_notice;
    r.click("Start match", page);
    EXPECT_EQ(r.shell->frontend.setup.start_notice, "");
    // Either state counts, since the preparation may already have turned into a running match
    // during the frames click() draws.
    EXPECT_TRUE(r.shell->match_preparation || r.shell->active_match) << r.shell->setup_notice;
}

}  // namespace
}  // namespace kx::client::setup
