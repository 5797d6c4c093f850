// The check worker and its start.
#include "kx/client/updates/updates.hpp"

#include <fmt/format.h>

#include "kx/base/named_thread.hpp"
#include "kx/ui/context.hpp"
#include "kx/update/current_exe.hpp"
#include "kx/update/install.hpp"
#include "kx/update/releases.hpp"

namespace kx::client::updates {

namespace {

// The outcome of one check, before it is published.
Phase check_outcome(const UpdateSettings& settings) {
    const auto executable = settings.executable ? settings.executable() : update::current_exe();
    if (!executable) return phase::Failed{executable.error()};
    if (update::install::developer_build(*executable))
        return phase::Failed{std::string(update::install::kDevelopmentBuild)};
    update::install::clean_previous(*executable);
    const std::optional<update::Version> running = update::Version::parse(settings.version);
    update::Releases releases = update::Releases::create(settings.site, settings.repository, settings.version);
    releases.trust_anchors = settings.trust_anchors;
    releases.timeouts = settings.timeouts;
    const auto latest = releases.latest();
    if (!latest) return phase::Failed{latest.error()};
    if (!*latest || (running && **latest <= *running)) return phase::UpToDate{};
    update::InstallPlan plan = settings.plan ? settings.plan(*executable) : update::install::plan(*executable);
    return phase::Available{std::move(plan), **latest};
}

}  // namespace

void run_check(const UpdateSettings& settings, SharedPhase& shared, const ui::Context& ctx) {
    publish(shared, check_outcome(settings));
    ctx.request_repaint_after(ui::Duration::zero());
}

void Updates::check(const ui::Context& ctx) {
    if (phase_busy(read_update_status(*phase))) return;
    started = true;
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
    return [shared = std::move(shared), version, ctx](std::uint64_t received, std::optional<std::uint64_t> total) {
        publish(*shared, phase::Downloading{received, total, version});
        ctx.request_repaint_after(ui::Duration::zero());
    };
}

std::optional<Phase> Updates::take_change() {
    Phase now = read_update_status(*phase);
    if (shown_ == now) return std::nullopt;
    shown_ = now;
    return now;
}

}  // namespace kx::client::updates
