// The modern menu's audio page: a volume slider per channel that is heard at
// once while it moves and saved once the pointer is released, a mute switch
// per channel applied at the same apply, and a retry row while the output is
// not working. Around it the least form of the modern settings screen: the
// page's menu frame, its keyboard walk, the Classic menus switch and the
// frame's cues played after the page.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::desktop {

namespace {

// Cue numbers are keys into sounds().cues. The rows push them into the frame's cue list, and
// modern_settings_screen looks them up and plays them after the page is drawn.
constexpr std::uint8_t kCueValueChanged = 4;
constexpr std::uint8_t kCueLimit = 6;
// In percent, for the screen reader and the registered slider. The keyboard and pointer paths in
// volume_row use the same step as the literals 0.05 and 20, so a new step has to be changed in all
// three places.
constexpr double kPercentStep = 5.0;
constexpr float kFocusRate = 3.5714285f;
// Keys into sounds().lines, a separate table from the cues above; the same number means a
// different sound there.
constexpr std::array<std::uint8_t, 4> kSpeechLines = {0, 9, 5, 10};
constexpr std::uint64_t kLineSpacingMs = 600;
// Compared whole with the notice left by the apply. If the two texts drift apart, a successful
// save shows up as a notice instead of clearing it.
constexpr std::string_view kSaved = "Audio settings saved.";

struct ChannelRow {
    std::string_view name;
    std::string_view lower;
    std::string_view hint;
};
// The position in this table is the channel number. It indexes pending_audio.channels and is
// compared with kSpeechChannel, so reordering rows would tie names to the wrong channels.
constexpr std::array<ChannelRow, 3> kRows = {{
    {"Music", "music", "Battle music and the Music page's previews."},
    {"Effects", "effects", "Explosions, menu clicks, sheep. Menu sounds play at this level."},
    {"Speech", "speech", "Kelbo voices. Changing it plays a line."},
}};

// Hands out the next row and moves the column past it and its gap. With text 16 and top 100 the
// row ends at 143.2 and the next one starts at 148.32.
ui::Rect next_row(MenuColumn& column, float text) {
    const ui::Rect r{{column.left, column.top}, {column.right, column.top + text * 2.7f}};
    column.top = r.max.y + text * 0.32f;
    return r;
}

// Every playing voice of the shell at the gains of the applied settings.
void apply_gains(const SettingsScreenView& view) {
    for (DesktopVoice& v : view.voices)
        if (v.voice) v.voice->set_gain(effective_gain(view.applied_audio, v.channel, v.base_gain));
    // The voices above get their gains one by one; the host gets mute and volume per channel, in
    // channel order.
    std::array<platform::CategorySetting, 3> gains;
    for (std::size_t c = 0; c < gains.size(); ++c)
        gains[c] = {view.applied_audio.channels[c].muted(), view.applied_audio.channels[c].volume};
    view.audio_host.apply_settings(gains);
}

// The press is tested as well as the held state, so a click that begins and ends within one frame
// still counts.
bool pointer_held(const ui::Context& ctx) {
    bool held = false;
    ctx.with_input([&](ui::InputState& in) {
        held = in.button_down(ui::PointerButton::Primary) || in.button_pressed(ui::PointerButton::Primary);
    });
    return held;
}

// Reads a flag shared through the context under a fixed id. A flag that was never set counts as
// not scrolling.
bool scrolling_by_drag(const ui::Context& ctx) {
    bool held = false;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { held = v.get_value<bool>(ui::Id::from_text("menu-scroll-held")).value_or(false); });
    return held;
}

// v is the level from 0 to 1 and h the row's highlight, which swells the knob. With text 16 the
// radius runs from 12 at h 0 to 15.6 at h 1.2 and above.
void paint_track(const ui::Painter& painter, ui::Rect track, float v, float text, float h) {
    const float thick = text * 0.8f;
    const float cy = track.center().y;
    const ui::Rect bar{{track.min.x, cy - thick / 2.0f}, {track.max.x, cy + thick / 2.0f}};
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(bar, thick / 2.0f),
                               menu::MenuFill::solid(ui::Color32{58, 26, 8, 51}));
    const float x = track.min.x + v * track.width();
    // At or near zero the filled part would be too narrow for its rounded ends, so it is left out
    // and the knob stands alone.
    if (x - track.min.x > 1.0f) {
        const ui::Rect filled{bar.min, {x, bar.max.y}};
        menu::paint_filled_polygon(
            painter, menu::rounded_rect_points(filled, thick / 2.0f),
            menu::MenuFill::horizontal(ui::Color32::from_rgb(138, 13, 34), ui::Color32::from_rgb(208, 33, 60)));
    }
    const float radius = text * 0.75f * (1.0f + 0.25f * std::min(h, 1.2f));
    // Painted back to front: a shadow slightly lower, the red disc, then a smaller white disc that
    // leaves a red ring.
    painter.circle_filled({x, cy + text * 0.1f}, radius, ui::Color32{58, 26, 8, 77});
    painter.circle_filled({x, cy}, radius, ui::Color32::from_rgb(208, 33, 60));
    painter.circle_filled({x, cy}, std::max(radius - text * 0.25f, 0.0f), ui::Color32::from_rgb(255, 255, 255));
}

// Keyboard step, pointer and screen reader are taken in that order, each starting from the value
// the one before left in v. The result is compared once with the stored level at the end, so
// several inputs in a frame still make one apply.
void volume_row(const SettingsScreenView& view, menu::MenuFrame& frame, MenuColumn& column, float text,
                std::uint8_t c) {
    const ui::Rect rect = next_row(column, text);
    const ui::Id id = ui::Id::with_number("menu-settings-volume", c);
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusStepper, true);
    AudioChannelSettings& channel = view.pending_audio.channels[c];
    const float p = menu::animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f,
                                             kFocusRate);
    const float h = menu_focus_highlight(p, in.focused);
    menu::menu_row_highlight(frame.ui.painter(), rect, kRows[c].name, text, h);
    // The right 45 percent of the row: a row 400 wide has a track 180 wide.
    const ui::Rect track{{rect.max.x - rect.width() * 0.45f, rect.min.y}, rect.max};

    const float before = static_cast<float>(channel.volume) / 100.0f;
    float v = before;
    // A step also snaps to multiples of 5 percent: from 52, one step up gives 0.57, which rounds
    // to 55. At 100 a step up is clamped back to 100, nothing changes and the limit cue is queued.
    if (in.step != 0) {
        const float stepped =
            std::clamp(std::round((v + 0.05f * static_cast<float>(in.step)) * 20.0f) / 20.0f, 0.0f, 1.0f);
        frame.cues.push_back(stepped != v ? kCueValueChanged : kCueLimit);
        v = stepped;
    }
    const ui::Context& ctx = frame.ui.ctx();
    std::optional<ui::Pos2> pointer;
    ctx.with_input([&](ui::InputState& input) { pointer = input.pointer; });
    // The grab area starts one text size left of the track because the knob at zero overhangs it,
    // by up to 0.975 of that size. The width test guards the division below.
    if (pointer && pointer_held(ctx) && rect.contains(*pointer) && pointer->x >= track.min.x - text &&
        !scrolling_by_drag(ctx) && track.width() > 0.0f) {
        // Twenty steps over the track: a pointer 75 into a track of 180 gives 0.417, which becomes
        // 8 of 20, or 40 percent.
        const float dragged =
            std::round(std::clamp((pointer->x - track.min.x) / track.width(), 0.0f, 1.0f) * 20.0f) / 20.0f;
        // The exact comparison holds because 40/100 and 8/20 give the same float. A pointer held
        // still therefore queues no further cues and causes no further applies.
        if (dragged != v) {
            v = dragged;
            frame.cues.push_back(kCueValueChanged);
        }
    }
    // The screen reader's set, increment and decrement requests, in percent.
    double requested = std::round(static_cast<double>(v) * 100.0);
    // A requested value is rounded to a whole percent and clamped, but not snapped to the step:
    // 37.6 becomes 38.
    if (ui::widgets::numeric::consume_numeric_actions(frame.ui, id, requested, kPercentStep)) {
        const float set = static_cast<float>(std::clamp(std::round(requested), 0.0, 100.0)) / 100.0f;
        frame.cues.push_back(set != v ? kCueValueChanged : kCueLimit);
        v = set;
    }
    // Painted after all input is taken, so the knob already stands at this frame's value.
    paint_track(frame.ui.painter(), track, v, text, h);
    menu::register_menu_slider(frame.ui, id, rect, fmt::format("{} volume", kRows[c].name),
                               std::round(static_cast<double>(v) * 100.0), {0.0, 100.0, kPercentStep});

    if (v != before) {
        SettingsState& s = view.settings;
        // Kept from the first change until the save, so a long drag can be undone to the level
        // before it began. It must be taken before applied_audio is overwritten below.
        if (!s.audio_last_applied) s.audio_last_applied = view.applied_audio;
        // Rounded rather than cut off, since the float product can fall just below the whole
        // percent.
        channel.volume = static_cast<std::uint8_t>(std::min(std::lround(v * 100.0f), 100L));
        // Copies the whole pending record, not just this channel, so that the new level is heard
        // before it is saved.
        view.applied_audio = view.pending_audio;
        apply_gains(view);
        view.menu.audio_settings_changed = true;
        if (c == kSpeechChannel) {
            const auto pick = static_cast<std::size_t>(std::floor(frame.time * 7.0)) % kSpeechLines.size();
            play_menu_cue(view, kSpeechLines[pick]);
        }
    }
    if (in.focused) frame.hint = std::string(kRows[c].hint);
}

// A mute changes the pending record and raises the flag; applied_audio stays as it is until
// apply_when_released. No earlier state is kept here, because nothing has been made audible yet.
void mute_rows(const SettingsScreenView& view, menu::MenuFrame& frame, MenuColumn& column, float text) {
    menu::paint_menu_caps(frame.ui.painter(), "Mute", menu::kDeepRed, {column.left, column.top}, text);
    menu::register_menu_widget(frame.ui, ui::Id::from_text("menu-settings-mute-heading"),
                               ui::Rect{{column.left, column.top}, {column.right, column.top + text}},
                               ui::WidgetType::Label, "Mute", true);
    column.top += text * 1.4f;
    for (std::uint8_t c = 0; c < kRows.size(); ++c) {
        const ui::Rect rect = next_row(column, text);
        const ui::Id id = ui::Id::with_number("menu-settings-mute", c);
        AudioChannelSettings& channel = view.pending_audio.channels[c];
        bool muted = channel.muted();
        if (menu::menu_checkbox_row(frame, id, rect, fmt::format("Mute {}", kRows[c].lower), muted, true)) {
            // Changes the lowest bit and keeps the others: 6 becomes 7 when muted and 6 again when
            // unmuted.
            channel.mute = static_cast<std::uint8_t>(muted ? (channel.mute | 1u) : (channel.mute & ~1u));
            view.menu.audio_settings_changed = true;
        }
        if (frame.focus.current == id) frame.hint = "Silences the channel and keeps its level.";
    }
}

// Saves once no pointer button is held; a failed save puts back the values
// that were last applied with success, so what is heard matches what is in force.
void apply_when_released(const SettingsScreenView& view, menu::MenuFrame& frame) {
    if (!view.menu.audio_settings_changed) return;
    bool held = false;
    // Any button counts here, not just the primary one. A keyboard step with no button down is
    // saved in the same frame.
    frame.ui.ctx().with_input([&](ui::InputState& in) { held = in.buttons_down != 0; });
    if (held) return;
    // Cleared before the apply, so a failed save is not tried again on each following frame.
    view.menu.audio_settings_changed = false;
    SettingsState& s = view.settings;
    view.apply_audio_settings();
    // Failure shows in two ways: the applied record differs from the pending one, or the notice
    // starts with this text. The wording of that notice is therefore part of the logic.
    const bool failed = view.applied_audio != view.pending_audio ||
                        view.audio_notice.starts_with("Audio settings not saved or applied");
    if (failed && s.audio_last_applied) {
        view.applied_audio = *s.audio_last_applied;
        apply_gains(view);
    }
    // Dropped after success and failure alike, so that the next change records a fresh state to
    // return to.
    s.audio_last_applied.reset();
    if (view.audio_notice == kSaved) {
        frame.notice.reset();
    } else {
        menu::show_menu_notice(frame, view.audio_notice, "");
    }
}

// The menu's keys, pointer and controller for this frame, through the menu's
// focus navigation; the page's widgets follow it.
void menu_keys(const SettingsScreenView& view, const ui::Context& ctx) {
    menu::MenuFocusState& navigation = view.menu.focus;
    // Copied before menu_frame_input, which may move the focus; follow needs the old and the new
    // position.
    const std::optional<ui::Id> before = navigation.focus;
    menu::menu_frame_input(navigation, ctx);
    view.settings.menu_focus.follow(navigation, before);
    if (view.settings.menu_focus.back) view.go_back();
}

void menu_status_line(ui::Ui& ui, MenuColumn& column, const std::string& status, float u) {
    const ui::Color32 ink = menu::kLabelBrown;
    auto galley = ui.ctx().fonts()->layout(status, menu::menu_body_font(0.8f * u), ink,
                                           std::max(column.right - column.left, 1.0f));
    // The size has to be read before the galley is moved into the painter. The column then
    // advances by the measured height, so a wrapped status pushes the rest down.
    const ui::Rect rect{{column.left, column.top},
                        {column.left + galley->rect.width(), column.top + galley->rect.height()}};
    ui.painter().galley(rect.min, std::move(galley), ink);
    menu::register_menu_widget(ui, ui::Id::from_text("menu-settings-status"), rect, ui::WidgetType::Label, status,
                               true);
    column.top = rect.max.y + 0.4f * u;
}

}  // namespace

float menu_focus_highlight(float progress, bool focused) { return menu::row_highlight_value(progress, focused); }

// Plays a speech line, looked up in lines and not in cues, on the Speech channel.
void play_menu_cue(const SettingsScreenView& view, std::uint8_t line) {
    // Recorded before any early return, so it holds the last request even when nothing is played.
    view.settings.last_line_request = line;
    view.menu_audio.poll();
    const std::chrono::steady_clock::time_point now = view.now();
    SettingsState& s = view.settings;
    // A line requested 400 ms after the last is dropped, one at 600 ms plays. A time earlier than
    // the last line is dropped too.
    if (s.last_line_at && (now < *s.last_line_at || now - *s.last_line_at < std::chrono::milliseconds(kLineSpacingMs)))
        return;
    const auto& lines = view.menu_audio.sounds().lines;
    auto it = lines.find(line);
    // Returns before last_line_at is set, so a missing or empty sound does not use up the spacing.
    if (it == lines.end() || !it->second || it->second->empty()) return;
    s.last_line_at = now;
    // A copy, because the reader takes over the bytes while the table keeps its own for the next
    // time. The length is read before the move empties the vector.
    auto bytes = *it->second;
    const auto length = static_cast<std::uint64_t>(bytes.size());
    platform::AudioSource source{std::make_shared<platform::MemoryReader>(std::move(bytes)), length,
                                 platform::AudioFormat::Wav};
    (void)platform::play_menu_sound(view.audio_host, kSpeechChannel, std::move(source), false, false);
}

void audio_settings_page(const SettingsScreenView& view, menu::MenuFrame& frame, MenuColumn& column, float text) {
    for (std::uint8_t c = 0; c < kRows.size(); ++c) volume_row(view, frame, column, text, c);
    mute_rows(view, frame, column, text);
    if (!output_usable(view)) {
        const ui::Rect rect = next_row(column, text);
        const ui::Id id = ui::Id::from_text("menu-settings-audio-retry");
        if (menu::menu_option_row(frame, id, rect, "Retry sound output", 0, true).activated) {
            // Just leaves a request in the settings state; the repaint makes sure another frame
            // follows without waiting for input.
            view.settings.device_retry = true;
            frame.ui.ctx().request_repaint();
        }
        if (frame.focus.current == id) frame.hint = "Sound output is unavailable. Try opening it again.";
    }
    // Comes after the rows, so a change made in this frame can be saved in this frame.
    apply_when_released(view, frame);
}

void modern_settings_screen(const SettingsScreenView& view, ui::Ui& ui) {
    SettingsState& s = view.settings;
    const ui::Context& ctx = ui.ctx();
    view.menu.last_drawn_frame = ctx.cumulative_frame_nr();  // the modern menu is on screen
    // Runs before the rows are drawn, so they see the focus as this frame's keys left it.
    menu_keys(view, ctx);
    // The list outlives the frame; without clearing, the last frame's cues would play again.
    s.menu_cues.clear();
    s.menu_animations.frame_time = view.menu.frame_step;
    s.menu_animations.clock = view.menu.clock;
    s.menu_animations.reduced_motion = view.comfort.motion;
    s.menu_animations.high_contrast = view.comfort.contrast;
    const float u = 16.0f * view.menu.scale;
    double time = 0.0;
    ctx.with_input([&](ui::InputState& in) { time = in.time; });
    menu::MenuFrame frame{
        ui, s.menu_focus, s.menu_animations, s.menu_cues, s.menu_notice, u, menu::kDeviceKeyboard, time, {}, {}, false,
        {}};

    const ui::Rect area = ui.max_rect();
    // The menu's ink is drawn on its paper, never on the bare window.
    const ui::Rect paper{{area.min.x + u / 2.0f, ui.cursor().y + u / 2.0f},
                         {std::max(area.min.x + u / 2.0f, area.max.x - u / 2.0f),
                          std::max(ui.cursor().y + u / 2.0f, area.max.y - u / 2.0f)}};
    menu::paint_menu_paper_panel(ui.painter(), paper, 0, u, view.comfort.contrast);
    MenuColumn column{area.min.x + u, std::max(area.min.x + u, area.max.x - u), ui.cursor().y + u};
    audio_settings_page(view, frame, column, u);

    const ui::Rect classic_row = next_row(column, u);
    // Starts unticked in each frame, so the branch below runs just in the frame where the box is
    // ticked. Both flags are set before the preferences are saved.
    bool classic = false;
    if (menu::menu_checkbox_row(frame, ui::Id::from_text("menu-settings-classic"), classic_row, "Classic menus",
                                classic, true) &&
        classic) {
        view.menu.preferences.classic = true;
        view.menu.modern_menus = false;
        view.save_menu_preferences();
    }
    // The menu record's own line: a refused record or a failed save.
    if (!view.menu.status.empty()) menu_status_line(ui, column, view.menu.status, u);
    // Drawn after all rows because the focused row is what fills in the hint.
    if (!frame.hint.empty()) {
        menu::paint_menu_text(ui.painter(), frame.hint, menu::MenuTextStyle::body(menu::kLabelBrown), column.left,
                              column.top, 0.8f * u);
        column.top += u * 1.4f;
    }
    // Two units are set aside whether or not a notice is showing, so the reserved height does not
    // jump when one comes or goes.
    menu::paint_menu_timed_text(frame, ui::Rect{{column.left, column.top}, {column.right, column.top + 2.0f * u}});
    column.top += 2.0f * u;
    // The rows were placed by the column without moving the ui's cursor, so the height used is
    // reported here in one piece.
    ui.reserve({area.width(), std::max(0.0f, column.top - ui.cursor().y)});

    // Each distinct cue of the frame plays once, on Effects.
    std::vector<std::uint8_t> played;
    view.menu_audio.poll();
    // Cues 4, 4, 6 play as 4 and 6. This runs after the page, so a new Effects level has already
    // reached the host when its own cue sounds.
    for (std::uint8_t cue : s.menu_cues) {
        if (std::find(played.begin(), played.end(), cue) != played.end()) continue;
        played.push_back(cue);
        const auto& cues = view.menu_audio.sounds().cues;
        auto it = cues.find(cue);
        if (it == cues.end() || !it->second || it->second->empty()) continue;
        auto bytes = *it->second;
        const auto length = static_cast<std::uint64_t>(bytes.size());
        platform::AudioSource source{std::make_shared<platform::MemoryReader>(std::move(bytes)), length,
                                     platform::AudioFormat::Wav};
        (void)platform::play_menu_sound(view.audio_host, kEffectsChannel, std::move(source), false, false);
    }
}

}  // namespace kx::client::desktop
