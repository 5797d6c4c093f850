// The data-folder prompt: the folder choice taken over from the search, the
// typed path's length counted in characters, one picker at a time with its
// start folder, and the two quick-start presets.
#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/viewport_command.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

// Holds a real DesktopShell built on the rig's fakes and a temporary directory. The tests set the
// shell's public fields, call one of its methods directly and read back its notices, its counters
// and the calls the rig recorded. Only the folder dialog needs a frame: prompt runs one and
// returns the pick commands it queued. The shell is declared last, so it is destroyed before the
// context, the rig and the directory it was built on.
struct Prompt {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    Prompt() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    }
    // The pick-folder commands one frame of prompts queues.
    std::vector<ui::ViewportCommand::PickFolder> prompt(int presses) {
        // Several presses share one frame, so a second press meets the state the first has just
        // left, before any answer can arrive.
        auto out = ctx.run_ui({}, [&](ui::Ui&) {
            for (int i = 0; i < presses; ++i) shell->prompt_data_folder(ctx);
        });
        std::vector<ui::ViewportCommand::PickFolder> picks;
        for (const auto& c : out.viewport_outputs[0].commands)
            if (const auto* p = std::get_if<ui::ViewportCommand::PickFolder>(&c.value)) picks.push_back(*p);
        return picks;
    }
};

// n counts pieces, not bytes: a two-byte piece repeated 4096 times gives 8192 bytes.
std::string repeated(std::string_view piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

TEST(DataFolderPrompt, PathLengthIsCountedInCharacters) {
    struct Case {
        std::string path;
        bool starts;
    };
    // The lengths lie on both sides of the range: 0 is refused, 4096 accepted, 4097 refused. Bytes
    // cannot be what is counted, since 8192 bytes of two-byte letters pass while 4097 bytes of
    // plain letters fail.
    const std::vector<Case> cases{
        {"", false},
        {repeated("\xC3\xA9", 4096), true},  // 8,192 bytes, 4,096 characters
        {repeated("\xC3\xA9", 4097), false},
        {repeated("d", 4097), false},
    };
    for (const auto& c : cases) {
        // A fresh shell for each case, because the expected folder_choice_count of 1 holds only
        // for the first choice made.
        Prompt p;
        p.shell->data_folder_input = c.path;
        p.shell->inspect_data_folder();
        EXPECT_EQ(p.rig.calls->indexed.size(), c.starts ? 1u : 0u) << c.path.size();
        EXPECT_EQ(p.shell->data_notice, c.starts
                                            ? "Inspecting the selected folder…"
                                            : "Enter a game-data folder path containing 1 through 4096 characters.");
        // A refused path still counts as the user's choice, so both checks stand outside the case
        // distinction.
        EXPECT_TRUE(p.shell->user_inspects);
        EXPECT_EQ(p.shell->folder_choice_count, 1u);
    }
}

TEST(DataFolderPrompt, TheFirstTakeoverCancelsTheSearchAndAnExhaustedCountMarksItStale) {
    Prompt p;
    p.shell->discovery_running = true;
    // At its maximum the count cannot step on without wrapping to 0 and repeating old values. It
    // is expected to stay put while folder_choice_run_out takes over marking the search stale.
    p.shell->folder_choice_count = UINT64_MAX;
    p.shell->data_folder_input = "/games/d2";
    p.shell->inspect_data_folder();
    EXPECT_EQ(p.rig.calls->cancelled_discoveries, 1);
    EXPECT_FALSE(p.shell->discovery_running);
    EXPECT_TRUE(p.shell->folder_choice_run_out);
    EXPECT_EQ(p.shell->folder_choice_count, UINT64_MAX);
    p.shell->inspect_data_folder();
    EXPECT_EQ(p.rig.calls->cancelled_discoveries, 1);  // only the first takeover cancels
}

TEST(DataFolderPrompt, ThePickerOpensOnceWithAnExistingStartFolder) {
    Prompt p;
    p.shell->data_folder_input = (p.dir.path() / "storage").string();
    auto picks = p.prompt(2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].title, "Choose your Davove 2 folder");
    EXPECT_EQ(picks[0].start_folder, p.shell->data_folder_input);
    EXPECT_EQ(p.shell->data_notice, "Choose your Davove 2 folder in the dialog.");
    EXPECT_TRUE(p.prompt(1).empty());  // still waiting for the answer

    // "No path" clears the flag; the next picker starts from the applied
    // folder only when it exists.
    ui::RawInput answer;
    answer.dialog_result = ui::DialogResult{std::nullopt};
    // The answer reaches the shell through its ui method, which prompt never calls, so this frame
    // runs the whole interface.
    p.ctx.run_ui(std::move(answer), [&](ui::Ui& u) { p.shell->ui(u, {nullptr, 800, 600, false, false, false}); });
    EXPECT_FALSE(p.shell->folder_pick_pending);
    // With the typed path empty the applied folder is next in line. It does not exist, so the
    // picker still opens but without a start folder.
    p.shell->data_folder_input.clear();
    p.shell->data_folder = p.dir.path() / "missing";
    picks = p.prompt(1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(picks[0].start_folder);
}

// Each word in the rows is 5, so a word set to 10 or 0 by a preset stands out from an untouched
// one.
std::vector<std::uint8_t> scheme_bytes() {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    return testkit::wepfile(scheme);
}

// Reads a little-endian word; rows start at byte 24 and take 140 bytes each. Row 2, word 1 is at
// 24 + 280 + 4 = 308. The top byte is widened to unsigned first, so shifting it by 24 cannot run
// into a sign bit.
std::int32_t word(const std::vector<std::uint8_t>& b, std::size_t row, std::size_t w) {
    const std::size_t at = 24 + 140 * row + 4 * w;
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(QuickStart, BothPresetsAndTheRequestConsumedOnceWhateverThePage) {
    auto editor = weapon_editor::WeaponEditor::from_bytes(scheme_bytes());
    ASSERT_TRUE(editor);
    const source::inspection::Weapons weapons{"Weapons/Revivo.wep", 5344,
                                              std::make_shared<const weapon_editor::WeaponEditor>(*editor)};
    Prompt p;
    // False leaves the scheme to the caller; true means a quick start has taken it, even when
    // nothing was imported.
    EXPECT_FALSE(p.shell->quick_start_presets(weapons));  // nothing requested
    p.shell->quick_start_requested = p.shell->quick_start_in_progress = true;
    EXPECT_TRUE(p.shell->quick_start_presets(weapons));  // off the setup page: consumed, nothing imported
    EXPECT_FALSE(p.shell->quick_start_in_progress);
    EXPECT_FALSE(p.shell->shell.weapon_scheme);

    ASSERT_TRUE(p.shell->shell.enter(0));
    ASSERT_TRUE(p.shell->shell.hotseat());
    p.shell->quick_start_requested = p.shell->quick_start_preview = true;
    p.shell->match_notice = "old";
    EXPECT_TRUE(p.shell->quick_start_presets(weapons));
    EXPECT_EQ(p.shell->weapon_notice, "Preview weapons: unlimited bazooka and grenade, ready immediately.");
    EXPECT_EQ(p.shell->setup_notice, "Preview preset ready: two human teams, bazooka and grenade.");
    EXPECT_TRUE(p.shell->match_notice.empty());
    const auto& imported = *p.shell->shell.weapon_scheme;
    // Only words 0 and 1 may change: row 2 must read 10, 0, 5 and row 1 must read 0, 5, 5.
    for (std::size_t row = 0; row < 38; ++row) {
        const bool kept = row == 0 || row == 2;
        EXPECT_EQ(word(imported, row, 0), kept ? 10 : 0) << row;
        EXPECT_EQ(word(imported, row, 1), kept ? 0 : 5) << row;
        EXPECT_EQ(word(imported, row, 2), 5) << row;
    }
    ASSERT_TRUE(p.shell->schemes.weapons);
    EXPECT_TRUE(std::equal(imported.begin(), imported.end(), p.shell->schemes.weapons->saved().begin()));

    // The earlier call used up the request, so it is set again. The same weapons object must now
    // arrive unchanged, which also shows that the preview preset edited a copy.
    p.shell->quick_start_requested = true;
    p.shell->quick_start_preview = false;
    EXPECT_TRUE(p.shell->quick_start_presets(weapons));
    EXPECT_EQ(p.shell->weapon_notice,
              "Supplied Revivo weapon scheme: all stocks, delays and weapon settings retained.");
    EXPECT_EQ(*p.shell->shell.weapon_scheme, scheme_bytes());
    EXPECT_FALSE(p.shell->quick_start_presets(weapons));
}

TEST(QuickStart, ASchemeWithoutItsSignatureLeavesTheSetupUnchanged) {
    Prompt p;
    ASSERT_TRUE(p.shell->shell.enter(0));
    ASSERT_TRUE(p.shell->shell.hotseat());
    p.shell->quick_start_requested = true;
    EXPECT_TRUE(p.shell->quick_start_presets(source::inspection::Weapons{"Weapons/x.wep", 0, nullptr}));
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(p.shell->setup_notice.rfind("invalid weapon scheme: ", 0), 0u) << p.shell->setup_notice;
    EXPECT_FALSE(p.shell->shell.weapon_scheme);
}

}  // namespace
}  // namespace kx::client::desktop
