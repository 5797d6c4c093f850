// The computer player's terrain probe. The closeness, height and distance
// terms can pass 32 bits on extreme inputs, so they are summed in 64 bits and
// the score is clamped into the signed 32-bit range; a real landscape never
// reaches the clamp.
#include "kx/client/hotseat_match/engine/cpu/cpu_terrain_probe.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "kx/base/check.hpp"
#include "kx/sim/cpu_terrain.hpp"

namespace kx::client::hotseat_match::engine::ai::world {
namespace {

// Scores the positions a computer player could move to and returns the index of the highest score,
// or nothing if no candidate is left. Nearby dangers and the terrain readings to both sides lower
// a score, a smaller y raises it, and an option adds distance from a limit point. The member
// function turns world objects into danger records and unpacks the limit point, then hands over to
// the free function, which checks its inputs once before it filters and scores.
constexpr std::int64_t kReach = 16'777'216;  // 256 pixels
constexpr std::int64_t kLowerLimitMaximum = 65535;
constexpr std::int64_t kHeightWeight = 20;
constexpr std::int64_t kDistanceWeight = 2;
constexpr std::int64_t kDropDivisor = 100;

// Turns closeness, a 16.16 value from 0 to 256 pixels, into a penalty. At 100 pixels of closeness
// kind 20 gives 1000 and kind 23 gives 400; kind 9 gives 800 with word 0, otherwise 200 or 100;
// kind 13 gives 0, 3000 or 300. Other kinds cost nothing.
std::int64_t danger_weight(const DangerRecord& d, std::int64_t c) {
    switch (d.kind) {
        case 20: return 10 * (c >> 16);
        case 23: return 4 * (c >> 16);
        case 9:
            if (d.word == 0) return c >> 13;
            return d.first ? c >> 15 : c >> 16;
        case 13:
            if (d.third) return 0;
            return d.fourth ? 3 * ((10 * c) >> 16) : 3 * (c >> 16);
        default: return 0;
    }
}

std::int64_t danger_sum(std::span<const DangerRecord> dangers, std::int64_t cx, std::int64_t cy) {
    std::int64_t sum = 0;
    for (const DangerRecord& d : dangers) {
        if (d.passable) continue;
        // Distance is the sum of both axes: a danger 56 pixels across and 100 down leaves a
        // closeness of 100. Without the floor at 0, a distant danger would turn into a bonus.
        const std::int64_t closeness =
            std::clamp<std::int64_t>(kReach - std::llabs(cx - d.x) - std::llabs(cy - d.y), 0, kReach);
        sum += danger_weight(d, closeness);
    }
    return sum;
}

void expect_mask_layout(const sim::MonoMask& mask) {
    KX_CHECK(mask.bytes.size() == mask.layout.storage_length &&
                 mask.layout.stride * mask.layout.height == mask.layout.storage_length,
             "private terrain layout and row extent remain valid");
}

// Drops candidates beyond the limit as seen from the start, not those behind the start. From 100
// towards 300, 301 is skipped while 300 and 50 stay. If start and limit share an x, nothing is
// skipped.
bool side_skipped(std::int32_t start_x, std::int32_t limit_x, std::int64_t cx) {
    if (start_x < limit_x) return cx > limit_x;
    if (start_x > limit_x) return cx < limit_x;
    return false;
}

}  // namespace

std::vector<DangerRecord> danger_records(std::span<const WorldObject> objects) {
    std::vector<DangerRecord> records;
    records.reserve(objects.size());
    // The record is filled by position, and its last four values are flag bits 1, 0, 2 and 3 in
    // that order. Reordering the fields would swap their meaning without a compile error.
    for (const WorldObject& o : objects)
        records.push_back(DangerRecord{o.x, o.y, o.words[0], o.category, (o.flags & 2u) != 0, (o.flags & 1u) != 0,
                                       (o.flags & 4u) != 0, (o.flags & 8u) != 0});
    return records;
}

std::int32_t cpu_candidate_score(const ProbeHost& host, std::int32_t cx, std::int32_t cy, std::int32_t limit_x,
                                 std::int32_t limit_y, std::uint8_t options) {
    std::int64_t t = 0;
    // With no records at all, height and terrain are left out too, so without the distance option
    // each candidate scores 0. Passable records add no penalty but still switch these terms on.
    if (!host.dangers.empty()) {
        t = -danger_sum(host.dangers, cx, cy);
        t += kHeightWeight * ((std::int64_t{host.start_y} - cy) >> 16);
        const sim::CpuTerrain terrain{host.mask, static_cast<std::uint16_t>(host.lower_limit)};
        const std::int64_t left = terrain.safety(cx >> 16, cy >> 16, -1);
        const std::int64_t right = terrain.safety(cx >> 16, cy >> 16, 1);
        t -= (left + right) / kDropDivisor;
    }
    // This distance stays in 16.16 units, so one pixel is worth 131072 against 20 for a pixel of
    // height. When the option is set it outweighs the other terms almost entirely.
    if ((options & kProbeDistanceBonus) != 0)
        t += kDistanceWeight * (std::llabs(std::int64_t{cx} - limit_x) + std::llabs(std::int64_t{cy} - limit_y));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

[[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
    const ProbeHost& host, std::span<const sim::CpuCandidate> candidates, std::int32_t limit_x, std::int32_t limit_y,
    std::uint8_t options) {
    expect_mask_layout(host.mask);
    // The score narrows this limit to 16 bits, where 65536 would become 0.
    if (host.lower_limit < 0 || host.lower_limit > kLowerLimitMaximum)
        return std::unexpected(std::string(kLowerLimitDomain));
    std::optional<std::size_t> best;
    std::int32_t best_score = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::int32_t cx = std::int32_t{candidates[i].x} * 65536;
        const std::int32_t cy = std::int32_t{candidates[i].y} * 65536;
        if ((options & kProbeSideFilter) != 0 && side_skipped(host.start_x, limit_x, cx)) continue;
        const std::int32_t score = cpu_candidate_score(host, cx, cy, limit_x, limit_y, options);
        // The first candidate scored is taken even if its score is negative; after that only a
        // strictly higher score wins, so ties keep the earlier index.
        if (!best || score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

std::expected<std::optional<std::size_t>, std::string> TerrainProbe::cpu_terrain_probe(
    const World& world, std::span<const sim::CpuCandidate> candidates, std::uint32_t first, std::uint32_t second,
    std::uint8_t mode, std::int32_t holder_x, std::int32_t holder_y) {
    const std::vector<DangerRecord> dangers = danger_records(world.objects());
    const ProbeHost host{world.inputs().landscape, dangers, world.inputs().lower_limit, holder_x, holder_y};
    // Only the low 16 bits count, read as signed whole pixels: 0xFFFF means -1 and becomes -65536.
    const auto limit_x = static_cast<std::int32_t>(static_cast<std::int16_t>(first & 0xFFFFu)) * 65536;
    const auto limit_y = static_cast<std::int32_t>(static_cast<std::int16_t>(second & 0xFFFFu)) * 65536;
    // The qualifier is needed because the member of the same name hides the free function here.
    return world::cpu_terrain_probe(host, candidates, limit_x, limit_y, mode);
}

}  // namespace kx::client::hotseat_match::engine::ai::world
