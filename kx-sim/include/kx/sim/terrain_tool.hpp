// One tick of a terrain tool that works the landscape while the kelbo holds
// it: the Pneumatic Drill biting downwards and the Ruze Vovir's torch
// walking along its aim. The rule reaches the match only through
// `TerrainToolWorld`, which the engine's melee host implements; every
// operation fails with a text, which ends the tick's step.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/sim/weapon_rules.hpp"

namespace kx::sim {

// What the host reports of the kelbo using the tool.
struct TerrainToolView {
    bool over = false;   // the tool's use has ended
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t facing = 1;
    std::uint32_t aim = 0;    // 0 down .. 0x10000 up
    std::uint32_t state = 0;  // the kelbo's movement state
};

class TerrainToolWorld {
public:
    virtual ~TerrainToolWorld() = default;
    // Starts the tool's loop sound with its four words (sound, second word,
    // volume, fourth word).
    [[nodiscard]] virtual std::expected<void, std::string> start_loop(std::size_t slot,
                                                                      const std::array<std::uint32_t, 4>& loop) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> actor_update(std::size_t slot) = 0;
    [[nodiscard]] virtual std::expected<TerrainToolView, std::string> view(std::size_t slot) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> provider_phase(std::size_t slot, std::int32_t value) = 0;
    // Whether the kelbo's footprint at (x, y) (16.16) meets the landscape or a body.
    [[nodiscard]] virtual std::expected<bool, std::string> registry_collision(std::size_t slot, std::int32_t x,
                                                                              std::int32_t y) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> loop_volume(std::size_t slot, std::int32_t volume) = 0;
    // Cuts erase shape 1..6 at the whole-pixel position.
    [[nodiscard]] virtual std::expected<void, std::string> erase(std::uint32_t shape, std::int32_t x,
                                                                 std::int32_t y) = 0;
    // Sets the kelbo's collision mask; returns the one it replaced.
    [[nodiscard]] virtual std::expected<std::uint32_t, std::string> collision_mask(std::size_t slot,
                                                                                   std::uint32_t mask) = 0;
    // Whether the kelbo may stand at (x, y); an admitted kelbo is moved there.
    [[nodiscard]] virtual std::expected<bool, std::string> try_position(std::size_t slot, std::int32_t x,
                                                                        std::int32_t y) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> enter_mode(std::size_t slot, std::uint32_t mode) = 0;
    // The close-combat contact sweep: applies the packet to the bodies it touches.
    [[nodiscard]] virtual std::expected<void, std::string> contact_sweep(std::size_t slot,
                                                                         const ContactPacket& packet) = 0;
};

// The terrain-tool part of a weapon record: 0 the Ruze Vovir (torch), 1 the
// Pneumatic Drill; other ids (the Girder, -1 no tool) do nothing here. The
// contacts take their strength, push and angle (degrees) from it.
struct TerrainToolProfile {
    std::int32_t id = -1;
    std::int32_t damage = 0;
    std::int32_t push = 0;
    std::int32_t angle = 0;
    std::int32_t duration_ms = 0;
};

inline constexpr std::int32_t kTorchTool = 0;
inline constexpr std::int32_t kDrillTool = 1;
inline constexpr std::uint32_t kTorchState = 115;
inline constexpr std::int32_t kTorchStride = 3932;  // progress a tick, 16.16
inline constexpr std::uint32_t kToolCollisionMask = 0x40000;
inline constexpr std::size_t kTerrainStampBudget = 127816;

// The words the tool keeps between ticks and what one tick leaves for the
// engine: the working time, the torch's stride (its progress, the whole part
// it had last tick and the x it started from), the loop flag of the slot, the
// match random source and the debris stamps (whole pixels) the drill throws,
// which the engine appends to the tick's stamp list (`stamps_held` stamps
// are already there).
struct TerrainToolStep {
    std::int32_t remaining_ms = 0;
    std::int32_t torch_progress = 0;
    std::int32_t torch_whole = 0;
    std::int32_t torch_anchor_x = 0;
    bool loop = false;
    std::array<std::uint32_t, 4> drill_loop{};  // the drill's loop sound
    std::uint32_t random = 0;
    std::size_t stamps_held = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> debris;
};

// One tick of the tool: whether it ended (the view reported it over, or it
// entered state 101). A failure leaves `step` as it may have been changed;
// the caller keeps its own copy.
[[nodiscard]] std::expected<bool, std::string> advance_terrain_tool(TerrainToolStep& step, TerrainToolWorld& host,
                                                                    std::size_t slot, const TerrainToolProfile& tool);

// The torch's cut: erase shape 1..3 facing left, 4..6 facing right, by the
// vertical component of its direction (16.16, positive down): up beyond
// 0.1, level, down beyond 0.1.
std::uint32_t torch_erase_shape(std::int32_t facing, std::int32_t vertical);

}  // namespace kx::sim
