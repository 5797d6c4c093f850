// The bank library window over the editor: its enabling rules, a duplicate
// effect, Cancel during a save and for another screen's catalogue load,
// Undo with an empty history, and the assignment's return to the team.
#include "kx/client/bank_editor/original/library_window.hpp"

#include <gtest/gtest.h>

#include "kx/client/bank_library/bank_library_jobs.hpp"

#include "original_bank_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using testing::OriginalBankRig;

// Opens the library window over the rig's sound-bank editor, then presses its controls by label
// and checks their enabled state, the status line and the panel. What is enabled follows from the
// selected bank, the catalogue, the undo history and the running job, so each test arranges those
// first and draws before it looks.
struct LibraryRig : OriginalBankRig {
    LibraryRig() { panel().library_open = true; }
};

TEST(BankLibraryWindow, WithoutABankButWithACatalogueOnlySaveAsOfTheBankButtons) {
    LibraryRig r;
    // Banks exist but none is selected, which turns off the buttons that work on a bank. Save as
    // needs no bank as long as there is a catalogue.
    r.two_banks(false);
    r.catalogue_of_cues({"A.wav"});
    r.frame();
    r.frame();
    EXPECT_TRUE(r.enabled("Save bank as…"));
    for (const std::string_view off : {"Edit bank metadata…", "Reset to imported sound", "Remove selected sound",
                                       "Gameplay effect to add", "Undo bank change"})
        EXPECT_FALSE(r.enabled(off)) << off;
    EXPECT_TRUE(r.enabled("Open saved banks…"));
    EXPECT_TRUE(r.shown("Saved bank library unchanged"));
    EXPECT_TRUE(r.shown((r.dir / "storage" / "sound-banks-v1.kxlib").string()));
    EXPECT_FALSE(r.shown("Cancel bank operation"));
    EXPECT_FALSE(r.shown("Assign saved bank and return to team"));
    r.act("Save bank as…");
    EXPECT_FALSE(r.panel().library_open);
    EXPECT_TRUE(r.panel().save_as_open);
}

TEST(BankLibraryWindow, UndoNeedsAHistoryNotJustChanges) {
    LibraryRig r;
    r.two_banks();
    bank_library::BankLibrary other = r.panel().editor.working();
    other.next_identity = 9;
    // The snapshot stands for the saved library with next_identity 9, while the working one still
    // has 3. They differ without any edit having been made, so changes alone can't be what enables
    // Undo.
    r.panel().editor.saved_snapshot(other);  // the working library now differs, with no history
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("Unsaved bank changes"));
    EXPECT_FALSE(r.enabled("Undo bank change"));
    ASSERT_TRUE(r.panel().editor.remove_sound(1, 0));
    r.frame();
    EXPECT_TRUE(r.enabled("Undo bank change"));
    r.act("Undo bank change");
    // remove_sound made the only entry, and the one Undo takes it off again.
    EXPECT_TRUE(r.panel().editor.undo_history().empty());
}

TEST(BankLibraryWindow, AnEffectTheBankHoldsIsRefused) {
    LibraryRig r;
    r.two_banks();
    // The first press opens the effect list and the second picks from it. "First" starts with two
    // phrases, so the effect becomes the third, at index 2, and is selected.
    r.act("Gameplay effect to add");
    r.act("Twang1.wav");
    const bank_library::UserBank* bank = r.panel().selected();
    ASSERT_EQ(bank->phrases.size(), 3u);
    EXPECT_EQ(r.panel().selected_sound, 2u);
    // The refusal is recognised by a new message together with the unchanged count of three; the
    // wording itself isn't checked.
    const std::string before = r.status();
    r.act("Gameplay effect to add");
    r.act("Twang1.wav");
    EXPECT_EQ(r.panel().selected()->phrases.size(), 3u);
    EXPECT_NE(r.status(), before);
}

TEST(BankLibraryWindow, CancelDuringASaveButNotForAnotherScreensLoad) {
    LibraryRig r;
    r.two_banks();
    bank_library::save_bank_library(desktop::bank_storage_view(*r.shell));
    r.frame();
    r.frame();
    for (const std::string_view off : {"Open saved banks…", "Save sound bank library", "Save bank as…",
                                       "Edit bank metadata…", "Load speech cue catalogue"})
        EXPECT_FALSE(r.enabled(off)) << off;
    r.act("Cancel bank operation");
    EXPECT_EQ(r.status(), "Bank operation cancelled. Working banks and selected sample retained.");
    // Cancelling drops the pending job but keeps the working banks.
    EXPECT_TRUE(bank_library::no_bank_job(r.panel().pending));

    LibraryRig other;
    // The worker is busy in this case and in the next one. Cancel shows only where the load began
    // from this window, so a busy worker isn't enough to offer it.
    other.shell->load_speech_catalogue();  // as another screen starts it
    ASSERT_TRUE(other.busy());
    other.frame();
    other.frame();
    EXPECT_FALSE(other.shown("Cancel bank operation"));

    LibraryRig here;
    here.act("Load speech cue catalogue");
    ASSERT_TRUE(here.busy());
    EXPECT_TRUE(here.shown("Cancel bank operation"));
}

TEST(BankLibraryWindow, WithoutUserStorageTheFileLineSaysSo) {
    LibraryRig r;
    // Storage now holds an error in place of a folder, so there is no path to print and the fixed
    // text takes its place.
    r.shell->storage = std::unexpected(std::string("no storage folder"));
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown(bank_library::kBankStorageUnavailable));
}

TEST(BankLibraryWindow, ReturnCloses) {
    LibraryRig r;
    r.two_banks();
    r.act("Return to Sound Configuration");
    EXPECT_FALSE(r.panel().library_open);
    r.frame();
    EXPECT_TRUE(r.focused("Bank library, metadata and sound files"));
}

}  // namespace
}  // namespace kx::client::bank_editor
