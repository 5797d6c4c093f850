// Dry motion: once a tick every kelbo moves physically. Gravity and wind
// change its velocity, the velocity is clamped and the displacement is swept
// pixel by pixel through the terrain and the registry bodies; every contact is
// answered (landings, fall damage, bounces, revivo pushing each other).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::sim {

inline constexpr std::size_t kMaxObstacles = 160;
inline constexpr std::size_t kMaxPendingVelocities = 96;
inline constexpr std::int32_t kMaxSweepSpeed = 0x200000;
// The contact class of terrain in the kelbo's contact order.
inline constexpr std::uint32_t kTerrainContactClass = 18;

// Collision footprints of revivo by footprint class 9..12.
struct KelboFootprints {
    std::array<FootprintMask, 4> by_class;
    const FootprintMask& for_class(std::uint32_t footprint_class) const {
        return by_class[footprint_class >= 9 && footprint_class <= 12 ? footprint_class - 9 : 0];
    }
};

struct ObstacleBody {
    std::uint64_t kind = 0;  // 0 kelbo, 1 other registered body
    std::uint64_t index = 0;
    FootprintMask mask;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint64_t template_value = 0;
    std::uint32_t mode = 0;
    std::int32_t motion_scale = 0;
    std::int32_t retention = 0;  // movement word 37
    std::uint8_t active = 0;
    std::uint8_t pushable = 0;
    std::uint8_t body_class = 0;
};

// The view of an obstacle that the movement terrain queries read.
RegistryBody registry_body(const ObstacleBody& obstacle);

[[nodiscard]] std::expected<std::vector<ObstacleBody>, MovementSessionError> registry_obstacles(
    const KelboFootprints& footprints, const ActorTable& slots, bool exclude_self, std::size_t self_index,
    std::span<const ObstacleBody> extra);
// The same list written into `out`, reusing its storage.
[[nodiscard]] std::expected<void, MovementSessionError> registry_obstacles_into(
    std::vector<ObstacleBody>& out, const KelboFootprints& footprints, const ActorTable& slots, bool exclude_self,
    std::size_t self_index, std::span<const ObstacleBody> extra);

struct StaticTerrainBody {
    std::array<std::uint32_t, 2> words{};
    std::uint32_t body_class = kTerrainContactClass;
};

struct DryMotionContext {
    std::uint32_t dry_motion_passes = 0;
    std::uint64_t tick = 0;
    std::int32_t waterline = 0;  // whole pixels
    std::int32_t gravity = 0;    // 16.16 pixels per tick per tick
    std::int32_t wind = 0;
    std::size_t slot = 0;
    std::uint8_t fall_damage = 0;
    bool water_and_rope = true;
    StaticTerrainBody terrain_body;
    // The attachment coefficients of an attached rope's constraint (16.16):
    // C0 scales the velocity each pass, C8 bounds the swing damping.
    std::optional<std::int32_t> attached_c0;
    std::optional<std::int32_t> attached_c8;
};

inline constexpr std::int32_t kRopeSegmentLength = 8 << 16;
inline constexpr std::int32_t kRopeMaxSwingSpeed = 16 << 16;
inline constexpr std::int32_t kRopeMaxTurn = 6553;
inline constexpr std::int32_t kTwoPi = 0x6487E;

// Chain points of an attached rope: point i ends segment i, the last one at
// the rope's length from the anchor.
std::vector<std::pair<std::int32_t, std::int32_t>> rope_points(const PreparedControl& control);
// The length of the chain's last segment (16.16): the rope's length less its
// whole segments, 0 to 8 pixels.
std::int32_t rope_last_segment(const PreparedControl& control);

struct PendingVelocity {
    std::uint64_t identity = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
};

// The contact services of one kelbo's step: its footprint view over the
// terrain and the obstacle bodies, and the velocities the step gives them.
class PhysicsServices {
public:
    PhysicsServices(MonoMask terrain, const KelboFootprints& footprints, std::span<ObstacleBody> obstacles);

    struct Contact {
        enum class Kind : std::uint8_t { None, Terrain, Body };
        Kind kind = Kind::None;
        std::size_t index = 0;  // into the obstacles
        std::uint32_t contact_class = 0;
    };

    [[nodiscard]] std::expected<void, TerrainQueryError> prepare_contacts(std::uint32_t footprint_class, std::int32_t x,
                                                                          std::int32_t y);
    // The first contact of the kelbo's footprint at (x, y): kelbo entries
    // pass `marked_kelbo_obstacle` over `actors`, the table the step changes.
    [[nodiscard]] std::expected<Contact, TerrainQueryError> query_contact(std::int32_t x, std::int32_t y,
                                                                          const ActorTable* actors) const;
    const MovementTerrain& view() const { return view_; }
    // Whether a kelbo of that footprint class at (x, y) is clear of the
    // terrain there but meets it `dx` further along: pinned against a wall.
    [[nodiscard]] bool pinned_by_terrain(std::uint32_t footprint_class, std::int32_t x, std::int32_t y,
                                         std::int32_t dx) const;
    // Whether a kelbo of that footprint class at (x, y) is clear of the
    // terrain there and stands on it one pixel below.
    [[nodiscard]] bool standing_on_terrain(std::uint32_t footprint_class, std::int32_t x, std::int32_t y) const;
    std::span<ObstacleBody> obstacles() { return obstacles_; }

    std::pair<std::int32_t, std::int32_t> body_velocity(std::size_t index) const;
    void set_body_velocity(std::size_t index, std::int32_t vx, std::int32_t vy);
    std::span<const PendingVelocity> pending() const { return pending_; }
    bool overflow() const { return overflow_; }
    bool start_overlap() const { return start_overlap_; }

private:
    MonoMask terrain_;
    const KelboFootprints& footprints_;
    std::span<ObstacleBody> obstacles_;
    std::vector<RegistryBody> bodies_;
    MovementTerrain view_;
    bool prepared_ = false;
    bool start_overlap_ = false;
    std::uint32_t terrain_layer_ = kTerrainContactClass;
    std::vector<PendingVelocity> pending_;
    bool overflow_ = false;
};

// One kelbo's dry-motion step. `others` is the actor table with this kelbo's
// slot reading empty: the contact responses push the other revivo there.
// `random` is the match random source.
[[nodiscard]] std::expected<void, PreparedControlError> step_dry_motion(PreparedControl& control, ActorTable& others,
                                                                        PhysicsServices& services,
                                                                        const DryMotionContext& context,
                                                                        std::uint32_t& random);

}  // namespace kx::sim
