// The action-replay window of a local match: after every tick it watches the
// engine's report for an action worth an instant replay. A window opens when
// the turn's kelbo causes hits, counts what the action did, and at the
// action's completion records it for capture and decides, by the match's
// automatic-replay policy, whether it qualifies for an automatic replay.
// The window is pure bookkeeping; the runtime captures the completed action.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace kx::replay {
struct ReplayLog;
}
namespace kx::client::hotseat_match::engine {
struct TickOutcome;
}

namespace kx::client::hotseat_match::runtime {

struct ActionReplayAnchor;

inline constexpr std::uint64_t kReplayWindowTicks = 3'000;
inline constexpr std::uint64_t kMarkerTimeoutTicks = 1'000;
inline constexpr std::uint64_t kCaptureTickLimit = 1'000'000;
inline constexpr std::string_view kOutsideReplayWindow = "The completed action is outside the bounded replay window.";

// When an action is replayed on its own: mode 1 automatic replays on, 0 off,
// 2 off until match preparation stores the setup's replay-options word.
struct ReplayPolicy {
    std::uint8_t mode = 2;
    std::uint16_t sum_limit = 0;
    std::uint8_t count_limit = 0;
    bool extra = false;  // any damage qualifies, whatever the action's kind

    // The options word: the sum limit in bits 0-15, the count limit in bits
    // 16-23, automatic replays in bit 24.
    static ReplayPolicy from_options(std::uint32_t word);
    bool operator==(const ReplayPolicy&) const = default;
};

// The match as the window reads it after a tick, besides the report.
struct WindowTick {
    std::uint64_t serial = 0;  // the engine's tick count after the tick
    bool kelbo_busy = false;   // the active kelbo is charging, in prefire or in a busy pose
    std::uint8_t turn_phase = 0;
};

// What a completion left: the count and sum at that point.
struct CompletedCount {
    std::uint32_t count = 0;
    std::int32_t sum = 0;
    bool operator==(const CompletedCount&) const = default;
};

class ActionReplayWindow {
public:
    enum class State : std::uint8_t { Open = 0, Counting = 1, Idle = 2 };

    // One successful tick; true when an action completed and is to be captured.
    bool step(const engine::TickOutcome& report, const WindowTick& tick, const ReplayPolicy& policy);
    // The base-visit command of a replayed visit: a release with nothing
    // marked closes the window, a fire opens an idle one at `tick`.
    void base_visit_release();
    void base_visit_fire(std::uint64_t tick);

    State state() const { return state_; }
    std::uint64_t first_tick() const { return first_tick_; }
    std::uint64_t marker_tick() const { return marker_tick_; }
    std::uint8_t owner_team() const { return owner_team_; }
    std::uint8_t owner_kelbo() const { return owner_kelbo_; }
    std::uint32_t count() const { return count_; }
    std::int32_t sum() const { return sum_; }
    bool marked() const { return marked_; }
    // The last completion's count and sum; none before the first.
    const std::optional<CompletedCount>& completed() const { return completed_; }
    // The last completion qualified for an automatic replay; read and cleared
    // by the action-replay runtime, and cleared by a capture that fails.
    bool qualified() const { return qualified_; }
    void clear_qualified() { qualified_ = false; }

private:
    bool owned() const { return owner_team_ != 0 && owner_kelbo_ != 0; }
    void to_idle();
    bool complete(std::uint64_t serial, std::uint8_t kind, const ReplayPolicy& policy);

    State state_ = State::Idle;
    std::uint64_t first_tick_ = 0;
    std::uint64_t marker_tick_ = 0;
    std::uint8_t owner_team_ = 0;
    std::uint8_t owner_kelbo_ = 0;
    std::uint32_t count_ = 0;
    std::int32_t sum_ = 0;
    bool marked_ = false;
    std::optional<CompletedCount> completed_;
    bool qualified_ = false;
};

// The last completed action as the runtime keeps it for a replay: the log of
// the match up to the action's end, whose snapshots start at the window, the
// window's first and last tick, and the anchor the replay may start from
// (with the log it belongs to). Shared and never changed; a new capture
// replaces it.
struct CompletedActionReplay {
    std::shared_ptr<const kx::replay::ReplayLog> log;
    std::uint64_t first_tick = 0;
    std::uint64_t last_tick = 0;
    std::uint64_t cursor = 0;
    std::shared_ptr<const ActionReplayAnchor> anchor;
    std::weak_ptr<const kx::replay::ReplayLog> anchor_log;
};

}  // namespace kx::client::hotseat_match::runtime
