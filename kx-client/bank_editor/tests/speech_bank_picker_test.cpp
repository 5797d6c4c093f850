// Which banks a team may be given and the check that one of them speaks,
// over small data folders written here; the assignment into the team form,
// the round trip through the bank editor and its Back, and the picker in the
// original-look team page's speech options.
#include "kx/client/bank_editor/speech_bank_picker.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

#include "bank_fixtures.hpp"
#include "team_page_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;
using bank_library::BankPanel;
using bank_library::PhraseKey;
using bank_library::SoundCategory;
using bank_library::UserSound;

// Checks the speech bank rules in three layers: the list of choices and the check itself on plain
// panels, the assignment into an open team form, and the picker and bank editor driven through the
// shell. DataFolder writes small folders and indexes them, while panel_of and AssignRig supply
// saved libraries. A bank counts as speaking when one of its sounds can be decoded, so the WAV
// helpers here decide most outcomes. Files must be written before the folder is opened, and a
// refused assignment must leave the team form unchanged.
std::vector<std::uint8_t> good_wav() { return testkit::write_wav(testkit::synth_tone(11025, 100, 440)); }
// Has the RIFF and WAVE tags but no format or data chunk after them, so it looks like a WAV and
// still cannot be played.
std::vector<std::uint8_t> broken_wav() { return {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}; }

// The index is kept in a shared pointer, so a shell can hold it too, and the raw pointer from
// open() stays valid until the folder is opened again or destroyed.
struct DataFolder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> index;
    void write(std::string_view path, std::span<const std::uint8_t> bytes) { dir.write(path, bytes); }
    // Indexes what is on disk at this moment; files written later need another call.
    const assets::NativeDirectory* open() {
        auto opened = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
        EXPECT_TRUE(opened.has_value());
        index = *opened;
        return index.get();
    }
};

// Leaves the resolver unset, so a test that needs original references to resolve has to add one.
BankPanel panel_of(BankLibrary saved) {
    BankPanel panel;
    panel.editor = bank_library::VariVedide(std::move(saved));
    return panel;
}

// The key is the speech category with the file name, the same key the bank's phrase uses, so the
// bytes take the place of the original reference of that name.
void give_user_sound(bank_library::UserBank& bank, const std::string& file, bank_library::SharedBytes bytes) {
    bank.sounds[PhraseKey::of(SoundCategory::Speech, file)] = UserSound{std::move(bytes)};
}

TEST(SpeechBankChoices, IdentityNamesAndOriginalBanksInByteOrder) {
    BankLibrary library;
    // The identity is written as sixteen hexadecimal digits: 42 becomes 2A. Bank 7 is stored
    // second and must still be listed first.
    library.banks = {bank_of(42, "Zed", {"Hurry.wav"}), bank_of(7, "Alpha", {"Hurry.wav"})};
    EXPECT_EQ(library.banks[0].choice_name(), "KXB-000000000000002A");

    // Without a data folder: the saved banks only.
    EXPECT_EQ(speech_bank_choices(library, nullptr),
              (std::vector<std::string>{"KXB-0000000000000007", "KXB-000000000000002A"}));

    DataFolder data;
    // A WAV directly in the Speech folder belongs to the bank called Default. The folder "default"
    // below falls together with it, so the list has one entry for both.
    data.write("Data/Wav/Speech/Root.wav", good_wav());
    data.write("Data/Wav/Speech/default/Other.wav", good_wav());  // one with the root entry
    data.write("Data/Wav/Speech/English/Hurry.wav", good_wav());
    data.write("Data/Wav/Speech/lower/Hurry.wav", good_wav());
    // A folder without a WAV is no bank and must be absent from the list.
    data.write("Data/Wav/Speech/Empty/readme.txt", std::vector<std::uint8_t>{'x'});
    data.write("Data/Wav/Speech/9Lives/Hurry.wav", good_wav());
    // Byte order puts digits before capitals and capitals before small letters, so "9Lives" comes
    // first and "lower" last, and the saved banks are sorted in among the folders by their KXB
    // names.
    EXPECT_EQ(speech_bank_choices(library, data.open()),
              (std::vector<std::string>{"9Lives", "Default", "English", "KXB-0000000000000007", "KXB-000000000000002A",
                                        "lower"}));
}

TEST(CheckSpeechBank, SavedBanks) {
    DataFolder data;
    data.write("Data/Wav/Speech/English/Good.wav", good_wav());
    data.write("Data/Wav/Speech/English/Broken.wav", broken_wav());
    const auto* index = data.open();

    // Each case reshapes the same saved bank and says whether the check gets a data folder and a
    // resolver, which lets the missing pieces be tested one at a time.
    struct Case {
        std::string name;
        std::function<void(bank_library::UserBank&)> shape;
        bool with_data;
        bool with_resolver;
        std::optional<std::string> refusal;  // none: the bank speaks
    };
    const std::string no_speech = "The saved bank has no available speech sounds. Prior team assignment retained.";
    const std::vector<Case> cases = {
        {"effects only",
         [](bank_library::UserBank& b) {
             // Replaces the bank but keeps identity and name, so the lookup by identity name still
             // finds it.
             b = bank_of(b.identity, b.name, {});
             add_effect(b, "Splash.wav");
         },
         true, true, no_speech},
        {"no phrases", [](bank_library::UserBank& b) { b = bank_of(b.identity, b.name, {}); }, true, true, no_speech},
        {"one good user WAV among broken ones",
         [](bank_library::UserBank& b) {
             // A.wav is broken and C.wav is removed, so B.wav alone can speak. The case has
             // neither data folder nor resolver, because a sound stored in the bank needs neither.
             b = bank_of(b.identity, b.name, {"A.wav", "B.wav", "C.wav"});
             give_user_sound(b, "A.wav", std::make_shared<const std::vector<std::uint8_t>>(broken_wav()));
             give_user_sound(b, "B.wav", user_wav(2'044));
             b.sounds[PhraseKey::of(SoundCategory::Speech, "C.wav")] = bank_library::RemovedSound{};
         },
         false, false, std::nullopt},
        {"original references without a data folder", [](bank_library::UserBank&) {}, false, true,
         "Choose the original data folder before assigning a bank with original references."},
        {"original references without a resolver", [](bank_library::UserBank&) {}, true, false,
         "Restore or save the sound bank library first."},
        {"an original reference that plays", [](bank_library::UserBank&) {}, true, true, std::nullopt},
        {"only broken originals",
         [](bank_library::UserBank& b) {
             // One file exists but cannot be decoded and the other does not exist. The refusal
             // depends on the last failure, so its text is compared by its ending further down.
             b = bank_of(b.identity, b.name, {"Broken.wav", "Missing.wav"});
         },
         true, true, std::nullopt /* checked below */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankLibrary library;
        // The broken reference stands before the good one, so the unshaped bank speaks only if the
        // check goes on after a failure.
        library.banks = {bank_of(42, "Mine", {"Broken.wav", "Good.wav"})};
        library.next_identity = 43;
        // Must come before the resolver is created, which is built from the library as it is then.
        c.shape(library.banks[0]);
        BankPanel panel = panel_of(library);
        if (c.with_resolver) {
            auto resolver = bank_library::BankAudioResolver::create(library);
            ASSERT_TRUE(resolver) << resolver.error();
            panel.resolver = *resolver;
        }
        // The identity name in any letter case finds the bank.
        auto checked = check_speech_bank(panel, c.with_data ? index : nullptr, "kxb-000000000000002a");
        // The empty refusal of this case would otherwise be read as success, so it is handled
        // before the general comparison.
        if (c.name == "only broken originals") {
            ASSERT_FALSE(checked);
            EXPECT_TRUE(checked.error().ends_with(" Prior team assignment retained.")) << checked.error();
            EXPECT_NE(checked.error(), no_speech);  // the last failure's own text
            continue;
        }
        if (c.refusal) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.refusal);
        } else {
            EXPECT_TRUE(checked) << checked.error();
        }
    }
}

TEST(CheckSpeechBank, OriginalBanks) {
    const std::string none = "This bank is not durably saved or available in original data. Prior assignment retained.";
    // With no saved bank and no data folder no name can be found, and the check must say so
    // instead of using the missing index.
    EXPECT_EQ(check_speech_bank(panel_of({}), nullptr, "English").error(), none);

    DataFolder data;
    data.write("Data/Wav/Speech/Root.wav", good_wav());
    // Lies one folder deeper, so a bank "English" that took it in would wrongly pass; the empty
    // file beside it is then the one candidate.
    data.write("Data/Wav/Speech/English/Deeper/Good.wav", good_wav());  // not one of English's
    data.write("Data/Wav/Speech/English/Empty.wav", std::vector<std::uint8_t>{});
    // 256 broken WAVs before one that plays.
    for (int i = 0; i < 256; ++i) data.write(fmt::format("Data/Wav/Speech/Many/a{:03}.wav", i), broken_wav());
    // Comes after a000 to a255, which makes it candidate 257. The check gives up after 256, so
    // this good file is not reached.
    data.write("Data/Wav/Speech/Many/b.wav", good_wav());
    // One broken file less, a000 to a254, moves the good one to place 256, the last that is tried.
    for (int i = 0; i < 255; ++i) data.write(fmt::format("Data/Wav/Speech/Fewer/a{:03}.wav", i), broken_wav());
    data.write("Data/Wav/Speech/Fewer/b.wav", good_wav());
    const auto* index = data.open();
    const BankPanel panel = panel_of({});

    // Found in any letter case, although the data has no folder of that name, just a WAV in the
    // root.
    EXPECT_TRUE(check_speech_bank(panel, index, "DEFAULT"));
    EXPECT_TRUE(check_speech_bank(panel, index, "fewer"));  // the 256th candidate plays
    auto many = check_speech_bank(panel, index, "Many");
    ASSERT_FALSE(many);
    EXPECT_TRUE(many.error().ends_with(" Prior bank/team assignments retained.")) << many.error();
    // The text is that of the zero-byte file, the last failure, and not the general refusal for an
    // unknown bank.
    auto empty = check_speech_bank(panel, index, "English");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(),
              "Audio source exceeds the supported byte limit or is empty. Prior bank/team assignments retained.");
    EXPECT_EQ(check_speech_bank(panel, index, "Elsewhere").error(), none);
    // A name no bank may have is refused by the name rule first.
    EXPECT_EQ(check_speech_bank(panel, index, "a/b").error(), bank_library::validate_bank_name("a/b").error());
}

// The team page's rig with a data folder holding an original bank "English"
// that plays and one user bank "Mine" saved with a user WAV.
struct AssignRig : team_editor::testing::TeamPageRig {
    // A member of the rig so that the temporary folder lives as long as the shell that shares its
    // index.
    DataFolder data;
    std::uint64_t team = 0;
    std::string mine = "KXB-000000000000002A";

    // Pages drawn by the router need the menu artwork, which adopting a data
    // folder would drop: their tests go without the folder.
    explicit AssignRig(bool with_data = true) {
        // Written and indexed in either case; with_data decides only whether the shell is given
        // the index.
        data.write("Data/Wav/Speech/English/Hurry.wav", good_wav());
        data.open();
        if (with_data) shell->data_directory = data.index;
        BankLibrary library;
        library.banks = {bank_of(42, "Mine", {"Hurry.wav"})};
        library.next_identity = 43;
        // The sound goes into the library before the editor and the resolver are made from it, so
        // both know the user WAV and "Mine" speaks without a data folder.
        give_user_sound(library.banks[0], "Hurry.wav", user_wav(2'044));
        shell->bank_panel.editor = bank_library::VariVedide(library);
        shell->bank_panel.resolver = *bank_library::BankAudioResolver::create(library);
        // Marks the library as requested and ready, so the assignment works on the banks put in
        // above and treats them as the saved ones.
        shell->bank_panel.load_requested = true;
        shell->bank_panel.library_ready = true;
        shell->team_panel.library_load_requested = true;  // no load job in the way
        team = teams(1)[0];
        open(team);
    }
    TeamBankView view() { return desktop::team_bank_view(*shell); }
    // Returns "-" when no form is open, so a closed form cannot be mistaken for one with an empty
    // bank name.
    std::string form_bank() const { return shell->team_panel.form ? shell->team_panel.form->speech_bank : "-"; }
};

TEST(AssignTeamSpeechBank, WritesTheFormThroughTheTeamEditor) {
    AssignRig r;
    const std::string before = r.form_bank();
    // Written in small letters to show that the folder "English" is found while the form keeps the
    // spelling that was entered.
    EXPECT_TRUE(assign_team_speech_bank(r.view(), "english"));
    EXPECT_EQ(r.form_bank(), "english");  // the text as entered
    EXPECT_EQ(r.shell->editors.team.notice, "Speech bank assigned. Save the team library to keep this assignment.");
    EXPECT_NE(before, "english");
}

TEST(AssignTeamSpeechBank, RefusalsLeaveTheFormAsItWas) {
    struct Case {
        std::string what;
        std::string name;
        std::function<void(AssignRig&)> prepare;
        std::string text;
    };
    // The first two cases fail on the team side with a bank that would speak; the others fail on
    // the name, so a form is open and has to stay as it was.
    const std::vector<Case> cases = {
        {"no team", "English", [](AssignRig& r) { r.shell->team_panel.selected.reset(); },
         "Choose a team before assigning a speech bank."},
        {"closed form", "English", [](AssignRig& r) { r.shell->team_panel.form.reset(); },
         "The team editor is no longer open."},
        {"unknown", "Welsh", [](AssignRig&) {},
         "This bank is not durably saved or available in original data. Prior assignment retained."},
        {".", ".", [](AssignRig&) {}, bank_library::validate_bank_name(".").error()},
        {"..", "..", [](AssignRig&) {}, bank_library::validate_bank_name("..").error()},
        {"slash", "English/x", [](AssignRig&) {}, bank_library::validate_bank_name("English/x").error()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssignRig r;
        c.prepare(r);
        // Taken after prepare, so in the closed form case an empty form is compared with an empty
        // form.
        const auto form = r.shell->team_panel.form;
        const std::string notice = r.shell->editors.team.notice;
        auto assigned = assign_team_speech_bank(r.view(), c.name);
        ASSERT_FALSE(assigned);
        EXPECT_EQ(assigned.error(), c.text);
        EXPECT_EQ(r.shell->team_panel.form, form);
        EXPECT_EQ(r.shell->editors.team.notice, notice);
    }
    // A team the editor no longer has: its own refusal.
    AssignRig r;
    r.shell->team_panel.selected = r.team + 100;
    // The expected text is obtained by making the same edit on a copy, which leaves the shell's
    // own editor untouched for the call under test.
    team_library::TeamEditor copy = r.shell->team_panel.editor;
    auto expected = copy.edit(r.team + 100, *r.shell->team_panel.form);
    ASSERT_FALSE(expected);
    EXPECT_EQ(assign_team_speech_bank(r.view(), "English").error(), expected.error());
}

// The trip: "Open sound banks" in the team form's speech options, the bank
// chosen in the editor, "Assign saved bank and return to team", and the form.
TEST(TeamSpeechBankPicker, RoundTripThroughTheBankEditor) {
    AssignRig r(false);
    r.shell->team_panel.options_dialog_open = true;
    r.shell->team_panel.options_show_speech = true;
    r.settle();
    ASSERT_NE(r.node("Available saved or original speech bank"), nullptr);
    EXPECT_TRUE(r.enabled("Open sound banks"));
    EXPECT_FALSE(r.enabled("Assign available speech bank"));  // nothing chosen yet
    r.click("Open sound banks");
    ASSERT_EQ(r.shell->shell.editor_kind, shell::EditorKind::SoundBanks);
    // The snapshot is what the editor's Back returns to, so it has to exist before the bank is
    // assigned.
    ASSERT_TRUE(r.shell->editors.bank.snapshot.has_value());

    // Sets the selection directly, since choosing a bank from the list is not the subject here.
    r.shell->bank_panel.selected_bank = 42;
    // Parks the bank's identity name and goes Back. With no unsaved edits this leaves at once, and
    // the name is written into the form on the way.
    assign_selected_bank(r.view());
    EXPECT_FALSE(r.shell->bank_panel.pending_assignment);  // consumed by Back
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::Teams);
    EXPECT_EQ(r.form_bank(), r.mine);
    EXPECT_EQ(r.shell->bank_panel.speech_bank_choice, r.mine);
    r.settle();
    EXPECT_TRUE(r.focused("Open sound banks"));
    // The picker's face names the saved bank by its display name.
    EXPECT_NE(r.node("Mine"), nullptr);
}

TEST(TeamSpeechBankPicker, AssignButtonAndItsRefusal) {
    AssignRig r(false);
    r.shell->team_panel.options_dialog_open = true;
    r.shell->team_panel.options_show_speech = true;
    // The choice is set in small letters and reaches the form in that spelling, as with a name
    // passed to the assignment directly.
    r.shell->bank_panel.speech_bank_choice = "kxb-000000000000002a";
    r.click("Assign available speech bank");
    EXPECT_EQ(r.form_bank(), "kxb-000000000000002a");
    EXPECT_EQ(r.shell->editors.bank.notice,
              "Saved/original bank assigned to the team. Keep/apply team edits, and save teams for restart.");
    // The second click must replace the notice with the refusal while the form keeps the bank
    // assigned by the first.
    r.shell->bank_panel.speech_bank_choice = "English";  // no data folder: not an original bank now
    r.click("Assign available speech bank");
    EXPECT_EQ(r.form_bank(), "kxb-000000000000002a");
    EXPECT_EQ(r.shell->editors.bank.notice,
              "This bank is not durably saved or available in original data. Prior assignment retained.");
}

TEST(TeamSpeechBankPicker, RefusedOpenPutsTheSessionBack) {
    AssignRig r;
    // From the home page no step back leads into an editor.
    r.shell->shell = shell::Shell{};
    const shell::Shell before = r.shell->shell;
    auto opened = r.shell->open_sound_banks();
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("Application state error: ")) << opened.error();
    EXPECT_EQ(r.shell->shell.page, before.page);
    EXPECT_EQ(r.shell->shell.state.screen, before.state.screen);
    // A snapshot left behind by the failed attempt would let a later Back return to a session that
    // was never left.
    EXPECT_FALSE(r.shell->editors.bank.snapshot);
}

TEST(AssignSelectedBank, RefusalsAndParkingWithUnsavedEdits) {
    AssignRig r;
    ASSERT_TRUE(r.shell->open_sound_banks());
    BankPanel& panel = r.shell->bank_panel;
    std::string& status = r.shell->editors.bank.notice;

    assign_selected_bank(r.view());
    EXPECT_EQ(status, "Choose a saved user bank first.");
    // No bank has identity 99, so this is a selection that points nowhere, and it gets a different
    // text from having no selection.
    panel.selected_bank = 99;
    assign_selected_bank(r.view());
    EXPECT_EQ(status, "Choose a sound bank first.");

    // Unsaved working edits: the name waits and Back asks first.
    panel.selected_bank = 42;
    // Changes the working library but not the saved one, which is the state in which Back has to
    // ask.
    ASSERT_TRUE(panel.editor.edit_metadata(42, "Renamed", 0, "Cue", "Says"));
    const std::string before = r.form_bank();
    assign_selected_bank(r.view());
    // The name stays parked while the question is open. The editor remains on screen and the form
    // is not touched until the user answers.
    EXPECT_EQ(panel.pending_assignment, r.mine);
    EXPECT_TRUE(panel.unsaved_dialog_open);
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::SoundBanks);
    EXPECT_EQ(r.form_bank(), before);
}

TEST(AssignSpeechBank, AFailedPendingNameIsDroppedAndBackLeavesNextTime) {
    AssignRig r;
    ASSERT_TRUE(r.shell->open_sound_banks());
    // Stands for an assignment parked earlier whose bank cannot be found when Back comes to apply
    // it.
    r.shell->bank_panel.pending_assignment = "Welsh";
    const std::string before = r.form_bank();
    r.shell->go_back();
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::SoundBanks);
    EXPECT_EQ(r.shell->editors.bank.notice,
              "This bank is not durably saved or available in original data. Prior assignment retained.");
    // Dropping the name is what lets the next Back succeed; if it stayed, each Back would run into
    // the same refusal and the user could not leave the editor.
    EXPECT_FALSE(r.shell->bank_panel.pending_assignment);
    r.shell->go_back();
    EXPECT_EQ(r.shell->shell.editor_kind, shell::EditorKind::Teams);
    EXPECT_EQ(r.form_bank(), before);
}

}  // namespace
}  // namespace kx::client::bank_editor
