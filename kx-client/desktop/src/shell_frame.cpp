// The shell's per-frame spine: raw input first (full screen, the controls
// pass, held keys across a frontend restore, a running match, the preview-key
// capture), then logic (window-size memory, the match driver, the network
// pump), then ui (the folder picker's answer, menu housekeeping, the update
// check, the page router, the exit confirmation and the preparation modal).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

// The result's fields are unsigned, so a time already past must become zero instead of wrapping.
// 1.5 seconds gives 1 and 500000000.
ui::Duration duration_of(ShellClock::duration d) {
    if (d <= ShellClock::duration::zero()) return ui::Duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {static_cast<std::uint64_t>(ns / 1'000'000'000), static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

// Splits into whole seconds and nanoseconds: 1250 gives 1 and 250000000.
constexpr ui::Duration kMillis(std::uint32_t ms) { return {ms / 1000, (ms % 1000) * 1'000'000}; }

// The frame's events besides the pointer staying where it was; follows the
// pointer's place.
std::size_t input_events(const std::vector<ui::Event>& events, std::optional<std::array<float, 2>>& resting) {
    std::size_t count = 0;
    for (const ui::Event& e : events) {
        if (const auto* m = e.get_if<ui::Event::PointerMoved>()) {
            const std::array<float, 2> at{m->pos.x, m->pos.y};
            // An exact comparison: a move to the same coordinates is not counted, while the
            // smallest real change is.
            if (resting == at) continue;
            resting = at;
        } else if (e.get_if<ui::Event::PointerGone>() != nullptr) {
            // With the place forgotten, the pointer's next move counts as input even if it returns
            // to the same spot.
            resting.reset();
        }
        ++count;
    }
    return count;
}

// A root viewport that is not listed, or whose focus is unknown, counts as focused, so missing
// information does not block input.
bool root_viewport_focused(const ui::RawInput& raw) {
    auto it = raw.windows.find(0);
    return it == raw.windows.end() || it->second.focused.value_or(true);
}

// "davove2.exe" names its folder: a regular file, or any path whose name has
// the extension "exe" in any case, a folder of that name included. A name that
// only starts with a dot has no extension.
bool names_a_file(const fs::path& p) {
    // The error-code overload makes a missing or unreadable path answer false instead of throwing;
    // the name's extension then decides.
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return true;
    const std::string name = p.filename().string();
    if (name == ".." || name == ".") return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    // Setting bit 0x20 lowers ASCII capitals, so "EXE" and "Exe" both compare equal to "exe".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return static_cast<char>(c | 0x20); });
    return ext == "exe";
}

}  // namespace

// Removes the full-screen presses from the list and tells whether to toggle. Both raw_input_hook
// and ui call it on their own event lists; taking the press out keeps it from reaching whatever
// reads the list afterwards. Releases stay in.
bool take_fullscreen_key_events(std::vector<ui::Event>& events) {
    bool toggle = false;
    std::erase_if(events, [&](const ui::Event& e) {
        const auto* k = e.get_if<ui::Event::KeyEvent>();
        if (k == nullptr || !k->pressed || k->modifiers.alt || k->modifiers.shift) return false;
        // Needs Control and Command together, while F11 below also passes with either of them
        // held.
        const bool command_f = k->key == ui::Key::F && k->modifiers.ctrl && k->modifiers.mac_cmd;
        const bool f11 = k->key == ui::Key::F11;
        if (!command_f && !f11) return false;
        // Repeats of a held key are removed too but do not toggle, or holding F11 would flip the
        // window back and forth.
        if (!k->repeat) toggle = true;
        return true;
    });
    return toggle;
}

// Presses are taken out of the events and releases are left in. Since the removed presses can no
// longer be tracked from the list, `held` records them, and raw_input_preview_capture writes it
// back to the input state.
void capture_key_filter(KeyCapture& capture, std::set<ui::Key>& held, std::vector<ui::Event>& events) {
    std::erase_if(events, [&](const ui::Event& e) {
        if (const auto* k = e.get_if<ui::Event::KeyEvent>()) {
            if (!k->pressed) {
                held.erase(k->key);
                return false;
            }
            held.insert(k->key);
            if (!k->repeat) {
                // The first fresh press is the candidate. A further one in the same batch just
                // raises the flag, by which the caller rejects the whole capture.
                if (!capture.press) {
                    capture.press = std::pair{k->key, k->modifiers};
                } else {
                    capture.second_press = true;
                }
            }
            return true;
        }
        // A key press can bring text or a clipboard command with it; removing these keeps the
        // captured key from also typing or pasting into a widget.
        return e.get_if<ui::Event::Text>() || e.get_if<ui::Event::Copy>() || e.get_if<ui::Event::Cut>() ||
               e.get_if<ui::Event::Paste>();
    });
}

// Swallows what follows from a key already held: its repeats, then its release. The release also
// takes the key off the list, so its next press gets through.
void drop_held_key_events(std::vector<ui::Event>& events, std::vector<ui::Key>& held) {
    std::erase_if(events, [&](const ui::Event& e) {
        const auto* k = e.get_if<ui::Event::KeyEvent>();
        if (k == nullptr) return false;
        auto it = std::find(held.begin(), held.end(), k->key);
        if (it == held.end()) return false;
        if (!k->pressed) held.erase(it);
        return true;
    });
}

// Every frame, timed: when TARVOLD_FRAME_TIMES names a file, each frame
// appends one line to it, "<ticks> <draw> <interval> <kind>", times in
// microseconds: the match driver's part of the logic pass, the interface pass
// and the time since the last frame's start; the kind is "match" while a
// match runs on the match page, "building" for a frame that waits for, starts
// or takes a landscape preview built by a worker (the online lobby's picture,
// a joiner's check of the host's Setup), and "menu" for every other frame.
class FrameTimes {
public:
    // The static is built on the first call, so the environment is read once per run. Callers get
    // null when no file is open and skip the timing.
    static FrameTimes* active() {
        static FrameTimes times;
        return times.out_ != nullptr ? &times : nullptr;
    }
    ~FrameTimes() {
        if (out_ != nullptr) std::fclose(out_);
    }
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Must run before drawn() in the same frame: it leaves behind the frame's start and the time
    // spent since then.
    void ticks(std::chrono::steady_clock::time_point start) {
        frame_start_ = start;
        ticks_ = std::chrono::steady_clock::now() - start;
    }
    void drawn(std::chrono::steady_clock::time_point start, std::string_view kind) {
        const auto draw = std::chrono::steady_clock::now() - start;
        // Without a preceding ticks() there is no start to measure from, so no line is written.
        // The first line's interval is 0, as there is no earlier frame.
        if (frame_start_) {
            const auto interval = last_start_ ? *frame_start_ - *last_start_ : std::chrono::steady_clock::duration{};
            std::fprintf(out_, "%lld %lld %lld %.*s\n", static_cast<long long>(micros(ticks_)),
                         static_cast<long long>(micros(draw)), static_cast<long long>(micros(interval)),
                         static_cast<int>(kind.size()), kind.data());
            // Flushed per frame, so the lines written so far are in the file even if the program
            // ends abruptly.
            std::fflush(out_);
            last_start_ = frame_start_;
        }
        // Cleared so that a second drawn() without a new ticks() cannot write the same frame
        // again.
        frame_start_.reset();
    }

private:
    FrameTimes() {
        const char* path = std::getenv("TARVOLD_FRAME_TIMES");
        // An empty variable counts as unset. Mode "w" empties a file left from an earlier run.
        if (path != nullptr && *path != '\0') out_ = std::fopen(path, "w");
    }
    static std::int64_t micros(std::chrono::steady_clock::duration d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    }
    std::FILE* out_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> frame_start_, last_start_;
    std::chrono::steady_clock::duration ticks_{};
};

// ---- raw input ----

void DesktopShell::raw_input_hook(const ui::Context& ctx, ui::RawInput& raw) {
    // Taken first, so the full-screen keys neither count as activity below nor reach a running
    // match.
    if (take_fullscreen_key_events(raw.events)) toggle_fullscreen(ctx);
    // A window losing focus writes its remembered size now instead of waiting out the delay set by
    // window_memory.
    if (!raw.focused && window_save_due) save_window_preferences();

    // The events are counted both before and after the controls pass, which may change them. The
    // first count follows a copy of the pointer's place; on the member itself it would use up the
    // move, and the second count would take it for a resting pointer.
    std::optional<std::array<float, 2>> pointer = resting_pointer;
    const std::size_t before = input_events(raw.events, pointer);
    services->controls_raw_input(*this, ctx, raw);
    // Read and cleared together, so one controller action keeps just one frame from being quiet.
    const bool activity = std::exchange(controller_activity, false);

    const bool focused = raw.focused && root_viewport_focused(raw);
    const std::size_t after = input_events(raw.events, resting_pointer);
    const bool quiet = before == 0 && after == 0 && focused && !activity;
    if (quiet) {
        drop_held_key_events(raw.events, held_keys);
    } else {
        frontend_restore_marker.reset();
        frontend.demo.idle_since.reset();
        drop_held_key_events(raw.events, held_keys);
        // The input that ends a pending restore is used up by it. Its pressed keys go into
        // held_keys before the events are cleared, so if Enter ended the restore, Enter's repeats
        // and release are dropped in later frames and do not act on the restored page.
        if (pending_frontend_restore) {
            for (const ui::Event& e : raw.events) {
                const auto* k = e.get_if<ui::Event::KeyEvent>();
                if (k == nullptr) continue;
                auto it = std::find(held_keys.begin(), held_keys.end(), k->key);
                if (k->pressed && it == held_keys.end()) held_keys.push_back(k->key);
                // A key pressed and released within this one batch must not stay listed, or its
                // next real press would be swallowed.
                if (!k->pressed && it != held_keys.end()) held_keys.erase(it);
            }
            services->finish_frontend_restore(*this);
            frontend::stop_frontend_demo(*this);
            raw.events.clear();
            services->reset_controls_capture(*this);
            return;
        }
    }

    if (active_match) {
        // Away from the match page the runtime gets input just while it has an action replay
        // present.
        if (page() != ShellPage::Match && !active_match->runtime->action_replay_present()) return;
        if (active_match->input_closed) return;
        // Told before the menu check, so the runtime learns of a focus change even while the match
        // menu keeps the input from it.
        active_match->runtime->presentation_focus(focused);
        if (services->match_menu_open(*this, ctx)) return;
        active_match->runtime->raw_input(raw);
        return;
    }
    raw_input_preview_capture(ctx, raw);
}

void DesktopShell::raw_input_preview_capture(const ui::Context& ctx, ui::RawInput& raw) {
    if (!preview_key_capture) return;
    std::set<ui::Key> held;
    ctx.with_input([&](ui::InputState& input) { held = input.keys_down; });
    KeyCapture capture;
    // Looks at the events as well as the flag below: focus lost and regained within one frame
    // leaves the flag true but still cancels the capture.
    const bool focus_lost = std::any_of(raw.events.begin(), raw.events.end(), [](const ui::Event& e) {
        const auto* f = e.get_if<ui::Event::WindowFocused>();
        return f != nullptr && !f->focused;
    });
    capture_key_filter(capture, held, raw.events);
    ctx.with_input([&](ui::InputState& input) { input.keys_down = held; });

    const bool focused = raw.focused && root_viewport_focused(raw);
    const auto focus = ctx.focused();
    if (page() != ShellPage::HomeChoice || !focused || focus_lost || !focus || *focus != preview_key_capture_widget) {
        preview_key_capture.reset();
        preview_keys_status = "Key capture canceled because focus changed.";
        return;
    }
    // Nothing pressed yet, so the capture stays open for the next frame.
    if (!capture.press) return;
    const PreviewKeyCapture which = *preview_key_capture;
    // Ended before the key is judged, so a rejected key also closes the capture and the user has
    // to start it again.
    preview_key_capture.reset();
    if (capture.press->second.any() || capture.second_press) {
        preview_keys_status = "Press one key without modifiers. Bindings were retained.";
        return;
    }
    // The new key is tried on a copy. With A and D pending, capturing D for Step left gives D and
    // D, which is refused below, and A and D stay pending.
    std::array<ui::Key, 2> pair = pending_preview_keys;
    pair[which == PreviewKeyCapture::StepLeft ? 0 : 1] = capture.press->first;
    if (reserved_preview_key(pair[0]) || reserved_preview_key(pair[1])) {
        preview_keys_status = "Navigation and editing keys are reserved. Choose another key.";
        return;
    }
    if (pair[0] == pair[1]) {
        preview_keys_status = "Step left and Step right must use different keys.";
        return;
    }
    pending_preview_keys = pair;
    preview_keys_status = "Key selected. Apply to use these preview bindings.";
}

void DesktopShell::stamp_menu_clock(const ui::Context& ctx) {
    double time = 0.0;
    float step = 0.0f;
    ctx.with_input([&](ui::InputState& input) {
        time = input.time;
        step = input.predicted_dt;
    });
    menu.clock = time;
    menu.animation_clock = time;
    // Limits the step after a stall: a predicted 0.5 seconds advances the menu by 0.1.
    menu.frame_step = std::clamp(step, 0.0f, 0.1f);
    menu.comfort_motion = comfort.motion;
    menu.comfort_contrast = comfort.contrast;
    // The menu's animation store steps by the same frame.
    menu.animations.clock = time;
    menu.animations.frame_time = menu.frame_step;
    menu.animations.reduced_motion = comfort.motion;
    menu.animations.high_contrast = comfort.contrast;
}

// ---- logic ----

void DesktopShell::logic(const ui::Context& ctx, const ui::native::WindowState& window) {
    window_memory(ctx, window);
    pump_audio_output();
    const auto tick_start = std::chrono::steady_clock::now();
    services->hotseat_tick(*this, ctx);
    hand_over_menu_replay();
    end_menu_replay();
    // Closes the measured span before the network pump, so network work is not counted in the
    // first column.
    if (FrameTimes* times = FrameTimes::active()) times->ticks(tick_start);
    services->pump_network_events(*this, ctx);
}

void DesktopShell::pump_audio_output() {
    std::array<platform::CategorySetting, 3> gains;
    for (std::size_t c = 0; c < gains.size(); ++c)
        gains[c] = {applied_audio.channels[c].muted(), applied_audio.channels[c].volume};
    bool differ = false;
    for (std::size_t c = 0; c < gains.size(); ++c)
        differ |= gains[c].muted != audio_host.settings[c].muted || gains[c].volume != audio_host.settings[c].volume;
    // Settings are handed over when a mute or volume differs from what the host holds, not on each
    // frame.
    if (differ) audio_host.apply_settings(gains);
    // Taken before the poll, because the loss is reported on the change from open to lost; an
    // output that remains lost does not set the notice again.
    const bool was_open = audio_host.state == platform::OutputState::Open;
    // An opening runs on its own thread, started by the frame's audio retry;
    // the frame reports its answer (it remembers seeing the opening under way).
    platform::poll_audio_output(audio_host);
    if (was_open && audio_host.state == platform::OutputState::Lost) {
        audio_output = AudioOutputState::Lost;
        audio_output_notice = std::string(platform::audio_error_text(platform::AudioError::OutputLost));
    }
}

void DesktopShell::window_memory(const ui::Context& ctx, const ui::native::WindowState& window) {
    const auto at = now();
    // Full-screen and minimized sizes, and those seen while a full-screen change is pending, are
    // not remembered, so the normal window size survives them.
    if (!window.fullscreen && !window.minimized && !menu.preferences.fullscreen && !menu.fullscreen_change_pending) {
        std::uint32_t w = window.width;
        std::uint32_t h = window.height;
        if (window.maximized) {
            // A maximized window keeps the last normal size on record and changes just the
            // maximized flag, so there is a size to return to.
            w = window_width;
            h = window_height;
        }
        const bool rememberable = window.maximized || (w >= kWindowMinWidth && w <= kWindowMaxWidth &&
                                                       h >= kWindowMinHeight && h <= kWindowMaxHeight);
        if (rememberable && (w != window_width || h != window_height || window.maximized != window_maximized)) {
            const bool maximized_changed = window.maximized != window_maximized;
            window_width = w;
            window_height = h;
            window_maximized = window.maximized;
            if (maximized_changed) {
                save_window_preferences();
            } else {
                // A new size moves the deadline on, so dragging an edge saves once, about 250 ms
                // after the last change, and not at each step. Maximizing or restoring is a single
                // event and is saved at once.
                window_save_due = at + std::chrono::milliseconds(250);
                ctx.request_repaint_after(kMillis(250));
            }
        }
    }
    if (window_save_due) {
        if (at >= *window_save_due) {
            save_window_preferences();
        } else {
            // Asks for a frame when the remaining time is up; without it an idle window might not
            // come back here to save.
            ctx.request_repaint_after(duration_of(*window_save_due - at));
        }
    }
}

// ---- ui ----

// Follows the data folder with the menu's artwork and hands what the loader
// uploaded to the pages: the art by name and the title face.
void DesktopShell::poll_menu_art(const ui::Context& ctx) {
    if (!menu_art) menu_art = std::make_unique<menu_art::MenuArt>();
    bool changed = menu_art->set_source(data_directory);
    // poll stands on the left of the || so that it runs even when the source has just changed; the
    // other way round it would be skipped.
    changed = menu_art->poll(ctx) || changed;
    if (!changed) return;
    if (std::vector<menu_art::DamagedArtMember> damaged = menu_art->take_damaged(); !damaged.empty()) {
        menu::MenuShell view = menu_shell(*this);
        for (menu_art::DamagedArtMember& m : damaged)
            menu::note_damaged_data(view, {std::move(m.file), std::move(m.member), std::move(m.text)});
    }
    menu.art = menu_art->textures();
    menu.title_face = menu_art->title_font();
}

void DesktopShell::ui(ui::Ui& ui, const ui::native::WindowState&) {
    const ui::Context& ctx = ui.ctx();
    bool toggle = false;
    ctx.with_input([&](ui::InputState& input) { toggle = take_fullscreen_key_events(input.events); });
    if (toggle) toggle_fullscreen(ctx);

    apply_picked_folder(ctx);

    menu.comfort_motion = comfort.motion;
    menu.comfort_contrast = comfort.contrast;
    if (menu.fullscreen_change_pending) {
        menu.fullscreen_change_pending = false;
        ctx.send_viewport_cmd({ui::ViewportCommand::Fullscreen{menu.preferences.fullscreen}});
    }
    poll_menu_art(ctx);
    // The title face can still be missing while the artwork loads, so the preference alone is not
    // enough.
    const bool game_titles = menu.preferences.titles == TitleFont::Game && menu.title_face != nullptr;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Null is stored as well, which replaces the face of an earlier frame after the preference
        // changes or the face goes away.
        values.insert_value<menu::SharedFace>(menu::menu_bitmap_face_key(), game_titles ? menu.title_face : nullptr);
    });
    leave_modern_menu(ctx);
    if (censor != menu.preferences.censor && menu.location) {
        // The shell's own value wins: the menu preference is brought into line with it and saved,
        // provided the menu has a location.
        menu.preferences.censor = censor;
        save_menu_preferences();
    }
    show_update_phase(ctx);
    if (menu.preferences.updates && !menu.update_check_started) {
        services->check_updates(*this, ctx);
        // Set here so the check starts once, not on every following frame.
        menu.update_check_started = true;
    }

    const auto draw_start = std::chrono::steady_clock::now();
    // Sampled on both sides of the draw, because the draw may start or take a preview. One
    // finished during this frame still marks it as "building".
    const bool building_before = landscape_preview_building();
    frontend::draw_frontend_frame(*this, ui);
    if (FrameTimes* times = FrameTimes::active()) {
        const bool match = active_match.has_value() && page() == ShellPage::Match;
        const bool building = building_before || landscape_preview_building();
        times->drawn(draw_start, match ? "match" : building ? "building" : "menu");
    }
    save_failure_banner(ui);
    report_data_problems();
    damaged_data_banner(ui);
    if (services->exit_confirmation_open(*this)) services->quit_confirmation(*this, ui);
    if (match_preparation && !match_preparation->cancel_requested()) {
        // Keeps frames coming while the preparation runs, so the modal can follow it without any
        // input from the user.
        ctx.request_repaint_after(kMillis(10));
        preparation_modal(ui);
    }
}

void DesktopShell::show_update_phase(const ui::Context& ctx) {
    if (auto changed = updates.take_change()) menu.update_status = updates::status_of(*changed);
    // A worker's repaint request may come while the window waits for
    // input; while one runs the frame looks again every tenth of a second.
    const updates::Phase now = updates::read_update_status(*updates.phase);
    if (std::holds_alternative<updates::phase::Checking>(now) ||
        std::holds_alternative<updates::phase::Downloading>(now) ||
        std::holds_alternative<updates::phase::Installing>(now))
        ctx.request_repaint_after(kMillis(100));
}

void DesktopShell::apply_picked_folder(const ui::Context& ctx) {
    if (!folder_pick_pending) return;
    std::optional<ui::DialogResult> answer;
    // The answer is moved out of the input state, so a later frame cannot handle it a second time.
    ctx.with_input([&](ui::InputState& input) { answer = std::exchange(input.dialog_result, std::nullopt); });
    if (!answer) {
        // The dialog is still open; look again in a tenth of a second, with the pick left pending.
        ctx.request_repaint_after(kMillis(100));
        return;
    }
    folder_pick_pending = false;
    folder_picker_unavailable = !answer->path && answer->unavailable;
    if (folder_picker_unavailable) {
        data_notice =
            fmt::format("No folder picker could open: {}. Type the folder's path below instead.", *answer->unavailable);
        return;
    }
    if (!answer->path) {
        status_message = "No folder selected.";
        // Cancelling puts back the notice that stood before the picker was opened.
        data_notice = std::move(data_notice_before_pick);
        return;
    }
    constexpr std::string_view kUnusable = "That game folder's path cannot be used. Type it below instead.";
    fs::path picked(*answer->path);
    // The name's extension decides before the kind of thing it names: a
    // folder called "Davove2.exe" still stands for the folder that holds it.
    if (names_a_file(picked)) {
        picked = picked.parent_path();
        // A bare file name such as "davove2.exe" has no parent part, which leaves no folder to
        // use.
        if (picked.empty()) {
            status_message = std::string(kUnusable);
            return;
        }
    }
    const std::string text = picked.string();
    // Checked before the input field is changed, so an unusable pick leaves the typed folder as it
    // was.
    if (!base::utf8_valid(text)) {
        status_message = std::string(kUnusable);
        return;
    }
    data_folder_input = text;
    inspect_data_folder();
}

void DesktopShell::leave_modern_menu(const ui::Context& ctx) {
    // Goes on just when at least one whole frame passed without the menu being drawn: last drawn
    // in frame 40, frame 41 returns here and frame 42 cleans up.
    if (ctx.cumulative_frame_nr() <= menu.last_drawn_frame + 1) return;
    if (menu.preview_playing) {
        menu.preview_playing = false;
        // Stops and forgets the voices of class 0 and leaves the others playing. The stop flag is
        // raised before the entry is erased, since afterwards this list no longer gives access to
        // it.
        std::erase_if(voices, [](const DesktopVoice& v) {
            if (v.voice_class != 0) return false;
            v.stop->store(1, std::memory_order_seq_cst);
            return true;
        });
        menu.preview_hold = false;
    }
    // Tests the flag before it is cleared at the end, so the controls' captures are ended once per
    // departure.
    if (menu.binding_capture_active) controls.end_captures();
    if (menu.audio_settings_changed) {
        // Changed audio settings are applied on leaving; clearing the flag keeps the following
        // frames from applying them again.
        menu.audio_settings_changed = false;
        apply_audio_settings();
    }
    menu.binding_capture_active = false;
}

}  // namespace kx::client::desktop
