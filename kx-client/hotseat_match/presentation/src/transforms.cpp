// The per-tick capture of bodies and ropes, and the rope interpolation.
#include "kx/client/hotseat_match/presentation/transforms.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/presentation/world_packets.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation::transforms {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kNoInterpolationState = 111;
constexpr std::size_t kRopeLineWord = W::kEntryTail;  // set while the rope's head flies
// A projectile's position among its body words (see `engine::BallisticBody`).
constexpr std::size_t kBodyX = 15, kBodyY = 16;

Point actor_position(const sim::PreparedControl& actor) {
    return {static_cast<std::int32_t>(actor.movement.words[W::kX]),
            static_cast<std::int32_t>(actor.movement.words[W::kY])};
}

std::uint32_t state_code(const sim::PreparedControl& actor) { return actor.movement.words[W::kMode]; }

// A strike's carrier is drawn where the carrier flies; a carrier whose weapon
// record carries no strike payload has nothing to draw.
std::optional<Point> projectile_position(const engine::MatchCore& core, const engine::MatchProjectile& p) {
    if (p.carrier) {
        if (p.weapon < 0 || static_cast<std::size_t>(p.weapon) >= core.weapons.size()) return std::nullopt;
        if (core.weapons[static_cast<std::size_t>(p.weapon)].strike_payload < 0) return std::nullopt;
        return Point{p.carrier->x, p.carrier->y};
    }
    // The body's position words, as `p.body()` reads them.
    return Point{static_cast<std::int32_t>(p.words[kBodyX]), static_cast<std::int32_t>(p.words[kBodyY])};
}

// The record of `key` in the last capture. A capture holds each key once,
// and its bodies keep their order from tick to tick, so the search starts
// at `at`, just past where the body before it was found, and goes round:
// a body that came or went since then costs one longer search, not one for
// every body after it.
const MotionRecord* previous_record(const std::vector<MotionRecord>& previous, const MotionKey& key, std::size_t at) {
    const std::size_t n = previous.size();
    if (at > n) at = n;
    for (std::size_t i = at; i < n; ++i)
        if (previous[i].key == key) return &previous[i];
    for (std::size_t i = 0; i < at; ++i)
        if (previous[i].key == key) return &previous[i];
    return nullptr;
}

bool same_shape(const Tether& old, const Tether& now, bool snap) {
    if (old.slot != now.slot || old.tether_flag != now.tether_flag || old.rope_line_flag != now.rope_line_flag ||
        old.current.size() != now.current.size())
        return false;
    for (std::size_t i = 0; i < now.current.size(); ++i) {
        const PointList& a = old.current[i];
        const PointList& b = now.current[i];
        if (a.size() != b.size()) return false;
        if (snap && !a.empty() && a.front() != b.front()) return false;
    }
    return true;
}

// The kelbo's rope lines: the fired rope and the tether line its overlay
// draws, then the rope's own points; none when either cannot be built.
std::optional<std::vector<PointList>> rope_lines(const engine::MatchCore& core, std::size_t slot) {
    const sim::PreparedControl& actor = core.actors->slots[slot];
    if (actor.empty()) return std::nullopt;  // the tether's actor is gone
    WorldQueue overlay;
    if (!world_queue::actor_overlay(core, nullptr, slot, 0, 0, overlay)) return std::nullopt;
    std::vector<PointList> lines;
    for (WorldDrawEntry& e : overlay)
        if (auto* line = std::get_if<packet::PixelLine>(&e.packet)) lines.push_back(std::move(line->points));
    const auto& rope = core.controls.slots[slot].rope;
    auto points = engine::rope_tether_points(actor, rope[0], static_cast<std::uint32_t>(rope[2]));
    if (!points) return std::nullopt;
    if (!points->empty()) {
        PointList line;
        line.reserve(points->size());
        for (const auto& [x, y] : *points) line.push_back({x, y});
        lines.push_back(std::move(line));
    }
    return lines;
}

// Whether a kelbo in use has a rope attached or its rope's head flying.
bool has_rope(const sim::PreparedControl& actor) {
    return actor.movement.words[W::kRopeAttached] != 0 || actor.movement.words[kRopeLineWord] != 0;
}

// The tethers of the slots in `roped` (one bit a slot, each in use with a
// rope), in slot order.
std::vector<Tether> capture_tethers(const engine::MatchCore& core, std::uint64_t roped,
                                    const std::vector<Tether>& previous, bool snap) {
    std::vector<Tether> out;
    for (; roped != 0; roped &= roped - 1) {
        const auto s = static_cast<std::size_t>(std::countr_zero(roped));
        const sim::PreparedControl& actor = core.actors->slots[s];
        const auto tether_flag = static_cast<std::uint8_t>(actor.movement.words[W::kRopeAttached] != 0);
        const auto line_flag = static_cast<std::uint8_t>(actor.movement.words[kRopeLineWord] != 0);
        auto lines = rope_lines(core, s);
        if (!lines) continue;
        Tether now;
        now.current = std::move(*lines);
        now.slot = s;
        now.tether_flag = tether_flag;
        now.rope_line_flag = line_flag;
        const Tether* match = nullptr;
        for (const Tether& old : previous)
            if (same_shape(old, now, snap)) {
                match = &old;
                break;
            }
        now.previous = match && !snap && state_code(actor) != kNoInterpolationState ? match->current : now.current;
        out.push_back(std::move(now));
    }
    return out;
}

std::int32_t between(std::int32_t q, std::int32_t p, double f) {
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(q) + (static_cast<double>(p) - q) * f));
}

}  // namespace

void capture_motion(MotionState& state, const engine::MatchCore& core, bool snap) {
    // The records are built into the storage the thread's last capture let
    // go, and the state's take its place: a capture allocates only when it
    // holds more bodies than any before it on this thread.
    thread_local std::vector<MotionRecord> spare;
    std::vector<MotionRecord>& records = spare;
    records.clear();
    const std::vector<MotionRecord>& previous = state.records;
    bool discontinuous = snap;
    std::size_t found_next = 0;  // just past the last body found in `previous`
    const auto add = [&](const MotionKey& key, Point position, bool entry_snap) {
        const MotionRecord* before = entry_snap ? nullptr : previous_record(previous, key, found_next);
        if (before == nullptr)
            discontinuous = true;
        else
            found_next = static_cast<std::size_t>(before - previous.data()) + 1;
        records.push_back({key, position, before ? before->current : position, position});
    };
    // The slots with a rope are noted on this pass over the table, so the
    // tethers visit only those.
    static_assert(sim::kActorSlots <= 64, "one bit a slot");
    std::uint64_t roped = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& actor = core.actors->slots[s];
        if (actor.empty()) continue;
        add({BodyTag::Actor, static_cast<std::uint16_t>(s), 0}, actor_position(actor),
            snap || state_code(actor) == kNoInterpolationState);
        if (has_rope(actor)) roped |= std::uint64_t{1} << s;
    }
    const auto& projectiles = core.state.projectiles;
    for (std::size_t i = 0; i < projectiles.size() && i <= 0xFFFF; ++i) {
        const engine::MatchProjectile& p = projectiles[i];
        if (!p.live() || p.held()) continue;
        const auto position = projectile_position(core, p);
        if (!position) continue;
        add({BodyTag::Projectile, static_cast<std::uint16_t>(i), p.key()}, *position, snap);
    }
    for (std::size_t g = 0; g < core.state.graves.size(); ++g) {
        const engine::MatchGrave& grave = core.state.graves[g];
        if (!grave.present()) continue;
        add({BodyTag::Grave, static_cast<std::uint16_t>(g), 0}, {grave.body.x, grave.body.y}, snap);
    }
    if (records.size() != previous.size()) discontinuous = true;
    std::vector<Tether> tethers = capture_tethers(core, roped, state.tethers, snap);
    std::swap(state.records, records);
    state.tethers = std::move(tethers);
    state.discontinuity = discontinuous ? 1 : 0;
}

PointList interpolate_tether(std::span<const Tether> tethers, std::uint64_t slot, std::span<const Point> points,
                             double fraction) {
    const Tether* tether = nullptr;
    for (const Tether& t : tethers)
        if (t.slot == slot) {
            tether = &t;
            break;
        }
    PointList out(points.begin(), points.end());
    if (!tether) return out;
    std::size_t at = tether->current.size();
    for (std::size_t i = 0; i < tether->current.size(); ++i)
        if (std::ranges::equal(tether->current[i], points)) {
            at = i;
            break;
        }
    if (at == tether->current.size() || at >= tether->previous.size()) return out;
    const PointList& before = tether->previous[at];
    if (before.size() != points.size()) return out;
    const double base = !std::isfinite(fraction) || fraction > 1.0 ? 1.0 : std::max(fraction, 0.0);
    constexpr std::int64_t kFar = std::int64_t{1} << 31;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point p = points[i];
        const Point q = before[i];
        const bool far = std::llabs(std::int64_t{p.x} - q.x) >= kFar || std::llabs(std::int64_t{p.y} - q.y) >= kFar;
        const double f = far ? 1.0 : base;
        out[i] = {between(q.x, p.x, f), between(q.y, p.y, f)};
    }
    return out;
}

}  // namespace kx::client::hotseat_match::presentation::transforms
