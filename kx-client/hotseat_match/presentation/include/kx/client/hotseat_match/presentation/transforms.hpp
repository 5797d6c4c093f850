// Where every body and rope was at the previous tick and where it is now.
// The match advances in 20 ms ticks while frames fall between them, so the
// presentation captures, once a tick, the position of every revivo,
// projectile and grave and the polyline of every kelbo's rope, paired with
// what the previous capture held; the world paint interpolates between the
// two sides. A capture never fails: a rope whose points cannot be built has
// no tether this tick.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::presentation::transforms {

struct Point {
    std::int32_t x = 0, y = 0;  // 16.16
    friend bool operator==(const Point&, const Point&) = default;
};
using PointList = std::vector<Point>;

enum class BodyTag : std::uint8_t { Actor = 0, Projectile = 1, Grave = 2 };

struct MotionKey {
    BodyTag tag = BodyTag::Actor;
    std::uint16_t index = 0;     // the actor slot, or the projectile or grave index
    std::uint64_t identity = 0;  // the projectile's generation; 0 for actors and graves
    // Actors by slot; projectiles and graves by index and identity.
    friend bool operator==(const MotionKey& a, const MotionKey& b) {
        if (a.tag != b.tag || a.index != b.index) return false;
        return a.tag == BodyTag::Actor || a.identity == b.identity;
    }
};

struct MotionRecord {
    MotionKey key;
    Point committed, previous, current;
};

struct Tether {
    std::vector<PointList> previous;  // parallel to `current`, list by list of equal length
    std::vector<PointList> current;
    std::uint64_t slot = 0;
    std::uint8_t tether_flag = 0;
    std::uint8_t rope_line_flag = 0;
};

struct MotionState {
    std::vector<MotionRecord> records;  // in capture order
    std::vector<Tether> tethers;
    std::uint8_t discontinuity = 0;  // 1: this capture does not continue the previous one
};

// Replaces the state's records, tethers and flag with those of the match as
// it stands; with `snap` nothing interpolates from the previous capture.
void capture_motion(MotionState& state, const engine::MatchCore& core, bool snap);

// `points` moved back toward the previous tick by 1 − `fraction`, when they
// are one of the slot's current rope lists; otherwise an unchanged copy.
PointList interpolate_tether(std::span<const Tether> tethers, std::uint64_t slot, std::span<const Point> points,
                             double fraction);

}  // namespace kx::client::hotseat_match::presentation::transforms
