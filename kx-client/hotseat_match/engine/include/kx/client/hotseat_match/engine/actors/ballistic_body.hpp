// The physical part of every loose body of a match (projectiles, world
// objects and graves): 42 words in record order, the same order the records
// keep them in, so a projectile's first 42 words and a grave's body are one
// `BallisticBody`. `MatchGrave` is the grave record that follows a body with
// the grave's own fields.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx::client::hotseat_match::engine {

// Velocity writes that other parts of the tick made while the projectile
// table was borrowed (a kelbo pushing a body); the body physics step applies
// them first and leaves the list as it is.
struct PendingBodyVelocity {
    std::uint64_t slot = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    bool operator==(const PendingBodyVelocity&) const = default;
};
inline constexpr std::size_t kMaxPendingBodyVelocities = 96;

struct BodyContact {
    std::int32_t present = 0;  // 2 in the first word marks an empty record
    std::int32_t edge_mask = 0;
    std::int32_t reverse_percent = 0;
    std::int32_t remaining = 0;
    bool operator==(const BodyContact&) const = default;
};

// The weapon settings a body was built from.
struct BodyProfile {
    std::int32_t velocity = 0;
    std::int32_t wind = 0;
    std::int32_t random = 0;
    std::int32_t gravity = 0;
    std::int32_t bounce = 0;
    std::int32_t friction = 0;
    std::uint32_t collision_mask = 0;
    std::uint32_t impact_mask = 0;
    std::int32_t primary_fuse = 0;
    std::int32_t secondary_fuse = 0;
    std::uint8_t late_notice = 0;  // a word of its own in the record
    bool operator==(const BodyProfile&) const = default;
};

struct BodyMotion {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t a0 = 0;  // air friction factor
    std::int32_t a4 = 0;  // wind factor
    std::int32_t a8 = 0;  // gravity factor
    std::int32_t b4 = 0;  // wall restitution
    std::int32_t b8 = 0;  // floor and ceiling restitution
    std::int32_t bc = 0;  // tangential damping
    std::int32_t direction = 0;
    bool operator==(const BodyMotion&) const = default;
};

struct BallisticBody {
    static constexpr std::size_t kWords = 42;
    static constexpr std::int32_t kEmpty = 2;

    BodyContact contact;
    BodyProfile profile;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint32_t mask = 0;
    BodyMotion motion;
    std::int32_t fuse1 = 0;
    std::int32_t fuse2 = 0;
    std::int32_t angular_velocity = 0;
    std::int32_t angular_phase = 0;
    std::int32_t force = 0;
    std::int32_t sleeping = 0;
    std::int32_t held90 = 0;
    std::int32_t guard_ec = 0;
    std::int32_t impulse94 = 0;
    std::int32_t wet = 0;
    std::int32_t impact_vx = 0;
    std::int32_t impact_vy = 0;
    std::uint8_t enabled = 0;
    std::uint8_t detonating = 0;
    std::uint8_t removed = 0;
    std::uint8_t notice = 0;

    bool operator==(const BallisticBody&) const = default;

    // The body of an empty record: 2 in its first word.
    static BallisticBody vacant() {
        BallisticBody b;
        b.contact.present = kEmpty;
        return b;
    }
    std::array<std::uint32_t, kWords> to_words() const;
    static BallisticBody from_words(std::span<const std::uint32_t, kWords> words);
    // Moving: a velocity, sinking or under gravity.
    bool moving() const { return vx != 0 || vy != 0 || wet != 0 || force != 0; }
};

// One of the 48 graves, one per actor slot.
struct MatchGrave {
    BallisticBody body = BallisticBody::vacant();
    std::int32_t team = 0;
    std::int32_t facing = 0;
    std::int32_t damage = 0;
    std::int32_t bubble_phase = 0;
    std::int32_t phase = 0;
    std::uint8_t wet = 0;

    bool operator==(const MatchGrave&) const = default;
    bool present() const { return body.contact.present != BallisticBody::kEmpty; }
    void clear() { *this = MatchGrave{}; }
};

}  // namespace kx::client::hotseat_match::engine
