// The modern settings screen through the frontend router with the running
// program's modern pages: the comfort and display choices, the rows' saves,
// the music rows, the tab bar and its tidy-up, focus into view, what the
// screen reader is told, the reset card and the three resets with the
// removal of user files.
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/settings/settings_screen.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/user_files.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/ui/viewport_command.hpp"

#include "drawn_text_check.hpp"
#include "menu_rig.hpp"
#include "modern_menu_rig.hpp"
#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using menu::Screen;
using ui::Key;

// A file that can't be opened gives an empty string, not an error, so a search for an expected
// line fails the test plainly. Binary mode keeps line endings as they were written, which the
// whole-file comparisons below need.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Carries no data, since a focus request needs only its target. The request takes part in the
// frame it is passed to, and the tests run at least one more before they rely on the moved focus.
ui::Event focus_event(ui::Id target) {
    return ui::Event{ui::Event::AccessibilityAction{{target, ui::action::kFocus, {}}}};
}

// The hub rig opened on the settings screen at a tab.
struct SettingsScreen : menu::testing::Hub {
    // The tab is set before the first frame, so no other tab is drawn first and no tab change runs
    // its tidy-up. The hub lies under the settings screen in the stack, so that Back has somewhere
    // to return to.
    explicit SettingsScreen(std::uint8_t tab = 1) {
        shell->settings.screen.tab = tab;
        shell->menu.stack = {Screen::Hub, Screen::Settings};
        frame();
        frame();
    }
    SettingsScreenState& screen() { return shell->settings.screen; }
    fs::path store() const { return storage.path(); }
    // Null means either that the last frame had no accessibility update or that the id is not in
    // it. The pointer leads into the last frame's output, so look the node up again after running
    // another frame.
    const ui::AccessNode* node(ui::Id id) const {
        return last.accessibility_update ? last.accessibility_update->find(id) : nullptr;
    }
    // Focuses a row by the screen reader's request, then presses keys.
    void keys(ui::Id row, std::vector<Key> pressed) {
        // The focus request gets a frame of its own and one more to settle, so the first key
        // already finds the row focused.
        frame({focus_event(row)});
        frame();
        // One frame per key, with press and release together, so that two keys count as two
        // separate steps. The row stays focused afterwards, and tests go on to send further keys
        // without asking for focus again.
        for (Key k : pressed) frame({ui::Event::key(k, true), ui::Event::key(k, false)});
    }
    // Looks only at the last frame's commands for viewport 0, so ask straight after the frame that
    // should close the window; a later frame replaces them.
    bool closed() const {
        const auto it = last.viewport_outputs.find(0);
        if (it == last.viewport_outputs.end()) return false;
        const auto& commands = it->second.commands;
        return std::any_of(commands.begin(), commands.end(), [](const ui::ViewportCommand& c) {
            return std::holds_alternative<ui::ViewportCommand::Close>(c.value);
        });
    }
    // Storage made unknown after start, as when the resolver failed.
    void forget_storage() {
        // The storage result and the three locations are cleared together, because a location left
        // behind would still name a place to save to.
        shell->storage = std::unexpected(std::string("no storage"));
        shell->menu.location.reset();
        shell->comfort_location.reset();
        shell->display_location.reset();
    }
};

// The node a screen reader finds by its name (a text by what it reads), in
// the last frame.
const ui::AccessNode* reader_node(const menu::testing::Hub& h, std::string_view name) {
    // The first match in the tree's own order wins, so a name used here should belong to one node.
    // A text's value counts only when it has no label; a slider's value, for example, never hides
    // its name.
    if (!h.last.accessibility_update) return nullptr;
    for (const auto& [id, node] : h.last.accessibility_update->nodes)
        if (node.label == name || (!node.label && node.value == name)) return &node;
    return nullptr;
}

// ---- comfort and display ----

TEST(SettingsChoices, PagesSizeFitsWholeFactorsOfTheWindow) {
    // The factor is the smaller of the whole times 640 goes into the width and 480 into the
    // height, and never below 1. At 1279x2000 the height allows 4 but the width only 1, so 1 is
    // expected; 639x479 fits neither and still gives 1.
    struct Case {
        float w, h;
        std::uint8_t factor;
    };
    const std::vector<Case> cases{{1280, 960, 2}, {1279, 2000, 1}, {1280, 959, 1}, {1920, 1440, 3},
                                  {640, 480, 1},  {639, 479, 1},   {100, 50, 1}};
    for (const Case& c : cases) {
        ui::Context ctx;
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {c.w, c.h}};
        // Starts at a value no case expects, so a frame that never ran the closure would fail too.
        std::uint8_t got = 0;
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& u) { got = effective_ui_scale(u.ctx()); });
        EXPECT_EQ(got, c.factor) << c.w << "x" << c.h;
    }
    // Auto, 1x to 3x, and a stored 5x kept at the end so it can be shown.
    const auto choices = ui_size_choices(UiSize{true, 5}, 3);
    // Auto, 1x, 2x, 3x and the stored 5x make five. The largest factor passed in is 3, so 5x is
    // there only because it is the current choice.
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0], (UiSize{false, 0}));
    EXPECT_EQ(choices[3], (UiSize{true, 3}));
    EXPECT_EQ(choices[4], (UiSize{true, 5}));
    // A stored 2x is already among 1x to 3x, so nothing is added at the end: Auto and three
    // factors.
    EXPECT_EQ(ui_size_choices(UiSize{true, 2}, 3).size(), 4u);
}

TEST(SettingsChoices, ComfortWithoutStorageAppliesForTheRunAndARefusedCopyLeavesTheLiveSettings) {
    SettingsScreen s(4);
    // Must come before the click, since the click is what tries to save.
    s.forget_storage();
    s.click(ui::Id::with_number("menu-settings-comfort", 1));  // High contrast
    EXPECT_TRUE(s.shell->comfort.contrast);
    // The menu keeps its own copy of the contrast choice, and both must change together or the
    // menu would go on drawing with the old one.
    EXPECT_TRUE(s.shell->menu.comfort_contrast);
    EXPECT_EQ(s.screen().status, "Comfort choices apply for this run.");

    // A storage folder inside the game data refuses the copy.
    SettingsScreen r(4);
    // Naming the store as the data folder is the simplest way to put storage inside the game data.
    r.shell->data_folder = r.store();
    r.click(ui::Id::with_number("menu-settings-comfort", 0));  // Reduce motion, on in the rig
    // Motion starts on, so an accepted click would have turned it off. Still being on shows that
    // here the save is tried first and the live value follows only on success, unlike the menu
    // record's rows, which change for the run either way.
    EXPECT_TRUE(r.shell->comfort.motion);
    EXPECT_TRUE(r.screen().status.starts_with("Not applied: ")) << r.screen().status;
    EXPECT_TRUE(r.screen().status.ends_with(". Current choices retained.")) << r.screen().status;
    EXPECT_FALSE(fs::exists(r.store() / "comfort-v1.conf"));
}

TEST(SettingsChoices, BattleFramingRefusesPastWideAndStepsBackFromIt) {
    SettingsScreen s(1);
    // Wide is the last step of the row, so a step right has nowhere to go and must not wrap round
    // to the first.
    s.shell->display.world = WorldZoom::Wide;
    const ui::Id row = ui::Id::from_text("menu-settings-world-zoom");
    s.keys(row, {Key::ArrowRight});
    EXPECT_EQ(s.shell->display.world, WorldZoom::Wide);
    // A refused step saves nothing. The file's absence here also makes its presence after the step
    // left a proof that the accepted step wrote it.
    EXPECT_FALSE(fs::exists(s.store() / "display-v1.conf"));
    // Sent without a new focus request, as the row still has the focus from the keys above.
    s.frame({ui::Event::key(Key::ArrowLeft, true), ui::Event::key(Key::ArrowLeft, false)});
    EXPECT_EQ(s.shell->display.world, WorldZoom::More);
    EXPECT_TRUE(fs::exists(s.store() / "display-v1.conf"));
    EXPECT_EQ(s.screen().status, "");
}

TEST(SettingsChoices, PreviewOfAMissingTrackSaysWhyAndPlaysNothing) {
    SettingsScreen s;
    std::vector<std::uint8_t> cues;
    // Called directly, without a click, with a cue list of the test's own, so the sounds asked for
    // can be read afterwards. The rig's data folder holds no music at this point.
    preview_music_track(*s.shell, cues, 5);
    // The track number is padded to two digits both in the message and in the file name, so 5
    // becomes "Track05.ogg". What follows the colon is the reason the open gave, which the test
    // leaves free.
    EXPECT_TRUE(s.screen().status.starts_with("Track 05 can't play: music/Track05.ogg could not be opened: "))
        << s.screen().status;
    EXPECT_EQ(cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(menu::Cue::Refuse)});
    EXPECT_FALSE(s.shell->menu.preview_playing);

    // With no directory there is no path to name, so the message gives that reason alone.
    s.shell->data_directory = nullptr;
    preview_music_track(*s.shell, cues, 12);
    EXPECT_EQ(s.screen().status, "Track 12 can't play: No game-data folder is selected.");
}

TEST(SettingsChoices, APreviewReplacesTheOneBeforeIt) {
    SettingsScreen s;
    auto playing = std::make_unique<testing::RecordingBackend>();
    // Taken before the move hands the backend to the audio host. The host owns it from then on, so
    // this pointer holds only as long as the host keeps that backend.
    testing::RecordingBackend* backend = playing.get();
    s.shell->audio_host = platform::AudioHost(std::move(playing));
    s.shell->audio_host.open();
    // The contents are plain words, not sound, and both previews are still expected to start: the
    // test counts on nothing decoding them before the backend is asked to play.
    s.folder.write("music/Track05.ogg", "five");
    s.folder.write("music/Track06.ogg", "six");
    // Opened once both files are in place, and under the same limits type the program's source
    // readers use.
    s.shell->data_directory = *assets::NativeDirectory::open(s.folder.path(), assets::kSourceWorkerLimits);
    std::vector<std::uint8_t> cues;
    preview_music_track(*s.shell, cues, 5);
    ASSERT_EQ(backend->started.size(), 1u) << s.screen().status;
    EXPECT_EQ(s.screen().preview_track, 5);
    preview_music_track(*s.shell, cues, 6);
    ASSERT_EQ(backend->started.size(), 2u) << s.screen().status;
    // The second preview must stop the first, not merely play over it. The backend keeps its
    // record of both, so the stopped one can still be asked about.
    EXPECT_TRUE(backend->started[0]->stopped);
    EXPECT_FALSE(backend->started[1]->stopped);
    // The host lets go of the replaced voice as well as stopping it; otherwise two would be
    // counted here.
    EXPECT_EQ(s.shell->audio_host.voices.size(), 1u);
    EXPECT_TRUE(s.shell->menu.preview_playing);
    EXPECT_EQ(s.screen().preview_track, 6);
    // Only a refusal adds a cue, as a started preview is itself the sound.
    EXPECT_TRUE(cues.empty());
    stop_track_preview(*s.shell);
    EXPECT_TRUE(backend->started[1]->stopped);
    EXPECT_FALSE(s.shell->menu.preview_playing);
}

// ---- rows ----

TEST(SettingsRows, AMenuSizeBetweenStepsReadsAsOneHundredAndStepsToNinety) {
    SettingsScreen s(1);
    // A size that is none of the row's steps, as a stored record might hold.
    s.shell->menu.preferences.size = 105;
    s.frame();
    EXPECT_TRUE(s.labelled("Menu size: 100%"));
    // The step is taken from the shown 100, not from the stored 105: one step down gives 90, where
    // counting from 105 would give 95.
    s.keys(ui::Id::from_text("menu-settings-menu-size"), {Key::ArrowLeft});
    EXPECT_EQ(s.shell->menu.preferences.size, 90);
    // The scale the menu draws with is the percentage over one hundred, so 90 gives 0.9, and it
    // changes at once with the choice.
    EXPECT_FLOAT_EQ(s.shell->menu.scale, 0.9f);
    EXPECT_NE(read_file(s.store() / "menu-v1.conf").find("size=90"), std::string::npos);
    s.frame({ui::Event::key(Key::ArrowLeft, true), ui::Event::key(Key::ArrowLeft, false)});
    EXPECT_EQ(s.shell->menu.preferences.size, 90);  // refused past the end
}

TEST(SettingsRows, TheTitlesRowNeedsTheGamesLettering) {
    SettingsScreen s(1);
    // The rig has no game lettering loaded, so this choice can be stored but not honoured. The row
    // then names the font really in use and is disabled, while the stored preference is a separate
    // thing.
    s.shell->menu.preferences.titles = TitleFont::Game;
    s.frame();
    EXPECT_TRUE(s.labelled("Menu titles: System font"));
    const ui::AccessNode* row = s.node(ui::Id::from_text("menu-settings-title-font"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->disabled);
}

TEST(SettingsRows, MenuRecordSavesSayWhenTheyApplyOnlyForTheRun) {
    SettingsScreen s(1);
    const ui::Id live = ui::Id::from_text("menu-settings-live");
    s.click(live);
    EXPECT_FALSE(s.shell->menu.preferences.live);
    // The preference and the switch the menu draws by are two fields, and a click has to change
    // both.
    EXPECT_FALSE(s.shell->menu.live_background);
    EXPECT_NE(read_file(s.store() / "menu-v1.conf").find("live=0"), std::string::npos);
    EXPECT_EQ(s.screen().status, "");

    // Inside the game data: kept for the run, refused by the check.
    s.shell->data_folder = s.store();
    // The same row is clicked again, so the run's value goes back to on while the file must go on
    // saying off. That difference between memory and disk is what tells a kept choice from a saved
    // one.
    s.click(live);
    EXPECT_TRUE(s.shell->menu.preferences.live);
    EXPECT_TRUE(s.screen().status.starts_with("Applies for this run; not saved: ")) << s.screen().status;
    EXPECT_TRUE(s.screen().status.ends_with(".")) << s.screen().status;
    EXPECT_NE(read_file(s.store() / "menu-v1.conf").find("live=0"), std::string::npos);

    // No storage at all.
    s.shell->data_folder.reset();
    s.forget_storage();
    // Another row than before, to show that the rows of the menu record share this answer. The
    // setting starts on, so one click turns it off for the run.
    s.click(ui::Id::from_text("menu-settings-censor"));
    EXPECT_FALSE(s.shell->censor);
    EXPECT_EQ(s.screen().status, "Applies for this run; not saved: user storage is unavailable.");
}

TEST(SettingsRows, TheFirstMusicRowCannotMoveUpNorTheLastDown) {
    SettingsScreen s(2);
    s.shell->cd.titles = {"Opening", "Battle", "Victory"};
    frontend_cd::OrderWords words{};
    // Each word is a track's index with the checked mark set on it, so the order starts as 0, 1, 2
    // with all three tracks in play.
    for (std::uint32_t i = 0; i < 3; ++i) words[i] = i | frontend_cd::kChecked;
    auto editor = frontend_cd::Editor::create(words, 3);
    ASSERT_TRUE(editor.has_value()) << editor.error();
    s.shell->cd.editor = *editor;
    s.frame();
    // A row's buttons are children of the row's id, told apart by name, so the same lookup serves
    // any row. It returns null for a row that isn't drawn, hence the check before the first use.
    const auto button = [&](std::size_t row, std::string_view which) {
        return s.node(ui::Id::child_str(ui::Id::with_number("menu-settings-track", row), which));
    };
    ASSERT_NE(button(0, "up"), nullptr);
    EXPECT_TRUE(button(0, "up")->disabled);
    // The first row may still move down and the last still move up; only the end that leads out of
    // the list is shut.
    EXPECT_FALSE(button(0, "down")->disabled);
    EXPECT_FALSE(button(2, "up")->disabled);
    EXPECT_TRUE(button(2, "down")->disabled);
    EXPECT_TRUE(s.labelled("Preview"));
}

// ---- the screen ----

TEST(SettingsScreenTabs, ACaptureHoldsTheTabAndLeavesOnlyCancel) {
    SettingsScreen s(3);
    // A slot that is set means a capture is waiting for input. While it waits, a key belongs to
    // the capture, so E must not act as the next-tab key.
    s.shell->controls.binding.slot = 0;
    s.frame({ui::Event::key(Key::E, true), ui::Event::key(Key::E, false)});
    s.frame();
    EXPECT_EQ(s.screen().tab, 3);
    // The prompt strip holds the one Cancel prompt.
    EXPECT_NE(s.node(ui::Id::with_number("menu-prompt", 0)), nullptr);
    // Prompts are numbered from 0, so the absence of number 1 proves there is just one.
    EXPECT_EQ(s.node(ui::Id::with_number("menu-prompt", 1)), nullptr);

    // The same key is sent again once the capture is over, which shows that the capture alone had
    // held the tab.
    s.shell->controls.end_captures();
    s.frame({ui::Event::key(Key::E, true), ui::Event::key(Key::E, false)});
    EXPECT_EQ(s.screen().tab, 4);
    s.frame();
    // Number 2 is the third prompt: the screen's usual set is back.
    EXPECT_NE(s.node(ui::Id::with_number("menu-prompt", 2)), nullptr);
}

TEST(SettingsScreenTabs, ATabChangeAndLeavingTidyUp) {
    SettingsScreen s(1);
    // Three leftovers of the old tab are set by hand: a playing preview, unsaved sound changes and
    // a status line. One tab change has to deal with all of them, or the next tab would show news
    // that isn't its own.
    s.shell->menu.preview_playing = true;
    s.shell->menu.audio_settings_changed = true;
    s.screen().status = "old news";
    s.frame({ui::Event::key(Key::E, true), ui::Event::key(Key::E, false)});
    EXPECT_EQ(s.screen().tab, 2);
    EXPECT_FALSE(s.shell->menu.preview_playing);
    EXPECT_FALSE(s.shell->menu.audio_settings_changed);
    EXPECT_EQ(s.screen().status, "");

    s.shell->menu.preview_playing = true;
    s.shell->controls.shortcut.slot = 0;
    s.shell->menu.binding_capture_active = true;
    // Ended before Escape is pressed, so the key counts as Back and not as the cancel of a
    // capture.
    s.shell->controls.end_captures();
    s.frame({ui::Event::key(Key::Escape, true), ui::Event::key(Key::Escape, false)});
    s.frame();
    // Leaving by Back stops a preview just as a tab change does; otherwise it would play on in the
    // hub.
    EXPECT_FALSE(s.shell->menu.preview_playing);
    EXPECT_EQ(s.shell->menu.current_screen(), Screen::Hub);
    // The tab is kept for the next visit.
    EXPECT_EQ(s.screen().tab, 2);
}

TEST(SettingsScreenTabs, BackOnTheResetCardKeepsItThenASecondBackLeaves) {
    SettingsScreen s(5);
    s.screen().scrolls[5].offset = 1e4f;  // the reset rows at the bottom in view
    // Enter on the row only raises the card. The kind is kept in pending_reset and nothing is
    // removed until the card itself is confirmed.
    s.keys(ui::Id::from_pair("menu-settings-reset", "Settings"), {Key::Enter});
    EXPECT_EQ(s.screen().pending_reset, static_cast<std::uint8_t>(SettingsReset::Settings));
    s.frame();
    EXPECT_TRUE(s.labelled("Keep it"));
    s.frame({ui::Event::key(Key::Escape, true), ui::Event::key(Key::Escape, false)});
    // Zero stands for no card, so the stored value of each reset kind has to differ from it.
    EXPECT_EQ(s.screen().pending_reset, 0);
    s.frame();
    // The first Escape was used up by the card. If it reached the screen as well, the player would
    // be thrown out to the hub while only meaning to say no.
    EXPECT_EQ(s.shell->menu.current_screen(), Screen::Settings);
    s.frame({ui::Event::key(Key::Escape, true), ui::Event::key(Key::Escape, false)});
    s.frame();
    EXPECT_EQ(s.shell->menu.current_screen(), Screen::Hub);
}

TEST(SettingsScreenTabs, AFocusedRowBelowTheViewScrollsIntoView) {
    SettingsScreen s(5);
    const ui::Id low = ui::Id::from_pair("menu-settings-reset", "All saved data");
    EXPECT_FLOAT_EQ(s.screen().scrolls[5].offset, 0.0f);
    // The row is out of view when the focus is asked for, so the frames after it give the scroll
    // time to follow and the tree time to report the new bounds.
    s.frame({focus_event(low)});
    s.frame();
    s.frame();
    const float offset = s.screen().scrolls[5].offset;
    EXPECT_GT(offset, 0.0f);
    const ui::AccessNode* n = s.node(low);
    ASSERT_TRUE(n && n->bounds);
    // Being scrolled is not enough: the row's lower edge must lie within the window and the tree
    // must no longer call it offscreen.
    EXPECT_LE(n->bounds->bottom, menu::testing::kWindow.max.y);
    EXPECT_FALSE(n->offscreen);
    // Another tab keeps its own position.
    EXPECT_FLOAT_EQ(s.screen().scrolls[1].offset, 0.0f);
}

// ---- what the screen reader is told ----

// Rows under the panel's foot are read as the panel shows them: a row
// scrolled wholly out is not showing, and none reaches past the panel into
// the footer line below it.
TEST(SettingsScreenReader, RowsUnderThePanelsFootAreReadAsThePanelShowsThem) {
    SettingsScreen s(5);
    const ui::AccessNode* low = s.node(ui::Id::from_pair("menu-settings-reset", "All saved data"));
    ASSERT_TRUE(low);
    // With the tab at its top, the last reset row lies below the panel. This also makes sure that
    // the loop below has a case to deal with.
    EXPECT_TRUE(low->offscreen);
    const ui::Id footer_id = ui::Id::from_text("menu-settings-footer");
    const ui::AccessNode* footer = s.node(footer_id);
    ASSERT_TRUE(footer && footer->bounds);
    for (const auto& [id, n] : s.last.accessibility_update->nodes) {
        if (id == footer_id || n.offscreen || !n.bounds) continue;
        // Catches a node that begins above the footer and ends below the footer's upper edge. With
        // the footer at 540, a row from 500 to 560 fails, while 500 to 540 and 545 to 560 pass.
        EXPECT_FALSE(n.bounds->top < footer->bounds->top && n.bounds->bottom > footer->bounds->top)
            << n.label.value_or(n.value.value_or("")) << " reaches from " << n.bounds->top << " to " << n.bounds->bottom
            << " across the footer at " << footer->bounds->top;
    }
}


// The Game data card scrolled a few points at a time from its top to its
// foot, with a long folder notice and the health lines: at every position
// each button, row and line is read only as far as the card shows it, so
// none reaches under the card's foot into the footer line.
TEST(SettingsScreenReader, TheGameDataCardReadsNothingUnderItsFootAtAnyScroll) {
    SettingsScreen s(5);
    s.shell->data_notice = "Found game data in /games/davove. Every required file is present and readable; the "
                           "folder's themes, sounds and missions were checked one by one and all of them read.";
    // An empty health record is enough to make the card draw its health lines, which lengthen it.
    s.shell->data_health = source::DataHealth{};
    s.frame();
    const ui::Id footer_id = ui::Id::from_text("menu-settings-footer");
    // The height is read again at each turn, since it is known only from the last layout. Steps of
    // 7 are smaller than a row, so each row is met cut at several places and not only whole or
    // gone.
    for (float offset = 0.0f; offset <= s.screen().scrolls[5].content_height; offset += 7.0f) {
        s.screen().scrolls[5].offset = offset;
        s.frame();
        const ui::AccessNode* footer = s.node(footer_id);
        ASSERT_TRUE(footer && footer->bounds) << offset;
        for (const auto& [id, n] : s.last.accessibility_update->nodes) {
            // Whatever starts below the footer line, such as the prompt bar, is not the card's and
            // is passed over. With a footer from 600 to 620, a node from 590 to 605 or from 605 to
            // 615 fails, and one from 625 is skipped.
            if (id == footer_id || n.offscreen || !n.bounds || n.bounds->top >= footer->bounds->bottom) continue;
            EXPECT_LE(n.bounds->bottom, footer->bounds->top)
                << n.label.value_or(n.value.value_or("")) << " at offset " << offset << " reaches to "
                << n.bounds->bottom << ", under the card's foot at " << footer->bounds->top;
        }
    }
}

// Every text the panel draws, on every tab, scrolled to its top and to its
// foot, is read by the screen reader too: the headings in their words, the
// texts beside the buttons, the paragraphs, the binding table's columns
// and actions.
TEST(SettingsScreenReader, EveryTextThePanelDrawsHasANode) {
    for (std::uint8_t tab = 0; tab < 6; ++tab) {
        SettingsScreen s(tab);
        // The large offset is far more than the content needs and stands for the foot of the tab.
        for (const float offset : {0.0f, 1e4f}) {
            s.screen().scrolls[tab].offset = offset;
            s.frame();
            s.frame();
            ASSERT_TRUE(s.last.accessibility_update);
            // The panel lies between the tab bar and the footer line, above
            // the prompt bar's band at the window's foot.
            float top = 0.0f, bottom = menu::testing::kWindow.max.y - 80.0f;
            // The tabs are read as radio buttons, so the lowest edge among them is where the panel
            // may begin.
            for (const auto& [id, n] : s.last.accessibility_update->nodes)
                if (n.role == ui::Role::RadioButton && n.bounds) top = std::max(top, static_cast<float>(n.bounds->bottom));
            // A tab without a footer keeps the limit set above. Where there is one, the higher of
            // the two edges counts.
            if (const ui::AccessNode* footer = s.node(ui::Id::from_text("menu-settings-footer")); footer && footer->bounds)
                bottom = std::min(bottom, static_cast<float>(footer->bounds->top));
            // A copy, so that dropping shapes leaves the rig's last frame whole. The accessibility
            // nodes stay complete in it, as a text in the panel is compared with all of them.
            ui::FrameOutput panel = s.last;
            // Shapes other than text go as well, and a text is placed by its own position: the top
            // edge is inside the panel, the bottom edge is not.
            std::erase_if(panel.shapes, [&](const ui::ClippedShape& c) {
                const auto* t = c.shape.get_if<ui::Shape::Text>();
                return t == nullptr || t->pos.y < top || t->pos.y >= bottom;
            });
            for (const std::string& missing : ui::testing::texts_without_nodes(panel))
                ADD_FAILURE() << "tab " << int{tab} << ", offset " << offset << ": " << missing << " has no node";
        }
    }
}

// The data is empty for actions that need none. Setting a slider passes a double, the type the
// slider's value is compared with later.
ui::Event reader_action(ui::Id target, std::uint32_t action,
                        std::variant<std::monostate, double, std::string, ui::TextSelectionData> data = {}) {
    return ui::Event{ui::Event::AccessibilityAction{{target, action, std::move(data)}}};
}

// Switches with their state, sliders with their value and range that take
// a value set, and the menu's focus, which a focus request moves.
TEST(SettingsScreenReader, ReadsStatesValuesAndTheMenuFocus) {
    SettingsScreen s(0);
    const ui::AccessNode* mute = reader_node(s, "Mute music");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->role, ui::Role::CheckBox);
    // The state is optional. Comparing it with false also demands that it is there, so a switch
    // without a state would fail.
    EXPECT_EQ(mute->toggled, false);
    s.click(ui::Id::with_number("menu-settings-mute", 0));
    s.frame();
    // Looked up anew, since the earlier pointer belongs to a frame that has been replaced.
    EXPECT_EQ(reader_node(s, "Mute music")->toggled, true);

    const ui::AccessNode* music = reader_node(s, "Music volume");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->role, ui::Role::Slider);
    // Lowest, highest and step. The value set below, 35, is a whole number of steps, so it comes
    // back unrounded.
    EXPECT_EQ(music->numeric_range, (ui::NumericRange{0.0, 100.0, 5.0}));
    const ui::Id music_id = ui::Id::with_number("menu-settings-volume", 0);
    s.frame({reader_action(music_id, ui::action::kSetValue, 35.0)});
    s.frame();
    // The set value reaches the pending sound settings, and the node then reports the same number,
    // so the reader's path ends where the program's own setting lives.
    EXPECT_EQ(s.shell->pending_audio.channels[0].volume, 35);
    EXPECT_EQ(reader_node(s, "Music volume")->numeric_value, 35.0);

    const ui::Id effects = ui::Id::with_number("menu-settings-volume", 1);
    s.frame({focus_event(effects)});
    s.frame();
    ASSERT_TRUE(s.last.accessibility_update);
    // Two focuses have to agree: the one the screen reader is told and the one the menu steers its
    // keys by. If only the first moved, the next arrow key would act on another row.
    EXPECT_EQ(s.last.accessibility_update->focus, effects);
    EXPECT_EQ(s.shell->menu.focus.focus, effects);
}

// A menu record refused at start-up is said in the settings footer, where
// the screen reader reads it too, until a tab change empties the line.
TEST(SettingsScreenReader, ARefusedMenuRecordIsReadInTheFooter) {
    SettingsScreen s(0);
    // The rig has already started once by now, so the record is written first and the program
    // started again to read it.
    s.storage.write("menu-v1.conf",
                    "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\nupdates=1\n");
    s.start();
    // Set again because the new start begins with its own menu state.
    s.shell->menu.stack = {Screen::Hub, Screen::Settings};
    s.frame();
    s.frame();
    EXPECT_TRUE(s.shell->menu.modern_menus);  // the default, kept
    const std::string notice = "Menu choices not loaded: Menu preferences hold an unknown choice.. Defaults retained.";
    const ui::AccessNode* footer = reader_node(s, notice);
    // Found by its full wording, which also shows that a text without a label is read by its
    // value.
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->role, ui::Role::StaticText);

    s.frame({ui::Event::key(Key::E, true), ui::Event::key(Key::E, false)});  // the next tab
    s.frame();
    EXPECT_EQ(s.screen().tab, 1);
    EXPECT_EQ(reader_node(s, notice), nullptr);
}

// Each binding cell is named by its row, its column and what it holds.
TEST(SettingsScreenReader, RebindCellsSayTheirWholeBinding) {
    SettingsScreen s(3);
    // The page shows the draft, so the draft is given the initial set for the cells to have known
    // names.
    s.shell->controls.draft = desktop::initial_game_controls();
    s.frame();
    // An empty cell is read with a dash, not left out, so each name keeps its three parts.
    for (const char* name : {"Jump, Keyboard: W", "Jump, Second key: —", "Charge / fire, Mouse: Left click",
                             "Jump, Controller: A"}) {
        const ui::AccessNode* cell = reader_node(s, name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(cell->role, ui::Role::Button) << name;
    }
}

// ---- rebinding ----

// The initial set as "gameplay-controls.conf" holds it, with Jump on J.
std::string initial_controls_file_with_jump_on_j() {
    // Written out by hand and not through the program's own writer, so a change of the file format
    // shows up as a failed comparison. The order of rows counts: Jump is the third, which is index
    // 2 of the applied keys.
    std::string text = "kx-gameplay-controls\nversion=5\nclassic=0\nmouse_play=0,0,0\n";
    for (const char* line : {"A,None,Left,None", "D,None,Right,None", "J,None,South,None", "S,None,East,None",
                             "ArrowUp,None,Up,None", "ArrowDown,None,Down,None", "Q,None,LeftShoulder,None",
                             "E,Secondary,RightShoulder,None", "F,Middle,LeftTrigger,None",
                             "Space,Primary,RightTrigger,None", "X,None,North,None", "P,None,Start,None",
                             "Minus,None,None:West,None", "Plus,None,None:West,None"})
        text += std::string(line) + "\n";
    // The remaining rows hold no input and have three fields, where the fourteen above have four.
    for (int i = 0; i < 26; ++i) text += "None,None,None\n";
    return text;
}

// A binding cell rebinds through the page's own input path: the shell's
// raw-input hook takes the key after a click or Enter starts the capture,
// and the page applies and saves it at once.
TEST(SettingsScreenRebind, ACellTakesTheNextKeyAndSavesTheControlsFile) {
    SettingsScreen s(3);
    // Turned on before the next frame, so the captured key takes the route described above and not
    // only the events of the page.
    s.raw_hook = true;
    s.frame();
    auto painted = [&](std::string_view text) {
        const auto texts = menu::testing::texts_of(s.last);
        return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == text; });
    };
    // Gives the id and not the node, since the id stays good across frames. The cell's name
    // changes with its binding while the id does not, which lets the test follow one cell through
    // several names.
    auto cell = [&](std::string_view name) -> std::optional<ui::Id> {
        if (!s.last.accessibility_update) return std::nullopt;
        for (const auto& [id, node] : s.last.accessibility_update->nodes)
            if (node.label == name) return id;
        return std::nullopt;
    };
    // The second frame draws what the key has changed, so names and texts can be checked right
    // after.
    auto press = [&](Key k) {
        s.frame({ui::Event::key(k, true), ui::Event::key(k, false)});
        s.frame();
    };
    const fs::path file = s.store() / "gameplay-controls.conf";

    // A click starts the capture; the next key is Jump's.
    const auto jump = cell("Jump, Keyboard: W");
    ASSERT_TRUE(jump.has_value());
    s.click(*jump);
    s.frame();
    EXPECT_TRUE(painted("Press a key…"));
    // Same id under the waiting name: the cell itself has changed, and no other has taken its
    // place.
    EXPECT_EQ(cell("Jump, Keyboard: Press a key…"), jump);  // read out as it shows
    EXPECT_NE(reader_node(s, "Press one input. Escape cancels."), nullptr);  // the footer
    // Starting a capture must not write anything; only an accepted input does.
    EXPECT_FALSE(fs::exists(file));
    press(Key::J);
    EXPECT_TRUE(cell("Jump, Keyboard: J").has_value());
    EXPECT_FALSE(painted("Press a key…"));
    // The change is in force as well as on disk, without any further step to confirm it.
    EXPECT_EQ(s.shell->controls.applied.control_key[2], Key::J);
    EXPECT_EQ(s.screen().status, "");
    // The whole file is compared, so a rebind that disturbed any other row would be noticed.
    EXPECT_EQ(read_file(file), initial_controls_file_with_jump_on_j());

    // Enter on the focused cell starts it too; Escape is the capture's cancel,
    // not the menu's Back, and the file stays as it was.
    s.frame({focus_event(*jump)});
    s.frame();
    press(Key::Enter);
    EXPECT_TRUE(painted("Press a key…"));
    press(Key::Escape);
    EXPECT_EQ(s.screen().status, "Binding capture canceled. Controls retained.");
    EXPECT_EQ(s.shell->menu.current_screen(), Screen::Settings);
    EXPECT_TRUE(cell("Jump, Keyboard: J").has_value());
    EXPECT_EQ(read_file(file), initial_controls_file_with_jump_on_j());

    // A key another action holds is refused with its rule's text.
    s.frame({focus_event(*jump)});
    s.frame();
    press(Key::Enter);
    // A is the key of the first row in the saved set, so giving it to Jump would make one key
    // serve two actions.
    press(Key::A);
    EXPECT_EQ(s.screen().status, "That input is assigned to another action.");
    // A refusal keeps the binding made before it, not the initial W.
    EXPECT_EQ(s.shell->controls.applied.control_key[2], Key::J);

    // A shortcut's second key cell takes none, and the footer says why.
    const auto second = cell("Number 1: fuse / animal count, Second key: —");
    ASSERT_TRUE(second.has_value());
    s.frame({focus_event(*second)});
    s.frame();
    // The refusal comes at Enter, before any key is offered, so the player isn't asked for an
    // input that can't be used.
    press(Key::Enter);
    EXPECT_EQ(s.screen().status, "Shortcuts take one key.");
}

// The preset in force is the one drawn and read as selected.
TEST(SettingsScreenRebind, ThePresetInForceReadsAsSelected) {
    SettingsScreen s(3);
    // A missing node counts as not selected, so the false checks alone would not notice an absent
    // button. Each preset is also expected to be true once, which proves that both are there.
    auto selected = [&](std::uint8_t i) {
        const ui::AccessNode* n = s.node(ui::Id::from_text_and_byte("menu-settings-preset", i));
        return n != nullptr && n->selected.value_or(false);
    };
    EXPECT_FALSE(selected(0));  // the initial set is neither preset
    EXPECT_FALSE(selected(1));
    s.click(ui::Id::from_text_and_byte("menu-settings-preset", 1));
    s.frame();
    EXPECT_EQ(s.shell->controls.applied, desktop::classic_game_controls());
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
    // Going back to the first preset must also clear the second, so that at most one reads as
    // selected.
    s.click(ui::Id::from_text_and_byte("menu-settings-preset", 0));
    s.frame();
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));
}

// ---- resets ----

TEST(SettingsResets, RefusalsComeInTheirOrderAndKeepEverything) {
    SettingsScreen s(5);
    // The resets are carried out with a context of the test's own, apart from the rig's frames.
    ui::Context ctx;
    // A reset that goes through gives an empty string, which matches none of the texts below, so
    // an unexpected success fails as well.
    const auto refusal = [&](SettingsReset kind) {
        auto r = carry_out_settings_reset(*s.shell, ctx, kind);
        return r ? std::string() : r.error();
    };
    s.shell->data_job_running = true;
    EXPECT_EQ(refusal(SettingsReset::Erase), "Wait for the current load or save to finish, then try again.");
    // Each obstacle is lifted before the next is set, so each text comes from one known cause.
    s.shell->data_job_running = false;
    s.shell->requests.mission = MissionRequest::SaveProgress;
    EXPECT_EQ(refusal(SettingsReset::Progress), "Finish the current mission and its save first.");
    s.shell->requests.mission = MissionRequest::Idle;
    s.forget_storage();
    // Without storage the text names what was kept, so it differs between the two kinds.
    EXPECT_EQ(refusal(SettingsReset::Progress), "The user settings folder is unavailable; progress was not reset.");
    EXPECT_EQ(refusal(SettingsReset::Settings), "The user settings folder is unavailable; nothing was reset.");
    // None of the refused resets may have left a progress record behind.
    EXPECT_TRUE(s.rig.files->files.empty() || !s.rig.files->files.contains("missions-v1.kxprogress"));
}

TEST(SettingsResets, ARefusedResetShowsNotResetOnTheCard) {
    SettingsScreen s(5);
    // Set directly to raise the card without going through the row.
    s.screen().pending_reset = static_cast<std::uint8_t>(SettingsReset::Erase);
    s.shell->data_job_running = true;
    s.frame();
    // The card's button 0 is the one that carries out the reset.
    s.click(ui::Id::with(ui::Id::from_text("menu-settings-reset-confirm"), std::size_t{0}));
    EXPECT_TRUE(s.shell->menu.notice.has_value());
    EXPECT_EQ(s.shell->menu.notice->title, "Not reset");
    EXPECT_EQ(s.shell->menu.notice->detail, "Wait for the current load or save to finish, then try again.");
    // A refused reset has to leave the program running, since nothing was changed and the player
    // can try again.
    EXPECT_FALSE(s.closed());
}

TEST(SettingsResets, ProgressWritesAFreshRecordWithOrWithoutAnEarlierFile) {
    for (const bool earlier : {false, true}) {
        SettingsScreen s(5);
        if (earlier) {
            // An earlier record with its own unlocked count and generation, so that anything
            // carried over into the fresh one would show.
            source::MissionProgress won;
            won.unlocked = 7;
            won.generation = 3;
            const auto bytes = won.encode();
            s.rig.files->files["missions-v1.kxprogress"].assign(bytes.begin(), bytes.end());
        }
        // The running state is advanced in both rounds, as the reset must clear memory as well as
        // the file.
        s.shell->mission_state.progress.unlocked = 7;
        ui::Context ctx;
        ASSERT_TRUE(carry_out_settings_reset(*s.shell, ctx, SettingsReset::Progress).has_value());
        const auto fresh = source::MissionProgress{}.encode();
        // A missing entry would be created empty here and then fail the size check below.
        const auto& stored = s.rig.files->files["missions-v1.kxprogress"];
        EXPECT_EQ(stored.size(), 112u);
        // Given both ends of both ranges, the comparison covers the lengths too. Equal to a
        // default record, the stored one has also dropped the earlier generation of 3.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), fresh.begin(), fresh.end()));
        EXPECT_EQ(s.shell->mission_state.progress, source::MissionProgress{});
        EXPECT_EQ(s.screen().status, "Mission progress reset. Each tier starts again from its first mission.");
    }
}

TEST(SettingsResets, ASettingsResetSkipsAnAbsentNameClosesAndWritesNothingAfterwards) {
    SettingsScreen s(5);
    const auto names = settings_reset_names();
    // One listed name is left absent on purpose. The reset must pass over it and go on to the
    // names behind it.
    for (std::string_view n : names)
        if (n != "comfort-v1.conf") s.storage.write(std::string(n), "x");
    // These two files are not among the reset's names, so their contents must come through
    // unchanged.
    s.storage.write("teams-v1.kxlib", "kept");
    s.storage.write("window-v1.conf", "kept");
    s.screen().pending_reset = static_cast<std::uint8_t>(SettingsReset::Settings);
    s.frame();
    // Counted before the reset, so that only saves made from there on can change the number.
    const int audio_saves = s.rig.files->audio_saves;
    s.click(ui::Id::with(ui::Id::from_text("menu-settings-reset-confirm"), std::size_t{0}));
    EXPECT_TRUE(s.closed());
    for (std::string_view n : names) EXPECT_FALSE(fs::exists(s.store() / n)) << n;
    EXPECT_EQ(read_file(s.store() / "teams-v1.kxlib"), "kept");
    EXPECT_EQ(s.screen().status, "Reset. Tarvold is closing; start it again to finish.");

    // The exit path's saves write nothing now.
    s.shell->window_width = 1111;
    s.shell->save_window_preferences();
    s.shell->save_menu_preferences();
    s.shell->menu.audio_settings_changed = true;
    s.shell->pending_audio.channels[0].volume = 40;
    s.shell->apply_audio_settings();
    s.screen().tab = 1;  // and a row of the screen
    s.click(ui::Id::from_text("menu-settings-live"));
    // The row still works for the run; only its save is held back. A file written now would bring
    // back a setting the player has just reset.
    EXPECT_FALSE(s.shell->menu.preferences.live);
    s.frame();
    EXPECT_FALSE(fs::exists(s.store() / "menu-v1.conf"));
    EXPECT_EQ(read_file(s.store() / "window-v1.conf"), "kept");
    EXPECT_EQ(s.rig.files->audio_saves, audio_saves);
}

TEST(UserFiles, LinksAreRemovedAsLinksAndFoldersWithTheirContents) {
    testkit::TempDir dir;
    dir.write("outside/target.txt", "target");
    dir.write("outside/deep/file.txt", "deep");
    dir.write("store/replays/one.kxreplay", "r");
    fs::create_directories(dir.path() / "store");
    // Three kinds of link: to a file, to a folder from inside a folder that is removed, and to a
    // folder under a listed name. Following any of them would delete what lies outside the store.
    fs::create_symlink(dir.path() / "outside" / "target.txt", dir.path() / "store" / "menu-v1.conf");
    fs::create_directory_symlink(dir.path() / "outside" / "deep", dir.path() / "store" / "replays" / "linked");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "store" / "teams-v1.kxlib");
    const std::vector<std::string_view> names{"menu-v1.conf", "missing.conf", "replays", "teams-v1.kxlib"};
    auto removed = remove_user_files(dir.path() / "store", names, {});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    // Counts listed names that were there, not entries: the absent file adds nothing, and the
    // folder with its contents counts once.
    EXPECT_EQ(*removed, 3u);
    // The status of the link itself is asked for. A plain existence check follows the link and
    // would judge by its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "store" / "menu-v1.conf")));
    EXPECT_FALSE(fs::exists(dir.path() / "store" / "replays"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "store" / "teams-v1.kxlib")));
    EXPECT_EQ(read_file(dir.path() / "outside" / "target.txt"), "target");
    EXPECT_EQ(read_file(dir.path() / "outside" / "deep" / "file.txt"), "deep");
}

TEST(UserFiles, AFailurePartWayStopsAtThatNameAndTheDataFolderIsRefused) {
    testkit::TempDir dir;
    dir.write("store/audio-settings.bin", "a");
    dir.write("store/comfort-v1.conf", "c");
    // A folder nested deeper than any the program writes cannot be removed.
    fs::path deep = dir.path() / "store" / "display-v1.conf";
    for (int i = 0; i < 40; ++i) deep /= "d";
    fs::create_directories(deep);
    // The order matters: one name before the folder that fails and one after it, to show what
    // happens on either side.
    const std::vector<std::string_view> names{"audio-settings.bin", "display-v1.conf", "comfort-v1.conf"};
    auto removed = remove_user_files(dir.path() / "store", names, {});
    ASSERT_FALSE(removed.has_value());
    const std::string at = "Could not remove " + (dir.path() / "store" / "display-v1.conf").string() + ": ";
    EXPECT_TRUE(removed.error().starts_with(at)) << removed.error();
    // What went before the failure stays removed; there is no undoing. The name after it is never
    // reached.
    EXPECT_FALSE(fs::exists(dir.path() / "store" / "audio-settings.bin"));
    EXPECT_TRUE(fs::exists(dir.path() / "store" / "comfort-v1.conf"));

    // The protected folder is the store's parent, so a store lying anywhere inside a protected
    // folder is refused, not only an equal path.
    const std::vector<fs::path> roots{dir.path()};
    EXPECT_FALSE(remove_user_files(dir.path() / "store", names, roots).has_value());
    EXPECT_TRUE(fs::exists(dir.path() / "store" / "comfort-v1.conf"));
}

TEST(UserFiles, ANameThatIsNotASingleFileNameRemovesNothing) {
    testkit::TempDir dir;
    dir.write("store/audio-settings.bin", "a");
    dir.write("outside.conf", "o");
    // Joined to the store, these would lead to its parent's file, into a subfolder, to the store
    // itself, to its parent and again to the store itself.
    for (std::string_view bad : {"../outside.conf", "sub/x", ".", "..", ""}) {
        // The bad name comes second. The good one before it still being there shows that all names
        // are checked before the first is removed, unlike a failure during removal, which keeps
        // what was done.
        const std::vector<std::string_view> names{"audio-settings.bin", bad};
        auto removed = remove_user_files(dir.path() / "store", names, {});
        ASSERT_FALSE(removed.has_value()) << bad;
        EXPECT_TRUE(removed.error().starts_with("Could not remove ")) << removed.error();
        EXPECT_TRUE(fs::exists(dir.path() / "store" / "audio-settings.bin")) << bad;
    }
    // Checked after all the names, as the first of them pointed straight at this file.
    EXPECT_TRUE(fs::exists(dir.path() / "outside.conf"));
}

}  // namespace
}  // namespace kx::client::desktop
