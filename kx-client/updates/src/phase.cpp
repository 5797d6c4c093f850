// Reading, replacing and showing the shared update phase.
#include "kx/client/updates/phase.hpp"

#include "kx/base/overloaded.hpp"
#include "kx/client/menu_kit/update_status.hpp"

namespace kx::client::updates {

// Copies the shared phase out, puts a new one in its place, and turns a phase into the flat status
// that the window shows. Readers get their own copy, made while the guard is still held, so nobody
// keeps a reference into the shared value.
Phase read_update_status(SharedPhase& shared) {
    if (auto guard = shared.lock()) return **guard;
    return phase::Idle{};
}

// The phase is taken by value and moved in, so any copying is done before the lock is taken.
void publish(SharedPhase& shared, Phase phase) {
    if (auto guard = shared.lock()) **guard = std::move(phase);
}

// Installed and InstallerReady count as busy although nothing runs: a new check would overwrite
// them, and with InstallerReady the path of the saved installer. Failed, Available and
// InstallFailed let a check start.
bool phase_busy(const Phase& phase) {
    return std::holds_alternative<phase::Checking>(phase) || std::holds_alternative<phase::Downloading>(phase) ||
           std::holds_alternative<phase::Installing>(phase) || std::holds_alternative<phase::Installed>(phase) ||
           std::holds_alternative<phase::InstallerReady>(phase);
}

desktop::UpdateStatus status_of(const Phase& phase) {
    using Kind = desktop::UpdateStatus::Kind;
    // There is no catch-all, so a phase added to the variant fails to compile until it is given a
    // status here.
    return std::visit(
        base::Overloaded{
            [](const phase::Idle&) {
                return desktop::UpdateStatus{Kind::Idle, {}};
            },
            [](const phase::Checking&) {
                return desktop::UpdateStatus{Kind::Checking, {}};
            },
            [](const phase::UpToDate&) {
                return desktop::UpdateStatus{Kind::UpToDate, {}};
            },
            [](const phase::Failed& p) {
                return desktop::UpdateStatus{Kind::Failed, p.message};
            },
            [](const phase::Available& p) {
                // A blocked plan still shows as Available with its version; the message tells why
                // it can't be installed from here.
                const auto* blocked = std::get_if<update::InstallPlan::Blocked>(&p.plan.value);
                return desktop::UpdateStatus{Kind::Available, p.version.to_string(), 0, std::nullopt,
                                             blocked ? blocked->message : ""};
            },
            [](const phase::Downloading& p) {
                return desktop::UpdateStatus{Kind::Downloading, p.version.to_string(), p.received, p.total};
            },
            [](const phase::Installing& p) {
                return desktop::UpdateStatus{Kind::Installing, p.version.to_string()};
            },
            [](const phase::Installed& p) {
                return desktop::UpdateStatus{Kind::Installed, p.version.to_string()};
            },
            [](const phase::InstallerReady& p) {
                return desktop::UpdateStatus{Kind::InstallerReady, p.version.to_string()};
            },
            [](const phase::InstallFailed& p) {
                // Shown like a failed check. The plan and version for another try stay in the
                // phase, where Updates::download reads them.
                return desktop::UpdateStatus{Kind::Failed, p.message};
            },
        },
        phase);
}

}  // namespace kx::client::updates
