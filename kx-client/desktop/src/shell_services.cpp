// The services and stores of a build in which their owners are not all there
// yet: the source worker's jobs and the content and audio settings stores;
// everything else does nothing.
#include "kx/client/desktop/shell_services.hpp"

#include <algorithm>

#include "kx/client/bank_editor/speech_bank_picker.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/scene_preview_upload.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"
#include "kx/client/language/frontend_jobs.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/client/match_ui/match_menu_state.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/team_library/team_pool_import.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {

// Passes calls that name a shell on to that shell's methods, its source worker or free functions,
// and opens the settings and content stores. Calls that start worker jobs return at once: Started
// says that the job was taken on, not that it is done, and a refusal comes back as the worker's
// error text. Discovery, indexing, scene and language jobs share the one source worker, so a
// cancel there is not confined to one kind of job. The language calls have an order:
// open_language_cache makes the handle that frontend_language later casts back to a store.
std::expected<JobStart, std::string> ShellServices::discover_roots(DesktopShell& shell,
                                                                   std::vector<std::filesystem::path> candidates,
                                                                   const SceneDefaults& scene) {
    std::vector<std::string> roots;
    // native() is a plain std::string on POSIX systems, so the path's bytes reach the worker
    // without any conversion.
    for (const auto& c : candidates) roots.push_back(c.native());
    source::SceneProbeRequest request{scene.terrain, scene.archive, scene.entry, scene.anchor_x, scene.anchor_y};
    auto started =
        shell.source_worker.discover_roots(std::move(roots), std::move(request), shell.folder_choice_count, scenes);
    if (!started) return std::unexpected(started.error());
    return JobStart::Started;
}
std::expected<JobStart, std::string> ShellServices::index(DesktopShell& shell, const std::string& folder) {
    auto started = shell.source_worker.index(folder);
    if (!started) return std::unexpected(started.error());
    return JobStart::Started;
}
// The cancel names no job, so it goes to whatever the shared worker is running, be it a discovery
// or something another call started.
void ShellServices::cancel_discovery(DesktopShell& shell) { shell.source_worker.cancel(); }
void ShellServices::poll_data_jobs(DesktopShell& shell, const ui::Context& ctx) { shell.poll_data_jobs(ctx); }
std::expected<JobStart, std::string> ShellServices::scene(DesktopShell& shell,
                                                          std::shared_ptr<const assets::NativeDirectory> directory,
                                                          std::string terrain, std::string archive, std::string entry,
                                                          std::uint16_t x, std::uint16_t y) {
    source::SceneProbeRequest request{std::move(terrain), std::move(archive), std::move(entry), x, y};
    auto started = shell.source_worker.scene(std::move(directory), std::move(request));
    if (!started) return std::unexpected(started.error());
    return JobStart::Started;
}
void ShellServices::controls_raw_input(DesktopShell& shell, const ui::Context& ctx, ui::RawInput& raw) {
    shell.controls_input_hook(ctx, raw);
}
void ShellServices::reset_controls_capture(DesktopShell& shell) { shell.controls.end_captures(); }
void ShellServices::finish_frontend_restore(DesktopShell& shell) { shell.pending_frontend_restore = false; }
bool ShellServices::match_menu_open(const DesktopShell& shell, const ui::Context& ctx) const {
    // Both tests have to come before the session is read: without an active match there is nothing
    // to dereference, and a match that has no runtime yet counts as having its menu closed.
    if (!shell.active_match || !shell.active_match->runtime) return false;
    return match_ui::match_menu_state(ctx, shell.active_match->session).open;
}
void ShellServices::hotseat_tick(DesktopShell& shell, const ui::Context& ctx) { desktop::hotseat_tick(shell, ctx); }
void ShellServices::check_updates(DesktopShell& shell, const ui::Context& ctx) { shell.updates.check(ctx); }

bool ShellServices::exit_confirmation_open(const DesktopShell& shell) const { return shell.open_dialog == kExitDialog; }
void ShellServices::quit_confirmation(DesktopShell& shell, ui::Ui& root) { shell.quit_confirmation(root); }
void ShellServices::claim_results_control(DesktopShell&, ControlOwner, const std::string&) {}
void ShellServices::request_frontend_cue(DesktopShell& shell, std::uint8_t cue) { shell.request_frontend_cue(cue); }
void ShellServices::apply_cd_order_action(DesktopShell& shell, std::uint8_t action) {
    // The action arrives as a raw byte, so its range is checked before the cast to the enum.
    // Cancel is the highest value let through; a byte one above it returns here with nothing
    // changed.
    if (action > static_cast<std::uint8_t>(frontend_cd::CdOrderAction::Cancel)) return;
    const std::vector<std::filesystem::path> roots = shell.original_data_roots();
    frontend_cd::apply_cd_order_action({shell.cd, shell.frontend_random, roots}, true,
                                       static_cast<frontend_cd::CdOrderAction>(action));
}

std::expected<std::shared_ptr<const void>, std::string> ShellServices::open_language_cache(
    DesktopShell& shell, const std::filesystem::path& folder) {
    // The store is opened for the pair of cache folder and data folder, so a shell without a data
    // folder gets an error text instead of a handle.
    if (!shell.data_folder) return std::unexpected(std::string("Choose the original data folder first."));
    auto store = language::LanguageDocument::cache_store(folder, shell.data_folder->string());
    if (!store) return std::unexpected(store.error());
    // The handle hides the store's type, yet destroys it correctly: a shared_ptr to void keeps the
    // deleter of the pointer it was made from.
    return std::shared_ptr<const void>(std::move(*store));
}
std::expected<void, std::string> ShellServices::frontend_language(
    DesktopShell& shell, std::shared_ptr<const assets::NativeDirectory> directory, std::shared_ptr<const void> cache,
    std::uint16_t kind, std::uint16_t langid, std::string root, std::uint64_t request) {
    // A missing directory and a missing cache give the same message. The cache must be tested
    // here, since the casts below would carry a null pointer on without complaint.
    if (!directory || !cache) return std::unexpected(std::string("Choose the original data folder first."));
    // The kinds: the settings page's import (0), a chosen LANGID (1),
    // start-up (2), the choice without a LANGID (4).
    source::LanguageRequest what;
    // The langid is read for kind 1 alone: kind 0 with langid 7 still imports with the request's
    // default language. Kinds that match neither branch, 2 among them, leave the whole request at
    // its defaults.
    if (kind == 0 || kind == 1) {
        what.kind = source::LanguageRequest::Kind::Import;
        if (kind == 1) what.language = langid;
    } else if (kind == 4) {
        what.kind = source::LanguageRequest::Kind::ClearSelection;
    }
    // The cache was opened as this store by open_language_cache.
    auto store = std::static_pointer_cast<ContentStore>(std::const_pointer_cast<void>(cache));
    // The store passed on shares its ownership count with the caller's handle, so a job that keeps
    // it is not hurt when the caller drops that handle.
    return source::frontend_language(shell.source_worker, std::move(directory), std::filesystem::path(root), what,
                                     std::move(store), request);
}
bool ShellServices::language_holds_string(const DesktopShell&, std::uint32_t) const { return false; }

// A scheme read while its editor shows goes into that editor.
bool ShellServices::finish_weapon_load(DesktopShell& shell, const source::inspection::Weapons& weapons) {
    // False means that the read was not taken up here and the shell is unchanged. The editor part
    // is tested as well as the route because it is dereferenced below.
    if (!shell.route().shows_editor(shell::EditorKind::Weapons) || !weapons.editor) return false;
    content::finish_weapon_read(shell.schemes, shell.editors.scheme.weapons_question, *weapons.editor);
    return true;
}
bool ShellServices::finish_option_load(DesktopShell& shell, const source::inspection::Options& options) {
    // The route alone decides here; unlike the weapons case, the bytes are handed on without a
    // test for presence.
    if (!shell.route().shows_editor(shell::EditorKind::Options)) return false;
    content::finish_option_read(shell.schemes, shell.editors.scheme.options_question, options.bytes);
    return true;
}
bool ShellServices::finish_content(DesktopShell&, source::Inspection&) { return false; }
// The base imports through the team editor.
std::optional<std::string> ShellServices::import_team_pool(DesktopShell& shell, std::span<const std::uint8_t> pool) {
    auto added = team_library::add_teams_to_library(shell.team_panel, pool, shell.editors.team.computer_skill);
    // Both outcomes return text, the error here or the notice below, so a filled result does not
    // by itself mean that teams were added.
    if (!added) return std::move(added.error());
    return team_library::teams_added_notice(added->size());
}
void ShellServices::stop_cue_voices(DesktopShell& shell) {
    // The comparison takes in the speech channel and each category numbered below it; voices in
    // higher categories play on. stop_speech_preview uses equality instead and so leaves the lower
    // ones alone.
    shell.audio_host.stop_voices([](const platform::Active& a) { return a.category <= kSpeechChannel; });
}
void ShellServices::refresh_readiness_notice(DesktopShell&) {}
void ShellServices::upload_scene_preview(DesktopShell& shell, const ui::Context& ctx, bool force) {
    desktop::upload_scene_preview(shell, ctx, force);
}

bool ShellServices::return_to_setup(DesktopShell& shell) { return shell.return_to_setup(); }
bool ShellServices::terrain_regeneration_running(const DesktopShell& shell) const {
    return shell.terrain.regeneration_pending;
}
void ShellServices::cancel_terrain_regeneration(DesktopShell& shell) { shell.cancel_terrain_regeneration(); }
void ShellServices::cancel_team_editor(DesktopShell&) {}
void ShellServices::cancel_bank_editor(DesktopShell& shell) {
    bank_library::BankPanel& panel = shell.bank_panel;
    panel.editor.cancel();
    // The panel's present selection is handed back to it after the editor's cancel. The flag tells
    // bank 0 from no bank: a selected bank 3 passes true and 3, bank 0 passes true and 0, no
    // selection passes false and 0.
    panel.select(panel.selected_bank.has_value(), panel.selected_bank.value_or(0), panel.selected_sound);
}
void ShellServices::cancel_terrain_editor(DesktopShell&) {}
std::expected<void, std::string> ShellServices::assign_speech_bank(DesktopShell& shell) {
    return bank_editor::assign_speech_bank(team_bank_view(shell));
}
void ShellServices::stop_edited_sound_preview(DesktopShell& shell) { shell.stop_edited_sound_preview(); }
// The browser's cue preview: its request dropped, its running audio job
// cancelled and the speech voices stopped; then the team previews.
void ShellServices::stop_speech_preview(DesktopShell& shell) {
    // The exchange empties the request whether or not the worker is busy. The worker is cancelled
    // only if a request was held; otherwise its running job was started for something else and
    // must go on.
    if (std::exchange(shell.requests.speech, std::nullopt) && !shell.source_worker.idle()) shell.source_worker.cancel();
    shell.audio_host.stop_voices([](const platform::Active& a) { return a.category == kSpeechChannel; });
    shell.speech_playing = false;
    shell.stop_speech_preview();
}
void ShellServices::refresh_terrain_drafts(DesktopShell& shell) { desktop::refresh_terrain_drafts(shell.terrain); }
bool ShellServices::retain_terrain_family(DesktopShell& shell) { return save_terrain_family(terrain_jobs(shell)); }
void ShellServices::cancel_match_preparation(DesktopShell& shell) {
    // With nothing in preparation this does nothing, so a second call after a completed cancel is
    // harmless.
    if (!shell.match_preparation) return;
    // A launched preparation stays owned until its worker reports.
    if (shell.match_preparation->launch) return cancel_launched_preparation(shell);
    // The cancel request has to precede the reset, which gives up the shell's hold on the
    // preparation. The audio scope is released last, and only on this path: a launched preparation
    // has already returned above.
    shell.match_preparation->request_cancel();
    shell.match_preparation.reset();
    shell.release_audio_scope(shell.cue_audio, shell.audio_scope);
}

std::expected<std::unique_ptr<AudioSettingsStore>, std::string> ShellStores::open_audio_settings(
    const std::filesystem::path& file) {
    return open_audio_settings_store(file);
}
std::expected<std::unique_ptr<ContentStore>, std::string> ShellStores::open_content(const std::filesystem::path& folder,
                                                                                    std::string_view file_name,
                                                                                    std::uint64_t bound,
                                                                                    const ContentOptions& options) {
    auto store = profile_store::ContentStore::make(folder, options.original_roots, file_name, bound);
    if (!store) return std::unexpected(store.error());
    // The header is set while the store is still the local one; after the next line that object
    // has been moved from, and the caller owns the heap copy.
    if (options.header) store->with_header(*options.header);
    return std::make_unique<profile_store::ContentStore>(std::move(*store));
}

void ShellStores::load_cd_order(DesktopShell& shell) { frontend_cd::load_cd_order(shell.cd); }

// The running series' tally in setup order; none before a series began.
std::optional<std::vector<RoundVictory>> ShellServices::round_victories(const DesktopShell& shell) const {
    const std::optional<app::RoundSeries>& series = shell.shell.state.series;
    // No series and a series without tallies both give nullopt, so a returned list has at least
    // one line.
    if (!series || series->tallies.empty()) return std::nullopt;
    std::vector<RoundVictory> lines;
    lines.reserve(series->tallies.size());
    // Lines keep the order of the tallies. A value is raised to at least 0 before the unsigned
    // cast: 3 stays 3, while -1 becomes 0 and not 4294967295.
    for (const app::TeamValue& tally : series->tallies)
        lines.push_back({tally.team.value, static_cast<std::uint32_t>(std::max(0, tally.value))});
    return lines;
}

}  // namespace kx::client::desktop
