// The computer player's terrain probe: when a computer-controlled kelbo
// decides where to walk, every navigation candidate is scored against the
// dangers its world knows (revivo, mines, projectiles), the height it gains
// and the drops to either side, and, when asked, its distance from a limit
// point; the best candidate wins, the earlier one on equal scores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/cpu/cpu_world.hpp"
#include "kx/sim/cpu_navigation.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine::ai::world {

// Option bits of a probe.
inline constexpr std::uint8_t kProbeSideFilter = 1;
inline constexpr std::uint8_t kProbeDistanceBonus = 2;

// One danger the probe weighs. Records with `passable` set are ignored.
struct DangerRecord {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t word = 0;
    std::uint8_t kind = 0;
    bool first = false;
    bool passable = false;
    bool third = false;
    bool fourth = false;
};

// The dangers of a world: one record per world object, its category as the
// kind, its first word as the word and its flag bits 0 to 3 as the passable,
// first, third and fourth flags.
std::vector<DangerRecord> danger_records(std::span<const WorldObject> objects);

// What the probe reads of its host.
struct ProbeHost {
    sim::MonoMask mask;
    std::span<const DangerRecord> dangers;
    std::int64_t lower_limit = 0;  // whole-pixel row
    std::int32_t start_x = 0;      // 16.16
    std::int32_t start_y = 0;
};

// The score of one candidate at (cx, cy) in 16.16, clamped into 32 bits.
std::int32_t cpu_candidate_score(const ProbeHost& host, std::int32_t cx, std::int32_t cy, std::int32_t limit_x,
                                 std::int32_t limit_y, std::uint8_t options);

// The index of the best candidate, none when no candidate was scored, or the
// lower-limit refusal. The limit point is in 16.16.
[[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
    const ProbeHost& host, std::span<const sim::CpuCandidate> candidates, std::int32_t limit_x, std::int32_t limit_y,
    std::uint8_t options);

// The probe as the computer's world asks it: the limit point comes as two
// whole-pixel words (signed 16-bit), the start point is the holder's.
class TerrainProbe : public CpuTerrainProbe {
public:
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
        const World& world, std::span<const sim::CpuCandidate> candidates, std::uint32_t first, std::uint32_t second,
        std::uint8_t mode, std::int32_t holder_x, std::int32_t holder_y) override;
};

}  // namespace kx::client::hotseat_match::engine::ai::world
