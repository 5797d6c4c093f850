// What the action-replay runtime reads and sets of a live match: the rule
// that lets a player ask for a replay of the action under way, that
// action's settled end, the cover the scene goes under while a replay
// opens, the frame clock's re-base after a frozen stretch, and the camera
// and display settings a replay is seen through.
#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/frame_clock.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

constexpr std::int32_t kCovered = 65536;
constexpr std::int32_t kCoverStep = 1966;

}  // namespace

// A match that keeps its replay log can replay the action under way on
// request; the setup's automatic-replay switch governs only the replays
// that start by themselves (the replay window's policy).
std::optional<bool> NormalHotseatRuntime::replay_rule() const {
    if (replay_rule_override_) return *replay_rule_override_;
    if (!recorder_) return std::nullopt;
    return true;
}

std::uint32_t NormalHotseatRuntime::current_action_state() const {
    return turn_anchor_ && reads::active(core()) && !reads::decided(core()) ? 1u : 2u;
}

std::uint32_t NormalHotseatRuntime::action_start_tick() const {
    return turn_anchor_ ? static_cast<std::uint32_t>(turn_anchor_->tick) : 0u;
}

// The requested action ends at its capture, or at its turn's end when it
// left nothing to capture.
bool NormalHotseatRuntime::settle_requested_action() {
    if (!replay_requested_ || !(last_tick_.captured || last_tick_.turn_changed)) return false;
    replay_requested_ = false;
    settled_start_ = true;
    settled_boundary_ = committed_tick();
    settled_action_ = last_tick_.captured ? completed_action_ : nullptr;
    return true;
}

bool NormalHotseatRuntime::settled_boundary_held() const {
    for (const AcceptedMatchCommand& queued : queue_) {
        const auto* pause = std::get_if<action::Pause>(&queued.command);
        if (pause == nullptr || pause->paused == 0) return false;
    }
    return settled_boundary_ && *settled_boundary_ == committed_tick();
}

std::expected<std::uint32_t, std::string> NormalHotseatRuntime::outer_presentation_counter() const {
    if (presentation_state_.diagnostic) return std::unexpected(std::string(*presentation_state_.diagnostic));
    return presentation_state_.outer_counter;
}

void NormalHotseatRuntime::advance_replay_transition(Nanos elapsed) {
    step_replay_transition(presentation::accumulate_fixed_steps(transition_accumulator_, elapsed));
}

void NormalHotseatRuntime::advance_crowd(Nanos elapsed) {
    const std::uint32_t steps = presentation::accumulate_fixed_steps(transition_accumulator_, elapsed);
    pending_crowd_steps_ = saturating_add(pending_crowd_steps_, std::uint64_t{steps});
    advance_crowd();
    step_replay_transition(steps);
}

std::optional<std::string> NormalHotseatRuntime::action_replay_notice() const {
    recording_failed(false);
    return replay_error_;
}

void NormalHotseatRuntime::step_replay_transition(std::uint32_t steps) {
    if (presentation_state_.diagnostic) return;  // no outer counter: the cover holds still
    PresentationState& p = presentation_state_;
    for (std::uint32_t i = 0; i < steps; ++i) {
        switch (p.replay_transition_phase) {
            case 1:
                p.replay_transition_level = std::min(p.replay_transition_level + kCoverStep, kCovered);
                if (p.replay_transition_level < kCovered) break;
                p.replay_transition_phase = 2;
                [[fallthrough]];
            case 2:
                if (p.replay_present) {
                    p.replay_transition_phase = 3;
                    p.scene_ready = true;
                }
                break;
            case 3:
                p.replay_transition_level = std::max(p.replay_transition_level - kCoverStep, 0);
                if (p.replay_transition_level < kCoverStep + 1) p.replay_transition_phase = 0;
                break;
            default: p.replay_transition_level = 0; break;
        }
    }
}

void NormalHotseatRuntime::rebase_frame_clock() {
    presentation_clock_ = elapsed_since_activation();
    tick_bank_ = Nanos(0);
    step_accumulator_ = Nanos(0);
    transition_accumulator_ = Nanos(0);
}

void NormalHotseatRuntime::copy_view_to(NormalHotseatRuntime& replay) const {
    replay.presentation_->copy_view_from(*presentation_);
    replay.presentation_state_.environment_view = presentation_state_.environment_view;
    replay.presentation_state_.scene_ready = presentation_state_.scene_ready;
    // The replay comes out from under the live match's cover.
    replay.presentation_state_.replay_transition_level = presentation_state_.replay_transition_level;
}

void NormalHotseatRuntime::copy_display_settings_to(NormalHotseatRuntime& replay) const {
    replay.presentation_state_.redraw_rate = presentation_state_.redraw_rate;
    replay.classic_overlay_ = classic_overlay_;
    replay.time_hidden_ = time_hidden_;
}

std::shared_ptr<const preparation::SceneLayers> NormalHotseatRuntime::scene_layers() const {
    const auto* prepared = dynamic_cast<const PreparedPresentation*>(presentation_.get());
    if (prepared == nullptr) return nullptr;
    return prepared->scene_layers();
}

}  // namespace kx::client::hotseat_match::runtime
