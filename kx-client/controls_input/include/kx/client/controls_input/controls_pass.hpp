// The controls pass, phase by phase: it runs first in every frame, over the
// raw input, before any widget sees it. `DesktopShell::controls_input_hook`
// calls the phases in order over the shell's controls state and the running
// match; each phase touches only what it names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/ui/id.hpp"

namespace kx::ui {
class Context;
struct RawInput;
}  // namespace kx::ui

namespace kx::client::desktop {

class HotseatRuntime;

// One frame of the pass: the controls state, the running match as the shell
// holds it, and what the phases decide for the later ones.
struct ControlsPass {
    ControlsState& controls;
    // The running match's runtime (none without one), its session and
    // whether its input is closed.
    HotseatRuntime* runtime = nullptr;
    std::optional<std::uint64_t> session{};
    bool input_closed = false;
    // The shell shows the match page, or the settings page.
    bool match_page = false;
    bool settings_page = false;

    // Decided by the phases.
    std::optional<GameplayContext> context{};
    std::optional<ui::Id> focus{};
    bool kelbo_focused = false;
    bool menu_open = false;
    bool gameplay = false;
    bool consume = false;
    bool capture = false;
    bool focused = false;
    bool modern = false;
};

// Reads the saved controls into the applied ones, once; `load` is the
// services' read, its notice posted.
void load_saved_controls_once(ControlsState& c, const std::function<std::optional<std::string>(GameControls&)>& load);
// Lets every held gameplay input of the running match go.
void release_held_inputs(ControlsState& c, HotseatRuntime* runtime, std::optional<std::uint64_t> session);

// The classic flag for the original-look HUD.
void publish_classic_flag(const ui::Context& ctx, const ControlsState& c);
// A new match session starts from a clean input state.
void start_session_input(ControlsPass& pass);
// Escape and the panel's or chat's own shortcut close them; typing goes to
// the chat line.
void close_panels_and_type_chat(ControlsPass& pass, const ui::Context& ctx, ui::RawInput& raw);
// Unapplied edits are dropped once the settings page is left; the frame's
// gameplay context.
void drop_unapplied_edits(ControlsPass& pass);
// Whether the bindings drive the match; `menu_open` is the match menu's state.
void engage_bindings(ControlsPass& pass, const ui::Context& ctx, bool menu_open);
// The match view's pointer options; the cursor is confined exactly while the
// world view is active.
void update_pointer_options(ControlsPass& pass, const ui::Context& ctx, const ui::RawInput& raw);
// Controller gameplay: whether the frame plays, and whether the pass noticed
// a change of routing.
void decide_controller_gameplay(ControlsPass& pass);
// A requested reopen of the controller: the controller notice it leaves, if any.
std::optional<std::string> reopen_controller(ControlsPass& pass);
// The controller's events of the frame; `modern_menus` the shell's menu
// look, `prompt_glyphs` and `controller_activity` what it notes.
void read_controller_events(ControlsPass& pass, ui::RawInput& raw, bool modern_menus, std::uint8_t& prompt_glyphs,
                            bool& controller_activity);
// Controller navigation of the menus, as key presses; true when the Back of
// a waiting preview key capture cancelled it.
bool navigate_menus(ControlsPass& pass, ui::RawInput& raw, bool preview_capturing);
// Controller Select leaves the bindings.
void leave_bindings_on_select(ControlsPass& pass, const ui::Context& ctx);
// Captures of a new binding or shortcut.
void run_captures(ControlsPass& pass, ui::RawInput& raw);
// Completed cheat words go to the match, each answer in `match_notice`,
// each followed by the match audio pump.
void send_cheat_words(ControlsPass& pass, ui::RawInput& raw, std::string& match_notice,
                      const std::function<void()>& play_music_track);
// The frame's commands, and the shortcuts that act on the desktop.
void send_frame_commands(ControlsPass& pass, const ui::Context& ctx, ui::RawInput& raw);

// The text a preview key capture cancelled by the controller leaves.
inline constexpr std::string_view kPreviewCaptureCancelled = "Key capture canceled. Bindings retained.";

}  // namespace kx::client::desktop
