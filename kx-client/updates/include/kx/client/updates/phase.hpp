// The updater's shared state: one `Phase` value behind one mutex, replaced
// whole by the update workers and read whole by the main thread. A poisoned
// lock reads as Idle and drops what is published.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kx/base/poison_mutex.hpp"
#include "kx/update/install.hpp"
#include "kx/update/version.hpp"

namespace kx::client::desktop {
struct UpdateStatus;
}

namespace kx::client::updates {

namespace phase {
// No check has run since the program started.
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
};
struct UpToDate {
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
};
// A newer release exists; the plan says how it would install.
struct Available {
    update::InstallPlan plan;
    update::Version version;
    friend bool operator==(const Available&, const Available&) = default;
};
struct Downloading {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    update::Version version;
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Installing {
    update::Version version;
    friend bool operator==(const Installing&, const Installing&) = default;
};
// In place; it takes effect at the next start.
struct Installed {
    update::Version version;
    friend bool operator==(const Installed&, const Installed&) = default;
};
struct InstallerReady {
    std::filesystem::path installer;
    update::Version version;
    friend bool operator==(const InstallerReady&, const InstallerReady&) = default;
};
// The plan comes back so that the download can be started anew from it.
struct InstallFailed {
    update::InstallPlan plan;
    std::string message;
    update::Version version;
    friend bool operator==(const InstallFailed&, const InstallFailed&) = default;
};
}  // namespace phase

using Phase =
    std::variant<phase::Idle, phase::Checking, phase::UpToDate, phase::Failed, phase::Available, phase::Downloading,
                 phase::Installing, phase::Installed, phase::InstallerReady, phase::InstallFailed>;
using SharedPhase = base::PoisonMutex<Phase>;

// A copy of the held phase; Idle when the lock is poisoned.
Phase read_update_status(SharedPhase& shared);
// Replaces the held phase; dropped when the lock is poisoned.
void publish(SharedPhase& shared, Phase phase);

// A check, download or installation runs, or the result is final for this
// run: no new check may start.
bool phase_busy(const Phase& phase);

// The phase as the status line, hub label and update dialog read it.
desktop::UpdateStatus status_of(const Phase& phase);

}  // namespace kx::client::updates
