// The modern menu's audio page on the shell's Settings page: 5 % steps and
// the limit sound, the slider heard while it moves and saved once on release,
// a speech line for Speech only, mutes applied at the apply, the notices, and
// the values in force put back when the save fails.
#include <gtest/gtest.h>

#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/settings/settings_pages.hpp"

#include "settings_rig.hpp"

namespace kx::client::desktop {
namespace {

using testing::SettingsRig;
using ui::Key;

struct GainVoice : AudioVoice {
    void set_gain(float g) override { gain = g; }
    float gain = 1.0f;
};

struct ModernRig : SettingsRig {
    std::shared_ptr<GainVoice> music = std::make_shared<GainVoice>();
    explicit ModernRig(bool storage = true) : SettingsRig(storage, true) {
        DesktopVoice v;
        v.voice = music;
        v.channel = kMusicChannel;
        shell->voices.push_back(v);
        shell->audio_output = AudioOutputState::Ready;
        frame();
    }
    int saves() const { return rig.files->audio_saves; }
    std::string notice() const { return shell->settings.menu_notice ? shell->settings.menu_notice->title : ""; }
    // A point on the slider's track of a row, as a fraction of the track.
    ui::Pos2 track(std::string_view row, float fraction) const {
        const ui::AccessNode* n = find(row);
        EXPECT_TRUE(n && n->bounds) << row;
        const float left = static_cast<float>(n->bounds->left), right = static_cast<float>(n->bounds->right);
        const float track_left = right - (right - left) * 0.45f;
        return {track_left + (right - track_left) * fraction,
                static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
    }
    // Focuses a row by a click in its left part, away from the track.
    void focus(std::string_view row) {
        const ui::AccessNode* n = find(row);
        ASSERT_TRUE(n && n->bounds) << row;
        const ui::Pos2 p{static_cast<float>(n->bounds->left + 20),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        frame(click_at(p));
    }
};

TEST(ModernAudioPage, KeysStepByFivePercentAndTheLimitOnlySounds) {
    ModernRig r;
    r.focus("Music volume");
    r.frame({ui::Event::key(Key::ArrowRight, true)});
    EXPECT_EQ(r.shell->settings.menu_cues, std::vector<std::uint8_t>{6});
    EXPECT_EQ(r.shell->pending_audio.channels[0].volume, 100);
    EXPECT_EQ(r.saves(), 0);
    r.frame({ui::Event::key(Key::ArrowLeft, true)});
    EXPECT_EQ(r.shell->settings.menu_cues, std::vector<std::uint8_t>{4});
    EXPECT_EQ(r.shell->pending_audio.channels[0].volume, 95);
    EXPECT_EQ(r.shell->applied_audio.channels[0].volume, 95);
    EXPECT_EQ(r.saves(), 1);
    EXPECT_EQ(r.notice(), "");                          // a successful save shows nothing
    EXPECT_FALSE(r.shell->settings.last_line_request);  // no line for Music

    r.focus("Speech volume");
    r.frame({ui::Event::key(Key::ArrowLeft, true)});
    EXPECT_EQ(r.shell->pending_audio.channels[2].volume, 95);
    EXPECT_TRUE(r.shell->settings.last_line_request);
}

TEST(ModernAudioPage, DraggingIsHeardAtOnceAndSavedOnceOnRelease) {
    ModernRig r;
    const ui::Pos2 half = r.track("Music volume", 0.5f);
    r.frame({ui::Event::pointer_moved(half), ui::Event::button(half, ui::PointerButton::Primary, true)});
    EXPECT_EQ(r.shell->applied_audio.channels[0].volume, 50);
    EXPECT_FLOAT_EQ(r.music->gain, 0.5f);
    const ui::Pos2 most = r.track("Music volume", 0.75f);
    r.frame({ui::Event::pointer_moved(most)});
    EXPECT_EQ(r.shell->applied_audio.channels[0].volume, 75);
    EXPECT_FLOAT_EQ(r.music->gain, 0.75f);
    EXPECT_EQ(r.saves(), 0);
    r.frame({ui::Event::button(most, ui::PointerButton::Primary, false)});
    EXPECT_EQ(r.saves(), 1);
    EXPECT_EQ(r.rig.files->files["audio-settings.bin"], (std::vector<std::uint8_t>{0, 75, 0, 100, 0, 100}));
}

TEST(ModernAudioPage, MutesWaitForTheApplyOfTheirFrame) {
    ModernRig r;
    r.frame(SettingsRig::click_at(r.centre("Mute music")));
    EXPECT_TRUE(r.shell->applied_audio.channels[0].muted());
    EXPECT_EQ(r.shell->applied_audio.channels[0].volume, 100);  // the level is kept
    EXPECT_EQ(r.saves(), 1);
    EXPECT_FLOAT_EQ(r.music->gain, 0.0f);
    EXPECT_EQ(r.notice(), "");

    ModernRig none(false);
    none.frame(SettingsRig::click_at(none.centre("Mute speech")));
    EXPECT_TRUE(none.shell->applied_audio.channels[2].muted());
    EXPECT_EQ(none.notice(), "Audio settings applied for this run; user storage unavailable.");
}

TEST(ModernAudioPage, AFailedSavePutsBackWhatWasLastApplied) {
    ModernRig r;
    r.rig.files->audio_save_error = "audio settings Replace failed: Permission denied (os error 13)";
    r.frame(SettingsRig::click_at(r.track("Music volume", 0.5f)));
    EXPECT_EQ(r.shell->pending_audio.channels[0].volume, 50);  // the user's value stays to retry
    EXPECT_EQ(r.shell->applied_audio.channels[0].volume, 100);
    EXPECT_FLOAT_EQ(r.music->gain, 1.0f);
    EXPECT_EQ(r.notice(),
              "Audio settings not saved or applied: audio settings Replace failed: Permission denied (os error 13). "
              "Current settings retained.");
}

TEST(ModernAudioPage, RetryRowWhileTheOutputIsNotWorkingAndTheClassicSwitch) {
    ModernRig r;
    EXPECT_FALSE(r.shown("Retry sound output"));
    r.shell->audio_output = AudioOutputState::Lost;
    r.frame();
    r.frame(SettingsRig::click_at(r.centre("Retry sound output")));
    EXPECT_TRUE(r.shell->settings.device_retry);
    r.frame();
    EXPECT_FALSE(r.shell->settings.device_retry);  // the frontend's frame reopens the output

    r.frame(SettingsRig::click_at(r.centre("Classic menus")));
    EXPECT_FALSE(r.shell->menu.modern_menus);
    EXPECT_TRUE(r.shell->menu.preferences.classic);
    r.frame();
    EXPECT_TRUE(r.shown("Data and controls"));  // the original-look window now
}

TEST(ModernAudioPage, TheMenuFocusWalksTheRowsThroughTheFrame) {
    ModernRig r;
    r.frame();
    const ui::Id music = ui::Id::with_number("menu-settings-volume", 0);
    const ui::Id effects = ui::Id::with_number("menu-settings-volume", 1);
    // With nothing remembered or requested the first row takes the focus.
    EXPECT_EQ(r.shell->menu.focus.focus, music);
    EXPECT_EQ(r.shell->settings.menu_focus.current, music);
    ASSERT_FALSE(r.shell->menu.focus.previous_items.empty());

    // Down moves to the row below; Left on a slider steps it and stays.
    r.frame({ui::Event::key(Key::ArrowDown, true)});
    EXPECT_EQ(r.shell->menu.focus.focus, effects);
    EXPECT_TRUE(r.shell->menu.focus.navigated);
    r.frame({ui::Event::key(Key::ArrowLeft, true)});
    EXPECT_EQ(r.shell->menu.focus.focus, effects);
    EXPECT_EQ(r.shell->pending_audio.channels[1].volume, 95);
    // S is down too; W comes back up.
    r.frame({ui::Event::key(Key::W, true)});
    EXPECT_EQ(r.shell->menu.focus.focus, music);
    EXPECT_EQ(r.shell->menu.focus.focus_memory.at(0), music);
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// The classic pages name each control by what it changes, and what is
// scrolled out of the window is marked so.
TEST(ClassicSettingsPages, ControlsAreNamedByWhatTheyChange) {
    SettingsRig r;
    r.screen = ui::Rect{{0, 0}, {1280, 800}};
    r.shell->settings.window_page = kDataTab;
    r.frame();
    r.frame();
    for (const char* name : {"Music volume", "Effects volume", "Speech volume", "Mute Music", "Mute Effects",
                             "Mute Speech", "Sound file to preview", "Data file to check", "Game-data folder"})
        EXPECT_NE(r.find(name), nullptr) << name;
    ASSERT_TRUE(r.last.accessibility_update);
    bool some_offscreen = false, some_shown = false;
    for (const auto& [id, node] : r.last.accessibility_update->nodes) {
        // An editor's lines are part of its text, not widgets of their own.
        if (!node.bounds || node.role == ui::Role::TextRun) continue;
        const bool below = node.bounds->top >= 800.0;
        if (below) {
            EXPECT_TRUE(node.offscreen) << node.label.value_or(node.value.value_or("?"));
        }
        some_offscreen |= below;
        some_shown |= !node.offscreen && node.bounds->bottom < 800.0;
    }
    EXPECT_TRUE(some_offscreen);
    EXPECT_TRUE(some_shown);
}

}  // namespace
}  // namespace kx::client::desktop
