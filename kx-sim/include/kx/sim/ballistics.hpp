// Rule pieces of everything that flies: creating a body from a weapon's
// launch data, one tick of its fuses and jitter, the charge-and-fire cycle of
// an aimed weapon, blast hits, spin, the momentum exchange of two moving
// bodies and the contact registry of registered bodies. All arithmetic is
// 16.16 fixed point and every draw is one step of the match random source.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/sim/mono_mask.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

// What a weapon hands to a new body.
struct LaunchData {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;  // the horizontal word
    std::int32_t vy = 0;
    std::uint32_t drift_percent = 0;
};

struct BallisticDescriptor {
    std::uint32_t speed_percent = 100;
    std::uint32_t drift_percent = 0;
    std::int32_t spread = 0;  // percent of the jitter
    std::uint32_t first_fuse_ms = 0;
    std::uint32_t second_fuse_ms = 0;
    bool warning_voice = false;
};

struct BallisticBody {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t spin = 0;
    std::int32_t spread = 0;
    std::uint32_t first_countdown = 0;
    std::uint32_t second_countdown = 0;
    std::uint32_t second_initial = 0;
    std::uint32_t resting = 0;
    bool expired = false;
    bool finished = false;
    bool warning_armed = false;
    std::uint32_t settle = 0;
    std::int32_t speed = 0;
    std::int32_t drift = 0;
    std::int32_t direction = 1;
    std::int32_t restitution = 39321;
    LaunchData launch;

    static BallisticBody new_with_mode(const LaunchData& launch, const BallisticDescriptor& descriptor,
                                       std::uint8_t power, std::uint32_t mode);
    bool moving() const { return vx != 0 || vy != 0 || spin != 0; }
};

struct BodyEvent {
    bool expired = false;
    bool drowned = false;
    std::optional<std::uint8_t> warning;
    bool second_countdown_started = false;
    friend bool operator==(const BodyEvent&, const BodyEvent&) = default;
};

struct BallisticWorld {
    std::int32_t waterline = 0;  // whole pixels
};

BodyEvent advance_event_with_fuse_policy(BallisticBody& body, const BallisticWorld& world, std::uint32_t& random,
                                         bool policy, bool hold);

struct LaunchPacket {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint32_t id_a = 0;
    std::uint32_t id_b = 0;
    std::uint32_t zero = 0;
    std::uint32_t bounce = 30;
    std::uint32_t fuse_ms = 0;
    friend bool operator==(const LaunchPacket&, const LaunchPacket&) = default;
};

struct ShotOutcome {
    enum class Kind : std::uint8_t { Idle, Fire, Done };
    Kind kind = Kind::Idle;
    LaunchPacket packet;
};

struct ShootingState {
    std::int32_t aim = 0;
    std::int32_t charge = 0;
    std::int32_t timer = 0;
    std::uint8_t fuse = 0;
    std::uint8_t phase = 0;
    std::uint8_t bounce = 0;

    ShotOutcome advance_weapon(std::uint32_t weapon, std::uint32_t id_a, std::uint32_t id_b, std::int32_t x,
                               std::int32_t y, std::int32_t facing, std::uint32_t& random);
};

struct BlastHit {
    std::int32_t push_x = 0;
    std::int32_t push_y = 0;
    std::int32_t damage = 0;
    friend bool operator==(const BlastHit&, const BlastHit&) = default;
};

// The power of a blast outside 0..255.
struct BlastPowerError {
    std::uint32_t power;
};
std::string to_string(const BlastPowerError& error);

[[nodiscard]] std::expected<BlastHit, BlastPowerError> blast_hit(std::int32_t bx, std::int32_t by, std::int32_t cx,
                                                                 std::int32_t cy, std::uint32_t power,
                                                                 std::int32_t scale);

// (spin, phase).
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, FixedDivisionError> angular_motion_words(
    std::int32_t vx, std::int32_t vy, std::int32_t radius, std::int32_t previous_spin, std::int32_t previous_phase);

struct MovingBody {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t mass = 65536;
    std::int32_t friction = 65536;
    friend bool operator==(const MovingBody&, const MovingBody&) = default;
};

struct MovingContactError {
    enum class Kind : std::uint8_t { UnsupportedKind, Division };
    Kind kind;
    std::int32_t contact_kind = 0;
    FixedDivisionError division{FixedDivisionError::Kind::DivideByZero};
};

// The two velocities after bodies A and B meet at contact edge `kind` (1..4).
[[nodiscard]] std::expected<std::pair<MovingBody, MovingBody>, MovingContactError> moving_body_contact(
    MovingBody a, MovingBody b, std::int32_t kind);

// Registered bodies that a footprint may touch, listed by category.
class ContactRegistry {
public:
    struct Body {
        std::uint32_t identity = 0;
        std::int32_t x = 0;  // whole pixels, where the stamp's anchor lies
        std::int32_t y = 0;
        bool solid = true;
        Stamp stamp;
    };
    static constexpr std::size_t kMaxBodies = 256;
    static constexpr std::size_t kMaxBucketSlots = 1024;

    [[nodiscard]] static std::expected<ContactRegistry, ContactRegistryError> build(
        std::vector<Body> bodies, std::array<std::vector<std::size_t>, 32> categories, std::vector<bool> excluded);

    void prepare_baseline() { baseline_ = true; }
    [[nodiscard]] std::expected<bool, ContactRegistryError> query(const Stamp& footprint, std::int32_t x,
                                                                  std::int32_t y, std::uint32_t category_mask,
                                                                  std::uint32_t excluded_identity) const;

private:
    std::vector<Body> bodies_;
    std::array<std::vector<std::size_t>, 32> categories_;
    std::vector<bool> excluded_;
    bool baseline_ = false;
};

// The index after `index` whose identity differs from it, in a sorted list.
std::size_t next_distinct_contact(std::span<const std::uint32_t> sorted, std::size_t index);

}  // namespace kx::sim

template <>
inline constexpr bool kx::base::enable_display<kx::sim::BlastPowerError> = true;
