// Back: a preparation cancelled before anything else, each editor's stop
// steps (a running save refuses, a finished one is reaped, unsaved drafts are
// discarded or asked about), the page-specific resets and the focus hints of
// the arrival page.
#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using shell::EditorKind;

// Presses Back on a real DesktopShell and reads what the press left behind: the page, the notices,
// the focus hints and the counts kept by the fake services. A test builds a fresh Back, walks to a
// page through the shell's own entry calls, plants editor state directly in the shell's fields and
// then calls go_back. The fakes do no work, so whatever a finished save or an answered dialog
// would change is set by hand between two presses. The order of presses matters, since one press
// can leave a flag or notice that the next one meets.
class BackServices : public testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    void cancel_team_editor(DesktopShell&) override { ++team_cancels; }
    void cancel_bank_editor(DesktopShell&) override { ++bank_cancels; }
    void request_bank_sound(DesktopShell&) override { ++bank_sounds; }
    // Answers true without saving anything or touching the shell, so the test itself must play the
    // end of the save.
    bool retain_terrain_family(DesktopShell&) override {
        ++family_saves;
        return true;
    }
    int team_cancels = 0;
    int bank_cancels = 0;
    int bank_sounds = 0;
    int family_saves = 0;
};

// Member order matters: services is built from rig.calls, so rig comes first, and shell is last so
// that it is destroyed while the folder, rig and services still exist.
struct Back {
    testkit::TempDir dir;
    testing::Rig rig;
    std::shared_ptr<BackServices> services = std::make_shared<BackServices>(rig.calls);
    std::unique_ptr<DesktopShell> shell;
    Back() {
        dir.mkdir("storage");
        auto env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        // Copied, not moved: the fixture keeps its share so that tests can read the counters after
        // the shell has taken the environment.
        env.services = services;
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        // The scheme and terrain notices expected after a finished save begin with this same text.
        shell->data_notice = "Loading cancelled.";
    }
    // Must return void, because ASSERT_TRUE leaves the function with a bare return. It ends this
    // helper, not the calling test.
    void setup() {
        ASSERT_TRUE(shell->shell.enter(0));
        ASSERT_TRUE(shell->shell.hotseat());
    }
    void editor(EditorKind kind) {
        setup();
        ASSERT_TRUE(shell->shell.open_editor(kind));
    }
    ShellPage page() const { return shell->page(); }
};

TEST(BackAction, APreparationIsCancelledByTheFirstPressAndLeftByTheSecond) {
    Back b;
    b.setup();
    // Nothing is being prepared; an engaged optional is enough for Back to have something to
    // cancel.
    b.shell->match_preparation.emplace();
    b.shell->go_back();
    EXPECT_TRUE(b.shell->match_preparation->cancel_requested());
    EXPECT_EQ(b.shell->setup_notice, "Match preparation cancelled. Previous selections are retained.");
    EXPECT_EQ(b.page(), ShellPage::Setup);
    // The preparation object is still held here, but its cancel is already requested, so this
    // press leaves the page.
    b.shell->go_back();
    EXPECT_EQ(b.page(), ShellPage::LocalPlay);
    EXPECT_TRUE(b.shell->focus_hints.play);
}

TEST(BackAction, ARunningSaveRefusesAndAFinishedOneIsReaped) {
    // The return type is spelled out because the branches yield different editor state types, and
    // a reference is needed so that writes reach the shell's own slot. Options and Weapons both
    // fall to the default, the scheme slot.
    const auto slot_of = [](DesktopShell& s, EditorKind kind) -> EditorSlot& {
        switch (kind) {
            case EditorKind::Teams: return s.editors.team;
            case EditorKind::Terrain: return s.editors.terrain;
            case EditorKind::SoundBanks: return s.editors.bank;
            default: return s.editors.scheme;
        }
    };
    // The scheme pages share the one scheme notice.
    const auto notice_of = [&](DesktopShell& s, EditorKind kind) -> const std::string& {
        if (kind == EditorKind::Options || kind == EditorKind::Weapons) return s.schemes.notice;
        return slot_of(s, kind).notice;
    };
    // Each row holds the editor, the notice while its save runs and the notice once it is reaped.
    // The sound bank text is empty because the loop expects its first notice to stay.
    const std::vector<std::tuple<EditorKind, std::string, std::string>> cases{
        {EditorKind::Weapons, "Finishing the requested atomic scheme save…",
         "Loading cancelled. Previous complete draft and selection retained."},
        {EditorKind::Options, "Finishing the requested atomic scheme save…",
         "Loading cancelled. Previous complete draft and selection retained."},
        {EditorKind::Teams, "Finishing the requested team save…",
         "Unsaved team edits discarded. Saved library retained."},
        {EditorKind::Terrain, "Finishing the requested atomic terrain save…",
         "Loading cancelled. Previous terrain and saved data retained."},
        {EditorKind::SoundBanks, "Finishing the requested atomic bank save…", ""},
    };
    for (const auto& [kind, finishing, reaped] : cases) {
        Back b;
        b.editor(kind);
        EditorSlot& slot = slot_of(*b.shell, kind);
        // No save is really started; this value alone makes the press refuse.
        slot.operation = EditorOperation::Running;
        b.shell->go_back();
        EXPECT_EQ(notice_of(*b.shell, kind), finishing) << static_cast<int>(kind);
        EXPECT_TRUE(slot.waiting);
        EXPECT_EQ(b.page(), ShellPage::SetupEditor);

        // The bank case goes back to no operation instead of a finished one, so it covers leaving
        // with nothing to reap: the page changes and the notice from the first press remains.
        slot.operation = kind == EditorKind::SoundBanks ? EditorOperation::None : EditorOperation::Finished;
        b.shell->go_back();
        EXPECT_EQ(notice_of(*b.shell, kind), kind == EditorKind::SoundBanks ? finishing : reaped)
            << static_cast<int>(kind);
        EXPECT_EQ(b.page(), ShellPage::Setup);
        EXPECT_EQ(b.shell->focus_hints.editor, kind);
    }
}

TEST(BackAction, TeamEditsAreDiscardedAndTheWeaponTableReset) {
    Back b;
    b.editor(EditorKind::Teams);
    TeamEditorState& t = b.shell->editors.team;
    team_library::TeamPanel& panel = b.shell->team_panel;
    // Created in the working library and never saved, so discarding the edits must leave that
    // library empty.
    const std::uint64_t team = *panel.editor.create();
    panel.selected = team;
    panel.form = team_library::TeamFields::from_record((*panel.editor.working().team(team))->record);
    panel.pending_delete = team;
    t.computer_skill = 90;
    b.shell->go_back();
    EXPECT_EQ(b.services->team_cancels, 1);
    EXPECT_TRUE(panel.editor.working().teams.empty());
    // One check for three optionals: it fails if even one of them still holds a value.
    EXPECT_FALSE(panel.selected || panel.form || panel.pending_delete);
    EXPECT_EQ(t.computer_skill, 50);
    EXPECT_EQ(b.page(), ShellPage::Setup);

    Back w;
    w.editor(EditorKind::Weapons);
    SchemeEditorState& s = w.shell->editors.scheme;
    testkit::WepFile scheme;
    // Filled with 5 so that the edits to 9 below are real changes.
    for (auto& row : scheme.rows) row.fill(5);
    w.shell->schemes.weapons = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
    weapon_editor::WeaponEditor& weapons = *w.shell->schemes.weapons;
    const weapon_editor::WordEdit edits[] = {{0, 3, 9}, {1, 3, 9}};
    // This span covers the first edit alone; the next call passes both. Undoing once then leaves
    // one step to undo, one to redo and a draft that differs from the saved scheme, so Back has
    // all three to clear.
    ASSERT_TRUE(weapons.edit_words({edits, 1}));
    ASSERT_TRUE(weapons.edit_words(edits));
    weapons.undo();
    s.saved_selection = "Revivo";
    s.selection = "Other";
    w.shell->go_back();
    EXPECT_EQ(weapons.draft(), weapons.saved());
    EXPECT_TRUE(weapons.undo_drafts().empty());
    EXPECT_TRUE(weapons.redo_drafts().empty());
    EXPECT_EQ(s.selection, "Revivo");
}

TEST(BackAction, TheBankEditorAsksAboutUnsavedBanksAndReturnsToTheTeamEditor) {
    Back b;
    b.editor(EditorKind::SoundBanks);
    BankEditorState& bank = b.shell->editors.bank;
    // Makes the page itself use up one press. The test never clears the flag, yet the following
    // press goes on to the unsaved check.
    bank.handle_next_back = true;
    b.shell->go_back();
    EXPECT_TRUE(bank.back_inside_page);
    EXPECT_EQ(b.page(), ShellPage::SetupEditor);

    // The lists have equal length and differ in the second name, Beta against Gamma, which counts
    // as unsaved.
    bank.banks = {"Alpha", "Beta"};
    bank.saved_banks = {"Alpha", "Gamma"};
    bank.bank_sound_pending = true;
    b.shell->go_back();
    EXPECT_EQ(b.services->bank_sounds, 1);
    EXPECT_TRUE(bank.dialog_shown);
    EXPECT_EQ(b.page(), ShellPage::SetupEditor);
    b.shell->go_back();  // the dialog is up: Back waits for its buttons
    EXPECT_EQ(b.page(), ShellPage::SetupEditor);

    // Stands in for the dialog's buttons: the dialog is closed and the lists agree, so nothing is
    // left to ask.
    bank.dialog_shown = false;
    bank.saved_banks = bank.banks;
    // A copy of the shell as it would stand in the team editor. Back restores it, so the page
    // stays SetupEditor while the editor kind changes; without a snapshot, as in the save test
    // above, Back goes to the setup.
    kx::client::shell::Shell team_editor = b.shell->shell;
    team_editor.editor_kind = EditorKind::Teams;
    bank.snapshot = team_editor;
    b.shell->go_back();
    EXPECT_EQ(b.services->bank_cancels, 1);
    EXPECT_TRUE(bank.returned);
    EXPECT_EQ(b.shell->shell.editor_kind, EditorKind::Teams);
    EXPECT_EQ(b.page(), ShellPage::SetupEditor);
    b.shell->go_back();  // now from the team editor to the setup
    EXPECT_EQ(b.page(), ShellPage::Setup);
}

TEST(BackAction, AChangedTerrainFamilyIsSavedBeforeLeaving) {
    Back b;
    b.editor(EditorKind::Terrain);
    TerrainEditorState& t = b.shell->editors.terrain;
    t.current.committed = std::vector<std::uint8_t>{1};
    // Taken after committed is set, so the landscape changed next is the one difference between
    // the two.
    t.snapshot = t.current;
    t.current.landscapes[2] = {7};  // one of the five choices changed
    b.shell->go_back();
    EXPECT_TRUE(b.shell->terrain.family_changed);
    EXPECT_EQ(t.current.landscapes[2], std::vector<std::uint8_t>{});  // the snapshot is back
    // The changed choice is put back and the save requested in the same press, which then waits on
    // the page.
    EXPECT_EQ(b.services->family_saves, 1);
    EXPECT_TRUE(t.waiting);
    EXPECT_EQ(b.page(), ShellPage::SetupEditor);
    t.operation = EditorOperation::Finished;  // the save finished; the next Back leaves
    b.shell->terrain.family_changed = false;
    b.shell->go_back();
    EXPECT_EQ(b.page(), ShellPage::Setup);
}

TEST(BackAction, SettingsDropTheirPendingChoicesAndArrivalPagesGetTheirHints) {
    Back b;
    ASSERT_TRUE(b.shell->shell.enter(3));
    b.shell->pending_audio.channels[0].volume = 3;
    b.shell->pending_preview_keys = {ui::Key::Q, ui::Key::W};
    b.shell->preview_key_capture = PreviewKeyCapture::StepLeft;
    b.shell->preview_keys_status = "Press a key.";
    b.shell->go_back();
    EXPECT_EQ(b.shell->pending_audio, b.shell->applied_audio);
    EXPECT_EQ(b.shell->pending_preview_keys, b.shell->preview_keys);
    EXPECT_FALSE(b.shell->preview_key_capture);
    EXPECT_TRUE(b.shell->preview_keys_status.empty());
    EXPECT_EQ(b.page(), ShellPage::Home);
    EXPECT_TRUE(b.shell->focus_hints.home);

    Back r;
    ASSERT_TRUE(r.shell->shell.enter(2));
    // Set directly, without opening a resource; Back needs no more than the page to choose where
    // to go and which hint to set.
    r.shell->shell.page = ShellPage::ResourceViewer;
    r.shell->go_back();
    EXPECT_EQ(r.page(), ShellPage::Resources);
    EXPECT_TRUE(r.shell->focus_hints.resource_viewer);

    Back s;
    s.setup();
    s.shell->shell.page = ShellPage::SetupRecord;
    s.shell->go_back();
    EXPECT_EQ(s.page(), ShellPage::Setup);
    EXPECT_TRUE(s.shell->focus_hints.scene_preview);
}

}  // namespace
}  // namespace kx::client::desktop
