// The original-look settings screen through the program's frame: the window's
// placement in a large and a small window, the refresh it asks for, its tabs
// with their cues, the fixed video detail, the frontend samples in turn and
// looping, the retry focus hand-over, the audio status and the CD rows'
// double click.
#include <gtest/gtest.h>

#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using frontend_menu::MenuAssets;
using frontend_menu::MenuImage;

// Pixels are four zero bytes each, so a 40 × 30 image holds 4800 bytes. Widening w first makes the
// whole product a std::size_t; two 16-bit operands would otherwise be multiplied as int.
MenuImage blank_image(std::uint16_t id, std::uint16_t w, std::uint16_t h) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), id, w, h};
}

// Records the sources' lengths, so a test can tell the four samples apart.
struct LengthBackend final : platform::AudioBackend {
    std::vector<std::pair<std::uint64_t, bool>> started;  // length, looped
    // While set, start_voice fails before it records anything, so `started` lists successful
    // starts only.
    bool refuse = false;
    [[nodiscard]] std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t,
                                                                                        platform::AudioSource source,
                                                                                        bool looped) override {
        if (refuse) return std::unexpected(platform::AudioError::Undecodable);
        started.emplace_back(source.length, looped);
        // Each voice gets controls of its own, so changing or dropping one doesn't touch another.
        return platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 22050);
    }
    // The output counts as open at once, which leaves poll_open nothing to report and lets a rig
    // play right after open() without polling.
    [[nodiscard]] std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

// Keeps the cue numbers in the order they were requested, so a test can check both which cue
// sounded and how often. The other services stay as RecordingServices has them.
struct CueServices final : testing::RecordingServices {
    using RecordingServices::RecordingServices;
    std::vector<std::uint8_t> cues;
    void request_frontend_cue(DesktopShell&, std::uint8_t cue) override { cues.push_back(cue); }
};

// Sample n is 100 + n bytes long.
std::shared_ptr<const MenuAssets> settings_assets(bool all_samples = true) {
    MenuAssets assets;
    assets.images = {blank_image(227, 40, 30)};
    // The ids skip 2133, so the lengths are 100, 102, 103 and 104. Without all_samples, 2135 is
    // left out: the set then has a gap in its middle rather than being empty.
    for (std::uint16_t id : {2132, 2134, 2135, 2136}) {
        if (!all_samples && id == 2135) continue;
        assets.samples[id] = std::make_shared<const std::vector<std::uint8_t>>(100 + (id - 2132), 0);
    }
    return std::make_shared<const MenuAssets>(std::move(assets));
}

// Drives the whole frontend frame with made-up input and reads the result back from the
// accessibility tree. The shell and the context live in `sound`; `backend` is a plain pointer to
// an object the shell's audio host owns, so it must not be used once that host is replaced.
struct WindowRig {
    std::shared_ptr<testing::Calls> calls = std::make_shared<testing::Calls>();
    std::shared_ptr<CueServices> services;
    std::unique_ptr<testing::SoundRig> sound;
    LengthBackend* backend = nullptr;
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1280, 800}};
    double time = 10.0;

    explicit WindowRig(bool all_samples = true) {
        services = std::make_shared<CueServices>(calls);
        sound = std::make_unique<testing::SoundRig>(services);
        DesktopShell& s = shell();
        s.menu.modern_menus = false;
        s.settings.artwork_attempted = true;
        s.frontend.pages = std::make_shared<frontend::FramePages>();
        auto owned = std::make_unique<LengthBackend>();
        // The pointer has to be taken before the move, as `owned` is null afterwards.
        backend = owned.get();
        s.audio_host = platform::AudioHost(std::move(owned));
        s.audio_host.open();
        // node(), corner() and centre() search the accessibility update; without one in the
        // output, every lookup ends in nullptr.
        sound->ctx.set_accessibility_active(true);
        sound->to_settings();
        frame();  // the folder's data-derived state is built for it
        frontend::install_menu_panel(s, sound->ctx, settings_assets(all_samples), "ready");
        s.settings.window_page = 1;
        // Cues from the set-up frame are dropped here, so a test counts just those of its own
        // input.
        services->cues.clear();
    }
    DesktopShell& shell() { return *sound->shell; }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.time = time;
        // The clock moves on after it was handed to the frame: the first frame runs at 10.0, the
        // next at 10.1. Tests add to `time` to widen a gap.
        time += 0.1;
        raw.events = std::move(events);
        last = sound->ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(shell(), u); });
    }
    // Returns the first node with this label. The pointer leads into `last`, which the next
    // frame() replaces, so it must not be kept across frames.
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    ui::Pos2 corner(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        EXPECT_TRUE(n && n->bounds) << label;
        // EXPECT_TRUE doesn't end the function, so a missing node returns the origin here instead
        // of being dereferenced.
        if (!n || !n->bounds) return {};
        return {static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)};
    }
    ui::Pos2 centre(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        EXPECT_TRUE(n && n->bounds) << label;
        if (!n || !n->bounds) return {};
        return {static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
    }
    // Press and release go into separate frames, `seconds` apart: pressed at t, the clock stands
    // at t + 0.1, and adding seconds - 0.1 puts the release at t + seconds. Two frames have been
    // drawn when this returns, and the clock is 0.1 past the release.
    void click_at(ui::Pos2 at, double seconds = 0.1) {
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        time += seconds - 0.1;
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
    void click(std::string_view label) { click_at(centre(label)); }
};

// The left edge follows from the 636-point content width: (1280 - 636) / 2 = 322. The strip's top
// is 431 below the dialog's, 184 + 431 = 615, an offset the small-window test uses too.
TEST(OriginalSettingsPage, IsCentredInALargeWindowWithTheStripUnderIt) {
    WindowRig r;
    r.frame();
    // Dialog at (322, 184): the Back picture at (554, 0) from it, the strip at y = 615.
    EXPECT_EQ(r.corner("Back"), (ui::Pos2{322 + 554, 184}));
    EXPECT_EQ(r.corner("Audio levels and device"), (ui::Pos2{322, 615}));
    EXPECT_EQ(r.corner("Data and controls"), (ui::Pos2{322 + 480, 615}));
    EXPECT_EQ(r.corner("Video options"), (ui::Pos2{322 + 4, 184 + 3}));
    EXPECT_EQ(r.node("Audio levels and device")->description, "Additional setting, not part of the original game.");
}

TEST(OriginalSettingsPage, ScrollsBothWaysInASmallWindowAndKeepsTheStripInside) {
    struct Case {
        ui::Vec2 size;
        float top;
        bool bars;
    };
    // The content is at least 636 × 453. At 460 points the centred top (14)
    // would push the strip out of the content, so the window sits at 7.
    for (const Case c : {Case{{600, 400}, 0, true}, Case{{1280, 460}, 7, false}}) {
        WindowRig r;
        r.screen = ui::Rect::from_min_size({0, 0}, c.size);
        r.frame();
        r.frame();
        const float left = c.bars ? 0.0f : 322.0f;
        EXPECT_EQ(r.corner("Back"), (ui::Pos2{left + 554, c.top})) << c.size.y;
        EXPECT_EQ(r.corner("Music order tools"), (ui::Pos2{left + 320, c.top + 431})) << c.size.y;
        // Repeats the chain of ids under which the page creates its scroll area. A changed id
        // would make both lookups come back empty, which the case without bars can't notice; the
        // case with bars does.
        const ui::Id scroll =
            ui::Id::child_str(ui::Id::with(ui::Id::from_text("central-panel"), std::uint64_t{0}), "scroll");
        const ui::Context& ctx = r.sound->ctx;
        EXPECT_EQ(ctx.read_response(ui::Id::child_str(scroll, "v-bar")).has_value(), c.bars) << c.size.y;
        EXPECT_EQ(ctx.read_response(ui::Id::child_str(scroll, "h-bar")).has_value(), c.bars) << c.size.y;
    }
}

// Installing empty assets replaces the rig's set, picture 227 included. Both pages have a Back
// control, so its presence alone wouldn't tell them apart; the missing "Video options" tab does.
TEST(OriginalSettingsPage, NeedsPicture227AndTheSettingsScreen) {
    WindowRig r;
    frontend::install_menu_panel(r.shell(), r.sound->ctx, std::make_shared<const MenuAssets>(), "ready");
    r.frame();
    EXPECT_EQ(r.node("Video options"), nullptr);
    EXPECT_NE(r.node("Back"), nullptr);  // the plain settings page instead
}

TEST(OriginalSettingsPage, AsksForARefreshOnEntryOnFocusAndNotOnLaterFrames) {
    WindowRig r;
    SettingsState& s = r.shell().settings;
    s.window_page = 0;
    r.frame();
    EXPECT_TRUE(s.refresh_requested);
    // The frame leaves the request standing, so the test clears it by hand before each check;
    // otherwise an earlier request would pass for a new one.
    s.refresh_requested = false;
    r.frame();
    EXPECT_FALSE(s.refresh_requested);
    r.frame({ui::Event{ui::Event::WindowFocused{true}}});
    EXPECT_TRUE(s.refresh_requested);

    // Away for a frame, then back on an additional page: no refresh.
    s.refresh_requested = false;
    // One frame on another page makes the next one an entry again. That entry lands on the display
    // tab, so this separates entering as such from entering on an original page.
    r.shell().shell.page = shell::ShellPage::Home;
    r.frame();
    r.shell().shell.page = shell::ShellPage::HomeChoice;
    s.window_page = kDisplayTab;
    r.frame();
    EXPECT_FALSE(s.refresh_requested);
    EXPECT_EQ(r.node("Display size and framing")->selected, std::optional<bool>(true));
    r.click("Data and controls");
    EXPECT_EQ(s.window_page, kDataTab);
}

TEST(OriginalSettingsTabs, ArrowKeysChangeThePageWithOneCueEach) {
    WindowRig r;
    r.shell().settings.window_page = 0;
    r.frame();
    // Page 0 is already the video page, yet the click still gives its cue. It also puts the focus
    // on the tab, which the arrow keys below need. Each press is sent with its release, so a cue
    // on both would show up as a double entry.
    r.click("Video options");
    EXPECT_EQ(r.services->cues, (std::vector<std::uint8_t>{24}));
    r.services->cues.clear();
    r.frame({ui::Event::key(ui::Key::ArrowRight, true), ui::Event::key(ui::Key::ArrowRight, false)});
    EXPECT_EQ(r.shell().settings.window_page, 1);
    r.frame({ui::Event::key(ui::Key::ArrowRight, true), ui::Event::key(ui::Key::ArrowRight, false)});
    EXPECT_EQ(r.shell().settings.window_page, 2);
    EXPECT_EQ(r.services->cues, (std::vector<std::uint8_t>{24, 24}));
}

TEST(OriginalSettingsTabs, AnotherDetailChoiceIsMarkedForOneFrameOnly) {
    WindowRig r;
    r.shell().settings.window_page = 0;
    r.frame();
    EXPECT_EQ(r.node("Full, including parallax background.")->toggled, std::optional<bool>(true));
    // The click's second frame takes the choice, the next one draws it as marked, and the one
    // after that is back to the full detail, which remains the value in force.
    r.click("Coloured sky.");
    r.frame();
    EXPECT_EQ(r.node("Coloured sky.")->toggled, std::optional<bool>(true));
    r.frame();
    EXPECT_EQ(r.node("Coloured sky.")->toggled, std::optional<bool>(false));
    EXPECT_EQ(r.node("Full, including parallax background.")->toggled, std::optional<bool>(true));
}

TEST(FrontendSamples, PlayTakesTheFourSamplesInTurnAndWraps) {
    WindowRig r;
    r.frame();
    // Five clicks on four samples show the wrap: the fifth start has length 100 again. The lengths
    // 102, 103 and 104 between them prove that the gap in the ids is stepped over.
    for (int i = 0; i < 5; ++i) r.click("Play sound effect");
    std::vector<std::uint64_t> lengths;
    for (const auto& [length, looped] : r.backend->started) {
        lengths.push_back(length);
        EXPECT_FALSE(looped);
    }
    EXPECT_EQ(lengths, (std::vector<std::uint64_t>{100, 102, 103, 104, 100}));
    EXPECT_EQ(r.shell().settings.sample_status, "Playing frontend sample.");
    EXPECT_EQ(r.shell().settings.sample_playback, SamplePlayback::Once);
}

TEST(FrontendSamples, LoopingRepeatsUntilLoopChangesAndLeavingStopsThem) {
    WindowRig r;
    r.frame();
    r.click("Loop samples");
    r.click("Play sound effect");
    ASSERT_EQ(r.backend->started.size(), 1u);
    EXPECT_TRUE(r.backend->started[0].second);
    EXPECT_EQ(r.shell().settings.sample_status,
              "Playing frontend samples repeatedly. Use Stop samples or change Repeat to stop.");
    // The stop control is looked up after a further frame, since the click's own frames may have
    // been laid out before playback began.
    r.frame();
    ASSERT_NE(r.node("Stop samples"), nullptr);
    // Switching the loop off stops what is playing at once; it doesn't let the current sample run
    // out. The host's voice list must be empty too, not just the state idle.
    r.click("Loop samples");
    EXPECT_EQ(r.shell().settings.sample_playback, SamplePlayback::Idle);
    EXPECT_EQ(r.shell().settings.sample_status, "Frontend samples stopped.");
    EXPECT_TRUE(r.shell().audio_host.voices.empty());

    r.frame();
    r.click("Play sound effect");  // once, as the loop is off again
    EXPECT_EQ(r.shell().settings.sample_playback, SamplePlayback::Once);
    // Another tab of the window releases them in the frame it is chosen.
    r.shell().settings.sample_status.clear();
    r.click("Video options");
    EXPECT_EQ(r.shell().settings.window_page, 0);
    EXPECT_EQ(r.shell().settings.sample_playback, SamplePlayback::Idle);
    EXPECT_EQ(r.shell().settings.sample_status, "Frontend samples stopped.");
    EXPECT_TRUE(r.shell().audio_host.voices.empty());

    r.click("Audio options");
    // Draws the audio page again, so that the next click finds the button's position in the tree.
    r.frame();
    r.click("Play sound effect");
    ASSERT_EQ(r.shell().settings.sample_playback, SamplePlayback::Once);
    r.shell().shell.page = shell::ShellPage::Home;
    r.frame();
    EXPECT_EQ(r.shell().settings.sample_playback, SamplePlayback::Idle);
}

TEST(FrontendSamples, MissingSamplesAndAFailedStartKeepThePlayback) {
    // A single absent sample makes the whole set count as not ready, and play reports that instead
    // of starting one of the other three.
    WindowRig missing(false);
    EXPECT_FALSE(frontend_samples_ready(missing.shell()));
    play_frontend_sample(missing.shell());
    EXPECT_EQ(missing.shell().settings.sample_status,
              "Original frontend samples are missing or belong to another data root. Retry artwork import in Data "
              "and controls.");
    EXPECT_EQ(audio_options_status(missing.shell()), "Import original frontend sample resources in Data and controls.");

    WindowRig refused;
    play_frontend_sample(refused.shell());
    ASSERT_EQ(refused.shell().settings.sample_playback, SamplePlayback::Once);
    // The first start succeeded and the second is refused, so state and sample root must still
    // describe the first. Clearing them before the new voice has started would lose a playback
    // that goes on.
    refused.backend->refuse = true;
    play_frontend_sample(refused.shell());
    EXPECT_EQ(refused.shell().settings.sample_status,
              fmt::format("Frontend sample could not play: {}. Previous playback retained.",
                          platform::audio_error_text(platform::AudioError::Undecodable)));
    EXPECT_EQ(refused.shell().settings.sample_playback, SamplePlayback::Once);
    EXPECT_EQ(refused.shell().settings.sample_root, refused.shell().data_folder);
}

// A sample message outranks the state of the output, and trouble with the output outranks its
// notice. Missing samples come before all of these, as the test above shows; this rig has the full
// set.
TEST(FrontendSamples, TheAudioStatusFollowsItsTable) {
    WindowRig r;
    DesktopShell& s = r.shell();
    s.audio_output = AudioOutputState::Ready;
    s.audio_output_notice = "Output: test device.";
    EXPECT_EQ(audio_options_status(s), "Output: test device.");
    s.audio_output = AudioOutputState::Unavailable;
    EXPECT_EQ(audio_options_status(s), "Audio output is unavailable. Retry it in Audio levels and device.");
    s.settings.sample_status = "Playing frontend sample.";
    EXPECT_EQ(audio_options_status(s), "Playing frontend sample.");
}

// `want` is the result, `kept` whether the marker stays for a later frame. It stays while the
// retry is pending or the row is disabled. It is dropped when the folder changed, the focus went
// elsewhere, the output stayed closed, or the focus was handed over, so that happens once.
TEST(AudioRetryFocus, HandsTheFocusOnOnceTheRetryOpenedTheOutput) {
    const ui::Id marker = ui::Id::from_text("retry");
    struct Case {
        const char* name;
        bool folder_matches;
        std::optional<ui::Id> focused;
        bool pending;
        AudioOutputState output;
        bool enabled;
        bool want;
        bool kept;
    };
    const Case cases[] = {
        {"other folder", false, std::nullopt, false, AudioOutputState::Ready, true, false, false},
        {"other focus", true, ui::Id::from_text("else"), false, AudioOutputState::Ready, true, false, false},
        {"still pending", true, std::nullopt, true, AudioOutputState::Ready, true, false, true},
        {"open and enabled", true, marker, false, AudioOutputState::Ready, true, true, false},
        {"open, disabled", true, std::nullopt, false, AudioOutputState::Ready, false, false, true},
        {"left closed", true, std::nullopt, false, AudioOutputState::Unavailable, true, false, false},
    };
    for (const Case& c : cases) {
        WindowRig r;
        DesktopShell& s = r.shell();
        s.settings.device_retry_folder = c.folder_matches ? *s.data_folder : std::filesystem::path("/elsewhere");
        s.settings.device_retry_widget = marker;
        s.settings.device_retry = c.pending;
        s.audio_output = c.output;
        r.sound->ctx.set_focus(c.focused);
        EXPECT_EQ(take_audio_retry_focus(s, r.sound->ctx, c.enabled), c.want) << c.name;
        EXPECT_EQ(s.settings.device_retry_widget.has_value(), c.kept) << c.name;
    }
    WindowRig none;
    EXPECT_FALSE(take_audio_retry_focus(none.shell(), none.sound->ctx, true));
}

TEST(OriginalSettingsTabs, ASecondClickOnACdRowTogglesItByTimeAndDistance) {
    WindowRig r;
    DesktopShell& s = r.shell();
    s.cd.titles = {"One", "Two"};
    frontend_cd::OrderWords words{};
    words[0] = 0;
    words[1] = 1;
    s.cd.editor = frontend_cd::Editor::create(words, 2).value();
    s.settings.window_page = 2;
    r.frame();
    const ui::Pos2 row = r.centre("CD row 1: One");
    const bool before = s.cd.editor->rows[0].enabled;
    struct Case {
        double gap;
        float dx;
        bool toggles;
    };
    for (const Case c : {Case{0.4, 0, true}, Case{0.6, 0, false}, Case{0.2, 5, false}}) {
        // Forgets the last click of the case before. After the 0.6 case the next press comes 0.2
        // later on the same spot, and would otherwise pair with that click and toggle the row too
        // early.
        s.cd.pending_row_click.reset();
        s.cd.editor->rows[0].enabled = before;
        r.click_at(row);
        // click_at has already moved the clock by 0.2, so this puts the second press exactly `gap`
        // after the first: 0.2 + 0.4 - 0.2 = 0.4. The cases place the time limit between 0.4 and
        // 0.6, and show 5 points to be too far even at 0.2.
        r.time += c.gap - 0.2;
        r.click_at(row + ui::Vec2{c.dx, 0});
        EXPECT_EQ(s.cd.editor->rows[0].enabled, c.toggles ? !before : before) << c.gap << " " << c.dx;
        // Clicks that don't pair up still select the row.
        EXPECT_EQ(s.cd.editor->selection, std::optional<std::size_t>(0));
    }
    r.click("Select all");
    EXPECT_EQ(r.calls->cd_actions.back(), static_cast<std::uint8_t>(frontend_cd::CdOrderAction::SelectAll));
}

}  // namespace
}  // namespace kx::client::desktop
