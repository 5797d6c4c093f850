// The anchors of instant action replays and the preparation that positions
// a re-simulation at the tick where a replay begins.
#include <algorithm>
#include <atomic>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

ActionReplayAnchor::ActionReplayAnchor() = default;
ActionReplayAnchor::~ActionReplayAnchor() = default;

std::expected<std::shared_ptr<const ActionReplayAnchor>, std::string>
NormalHotseatRuntime::capture_action_replay_anchor() const {
    // Passes no anchor to reuse, so the result is a newly allocated one.
    return capture_action_replay_anchor(nullptr);
}

// Copies the match core and the runtime's own input and receipt state, from which `from_anchor`
// can rebuild a runtime at this tick. An error reading the terrain's resource size, or a size
// above the limit, returns before anything is copied; a size equal to the limit passes.
std::expected<std::shared_ptr<const ActionReplayAnchor>, std::string>
NormalHotseatRuntime::capture_action_replay_anchor(std::shared_ptr<const ActionReplayAnchor> reusable) const {
    auto size = preparation::replay_terrain_resources(match_->start());
    if (!size) return std::unexpected(std::move(size.error()));
    if (*size > kAnchorResourceLimit)
        return std::unexpected(std::string("Action replay anchor exceeds its resource-copy limit."));
    // A turn's anchor is copied at every turn change: the last one's planes
    // and tables take the copy when no replay or window holds it. The
    // anchor was made mutable and only ever handed out as const; the fence
    // orders the last holder's reads (on whichever thread) before the writes.
    std::shared_ptr<ActionReplayAnchor> anchor;
    // The caller has to move its pointer in: a reference it keeps makes the count 2, and a new
    // anchor is built instead.
    if (reusable && reusable.use_count() == 1 && reusable->core) {
        std::atomic_thread_fence(std::memory_order_acquire);
        anchor = std::const_pointer_cast<ActionReplayAnchor>(std::move(reusable));
    } else {
        anchor = std::make_shared<ActionReplayAnchor>();
    }
    anchor->start = match_->start_shared();
    // The live planes' key, compared below with the key of the planes the anchor already holds.
    const engine::PlanesKey planes = engine::PlanesKey::of(core());
    if (!anchor->core) {
        anchor->core = engine::copy_match_core(core());
    } else if (anchor->planes == planes) {
        // Turns often end with the landscape as the anchor last saw it.
        KX_DCHECK(anchor->core->terrain.mask_bits == core().terrain.mask_bits &&
                      anchor->core->terrain.material == core().terrain.material &&
                      anchor->core->terrain.indexed == core().terrain.indexed,
                  "a landscape revision keeps its planes' bytes");
        // Equal keys mean the anchor's terrain is already right, so everything but the terrain is
        // written.
        engine::copy_match_core_but_terrain_into(core(), *anchor->core);
    } else {
        engine::copy_match_core_into(core(), *anchor->core);
    }
    // Stored after the comparison above. Set earlier, it would equal the live key each time and
    // leave an old terrain in a reused anchor.
    anchor->planes = planes;
    anchor->presentation = presentation_state_;
    anchor->tick = reads::tick(core());
    anchor->owner = input_owner_;
    anchor->receipt = next_receipt_;
    anchor->last_input_ordinal = last_input_ordinal_;
    anchor->held = held_;
    anchor->paused = paused_;
    anchor->menu_state = menu_state_;
    // Commands queued at the capture travel with the anchor, and `from_anchor` queues them again.
    // The history beside them is what `anchored_execution` later matches against the log.
    anchor->pending = queue_;
    anchor->history = history_;
    anchor->accepted_count = accepted_count_;
    anchor->last_accepted = last_accepted_;
    return anchor;
}

// True when no input is in flight: the queue holds nothing but release-all commands, no direction
// or key is held, and the active slot's motion is neither 1 nor 2. Without an active slot the
// motion test is skipped.
bool NormalHotseatRuntime::action_replay_available() const {
    for (const AcceptedMatchCommand& pending : queue_)
        if (!input_value(pending.command, input_kind::kReleaseAll)) return false;
    // At its maximum the counter has no next receipt to move on to.
    if (next_receipt_ == std::numeric_limits<std::uint64_t>::max()) return false;
    if (held_.direction != 0) return false;
    for (const std::uint8_t key : held_.held)
        if (key != 0) return false;
    if (const auto slot = reads::active_slot(core())) {
        const std::uint8_t motion = core().controls.slots[*slot].mobility.phase;
        if (motion == 1 || motion == 2) return false;
    }
    return true;
}

// Takes the anchor at the first fire input of an action and keeps it until a release-all. Later
// fire inputs in between leave it alone, so it marks where the action began.
void NormalHotseatRuntime::update_action_anchor(const HotseatAction& command) {
    const auto slot = reads::active_slot(core());
    // In this pose a fire button press does not start an action, while shortcut 18 does; outside
    // it the roles swap. `action::Fire` and the fire key count in either. The button is pressed
    // when its lowest bit is set: 3 counts, 2 does not.
    const bool rope_pose = slot && reads::pose_in(core(), *slot, 120, 122);
    const auto fire_button = input_value(command, input_kind::kFireButton);
    const bool fire = std::holds_alternative<action::Fire>(command) ||
                      (fire_button && (*fire_button & 1u) != 0 && !rope_pose) ||
                      (input_value(command, input_kind::kShortcut) == 18 && rope_pose) ||
                      input_value(command, input_kind::kKeyDown) == key::kFire;
    if (fire && !action_started_) {
        // Set even without a recorder or when the capture fails. The anchor is then null, and no
        // new capture is tried before the next release-all.
        action_started_ = true;
        if (recorder_) {
            auto anchor = capture_action_replay_anchor();
            action_anchor_ = anchor ? std::move(*anchor) : nullptr;
        }
    } else if (input_value(command, input_kind::kReleaseAll) && action_started_) {
        action_started_ = false;
        action_anchor_.reset();
    }
}

// Builds a runtime that stands at the anchor's tick. The core is copied rather than taken, so the
// anchor stays unchanged and can serve further replays.
std::expected<std::unique_ptr<NormalHotseatRuntime>, std::string> NormalHotseatRuntime::from_anchor(
    const ActionReplayAnchor& anchor, RuntimeServices services, const preparation::SceneLayers* reusable) {
    auto match = std::make_unique<preparation::EngineMatchRuntime>(anchor.start, engine::copy_match_core(*anchor.core));
    // The replayed runtime gets neither the recorder nor the cue binding, whatever the caller
    // passed.
    services.recorder.reset();
    services.cue_binding.reset();
    auto built = new_reusing(std::move(match), anchor.start->resources, std::move(services), reusable);
    if (!built) return std::unexpected(std::move(built.error()));
    NormalHotseatRuntime& rt = **built;
    // These fields replace what construction set up. The tick is not among them, since it comes
    // with the copied core.
    rt.input_owner_ = anchor.owner;
    rt.next_receipt_ = anchor.receipt;
    rt.last_input_ordinal_ = anchor.last_input_ordinal;
    rt.held_ = anchor.held;
    rt.paused_ = anchor.paused;
    rt.menu_state_ = anchor.menu_state;
    rt.queue_ = anchor.pending;
    rt.history_ = anchor.history;
    rt.accepted_count_ = anchor.accepted_count;
    rt.last_accepted_ = anchor.last_accepted;
    rt.presentation_state_ = anchor.presentation;
    rt.demo_limit_seconds_ = 0;
    rt.focused_ = true;
    rt.recorded_playback_ = true;
    return built;
}

namespace {

// "Action replay differs at tick 120 (Some("runtime.epoch"))", or None when
// no named field holds the byte.
std::string differs_text(const ReplayDivergence& d) {
    return fmt::format("Action replay differs at tick {} ({}).", d.tick,
                       d.field ? fmt::format("Some(\"{}\")", *d.field) : std::string("None"));
}

// Starts from the match's beginning. `job.bytes` wins over `log`, which may be null only when
// bytes are given.
std::expected<ReplayExecution, std::string> fresh_execution(const ActionReplayPreparation& job,
                                                            const kx::replay::ReplayLog* log) {
    auto built = NormalHotseatRuntime::new_reusing(std::make_unique<preparation::EngineMatchRuntime>(job.start),
                                                   job.start->resources, {}, job.layers.get());
    if (!built) return std::unexpected(std::move(built.error()));
    if (job.bytes) {
        // Decoding needs the header of the match just built, hence the runtime comes first.
        auto header = replay::replay_header(replay::replay_match((*built)->match()));
        if (!header) return std::unexpected(std::move(header.error()));
        auto decoded = decode_replay_execution(*job.bytes, *header);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return check_replay_identity(std::move(*built), std::move(*decoded));
    }
    return check_replay_identity(std::move(*built), *log);
}

// Starts at the anchor's tick and moves both log cursors there. The job's anchor and log must be
// non-null, which `action_replay_preparer` checks.
std::expected<ReplayExecution, std::string> anchored_execution(const ActionReplayPreparation& job) {
    const ActionReplayAnchor& anchor = *job.anchor;
    auto built = NormalHotseatRuntime::from_anchor(anchor, {}, job.layers.get());
    if (!built) return std::unexpected(std::move(built.error()));
    auto execution = check_replay_identity(std::move(*built), *job.log);
    if (!execution) return execution;
    const std::vector<kx::replay::AcceptedCommand>& commands = execution->log.commands;
    const std::size_t n = anchor.history.size();
    // The log must begin with the anchor's history, compared by tick and receipt. With 3 commands
    // in the history and 5 in the log, the first 3 must agree and the cursor becomes 3; a log of 2
    // fails before any is read. An empty history matches any log.
    bool prefix = commands.size() >= n;
    for (std::size_t i = 0; prefix && i < n; ++i)
        prefix = commands[i].tick == anchor.history[i].tick && commands[i].receipt == anchor.history[i].receipt;
    if (!prefix) return std::unexpected(std::string("Replay anchor has no matching accepted prefix."));
    execution->command_cursor = n;
    const auto& snapshots = execution->log.snapshots;
    // The first snapshot at or after the anchor's tick, which needs the snapshots in tick order.
    // With snapshots at 100, 200 and 300, an anchor at 200 gives 1, one at 250 gives 2 and one at
    // 301 gives 3, the end.
    execution->snapshot_cursor = static_cast<std::size_t>(
        std::lower_bound(snapshots.begin(), snapshots.end(), anchor.tick,
                         [](const kx::replay::Snapshot& s, std::uint64_t tick) { return s.tick < tick; }) -
        snapshots.begin());
    return execution;
}

}  // namespace

// Returns nothing when cancelled, an error when the replay can't be built or diverges, and
// otherwise the execution run toward `target_tick`.
std::optional<std::expected<ReplayExecution, std::string>> action_replay_preparer(const ActionReplayPreparation& job) {
    const auto cancelled = [&] { return job.cancel && job.cancel->load(std::memory_order_acquire); };
    if (cancelled()) return std::nullopt;
    // The anchor is used when the log it belongs to is still alive and is the very object the job
    // holds; an equal copy does not count. Otherwise the replay runs from the start.
    const auto anchor_log = job.anchor_log.lock();
    std::expected<ReplayExecution, std::string> execution =
        job.bytes                                                        ? fresh_execution(job, nullptr)
        : job.anchor && job.log && anchor_log && anchor_log == job.log ? anchored_execution(job)
        : job.log                                                        ? fresh_execution(job, job.log.get())
                  : std::unexpected(std::string("Replay has no final snapshot."));
    if (!execution) return std::expected<ReplayExecution, std::string>(std::move(execution));
    ReplayExecution& e = *execution;
    const auto step = [&]() -> std::expected<void, std::string> {
        KX_TRY(run_replay_range(e, job.target_tick));
        // Progress is published before the divergence check, so a diverging step still reports the
        // tick it reached.
        if (job.progress) job.progress->store(e.runtime->committed_tick(), std::memory_order_release);
        if (e.diverged) return std::unexpected(differs_text(*e.diverged));
        return {};
    };
    // Runs at least one step, even when an anchor already stands at the target. Cancellation is
    // looked at between steps, not within one.
    do {
        if (cancelled()) return std::nullopt;
        if (auto stepped = step(); !stepped) return std::unexpected(std::move(stepped.error()));
    } while (e.running() && e.runtime->committed_tick() < job.target_tick);
    // One more step once the loop has ended; a divergence it finds still fails the preparation.
    if (auto stepped = step(); !stepped) return std::unexpected(std::move(stepped.error()));
    // A cancel that came during the last step discards the finished execution.
    if (cancelled()) return std::nullopt;
    return execution;
}

}  // namespace kx::client::hotseat_match::runtime
