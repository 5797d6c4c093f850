// The data and artwork step of the frontend frame. Each failure ends in a
// notice; a result that belongs to another folder is dropped, never installed.
#include "kx/client/desktop/data_artwork.hpp"

#include <mutex>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::frontend {

namespace {

constexpr ui::Duration kArtworkRepaint{0, 50'000'000};

bool job_running(const desktop::DesktopShell& shell) { return shell.data_job_running || !shell.source_worker.idle(); }

bool folder_has(const assets::NativeDirectory& directory, std::string_view path) {
    return directory.info(path).has_value();
}

}  // namespace

void report_graphics_loss(desktop::DesktopShell& shell) {
    // Taken once per report: the renderer's next loss fills the slot again.
    bool lost = false;
    {
        std::lock_guard lock(shell.device_loss->mutex);
        lost = std::exchange(shell.device_loss->loss, std::nullopt).has_value();
    }
    if (lost) shell.frontend.graphics_notice = std::string(kGraphicsUnavailable);
}

void retain_terrain_notice(desktop::DesktopShell& shell) {
    if (shell.page() != desktop::ShellPage::Setup || !shell.terrain.regeneration_pending || job_running(shell)) return;
    // A regeneration whose job is gone will never answer: close it.
    shell.cancel_terrain_regeneration();
    shell.terrain.notice = fmt::format("{} Previous terrain and saved data retained.", shell.status_message);
    shell.status_message = shell.terrain.notice;
}

void drop_stale_cue_requests(desktop::DesktopShell& shell) {
    auto& cue = shell.requests.frontend_cue;
    if (cue && !shell.frontend_request_current(*cue)) cue.reset();
    auto& speech = shell.requests.speech;
    if (speech && (speech->page != shell.route() || speech->bank != shell.bank_selection)) speech.reset();
}

void rebuild_on_folder_change(desktop::DesktopShell& shell) {
    const DataIdentity current{shell.data_directory, shell.folder_choice_count};
    if (current == shell.frontend.built_for) return;
    shell.about_notice = std::string(kAboutFolderChanged);
    shell.frontend.built_for = current;
    // The folder's previews, caches and artwork request went when it was
    // adopted, and a language answer counts only for the folder it was read
    // from; the artwork read from the old folder goes here.
    shell.frontend.panel.clear();
    shell.menu_texts.bundle.reset();
    shell.menu_texts.dialogs.clear();
    shell.parked_artwork.reset();
    shell.requests.artwork.reset();
    shell.artwork_notice.clear();
    shell.cd.titles.clear();
    shell.stores->load_cd_order(shell);
}

void request_menu_artwork(desktop::DesktopShell& shell, const ui::Context& ctx) {
    const auto page = shell.route().page;
    const bool frontend_page = page == desktop::DesktopPage::Home || page == desktop::DesktopPage::Settings;
    if (shell.settings.artwork_attempted || job_running(shell) || !frontend_page || !shell.data_directory) return;
    if (!folder_has(*shell.data_directory, kFrontendExecutable) &&
        !folder_has(*shell.data_directory, kDataOnlyBundle)) {
        shell.settings.artwork_attempted = true;
        shell.artwork_notice = std::string(kArtworkNotImported);
        return;
    }
    // Marks the request and starts the job; a failure to start is its notice.
    start_menu_artwork_import(shell);
    if (shell.requests.artwork) {
        shell.artwork_notice = std::string(kArtworkLoading);
        ctx.request_repaint_after(kArtworkRepaint);
    } else {
        shell.status_message = shell.artwork_notice;
    }
}

void frame_data_and_artwork(desktop::DesktopShell& shell, const ui::Context& ctx) {
    report_graphics_loss(shell);
    shell.services->poll_data_jobs(shell, ctx);
    retain_terrain_notice(shell);
    drop_stale_cue_requests(shell);
    rebuild_on_folder_change(shell);
    // A parked bundle checks its folder itself and waits while the pointer is in use.
    if (shell.parked_artwork) {
        shell.install_parked_artwork(ctx);
        if (shell.parked_artwork) ctx.request_repaint_after(kArtworkRepaint);
    }
    request_menu_artwork(shell, ctx);
}

}  // namespace kx::client::frontend
