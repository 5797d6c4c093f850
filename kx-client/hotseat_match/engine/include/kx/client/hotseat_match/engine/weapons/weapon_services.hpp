// Small services the weapon actors, the turn start and the presentation
// share: a kelbo's position, the count over living actors, a weapon setting
// looked up by its GAME key, the projectile-weapon flag of a launch, the
// camera's framing of a target box and the fade of the label colours. Each
// is a plain function over borrowed state.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/camera_plane.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"

namespace kx::client::hotseat_match::engine {

struct TurnFlow;
struct TickWork;
struct AnimalProfile;
class MatchPoses;

struct ActorPoint {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool operator==(const ActorPoint&) const = default;
};

// The position words of a present kelbo; the movement error of the match
// actor slot for an empty slot or one above 47.
[[nodiscard]] std::expected<ActorPoint, std::string> actor_position(const sim::ActorTable& actors, std::uint64_t slot);

// The retreat time a weapon use grants: none left for a negative time,
// otherwise at least the use's own; with `scheme_floor` (a living kelbo
// that the use's Part entitles) at least the match's retreat seconds too.
void grant_retreat_time(sim::TurnState& turn, std::int32_t retreat_ms, bool scheme_floor);

// Whether `slot` is the kelbo whose turn it is: the turn in its first phase,
// its owner set and naming the slot.
bool is_turn_kelbo(const sim::TurnState& turn, std::size_t slot);

// A kelbo of `slot` put into movement pose `pose` with `sprite` (a prepared
// match sprite) at `frame`: the actor requests drained around the entry.
// Pose 101 without a restart and without a frame first offers the kelbo its
// idle pose (`TurnFlowHooks::enter_idle_pose`). Failures come back as the
// movement rules' text for the slot.
[[nodiscard]] std::expected<void, std::string> step_actor_movement(TurnFlow& flow, const MatchPoses& poses,
                                                                   std::size_t slot, std::uint32_t pose, bool restart,
                                                                   std::uint32_t sprite,
                                                                   std::optional<std::uint32_t> frame);

// The animal profile of the weapon the kelbo in `slot` has selected; "The
// selected actor has no checked animal profile." when it has none.
[[nodiscard]] std::expected<AnimalProfile, std::string> selected_animal_profile(const TickWork& work, std::size_t slot);

// The sum of word 564 of every occupied record whose word 565 is non-zero.
std::uint64_t count_living_actors(std::span<const sim::PreparedControl> actors);

// Whether a launch of weapon `id` counts as a projectile weapon for the
// terrain-contact recovery (the Prod, the terrain tools, the utilities and
// the Rope do not).
bool is_projectile_weapon(std::uint32_t id);

inline constexpr std::size_t kWeaponSettingCount = 359;
using WeaponSettingValues = std::span<const std::int32_t, kWeaponSettingCount>;

// The setting of GAME word `offset` of weapon `weapon` (a GAME record word,
// never one of the three other per-weapon settings).
[[nodiscard]] std::expected<std::int32_t, std::string> weapon_setting_by_key(WeaponSettingValues settings,
                                                                             std::uint8_t weapon, std::uint16_t offset);

// The Zuvoru Ridu's setting at GAME word `offset`, searched among its own
// entries of the setting table whatever their weapon byte.
[[nodiscard]] std::expected<std::int32_t, std::string> petrol_bomb_missing_setting(WeaponSettingValues settings,
                                                                                   std::uint16_t offset);
std::string petrol_bomb_profile_error();

// The optional preparation input two match preparations compare.
struct PreparationOption {
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> second;
    std::uint64_t value = 0;  // 48 bits: 32 then 16
    std::uint8_t byte_a = 0;
    std::uint8_t byte_b = 0;
};
// Equal bytes, equal 48-bit values and options absent in both or present in
// both with equal values (the value behind an absent option never counts).
bool same_preparation_option(const PreparationOption& a, const PreparationOption& b);

// The label colour under a fade level (16.16, clamped to 0..65536): each
// channel scaled by the remaining light, the top byte cleared.
std::uint32_t fade_label_colour(const std::int32_t& level, std::uint32_t colour);

struct CameraTargetBox {
    std::int32_t x0 = 0;  // 16.16
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};
// Horizontal margin in bits 0-15, vertical in bits 32-47, each signed pixels.
constexpr std::uint64_t camera_margins(std::int16_t horizontal, std::int16_t vertical) {
    return static_cast<std::uint16_t>(horizontal) | static_cast<std::uint64_t>(static_cast<std::uint16_t>(vertical))
                                                        << 32;
}

enum class FixedDivisionError : std::uint8_t { DenominatorZero, QuotientOverflow };
std::string to_string(FixedDivisionError error);

// Zooms the camera out until the box spans at least the margins and moves it
// until the box lies inside them. True when the plane was stored; false (and
// the plane untouched) when the depth would fall below one unit. A failed
// division leaves the plane untouched too.
[[nodiscard]] std::expected<bool, FixedDivisionError> fit_camera_plane(CameraPlane& plane, std::uint64_t margins,
                                                                       const CameraTargetBox& box);

}  // namespace kx::client::hotseat_match::engine
