// The bank editor: what records an undo snapshot and what does not, the
// history's two bounds, the refusals that keep every state, and a user bank
// made from a speech bank on disk that keeps its own WAV through the file.
#include "kx/client/bank_library/vari_vedide.hpp"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "bank_fixtures.hpp"

namespace kx::client::bank_library {
namespace {

using testing_banks::catalogue_of;
using testing_banks::user_wav;

// value() throws if the bytes do not parse, so a test that expects a refusal from create() knows
// the catalogue itself was readable.
preview::BankCatalogue catalogue(const std::vector<std::string>& files) {
    return preview::BankCatalogue::from_bytes(catalogue_of(files)).value();
}

// An editor holding bank 1 "Alpha" with three phrases.
VariVedide editor_with_bank() {
    VariVedide editor;
    // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(editor.create("Alpha", catalogue({"a.wav", "b.wav", "c.wav"}), "English"), 1u);
    // Marks the new bank as saved and empties the history, so tests that start here count their
    // snapshots from zero.
    editor.saved_snapshot(editor.working());
    return editor;
}

// A refused edit leaves the working library and the history as they were.
void expect_refused(VariVedide& editor, const std::function<std::string(VariVedide&)>& edit,
                    const std::string& message) {
    // This has to be a copy. working() returns a reference, and comparing that with itself after
    // the edit would always succeed.
    const BankLibrary before = editor.working();
    const std::size_t history = editor.undo_history().size();
    EXPECT_EQ(edit(editor), message);
    EXPECT_EQ(editor.working(), before);
    EXPECT_EQ(editor.undo_history().size(), history);
}
// Looks only at success or the error text, so it serves edits whatever value they return.
template <class T>
std::string outcome(const std::expected<T, std::string>& result) {
    return result ? std::string("ok") : result.error();
}

TEST(VariVedide, CreateTakesTheCataloguesCuesAsOriginalSounds) {
    VariVedide editor;
    // An empty speech folder puts the originals directly under Data/Wav/Speech, while "English"
    // adds that folder to the path.
    ASSERT_EQ(editor.create("Alpha", catalogue({"Hi.wav", "Bye.wav"}), ""), 1u);
    ASSERT_EQ(editor.create("Beta", catalogue({"Hi.wav"}), "English"), 2u);
    const UserBank& plain = editor.working().banks[0];
    ASSERT_EQ(plain.phrases.size(), 2u);
    EXPECT_EQ(plain.phrases[0], (Phrase{"Cue Hi.wav", "Hi.wav", "Says Hi.wav", SoundCategory::Speech}));
    // Lookups ignore case, so "hi.wav" finds the phrase, and the path keeps the catalogue's
    // spelling, Hi.wav.
    EXPECT_EQ(std::get<OriginalSound>(*plain.sound(SoundCategory::Speech, "hi.wav")).path.text(),
              "Data/Wav/Speech/Hi.wav");
    EXPECT_EQ(editor.working().banks[1].original_sound(SoundCategory::Speech, "HI.WAV")->text(),
              "Data/Wav/Speech/English/Hi.wav");
    // Each successful create records one snapshot.
    EXPECT_EQ(editor.undo_history().size(), 2u);
    EXPECT_TRUE(editor.has_unsaved_changes());

    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.create("alpha", catalogue({}), "")); },
        "A saved or working bank already uses that name (case-insensitive).");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.create("DEFAULT", catalogue({}), "")); },
        "Default is reserved for the supplied fallback bank. Choose a distinct user bank name.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.create("Gamma", catalogue({}), "a/b")); },
        "Choose one bank name, without separators.");
    // The two names differ only in case. The catalogue itself accepts them, but lookups in a bank
    // could not tell them apart, so create refuses.
    expect_refused(
        editor,
        [](VariVedide& e) {
            return outcome(e.create("Gamma", catalogue({"x.wav", "X.WAV"}), ""));
        },
        "The catalogue contains duplicate phrase filenames.");
}

TEST(VariVedide, ABankWithNamesBeyondAsciiCanBeSaved) {
    // Catalogue file names are plain ASCII; effect names need not be.
    VariVedide editor;
    // The bytes C3 84 are the UTF-8 form of one letter outside ASCII, used here in the bank name
    // and in the speech folder.
    ASSERT_TRUE(editor.create("\xC3\x84rger", catalogue({"a.wav"}), "\xC3\x84rger"));
    // The literal is split because a hex escape takes every hex digit that follows. Unsplit, the c
    // of "clat" would be read as part of \x89.
    ASSERT_TRUE(editor.add_effect(1,
                                  "\xC3\x89"
                                  "clat.WAV",
                                  "Bang"));
    auto file = BankLibrary::encode(editor.working());
    ASSERT_TRUE(file) << file.error();
    // Decoding has to give back an equal library, so the names survive the file byte for byte.
    EXPECT_EQ(*BankLibrary::decode(*file), editor.working());
}

TEST(VariVedide, AChangeThatDoesNothingRecordsNoSnapshot) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.remove_sound(1, 0));
    EXPECT_EQ(editor.undo_history().size(), 1u);
    // The sound is removed already, so the call succeeds but changes nothing and records nothing.
    ASSERT_TRUE(editor.remove_sound(1, 0));
    EXPECT_EQ(editor.undo_history().size(), 1u);
    // Index 9 is past the three phrases, so only the bank name could change, and it is the same as
    // before.
    ASSERT_TRUE(editor.edit_metadata(1, "Alpha", 9, "", ""));
    EXPECT_EQ(editor.undo_history().size(), 1u);
    // A single undo reaches the saved state, which shows that the two calls without effect left no
    // extra step behind.
    editor.undo();
    EXPECT_EQ(editor.working(), editor.saved());
    EXPECT_FALSE(editor.has_unsaved_changes());
}

TEST(VariVedide, HistoryKeepsTheNewestThirtyTwoStates) {
    VariVedide editor = editor_with_bank();
    const BankLibrary first = editor.working();
    // Each snapshot is the state before its edit, so 33 edits would leave 33: the first state,
    // then "name 0" to "name 31". With 32 kept, the first state is dropped and "name 0" becomes
    // the oldest.
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(editor.edit_metadata(1, "Alpha", 0, "name " + std::to_string(i), ""));
    EXPECT_EQ(editor.undo_history().size(), 32u);
    // 40 undos are more than the 32 snapshots, and those left over change nothing.
    for (int i = 0; i < 40; ++i) editor.undo();
    EXPECT_EQ(editor.working().banks[0].phrases[0].display_name, "name 0");
    EXPECT_NE(editor.working(), first);
}

TEST(VariVedide, RenamesAndPhraseTexts) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.create("Beta", catalogue({}), ""));
    // A bank may take its own name in another case, since the clash check is against the other
    // banks. Index 99 matches no phrase, so the rename goes through and both texts are dropped.
    ASSERT_TRUE(editor.edit_metadata(1, "ALPHA", 99, "ignored", "ignored"));
    EXPECT_EQ(editor.working().banks[0].name, "ALPHA");
    EXPECT_EQ(editor.working().banks[0].phrases[0].display_name, "Cue a.wav");
    ASSERT_TRUE(editor.edit_metadata(1, "ALPHA", 2, "Third", "The third one"));
    EXPECT_EQ(editor.working().banks[0].phrases[2].description, "The third one");

    const std::string clash = "A saved or working bank already uses that name (case-insensitive).";
    const std::string text = "Phrase text exceeds its bound or contains control characters.";
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.edit_metadata(1, "beta", 0, "", "")); }, clash);
    // The text is checked even when the index matches no phrase. The name in this call differs
    // from the current "ALPHA", so the unchanged library also shows that a refused text stops the
    // rename.
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.edit_metadata(1, "Alpha", 99, std::string(256, 'x'), "")); },
        text);
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.edit_metadata(1, "Alpha", 0, "", std::string(4097, 'x'))); },
        text);
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.edit_metadata(7, "Other", 0, "", "")); }, "Choose a bank first.");
}

TEST(VariVedide, DuplicateMakesANewBankWhileCopyOverKeepsTheTarget) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.replace_sound(1, 0, user_wav(200)));
    ASSERT_TRUE(editor.create("Beta", catalogue({"z.wav"}), ""));
    // The copy gets the next free identity, 3, and with it a choice name of its own.
    ASSERT_EQ(editor.duplicate(1, "Alpha copy"), 3u);
    const UserBank& copy = editor.working().banks[2];
    EXPECT_EQ(copy.name, "Alpha copy");
    // The user WAV put into phrase 0 is among the sounds compared, so a duplicate carries replaced
    // sounds as well as originals.
    EXPECT_EQ(copy.sounds, editor.working().banks[0].sounds);

    // The source comes first and the target second. Phrases and sounds of bank 1 replace those of
    // bank 2, whose identity and name stay.
    ASSERT_TRUE(editor.copy_over(1, 2));
    const UserBank& target = editor.working().banks[1];
    EXPECT_EQ(target.identity, 2u);
    EXPECT_EQ(target.name, "Beta");
    EXPECT_EQ(target.phrases, editor.working().banks[0].phrases);
    // Teams assigned to the target's choice name now play the copied sounds.
    EXPECT_TRUE(std::holds_alternative<UserSound>(
        *editor.working().named("KXB-0000000000000002")->sound(SoundCategory::Speech, "a.wav")));

    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.copy_over(2, 2)); },
        "Choose another bank name for a copy; save normally to update this bank.");
    // A missing source and a missing target have different messages, so the order of the two
    // arguments matters here too.
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.copy_over(9, 2)); }, "Choose a sound bank first.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.copy_over(1, 9)); }, "The target bank is no longer available.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.duplicate(9, "New")); }, "Choose a sound bank first.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.duplicate(1, "beta")); },
        "A saved or working bank already uses that name (case-insensitive).");
}

TEST(VariVedide, IdentitiesAreNeverReused) {
    VariVedide editor = editor_with_bank();
    ASSERT_EQ(editor.create("Beta", catalogue({}), ""), 2u);
    ASSERT_TRUE(editor.delete_bank(2));
    // The freed identity 2 is not given out again. A choice name is built from the identity, so a
    // reference to the deleted bank can never come to mean the new one.
    EXPECT_EQ(editor.create("Gamma", catalogue({}), ""), 3u);
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.delete_bank(2)); }, "Choose a sound bank first.");

    BankLibrary exhausted = editor.working();
    // Handing out the largest 64-bit value would leave no next one, as adding 1 wraps to 0.
    // Creating and duplicating are both refused before that.
    exhausted.next_identity = std::numeric_limits<std::uint64_t>::max();
    VariVedide full(exhausted);
    expect_refused(
        full, [](VariVedide& e) { return outcome(e.create("Delta", catalogue({}), "")); },
        "Bank identity space exhausted.");
    expect_refused(
        full, [](VariVedide& e) { return outcome(e.duplicate(1, "Delta")); }, "Bank identity space exhausted.");
}

TEST(VariVedide, BankCountBounds) {
    VariVedide editor;
    // Fills the library to exactly 64 banks. Creating and duplicating both stop there, each with
    // its own message.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(editor.create("Bank " + std::to_string(i), catalogue({}), ""));
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.create("One more", catalogue({}), "")); },
        "The user library holds at most 64 banks.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.duplicate(1, "One more")); }, "The bank library is full.");
}

TEST(VariVedide, EffectsAndSoundStates) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.add_effect(1, "a.wav", "Bang"));  // a speech phrase of that name does not clash
    // Points into the working library, so it is taken again after the later edits before it is
    // read.
    const UserBank* bank = &editor.working().banks[0];
    EXPECT_EQ(bank->original_sound(SoundCategory::Effects, "A.WAV")->text(), "Data/Wav/Effects/a.wav");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.add_effect(1, "A.wav", "")); },
        "This effect already exists in the bank.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.add_effect(1, "a.ogg", "")); },
        "A phrase needs one safe WAV filename.");
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.add_effect(9, "b.wav", "")); }, "Choose a bank first.");
    // The three speech phrases have the indexes 0 to 2 and the added effect has 3, so 4 is the
    // first index out of range.
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.remove_sound(1, 4)); }, "Choose a phrase first.");
    // The expected text comes from the WAV check itself, so replace_sound has to pass its error on
    // unchanged.
    const auto not_wav = std::make_shared<const std::vector<std::uint8_t>>(60, 0);
    expect_refused(
        editor, [&](VariVedide& e) { return outcome(e.replace_sound(1, 0, not_wav)); },
        wav::validate_pcm_wav(*not_wav).error());

    ASSERT_TRUE(editor.replace_sound(1, 0, user_wav(200)));
    // The default is the file directly under the category folder, while the original restored
    // after it lies in the bank's speech folder, English. Both drop the user WAV set just before.
    ASSERT_TRUE(editor.restore_default_sound(1, 0));
    bank = &editor.working().banks[0];
    EXPECT_EQ(std::get<OriginalSound>(*bank->sound(SoundCategory::Speech, "a.wav")).path.text(),
              "Data/Wav/Speech/a.wav");
    ASSERT_TRUE(editor.restore_original_sound(1, 0));
    bank = &editor.working().banks[0];
    EXPECT_EQ(std::get<OriginalSound>(*bank->sound(SoundCategory::Speech, "a.wav")).path.text(),
              "Data/Wav/Speech/English/a.wav");
    // Index 3 is the effect of the same name, so the category decides the folder and the path is
    // under Effects.
    ASSERT_TRUE(editor.restore_default_sound(1, 3));
    EXPECT_EQ(std::get<OriginalSound>(*editor.working().banks[0].sound(SoundCategory::Effects, "a.wav")).path.text(),
              "Data/Wav/Effects/a.wav");
}

TEST(VariVedide, ReplacingCountsOnlyTheDifferenceAgainstTheAudioBound) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.replace_sound(1, 0, user_wav(wav::kUserWavMaxBytes)));
    // 16 MiB and 10 MiB stay below the 32 MiB bound, which leaves a sound in place for the next
    // call to replace.
    ASSERT_TRUE(editor.replace_sound(1, 1, user_wav(10'485'760)));
    // 16 MiB + 16,000,000 fits; 16 MiB + 10 MiB + 16,000,000 would not.
    auto replaced = editor.replace_sound(1, 1, user_wav(16'000'000));
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(replaced->channels, 2u);
    // user_wav takes the size of the whole file. Without the 44 header bytes and at 4 bytes a
    // frame, 15,999,956 bytes are 3,999,989 frames.
    EXPECT_EQ(replaced->frames, (16'000'000u - 44) / 4);
    expect_refused(
        editor, [](VariVedide& e) { return outcome(e.replace_sound(1, 2, user_wav(600'000))); },
        "User audio exceeds the library's 32 MiB bound. Remove a sound before replacing it.");
}

TEST(VariVedide, UndoEndsAtTheSavedSnapshot) {
    VariVedide editor = editor_with_bank();
    ASSERT_TRUE(editor.remove_sound(1, 0));
    editor.saved_snapshot(editor.working());
    // Saving emptied the history, so this undo has nothing to go back to and the removed sound
    // stays removed.
    editor.undo();
    EXPECT_TRUE(std::holds_alternative<RemovedSound>(*editor.working().banks[0].sound(SoundCategory::Speech, "a.wav")));
    ASSERT_TRUE(editor.remove_sound(1, 1));
    // Drops the unsaved removal of phrase 1 in one step and clears the history, so it cannot be
    // undone either.
    editor.cancel();
    EXPECT_EQ(editor.working(), editor.saved());
    EXPECT_TRUE(editor.undo_history().empty());
}

TEST(VariVedide, SharedWavsCountOnceTowardsTheHistoryBound) {
    VariVedide editor = editor_with_bank();
    const SharedBytes large = user_wav(wav::kUserWavMaxBytes);
    ASSERT_TRUE(editor.replace_sound(1, 0, large));
    // These edits change only a text, so every new snapshot shares the one large buffer. One
    // replacement and eight edits make the 9 snapshots expected below.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(editor.edit_metadata(1, "Alpha", 1, std::to_string(i), ""));
    EXPECT_EQ(editor.undo_history().size(), 9u);
    // Returns the address of the buffer and not its contents, since equal bytes would not prove
    // that they are shared. std::get throws if the phrase holds no user sound.
    const auto held = [](const BankLibrary& library) {
        return std::get<UserSound>(*library.banks[0].sound(SoundCategory::Speech, "a.wav")).bytes.get();
    };
    EXPECT_EQ(held(editor.working()), large.get());
    EXPECT_EQ(held(editor.undo_history().back()), large.get());
    // The same bytes in a buffer of their own are counted again.
    const BankLibrary& working = editor.working();
    // Measures the library on its own first, as the base for the sum below.
    const std::uint64_t once = VariVedide::retained_size(std::vector<const BankLibrary*>{&working});
    // The same library twice: the WAV and the catalogue buffer count once, everything else twice.
    // If the rest is r, one library is r + WAV + catalogue and the pair is 2r + WAV + catalogue,
    // which is twice the first less one WAV and one catalogue.
    EXPECT_EQ(VariVedide::retained_size(std::vector<const BankLibrary*>{&working, &working}),
              2 * once - wav::kUserWavMaxBytes - working.banks[0].catalogue->size());

    // Distinct 16 MiB sounds, one per edit, trim the oldest snapshots.
    for (std::int16_t i = 1; i <= 4; ++i) ASSERT_TRUE(editor.replace_sound(1, 0, user_wav(wav::kUserWavMaxBytes, i)));
    // The bound covers the working and the saved library together with the history, so all of them
    // go into one group and their shared buffers are counted once.
    std::vector<const BankLibrary*> group{&editor.working(), &editor.saved()};
    for (const BankLibrary& snapshot : editor.undo_history()) group.push_back(&snapshot);
    EXPECT_LE(VariVedide::retained_size(group), kUndoMaxRetainedBytes);
    // Without trimming there would be 9 + 4 = 13 snapshots, which with the working library hold
    // five different 16 MiB sounds.
    EXPECT_LT(editor.undo_history().size(), 13u);
    // Trimming still leaves at least one step to undo.
    EXPECT_GE(editor.undo_history().size(), 1u);
}

TEST(VariVedide, AUserBankFromASpeechBankOnDiskKeepsItsOwnWav) {
    testkit::TempDir data;
    data.write("Data/Wav/names.wdb", catalogue_of({"Hello.wav", "Bye.wav", "Oops.wav"}));
    // Real files stand behind every phrase, so the original paths can be looked up at the end.
    for (const char* file : {"Hello.wav", "Bye.wav", "Oops.wav"})
        data.write(std::string("Data/Wav/Speech/English/") + file, *user_wav(64));
    data.write("Sounds/mine.wav", *user_wav(400, 7));
    auto folder = assets::NativeDirectory::open(data.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(folder);
    auto names = (*folder)->read("Data/Wav/names.wdb");
    ASSERT_TRUE(names);
    auto cues = preview::BankCatalogue::from_bytes(names->bytes);
    ASSERT_TRUE(cues);

    VariVedide editor;
    auto identity = editor.create("My voice", *cues, "English");
    ASSERT_TRUE(identity) << identity.error();
    auto mine = (*folder)->read("Sounds/mine.wav");
    ASSERT_TRUE(mine);
    // Index 1 is Bye.wav, the second name in the catalogue. The bytes are copied into a buffer for
    // the editor to share.
    ASSERT_TRUE(editor.replace_sound(*identity, 1, std::make_shared<const std::vector<std::uint8_t>>(mine->bytes)));

    auto file = BankLibrary::encode(editor.working());
    ASSERT_TRUE(file) << file.error();
    auto library = BankLibrary::decode(*file);
    ASSERT_TRUE(library) << library.error();
    // Found after the trip through the file by the choice name of identity 1, in lower case.
    const UserBank* bank = library->named("kxb-0000000000000001");
    ASSERT_NE(bank, nullptr);
    // Compares contents and not pointers, because the decoded library has buffers of its own.
    EXPECT_EQ(*std::get<UserSound>(*bank->sound(SoundCategory::Speech, "bye.wav")).bytes, mine->bytes);
    for (const char* file_name : {"Hello.wav", "Oops.wav"}) {
        // std::get throws if one of the other two phrases had become a user sound. The path must
        // also name a file that is really in the folder.
        const auto& path = std::get<OriginalSound>(*bank->sound(SoundCategory::Speech, file_name)).path;
        EXPECT_TRUE((*folder)->info(path.text())) << path.text();
    }
}

}  // namespace
}  // namespace kx::client::bank_library
