// The bank panel's shared operations through the shell, with jobs the test
// runs by hand and an audio host that records its voices: selection, delete
// and discard, the storage jobs' apply rules, the user WAV folder and its
// remembered file, the previews with their fallback, and Save as.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/client/desktop/page_requests.hpp"
#include "kx/testkit/bank_names.hpp"

#include "bank_fixtures.hpp"
#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;
using bank_library::BankPanel;
namespace pending = bank_library::pending;

// Calls the bank operations as the panel would and steps their jobs by hand. An operation records
// what it waits for in the panel's pending variant and queues a job body; run_job() runs that body
// and lets the shell poll the result. Between the two a test can change the selection, the texts
// or the library, and the result is then applied or dropped by comparing with what was pending.
// Failed reads stay pending until settle_bank_job() reports them or starts a fallback. The notice
// text is the outcome checked throughout.
constexpr std::string_view kFailed = " Previous banks, assignments, user data and valid playback retained.";

// Keeps the next identity above the highest one given, in whatever order the banks come: banks 1
// and 3 give 4, and no banks leave the default.
BankLibrary library_of(std::vector<bank_library::UserBank> banks) {
    BankLibrary library;
    library.banks = std::move(banks);
    for (const auto& b : library.banks) library.next_identity = std::max(library.next_identity, b.identity + 1);
    return library;
}

struct Banks : testing::SoundRig {
    Banks() { shell->startup_language_requested = true; }  // no language job in the way
    BankPanel& panel() { return shell->bank_panel; }
    std::string& status() { return shell->editors.bank.notice; }
    bank_library::BankStorageView view() { return bank_storage_view(*shell); }
    // Runs the one started job and hands its result to the shell.
    void run_job() {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on to its own
        // checks after this failure.
        ASSERT_FALSE(jobs.bodies->empty());
        jobs.run_next();
        shell->poll_data_jobs(ctx);
    }
    // A new editor takes the library as both its saved and its working state, with no undo steps,
    // so nothing counts as unsaved at first.
    void library(BankLibrary l) { panel().editor = bank_library::VariVedide(std::move(l)); }
};

TEST(BankPanel, StartsPlainAndSelectsWithinTheBank) {
    Banks b;
    EXPECT_EQ(b.status(), "Save user banks to keep edits after restarting. Original sounds remain read-only.");
    EXPECT_EQ(b.panel().bank_name_text, "My voices");
    EXPECT_FALSE(b.panel().selected_bank);

    bank_library::UserBank empty = bank_of(3, "Empty", {});
    b.library(library_of({bank_of(1, "Mine", {"A.wav", "B.wav", "C.wav"}), empty}));
    BankPanel& p = b.panel();
    // The phrase index is limited to the bank's last phrase: 10 becomes 2 with three phrases.
    p.select(true, 1, 10);
    EXPECT_EQ(p.selected_sound, 2u);
    EXPECT_EQ(p.phrase_name_text, "Cue C.wav");
    // Set by hand to show that selecting drops the mark along with the typed bank name.
    p.metadata_dirty = true;
    p.select(true, 3, 4);  // no phrases: phrase 0, the phrase buffers kept
    EXPECT_EQ(p.selected_bank, std::optional<std::uint64_t>(3));
    EXPECT_EQ(p.selected_sound, 0u);
    EXPECT_EQ(p.bank_name_text, "Empty");
    EXPECT_EQ(p.phrase_name_text, "Cue C.wav");
    EXPECT_FALSE(p.metadata_dirty);
    p.select(true, 9, 7);  // a bank that is gone
    EXPECT_FALSE(p.selected_bank);
    // Without a bank there is no phrase list to limit the index, so 7 is kept as given. Code that
    // uses it has to check for a selected bank first.
    EXPECT_EQ(p.selected_sound, 7u);
}

TEST(BankPanel, DeleteNeedsASelectionAndDiscardDropsAWorkingOnlyBank) {
    Banks b;
    b.library(library_of({bank_of(1, "Mine", {"A.wav"})}));
    bank_library::delete_selected_bank(b.view());
    EXPECT_TRUE(b.shell->source_worker.idle());  // not even a save
    EXPECT_EQ(b.panel().editor.working().banks.size(), 1u);

    // The copy gets the next free identity, 2, and exists only in the working library.
    ASSERT_TRUE(b.panel().editor.duplicate(1, "Copy"));
    b.panel().select(true, 2, 0);
    // An open question about overwriting names the bank that is about to vanish, so the discard
    // has to clear it together with the selection.
    b.panel().overwrite_request = std::pair{std::uint64_t{2}, std::uint64_t{1}};
    bank_library::discard_bank_edits(b.view());
    EXPECT_FALSE(b.panel().selected_bank);
    EXPECT_FALSE(b.panel().overwrite_request);
    EXPECT_TRUE(b.panel().editor.undo_history().empty());
    EXPECT_FALSE(b.panel().unsaved());

    b.panel().select(true, 1, 0);
    bank_library::delete_selected_bank(b.view());
    EXPECT_TRUE(b.panel().editor.working().banks.empty());
    EXPECT_FALSE(b.panel().selected_bank);
    EXPECT_TRUE(std::holds_alternative<pending::SaveLibrary>(b.panel().pending));  // saved at once
}

TEST(BankStorage, ALoadKeepsThePhraseByItsFoldedNameAndRefusesAMovedSelection) {
    Banks b;
    // The stored bank lists Bye.wav first and Hi.wav second, while the working bank has only
    // HI.WAV at index 0. Keeping the index would select the wrong phrase, so the load searches for
    // the folded name and moves the selection to 1.
    b.rig.files->files["sound-banks-v1.kxlib"] =
        BankLibrary::encode(library_of({bank_of(1, "Mine", {"Bye.wav", "Hi.wav"})})).value();
    b.library(library_of({bank_of(1, "Mine", {"HI.WAV"})}));
    b.panel().select(true, 1, 0);
    b.shell->load_bank_library();
    ASSERT_TRUE(std::holds_alternative<pending::LoadLibrary>(b.panel().pending));
    b.run_job();
    EXPECT_EQ(b.status(), "Saved sound banks restored. Edits and assignments remain in this application.");
    EXPECT_EQ(b.panel().selected_sound, 1u);  // "Hi.wav"
    EXPECT_TRUE(b.panel().library_ready);

    b.shell->load_bank_library();
    // The selection is part of what a running load depends on, so a different phrase is enough to
    // drop the result, even with the library itself untouched.
    b.panel().selected_sound = 0;  // the phrase changes while the load runs
    b.run_job();
    EXPECT_EQ(b.status(), "Bank operation source changed. Current banks, selected sample and assignments retained.");
    EXPECT_TRUE(bank_library::no_bank_job(b.panel().pending));
    EXPECT_TRUE(b.panel().library_ready);

    // Bank 1 is still selected here and is not in the empty library, so its selection must go as
    // well.
    b.rig.files->files.erase("sound-banks-v1.kxlib");  // no file: the empty library
    b.shell->load_bank_library();
    b.run_job();
    EXPECT_TRUE(b.panel().editor.working().banks.empty());
    EXPECT_FALSE(b.panel().selected_bank);

    bank_library::cancel_bank_operation(b.view());  // idle: nothing
    EXPECT_EQ(b.status(), "Saved sound banks restored. Edits and assignments remain in this application.");
}

// A load replaces the working library, so a reload chained to a save would lose an edit made while
// the save ran. It starts only if nothing changed, and the request is used up either way.
TEST(BankStorage, AReloadAfterASaveWaitsForAnUntouchedLibrary) {
    for (const bool edited : {false, true}) {
        Banks b;
        b.library(library_of({bank_of(1, "Mine", {"A.wav"})}));
        ASSERT_TRUE(b.panel().editor.duplicate(1, "Copy"));
        b.panel().reload_after_save = true;
        b.shell->save_bank_library();
        // Makes the working library differ from the snapshot that is being saved.
        if (edited) {
            ASSERT_TRUE(b.panel().editor.delete_bank(2));
        }
        b.run_job();
        // In the untouched case the same poll that finishes the save already starts the load, so
        // its notice replaces the one about the save.
        EXPECT_EQ(b.status(), edited ? "Sound banks saved. Saved banks are available after restarting."
                                     : "Loading saved sound banks…")
            << edited;
        EXPECT_EQ(std::holds_alternative<pending::LoadLibrary>(b.panel().pending), !edited);
        EXPECT_FALSE(b.panel().reload_after_save);
    }
}

TEST(WaveFolder, TheRememberedFileIsReadOnceWithinItsBound) {
    struct Case {
        std::string what;
        std::function<std::string(const std::string& folder)> text;
        bool restored;
    };
    // The padding brings the whole file to exactly 4'096 or 4'097 bytes. Surrounding space is
    // trimmed from the path, but it still counts towards the bound.
    const std::vector<Case> cases{
        {"padded", [](const std::string& f) { return "  " + f + "\n"; }, true},
        {"at the bound", [](const std::string& f) { return f + std::string(4'096 - f.size(), ' '); }, true},
        {"past the bound", [](const std::string& f) { return f + std::string(4'097 - f.size(), ' '); }, false},
        {"a vanished folder", [](const std::string& f) { return f + "/gone"; }, false},
    };
    for (const Case& c : cases) {
        Banks b;
        const std::string folder = b.dir.mkdir("voices").string();
        b.dir.write("storage/bank-editor-wave-directory.txt", c.text(folder));
        bank_library::restore_wave_folder(b.view());
        EXPECT_EQ(b.panel().wave_folder_text, c.restored ? folder : "") << c.what;
        // Marked as loaded even when nothing could be restored, so a bad file is not read again
        // and again.
        EXPECT_TRUE(b.panel().wave_folder_loaded);
    }
    Banks typed;
    typed.dir.write("storage/bank-editor-wave-directory.txt", typed.dir.mkdir("voices").string());
    // A folder the user has already typed wins over the remembered one.
    typed.panel().wave_folder_text = "/typed";
    bank_library::restore_wave_folder(typed.view());
    EXPECT_EQ(typed.panel().wave_folder_text, "/typed");
}

TEST(WaveFolder, AnInspectedFolderIsRememberedOrKeptForTheSession) {
    Banks b;
    const std::string folder = b.dir.mkdir("voices").string();
    b.panel().wave_folder_text = folder;
    bank_library::inspect_wave_folder(b.view());
    EXPECT_EQ(b.status(), "Inspecting the user WAV folder…");
    b.run_job();
    EXPECT_EQ(b.status(), "User sound folder ready. Choose a relative WAV filename.");
    ASSERT_TRUE(b.panel().wave_directory);
    std::ifstream in(b.dir / "storage/bank-editor-wave-directory.txt");
    // The path is stored without padding or a final newline.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), folder);

    testing::Rig rig;
    // With no storage folder the inspection itself still succeeds; only remembering it fails, and
    // the notice reports both.
    auto env = rig.environment(std::unexpected(std::string("no home")), std::nullopt, std::nullopt);
    DesktopShell none(std::nullopt, std::move(env));
    none.bank_panel.wave_folder_text = folder;
    // Set by hand, as restore_wave_folder is not called in this half.
    none.bank_panel.wave_folder_loaded = true;
    bank_library::inspect_wave_folder(bank_storage_view(none));
    testing::wait_for_job(none, b.ctx);
    EXPECT_EQ(none.editors.bank.notice,
              "User sound folder ready. Choose a relative WAV filename. User storage is unavailable; the WAV folder "
              "is kept for this session.");
    EXPECT_TRUE(none.bank_panel.wave_directory);
}

TEST(WaveFolder, OriginalBanksAreFoldersOneLevelBelowSpeech) {
    testkit::TempDir dir;
    // Root.wav lies in the speech folder itself and gives the empty name; Loud has a WAV one level
    // down. Deep holds its WAV a level too far, Text has no WAV, and Bang.wav is not speech. The
    // capitals show that folder and extension are matched in any case.
    for (const char* file : {"DATA/WAV/SPEECH/Root.wav", "DATA/WAV/SPEECH/Loud/A.WAV", "DATA/WAV/SPEECH/Deep/x/a.wav",
                             "DATA/WAV/SPEECH/Text/readme.txt", "DATA/WAV/EFFECTS/Bang.wav"})
        dir.write(file, "x");
    const auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    EXPECT_EQ(bank_library::original_speech_banks(index.get()), (std::set<std::string>{"", "Loud"}));
    // No open game folder means no banks, not an error.
    EXPECT_TRUE(bank_library::original_speech_banks(nullptr).empty());
}

// A bank whose speech phrases play the English bank's originals and whose
// effect phrase plays the game's effect, in a game folder holding some of them.
struct Previews : Banks {
    Previews() {
        // Hi.wav exists only in the speech folder itself and not under English, where the bank's
        // sound points. That gap is what makes the first read fail and the fallback work.
        dir.write("game/Data/Wav/Speech/Hi.wav", *user_wav(1'044, 5));
        dir.write("game/Data/Wav/Effects/Boom.wav", *user_wav(1'044, 6));
        adopt("game");
        bank_library::UserBank bank = bank_of(1, "Mine", {"Hi.wav", "Gone.wav"});
        add_effect(bank, "Boom.wav");
        // Points the sound at the very path its default would use, so there is nothing else to
        // fall back to, and the file does not exist.
        bank.sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "Gone.wav")] =
            bank_library::OriginalSound{path("Data/Wav/Speech/Gone.wav")};
        library(library_of({bank}));
    }
    // Returns a copy, because the pending job is replaced or cleared as soon as the next one runs.
    // The path "(none)" stands for an operation that left no sound pending, so a test then fails
    // on a plain comparison.
    pending::PlaySound play(std::size_t phrase) {
        panel().select(true, 1, phrase);
        bank_library::play_selected_phrase(view());
        auto* p = std::get_if<pending::PlaySound>(&panel().pending);
        return p ? *p : pending::PlaySound{"(none)", {}, {}, 0};
    }
};

TEST(Previews, AFailedReadFallsBackOnceToTheDefaultSound) {
    Previews p;
    const pending::PlaySound hi = p.play(0);  // the English original, the default as fallback
    EXPECT_EQ(hi.path, "Data/Wav/Speech/English/Hi.wav");
    EXPECT_EQ(hi.fallback, std::optional<std::string>("Data/Wav/Speech/Hi.wav"));
    EXPECT_EQ(hi.channel, 2);
    p.run_job();  // the English file is missing
    EXPECT_FALSE(p.shell->data_notice.empty());
    // The failed job had a fallback, so settling starts a second read in place of reporting the
    // error. The first failure travels along in the new pending job, to be named in the final
    // notice.
    bank_library::settle_bank_job(p.view());
    const auto* retry = std::get_if<pending::PlaySound>(&p.panel().pending);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->path, "Data/Wav/Speech/Hi.wav");
    ASSERT_TRUE(retry->failure);
    // Copied out now, since retry points into the pending variant that run_job() is about to
    // change.
    const std::string first_failure = *retry->failure;
    EXPECT_EQ(first_failure, p.shell->data_notice);
    p.run_job();
    EXPECT_EQ(p.status(),
              "Selected sound unavailable: " + first_failure +
                  " Default phrase preview: Edited sound preview playing with your applied audio settings.");
    // One voice on channel 2, speech: the failed first read started none.
    EXPECT_EQ(p.backend->categories, std::vector<std::uint8_t>{2});

    // Drops whatever is still queued, so that the next run_job() takes the body of the new
    // preview.
    p.jobs.bodies->clear();
    const pending::PlaySound gone = p.play(1);  // its own sound is its default: no fallback
    EXPECT_EQ(gone.path, "Data/Wav/Speech/Gone.wav");
    EXPECT_FALSE(gone.fallback);
    p.run_job();
    const std::string failure = p.shell->data_notice;
    bank_library::settle_bank_job(p.view());
    EXPECT_EQ(p.status(), failure + std::string(kFailed));
    EXPECT_TRUE(bank_library::no_bank_job(p.panel().pending));

    const pending::PlaySound boom = p.play(2);  // an effect: on Effects, no fallback
    EXPECT_EQ(boom.channel, 1);
    EXPECT_FALSE(boom.fallback);
}

TEST(Previews, UserAudioPlaysAtOnceAndACommitFailureComesFirst) {
    Previews p;
    // Phrase 0 now has its audio in memory and can play without a read.
    ASSERT_TRUE(p.panel().editor.replace_sound(1, 0, user_wav(1'044, 3)));
    p.panel().select(true, 1, 1);
    bank_library::play_selected_phrase(p.view());  // a job of its own runs meanwhile
    ASSERT_TRUE(std::holds_alternative<pending::PlaySound>(p.panel().pending));
    p.panel().select(true, 1, 0);
    const auto running = p.panel().pending;
    bank_library::play_selected_phrase(p.view());
    EXPECT_EQ(p.status(), "Edited sound preview playing with your applied audio settings.");
    EXPECT_EQ(p.backend->started.size(), 1u);
    // The read for phrase 1 is still pending: playing from memory neither replaces nor cancels it.
    EXPECT_EQ(p.panel().pending.index(), running.index());

    p.panel().bank_name_text = "Default";
    // A preview commits the typed texts first. The reserved name is refused, so no second voice
    // starts.
    p.panel().metadata_dirty = true;
    bank_library::play_selected_phrase(p.view());
    EXPECT_EQ(p.status(), "Default is reserved for the supplied fallback bank. Choose a distinct user bank name.");
    EXPECT_EQ(p.backend->started.size(), 1u);

    // A muted channel still starts its voice, at no gain.
    p.panel().metadata_dirty = false;
    // The third entry is channel 2, muted with its volume at 100, so the zero gain below comes
    // from the mute and not from the volume.
    p.shell->audio_host.apply_settings({{{}, {}, {true, 100}}});
    EXPECT_TRUE(bank_library::play_edited_sound(p.view(), 2, user_wav(1'044, 3)));
    EXPECT_EQ(p.status(), "Edited sound preview playing with your applied audio settings.");
    EXPECT_EQ(p.backend->started.back()->gain.load(), 0.0f);
    // Four zero bytes are no WAV. The call returns false and its notice says that the earlier
    // playback goes on.
    EXPECT_FALSE(bank_library::play_edited_sound(p.view(), 2, std::make_shared<const std::vector<std::uint8_t>>(4)));
    EXPECT_TRUE(p.status().ends_with(" Prior valid playback and bank assignments retained.")) << p.status();
}

TEST(Previews, StopCancelsAReadButNotAReplacement) {
    Previews p;
    bank_library::stop_edited_sound_preview(p.view());  // nothing pending or playing
    EXPECT_EQ(p.status(), "Save user banks to keep edits after restarting. Original sounds remain read-only.");
    p.play(0);
    // A preview is the only purpose of this read, so stopping ends the pending job and asks the
    // worker to cancel.
    bank_library::stop_edited_sound_preview(p.view());
    EXPECT_EQ(p.status(), "Edited sound preview stopped.");
    EXPECT_TRUE(bank_library::no_bank_job(p.panel().pending));
    EXPECT_TRUE(p.shell->source_worker.cancel_requested());

    p.jobs.bodies->clear();
    // A second rig, because the first one's worker has been asked to cancel and the check at the
    // end needs one that has not.
    Previews r;
    const std::string folder = r.dir.mkdir("voices").string();
    r.dir.write("voices/New.wav", *user_wav(2'044, 4));
    r.panel().wave_folder_text = folder;
    // The folder has to be inspected before a candidate can be named, as the file name is relative
    // to it.
    bank_library::inspect_wave_folder(r.view());
    r.run_job();
    r.panel().select(true, 1, 0);
    r.panel().wave_file_text = "New.wav";
    bank_library::preview_candidate_wav(r.view());
    r.run_job();
    EXPECT_EQ(r.status(), "Candidate user WAV preview playing. The current phrase and bank assignment are unchanged.");
    bank_library::replace_phrase_with_wav(r.view());
    ASSERT_TRUE(std::holds_alternative<pending::ReplaceSound>(r.panel().pending));
    // A replacement changes the bank and not just what is heard, so stopping the sound must not
    // lose it.
    bank_library::stop_edited_sound_preview(r.view());  // stops the voice, keeps the job
    EXPECT_TRUE(std::holds_alternative<pending::ReplaceSound>(r.panel().pending));
    EXPECT_FALSE(r.shell->source_worker.cancel_requested());

    // A result for another file leaves the job waiting.
    source::inspection::BankSoundBytes other{"Other.wav", *user_wav(2'044, 4)};
    bank_library::finish_sound_replacement(r.view(), other);
    EXPECT_TRUE(std::holds_alternative<pending::ReplaceSound>(r.panel().pending));
    r.run_job();
    // The 2'044 bytes less 44 of header are 2'000, at 4 bytes per stereo frame 500 frames.
    EXPECT_EQ(r.status(), "User sound retained: 44100 Hz, 2 channels, 500 frames. Save the bank to commit it.");
}

TEST(SaveAs, NamesClashInAnyCaseAndACopyWaitsForAnUnchangedPanel) {
    Banks b;
    b.library(library_of({bank_of(1, "my voices", {"A.wav"}), bank_of(2, "Other", {"A.wav"})}));
    b.panel().select(true, 1, 0);
    // The copy would clash with its own source, so this name gets its own message and not the
    // offer to overwrite.
    EXPECT_EQ(bank_library::save_bank_as(b.view(), "My Voices").error(),
              "Choose a different name for the copied scheme.");
    EXPECT_TRUE(bank_library::save_bank_as(b.view(), "OTHER"));
    // Source first, then target. The call succeeds, but it has only recorded the question;
    // copy_bank_over does the copying once it is confirmed.
    EXPECT_EQ(b.panel().overwrite_request, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    EXPECT_EQ(b.panel().editor.working().banks.size(), 2u);  // nothing copied yet
    // The confirmation was given for the panel as it stood, so a changed text makes it void.
    b.panel().bank_name_text = "changed";
    EXPECT_EQ(bank_library::copy_bank_over(b.view(), 1, 2).error(),
              "Bank or metadata changed. Open Save as again before replacing it.");
    // Selecting again restores the texts from the bank, and Save as then records a fresh request.
    b.panel().select(true, 1, 0);
    ASSERT_TRUE(bank_library::save_bank_as(b.view(), "OTHER"));
    ASSERT_TRUE(bank_library::copy_bank_over(b.view(), 1, 2));
    // The target keeps its own name and identity, so whatever refers to bank 2 still finds it, and
    // "OTHER" as typed does not rename it.
    EXPECT_EQ(b.panel().editor.working().banks[1].name, "Other");
    EXPECT_EQ(b.panel().editor.working().banks[1].identity, 2u);

    // The typed texts are committed before the copy. A control character in the description stops
    // that, and the working library must be left exactly as it was.
    b.panel().phrase_description_text = "bad\x01";
    b.panel().metadata_dirty = true;
    const BankLibrary before = b.panel().editor.working();
    EXPECT_EQ(bank_library::save_bank_as(b.view(), "Third").error(),
              "Phrase text exceeds its bound or contains control characters.");
    EXPECT_EQ(b.panel().editor.working(), before);

    // Clears the bank selection and with it the bad text. "Third" is a valid name, so the refusal
    // is now about the missing source bank.
    b.panel().select(false, 0, 0);
    EXPECT_EQ(bank_library::save_bank_as(b.view(), "Third").error(),
              "Load a speech cue catalogue through Bank library, metadata and sound files first.");
    EXPECT_FALSE(bank_library::save_bank_as(b.view(), std::string(33, 'x')));
}

}  // namespace
}  // namespace kx::client::desktop
