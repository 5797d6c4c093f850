// The last battle setup through the program's frame: a match started from
// the setup page remembers its teams and landscape, and a later run's setup
// page brings them back from the same storage; teams that left the library
// and a landscape the folder no longer holds are reported and skipped.
#include "kx/client/setup/last_setup.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/team.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;
using Slots = team_import::TeamSelectors;

// Runs the shell's real frames over a fake environment and steers them with pointer events aimed
// at widgets found by name in the accessibility tree. A Storage owns the sample folder and the
// fake file store, and a Run is one shell built on them, so a second Run knows of the first just
// what was stored. A test builds a Run, may save a library, drives frames with restored() until
// the background restore has ended, and then clicks or compares. Jobs finish on a worker in real
// time, which is why the waiting goes through settle() rather than a fixed count of frames.
MenuImage image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    // Four zero bytes per pixel, so 40 by 30 takes 4,800 bytes. The width is widened first, which
    // keeps the product out of int arithmetic.
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

// Imports one single-team pool per name, in the order given. The slot checks below count on that
// order: Alpha, Bravo and Charlie end up as pool indices 0, 1 and 2.
team_library::TeamLibrary library_of(std::initializer_list<std::string> names) {
    team_library::TeamLibrary library;
    for (const std::string& name : names) {
        testkit::TeamRecordFields f;
        f.team_name = name;
        EXPECT_TRUE(library.import(testkit::write_team_pool({f})));
    }
    return library;
}

// A selector of -1 is an empty slot and gives an empty name, as does a shell without a pool. Any
// other index must lie inside the pool, as the upper end is not checked here.
std::string pool_name(const DesktopShell& shell, std::int32_t index) {
    if (index < 0 || !shell.shell.team_pool) return {};
    // The name starts two bytes into its record, so index 2 reads from 2 * kTeamRecordSize + 2 and
    // stops at the first zero byte.
    const auto* at = shell.shell.team_pool->data() + static_cast<std::size_t>(index) * formats::kTeamRecordSize + 2;
    return std::string(reinterpret_cast<const char*>(at));
}

// One run of the program on the sample folder and the rig's storage.
struct Run {
    // Held by reference: the Storage that owns the rig has to outlive the Run.
    const testing::Rig& rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    // The output of the latest frame. Pointers from node() point into it and go stale as soon as
    // another frame is drawn.
    ui::FrameOutput last;
    // The time told to the interface, in seconds. It moves 0.02 a frame whatever the real clock
    // does.
    double time = 0.0;

    // Leaves the shell on the setup page with no frame drawn yet, so a test can still change names
    // or requests before the restore gets its first frame.
    Run(const testing::Rig& r, const std::filesystem::path& root, const std::filesystem::path& storage,
        std::shared_ptr<const assets::NativeDirectory> directory)
        : rig(r) {
        shell = DesktopShell::new_with_normal_match(std::nullopt, rig.environment(storage, std::nullopt, std::nullopt));
        // A new page object brings new LastSetupTasks with it. The restore therefore starts from
        // nothing in each Run and has to find its data in storage.
        shell->frontend.pages = std::make_shared<frontend::FramePages>();
        shell->services = std::make_shared<ShellServices>();
        // node() and click() search the accessibility tree, so it has to be switched on before the
        // first frame.
        ctx.set_accessibility_active(true);
        MenuAssets assets;
        assets.images = {image(227, 40, 30), image(248, 4, 4), image(235, 70, 88), image(237, 70, 88),
                         image(236, 70, 88)};
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const MenuAssets>(std::move(assets)), "ready");
        shell->data_folder = root;
        shell->data_directory = std::move(directory);
        // Copies the folder and the choice count just as the shell holds them, so this has to
        // follow the assignment of data_directory above.
        shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    LastSetupTasks& tasks() { return shell->frontend.pages->last_setup; }
    // Replaces the whole library instead of adding to it: saving {"Bravo"} after {"Alpha",
    // "Bravo"} deletes Alpha. The wait means the save job is over when this returns.
    void save_library(const team_library::TeamLibrary& library) {
        shell->team_panel.editor = team_library::TeamEditor(library);
        shell->save_team_library();
        testing::wait_for_job(*shell, ctx);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {1000, 700}};
        // The step is added before the value is used, so the first frame is at 0.02 and time rises
        // strictly from frame to frame.
        raw.time = time += 0.02;
        raw.events = std::move(events);
        // Polled before drawing, so that the result of a job that has just ended already shows in
        // this frame.
        shell->poll_data_jobs(ctx);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    // Draws at least one frame before asking done(), so the condition is judged on fresh output.
    // Running out of the 20 seconds is not a failure here: a caller has to check the result again
    // afterwards.
    void settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            frame();
            // Gives the worker thread real time to get on; the interface's own time does not
            // depend on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (!done() && std::chrono::steady_clock::now() < deadline);
    }
    // Waits for the restore to reach Done and also for the worker and the data job to be quiet, so
    // that no late result changes the setup while a test compares it. Done is also reached when
    // nothing was saved or the profile belongs to another folder.
    void restored() {
        settle([&] {
            return tasks().stage == LastSetupTasks::Stage::Done && shell->source_worker.idle() &&
                   !shell->data_job_running;
        });
        // The stage alone is checked; the printed flags and the notice tell which part was still
        // busy when the time ran out.
        EXPECT_EQ(tasks().stage, LastSetupTasks::Stage::Done)
            << shell->source_worker.idle() << shell->data_job_running << static_cast<int>(shell->team_panel.library_job)
            << " " << shell->data_notice;
    }
    // Compares accessible names exactly and takes the first match. Null means that no tree was
    // produced or that no widget has this name in the latest frame.
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    // A missing widget ends this helper but not the calling test, so callers check the effect of
    // the click themselves.
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n != nullptr && n->bounds) << label;
        // Six points in from the left edge, halfway down: bounds from 100 to 120 give a y of 110.
        // The point is worked out before the next frame replaces the node.
        const ui::Pos2 p{static_cast<float>(n->bounds->left) + 6.0f,
                         static_cast<float>(n->bounds->top + n->bounds->bottom) / 2.0f};
        // Press and release go into separate frames, and a third frame draws what the click
        // changed, so that node() sees it.
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame();
    }
};

struct Storage {
    // Declared first because root and storage are built from its path; it is also destroyed last,
    // after everything that uses the folder.
    testkit::TempDir dir;
    std::filesystem::path root = dir.path() / "Davove2";
    std::filesystem::path storage = dir.path() / "storage";
    // Its file map is what survives between runs. Tests look into it for setup-profile.kx or place
    // a profile there before a run.
    testing::Rig rig;
    // Opened once and shared by the runs. It stays null if opening failed, which the constructor
    // reports.
    std::shared_ptr<const assets::NativeDirectory> directory;

    Storage() {
        EXPECT_TRUE(testkit::write_sample_data(root).has_value());
        dir.mkdir("storage");
        auto opened = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened.has_value());
        if (opened) directory = *opened;
    }
    // The Run refers to this object's rig and must be gone before the Storage is. Two calls give
    // two separate shells over the same files.
    std::unique_ptr<Run> run() { return std::make_unique<Run>(rig, root, storage, directory); }
};

// A first run whose match of Alpha and Charlie was started from the setup,
// leaving its setup in storage.
void play_alpha_and_charlie(Storage& s) {
    auto first = s.run();
    first->save_library(library_of({"Alpha", "Bravo", "Charlie"}));
    first->restored();  // no saved setup yet: the library's first two human teams
    ASSERT_EQ(first->shell->shell.team_selectors, (Slots{0, 1, -1, -1, -1, -1}));
    // Bravo's slot is freed and Charlie, pool index 2, takes it. The pair {0, 2} differs from the
    // {0, 1} a run without a saved setup picks, so a later run cannot arrive at it by default.
    first->click("Remove team Bravo");
    first->click("Add team Charlie");
    ASSERT_EQ(first->shell->shell.team_selectors, (Slots{0, 2, -1, -1, -1, -1})) << first->shell->setup_notice;
    // The button can be absent or disabled while data is still loading, and a click then would
    // start nothing.
    first->settle([&] {
        return first->node("Start match") && !first->node("Start match")->disabled &&
               first->shell->source_worker.idle() && !first->shell->data_job_running;
    });
    first->click("Start match");
    ASSERT_TRUE(first->shell->match_preparation.has_value()) << first->shell->setup_notice;
    // The match need not be played: preparation is cancelled and its job collected, and the setup
    // is stored all the same.
    first->shell->match_preparation->request_cancel();
    testing::wait_for_job(*first->shell, first->ctx);
    // The setup is saved once the source worker is free again.
    first->settle([&] { return s.rig.files->files.contains("setup-profile.kx"); });
    ASSERT_TRUE(s.rig.files->files.contains("setup-profile.kx")) << first->shell->setup_notice;
}

TEST(LastBattleSetup, AStartedMatchsTeamsAndLandscapeComeBackInTheNextRun) {
    Storage s;
    ASSERT_NO_FATAL_FAILURE(play_alpha_and_charlie(s));
    // No library is saved in this run; the teams too have to come from what the first run stored.
    auto next = s.run();
    // Set before the first frame to a name the saved setup does not hold. Ending on Data/land.dat
    // then shows that the restore wrote the name.
    next->shell->file_names.scene_terrain = "Data/other.lnd";
    next->restored();
    EXPECT_EQ(next->tasks().status, "");
    const Slots slots = next->shell->shell.team_selectors;
    EXPECT_EQ(slots, (Slots{0, 2, -1, -1, -1, -1}));
    // Indices are good for one pool only, so the names are compared as well to show that these are
    // the same teams.
    EXPECT_EQ(pool_name(*next->shell, slots[0]), "Alpha");
    EXPECT_EQ(pool_name(*next->shell, slots[1]), "Charlie");
    EXPECT_EQ(next->shell->file_names.scene_terrain, "Data/land.dat");
}

// A quick game asked for on the way into the setup waits for the restore,
// so that the teams it chose are the ones the setup keeps.
TEST(LastBattleSetup, AQuickGameKeepsItsTeamsOverTheRestoredOnes) {
    Storage s;
    ASSERT_NO_FATAL_FAILURE(play_alpha_and_charlie(s));
    auto next = s.run();
    // Requested before any frame, so that both the restore and the quick game are due when the
    // page is first drawn.
    next->shell->quick_game_request = 1;
    next->restored();
    // The request is cleared once it has been served, which may be some frames after the restore
    // is done.
    next->settle([&] { return !next->shell->quick_game_request; });
    EXPECT_FALSE(next->shell->quick_game_request);
    const Slots slots = next->shell->shell.team_selectors;
    EXPECT_EQ(pool_name(*next->shell, slots[0]), "Alpha");
    // The deciding slot: Alpha is in both setups, but the restored one has Charlie here. Serving
    // the request first would have let the restore put Charlie back.
    EXPECT_EQ(pool_name(*next->shell, slots[1]), "Computer Easy");
    EXPECT_EQ(slots[2], -1);
}

TEST(LastBattleSetup, TeamsThatLeftTheLibraryAndAMissingLandscapeAreReported) {
    Storage s;
    {
        auto first = s.run();
        first->save_library(library_of({"Alpha", "Bravo"}));
        first->restored();
        first->click("Remove team Bravo");
        ASSERT_EQ(first->shell->shell.team_selectors, (Slots{0, -1, -1, -1, -1, -1}));
        // A name the sample folder has no file for. It is stored as it stands; the absence is
        // noticed when the next run restores it.
        first->shell->file_names.scene_terrain = "Data/gone.lnd";
        first->tasks().remembered.reset();
        // A busy worker delays the store to a later frame; nothing is lost.
        first->shell->save_team_library();
        // The case depends on the worker being busy at this point; with an idle one the store need
        // not wait and pending would show nothing.
        ASSERT_FALSE(first->shell->source_worker.idle());
        // Called directly, without a click on Start match, so the setup is stored without
        // preparing a match on the absent landscape.
        remember_battle_setup(*first->shell);
        EXPECT_TRUE(first->tasks().pending);
        // Having to wait is no error, so the player is told nothing.
        EXPECT_EQ(first->shell->setup_notice, "");
        first->settle([&] {
            return !first->tasks().pending && first->shell->source_worker.idle() && !first->shell->data_job_running;
        });
        ASSERT_TRUE(s.rig.files->files.contains("setup-profile.kx")) << first->shell->setup_notice;
        // Saved after the setup was stored, so the profile still names Alpha while the library
        // holds Bravo alone.
        first->save_library(library_of({"Bravo"}));  // Alpha is deleted
    }
    auto next = s.run();
    next->restored();
    // One sentence carries both reasons, teams first and then the landscape, parted by a
    // semicolon.
    EXPECT_EQ(next->tasks().status,
              "Part of your last battle setup was not restored: its teams are no longer in your library; "
              "Data/gone.lnd is not in this game-data folder.");
    // Bravo is in the pool but is not put in Alpha's place: a setup whose teams are gone leaves
    // the slots empty.
    EXPECT_EQ(next->shell->shell.team_selectors, team_import::kNoTeams);
    EXPECT_EQ(pool_name(*next->shell, 0), "Bravo");
    EXPECT_EQ(next->shell->file_names.scene_terrain, "Data/land.dat");
}

// The last battle's schemes are selected again under their names: the
// setup records them, says so on each kind's line, and the weapon editor
// starts from the restored weapon scheme.
TEST(LastBattleSetup, TheLastSchemesAreSelectedAgain) {
    Storage s;
    profile_store::UserProfile profile;
    // Has to be the folder the run opens, or the profile would not be restored at all.
    profile.data_folder = s.root.string();
    const auto defaults = formats::ImportedOptions::frontend_defaults().value();
    profile.option_scheme = std::vector<std::uint8_t>(defaults.bytes().begin(), defaults.bytes().end());
    // The weapon scheme below gets no source name, so the test covers a scheme with a file behind
    // it and one without.
    profile.option_scheme_source = "Options/Alpha.opt";
    testkit::WepFile weapons;
    for (auto& row : weapons.rows) row.fill(5);
    profile.weapon_scheme = testkit::wepfile(weapons);
    auto bytes = profile_store::UserProfile::encode(profile);
    ASSERT_TRUE(bytes) << bytes.error();
    s.rig.files->files["setup-profile.kx"] = std::move(*bytes);
    auto run = s.run();
    run->save_library(library_of({"Alpha"}));
    run->restored();
    DesktopShell& shell = *run->shell;
    EXPECT_EQ(shell.shell.option_bytes, profile.option_scheme);
    EXPECT_EQ(shell.shell.weapon_scheme, profile.weapon_scheme);
    EXPECT_EQ(shell.options_label, "Your last option scheme is selected.");
    EXPECT_EQ(shell.weapons_label, "Your last weapon scheme is selected.");
    EXPECT_EQ(shell.file_names.option_scheme, "Options/Alpha.opt");
    ASSERT_TRUE(shell.shell.state.draft.options && shell.shell.state.draft.weapons);
    // Index 0 is for options and 1 for weapons. A record pairs the scheme now in the draft with
    // its file name, and an empty name stands for none.
    EXPECT_EQ(shell.setup_scheme_records[0],
              (DesktopShell::SetupSchemeRecord{*shell.shell.state.draft.options, "Options/Alpha.opt"}));
    EXPECT_EQ(shell.setup_scheme_records[1], (DesktopShell::SetupSchemeRecord{*shell.shell.state.draft.weapons, ""}));
    // The lobby's rows: the option file by its name, the weapons restored without one as "Custom".
    EXPECT_EQ(shell.setup_scheme_name(false, setup::SchemeNameForm::WithoutExtension), "Alpha");
    EXPECT_EQ(shell.setup_scheme_name(true, setup::SchemeNameForm::WithoutExtension), "Custom");
    ASSERT_TRUE(shell.schemes.weapons);
    // The editor takes the restored bytes as its saved state, so it opens with no unsaved changes.
    EXPECT_TRUE(std::ranges::equal(shell.schemes.weapons->saved(), *profile.weapon_scheme));
    EXPECT_FALSE(shell.schemes.weapons->changed());
}

// The checks before the setup is touched: an option record must carry its
// signature within 4,096 bytes, a weapon record must be a whole scheme;
// a refused one leaves the setup and the weapon editor as they were.
TEST(LastBattleSetup, AReselectedSchemeThatFailsItsCheckChangesNothing) {
    Storage s;
    // No frame is drawn in this test, so what happens to the setup comes from the direct calls
    // below.
    auto run = s.run();
    DesktopShell& shell = *run->shell;
    testkit::WepFile weapons;
    for (auto& row : weapons.rows) row.fill(5);
    const std::vector<std::uint8_t> held = testkit::wepfile(weapons);
    // Gives the weapon editor something to lose, since a refusal must not drop it.
    shell.schemes.weapons = weapon_editor::WeaponEditor::from_bytes(held).value();
    const std::vector<std::uint8_t> unsigned_options(135, 0);
    // One byte over the limit of 4,096.
    const std::vector<std::uint8_t> oversized(4097, 'O');
    // A valid scheme less its last byte, so that its length is what is wrong with it.
    const std::vector<std::uint8_t> short_weapons(held.begin(), held.end() - 1);
    for (const auto& [weapons_kind, bytes] : std::vector<std::pair<bool, std::vector<std::uint8_t>>>{
             {false, unsigned_options}, {false, oversized}, {false, {'O', 'P', 'T'}}, {true, short_weapons}}) {
        SCOPED_TRACE(bytes.size());
        const auto before = shell.shell.state.draft;
        const auto failed = shell.restore_last_scheme(weapons_kind, "Options/x.opt", bytes);
        // A returned value is the refusal's message, which must have some text to show.
        ASSERT_TRUE(failed);
        EXPECT_FALSE(failed->empty());
        EXPECT_EQ(shell.shell.state.draft, before);
        EXPECT_FALSE(shell.setup_scheme_records[weapons_kind ? 1 : 0]);
        EXPECT_TRUE(shell.schemes.weapons);
    }
}

TEST(LastBattleSetup, AProfileOfAnotherFolderIsNotRestored) {
    Storage s;
    auto profile = profile_store::UserProfile{};
    // A path beside the sample folder. It is just compared, so the folder need not exist.
    profile.data_folder = (s.dir.path() / "elsewhere").string();
    auto bytes = profile_store::UserProfile::encode(profile);
    ASSERT_TRUE(bytes) << bytes.error();
    s.rig.files->files["setup-profile.kx"] = std::move(*bytes);
    auto run = s.run();
    run->save_library(library_of({"Alpha"}));
    run->restored();
    EXPECT_EQ(run->shell->data_folder, s.root);
    // The library does not depend on the profile: Alpha reaches the pool, yet no slot is filled.
    EXPECT_EQ(pool_name(*run->shell, 0), "Alpha");
    EXPECT_EQ(run->shell->shell.team_selectors, team_import::kNoTeams);
}

}  // namespace
}  // namespace kx::client::desktop
