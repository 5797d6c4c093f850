// The codes of the action replay's commands, as the match page sends them
// with `HotseatRuntime::action_replay_command`.
#pragma once

#include <cstdint>

namespace kx::client::action_replay {

// The action commands of the page.
namespace command {
inline constexpr std::uint32_t kOpen = 0;
inline constexpr std::uint32_t kRequest = 1;
inline constexpr std::uint32_t kReturn = 2;
inline constexpr std::uint32_t kPause = 3;
inline constexpr std::uint32_t kQuarterSpeed = 4;
inline constexpr std::uint32_t kToEnd = 5;
inline constexpr std::uint32_t kHoldFastForward = 6;
inline constexpr std::uint32_t kAcknowledgeFocus = 7;
}  // namespace command

}  // namespace kx::client::action_replay
