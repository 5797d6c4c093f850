// The release check: `Updates::check` starts the "kx-update" worker, which
// finds out whether a newer release is published and how it would install,
// and publishes the outcome in the shared phase.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/updates/phase.hpp"
#include "kx/update/net.hpp"
#include "kx/update/package.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::updates {

// The release site and repository this build was configured with.
std::string default_release_site();
std::string default_release_repository();

// What the check works with; the defaults are the build's and the system's.
struct UpdateSettings {
    std::string site = default_release_site();
    std::string repository = default_release_repository();
    std::string version = std::string(update::kRunningVersion);
    // Trust anchors in place of the system's store: tests' own CA only.
    std::optional<std::filesystem::path> trust_anchors;
    update::net::Timeouts timeouts;
    // The running executable; none: the system's answer.
    std::function<std::expected<std::filesystem::path, std::string>()> executable;
    // The install plan of an executable; none: this build's plan.
    std::function<update::InstallPlan(const std::filesystem::path&)> plan;
    // Where packages are saved; none: the system's temporary folder.
    std::optional<std::filesystem::path> temporary_folder;
    // Where pkexec and the package tools are looked for.
    std::vector<std::filesystem::path> tool_folders = update::package::system_tool_folders();
    // Told of each phase the download worker publishes, on its thread.
    std::function<void(const Phase&)> published;
};

// The check worker's body: from the running executable to the published
// outcome, then a repaint of the window.
void run_check(const UpdateSettings& settings, SharedPhase& shared, const ui::Context& ctx);

// The download worker's body: the release file that fits the plan,
// downloaded, proven and installed, each step published, then a repaint.
void run_download(const UpdateSettings& settings, const update::InstallPlan& plan, const update::Version& version,
                  const std::shared_ptr<SharedPhase>& shared, const ui::Context& ctx);

// The download's progress callback: each call publishes Downloading with the
// bytes so far and asks the window for a repaint; callable from the worker.
std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> download_progress(
    std::shared_ptr<SharedPhase> shared, update::Version version, const ui::Context& ctx);

class Updates {
public:
    std::shared_ptr<SharedPhase> phase = std::make_shared<SharedPhase>(Phase{phase::Idle{}});
    bool started = false;  // a check was started in this run; never cleared
    UpdateSettings settings;

    // Starts the check worker unless a check, download or installation
    // runs or the outcome is final.
    void check(const ui::Context& ctx);

    // Update (from Available) or Try again (from InstallFailed): publishes
    // Downloading with nothing received and starts the download worker with
    // the plan. False, and nothing done, from any other phase and for a
    // Blocked plan.
    bool download(const ui::Context& ctx);

    // Install now: starts the installer an InstallerReady phase saved. The
    // failure's text; none when it started or there is no installer.
    std::optional<std::string> run_installer() const;

    // The phase when it differs from the one last taken (at first the
    // initial Idle, which the menu's status starts from), for the shell to show.
    std::optional<Phase> take_change();

private:
    Phase shown_ = phase::Idle{};
};

}  // namespace kx::client::updates
