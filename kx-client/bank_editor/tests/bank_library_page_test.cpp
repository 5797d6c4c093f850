// The sound bank library and editor page through the shell's view, its
// frames run with the accessibility tree on and jobs kept by hand: busy and
// idle modes, the bank and phrase drop-downs, create, copy, delete and undo,
// the effects, cancelling a load, the two prompts, and the cue browser.
#include "kx/client/bank_editor/bank_library_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/desktop/page_requests.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "bank_fixtures.hpp"
#include "sound_rig.hpp"
#include "team_page_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;

// Drives the real bank page without a window. Each frame() runs one UI pass and keeps its output,
// and the lookups search the accessibility tree of that output by label, so tests see what a user
// would be told. Clicks and keys are sent as input events, while the tests set and inspect the
// panel and the shell directly for state. Jobs stay pending until a test runs or cancels them,
// which makes the busy states steady enough to check.
struct PageRig : desktop::testing::SoundRig {
    // Replaced by each frame(). Node pointers returned by node() point into it and must not be
    // kept across a frame.
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1200, 4000}};

    PageRig() {
        // The lookups depend on this: without an accessibility update node() finds nothing and
        // focused() has nothing to read.
        ctx.set_accessibility_active(true);
        EXPECT_TRUE(shell->shell.enter(2));
        EXPECT_TRUE(shell->shell.open_editor(shell::EditorKind::SoundBanks));
        shell->startup_language_requested = true;
        // With these flags set, a pass does not start loading by itself and replace the library a
        // test has put in place. The busy test clears load_requested to get that load.
        panel().load_requested = true;  // the saved library as the test sets it
        panel().library_ready = true;
        panel().wave_folder_loaded = true;
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    std::string& status() { return shell->editors.bank.notice; }
    // Builds a new editor around the library, so the saved and working copies start out equal.
    void library(BankLibrary l) { panel().editor = bank_library::VariVedide(std::move(l)); }
    void two_banks() {
        BankLibrary l;
        l.banks = {bank_of(1, "First", {"A.wav", "B.wav"}), bank_of(2, "Second", {"C.wav"})};
        // Must be above the identities in use, here 1 and 2, because new banks take theirs from
        // it.
        l.next_identity = 3;
        library(std::move(l));
    }
    void catalogue_of_cues(const std::vector<std::string>& files) {
        auto loaded = preview::BankCatalogue::from_bytes(catalogue_of(files));
        // A failed ASSERT returns only from this helper, not from the test that called it.
        ASSERT_TRUE(loaded);
        shell->catalogue =
            desktop::RetainedCatalogue{std::make_shared<const preview::BankCatalogue>(std::move(*loaded)), "", 0};
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { bank_library_page(desktop::bank_page_view(*shell), u); });
    }
    // Matches the label, or the value of a node that has no label. When several nodes match, an
    // enabled one wins, and a disabled one is returned only if there is no other.
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        const ui::AccessNode* found = nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes) {
            if (n.label != label && !(!n.label && n.value == label)) continue;
            if (!n.disabled) return &n;
            if (!found) found = &n;
        }
        return found;
    }
    bool shown(std::string_view label) const { return node(label) != nullptr; }
    // The first node with this label decides, and a frame must have run before.
    bool focused(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return last.accessibility_update->focus == id;
        return false;
    }
    // Also false when the control is not there at all, so a false result alone does not show that
    // it was drawn disabled.
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n != nullptr && !n->disabled;
    }
    // The two passes first let the layout settle after any state the test has changed, so the
    // bounds are current. Press and release go in separate passes, and the last one draws the
    // result.
    void click(std::string_view label) {
        frame();
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        const ui::AccessBounds b = *n->bounds;
        // The middle of the node's bounds: edges at 100 and 140 give x 120. The node must have
        // bounds.
        const ui::Pos2 at{static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f};
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
        frame();
    }
    // A drop-down opened by its face, then one of its rows.
    void choose(std::string_view face, std::string_view row) {
        click(face);
        // The row is found by its text anywhere on the page. If another enabled control reads the
        // same, such as a drop-down's face, that one may be clicked instead.
        click(row);
    }
    void key(ui::Key k) {
        frame({ui::Event::key(k, true)});
        frame({ui::Event::key(k, false)});
    }
};

// Without the frontend program the hub's Library → Sound banks is this page.
TEST(BankLibraryPage, IsTheHubsSoundBankEditorWithoutTheFrontend) {
    team_editor::testing::TeamPageRig hub(false, false);
    // The rig starts elsewhere in the shell, so it steps back before opening the sound bank
    // editor.
    ASSERT_TRUE(hub.shell->shell.back());
    ASSERT_TRUE(hub.shell->shell.open_editor(shell::EditorKind::SoundBanks));
    hub.settle();
    EXPECT_NE(hub.node("Sound bank library and editor"), nullptr);
    EXPECT_NE(hub.node("Load speech cue catalogue"), nullptr);
}

TEST(BankLibraryPage, TheLastMatchsBankAudioUntilDismissed) {
    PageRig r;
    r.panel().audio_failure = "Speech voice refused.";
    // The true here is what adds "(default fallback)" to the line.
    r.panel().last_match_speech = bank_library::MatchBankSpeech{"Hurry", true};
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Most recent committed audio failure: Speech voice refused."));
    EXPECT_TRUE(r.shown("Last match bank speech: Hurry (default fallback)"));
    // One button clears both the failure and the last match's speech.
    r.click("Dismiss committed audio notice");
    EXPECT_FALSE(r.panel().audio_failure);
    EXPECT_FALSE(r.panel().last_match_speech);
    EXPECT_FALSE(r.shown("Last match bank speech: Hurry (default fallback)"));
}

TEST(BankLibraryPage, BusyWhileAJobRunsAndCancellingALoadKeepsTheLibrary) {
    PageRig r;
    r.two_banks();
    const BankLibrary before = r.panel().editor.working();
    r.panel().load_requested = false;  // the first visit starts the load
    r.frame();
    // The first pass starts the job and the second is drawn with it pending. Nothing runs the job,
    // so the page stays busy until it is cancelled.
    ASSERT_TRUE(std::holds_alternative<bank_library::pending::LoadLibrary>(r.panel().pending));
    r.frame();
    EXPECT_TRUE(r.shown("Bank operation in progress…"));
    EXPECT_FALSE(r.shown("User banks"));
    EXPECT_FALSE(r.shown("Save sound bank library"));
    // Put there to show that cancelling also drops an assignment that was waiting.
    r.panel().pending_assignment = "KXB-0000000000000001";
    r.click("Cancel bank operation");
    EXPECT_EQ(r.status(), kBankCancelled);
    EXPECT_TRUE(r.panel().library_ready);
    EXPECT_TRUE(bank_library::no_bank_job(r.panel().pending));
    EXPECT_FALSE(r.panel().pending_assignment);
    // The cancelled load must leave the library exactly as it was, not emptied or half replaced.
    EXPECT_EQ(r.panel().editor.working(), before);
}

TEST(BankLibraryPage, AnEmptyLibraryWithoutACatalogue) {
    PageRig r;
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Choose a user bank"));
    EXPECT_FALSE(r.shown("Phrase or effect"));
    for (const std::string_view disabled :
         {"Create user bank from catalogue", "Copy as entered bank name", "Delete user bank", "Undo bank change",
          "Preview candidate user WAV", "Replace phrase with user WAV"})
        EXPECT_FALSE(r.enabled(disabled)) << disabled;
    EXPECT_TRUE(r.shown("Saved bank library unchanged"));
    EXPECT_FALSE(r.shown("Assign saved bank and return to team"));
}

// The selected bank exists only because of the change being undone, so the selection has to go
// with it, and its phrase fields too.
TEST(BankLibraryPage, CreateThenUndoClearsTheSelection) {
    PageRig r;
    r.catalogue_of_cues({"Hurry.wav", "Oops.wav"});
    r.panel().bank_name_text = "Voices";
    r.click("Create user bank from catalogue");
    ASSERT_TRUE(r.panel().selected_bank);
    EXPECT_TRUE(r.shown("Phrase or effect"));
    EXPECT_TRUE(r.shown("Hurry.wav · Speech · fixed WAV mapping"));
    EXPECT_TRUE(r.shown("Unsaved bank changes"));
    r.click("Undo bank change");
    EXPECT_FALSE(r.panel().selected_bank);
    EXPECT_TRUE(r.shown("Choose a user bank"));
    EXPECT_FALSE(r.shown("Phrase or effect"));
    EXPECT_TRUE(r.shown("Saved bank library unchanged"));
}

TEST(BankLibraryPage, ABankWithoutPhrasesHasNoPhraseFields) {
    PageRig r;
    BankLibrary l;
    l.banks = {bank_of(1, "Bare", {})};
    l.next_identity = 2;
    r.library(l);
    // Sound index 0 is already past the end of an empty phrase list, so the page must cope with a
    // selection that has no phrase.
    r.panel().select(true, 1, 0);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Choose a phrase"));
    EXPECT_FALSE(r.shown("Phrase display name"));
    EXPECT_FALSE(r.shown("Preview edited sound"));
}

TEST(BankLibraryPage, SwitchingBanksCommitsTheNameOrRefuses) {
    PageRig r;
    r.two_banks();
    r.panel().select(true, 1, 0);
    r.panel().bank_name_text = "Renamed";
    // Set by hand because the text was assigned directly instead of typed into the field.
    r.panel().metadata_dirty = true;
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Unsaved bank changes"));  // before anything is committed
    r.choose("First", "Second");
    // This is the bank's identity, not its place in the list. The commit went to the first bank,
    // at index 0.
    EXPECT_EQ(r.panel().selected_bank, 2u);
    EXPECT_EQ(r.panel().editor.working().banks[0].name, "Renamed");

    // A name the rule refuses keeps the old bank selected.
    r.panel().bank_name_text = "";
    r.panel().metadata_dirty = true;
    // The row now reads "Renamed" because the first switch committed that name.
    r.choose("Second", "Renamed");
    EXPECT_EQ(r.panel().selected_bank, 2u);
    EXPECT_TRUE(r.panel().metadata_dirty);
    EXPECT_EQ(r.status(), bank_library::validate_bank_name("").error());
}

TEST(BankLibraryPage, CopyOntoAnotherBankAsksAndOntoItsOwnNameIsRefused) {
    PageRig r;
    r.two_banks();
    r.panel().select(true, 1, 0);
    // Differs from "Second" only in case, which is enough to count as the same bank.
    r.panel().bank_name_text = "sECOND";
    r.click("Copy as entered bank name");
    ASSERT_TRUE(r.panel().overwrite_request);
    // The pair is source, then target: copy bank 1 over bank 2. Until the prompt is answered
    // nothing is copied, so there are still two banks.
    EXPECT_EQ(*r.panel().overwrite_request, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    EXPECT_EQ(r.panel().editor.working().banks.size(), 2u);
    EXPECT_TRUE(r.shown("Replace bank Second?"));
    r.click("Keep existing bank");
    EXPECT_FALSE(r.panel().overwrite_request);
    EXPECT_TRUE(r.focused("Copy as entered bank name"));  // the control that had it before

    r.panel().select(true, 1, 0);  // the name field back to the bank's own
    r.panel().bank_name_text = "first";
    r.click("Copy as entered bank name");
    // A bank cannot be copied over itself, so its own name gives an error instead of the prompt.
    EXPECT_EQ(r.status(), "A saved or working bank already uses that name (case-insensitive).");
    EXPECT_EQ(r.panel().editor.working().banks.size(), 2u);
}

TEST(BankLibraryPage, AddedEffects) {
    PageRig r;
    r.two_banks();
    // With no bank selected a chosen effect does nothing.
    r.choose("Add supported gameplay effect", "Splash.wav");
    EXPECT_EQ(r.panel().editor.working(), r.panel().editor.saved());

    r.panel().select(true, 2, 0);
    r.choose("Add supported gameplay effect", "Splash.wav");
    // The second bank started with one phrase, so the effect makes two and takes index 1.
    ASSERT_EQ(r.panel().editor.working().banks[1].phrases.size(), 2u);
    EXPECT_EQ(r.panel().selected_sound, 1u);  // the new effect, the bank's last
    r.panel().select(true, 2, 0);             // the phrase face no longer reads "Splash.wav"
    r.choose("Add supported gameplay effect", "Splash.wav");
    EXPECT_EQ(r.status(), "This effect already exists in the bank.");

    std::vector<std::string> files;
    // 256 phrases fill a bank; the next effect must be refused, not added.
    for (int i = 0; i < 256; ++i) files.push_back("P" + std::to_string(i) + ".wav");
    BankLibrary full;
    full.banks = {bank_of(1, "Full", files)};
    full.next_identity = 2;
    r.library(full);
    r.panel().select(true, 1, 0);
    r.choose("Add supported gameplay effect", "Twang1.wav");
    EXPECT_EQ(r.status(), "The bank has too many phrases.");
}

TEST(BankUnsavedPrompt, OnlyItsButtonsAnswer) {
    PageRig r;
    r.two_banks();
    r.panel().select(true, 1, 0);
    // Two separate unsaved changes make go_back stop at the prompt, and the discard below has to
    // undo both.
    ASSERT_TRUE(r.panel().editor.delete_bank(2));
    ASSERT_TRUE(r.panel().editor.edit_metadata(1, "Edited", 0, "x", "y"));
    r.shell->go_back();
    ASSERT_TRUE(r.panel().unsaved_dialog_open);
    r.frame();
    r.key(ui::Key::Escape);
    // A press and release near the lower left corner of the 4000-point-high screen, away from the
    // prompt's buttons.
    r.frame({ui::Event::pointer_moved({5, 3990}), ui::Event::button({5, 3990}, ui::PointerButton::Primary, true)});
    r.frame({ui::Event::button({5, 3990}, ui::PointerButton::Primary, false)});
    EXPECT_TRUE(r.panel().unsaved_dialog_open);
    EXPECT_TRUE(r.shown("Unsaved sound bank changes"));

    // Continue drops an assignment waiting for the way out.
    r.panel().pending_assignment = "KXB-0000000000000001";
    r.click("Continue bank editing");
    EXPECT_FALSE(r.panel().unsaved_dialog_open);
    EXPECT_FALSE(r.panel().pending_assignment);
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::SoundBanks);
    EXPECT_EQ(r.shell->shell.page, shell::ShellPage::ResourceEditor);

    // Discard restores the saved library, leaves, and leaves nothing to undo.
    r.shell->go_back();
    ASSERT_TRUE(r.panel().unsaved_dialog_open);
    r.click("Discard bank changes and return");
    EXPECT_EQ(r.shell->shell.page, shell::ShellPage::Resources);
    EXPECT_EQ(r.panel().editor.working(), r.panel().editor.saved());
    // Discarding must also clear the history, or an undo could bring back the discarded changes.
    EXPECT_TRUE(r.panel().editor.undo_history().empty());
}

TEST(BankUnsavedPrompt, SaveWithoutStorageStaysInTheEditor) {
    PageRig r;
    r.two_banks();
    ASSERT_TRUE(r.panel().editor.delete_bank(2));
    // Both the folder and the shell's storage handle are taken away, so the save cannot go
    // through.
    std::filesystem::remove_all(r.dir / "storage");
    r.shell->storage = std::unexpected(std::string("gone"));
    r.shell->go_back();
    ASSERT_TRUE(r.panel().unsaved_dialog_open);
    r.click("Save banks and return");
    // The prompt closes although the save failed, but the page is not left, so the unsaved work is
    // still there. The reason goes to the status.
    EXPECT_FALSE(r.panel().unsaved_dialog_open);
    EXPECT_EQ(r.shell->shell.page, shell::ShellPage::ResourceEditor);
    EXPECT_EQ(r.status(), bank_library::kBankStorageUnavailable);
    EXPECT_FALSE(r.shell->editors.bank.waiting);
}

TEST(BankOverwritePrompt, AVanishedTargetHasAnEmptyNameAndReplaceFails) {
    PageRig r;
    r.two_banks();
    r.panel().select(true, 1, 0);
    // No bank has identity 9, so the prompt has no name to show, which is why its text has a space
    // before the question mark.
    r.panel().overwrite_request = std::pair<std::uint64_t, std::uint64_t>{1, 9};
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Replace bank ?"));
    // The failing copy is tried on a duplicate editor to get the expected message without changing
    // the one under test.
    bank_library::VariVedide copy = r.panel().editor;
    const std::string missing = copy.copy_over(1, 9).error();
    r.click("Replace named bank");
    EXPECT_FALSE(r.panel().overwrite_request);
    EXPECT_EQ(r.status(), missing);
    EXPECT_EQ(r.panel().editor.working(), r.panel().editor.saved());
}

TEST(SpeechCueBrowser, WithoutDataOrWhileBusy) {
    PageRig r;
    r.shell->data_directory.reset();
    r.catalogue_of_cues({"Hurry.wav"});
    r.frame();
    r.frame();
    EXPECT_FALSE(r.enabled("Load speech cue catalogue"));
    EXPECT_FALSE(r.enabled("Preview speech cue"));
    // Stopping needs neither data nor a selected cue, so it stays enabled.
    EXPECT_TRUE(r.enabled("Stop speech preview"));

    PageRig busy;
    busy.catalogue_of_cues({"Hurry.wav"});
    busy.click("Load speech cue catalogue");
    // The job started by the click is not run, so the worker stays occupied for the checks below.
    ASSERT_FALSE(busy.shell->source_worker.idle());
    EXPECT_TRUE(busy.shown("Cancel loading"));
    EXPECT_TRUE(busy.shown("◌"));
    EXPECT_FALSE(busy.enabled("Preview speech cue"));
    EXPECT_FALSE(busy.enabled("Load speech cue catalogue"));
}

TEST(SpeechCueBrowser, CataloguesOfNoCuesAndFewerCues) {
    PageRig r;
    r.catalogue_of_cues({});
    // The helper stores an empty summary, so the text to look for is set here.
    r.shell->catalogue->summary = "names.wdb (0 bytes): 0 speech cues.";
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("names.wdb (0 bytes): 0 speech cues."));
    EXPECT_TRUE(r.shown("This catalogue contains no speech cues."));
    EXPECT_FALSE(r.shown("Preview speech cue"));

    r.catalogue_of_cues({"A.wav", "B.wav", "C.wav"});
    r.shell->catalogue->selection = 7;  // a stale selection past the end
    r.frame();
    r.frame();
    // With three cues the last index is 2, so a selection of 7 is pulled back to it and C.wav is
    // shown.
    EXPECT_EQ(r.shell->catalogue->selection, 2u);
    EXPECT_TRUE(r.shown("WAV filename: C.wav"));
}

TEST(SpeechCueBrowser, PreviewOpensTheBankFolderFirstThenTheDefault) {
    PageRig r;
    r.catalogue_of_cues({"Hurry.wav"});
    r.click("Preview speech cue");
    ASSERT_TRUE(r.shell->requests.speech);
    EXPECT_FALSE(r.shell->requests.speech->selected_path);  // the default bank alone
    EXPECT_EQ(r.shell->settings_notice, "Opening speech cue…");
    r.click("Stop speech preview");
    EXPECT_FALSE(r.shell->requests.speech);
    EXPECT_EQ(r.shell->settings_notice, "Speech preview stopped.");
    // Stopping clears the request, but the worker is free only after the job has run and its end
    // has been polled. The second preview needs it idle.
    r.jobs.run_next();  // the cancelled read ends
    r.shell->poll_data_jobs(r.ctx);
    ASSERT_TRUE(r.shell->source_worker.idle());

    r.shell->file_names.bank_source_folder = "English";
    r.frame();
    r.click("Preview speech cue");
    ASSERT_TRUE(r.shell->requests.speech);
    ASSERT_TRUE(r.shell->requests.speech->selected_path);
    // With a bank folder set, the request carries two paths: one inside that folder and a default
    // one that must not mention it.
    EXPECT_NE(r.shell->requests.speech->selected_path->find("English"), std::string::npos);
    EXPECT_EQ(r.shell->requests.speech->default_path.find("English"), std::string::npos);
}

}  // namespace
}  // namespace kx::client::bank_editor
