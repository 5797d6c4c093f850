// The action-replay window's step over a tick's report, and the runtime's
// capture of the completed action it marks: the match's log up to the
// action's end with a final snapshot, kept for the action-replay runtime.
#include "kx/client/hotseat_match/runtime/action_replay_window.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/replay/replay_log.hpp"

#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

constexpr std::uint32_t kMarkerEvent = 1061;
constexpr std::uint32_t kBusyEvent = 1060;

bool holds(const std::vector<std::uint32_t>& events, std::uint32_t code) {
    return std::find(events.begin(), events.end(), code) != events.end();
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

ReplayPolicy ReplayPolicy::from_options(std::uint32_t word) {
    ReplayPolicy p;
    p.sum_limit = static_cast<std::uint16_t>(word & 0xffffu);
    p.count_limit = static_cast<std::uint8_t>((word >> 16) & 0xffu);
    p.mode = (word & (1u << 24)) != 0 ? 1 : 0;
    return p;
}

void ActionReplayWindow::to_idle() {
    state_ = State::Idle;
    marked_ = false;
}

void ActionReplayWindow::base_visit_release() {
    if (!marked_) to_idle();
}

void ActionReplayWindow::base_visit_fire(std::uint64_t tick) {
    if (state_ != State::Idle) return;
    state_ = State::Open;
    first_tick_ = tick;
}

// A completion inside the bounded window is recorded and may qualify; one
// outside it is still handed to the capture, which refuses it with its text.
bool ActionReplayWindow::complete(std::uint64_t serial, std::uint8_t kind, const ReplayPolicy& policy) {
    if (state_ == State::Idle || !marked_) return false;
    if (first_tick_ >= serial || serial - first_tick_ > kReplayWindowTicks) return true;
    completed_ = CompletedCount{count_, sum_};
    const bool rule = sum_ >= static_cast<std::int32_t>(policy.sum_limit) || count_ >= policy.count_limit ||
                      (sum_ > 0 && (kind <= 1 || policy.extra));
    qualified_ = policy.mode == 1 && rule;
    if (policy.mode == 2 || rule) to_idle();
    return true;
}

bool ActionReplayWindow::step(const engine::TickOutcome& report, const WindowTick& tick, const ReplayPolicy& policy) {
    const std::uint64_t s = tick.serial;
    const bool hits = !report.hits.empty();
    // Open: hits of an owned turn.
    if (state_ == State::Idle && hits && owned()) {
        state_ = State::Open;
        first_tick_ = s == 0 ? 0 : s - 1;
    }
    // Mark and count.
    const bool evidence = !report.markers.empty() || holds(report.events, kMarkerEvent);
    if (evidence || hits) marked_ = true;
    if (state_ == State::Open &&
        (evidence || (hits && (tick.kelbo_busy || holds(report.events, kBusyEvent))))) {
        state_ = State::Counting;
        marker_tick_ = s;
    }
    if (state_ == State::Counting && s > marker_tick_ && s - marker_tick_ > kMarkerTimeoutTicks) to_idle();

    // Fold the hits; the positions take effect before the hit at them.
    bool capture = false;
    for (std::size_t p = 0; p <= report.hits.size(); ++p) {
        if (report.completion == p) capture = complete(s, report.kind, policy) || capture;
        if (report.reset == p) count_ = 0, sum_ = 0;
        for (const engine::TickTurnStart& turn : report.new_turns)
            if (turn.position == p) owner_team_ = turn.team, owner_kelbo_ = turn.kelbo;
        if (report.owner_clear == p) owner_team_ = 0, owner_kelbo_ = 0;
        if (p == report.hits.size()) break;
        const engine::TickHit& hit = report.hits[p];
        if (!owned() || !hit.counted) continue;
        sum_ = wrapping_add(sum_, hit.value);
        if (!hit.excluded) ++count_;
    }

    // A new turn gives the window its owner; a frozen match closes it.
    if (report.turn_event == 1) {
        owner_team_ = report.turn_team;
        owner_kelbo_ = report.turn_kelbo;
        count_ = 0;
        sum_ = 0;
        to_idle();
    } else if (tick.turn_phase == sim::turn_phase::kMatchOver) {
        to_idle();
    }
    return capture;
}

// ---- the runtime's side ----

void NormalHotseatRuntime::store_replay_options(std::uint32_t word) { policy_ = ReplayPolicy::from_options(word); }

bool NormalHotseatRuntime::active_kelbo_busy() const {
    const engine::MatchCore& c = core();
    const auto slot = reads::active_slot(c);
    if (!slot) return false;
    const std::uint8_t shot = c.controls.slots[*slot].shot_phase;
    if (shot == 1 || shot == 2) return true;
    if (c.state.turn.active_owner == 0 || !reads::occupied(c, *slot)) return false;
    const std::uint32_t pose = reads::pose(c, *slot);
    return pose == 125 || pose == 126 || (pose >= 129 && pose <= 131);
}

bool NormalHotseatRuntime::step_action_window(const engine::TickOutcome& report) {
    const bool capture =
        window_.step(report, WindowTick{reads::tick(core()), active_kelbo_busy(), reads::phase(core())}, policy_);
    return capture && recorder_ && capture_completed_action();
}

bool NormalHotseatRuntime::drop_completed_action(std::string text) {
    completed_action_.reset();
    window_.clear_qualified();
    completed_action_error_ = std::move(text);
    return false;
}

bool NormalHotseatRuntime::capture_completed_action() {
    const std::uint64_t first = window_.first_tick();
    const std::uint64_t last = reads::tick(core());
    if (last > kCaptureTickLimit || last <= first || last - first > kReplayWindowTicks)
        return drop_completed_action(std::string(kOutsideReplayWindow));
    if (recording_failed(true)) return drop_completed_action(*replay_error_);
    const kx::replay::ReplayLog* recorded = recorder_->kept_log();
    if (recorded == nullptr) return drop_completed_action("The replay is invalid or incompatible: no replay log is kept.");
    // Through the recorder's header cache: the same bytes, without naming
    // every field or hashing the configuration and resources again.
    auto snapshot = encode_snapshot(recorder_->replay_cache());
    if (!snapshot) return drop_completed_action(std::move(snapshot.error()));

    // Every command from the match's start, so that an anchor's history is a
    // prefix of the log; the snapshots from the window's first tick on.
    std::vector<kx::replay::Snapshot> snapshots;
    for (const kx::replay::Snapshot& s : recorded->snapshots)
        if (s.tick >= first && s.tick < last) snapshots.push_back(s);
    snapshots.push_back({last, std::move(snapshot->bytes)});
    auto log = kx::replay::ReplayLog::create(recorded->header, recorded->commands, std::move(snapshots),
                                             kx::replay::ReplayLimits::caps());
    if (!log) return drop_completed_action("The replay is invalid or incompatible: " + log.error().to_string());

    auto action = std::make_shared<CompletedActionReplay>();
    action->log = std::make_shared<const kx::replay::ReplayLog>(std::move(*log));
    action->first_tick = first;
    action->last_tick = last;
    // The action's anchor when it was taken at or before the window opened,
    // else the turn's: either holds a prefix of the log's commands.
    for (const auto* anchor : {&action_anchor_, &turn_anchor_})
        if (*anchor && (*anchor)->tick <= first) {
            action->anchor = *anchor;
            break;
        }
    action->anchor_log = action->log;
    completed_action_ = std::move(action);
    completed_action_error_.reset();
    return true;
}

}  // namespace kx::client::hotseat_match::runtime
