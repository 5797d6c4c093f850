// The fire children's events and the step of a flame.
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/blast_fire.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace sw = sim::shared_word;
namespace fw = flame_word;
using W = sim::KelboMovementWords;

constexpr std::int32_t kDrag = 58982;         // 0.9
constexpr std::int32_t kSpreadHeat = 6553;    // 0.1
constexpr std::int32_t kContactLift = 19661;  // 0.3
constexpr std::int32_t kAnimationStep = 1507;
constexpr std::uint32_t kFlameSparkSprite = 641;
constexpr std::uint32_t kContactSparkSprite = 635;
constexpr std::uint32_t kSteamSprite = 636;
// Fractions of one tick's move in 16.16, from 0.2 in steps of about 0.1 to just under the whole.
constexpr std::array<std::int32_t, 9> kPathSamples{13107, 19660, 26213, 32766, 39319, 45872, 52425, 58978, 65531};

// Advances the given state and returns all of it; callers cut out the bits they need. The match
// and the effects have separate states, so a draw must go to the right one or later results shift.
std::uint32_t draw(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

// Gives 0 to 65535. Less 32768 it becomes a jitter of about half a pixel either way.
std::int32_t low16(std::uint32_t value) { return static_cast<std::int32_t>(value & 0xFFFFu); }
// The shift rounds down, also below zero: -1 is in pixel -1, not pixel 0.
std::int32_t pixel(std::int32_t fixed) { return fixed >> 16; }

// A spark of the flame's kind at its position: three draws on the effects state.
SparkRecord flame_spark(std::uint32_t& effects, std::int32_t x, std::int32_t y, std::uint32_t sprite) {
    // Separate declarators run from left to right, which fixes which draw becomes vx, vy and
    // lifetime. As arguments of one call their order would be open.
    const std::uint32_t d1 = draw(effects), d2 = draw(effects), d3 = draw(effects);
    SparkRecord s;
    s.x = x;
    s.y = y;
    s.vx = low16(d1) - 32768;
    s.vy = low16(d2) - 32768;
    // The lifetime falls between 524 and 851.
    s.lifetime = low16(d3) / 200 + 524;
    s.sprite = static_cast<std::int32_t>(sprite);
    return s;
}

// Counts by walking the list, because flames share it with other projectiles. The result is what
// the placement compares with the fire limit.
std::size_t live_flames(const std::vector<MatchProjectile>& records) {
    std::size_t n = 0;
    for (const MatchProjectile& r : records)
        if (r.live() && r.part == ProjectilePart::kFlame) ++n;
    return n;
}

// The constructor the spreading flame hands to the placement of its child.
class SpreadConstructor : public FireConstructor {
public:
    // Both arguments are kept as references, so the words must outlive this object; in `child`
    // they belong to the caller.
    SpreadConstructor(NormalFireContext& context, const FlameConstruction& words) : context_(context), words_(words) {}
    std::expected<void, std::string> construct(std::int32_t x, std::int32_t y, std::int32_t direction) override {
        // Each construction starts from a fresh copy of the parent's words and replaces position
        // and direction with those the placement has found.
        FlameConstruction child = words_;
        child.words[fw::kX] = x;
        child.words[fw::kY] = y;
        child.words[fw::kDirection] = direction;
        auto built = context_.construct(child);
        if (!built) return std::unexpected(std::move(built.error()));
        return {};
    }

private:
    NormalFireContext& context_;
    const FlameConstruction& words_;
};

// One tick of one flame, worked on a copy of its state. `finish` writes the copy back, so an error
// on the way leaves the record's flame unchanged, though draws, sparks and contacts already made
// remain. The record is kept as a slot number, not a reference, because the steps can construct
// new flames.
class FlameTick {
public:
    FlameTick(NormalFireContext& context, std::size_t slot, sim::FlameState flame)
        : context_(context), work_(context.work()), slot_(slot), f_(flame) {}

    // Runs the steps in order; false: the flame died.
    [[nodiscard]] std::expected<bool, std::string> run() {
        // A resting flame skips the fall and with it the two draws on the match state, so the
        // draws made in a tick depend on the ground.
        auto resting = solid_below();
        if (!resting) return std::unexpected(std::move(resting.error()));
        if (!*resting) KX_TRY(fall());
        KX_TRY(emit_sparks());
        KX_TRY(touch());
        KX_TRY(spread());
        // Heat is lost only in a tick without movement; a flame in flight keeps what it has.
        if (!moved_) f_.words[fw::kHeat] -= f_.words[fw::kHeatLoss];
        // A flame that has burnt out ends here, before the water test, so it leaves no steam.
        if (f_.words[fw::kHeat] < 1) return finish(false);
        const auto waterline = static_cast<std::int32_t>(work_.actors.shared[sw::kWaterline]);
        // Rows grow downwards, so a flame on the waterline's row or lower is in the water. It
        // drowns before it can burn the ground.
        if (waterline <= pixel(y())) {
            KX_TRY(drown());
            return finish(false);
        }
        KX_TRY(live());
        return finish(true);
    }

private:
    std::int32_t& x() { return f_.words[sim::FlameState::kX]; }
    std::int32_t& y() { return f_.words[sim::FlameState::kY]; }
    std::int32_t& vx() { return f_.words[sim::FlameState::kVx]; }
    std::int32_t& vy() { return f_.words[sim::FlameState::kVy]; }
    std::uint32_t& match_random() { return work_.actors.shared[sw::kMatchRandom]; }
    std::uint32_t& effects_random() { return work_.actors.shared[sw::kEffectsRandom]; }

    // 1. Solid ground one pixel below: the flame rests.
    [[nodiscard]] std::expected<bool, std::string> solid_below() { return context_.solid(pixel(x()), pixel(y()) + 1); }

    // 2. Wind, gravity and jitter, damped; the path is tested at nine points.
    [[nodiscard]] std::expected<void, std::string> fall() {
        // Both draws are made before anything else, the first for the sideways jitter and the
        // second for the vertical one.
        const std::uint32_t d1 = draw(match_random());
        const std::uint32_t d2 = draw(match_random());
        const auto wind = static_cast<std::int32_t>(work_.actors.shared[sw::kWind]);
        const auto gravity = static_cast<std::int32_t>(work_.actors.shared[sw::kRegistryForce]);
        // Summed in 64 bits, so neither the sum nor the product with the drag can overflow before
        // the shift.
        const std::int64_t ax = static_cast<std::int64_t>(vx()) + wind + low16(d1) - 32768;
        const std::int64_t ay =
            static_cast<std::int64_t>(vy()) + 2 * static_cast<std::int64_t>(gravity) + low16(d2) - 32768;
        vx() = static_cast<std::int32_t>((ax * kDrag) >> 16);
        vy() = static_cast<std::int32_t>((ay * kDrag) >> 16);
        const std::int32_t x0 = x(), y0 = y();
        std::int32_t px = x0, py = y0;
        bool blocked = false;
        // The flame stops at the last free sample before the first solid one. From y 0 with vy
        // 655360, 10 pixels, and ground at row 5, sample 39319 gives 393190 in row 5, so the flame
        // stays at 327660 in row 4.
        for (const std::int32_t k : kPathSamples) {
            const auto sx = static_cast<std::int32_t>(x0 + ((static_cast<std::int64_t>(vx()) * k) >> 16));
            const auto sy = static_cast<std::int32_t>(y0 + ((static_cast<std::int64_t>(vy()) * k) >> 16));
            auto hit = context_.solid(pixel(sx), pixel(sy));
            if (!hit) return std::unexpected(std::move(hit.error()));
            if (*hit) {
                blocked = true;
                break;
            }
            px = sx;
            py = sy;
        }
        if (blocked) {
            vx() = 0;
            vy() = 0;
        }
        // Decided by position and not by speed: a flame blocked at the first sample has not moved
        // and loses heat in this tick.
        moved_ = px != x0 || py != y0;
        x() = px;
        y() = py;
        return {};
    }

    // 3. Sparks by the accumulator; a cooler flame sparks more.
    [[nodiscard]] std::expected<void, std::string> emit_sparks() {
        std::int32_t& acc = f_.words[fw::kSparks];
        // At full heat, 65536, this adds 1310, about one spark in 50 ticks; at half heat it adds
        // 1365 + 1310 = 2675, about one in 25.
        acc += (sim::kFixedOne - f_.words[fw::kHeat]) / 24 + 1310;
        const std::int32_t count = acc >> 16;
        // The fraction is kept for the next tick; without it a flame adding less than one whole
        // spark a tick would never give one.
        acc &= 0xFFFF;
        for (std::int32_t i = 0; i < count; ++i)
            KX_TRY(context_.construct_spark(flame_spark(effects_random(), x(), y(), kFlameSparkSprite), true));
        return {};
    }

    // 4. The first body near enough is touched, then the flame cools down.
    [[nodiscard]] std::expected<void, std::string> touch() {
        // The cooldown falls by 20 a tick, and the tick that brings it to 0 may touch again at
        // once. From 100 it passes 80, 60, 40 and 20, and the fifth tick is free.
        std::int32_t& cooldown = f_.words[fw::kCooldown];
        if (cooldown != 0) {
            const std::int32_t old = cooldown;
            cooldown = std::max(old - 20, 0);
            if (old - 20 >= 1) return {};
        }
        const std::uint32_t phase = work_.actors.shared[sw::kActorPasses];
        // One pass in 16 is skipped. The generation shifts which one, so flames of neighbouring
        // generations do not skip together.
        if ((phase + static_cast<std::uint32_t>(f_.words[fw::kGeneration])) % 16 == 0) return {};
        // The reach is a square around the flame, not a circle: 20 pixels to each side at full
        // heat, shrinking towards 5 as the flame cools.
        const std::int64_t reach = static_cast<std::int64_t>(f_.words[fw::kHeat]) * 15 + 5 * sim::kFixedOne;
        const auto near = [&](std::int32_t cx, std::int32_t cy) {
            return std::llabs(static_cast<std::int64_t>(cx) - x()) < reach &&
                   std::llabs(static_cast<std::int64_t>(cy) - y()) < reach;
        };
        const auto& records = work_.state.projectiles;
        const auto drum_near = [&](std::size_t j) {
            const MatchProjectile& r = records[j];
            // Takes the drum's kind and all kinds numbered above it.
            return r.live() && r.kind() >= world_kind::kOilDrum &&
                   near(r.word(object_word::kX), r.word(object_word::kY));
        };
        // Kelbo come before world records, and the lowest slot in reach wins even if another is
        // nearer. At most one body is touched in a tick.
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            const sim::PreparedControl& a = work_.actors.slots[s];
            if (a.empty()) continue;
            const std::uint32_t cls = a.movement.words[W::kFootprintClass];
            if (cls != 9 && cls != 10 && cls != 23) continue;
            const auto cx = static_cast<std::int32_t>(a.movement.words[W::kX]);
            const auto cy = static_cast<std::int32_t>(a.movement.words[W::kY]);
            if (near(cx, cy)) return hit(s, cx, cy);
        }
        // World entries below 512, then those above (the graves between them
        // are of class 15 and never burn).
        for (std::size_t j = 0; j < records.size(); ++j)
            if (drum_near(j))
                return hit(j < 512 ? j + 48 : j + 97, records[j].word(object_word::kX),
                           records[j].word(object_word::kY));
        return {};
    }

    // Reports the contact and starts the cooldown. The identity is a kelbo's slot, or a world
    // index moved past the slots and the graves: index 511 becomes 559 and index 512 becomes 609.
    [[nodiscard]] std::expected<void, std::string> hit(std::uint64_t identity, std::int32_t cx, std::int32_t cy) {
        const std::int64_t dx = static_cast<std::int64_t>(cx) - x();
        // Aims at a point 8 pixels above the body's position.
        const std::int64_t dy = static_cast<std::int64_t>(cy) - 8 * sim::kFixedOne - y();
        std::int32_t ux = 0, uy = 0;
        if (const auto unit = sim::normalize_vector(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy))) {
            ux = unit->x;
            uy = unit->y;
        }
        // Stretches the vertical part by 0.3 in the direction it already has: -32768 becomes
        // -52429. When there is no unit vector both parts are 0, and the result points straight
        // down.
        uy += uy >= 0 ? kContactLift : -kContactLift;
        KX_TRY(context_.contact(identity, FireContact{x(), y(), ux, uy, f_.words[fw::kContactPower]}));
        // The next touch waits for a cooldown of 100 to 227. The draw is on the match state and
        // comes after the contact, so draws made by the contact go first.
        f_.words[fw::kCooldown] = static_cast<std::int32_t>(draw(match_random()) % 128) + 100;
        return context_.construct_spark(flame_spark(effects_random(), x(), y(), kContactSparkSprite), true);
    }

    // 5. A hot flame spreads once, into one or two children a generation younger.
    [[nodiscard]] std::expected<void, std::string> spread() {
        std::int32_t& counter = f_.words[fw::kSpreadCounter];
        // A counter below 0 marks a flame that has already spread. A generation of 0 cannot
        // spread, which ends the line of children.
        if (f_.words[fw::kHeat] < kSpreadHeat || counter < 0 || f_.words[fw::kGeneration] < 1) return {};
        // Grows by 20 a tick, but only while the flame is hot enough; a cooler flame keeps its
        // count without going on.
        counter += 20;
        if (counter < f_.words[fw::kSpreadThreshold]) return {};
        FlameConstruction words;
        // The child inherits the parent's first ten words; those that must differ are overwritten
        // below, with three quarters of the speed and a generation one lower.
        for (std::size_t i = 0; i < 10; ++i) words.words[i] = f_.words[i];
        words.words[fw::kX] = x();
        words.words[fw::kY] = y();
        words.words[fw::kVx] = vx() * 3 / 4;
        words.words[fw::kVy] = vy() * 3 / 4;
        words.words[fw::kGeneration] -= 1;
        words.heat_flag = static_cast<std::uint8_t>(f_.words[fw::kSceneFlag]);
        const std::int32_t direction = f_.words[fw::kDirection];
        // A flame without a direction spreads to both sides, left first; one with a direction
        // sends a single child that way.
        if (direction == 0) {
            KX_TRY(child(words, -1));
            KX_TRY(child(words, 1));
        } else {
            KX_TRY(child(words, direction));
        }
        // Set only after the children's calls have succeeded. A child left out because of the fire
        // limit also counts, so the flame does not try again.
        counter = -1;
        return {};
    }

    // Places one child on the ground near the flame. The placement works in whole pixels, so the
    // fraction of the parent's position is dropped.
    [[nodiscard]] std::expected<void, std::string> child(const FlameConstruction& words, std::int32_t direction) {
        SpreadConstructor constructor(context_, words);
        FireRecord fire{pixel(x()), pixel(y()), direction};
        TickWork& w = work_;
        // Pending terrain changes are applied first, so the child is not placed against ground
        // that a queued blast is about to remove.
        auto view = w.context.terrain_changes.apply_terrain_change(landscape_of(w.core));
        if (!view) return std::unexpected(std::move(view.error()));
        const sim::MonoMask mask = view->planes().mask();
        // The flames are counted anew for each child, so the second of a pair sees the first one
        // if it was built.
        FireTerrainContext terrain{live_flames(w.state.projectiles), match_random(), mask, mask.layout.storage_length,
                                   constructor};
        auto made = construct_fire_from_terrain(fire, terrain);
        // An error is passed on, but a false for a full fire limit is not looked at: the flame
        // simply has no child on that side.
        if (!made) return std::unexpected(std::move(made.error()));
        return {};
    }

    // 7. Steam, a hiss, and the flame is gone.
    [[nodiscard]] std::expected<void, std::string> drown() {
        // Younger generations have lower numbers and give less steam: generation 2 makes 12 puffs,
        // generation 0 makes 4.
        const std::int32_t steam = 4 * f_.words[fw::kGeneration] + 4;
        for (std::int32_t i = 0; i < steam; ++i)
            KX_TRY(context_.construct_spark(flame_spark(effects_random(), x(), y(), kSteamSprite), true));
        context_.effect(FireEffectRecord{x(), y(), 23, 1, 0});
        return {};
    }

    // 8. A living flame flickers and burns the ground under it.
    [[nodiscard]] std::expected<void, std::string> live() {
        f_.words[fw::kAnimation] = (f_.words[fw::kAnimation] + kAnimationStep) & 0xFFFF;
        // Each flicker is between -98304 and 98301, about 1.5 pixels either way, with one draw for
        // each axis.
        f_.words[fw::kFlickerX] = 3 * low16(draw(match_random())) - 98304;
        f_.words[fw::kFlickerY] = 3 * low16(draw(match_random())) - 98304;
        std::int32_t& burn = f_.words[fw::kBurn];
        // At full heat 1638 is added a tick, so the ground is burnt about every 40 ticks; a cooler
        // flame burns it less often.
        burn += f_.words[fw::kHeat] / 40;
        if (burn < sim::kFixedOne) return {};
        const std::int32_t heat = f_.words[fw::kHeat];
        // The hotter the flame, the lower the variant, with steps at three quarters, half and a
        // quarter of full heat: 40000 gives variant 1.
        const std::uint8_t variant = heat >= 0xC000 ? 0 : heat >= 0x8000 ? 1 : heat >= 0x4000 ? 2 : 3;
        KX_TRY(context_.stamp(variant, pixel(x()), pixel(y())));
        // Keeps what goes beyond one whole burn, so the rhythm does not drift.
        burn &= 0xFFFF;
        return {};
    }

    // The one place where the tick's result is stored. The body gets the position as well, so that
    // it agrees with the flame's own words. The record is looked up now, as a reference from
    // before the steps would dangle if the list had grown.
    std::expected<bool, std::string> finish(bool alive) {
        MatchProjectile& record = work_.state.projectiles[slot_];
        record.flame = f_;
        BallisticBody body = record.body();
        body.x = x();
        body.y = y();
        record.set_body(body);
        if (!alive) record.set_removed();
        return alive;
    }

    NormalFireContext& context_;
    TickWork& work_;
    std::size_t slot_;
    sim::FlameState f_;
    bool moved_ = false;
};

// A small blast 10 pixels below the given point, then a row of spark bursts 33 pixels above it, as
// wide as the text.
[[nodiscard]] std::expected<void, std::string> actor_burst(NormalFireContext& context,
                                                           const fire_event::ActorBurst& e) {
    KX_TRY(context.apply_fire_blast(e.x, e.y + 10 * sim::kFixedOne, FireBlastParameters{1, 100, 30, 0}, 0));
    // The length stops at the first zero character, so whatever follows it does not widen the row.
    const std::size_t n = std::strlen(std::string(e.text).c_str());
    const auto k = static_cast<std::int32_t>(n / 12);
    // The constants are 1.5 and 22.5 pixels, together one spacing of 24, so the row is centred on
    // x. A text of 25 characters gives k = 2: seven bursts, from x - 72 to x + 72.
    const std::int64_t first =
        static_cast<std::int64_t>(e.x) - 98304 - static_cast<std::int64_t>(24 * k) * sim::kFixedOne - 1474560;
    for (std::int32_t i = 0; i < 2 * k + 3; ++i) {
        const auto ex = static_cast<std::int32_t>(first + static_cast<std::int64_t>(24 * i) * sim::kFixedOne);
        auto sprite = burst_sparks(context, 1, 5, ex, e.y - 33 * sim::kFixedOne);
        if (!sprite) return std::unexpected(std::move(sprite.error()));
        // A burst may give no sprite; that is no error and the row goes on.
        if (*sprite) {
            if (auto q = queue_common_sprite(context.work().journal, context.work().actors,
                                             context.work().state.sprites, **sprite);
                !q)
                return std::unexpected(sim::to_string(q.error()));
        }
    }
    return {};
}

// Has one overload for each kind of event; a new kind without its own makes the `std::visit` below
// fail to compile.
struct EventVisitor {
    NormalFireContext& context;

    std::expected<void, std::string> operator()(const fire_event::CommonSprite& e) const {
        TickWork& w = context.work();
        if (auto q = queue_common_sprite(w.journal, w.actors, w.state.sprites, e.record); !q)
            return std::unexpected(sim::to_string(q.error()));
        return {};
    }
    // This event is not carried out: it is answered with a fixed error text.
    std::expected<void, std::string> operator()(const fire_event::SceneBubble&) const {
        return std::unexpected(std::string(kSceneBubbleText));
    }
    std::expected<void, std::string> operator()(const fire_event::ActorBurst& e) const {
        return actor_burst(context, e);
    }
    std::expected<void, std::string> operator()(const fire_event::SceneChildren&) const {
        TickWork& w = context.work();
        return step_scene_children(w.state.environment.scene_tasks, w.actors.shared, w.journal);
    }
    std::expected<void, std::string> operator()(const TerrainBurst& e) const { return context.terrain_burst(e); }
    std::expected<void, std::string> operator()(const fire_event::Spark& e) const {
        return context.construct_spark(e.spark, false);
    }
    // The effect follows only when the flame was built, at the position from the event's words.
    std::expected<void, std::string> operator()(const fire_event::Construction& e) const {
        auto built = context.construct(e.construction);
        if (!built) return std::unexpected(std::move(built.error()));
        context.effect(FireEffectRecord{e.construction.words[fw::kX], e.construction.words[fw::kY], 27, 5, 0});
        return {};
    }
    // Whether the flame lived is dropped here: a death is no error, and the step has already
    // marked the record as removed.
    std::expected<void, std::string> operator()(const fire_event::FlameStep& e) const {
        auto alive = step_flame(context, e.slot);
        if (!alive) return std::unexpected(std::move(alive.error()));
        return {};
    }
};

}  // namespace

// The slot, its life and its flame state are checked in this order before the state is copied; a
// slot that fails any of them is an error.
std::expected<bool, std::string> step_flame(NormalFireContext& context, std::size_t slot) {
    auto& records = context.work().state.projectiles;
    if (slot >= records.size() || !records[slot].live() || !records[slot].flame)
        return std::unexpected(std::string("The live flame count is inconsistent."));
    return FlameTick(context, slot, *records[slot].flame).run();
}

// The event runs first, then the requests it posted are drained, and last comes the first error
// the context has kept from calls that could not return one.
std::expected<void, std::string> visit_fire_children(NormalFireContext& context, const FireChildEvent& event) {
    KX_TRY(std::visit(EventVisitor{context}, event));
    TickWork& w = context.work();
    KX_TRY(drain_actor_requests_checked(w.journal, w.actors));
    return context.take_first_error();
}

namespace {
// Damage texts (state 2) rise in their own step.
bool scene_child_moves(const SceneChild& c) { return c.state != 255 && c.state != 2; }
}  // namespace

// Tells whether the step below would have anything to do, by the same test it uses to list the
// children.
bool scene_children_move(const SceneTasks& scene) { return std::ranges::any_of(scene.children, scene_child_moves); }

// Moves each listed child by one tick and takes out those that are done, posting a task event for
// each of them.
std::expected<void, std::string> step_scene_children(SceneTasks& scene,
                                                     std::array<std::uint32_t, sim::kSharedWords>& shared,
                                                     RequestJournal& journal) {
    // The live children in the order they were made, listed without an
    // allocation: the step runs every tick.
    std::array<std::pair<std::uint64_t, std::size_t>, std::tuple_size_v<decltype(SceneTasks::children)>> listed;
    std::size_t live = 0;
    for (std::size_t i = 0; i < scene.children.size(); ++i) {
        const SceneChild& c = scene.children[i];
        if (scene_child_moves(c)) listed[live++] = {c.order, i};
    }
    const std::span order(listed.data(), live);
    // Sorted by order number, with the index deciding between equals. The order matters because
    // the children draw in turn from one shared state: another order would give each child other
    // numbers.
    std::sort(order.begin(), order.end());
    const auto waterline = static_cast<std::int32_t>(shared[sw::kWaterline]);
    const auto gravity = static_cast<std::int64_t>(static_cast<std::int32_t>(shared[sw::kRegistryForce]));
    std::uint32_t& random = shared[sw::kRandomCarryA];
    for (const auto& [order_number, i] : order) {
        SceneChild& c = scene.children[i];
        auto& e = c.emission;  // x, y, vx, vy
        // The position moves by the old speed; the speed computed below takes effect in the next
        // tick.
        e[0] += e[2];
        e[1] += e[3];
        const std::uint32_t d1 = draw(random);
        const std::uint32_t d2 = draw(random);
        const std::int64_t ax = static_cast<std::int64_t>(e[2]) + low16(d1) - 32768;
        // Gravity is subtracted, so it drives a child upwards, in proportion to its scale.
        const std::int64_t ay =
            static_cast<std::int64_t>(e[3]) + low16(d2) - gravity * c.scale / sim::kFixedOne - 32768;
        // 13107 / 16384 is just under 0.8, so 65536 becomes 52428.
        e[2] = static_cast<std::int32_t>((ax * 13107) >> 14);
        e[3] = static_cast<std::int32_t>((ay * 13107) >> 14);
        const bool below = pixel(e[1]) >= waterline;
        // A child in state 1 ends on its first step here, after its two draws; the others live
        // while they are on the waterline's row or lower.
        bool lives = c.state != 1 && below;
        if (lives && c.state != 2) c.zero += 393;
        if (lives) continue;
        // The budget is checked before the event is added. When it is spent, the child stays in
        // its slot and the children after it are not moved in this tick.
        if (!journal.budget_allows(RequestJournal::kEventBytes, RequestJournal::List::TaskEvents))
            return std::unexpected(std::string("The match task event budget is exhausted."));
        // The event needs the child's order number, so it is posted before the slot is reset.
        journal.task_events.push_back(TaskOperation::scene(5, static_cast<std::uint16_t>(i), c.order));
        c = SceneChild{};
    }
    return {};
}

// Passes on the emission's fire event; the `engine::` prefix picks the free function over this
// member of the same name.
std::expected<void, std::string> FireEmissionHost::visit_fire_children(TickWork&, const ProjectileEmission& emission) {
    return engine::visit_fire_children(context_, emission.fire);
}

}  // namespace kx::client::hotseat_match::engine
