// Small pieces that turn stored choices and the match state into inputs of
// a match frame: the choices the frame reads from the UI memory, the team
// colour words of the HUD, the pose marker of the current kelbo, the pruning
// of the world paint's phase and spin memories, and the sprite presence
// test. Each is a plain function: the state lives in the presentation, the
// runtime or the UI memory. (The fixed-step accumulator lives with the
// runtime's frame clock.)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kImmersiveMatchKey = "immersive-match";
inline constexpr std::string_view kClassicControlsKey = "classic129-controls";
inline constexpr std::string_view kLabelDetailKey = "classic129-label-detail";
inline constexpr std::string_view kFirePresentationKey = "kx-normal-fire-presentation";
inline constexpr std::uint32_t kTargetMarkSprite = 621;  // plus the team number

// A typed value of the UI memory, copied out under its lock; a missing
// value, or one of another type under the key, reads as none.
template <class T>
std::optional<T> memory_value(const ui::Context& ctx, std::string_view key) {
    std::optional<T> out;
    ctx.with_typed_values([&](ui::TypedValues& values) { out = values.get_value<T>(ui::Id::from_text(key)); });
    return out;
}

struct FirePresentationChoice {
    bool reduce_animation = false;
    bool reduce_effects = false;
    friend bool operator==(const FirePresentationChoice&, const FirePresentationChoice&) = default;
};
std::optional<FirePresentationChoice> reduce_fire_animation(const ui::Context& ctx);
std::optional<std::uint8_t> label_detail_setting(const ui::Context& ctx);
bool immersive_match(const ui::Context& ctx);
bool classic_controls(const ui::Context& ctx);

// One entry of a match's team colour table: its colour record (bytes 4 to 6
// are red, green and blue) when present and prepared.
struct TeamColourEntry {
    bool present = false;
    bool prepared = false;
    std::array<std::uint8_t, 8> record{};
};
struct TeamColours {
    std::span<const std::uint8_t> colour_numbers;  // per team slot, in roster order
    std::span<const TeamColourEntry> table;        // seven entries
};
// Six words, red, green and blue in bits 8 to 31 and 1 in the low byte of
// a present colour; 0 for a colour that is not.
std::array<std::uint32_t, 6> team_colour_words(const TeamColours& colours);
// The match's own: its teams carry no colour table yet, so every word is 0.
std::array<std::uint32_t, 6> team_colour_words(const engine::MatchCore& core);

// The pending marker values and marker counts per actor slot.
struct KelboMarkers {
    std::array<std::int32_t, 48> pending{};
    std::array<std::uint32_t, 48> counts{};
};
// The kelbo's pending marker while its human team aims in the ordinary
// phase (state 103), with a marker counted by the match or the scene.
std::optional<std::int32_t> kelbo_pose_marker(const engine::MatchCore& core, const KelboMarkers& match,
                                              std::span<const std::uint32_t, 48> scene_counts, std::uint8_t team,
                                              std::uint8_t kelbo);

// Keeps only the entries of projectiles still alive as world objects that
// keep their animation.
void prune_object_animations(std::vector<ObjectAnimation>& phases, std::vector<ObjectAnimation>& spins,
                             const engine::MatchCore& core);

// Whether the team's own targeting mark sprite (621 + team) was prepared.
bool has_prepared_sprite(const std::unordered_map<std::uint32_t, std::size_t>& index, std::uint8_t team);

}  // namespace kx::client::hotseat_match::presentation
