// The check worker and its start.
#include "kx/client/updates/updates.hpp"

#include <fmt/format.h>

#include "kx/base/named_thread.hpp"
#include "kx/base/overloaded.hpp"
#include "kx/ui/context.hpp"
#include "kx/update/current_exe.hpp"
#include "kx/update/install.hpp"
#include "kx/update/msi.hpp"
#include "kx/update/package.hpp"
#include "kx/update/releases.hpp"

namespace kx::client::updates {

namespace {

// Runs the release check and the download on detached workers that report only through the shared
// phase. Updates::check and Updates::download publish a starting phase, then spawn a worker with
// its own copies of the settings and a shared hold on the phase, so it needs nothing from the
// Updates object afterwards. The worker computes one final outcome, publishes it and asks for a
// repaint, and take_change hands the newest phase to the shell. Errors travel as values and end up
// as the text of a Failed or InstallFailed phase.
update::Releases update_releases(const UpdateSettings& settings) {
    update::Releases releases = update::Releases::create(settings.site, settings.repository, settings.version);
    releases.trust_anchors = settings.trust_anchors;
    releases.timeouts = settings.timeouts;
    releases.temporary_folder = settings.temporary_folder;
    return releases;
}

// The outcome of one check, before it is published.
Phase check_outcome(const UpdateSettings& settings) {
    const auto executable = settings.executable ? settings.executable() : update::current_exe();
    if (!executable) return phase::Failed{executable.error()};
    // Comes before the cleaning and the network, so a developer build has nothing removed and asks
    // for no release.
    if (update::install::developer_build(*executable))
        return phase::Failed{std::string(update::install::kDevelopmentBuild)};
    update::install::clean_previous(*executable);
    // Empty when the configured version can't be parsed; then any published release counts as
    // newer.
    const std::optional<update::Version> running = update::Version::parse(settings.version);
    const update::Releases releases = update_releases(settings);
    const auto latest = releases.latest();
    // Two levels: an error means the question failed, while an empty answer means there is no
    // release to offer and counts as up to date.
    if (!latest) return phase::Failed{latest.error()};
    // Running 1.4.0 with 1.4.0 or 1.3.9 published is up to date; 1.5.0 goes on to the plan.
    if (!*latest || (running && **latest <= *running)) return phase::UpToDate{};
    update::InstallPlan plan = settings.plan ? settings.plan(*executable) : update::install::plan(*executable);
    return phase::Available{std::move(plan), **latest};
}

// The saved package and the private folder it was saved in.
void remove_saved_package(const std::filesystem::path& package) {
    // The overloads with an error code don't throw, so leftovers that can't be deleted never
    // change the outcome of the installation.
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    std::filesystem::remove(package.parent_path(), ignored);  // only when empty
}

// The last phase of one download, the steps before it published on the way.
Phase download_outcome(const UpdateSettings& settings, const update::InstallPlan& plan, const update::Version& version,
                       const std::shared_ptr<SharedPhase>& shared, const ui::Context& ctx) {
    const update::Releases releases = update_releases(settings);
    const update::net::Progress reported = download_progress(shared, version, ctx);
    // Holds references to locals and arguments, which is enough because the downloads below get it
    // while this function is still running.
    const update::net::Progress progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        if (settings.published) settings.published(phase::Downloading{received, total, version});
        reported(received, total);
    };
    // Keeps the plan and version next to the message, since Updates::download needs both to try
    // again.
    auto failed = [&](std::string message) -> Phase { return phase::InstallFailed{plan, std::move(message), version}; };
    return std::visit(base::Overloaded{
                          [&](const update::InstallPlan::Package& package) -> Phase {
                              const auto saved = releases.download_package(version, package.kind, progress);
                              if (!saved) return failed(saved.error());
                              // The hook is told first, then the phase is published, the same
                              // order as for progress and the final outcome.
                              if (settings.published) settings.published(phase::Installing{version});
                              publish(*shared, phase::Installing{version});
                              ctx.request_repaint_after(ui::Duration::zero());
                              const auto installed =
                                  update::package::install_package(package.kind, *saved, settings.tool_folders);
                              // Removed whether or not the installation worked, hence before the
                              // result is looked at; another try downloads the package again.
                              remove_saved_package(*saved);
                              if (!installed) return failed(installed.error());
                              return phase::Installed{version};
                          },
                          [&](const update::InstallPlan::Installer&) -> Phase {
                              const auto saved = releases.download_installer(version, progress);
                              if (!saved) return failed(saved.error());
                              // The saved file stays, as run_installer starts it later from this
                              // path.
                              return phase::InstallerReady{*saved, version};
                          },
                          [&](const update::InstallPlan::Blocked& blocked) -> Phase { return failed(blocked.message); },
                          [&](const auto&) -> Phase {  // Executable or Bundle
                              // Goes from Downloading straight to Installed, without an Installing
                              // phase between. Being generic, this branch would also take any plan
                              // kind added later without its own.
                              const auto entries = releases.download(version, progress);
                              if (!entries) return failed(entries.error());
                              if (auto installed = update::install::install(plan, *entries); !installed)
                                  return failed(installed.error());
                              return phase::Installed{version};
                          },
                      },
                      plan.value);
}

}  // namespace

void run_download(const UpdateSettings& settings, const update::InstallPlan& plan, const update::Version& version,
                  const std::shared_ptr<SharedPhase>& shared, const ui::Context& ctx) {
    Phase outcome = download_outcome(settings, plan, version, shared, ctx);
    // Must stay ahead of the publish, which moves the outcome away.
    if (settings.published) settings.published(outcome);
    publish(*shared, std::move(outcome));
    ctx.request_repaint_after(ui::Duration::zero());
}

bool Updates::download(const ui::Context& ctx) {
    // Works on one copy, so the plan and version belong together even if the shared phase changes
    // meanwhile.
    const Phase now = read_update_status(*phase);
    std::optional<std::pair<update::InstallPlan, update::Version>> from;
    if (const auto* available = std::get_if<phase::Available>(&now))
        from.emplace(available->plan, available->version);
    else if (const auto* failed = std::get_if<phase::InstallFailed>(&now))
        from.emplace(failed->plan, failed->version);
    if (!from || std::holds_alternative<update::InstallPlan::Blocked>(from->first.value)) return false;
    auto [plan, version] = std::move(*from);
    // Published before the worker exists; afterwards it could overwrite the worker's progress or
    // even its outcome. A second call now finds Downloading and returns false.
    publish(*phase, phase::Downloading{0, std::nullopt, version});
    ctx.request_repaint_after(ui::Duration::zero());
    auto spawned = base::spawn_detached("kx-update", base::kDefaultStackBytes,
                                        [settings = settings, plan, version, shared = phase, ctx] {
                                            run_download(settings, plan, version, shared, ctx);
                                        });
    // The worker's closure copied the plan, so it can be moved here. The failure becomes
    // InstallFailed, from which the user can try again.
    if (!spawned)
        publish(*phase,
                phase::InstallFailed{std::move(plan),
                                     fmt::format("Could not start the update worker: {}", spawned.error()), version});
    // Also true when the worker could not be started: the request was accepted and the phase tells
    // the rest.
    return true;
}

std::optional<std::string> Updates::run_installer() const {
    const Phase now = read_update_status(*phase);
    const auto* ready = std::get_if<phase::InstallerReady>(&now);
    if (ready == nullptr) return std::nullopt;
    // The phase is left alone either way, so after a failure the installer can be started again.
    if (auto started = update::msi::run_installer(ready->installer); !started) return started.error();
    return std::nullopt;
}

void run_check(const UpdateSettings& settings, SharedPhase& shared, const ui::Context& ctx) {
    // The outcome is complete before publish takes the lock, so the window can read Checking
    // during the whole network request.
    publish(shared, check_outcome(settings));
    ctx.request_repaint_after(ui::Duration::zero());
}

void Updates::check(const ui::Context& ctx) {
    // A check may follow Available, whose plan is then replaced by the new outcome.
    if (phase_busy(read_update_status(*phase))) return;
    started = true;
    // As with the download, published before the worker starts so that it can't cover the outcome.
    publish(*phase, phase::Checking{});
    ctx.request_repaint_after(ui::Duration::zero());
    auto spawned =
        base::spawn_detached("kx-update", base::kDefaultStackBytes,
                             [settings = settings, shared = phase, ctx] { run_check(settings, *shared, ctx); });
    if (!spawned) publish(*phase, phase::Failed{fmt::format("Could not start the update worker: {}", spawned.error())});
}

std::function<void(std::uint64_t, std::optional<std::uint64_t>)> download_progress(std::shared_ptr<SharedPhase> shared,
                                                                                   update::Version version,
                                                                                   const ui::Context& ctx) {
    // Owns its share of the phase and copies of the version and context, so it doesn't depend on
    // the caller's variables.
    return [shared = std::move(shared), version, ctx](std::uint64_t received, std::optional<std::uint64_t> total) {
        publish(*shared, phase::Downloading{received, total, version});
        ctx.request_repaint_after(ui::Duration::zero());
    };
}

std::optional<Phase> Updates::take_change() {
    Phase now = read_update_status(*phase);
    // Compares whole values, so Downloading at 100 bytes and then at 200 is a change, while a
    // repeated 200 is not. Phases that came and went between two calls are never seen.
    if (shown_ == now) return std::nullopt;
    shown_ = now;
    return now;
}

}  // namespace kx::client::updates
