// The computer player's world: a short-lived read-only view of the match built
// for one planning pass. It answers which pixels are occupied (the landscape
// with the other kelbos' bodies OR-ed in), whether the holder's body fits at a
// point, the danger of walking off an edge, where a Teleport could land, and
// it is the host of the rules' navigation search.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/sim/cpu_navigation.hpp"
#include "kx/sim/cpu_terrain.hpp"
#include "kx/sim/dry_motion.hpp"
#include "kx/sim/mono_mask.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

struct MatchControls;
struct MatchGrave;
struct MatchProjectile;
struct PreparedWeaponRecord;

namespace ai {
struct CpuWeaponTable;
}

namespace ai::world {

inline constexpr std::string_view kLowerLimitDomain = "CPU terrain lower limit is outside its checked normal domain.";
inline constexpr std::uint8_t kTeleportSlot = 32;

// One entry of the world view: categories 9 kelbo, 13 mine (and plain
// bodies), 14 crate, 15 grave, 20 and 23 other bodies.
struct WorldObject {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::array<std::int32_t, 2> words{};  // kelbo: word 0 its health
    std::uint8_t category = 0;
    std::uint8_t flags = 0;  // bit 0 ignore (marked); kelbo: bit 1 same team, bit 2 the acting kelbo
    bool operator==(const WorldObject&) const = default;
};

// One entry of the targets list.
struct Target {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::int32_t health = 0;
    std::int32_t value = 0;
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    std::int8_t sign = 0;   // bit 7: not to be doubled
    std::uint8_t kind = 0;  // bit 0: passive
};

class World;

// Picks where to walk among the navigation candidates: the index of the
// chosen one, none, or a failure text. The engine's probe is `TerrainProbe`
// (cpu_terrain_probe.hpp).
class CpuTerrainProbe {
public:
    virtual ~CpuTerrainProbe() = default;
    [[nodiscard]] virtual std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
        const World& world, std::span<const sim::CpuCandidate> candidates, std::uint32_t first, std::uint32_t second,
        std::uint8_t mode, std::int32_t holder_x, std::int32_t holder_y) = 0;
};

struct WorldInputs {
    const sim::ActorTable* actors = nullptr;
    const MatchControls* controls = nullptr;
    sim::MonoMask landscape;
    const sim::KelboFootprints* footprints = nullptr;
    std::size_t holder = 0;           // actor slot of the computer's kelbo
    std::int64_t lower_limit = 0;     // whole pixels: the row at or below which a kelbo is lost
    std::int32_t gravity = 0;         // shared word 8
    std::int32_t wind = 0;            // shared word 7
    std::int32_t fall_rows = 0;       // rows scanned below an edge
    std::int32_t world_width = 1920;  // whole pixels
    const CpuWeaponTable* weapons = nullptr;
    std::span<const PreparedWeaponRecord> records;
    CpuTerrainProbe* terrain_probe = nullptr;
    // The match's bodies and graves, seen as world objects.
    const std::vector<MatchProjectile>* projectiles = nullptr;
    const MatchGrave* graves = nullptr;
    std::size_t grave_count = 0;
    // The kelbo the computer would rather hit: its blasts count that kelbo
    // three times and its team's others twice. None names one yet.
    struct Favourite {
        bool set = false;
        std::uint8_t team = 0;
        std::uint8_t kelbo = 0;
    } favourite{};
};

// The world-object category of a body of world kind `kind`: 20 for kind 1
// and for a spent plain body, 14 for a crate, 23 above, 13 otherwise.
std::uint8_t object_category(std::int32_t kind, bool spent);

class World : public sim::CpuNavigationHost {
public:
    explicit World(const WorldInputs& inputs);

    const WorldInputs& inputs() const { return in_; }
    const std::vector<WorldObject>& objects() const { return objects_; }
    const std::vector<Target>& targets() const { return targets_; }
    std::uint8_t holder_team() const { return static_cast<std::uint8_t>(in_.holder / 8 + 1); }
    std::int32_t holder_x() const;
    std::int32_t holder_y() const;
    // The team's stock of a weapon number (negative: unlimited).
    std::int32_t stock(std::uint8_t weapon) const;

    // Occupancy, whole pixels.
    bool occupied(std::int32_t x, std::int32_t y);
    bool box_occupied(std::int32_t x, std::int32_t y);
    // The holder's body at a 16.16 point.
    [[nodiscard]] std::expected<bool, std::string> body_overlaps_occupancy(std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<bool, std::string> probe_navigation_collision(std::int32_t x, std::int32_t y);
    // Whether the holder's body fits at a 16.16 point: the negation of the
    // navigation probe, which the path follower asks before it walks to a
    // path point that must be free.
    [[nodiscard]] std::expected<bool, std::string> navigation_position_free(std::int32_t x, std::int32_t y);

    // The computer's view of the landscape alone, with the lower limit.
    sim::CpuTerrain cpu_terrain() const;
    // (left danger, right danger) at a whole-pixel point.
    std::pair<std::int32_t, std::int32_t> safety_pair(std::int32_t x, std::int32_t y);
    // (found, index of the chosen candidate).
    std::pair<bool, std::size_t> choose_movement(std::span<const sim::CpuCandidate> candidates, std::uint32_t first,
                                                 std::uint32_t second, std::uint8_t mode);
    bool nearby_kelbo_above(std::int32_t x, std::int32_t y) const;  // 16.16
    // A destination (16.16) for a Teleport, drawn with `random_state`.
    [[nodiscard]] std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, std::string> teleport(
        std::uint32_t& random_state);

    // The navigation host.
    [[nodiscard]] std::expected<bool, std::string> collision_probe(std::int32_t x, std::int32_t y,
                                                                   std::uint32_t flags) override;
    bool hazard_near(std::int32_t x, std::int32_t y, std::int32_t radius) override;
    std::int32_t world_height() const override { return in_.landscape.layout.height; }
    std::int32_t fall_rows() const override { return in_.fall_rows; }
    std::uint32_t probe_flags() const override { return 0; }
    std::int32_t acceleration() const override { return in_.gravity; }

    // The first query error of the pass, if any.
    std::optional<std::string> error_slot;

private:
    struct Holder {
        std::int32_t left, top, width, height;
        sim::MonoMask mask;
    };
    void build_occupancy();

    WorldInputs in_;
    std::vector<WorldObject> objects_;
    std::vector<Target> targets_;
    std::vector<sim::HazardEntry> hazards_;
    bool occupancy_built_ = false;
    std::vector<std::uint8_t> combined_;
    sim::MaskLayout combined_layout_;
    std::vector<Holder> holders_;
    // The navigation probe's answers by whole-pixel point, direct-mapped in
    // fixed storage so that a weapon choice probes without allocating.
    struct ProbeMemo {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t state = 0;  // 0 empty, 1 free, 2 blocked
    };
    static constexpr std::size_t kProbeMemo = 2048;
    std::array<ProbeMemo, kProbeMemo> probe_memo_{};
};

}  // namespace ai::world
}  // namespace kx::client::hotseat_match::engine
