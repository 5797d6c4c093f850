// The controls pass over the shell's state, phase by phase, and the shell's
// own controls members.
#include "kx/client/controls_input/controls_pass.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"

namespace kx::client::desktop {

// The desktop:: qualifier picks the free function over this member of the same name. The callback
// fills the controls it is handed and returns the service's result.
void DesktopShell::load_saved_controls_once() {
    desktop::load_saved_controls_once(
        controls, [this](GameControls& applied) { return controls.services->load_saved_controls(controls_shell(), applied); });
}

// The callbacks capture this shell, so the result must not outlive it. A match without a runtime
// still gives its session number, but takes no input.
ControlsShell DesktopShell::controls_shell() {
    const bool running = active_match && active_match->runtime;
    return ControlsShell{.controls = controls,
                         .match_notice = match_notice,
                         .storage = storage,
                         .runtime = active_match ? active_match->runtime.get() : nullptr,
                         .session = active_match ? std::optional<std::uint64_t>(active_match->session) : std::nullopt,
                         .takes_input = running && !active_match->input_closed && page() == ShellPage::Match,
                         .data_roots = [this] { return original_data_roots(); },
                         .play_music_track = [this] { play_music_track(); }};
}

// Without a match, both the runtime and the session are passed as empty, so held inputs can be
// released outside a match too.
void DesktopShell::release_held_inputs() {
    desktop::release_held_inputs(controls, active_match ? active_match->runtime.get() : nullptr,
                                 active_match ? std::optional<std::uint64_t>(active_match->session) : std::nullopt);
}

void DesktopShell::controls_input_hook(const ui::Context& ctx, ui::RawInput& raw) {
    // Match state and page are captured once here, before any phase runs, and the phases then
    // share this one record.
    ControlsPass pass{.controls = controls,
                      .runtime = active_match ? active_match->runtime.get() : nullptr,
                      .session = active_match ? std::optional<std::uint64_t>(active_match->session) : std::nullopt,
                      .input_closed = active_match && active_match->input_closed,
                      .match_page = page() == ShellPage::Match};

    // Comes first, so that the phases below already work with the saved bindings.
    load_saved_controls_once();
    publish_classic_flag(ctx, controls);
    start_session_input(pass);
    close_panels_and_type_chat(pass, ctx, raw);
    // Read only after the panels were handled, so a page change made by that phase is seen by the
    // ones that follow.
    pass.settings_page = route().page == DesktopPage::Settings;
    drop_unapplied_edits(pass);
    engage_bindings(pass, ctx, services->match_menu_open(*this, ctx));
    update_pointer_options(pass, ctx, raw);
    decide_controller_gameplay(pass);
    // An existing notice stays when the phase has nothing to report.
    if (auto notice = reopen_controller(pass)) controller_notice = std::move(*notice);
    read_controller_events(pass, raw, menu.modern_menus, menu.prompt_glyphs, controller_activity);
    // The phase is told whether a preview key is being captured; when it returns true, the capture
    // is dropped and the status line says so.
    if (navigate_menus(pass, raw, preview_key_capture.has_value())) {
        preview_key_capture.reset();
        preview_keys_status = std::string(kPreviewCaptureCancelled);
    }
    leave_bindings_on_select(pass, ctx);
    run_captures(pass, raw);
    send_cheat_words(pass, raw, match_notice, [this] { controls.services->play_music_track(controls_shell()); });
    send_frame_commands(pass, ctx, raw);
}

}  // namespace kx::client::desktop
