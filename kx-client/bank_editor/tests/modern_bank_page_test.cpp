// The workshop's "Speech banks" page through the shell's bank panel, jobs
// run by hand and a recording audio host, its frames drawn by the menu rig:
// the rows and their order and marker, the picker with no data, selecting,
// playing and stopping a cue, saving an original or a user bank, Close with
// unsaved changes, and a WAV chosen in another folder.
#include "kx/client/bank_editor/modern_bank_page.hpp"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/desktop/page_requests.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/ui/input.hpp"

#include "bank_fixtures.hpp"
#include "drawn_text_check.hpp"
#include "menu_rig.hpp"
#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using namespace bank_library::testing_banks;
using bank_library::BankLibrary;
namespace pending = bank_library::pending;

// Builds a row's id from the page's text, the word "cue" and a number, so a test can look the row
// up in the focus list without the page handing anything out.
ui::Id cue_id(std::size_t index) {
    return ui::Id::with_number_text_number(ui::Id::from_text("workshop-banks"), "cue", index);
}

// Holds the shell, the menu rig and the last drawn frame together. A test sets up the panel, calls
// frame to draw it, clicks what that frame drew, runs any queued job with run_job, then draws
// again to see the outcome. Skipping the first frame leaves click with no rectangles to aim at.
struct PageRig : testing::SoundRig {
    menu::testing::MenuRig page;
    ui::FrameOutput last;
    int leaves = 0;
    int catalogue_loads = 0;
    bool loads_catalogue = false;            // the page's load runs the shell's catalogue job
    std::optional<ui::DialogResult> answer;  // the file dialog's, handed to the next frame

    // Marks the language, the library and the wave folder as already asked for or ready, so a test
    // starts from the state it sets itself.
    PageRig() {
        shell->startup_language_requested = true;
        shell->bank_panel.load_requested = true;  // the saved library as the test sets it
        shell->bank_panel.library_ready = true;
        shell->bank_panel.wave_folder_loaded = true;
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    // Puts a fresh editor in place, dropping any edits made to the one before. The tests call
    // select afterwards, so that the selection names a bank the new library has.
    void library(BankLibrary l) { panel().editor = bank_library::VariVedide(std::move(l)); }
    // A failed assertion returns from this helper alone: the test would carry on with no catalogue
    // set.
    void catalogue_of_cues(const std::vector<std::string>& files) {
        auto loaded = preview::BankCatalogue::from_bytes(catalogue_of(files));
        ASSERT_TRUE(loaded);
        shell->catalogue = RetainedCatalogue{std::make_shared<const preview::BankCatalogue>(std::move(*loaded)), "", 0};
    }
    // Made anew for every frame. Its two callbacks write to this rig's counters, so they stand in
    // for loading and for leaving the page; only with loads_catalogue set does the first one also
    // start the shell's job.
    bank_editor::ModernBankView view() {
        return bank_editor::ModernBankView{bank_storage_view(*shell), shell->menu,
                                           [this] {
                                               ++catalogue_loads;
                                               if (loads_catalogue) shell->load_speech_catalogue();
                                           },
                                           [this] { ++leaves; }};
    }
    // Draws one page frame with the given input, keeps it in last for shows, and moves the clock
    // on by a sixtieth of a second so the next frame is a later one.
    ui::FrameOutput frame(std::vector<ui::Event> events = {}) {
        last = page.run(
            [&](menu::MenuFrame& f) {
                // The answer must be in the input before the page is drawn, since the page looks
                // for it during its own frame. Clearing it afterwards hands it over once only.
                if (answer) f.ui.ctx().with_input([&](ui::InputState& in) { in.dialog_result = *answer; });
                answer.reset();
                bank_editor::modern_bank_status(view(), f, ui::testing::kScreen);
            },
            std::move(events));
        page.time += 1.0 / 60.0;
        return last;
    }
    // Searches the focus list, so it finds only what can take the focus, and gives nothing for an
    // id that was not drawn.
    std::optional<ui::Rect> rect_of(ui::Id id) const {
        for (const auto& e : page.focus.list)
            if (e.id == id) return e.rect;
        return std::nullopt;
    }
    // Aims at the centre of the rectangle from the frame before, then draws a frame with the click
    // in it. After a change of state, draw a frame first or the target may be missing. The
    // assertion returns from click only, not from the calling test.
    void click(ui::Id id) {
        const auto rect = rect_of(id);
        ASSERT_TRUE(rect) << "not on the page";
        frame(menu::testing::click_at(rect->center()));
    }
    void click(std::string_view id) { click(ui::Id::from_text(id)); }
    // Looks for the words inside each single drawn text of the last frame, so a phrase spread over
    // two texts is not found.
    bool shows(std::string_view text) const {
        const auto texts = menu::testing::texts_of(last);
        return std::ranges::any_of(texts, [&](const auto& t) { return t.text.find(text) != std::string::npos; });
    }
    bool cued(std::uint8_t cue) const { return std::ranges::find(page.cues, cue) != page.cues.end(); }
    // Runs exactly one queued job, then polls so that its result reaches the shell. The page
    // itself shows that result only when a later frame is drawn.
    void run_job() {
        ASSERT_FALSE(jobs.bodies->empty());
        jobs.run_next();
        shell->poll_data_jobs(ctx);
    }
};

// A library with one bank, identity 1, whose two cues both have user audio, so each can be played
// without any original game sound. The next identity is 2, one past the bank's own.
BankLibrary mine_with_user_audio() {
    bank_library::UserBank bank = bank_of(1, "Mine", {"A.wav", "B.wav"});
    for (const char* file : {"A.wav", "B.wav"})
        bank.sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, file)] =
            bank_library::UserSound{user_wav(1'044, 3)};
    BankLibrary library;
    library.banks = {bank};
    library.next_identity = 2;
    return library;
}

// Byte order puts capitals before small letters: B is 0x42, Z 0x5A, a 0x61 and z 0x7A, which gives
// Beta, Beta, Zulu, alpha, zeta. Only the cue still on its original sound goes unmarked.
TEST(BankPage, RowsSortByteWiseAndMarkEveryChangedSound) {
    using bank_library::SoundCategory;
    bank_library::UserBank bank = bank_of(1, "Mine", {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"});
    bank.phrases[0].display_name = "zeta";   // its original sound
    bank.phrases[1].display_name = "Zulu";   // user audio
    bank.phrases[2].display_name = "alpha";  // removed
    bank.phrases[3].display_name = "Beta";   // another original sound
    bank.phrases[4].display_name = "Beta";   // no sound at all
    bank.sounds[bank_library::PhraseKey::of(SoundCategory::Speech, "b.wav")] = bank_library::UserSound{user_wav(1'044)};
    bank.sounds[bank_library::PhraseKey::of(SoundCategory::Speech, "c.wav")] = bank_library::RemovedSound{};
    bank.sounds[bank_library::PhraseKey::of(SoundCategory::Speech, "d.wav")] =
        bank_library::OriginalSound{path("Data/Wav/Speech/d.wav")};
    // A cue with no entry at all must count as changed too, just like one marked as removed.
    bank.sounds.erase(bank_library::PhraseKey::of(SoundCategory::Speech, "e.wav"));
    bank_library::BankPanel panel;
    panel.editor = bank_library::VariVedide(BankLibrary{{bank}, 2});
    panel.select(true, 1, 0);
    const auto rows = bank_editor::cue_rows(panel, nullptr);
    std::vector<std::pair<std::string, bool>> seen;
    for (const auto& r : rows) seen.emplace_back(r.label, r.changed);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"Beta", true}, {"Beta", true}, {"Zulu", true}, {"alpha", true}, {"zeta", false}}));
    EXPECT_EQ(rows[0].index, 3u);  // equal labels keep the bank's order

    // The second argument is the cue's place in the bank, not its row: place 1 is b.wav, named
    // Zulu, which sorts into row 2. Restoring it clears the mark on that row.
    ASSERT_TRUE(panel.editor.restore_original_sound(1, 1));
    EXPECT_FALSE(bank_editor::cue_rows(panel, nullptr)[2].changed);
}

// Saving with nothing to save from must leave no trace: no new bank, no notice and no job on the
// worker.
TEST(BankPage, WithoutDataOrBanksThePageWaitsAndCannotSave) {
    PageRig r;
    r.shell->data_directory = nullptr;
    r.frame();
    EXPECT_TRUE(r.shows("Default"));
    EXPECT_TRUE(r.shows("Loading speech cues…"));
    EXPECT_EQ(r.catalogue_loads, 0);  // no data folder to load it from
    r.click("save");
    EXPECT_TRUE(r.panel().editor.working().banks.empty());
    EXPECT_FALSE(r.page.notice);
    EXPECT_TRUE(r.shell->source_worker.idle());

    // This rig has its data folder, but its callback only counts. The catalogue is therefore still
    // absent at the second frame, and the count staying at 1 shows the page remembers having
    // asked.
    PageRig loads;
    loads.frame();
    EXPECT_EQ(loads.catalogue_loads, 1);
    loads.frame();
    EXPECT_EQ(loads.catalogue_loads, 1);  // once
}

// A speech cue catalogue whose bytes its reader refuses: the page's status
// line gives the refusal, the damaged-data strip names the file and the
// folder's health counts it; there is no catalogue to save an original
// bank from.
TEST(BankPage, ACatalogueItsReaderRefusesIsNamedAsDamaged) {
    // Only the start of the refusal is given, because the first case's message goes on with the
    // reader's own detail.
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string refusal_start;
    };
    std::vector<std::uint8_t> cut = catalogue_of({"Hi.wav", "Bye.wav"});
    // Six bytes off the end leave the last part of the catalogue incomplete. The other case is
    // 65,537 bytes, one past the limit, and is refused for its size whatever it holds.
    cut.resize(cut.size() - 6);
    for (const Case& c : std::vector<Case>{
             {"cut short", cut, "Could not read speech cue catalogue: invalid or unsupported cue metadata: "},
             {"too large", std::vector<std::uint8_t>(65'537),
              "Speech cue catalogue has 65537 bytes; limit is 65536"}}) {
        SCOPED_TRACE(c.name);
        PageRig r;
        r.dir.write("game/Data/Wav/names.wdb", c.bytes);
        r.adopt("game");
        // The health record has to exist before the job runs, for the damaged file to be counted
        // in it.
        r.shell->data_health = source::DataHealth{};
        r.loads_catalogue = true;
        r.frame();
        ASSERT_EQ(r.catalogue_loads, 1);
        r.run_job();
        r.frame();
        EXPECT_FALSE(r.shell->catalogue);
        const std::string& status = r.shell->editors.bank.notice;
        EXPECT_TRUE(status.starts_with(c.refusal_start)) << status;
        // Thirty characters are enough to know the message by, and still match if the drawn line
        // is shortened further on.
        EXPECT_TRUE(r.shows(c.refusal_start.substr(0, 30))) << "the page's status line";
        // Built from the status itself, so the strip and the status line must give the same reason
        // word for word.
        EXPECT_EQ(r.shell->damaged_data_notice,
                  "Data/Wav/names.wdb is damaged (" + status + "). Replace this file from your original installation.");
        EXPECT_TRUE(source::data_health::file_is_damaged(*r.shell->data_health, "Data/Wav/names.wdb"));
        EXPECT_EQ(r.catalogue_loads, 1);  // asked once, not again and again
    }
}

// The same click means two things: on another row it selects, on the row already selected it
// plays. Hence nothing has started after the first click and one sound has after the second. The
// play button then stops what is playing.
TEST(BankPage, AClickSelectsAnotherCuePlaysTheChosenOneAndStopsIt) {
    PageRig r;
    r.library(mine_with_user_audio());
    r.panel().select(true, 1, 0);
    r.frame();
    r.click(cue_id(1));
    EXPECT_EQ(r.panel().selected_sound, 1u);
    EXPECT_TRUE(r.backend->started.empty());
    EXPECT_TRUE(r.cued(menu::kCueMark));
    r.click(cue_id(1));
    EXPECT_EQ(r.backend->started.size(), 1u);
    EXPECT_EQ(r.shell->editors.bank.notice, "Edited sound preview playing with your applied audio settings.");
    // Draws the page again now that the sound is playing, so the button's new caption can be read.
    r.frame();
    EXPECT_TRUE(r.shows("Stop"));
    r.click("play");
    EXPECT_EQ(r.shell->editors.bank.notice, "Edited sound preview stopped.");
    EXPECT_TRUE(r.backend->started.back()->stopped.load());
    EXPECT_FALSE(r.cued(menu::kCueActivate));  // the row's own cue is taken back
}

// The new bank joins the working library at the click, but the notice waits until the save job has
// run and a further frame has seen it settle.
TEST(BankPage, SavingAnOriginalBankMakesAUserBankAndAClashIsRefused) {
    PageRig r;
    r.catalogue_of_cues({"Hi.wav", "Bye.wav"});
    r.shell->file_names.bank_source_folder = "English";
    r.frame();
    r.click("save");  // the field offers "My voices"
    ASSERT_EQ(r.panel().editor.working().banks.size(), 1u);
    EXPECT_EQ(r.panel().editor.working().banks[0].name, "My voices");
    EXPECT_TRUE(std::holds_alternative<pending::SaveLibrary>(r.panel().pending));
    r.frame();
    EXPECT_FALSE(r.page.notice);  // the save has not settled
    r.run_job();
    r.frame();
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Speech bank saved");
    EXPECT_EQ(r.page.notice->detail, "My voices");
    EXPECT_TRUE(r.cued(9));

    // An original bank again: a new bank of a taken name cannot be made.
    r.panel().select(false, 0, 0);
    // Cleared so that the notice checked below can only come from the second click.
    r.page.notice.reset();
    r.frame();
    r.click("save");
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Can't save");
    EXPECT_EQ(r.page.notice->detail, "A saved or working bank already uses that name (case-insensitive).");
    EXPECT_TRUE(r.cued(6));
}

// The typed OTHER matches Other because names are compared without regard to case. The click on
// save only raises a request; nothing is replaced until the card is answered.
TEST(BankPage, SavingAUserBankUnderAnotherBanksNameAsksFirst) {
    PageRig r;
    BankLibrary library = mine_with_user_audio();
    library.banks.push_back(bank_of(2, "Other", {"A.wav"}));
    library.next_identity = 3;
    r.library(library);
    r.panel().select(true, 1, 0);
    r.frame();
    r.shell->menu.bank_page.bank_name_field = "OTHER";
    r.click("save");
    ASSERT_TRUE(r.panel().overwrite_request);
    // The request came up during the click's frame, so another frame is drawn before the card's
    // text and buttons are looked for.
    r.frame();
    EXPECT_TRUE(r.shows("A saved bank is already called Other. Replace its sounds with these?"));
    EXPECT_FALSE(r.page.notice);
    r.click(ui::Id::with(ui::Id::from_text("overwrite"), std::size_t{0}));  // "Replace"
    // Replacing moves the selection from bank 1 to bank 2, the one whose name was taken.
    EXPECT_EQ(r.panel().selected_bank, std::optional<std::uint64_t>(2));
    EXPECT_EQ(r.panel().editor.working().banks[1].name, "Other");
    r.run_job();
    r.frame();
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->detail, "OTHER");
}

// Runs the same steps with a failing and a working disk. Leaving has to wait for the result of the
// save, or a failure would lose the changes along with the page.
TEST(BankPage, CloseWithUnsavedChangesLeavesOnlyAfterTheSaveIsConfirmed) {
    for (const bool fails : {true, false}) {
        PageRig r;
        r.library(mine_with_user_audio());
        r.panel().select(true, 1, 0);
        ASSERT_TRUE(r.panel().editor.remove_sound(1, 0));
        // The failure is set by file name, so it strikes the save of the bank library.
        if (fails) r.rig.files->content_save_errors["sound-banks-v1.kxlib"] = "The disk is full.";
        r.frame();
        r.click("close");
        EXPECT_EQ(r.shell->menu.bank_page.bank_dialog, menu::BankDialog::Unsaved);
        EXPECT_TRUE(r.cued(7));
        r.frame();
        r.click(ui::Id::with(ui::Id::from_text("ask"), std::size_t{0}));  // "Save"
        ASSERT_TRUE(std::holds_alternative<pending::SaveLibrary>(r.panel().pending));
        r.run_job();
        r.frame();
        r.frame();
        // An exact count, which also catches a page that leaves twice over the two frames.
        EXPECT_EQ(r.leaves, fails ? 0 : 1) << fails;
        // The wish to leave is dropped after a failure as well; if it stayed, a later ordinary
        // save would close the page unasked.
        EXPECT_FALSE(r.shell->menu.bank_page.leave_after_bank_save);
        if (fails) {
            EXPECT_TRUE(r.shell->editors.bank.notice.starts_with("The disk is full."));
        }
    }
    // With nothing changed there is no question to ask, and the same button leaves at once.
    PageRig clean;
    clean.frame();
    clean.click("close");
    EXPECT_EQ(clean.leaves, 1);
}

// Two jobs follow one pick: the new folder is inspected first, then the sound replaced. The chosen
// file name is kept in picked_wav between them.
TEST(BankPage, AFileFromAnotherFolderIsInspectedBeforeItReplacesTheCue) {
    PageRig r;
    r.library(mine_with_user_audio());
    r.panel().select(true, 1, 0);
    const std::string first = r.dir.mkdir("first").string();
    r.dir.write("second/New.wav", *user_wav(2'044, 4));
    r.panel().wave_folder_text = first;
    // Inspects the first folder beforehand, so that the pick below really is a change from a
    // folder already loaded.
    bank_library::inspect_wave_folder(bank_storage_view(*r.shell));
    r.run_job();
    ASSERT_TRUE(r.panel().wave_directory);

    // Tells the page that a file dialog is open, so the answer in the next frame is taken as its
    // WAV.
    r.shell->menu.bank_page.wav_dialog_waiting = true;
    r.answer = ui::DialogResult{(r.dir / "second" / "New.wav").string()};
    r.frame();
    EXPECT_EQ(r.panel().wave_folder_text, (r.dir / "second").string());
    EXPECT_TRUE(std::holds_alternative<pending::InspectWaveFolder>(r.panel().pending));
    EXPECT_EQ(r.shell->menu.bank_page.picked_wav, std::optional<std::string>("New.wav"));
    r.run_job();
    r.frame();  // the pick, once the folder is in
    ASSERT_TRUE(std::holds_alternative<pending::ReplaceSound>(r.panel().pending));
    r.run_job();
    // The file's 2,044 bytes less a 44-byte WAV header leave 2,000; at 4 bytes for each stereo
    // 16-bit frame that is 500 frames.
    EXPECT_EQ(r.shell->editors.bank.notice,
              "User sound retained: 44100 Hz, 2 channels, 500 frames. Save the bank to commit it.");

    r.shell->menu.bank_page.wav_dialog_waiting = true;
    // A root path has no file name to pick, so it ends in a notice instead of an inspection.
    r.answer = ui::DialogResult{std::string("/")};
    r.frame();
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Can't use that file");
    EXPECT_EQ(r.page.notice->detail, "That file's path cannot be used.");
}

// Every text the page draws is read by a screen reader: with no data, with
// a user bank's cues and a status line, and under each of its cards.
TEST(BankPage, EveryTextItDrawsIsHeard) {
    // The shows text proves that the wanted state is on screen. Without it, a card that failed to
    // open would pass with nothing checked.
    struct Case {
        const char* shows;
        std::function<void(PageRig&)> setup;
    };
    const auto with_bank = [](PageRig& r) {
        BankLibrary library = mine_with_user_audio();
        library.banks.push_back(bank_of(2, "Other", {"A.wav"}));
        library.next_identity = 3;
        r.library(library);
        r.panel().select(true, 1, 0);
    };
    for (const Case& c : std::vector<Case>{
             {"Loading speech cues", [](PageRig&) {}},
             {"User sound retained",
              [&](PageRig& r) {
                  with_bank(r);
                  r.shell->editors.bank.notice = "User sound retained: 44100 Hz, 2 channels, 500 frames.";
              }},
             {"Other",
              [&](PageRig& r) {
                  with_bank(r);
                  r.shell->menu.bank_page.bank_list_open = true;
              }},
             {"Unsaved changes",
              [&](PageRig& r) {
                  with_bank(r);
                  ASSERT_TRUE(r.panel().editor.remove_sound(1, 0));
                  // The setup draws a frame of its own, since the click after it needs the
                  // button's rectangle.
                  r.frame();
                  r.click("close");
              }},
             {"Replace bank?",
              [&](PageRig& r) {
                  with_bank(r);
                  r.frame();
                  r.shell->menu.bank_page.bank_name_field = "OTHER";
                  r.click("save");
              }},
             {"Delete", [&](PageRig& r) {
                  with_bank(r);
                  r.shell->menu.bank_page.bank_dialog = menu::BankDialog::Delete;
              }}}) {
        SCOPED_TRACE(c.shows);
        PageRig r;
        // Turned on before the first frame, so that the frames drawn carry the accessibility
        // update that the check reads.
        r.page.h.ctx.set_accessibility_active(true);
        // An assertion inside a setup returns only from that setup; this wrapper makes it end the
        // test too.
        ASSERT_NO_FATAL_FAILURE(c.setup(r));
        r.frame();
        r.frame();
        EXPECT_TRUE(r.shows(c.shows));
        ASSERT_TRUE(r.last.accessibility_update);
        // Reports each unheard text as its own failure, so one run names them all.
        for (const std::string& missing : ui::testing::texts_without_nodes(r.last)) ADD_FAILURE() << missing;
    }
}

}  // namespace
}  // namespace kx::client::desktop
