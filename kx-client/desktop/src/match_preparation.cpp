// The shell's side of a local match: starting the preparation worker over the
// shell's cache and polling it once a tick, installing the running match.
#include <memory>
#include <string>
#include <utility>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"

namespace kx::client::desktop {

namespace preparation = hotseat_match::preparation;
namespace runtime = hotseat_match::runtime;

std::expected<void, std::string> DesktopShell::start_match_preparation(preparation::WorkerInputs inputs,
                                                                       std::optional<ControlOwner> owner) {
    if (active_match || match_preparation)
        return std::unexpected(std::string("Return to setup before starting another match."));
    if (!inputs.directory) inputs.directory = data_directory;
    if (!inputs.builder) inputs.builder = std::make_shared<runtime::EngineRuntimeBuilder>();
    if (!preparation_cache) preparation_cache = std::make_shared<preparation::MatchPreparationCache>();
    auto job = preparation_cache->spawn(std::move(inputs));
    if (!job) return std::unexpected(std::move(job.error()));
    MatchPreparation running;
    running.job = std::make_shared<preparation::PreparationJob>(std::move(*job));
    running.owner = owner;
    match_preparation = std::move(running);
    return {};
}

void DesktopShell::poll_match_preparation() {
    if (!match_preparation || !match_preparation->job) return;
    auto polled = match_preparation->job->poll();
    auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled);
    if (outcome == nullptr) return;
    MatchPreparation finished = std::move(*match_preparation);
    match_preparation.reset();
    if (*outcome) {
        active_match = ActiveMatch{install_local_match(std::move((*outcome)->runtime)), ++match_sessions, false};
        // The start names no activation value of its own yet: the session stands for it.
        prepare_match_music({active_match->session, active_match->session, false}, *active_match->runtime);
        return;
    }
    // A cancelled preparation already said so; any other text goes back to
    // the control that started it, and the selections stay as they were.
    if (!finished.local_cancel) {
        finished.status = std::move(outcome->error());
        setup_notice = finished.status;
    }
    if (finished.owner) services->claim_results_control(*this, *finished.owner, finished.status);
}

}  // namespace kx::client::desktop
