// The user WAV folder dialog over the editor: the list's filter, a typed
// name, the preview buttons with and without template 131, the texts of an
// empty list, what stays enabled during a save, and the outcomes.
#include "kx/client/bank_editor/original/sound_file_dialog.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/testkit/bank_editor_program.hpp"

#include "original_bank_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using testing::OriginalBankRig;

// Drives the WAV folder dialog inside the whole editor, with two banks loaded and the dialog
// already open. The tests either leave the folder uninspected or call inspected(), which writes
// files and puts their index into the panel without running a worker job. After that they set
// panel fields, draw frames and read the result from the accessibility nodes or the panel.
struct WaveRig : OriginalBankRig {
    WaveRig() {
        two_banks();
        panel().wave_dialog_open = true;
    }
    // A user folder indexed as an inspection would leave it.
    void inspected(const std::vector<std::string>& files) {
        dir.mkdir("voices");
        for (const std::string& f : files)
            dir.write("voices/" + f, testkit::write_wav(testkit::synth_tone(8000, 10, 440)));
        panel().wave_directory = assets::NativeDirectory::open(dir / "voices", assets::kSourceWorkerLimits).value();
    }
};

TEST(SoundFileDialog, ListsTheFolderWavFilesOnly) {
    WaveRig r;
    // One name for each rule of the filter: the extension matches in any letter case, ".wave" is
    // not ".wav", and d.wav is a folder here, so it is no row even though its name fits.
    r.inspected({"A.WAV", "b.wav", "c.wave", "d.wav/inner.txt"});
    EXPECT_EQ(wave_rows(*r.panel().wave_directory), (std::vector<std::string>{"A.WAV", "b.wav"}));
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown("A.WAV"));
    EXPECT_FALSE(r.shown("c.wave"));
    r.click("b.wav");
    // Clicking a row writes its name into the text field; the row's selected state follows from
    // that text, as the typed name below shows.
    EXPECT_EQ(r.panel().wave_file_text, "b.wav");
    EXPECT_EQ(r.node("b.wav")->selected, true);
    // A typed name not in the list stays, and no row is selected.
    r.panel().wave_file_text = "elsewhere/x.wav";
    r.frame();
    EXPECT_NE(r.node("A.WAV")->selected, true);
    EXPECT_NE(r.node("b.wav")->selected, true);
    EXPECT_EQ(r.panel().wave_file_text, "elsewhere/x.wav");
}

TEST(SoundFileDialog, SaysWhatToDoWhenTheListIsEmpty) {
    WaveRig r;
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown(kInspectWaveFolderFirst));
    EXPECT_FALSE(r.enabled("Open selected WAV"));
    EXPECT_FALSE(r.enabled("Play candidate"));
    // The folder is now indexed but holds no WAV. The hint changes, and opening becomes possible
    // because a name may be typed without a row for it.
    r.inspected({"notes.txt"});
    r.frame();
    EXPECT_TRUE(r.shown(kNoWaveFiles));
    EXPECT_TRUE(r.enabled("Open selected WAV"));
}

TEST(SoundFileDialog, PreviewButtonsFollowTemplate131) {
    WaveRig r;
    r.inspected({"a.wav"});
    r.frame();
    r.frame();
    EXPECT_EQ(r.size("Play candidate"), (ui::Vec2{45, 22}));
    // The dialog templates come from this program file, so the buttons change size once the folder
    // holding it is adopted.
    r.dir.write("game/Data/Wav/VariVedide.exe", testkit::bank_editor_program());
    r.adopt("game");
    r.backdrop();
    r.two_banks();
    r.frame();
    r.frame();
    // (16, 14) dialog units.
    EXPECT_EQ(r.size("Play candidate"), (ui::Vec2{24, 23}));
    EXPECT_EQ(r.node("Play candidate")->description, "Plays the chosen WAV file.");
}

TEST(SoundFileDialog, DuringASaveOnlyTheStopAndCancelButtonsWork) {
    WaveRig r;
    r.inspected({"a.wav"});
    // Starting a save makes the worker busy; the frames that follow draw the dialog while that job
    // is pending.
    bank_library::save_bank_library(desktop::bank_storage_view(*r.shell));
    ASSERT_TRUE(r.busy());
    r.frame();
    r.frame();
    for (const std::string_view off : {"Inspect user sound folder", "Play candidate", "Open selected WAV", "a.wav"})
        EXPECT_FALSE(r.enabled(off)) << off;
    // Counting the fields keeps the loop from passing when no text field is drawn at all.
    std::size_t fields = 0;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.role == ui::Role::TextField) {
            EXPECT_TRUE(n.disabled || n.read_only) << n.label.value_or("");
            ++fields;
        }
    EXPECT_EQ(fields, 2u);
    for (const std::string_view on : {"Stop candidate", "Cancel bank operation", "Cancel sound selection"})
        EXPECT_TRUE(r.enabled(on)) << on;
}

TEST(SoundFileDialog, OpeningAWavClosesOnceItsReadStartsAndCancelStops) {
    WaveRig r;
    r.inspected({"a.wav"});
    r.panel().wave_file_text = "a.wav";
    r.act("Open selected WAV");
    // The pending ReplaceSound shows that the read was started, which is the condition for the
    // dialog to close.
    EXPECT_TRUE(std::holds_alternative<bank_library::pending::ReplaceSound>(r.panel().pending));
    EXPECT_FALSE(r.panel().wave_dialog_open);

    WaveRig c;
    c.inspected({"a.wav"});
    c.panel().wave_file_text = "a.wav";
    // Without a selected bank there is no sample for the WAV to replace, so the request is refused
    // before a read starts.
    c.panel().selected_bank.reset();
    c.act("Open selected WAV");  // refused without a sample: the dialog stays with the reason
    EXPECT_TRUE(c.panel().wave_dialog_open);
    EXPECT_FALSE(c.status().empty());
    c.panel().select(true, 1, 0);
    c.act("Cancel sound selection");
    EXPECT_FALSE(c.panel().wave_dialog_open);
    c.frame();
    // Cancelling hands the focus back to the button for setting a sound, which is seen one frame
    // later.
    EXPECT_TRUE(c.focused("Set…"));
}

}  // namespace
}  // namespace kx::client::bank_editor
