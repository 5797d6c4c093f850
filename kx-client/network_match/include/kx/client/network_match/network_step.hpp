// The network runtime's per-frame logic over the session state: the late
// peers' history, the session messages, the pacing of network steps in
// 20 ms slices (at most 12 a frame, a backlog over 240 ms dropped) and the
// frame's events. One network step passes the end-of-match barrier, makes
// and sends (or, on the host, queues) the local input frames ahead of the
// agreed tick by the lead, queues the forfeited peers' frames and, on the
// host, drives the agreed ticks. A failure becomes the status line and never
// leaves the frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "kx/client/network_match/session_handler.hpp"

namespace kx::client::network_match {

inline constexpr std::chrono::milliseconds kStepLength{20};
inline constexpr std::uint32_t kMaxStepsPerFrame = 12;
inline constexpr std::chrono::milliseconds kMaxBacklog{240};
// The lead of a joiner whose round-trip time to the host is unknown.
inline constexpr std::uint64_t kUnknownRoundTripLead = 8;

// A joiner's lead in ticks: the base from the round-trip time to the host,
// then `adjustment`, clamped (and stored back) so that the lead lies in
// 1 through 31 - delay.
std::uint64_t joiner_lead(std::optional<std::chrono::milliseconds> round_trip, std::int32_t& adjustment,
                          std::uint8_t delay);

// One network step.
[[nodiscard]] SessionResult network_step(NetworkHotseatRuntime& rt);
// The pacing of one frame: the steps due since the last frame, each
// failure left as the status line. Gives the number of steps run.
std::uint32_t pace_steps(NetworkHotseatRuntime& rt);
// Everything of one frame but the repaint: late peers, messages, pacing, events.
void frame_logic(NetworkHotseatRuntime& rt);

}  // namespace kx::client::network_match
