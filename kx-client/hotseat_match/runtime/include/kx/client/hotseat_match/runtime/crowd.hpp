// The crowd of a match: an excitement target, the heard level that follows
// it, the level of the crowd mode and a swell that rises to full, holds and
// falls back. Each 20 ms presentation step moves it once; a long pause is
// caught up in closed form from a fixed point, so its cost is bounded by the
// levels' cycle, not by the pause. Values are 16.16 fixed point in 0..65536.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::client::hotseat_match::runtime {

inline constexpr std::uint32_t kCrowdSingleSteps = 88;
inline constexpr std::string_view kCrowdFixedPointDiagnostic =
    "the admitted replay host or envelope did not reach its proved catch-up fixed point";
inline constexpr std::string_view kNoHandoffDiagnostic = "recorded playback has no retained host presentation handoff";

struct CrowdModel {
    std::uint8_t crowd_mode = 0;  // 0 or 1; the option byte of every engine tick
    std::int32_t crowd_mode_level = 0;
    bool cheer_request = false;
    std::int32_t crowd_excitement = 0;
    std::int32_t crowd_level = 0;
    std::uint8_t swell_phase = 0;  // 0 idle, 1 rising, 2 held, 3 falling
    std::int32_t swell_level = 0;
    bool swell_auto_release = false;
    bool operator==(const CrowdModel&) const = default;
};

// What one call reads and writes besides the model.
struct CrowdContext {
    std::uint64_t& pending_steps;
    std::uint32_t& outer_counter;
    std::optional<std::string_view>& diagnostic;  // set once, never cleared
    bool crowd_silence = false;                   // the engine's flag
};

// One presentation step of the levels alone: excitement, then heard level.
void step_crowd_levels(std::int32_t& excitement, std::int32_t& heard, bool excited);

// Applies the pending steps: at most 88 one by one, the rest in closed form
// when the model stands at a fixed point (else the diagnostic is set and
// they stay pending).
void advance_crowd(CrowdModel& model, CrowdContext context);

}  // namespace kx::client::hotseat_match::runtime
