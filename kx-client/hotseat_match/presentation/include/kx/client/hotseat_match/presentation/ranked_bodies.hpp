// The look rules of the ranked bodies: a kelbo's pose sprite by its state,
// lean and aim, a projectile's strike, special, animal and alternate-art
// sprites, and the phase memories that let a body that stops keep the
// direction it last showed. World paint draws them (`paint_world_queue`).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"

namespace kx::client::hotseat_match::engine {
struct AnimalFrame;
}

namespace kx::client::hotseat_match::presentation {

// The frame state's phase and spin memories.
struct ProjectileMemories {
    std::vector<ObjectAnimation>* phase = nullptr;
    std::vector<ObjectAnimation>* spin = nullptr;
};

using SpritePhase = std::pair<std::uint32_t, std::int32_t>;

// The sprite a kelbo's pose shows: the torch's level variant of pose 115,
// the slope variant of a directional pose, else the pose itself; the pose
// when its variant was not prepared.
[[nodiscard]] std::expected<std::uint32_t, std::string> kelbo_pose_sprite(
    std::uint32_t state, std::uint32_t pose, std::int32_t slope, std::int32_t level,
    const std::unordered_map<std::uint32_t, std::size_t>& sprite_index);
// The phase of a swinging kelbo: a triangle of its swing angle.
std::int32_t swing_phase(std::int32_t swing);
[[nodiscard]] std::expected<SpritePhase, std::string> common_static_resource(std::uint32_t sprite, bool alternate_art,
                                                                           std::int32_t phase);
// A spinning body's phase, advanced by the frame counter's steps since the
// body was last drawn (at most 64 at a time).
std::int32_t spin_phase(ProjectileMemories memories, std::uint64_t generation, std::int32_t counter,
                        std::int32_t speed);
[[nodiscard]] std::expected<SpritePhase, std::string> strike_sprite(ProjectileMemories memories,
                                                                  std::uint64_t generation, std::uint32_t sprite,
                                                                  std::uint32_t kind, std::int32_t default_phase,
                                                                  std::int32_t phase_word, std::int32_t vx,
                                                                  std::int32_t vy, bool alternate_art);
[[nodiscard]] std::expected<SpritePhase, std::string> special_visual_sprite(
    ProjectileMemories memories, std::uint64_t generation, std::uint32_t kind, std::uint8_t special_flags,
    std::int32_t piece, std::int32_t fuse_a, std::int32_t fuse_b, std::int32_t countdown, std::int32_t phase_word,
    std::int32_t vx, std::int32_t vy, bool alternate_art);
// The Vovu Didu's fuse progress sprite.
[[nodiscard]] std::expected<SpritePhase, std::string> special_progress_sprite(std::int32_t fuse_a,
                                                                            std::int32_t fuse_b,
                                                                            std::int32_t countdown,
                                                                            bool alternate_art);
[[nodiscard]] std::expected<SpritePhase, std::string> animal_static_resource(const engine::AnimalFrame& frame);

}  // namespace kx::client::hotseat_match::presentation
