// The preparation's cancel flag and stage: the worker's while a job runs,
// else the ones kept beside it.
#include "kx/client/setup/match_slots.hpp"

#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

namespace kx::client::desktop {

bool MatchPreparation::cancel_requested() const { return job ? job->cancel_requested() : local_cancel; }

void MatchPreparation::request_cancel() {
    if (job) job->cancel();
    local_cancel = true;
}

std::uint8_t MatchPreparation::stage() const { return job ? static_cast<std::uint8_t>(job->stage()) : local_stage; }

}  // namespace kx::client::desktop
