// The do-nothing services and stores of a build in which their owners are not
// there yet: no worker starts, no store opens, and the router stand-in shows
// the data-folder notice.
#include "kx/client/desktop/shell_services.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::desktop {

// Connects the shell to its source worker: folder search, indexing, cancelling and polling are
// passed on, while most other service calls do nothing or answer false. A start only reports that
// the job began; its result reaches the shell later through poll_data_jobs, which
// draw_frontend_frame runs before it draws the notice. The store functions succeed with a null
// pointer, so callers must test the pointer as well as the error.
std::expected<JobStart, std::string> ShellServices::discover_roots(DesktopShell& shell,
                                                                   std::vector<std::filesystem::path> candidates,
                                                                   const SceneDefaults& scene) {
    std::vector<std::string> roots;
    for (const auto& c : candidates) roots.push_back(c.native());
    source::SceneProbeRequest request{scene.terrain, scene.archive, scene.entry, scene.anchor_x, scene.anchor_y};
    // The current folder_choice_count travels with the search and returns with its outcome, where
    // apply_discovery drops the answer if the count has moved on.
    auto started = shell.source_worker.discover_roots(std::move(roots), std::move(request), shell.folder_choice_count,
                                                      scenes);
    if (!started) return std::unexpected(started.error());
    return JobStart::Started;
}
std::expected<JobStart, std::string> ShellServices::index(DesktopShell& shell, const std::string& folder) {
    auto started = shell.source_worker.index(folder);
    if (!started) return std::unexpected(started.error());
    return JobStart::Started;
}
// The worker has one job and one cancel request, so this stops whatever is running, not only a
// search.
void ShellServices::cancel_discovery(DesktopShell& shell) { shell.source_worker.cancel(); }
void ShellServices::poll_data_jobs(DesktopShell& shell) { shell.poll_data_jobs(); }
void ShellServices::controls_raw_input(DesktopShell&, const ui::Context&, ui::RawInput&) {}
void ShellServices::reset_controls_capture(DesktopShell&) {}
// Nothing is restored here, but the flag has to come down, or the restore would stay pending.
void ShellServices::finish_frontend_restore(DesktopShell& shell) { shell.pending_frontend_restore = false; }
bool ShellServices::match_menu_open(const DesktopShell&, const ui::Context&) const { return false; }
void ShellServices::hotseat_tick(DesktopShell&, const ui::Context&) {}
void ShellServices::pump_network_events(DesktopShell&, const ui::Context&) {}
void ShellServices::check_updates(DesktopShell&) {}

void ShellServices::draw_frontend_frame(DesktopShell& shell, ui::Ui& ui) {
    // Polling comes first so that a job finishing now shows its notice in the same frame.
    poll_data_jobs(shell);
    ui::Label(ui::WidgetText(shell.data_notice)).ui(ui);
}

bool ShellServices::exit_confirmation_open(const DesktopShell&) const { return false; }
void ShellServices::quit_confirmation(DesktopShell&, const ui::Context&) {}
void ShellServices::claim_results_control(DesktopShell&, ControlOwner, const std::string&) {}

std::expected<std::unique_ptr<AudioSettingsStore>, std::string> ShellStores::open_audio_settings(
    const std::filesystem::path&) {
    // Null with no error means that there is no store, which is different from a store that failed
    // to open.
    return nullptr;
}
std::expected<std::unique_ptr<ContentStore>, std::string> ShellStores::open_content(const std::filesystem::path&,
                                                                                    std::string_view, std::uint64_t) {
    return nullptr;
}
std::expected<std::unique_ptr<PreviewKeyStore>, std::string> ShellStores::open_preview_keys(
    const std::filesystem::path&) {
    return nullptr;
}
void ShellStores::load_cd_order(DesktopShell&, const std::optional<CdOrder>&) {}

}  // namespace kx::client::desktop
