// The shell's side of a local match: starting the preparation worker over the
// shell's cache, polling it once a tick, and the running match it installs,
// whose engine ticks follow the frame clock at 50 a second.
#include "kx/client/desktop/local_match.hpp"

#include <cmath>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"

namespace kx::client::desktop {

namespace preparation = hotseat_match::preparation;

namespace {

constexpr double kTickSeconds = 0.02;
// A frame that comes late runs at most this many ticks; the rest is dropped,
// so a stalled window does not make the match race afterwards.
constexpr std::uint32_t kMaxTicksPerFrame = 10;

}  // namespace

LocalHotseatRuntime::LocalHotseatRuntime(std::unique_ptr<preparation::PreparedRuntime> runtime)
    : runtime_(std::move(runtime)), engine_(dynamic_cast<preparation::EngineMatchRuntime*>(runtime_.get())) {
    if (engine_ == nullptr) return;
    auto cache = hotseat_match::replay::ReplayCache::create(hotseat_match::replay::replay_match(*engine_));
    if (cache)
        replay_cache_ = std::move(*cache);
    else
        replay_failure_ = std::move(cache.error());
}

void LocalHotseatRuntime::take_snapshot() {
    if (!replay_cache_) return;
    auto header = replay_cache_->cached_replay_header(hotseat_match::replay::replay_match(*engine_));
    if (!header && !replay_failure_) replay_failure_ = std::move(header.error());
}

LocalHotseatRuntime::~LocalHotseatRuntime() = default;

std::expected<void, std::string> LocalHotseatRuntime::run_due_ticks(double now) {
    if (engine_ == nullptr) return {};
    if (!last_) {
        last_ = now;
        return {};
    }
    owed_ += std::max(0.0, now - *last_);
    last_ = now;
    const double due = std::floor(owed_ / kTickSeconds + 1e-9);
    owed_ = std::max(0.0, owed_ - due * kTickSeconds);
    const auto ticks = static_cast<std::uint32_t>(std::min<double>(due, kMaxTicksPerFrame));
    for (std::uint32_t t = 0; t < ticks && !engine_->over(); ++t) {
        if (auto ran = engine_->tick(); !ran) return std::unexpected(std::move(ran.error()));
        if (++ticks_run_ % kSnapshotInterval == 0) take_snapshot();
    }
    return {};
}

bool LocalHotseatRuntime::cheat_words_accepted() const { return engine_ != nullptr && engine_->core().cheats_allowed; }

// A cheat word is marked for the next tick; a refusal is the text shown.
std::optional<std::string> LocalHotseatRuntime::action(const MatchAction& action) {
    if (engine_ == nullptr || action.kind != MatchAction::Kind::CheatWord) return std::nullopt;
    if (action.value < 1 || action.value > 7) return std::nullopt;
    auto applied = engine_->apply_cheat_word(static_cast<std::uint8_t>(action.value));
    if (!applied) return std::move(applied.error());
    return std::nullopt;
}

bool MatchPreparation::cancel_requested() const { return job ? job->cancel_requested() : local_cancel; }

void MatchPreparation::request_cancel() {
    if (job) job->cancel();
    local_cancel = true;
}

std::uint8_t MatchPreparation::stage() const { return job ? static_cast<std::uint8_t>(job->stage()) : local_stage; }

std::expected<void, std::string> DesktopShell::start_match_preparation(preparation::WorkerInputs inputs,
                                                                       std::optional<ControlOwner> owner) {
    if (active_match || match_preparation)
        return std::unexpected(std::string("Return to setup before starting another match."));
    if (!inputs.directory) inputs.directory = data_directory;
    if (!inputs.builder) inputs.builder = std::make_shared<preparation::EngineRuntimeBuilder>();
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
        active_match =
            ActiveMatch{std::make_unique<LocalHotseatRuntime>(std::move((*outcome)->runtime)), ++match_sessions, false};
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
