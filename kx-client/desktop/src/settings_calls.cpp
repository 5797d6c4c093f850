// The settings pages' views of the shell, and the entry points that take the
// whole shell, each a forward to the page over its view.
#include "kx/client/desktop/settings_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/frontend/escape.hpp"

namespace kx::client::desktop {

// Cuts the desktop shell into the narrower views the settings pages work on, and keeps entry
// points that still take the whole shell. Such an entry point builds the view its page needs and
// calls the overload of the same name that takes the view. Views nest: the data view carries
// audio, display, preview key and controls views, the row view carries a display view, and the
// settings screen view holds audio, data and rows. Their callbacks refer to the shell itself, so
// it must outlive each view. The rebinding functions at the end pass the controls, or what
// controls_shell returns, instead of a view.
DisplayView display_view(DesktopShell& shell) {
    return DisplayView{.storage = shell.storage,
                       .display = shell.display,
                       .display_location = shell.display_location,
                       .display_notice = shell.display_notice,
                       .comfort = shell.comfort,
                       .text_scale = shell.text_scale,
                       .original_data_roots = [&shell] { return shell.original_data_roots(); }};
}

// Holds the keys in use and the pending ones side by side, with the store and the capture state,
// so drawing, applying and cancelling can each be done from this one view.
PreviewKeysView preview_keys_view(DesktopShell& shell) {
    return PreviewKeysView{.storage = shell.storage,
                           .preview_keys = shell.preview_keys,
                           .pending_preview_keys = shell.pending_preview_keys,
                           .preview_key_store = shell.preview_key_store,
                           .preview_key_capture = shell.preview_key_capture,
                           .preview_key_capture_widget = shell.preview_key_capture_widget,
                           .preview_keys_status = shell.preview_keys_status,
                           .settings = shell.settings,
                           .original_data_roots = [&shell] { return shell.original_data_roots(); }};
}

// The last two callbacks run shell methods that reach beyond the fields listed here; the panel can
// start them without being given the shell.
ControlsPanelView controls_panel_view(DesktopShell& shell) {
    return ControlsPanelView{.storage = shell.storage,
                             .controls = shell.controls,
                             .controller_notice = shell.controller_notice,
                             .original_data_roots = [&shell] { return shell.original_data_roots(); },
                             .load_saved_controls_once = [&shell] { shell.load_saved_controls_once(); },
                             .release_held_inputs = [&shell] { shell.release_held_inputs(); }};
}

// Built twice for each settings screen view, once directly and once inside its data view. Both
// refer to the same shell, so their callbacks act on the same pending settings.
AudioView audio_view(DesktopShell& shell) {
    return AudioView{.audio_output = shell.audio_output,
                     .voices = shell.voices,
                     .audio_host = shell.audio_host,
                     .applied_audio = shell.applied_audio,
                     .pending_audio = shell.pending_audio,
                     .audio_notice = shell.audio_notice,
                     .settings = shell.settings,
                     .apply_audio_settings = [&shell] { shell.apply_audio_settings(); },
                     .cancel_audio_changes = [&shell] { shell.cancel_audio_changes(); }};
}

DataView data_view(DesktopShell& shell) {
    // The stores go in as a bare pointer: the shell keeps the ownership, and the pointer is the
    // one held when the view was built. A view kept while the shell replaced its stores would
    // still point to the old ones, whereas the callbacks look into the shell when they run.
    return DataView{.storage = shell.storage,
                    .stores = shell.stores.get(),
                    .source_worker = shell.source_worker,
                    .data_job_running = shell.data_job_running,
                    .data_directory = shell.data_directory,
                    .data_folder = shell.data_folder,
                    .data_file_count = shell.data_file_count,
                    .data_folder_input = shell.data_folder_input,
                    .data_notice = shell.data_notice,
                    .folder_pick_pending = shell.folder_pick_pending,
                    .discovery_running = shell.discovery_running,
                    .artwork_notice = shell.artwork_notice,
                    .artwork_request = {.pending = [&shell] { return shell.requests.artwork.has_value(); },
                                        .forget = [&shell] { shell.requests.artwork.reset(); },
                                        .start =
                                            [&shell] {
                                                // The request is completed in a local before it is
                                                // stored, so pending never reports one whose
                                                // any_page is not yet set.
                                                PageRequest request = shell.page_request(0);
                                                request.any_page = true;
                                                // Assigning replaces a request that is still
                                                // waiting; there is room for one, not a queue. From
                                                // here on pending answers true until the request is
                                                // reset, by forget or by other code that takes it.
                                                shell.requests.artwork = std::move(request);
                                            }},
                    .language_resources = shell.language_resources,
                    .language_notice = shell.language_notice,
                    .settings_notice = shell.settings_notice,
                    .display_notice = shell.display_notice,
                    .controller_notice = shell.controller_notice,
                    .controls = shell.controls,
                    .file_names = {.scene_terrain = shell.file_names.scene_terrain,
                                   .scene_archive = shell.file_names.scene_archive,
                                   .scene_entry = shell.file_names.scene_entry},
                    .scene_anchor = {.x = shell.scene_anchor.x, .y = shell.scene_anchor.y},
                    .audio_preview_file = shell.audio_preview_file,
                    .audio_origin = shell.audio_origin,
                    .settings = shell.settings,
                    .audio = audio_view(shell),
                    .display = display_view(shell),
                    .preview_keys = preview_keys_view(shell),
                    .controls_panel = controls_panel_view(shell),
                    .original_data_roots = [&shell] { return shell.original_data_roots(); },
                    .note_job_started = [&shell] { shell.note_job_started(); },
                    .load_language_data = [&shell](std::uint16_t kind,
                                                   std::uint16_t langid) { shell.load_language_data(kind, langid); },
                    .prompt_data_folder = [&shell](const ui::Context& ctx) { shell.prompt_data_folder(ctx); },
                    .inspect_data_folder = [&shell] { shell.inspect_data_folder(); },
                    .take_over_folder_choice = [&shell] { shell.take_over_folder_choice(); }};
}

// Carries the menu preferences together with their location and status line, because
// save_menu_record_now works from this view alone. The display view goes in whole as
// display_choices, so a row can use the display functions that expect that view.
MenuRowsView menu_rows_view(DesktopShell& shell) {
    return MenuRowsView{.storage = shell.storage,
                        .display = shell.display,
                        .display_location = shell.display_location,
                        .comfort = shell.comfort,
                        .censor = shell.censor,
                        .music_pattern = shell.music_pattern,
                        .data_directory = shell.data_directory,
                        .audio_host = shell.audio_host,
                        .settings = shell.settings,
                        .menu = {.preferences = shell.menu.preferences,
                                 .location = shell.menu.location,
                                 .status = shell.menu.status,
                                 .preview_playing = shell.menu.preview_playing,
                                 .comfort_motion = shell.menu.comfort_motion,
                                 .comfort_contrast = shell.menu.comfort_contrast},
                        .display_choices = display_view(shell),
                        .save_menu_preferences = [&shell] { shell.save_menu_preferences(); }};
}

// The widest view. Pages that hold it can hand its nested audio, data and rows views on to
// narrower functions, with no need for the shell. Building it also builds those three and the
// views inside them, which is why a check made every frame should come before it, as
// release_sample_preview does.
SettingsScreenView settings_screen_view(DesktopShell& shell) {
    MenuUi& menu = shell.menu;
    // Designated initialisers must stand in the order in which the view's type declares its
    // members, here and in the nested braces. A new field therefore goes to the matching place in
    // both, or the code does not compile.
    return SettingsScreenView{
        .settings = shell.settings,
        .menu = {.preferences = menu.preferences,
                 .status = menu.status,
                 .scale = menu.scale,
                 .live_background = menu.live_background,
                 .rumble = menu.rumble,
                 .modern_menus = menu.modern_menus,
                 .last_drawn_frame = menu.last_drawn_frame,
                 .preview_playing = menu.preview_playing,
                 .preview_hold = menu.preview_hold,
                 .audio_settings_changed = menu.audio_settings_changed,
                 .binding_capture_active = menu.binding_capture_active,
                 .update_check_started = menu.update_check_started,
                 .title_face = menu.title_face,
                 .comfort_contrast = menu.comfort_contrast,
                 .focus = menu.focus,
                 .clock = menu.clock,
                 .frame_step = menu.frame_step},
        .storage = shell.storage,
        .cd = shell.cd,
        .frontend_random = shell.frontend_random,
        .music_notice = shell.music_notice,
        .music_pattern = shell.music_pattern,
        .applied_music_pattern = shell.applied_music_pattern,
        .music_store = shell.music_store,
        .controls = shell.controls,
        .controller_notice = shell.controller_notice,
        .frontend = shell.frontend,
        .menu_texts = shell.menu_texts,
        .display = shell.display,
        .comfort = shell.comfort,
        .text_scale = shell.text_scale,
        .censor = shell.censor,
        .data_job_running = shell.data_job_running,
        .source_worker = shell.source_worker,
        .data_folder = shell.data_folder,
        .data_file_count = shell.data_file_count,
        .folder_pick_pending = shell.folder_pick_pending,
        .data_health = shell.data_health,
        .data_directory = shell.data_directory,
        .data_notice = shell.data_notice,
        .settings_notice = shell.settings_notice,
        .display_notice = shell.display_notice,
        .artwork_notice = shell.artwork_notice,
        .audio_output = shell.audio_output,
        .audio_output_requested = shell.audio_output_requested,
        .audio_output_notice = shell.audio_output_notice,
        .voices = shell.voices,
        .applied_audio = shell.applied_audio,
        .pending_audio = shell.pending_audio,
        .audio_notice = shell.audio_notice,
        .audio_host = shell.audio_host,
        .menu_audio = shell.menu_audio,
        .mission_request = shell.requests.mission,
        .mission_state = shell.mission_state,
        .missions = shell.missions,
        .audio = audio_view(shell),
        .data = data_view(shell),
        .rows = menu_rows_view(shell),
        .now = [&shell] { return shell.now(); },
        .original_data_roots = [&shell] { return shell.original_data_roots(); },
        .controls_shell = [&shell] { return shell.controls_shell(); },
        .match_running = [&shell] { return shell.active_match.has_value() || shell.match_preparation.has_value(); },
        .prompt_data_folder = [&shell](const ui::Context& ctx) { shell.prompt_data_folder(ctx); },
        .apply_audio_settings = [&shell] { shell.apply_audio_settings(); },
        .save_menu_preferences = [&shell] { shell.save_menu_preferences(); },
        .go_back = [&shell] { shell.go_back(); },
        .update_status_line = [&shell] { return update_status_line(shell.menu.update_status); },
        .update_busy =
            [&shell] {
                using Kind = UpdateStatus::Kind;
                // Read once, so all five comparisons test the same phase. Installed and
                // InstallerReady count as busy too: after a download has moved on to
                // InstallerReady, for example, update_busy still answers true.
                const Kind phase = shell.menu.update_status.kind;
                return phase == Kind::Checking || phase == Kind::Downloading || phase == Kind::Installing ||
                       phase == Kind::Installed || phase == Kind::InstallerReady;
            },
        .check_updates = [&shell](const ui::Context& ctx) { shell.services->check_updates(shell, ctx); },
        // Nothing may write a user record again in this run, or the exit-path
        // saves (window size, menu record, audio settings) would bring back
        // what the reset removed.
        .release_user_storage =
            [&shell] {
                shell.settings.screen.storage_released = true;
                // Storage now holds an error in place of its value, and a value it held is
                // destroyed by the assignment. Code that tests storage before saving finds this
                // text to show instead.
                shell.storage =
                    std::unexpected(std::string("The user settings were reset; restart Tarvold to save again."));
                // Emptying storage alone is not enough, because these records keep a location of
                // their own. A new record that remembers where it is saved needs a line here as
                // well, or an exit-path save could write it again after the reset.
                shell.menu.location.reset();
                shell.comfort_location.reset();
                shell.display_location.reset();
                shell.play_setup_location.reset();
                shell.data_folder_location.reset();
                shell.window_save.location.reset();
                // The window size has a save that may already be due, apart from its location.
                // Both are cleared, so that no waiting save outlasts the place it was meant for.
                shell.window_save_due.reset();
                shell.multiplayer.servers_location.reset();
                shell.multiplayer.settings_location.reset();
                // The stores that were opened earlier are let go too, since they could be written
                // through without asking for a location. The preview key, audio, music and CD
                // stores each need their own reset.
                shell.preview_key_store.reset();
                shell.audio_store.reset();
                shell.music_store.reset();
                shell.cd.store.reset();
            },
        .user_storage_dir = [&shell](std::string_view unavailable) { return shell.user_storage_dir(unavailable); },
        .open_mission_store = [&shell](
                                  std::string_view file,
                                  std::uint64_t bound) { return shell.open_mission_store(file, bound, std::nullopt); },
        .apply_cd_order_action =
            [&shell](std::uint8_t action) { shell.services->apply_cd_order_action(shell, action); },
        .request_frontend_cue = [&shell](std::uint8_t cue) { shell.services->request_frontend_cue(shell, cue); },
        .settings_page_shown = [&shell] { return shell.route().page == DesktopPage::Settings; },
        .close_editor_or_confirm = [&shell] { frontend::close_editor_or_confirm(shell); }};
}

// The type of the first argument picks the overload: a DisplayView reaches the page's function,
// while the shell itself would call this one again without end. The same holds for each forward
// below that keeps its name. The result, with its error text, goes back unchanged.
std::expected<void, std::string> save_display_choices(DesktopShell& shell, const DisplayChoice& choice) {
    return save_display_choices(display_view(shell), choice);
}
void display_choices_section(DesktopShell& shell, ui::Ui& ui) { display_choices_section(display_view(shell), ui); }
void comfort_settings_page(DesktopShell& shell, ui::Ui& ui) { comfort_settings_page(display_view(shell), ui); }
std::expected<void, std::string> save_comfort_settings(DesktopShell& shell, const ComfortPreferences& proposed) {
    return save_comfort_settings(display_view(shell), proposed);
}

void preview_keys_section(DesktopShell& shell, ui::Ui& ui) { preview_keys_section(preview_keys_view(shell), ui); }
// Drawing, applying and cancelling each build a view of their own. The pending keys last from one
// call to the next because they are kept in the shell, not in the view.
void apply_preview_keys(DesktopShell& shell) { apply_preview_keys(preview_keys_view(shell)); }
void cancel_preview_key_changes(DesktopShell& shell) { cancel_preview_key_changes(preview_keys_view(shell)); }

void controls_panel(DesktopShell& shell, ui::Ui& ui) { controls_panel(controls_panel_view(shell), ui); }

// Goes through the row view, while save_comfort_settings above uses the display view. The comfort
// preferences are in both, so the two ways meet in the same shell fields.
void apply_comfort_choices(DesktopShell& shell, const ComfortChoices& choices) {
    apply_comfort_choices(menu_rows_view(shell), choices);
}
void censor_chat_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    censor_chat_row(menu_rows_view(shell), frame, column);
}
void fullscreen_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    fullscreen_row(menu_rows_view(shell), frame, column);
}
void battle_framing_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    battle_framing_row(menu_rows_view(shell), frame, column);
}
void apply_display_choice(DesktopShell& shell, const ui::Context& ctx, UiSize size, WorldZoom framing) {
    apply_display_choice(menu_rows_view(shell), ctx, size, framing);
}
void save_menu_record_now(DesktopShell& shell) { save_menu_record_now(menu_rows_view(shell)); }
// The cue list belongs to the caller and is passed on by reference, so cues the page adds are
// there after the return. The track number is handed on as it came.
void preview_music_track(DesktopShell& shell, std::vector<std::uint8_t>& cues, std::uint8_t track) {
    preview_music_track(menu_rows_view(shell), cues, track);
}
// Needs no handle from preview_music_track: that call and this one are tied by state in the shell,
// such as menu.preview_playing, which the row view carries.
void stop_track_preview(DesktopShell& shell) { stop_track_preview(menu_rows_view(shell)); }

void language_settings_page(DesktopShell& shell, ui::Ui& ui) { language_settings_page(data_view(shell), ui); }
// A missing width is passed on as nullopt, not replaced by a number here, so the page can tell it
// from a width that was asked for.
void locate_game_button(DesktopShell& shell, ui::Ui& ui, std::optional<float> width) {
    locate_game_button(data_view(shell), ui, width);
}
void data_folder_entry(DesktopShell& shell, ui::Ui& ui) { data_folder_entry(data_view(shell), ui); }
void data_operation_controls(DesktopShell& shell, ui::Ui& ui) { data_operation_controls(data_view(shell), ui); }
void original_artwork_import_page(DesktopShell& shell, ui::Ui& ui) {
    original_artwork_import_page(data_view(shell), ui);
}
// The page asks for the import through the view's artwork_request callbacks, which read and set
// the shell's artwork request without showing the page the rest of the requests.
void start_menu_artwork_import(DesktopShell& shell) { start_menu_artwork_import(data_view(shell)); }
// The four audio functions from here on take the data view and not the audio view alone. It holds
// an audio view of its own, along with the data folder, the source worker and the name of the
// preview file.
void pause_audio(DesktopShell& shell) { pause_audio(data_view(shell)); }
void resume_audio(DesktopShell& shell) { resume_audio(data_view(shell)); }
void stop_all_audio(DesktopShell& shell) { stop_all_audio(data_view(shell)); }
void preview_audio_file(DesktopShell& shell) { preview_audio_file(data_view(shell)); }
void check_file_access(DesktopShell& shell) { check_file_access(data_view(shell)); }
// The three scene file names and the anchor come from the shell through the view, not as
// arguments, so they must hold the wanted scene before this is called.
void check_scene_resources(DesktopShell& shell) { check_scene_resources(data_view(shell)); }

void menu_settings_page(std::uint8_t tab, DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    menu_settings_page(tab, settings_screen_view(shell), frame, column);
}
void settings_tabs_page(DesktopShell& shell, menu::MenuFrame& frame, ui::Rect rect) {
    settings_tabs_page(settings_screen_view(shell), frame, rect);
}
// The screen view gives the reset its way back into the shell: release_user_storage, which ends
// saving for this run, is one of its callbacks. The view is a temporary that lasts until the
// page's function has returned. A failure comes back as the error text.
std::expected<void, std::string> carry_out_settings_reset(DesktopShell& shell, const ui::Context& ctx,
                                                          SettingsReset kind) {
    return carry_out_settings_reset(settings_screen_view(shell), ctx, kind);
}

void cd_music_settings_page(std::uint8_t tab, DesktopShell& shell, ui::Ui& ui) {
    cd_music_settings_page(tab, settings_screen_view(shell), ui);
}
void extension_settings_tabs(DesktopShell& shell, ui::Ui& ui) {
    extension_settings_tabs(settings_screen_view(shell), ui);
}
void original_settings_tabs(DesktopShell& shell, ui::Ui& ui, ui::Pos2 origin) {
    original_settings_tabs(settings_screen_view(shell), ui, origin);
}
// The two readers change nothing; the view is built over the shell's fields all the same.
bool frontend_samples_ready(const DesktopShell& shell) {
    // Dropping const is well defined as long as nothing is written through the view to a shell
    // that was declared const. The page's function must therefore stay a pure reader; the view
    // also offers callbacks that change the shell, and calling one here would break the promise
    // made to the caller.
    return frontend_samples_ready(settings_screen_view(const_cast<DesktopShell&>(shell)));
}
void stop_frontend_samples(DesktopShell& shell) { stop_frontend_samples(settings_screen_view(shell)); }
void release_sample_preview(DesktopShell& shell) {
    // Asked every frame: with no samples playing there is nothing to release,
    // and no view of the settings screen to build.
    if (shell.settings.sample_playback == SamplePlayback::Idle) return;
    // Reached in each playback state but Idle, so the page's function has to tell the remaining
    // states apart itself.
    release_sample_preview(settings_screen_view(shell));
}
void play_frontend_sample(DesktopShell& shell) { play_frontend_sample(settings_screen_view(shell)); }
// The enabled flag is not tested here; the page's function is called with false as well and
// decides what that means for the waiting focus.
bool take_audio_retry_focus(DesktopShell& shell, const ui::Context& ctx, bool enabled) {
    return take_audio_retry_focus(settings_screen_view(shell), ctx, enabled);
}
std::string audio_options_status(const DesktopShell& shell) {
    // The same cast as in frontend_samples_ready, under the same condition: the text is put
    // together by reading only.
    return audio_options_status(settings_screen_view(const_cast<DesktopShell&>(shell)));
}
// Not the same as the view's callback of this name. This function passes the clicked flag to the
// page, also when it is false; the callback takes the action alone and goes to the shell services.
void apply_cd_order_action(DesktopShell& shell, bool clicked, std::uint8_t action) {
    apply_cd_order_action(settings_screen_view(shell), clicked, action);
}
void settings_page(DesktopShell& shell, ui::Ui& ui) { settings_page(settings_screen_view(shell), ui); }

void audio_settings_page(DesktopShell& shell, menu::MenuFrame& frame, MenuColumn& column, float text) {
    audio_settings_page(settings_screen_view(shell), frame, column, text);
}
void play_menu_cue(DesktopShell& shell, std::uint8_t line) { play_menu_cue(settings_screen_view(shell), line); }
// Works on the same view as settings_page, so both screens see the same settings; which of the two
// is drawn is not decided here.
void modern_settings_screen(DesktopShell& shell, ui::Ui& ui) {
    modern_settings_screen(settings_screen_view(shell), ui);
}

// The caller becomes the owner of the opened store through the unique_ptr, or gets the error text
// instead. Nothing is kept here, so a second call opens the file anew.
std::expected<std::unique_ptr<PreviewKeyStore>, std::string> ShellStores::open_preview_keys(
    const std::filesystem::path& folder) {
    return open_preview_key_file(folder);
}

}  // namespace kx::client::desktop

namespace kx::client::menu {

// Reading a cell needs the bindings alone, so this takes a const shell and passes its controls
// directly. The three functions below take a shell they may change and go through controls_shell.
std::string rebind_cell_value(const desktop::DesktopShell& shell, BindingSet set, std::uint8_t index, BindingSlot slot,
                              std::uint8_t device) {
    return rebind_cell_value(shell.controls, set, index, slot, device);
}
// Cues and status line are the caller's own and are passed by reference, so sounds and messages
// from the edit reach the menu without a return value.
void apply_rebind_edit(desktop::DesktopShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line) {
    apply_rebind_edit(shell.controls_shell(), cues, status_line);
}
void clear_rebind_cell(desktop::DesktopShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line,
                       BindingSet set, std::uint8_t index, BindingSlot slot) {
    clear_rebind_cell(shell.controls_shell(), cues, status_line, set, index, slot);
}
// What the row has to report comes back through the status line and the two flags. This function
// gives the flags no starting value, so the caller sets them before the first row is drawn.
void draw_rebind_row(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect rect, BindingSet set, std::uint8_t index,
                     std::string_view label, std::string& status_line, bool& clear_request, bool& capture_pending) {
    draw_rebind_row(shell.controls_shell(), frame, rect, set, index, label, status_line, clear_request,
                    capture_pending);
}

}  // namespace kx::client::menu
