// The setup record page: the seed and notes fields through typing, the
// strike list's conditions, the job row's Cancel loading, Missions ending
// the frame, and the cache line.
#include "kx/client/setup/setup_record_page.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "setup_page_rig.hpp"

namespace kx::client::setup {
namespace {

// These texts must match the page's labels exactly, since controls and notices are found by them.
constexpr std::string_view kSeedField = "Seed (optional decimal 32-bit value)";
constexpr std::string_view kNotesField = "Setup notes (kept for this run)";
constexpr std::string_view kSeedNotice = "Enter a decimal seed from 0 through 4294967295, or leave it blank.";
constexpr std::string_view kLoadPreview =
    "Strike availability: load the selected terrain preview to check this landscape.";

struct PageRig : desktop::testing::SetupPageRig {
    PageRig() : SetupPageRig([](desktop::DesktopShell& shell, ui::Ui& u) { setup_record_page(shell, u); }, 8000) {}
    // The field must be drawn before it can be clicked, and the click gives it the focus. The text
    // then arrives as one event, like a paste, and the last frame lets the page show its reaction.
    void type_into(std::string_view field, std::string text) {
        frame();
        click(field);
        frame({ui::Event{ui::Event::Text{std::move(text)}}});
        frame();
    }
};

TEST(SetupRecordPage, TheSeedFieldHandsEachTextToTheSetupAndShowsARefusal) {
    // Blank text means no seed and is no error, and a leading plus is allowed. 4294967295 is the
    // largest 32-bit value; one more is refused, as are a sign without digits and trailing
    // letters.
    const struct {
        std::string typed;
        std::optional<std::uint32_t> seed;
        bool refused;
    } cases[] = {
        {"   ", std::nullopt, false},       {"+7", 7u, false},
        {"4294967295", 4294967295u, false}, {"-1", std::nullopt, true},
        {"4294967296", std::nullopt, true}, {"+", std::nullopt, true},
        {"12a", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new page for each case, so the typed text never joins that of the case before.
        PageRig r;
        ASSERT_NO_FATAL_FAILURE(r.type_into(kSeedField, c.typed));
        // Refused text stays in the field for correction; only the draft's parsed seed is left
        // empty.
        EXPECT_EQ(r.shell->shell.seed_text, c.typed);
        EXPECT_EQ(r.shell->shell.state.draft.requested_seed, c.seed);
        EXPECT_EQ(r.node(kSeedNotice) != nullptr, c.refused);
    }
}

TEST(SetupRecordPage, TheSeedFieldTakesNoThirtyThirdCharacterAndNotesAreCut) {
    PageRig r;
    // The text is one character too long: the first 32 are kept and the last is dropped, rather
    // than the whole input being rejected.
    ASSERT_NO_FATAL_FAILURE(r.type_into(kSeedField, std::string(33, '1')));
    EXPECT_EQ(r.shell->shell.seed_text, std::string(32, '1'));
    EXPECT_NE(r.node(kSeedNotice), nullptr);  // 32 digits are no 32-bit value

    // Notes are cut in the same way, here from 600 characters to 512.
    ASSERT_NO_FATAL_FAILURE(r.type_into(kNotesField, std::string(600, 'n')));
    EXPECT_EQ(r.shell->shell.notes, std::string(512, 'n'));
}

TEST(SetupRecordPage, StrikesWaitForTheSelectedTerrainsPreviewAndTheWeaponSettings) {
    PageRig r;
    desktop::DesktopShell& shell = *r.shell;
    // The preview is checked before the weapon scheme: both are missing here, but only the preview
    // is asked for.
    EXPECT_EQ(strike_availability_lines(shell), std::vector<std::string>{std::string(kLoadPreview)});

    auto scene = std::make_shared<match_scene::WorldScene>();
    scene->terrain.mask_bits = {0xFF};
    // The shell shares this scene with the test, so the change to the roof further down is seen
    // without setting it again.
    shell.scene_preview.scene = scene;
    shell.file_names.scene_terrain = "Data/land.dat";
    // A loaded scene is not enough; its key must also name the terrain now selected, or the
    // strikes would be judged on the wrong landscape.
    shell.scene_preview.key = "Data/other.lnd";  // a preview of another terrain
    EXPECT_EQ(strike_availability_lines(shell), std::vector<std::string>{std::string(kLoadPreview)});

    shell.scene_preview.key = "DATA/Land.dat";  // the same terrain by its lookup key
    EXPECT_EQ(strike_availability_lines(shell),
              std::vector<std::string>{"Strike availability: import a weapon scheme to check available strikes."});

    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    ASSERT_TRUE(shell.shell.import_weapons(testkit::wepfile(scheme)));
    const std::vector<std::string> lines = strike_availability_lines(shell);
    // One heading and one line for each of the eight strikes, in the order of the names below.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Strike availability");
    const std::string_view names[] = {"Air Strike", "Homing Strike", "Napalm Strike", "Zizu Rozeri",
                                      "RE Vudi",    "Sheep Strike",  "Zevidu Zazo",   "Donkey"};
    std::size_t prepared = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        ASSERT_TRUE(lines[i + 1].starts_with(std::string(names[i]) + ": "));
        // No team selected: a strike that passes its checks has no stock prepared.
        const std::string status = lines[i + 1].substr(names[i].size() + 2);
        EXPECT_TRUE(status == "stock not prepared" || status == "unsupported selected settings");
        prepared += status == "stock not prepared";
    }
    // Without this the loop would also pass if every strike were unsupported and none had reached
    // the stock check.
    EXPECT_GT(prepared, 0u);

    // Under a roof, a strike that passed and is not exempt is unavailable.
    scene->terrain.roof = 1;
    // The lines are worked out anew on each call, so the roof counts at once. The loop starts at 1
    // to pass over the heading.
    for (std::size_t i = 1; i < 9; ++i) EXPECT_FALSE(strike_availability_lines(shell)[i].ends_with(": available"));
}

TEST(SetupRecordPage, CancelLoadingShowsOnlyWhileTheImportRunsAndLaterDoesNothing) {
    PageRig r;
    desktop::DesktopShell& shell = *r.shell;
    // Written before the folder is opened, so that the folder's index can list the file.
    r.dir.write("Data/game.dat", testkit::game_record());
    shell.data_directory = assets::NativeDirectory::open(r.dir.path(), assets::kSourceWorkerLimits).value();
    r.frame();
    EXPECT_EQ(r.node("Cancel loading"), nullptr);
    ASSERT_NO_FATAL_FAILURE(r.click("Import setup record"));
    EXPECT_EQ(shell.data_notice, "Importing setup record…");
    // The worker holds a setup fingerprint for the request while the import is pending.
    EXPECT_TRUE(shell.source_worker.request_fingerprint);
    r.frame();
    // The position is taken while the button is drawn, because the later click has to land on the
    // same spot after it has gone.
    const ui::Pos2 cancel = r.centre("Cancel loading");
    EXPECT_NE(r.node("◌"), nullptr);
    EXPECT_EQ(r.node("Missions")->disabled, true);
    EXPECT_EQ(r.node("Save setup profile")->disabled, true);

    // The import waits in the rig's spawner until it is run here, which keeps the loading state
    // above stable. Polling then hands the result to the shell; the limit turns a stuck worker
    // into a failed assertion instead of an endless loop.
    r.spawner.run_next();
    for (int i = 0; i < 1000 && !shell.source_worker.idle(); ++i) shell.poll_data_jobs(r.ctx);
    ASSERT_TRUE(shell.source_worker.idle());
    // The exact result text does not matter here, only that it replaced the loading notice and
    // that the late click leaves it alone.
    const std::string outcome = shell.data_notice;
    EXPECT_NE(outcome, "Importing setup record…");
    r.click_at(cancel);
    EXPECT_EQ(r.node("Cancel loading"), nullptr);
    // A click where the button used to be must not leave a cancel request behind on the idle
    // worker.
    EXPECT_FALSE(shell.source_worker.cancel_requested());
    EXPECT_EQ(shell.data_notice, outcome);
}

TEST(SetupRecordPage, MissionsLeavesSetupAndEndsTheFramesDrawing) {
    PageRig r;
    r.frame();
    // Both closing lines are checked on the Setup page first, so that the absence below means
    // something.
    EXPECT_NE(r.node("Your draft stays in memory when you leave this screen or cancel an editor."), nullptr);
    EXPECT_NE(r.node("Decoded preview cache: 0 resources, 0 bytes. Saved profiles contain applied content and "
                     "selections."),
              nullptr);
    ASSERT_NO_FATAL_FAILURE(r.click("Missions"));
    EXPECT_NE(r.shell->shell.page, shell::ShellPage::Setup);
    // No further frame is asked for after the click, so this looks at what the click itself left
    // drawn: once Missions has left Setup, the rest of the page is not added.
    EXPECT_EQ(r.node("Your draft stays in memory when you leave this screen or cancel an editor."), nullptr);
}

}  // namespace
}  // namespace kx::client::setup
