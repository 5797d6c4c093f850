// The environment base step: where the local camera rests and a few eased
// presentation values feed back into the match, as a command, so that the
// engine's scene emissions follow the camera deterministically and replay.
// The step eases four display levels, chooses the camera focus from the box
// of what moves or from the interest candidates, smooths it, hands it with
// the emission record to the engine's environment base event and commits
// its own values only when the engine accepts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kx::client::hotseat_match::engine {
struct MatchCore;
struct EnvironmentUndo;
struct EnvironmentInputs;
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::runtime {

struct PresentationState;

inline constexpr std::size_t kInterestCandidates = 14;
inline constexpr std::int32_t kUnit = 65536;

// A box in 16.16 world units.
struct InterestBox {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const InterestBox&) const = default;
};
struct InterestCandidate {
    bool present = false;
    InterestBox box;
    bool operator==(const InterestCandidate&) const = default;
};

// The fade: 0 fading out, 1 fading in, 2 held in, 3 releasing.
struct FadeState {
    std::uint8_t state = 0;
    std::int32_t level = 0;
    std::uint32_t count = 0;
    std::uint32_t countdown = 0;
    bool blocked = false;
    bool release = false;
    bool operator==(const FadeState&) const = default;
};

// The values the presentation hands the step through the presentation
// state; what it does not publish stays at these rest values.
struct EnvironmentViewInputs {
    std::uint8_t level_a_target = 0;  // level A eases to this byte × 65536
    bool environment_flag = false;    // level B rises while set and the target's low bit is clear
    bool level_d_flags = false;       // level D runs only while set
    // What the camera shows, 16.16 world units per axis; 0 before the first frame.
    std::int32_t view_width = 0;
    std::int32_t view_height = 0;
    bool operator==(const EnvironmentViewInputs&) const = default;
};

struct EnvironmentBaseState {
    std::array<std::int32_t, 4> levels{};  // A..D, 16.16 in 0..65536
    std::int32_t focus_x = 0, focus_y = 0;
    std::int32_t drift = 0;
    std::int32_t zoom = kUnit;  // the span over the box's width, at most 1
    std::int32_t plane_x = 0, plane_y = 0, plane_scale = 0;
    std::array<InterestCandidate, kInterestCandidates> candidates{};
    std::optional<std::size_t> chosen;
    std::uint32_t chosen_at = 0;  // the presentation counter when it was chosen
    std::uint32_t hold = 0;
    std::uint64_t steps = 0;
    FadeState fade;
    std::optional<std::uint64_t> last_emission;
    bool operator==(const EnvironmentBaseState&) const = default;
};

// The easing rules, one step each.
std::int32_t ease_level_a(std::int32_t level, std::uint8_t target);
std::int32_t ease_level_b(std::int32_t level, bool up);
// Level D, then C towards it.
std::int32_t ease_level_d(std::int32_t level, bool flags);
std::int32_t ease_level_c(std::int32_t level, std::int32_t d);
// One smoothing step of a focus coordinate towards `target`.
std::int32_t smooth_focus(std::int32_t old, std::int32_t target);
std::int32_t decay_drift(std::int32_t drift);
void step_fade(FadeState& fade);

// The box of what moves: live weapon projectiles (not the world's crates,
// drums and mines) and kelbo flying a mobility tool (pose 111 past the
// first half of its clock).
std::optional<InterestBox> interest_box(const engine::MatchCore& core);

// What the camera focus follows now: the box of what moves (all bits set),
// else the active kelbo (team × 256 + kelbo), else nothing (0). A change
// tells the camera that the action moved on even where the focus has not.
inline constexpr std::uint64_t kMovingBoxSubject = ~std::uint64_t{0};
std::uint64_t camera_subject(const engine::MatchCore& core);
// The same with the match's `interest_box` already found.
std::uint64_t camera_subject(const engine::MatchCore& core, const std::optional<InterestBox>& box);

// The step over `state`: computes the new values, runs the engine's event
// with the record and, when it accepts, commits them (the step counter,
// hold and fade included). A refusal changes nothing. With `kept`, the
// engine's event keeps there what it changed of the match state and the
// registry, as it found them (see `engine::EnvironmentUndo`). With
// `subject`, a success writes there the `camera_subject` of the match it
// leaves.
[[nodiscard]] std::expected<void, std::string> environment_base_step(
    EnvironmentBaseState& state, const PresentationState& presentation, engine::MatchCore& core, bool live,
    std::optional<std::uint64_t> record, engine::EnvironmentUndo* kept = nullptr, std::uint64_t* subject = nullptr);

}  // namespace kx::client::hotseat_match::runtime
