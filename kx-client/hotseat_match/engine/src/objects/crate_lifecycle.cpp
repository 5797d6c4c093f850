// The crate and oil-drum visits.
#include "kx/client/hotseat_match/engine/objects/crate_lifecycle.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"
#include "kx/client/hotseat_match/engine/core/world_services.hpp"
#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

namespace ow = object_word;
// One pixel in 16.16 fixed point. Positions, speeds and the bubble accumulator use this scale, and
// shifting right by 16 gives whole pixels.
constexpr std::int32_t kOne = 0x10000;
// Added once per visit until the timer reaches 0x10000. Fifty visits give 65500, just short of
// 65536, so the materialising phase ends on the 51st.
constexpr std::int32_t kTimerStep = 1310;
// A quarter of kOne, so a wet object releases one bubble on every fourth visit.
constexpr std::int32_t kBubbleStep = 0x4000;
constexpr std::int32_t kActivityCode = 12;

// The crate state block, words 55..63.
struct CrateBlock {
    // A working copy of the record's state words. Index n here is word kState + n, and the
    // accessors below return references into the array, so edits reach the record only when the
    // block is written back.
    std::array<std::int32_t, 9> w{};
    std::int32_t& content() { return w[2]; }
    std::int32_t& mode() { return w[4]; }
    std::int32_t& broken() { return w[5]; }
    // Holds the fraction left over between visits, so the bubble rhythm carries on across ticks.
    std::int32_t& bubbles() { return w[6]; }
    // Counts only while the crate materialises; other modes leave it as it is.
    std::int32_t& timer() { return w[7]; }
    std::int32_t& clock() { return w[8]; }
};

// Runs one tick for a single crate or drum. The visit loads the record's state words into a local
// block, moves the record to the front rank if it is moving or wet, decides between break-up,
// sinking and an ordinary step, then writes the block back and drains the queued requests. The
// objects are reached through references, so a visit must not outlive the tick's work and table.
class ObjectVisit {
public:
    ObjectVisit(TickWork& work, sim::ActorTable& table, const WorldFootprints& footprints, FireWorldHost& fire,
                std::size_t index)
        : work_(work), table_(table), footprints_(footprints), fire_(fire), index_(index) {}

    // Returns true when the record has been marked removed. The caller must then free the slot, as
    // the visit itself leaves the record in place.
    [[nodiscard]] std::expected<bool, std::string> visit_crate();
    [[nodiscard]] std::expected<bool, std::string> visit_drum();

private:
    // Looks the record up by index at each use, so code that runs after a fire host call does not
    // lean on a reference taken before it.
    MatchProjectile& record() { return work_.state.projectiles[index_]; }
    std::int32_t x() { return record().word(ow::kX); }
    std::int32_t y() { return record().word(ow::kY); }
    bool moves() {
        return record().words[ow::kVx] != 0 || record().words[ow::kVy] != 0 || record().words[ow::kForce] != 0;
    }
    bool wet() { return record().words[ow::kWet] != 0; }
    // Compares whole pixels. Y grows downwards, so a crate at or below the waterline row counts as
    // under water.
    bool under_water() { return (y() >> 16) >= static_cast<std::int32_t>(table_.shared[sim::shared_word::kWaterline]); }

    [[nodiscard]] std::expected<void, std::string> refresh_rank_and_activity();
    [[nodiscard]] std::expected<void, std::string> enter_mode(CrateBlock& block, std::int32_t mode);
    [[nodiscard]] std::expected<void, std::string> effect(std::uint32_t sound, std::uint32_t variant);
    [[nodiscard]] std::expected<void, std::string> bubbles(std::int32_t& accumulator, bool high_bits);
    [[nodiscard]] std::expected<void, std::string> crate_breakup(CrateBlock& block);
    [[nodiscard]] std::expected<void, std::string> drum_breakup(std::array<std::int32_t, 5>& block);
    [[nodiscard]] std::expected<void, std::string> four_fire_children(std::int32_t lifetime, std::int32_t spread);
    void remove();

    TickWork& work_;
    sim::ActorTable& table_;
    const WorldFootprints& footprints_;
    FireWorldHost& fire_;
    std::size_t index_;
};

// Queues an event for the record, moves it to rank 0 and adds its position to the tick's activity
// box. Records that ranked before it shift up by one and those behind keep their rank. With ranks
// A0, B1, C2, refreshing C gives C0, A1, B2.
std::expected<void, std::string> ObjectVisit::refresh_rank_and_activity() {
    MatchProjectile& r = record();
    KX_TRY(push_entity_event(work_.journal, RegistryEntity::projectile(static_cast<std::uint16_t>(index_), r.key())));
    const std::uint32_t rank = r.words[ow::kRank];
    // A record already at the front has nothing to reorder, but its event and activity are still
    // reported.
    if (rank != 0) {
        for (std::size_t i = 0; i < work_.state.projectiles.size(); ++i) {
            MatchProjectile& o = work_.state.projectiles[i];
            if (i == index_ || !o.live() || o.key() == r.key()) continue;
            if (o.words[ow::kRank] < rank) ++o.words[ow::kRank];
        }
        record().words[ow::kRank] = 0;
    }
    work_.state.activity.box.extend(x(), y());
    work_.state.activity.code = kActivityCode;
    return {};
}

std::expected<void, std::string> ObjectVisit::effect(std::uint32_t sound, std::uint32_t variant) {
    return queue_object_effect(work_.journal, index_, record().key(), 0, {sound, variant, 0x10000, 0x10000, 0});
}

// Switches the working block to a new mode. The motion factor goes straight into the record, while
// the mode stays in the block until visit_crate writes it back. The mode is set last, so a failed
// effect leaves the block in its old mode.
std::expected<void, std::string> ObjectVisit::enter_mode(CrateBlock& block, std::int32_t mode) {
    // A zero factor goes with materialising, a parachute uses its own factor, and the other modes
    // run at a full 1.0.
    const std::int32_t factor = mode == crate_mode::kMaterialising ? 0
                                : mode == crate_mode::kParachute   ? kParachuteFactor
                                                                   : kOne;
    record().set(ow::kMotionFactor, factor);
    if (mode == crate_mode::kMaterialising) {
        block.timer() = 0;
        if (auto r = push_unowned_entity_effect(work_.journal, world_object_entity_id(index_), record().key(), 0,
                                                {35, 2, 0x10000, 0x10000, 0}, 21);
            !r)
            return r;
    } else {
        block.clock() = 0;
    }
    block.mode() = mode;
    return {};
}

// Adds a quarter to the accumulator and turns each whole unit into one bubble at the object's
// position. From 0xC000 the step reaches 0x10000, emits a bubble and leaves 0.
std::expected<void, std::string> ObjectVisit::bubbles(std::int32_t& accumulator, bool high_bits) {
    accumulator += kBubbleStep;
    while (accumulator >= kOne) {
        accumulator -= kOne;
        auto& effects = table_.shared[sim::shared_word::kEffectsRandom];
        // The effects generator advances before the list limit is tested, so the random sequence
        // stays the same whether or not the bubble is kept.
        effects = sim::lcg_advance(effects);
        // Two random bits plus one give a variant from 1 to 4. Crates take the low bits and drums
        // take bits 16 and 17. For 0x00030002 that is variant 3 for a crate and 4 for a drum.
        const std::uint32_t variant = (high_bits ? (effects >> 16) & 3u : effects & 3u) + 1;
        auto& list = work_.state.world.bubbles;
        if (list.size() < kMaxSceneBubbles)
            list.push_back({world_object_entity_id(index_), record().key(), x(), y(), variant});
    }
    return {};
}

// Launches four fire children from the object's position along the diagonals, at 8 pixels on each
// axis. Crates pass 3000 and 5, drums 5000 and 15. The first failure ends the loop, so the later
// children are not made.
std::expected<void, std::string> ObjectVisit::four_fire_children(std::int32_t lifetime, std::int32_t spread) {
    const std::int32_t v = 8 * kOne;
    const std::array<std::pair<std::int32_t, std::int32_t>, 4> velocities{{{-v, -v}, {v, -v}, {-v, v}, {v, v}}};
    for (const auto& [vx, vy] : velocities) {
        FireRequest child{FireRequest::Kind::Child, x(), y(), vx, vy, {1, lifetime, 100, spread}, 4};
        KX_TRY(fire_.construct_fire_child(work_, table_, child));
    }
    return {};
}

// Plays out the destruction of a crate: blast, four fire children, effects, and a sheep where the
// content or the match rules call for one. It does not remove the record; visit_crate does that
// afterwards.
std::expected<void, std::string> ObjectVisit::crate_breakup(CrateBlock& block) {
    block.broken() = 1;
    // The block goes into the record before the blast, so code that reads the crate during the
    // blast already finds it broken.
    for (std::size_t i = 0; i < 9; ++i) record().set(ow::kState + i, block.w[i]);
    record().set(ow::kKind, world_kind::kCrate);
    // The blast is centred 16 pixels below the crate's position, while the fire children start at
    // the position itself.
    KX_TRY(fire_.apply_fire_blast(
        work_, table_, FireRequest{FireRequest::Kind::Blast, x(), y() + 16 * kOne, 0, 0, {1, 100, 50, 0}, 0}));
    KX_TRY(four_fire_children(3000, 5));
    KX_TRY(effect(27, 2));
    const std::int32_t content = block.content();
    // Four contents release a sheep, and a nonzero sheep setting makes any crate do so whatever it
    // holds.
    const bool sheep =
        content == 19 || content == 20 || content == 39 || content == 43 || work_.state.crates.sheep != 0;
    if (sheep) {
        auto& random = table_.shared[sim::shared_word::kMatchRandom];
        // Only the sheep path advances the shared match generator here. Moving this step out of
        // the branch would change later random results in the match.
        random = sim::lcg_advance(random);
        auto left = work_.state.crates.rules.direction_bag.deal(random);
        if (!left) return std::unexpected(sim::to_string(left.error()));
        // A nonzero deal sends the sheep left at 1.5 pixels and zero sends it right. The vertical
        // speed of -8 pixels points upwards.
        const std::int32_t vx = *left != 0 ? -0x18000 : 0x18000;
        KX_TRY(fire_.construct_breakup_sheep(
            work_, table_,
            FireRequest{FireRequest::Kind::Sheep, x(), y(), vx, -8 * kOne, {0x3C00000, 0x15C0000, 0, 0}, 0}));
        KX_TRY(effect(18, 2));
    } else {
        // Zero stands for no extra sound, so contents missing from the table add nothing to the
        // break-up effect.
        std::uint32_t sound = 0;
        switch (content) {
            case 4: sound = 19; break;
            case 34: sound = 71; break;
            case 35: sound = 29; break;
            case 41: sound = 17; break;
            case 42: sound = 33; break;
            case 44: sound = 69; break;
            default: break;
        }
        if (sound != 0) KX_TRY(effect(sound, 2));
    }
    return drain_requests(work_, table_);
}

// The drum's version of the break-up, with five state words instead of nine. The blast is centred
// on the drum's own position, and there is no content to release.
std::expected<void, std::string> ObjectVisit::drum_breakup(std::array<std::int32_t, 5>& block) {
    for (std::size_t i = 0; i < 5; ++i) record().set(ow::kState + i, block[i]);
    record().set(ow::kKind, world_kind::kOilDrum);
    KX_TRY(fire_.apply_fire_blast(work_, table_,
                                  FireRequest{FireRequest::Kind::Blast, x(), y(), 0, 0, {1, 100, 50, 0}, 0}));
    KX_TRY(four_fire_children(5000, 15));
    KX_TRY(effect(27, 5));
    return drain_requests(work_, table_);
}

// Marks the record removed and has the ranks behind it lowered. The slot is not cleared here,
// because the visit still writes its state words back and visit_crates_and_drums frees the slot
// later.
void ObjectVisit::remove() {
    MatchProjectile& r = record();
    r.set_removed();
    lower_ranks_above(work_.state.projectiles, r.words[ow::kRank], index_);
}

// Checks conditions in a fixed order: wetness can replace the mode, then a pending break-up runs,
// then sinking, and only a crate that survives all of these takes its mode's ordinary step.
std::expected<bool, std::string> ObjectVisit::visit_crate() {
    if (record().kind() != world_kind::kCrate)
        return std::unexpected(std::string("The world event has no retained crate receiver."));
    CrateBlock block;
    // The block stays the authority for the whole visit. The write-back at the end overwrites
    // changes that other calls make to these words in the meantime.
    for (std::size_t i = 0; i < 9; ++i) block.w[i] = record().word(ow::kState + i);
    if (moves() || wet()) KX_TRY(refresh_rank_and_activity());
    // This comes before the break-up test, so getting wet cancels a pending break-up. The mode
    // check makes the switch happen once.
    if (wet() && block.mode() != crate_mode::kWet) {
        // A wet crate never breaks up.
        record().set(ow::kMotionFactor, kOne);
        block.clock() = 0;
        block.mode() = crate_mode::kWet;
    }
    bool removed = false;
    if (block.mode() == crate_mode::kBreakUp) {
        KX_TRY(crate_breakup(block));
        removed = true;
    } else if (under_water()) {
        // A sunken crate vanishes without blast, fire or effect.
        removed = true;
    } else {
        switch (block.mode()) {
            case crate_mode::kMaterialising:
                block.timer() += kTimerStep;
                if (block.timer() >= kOne) {
                    // With ground inside 180 pixels the crate simply falls; with a longer drop
                    // below it, the parachute opens.
                    auto ground = crate_ground_within(world_view(work_, table_, footprints_), index_, 180);
                    if (!ground) return std::unexpected(std::move(ground.error()));
                    KX_TRY(enter_mode(block, *ground ? crate_mode::kFalling : crate_mode::kParachute));
                }
                break;
            case crate_mode::kParachute: {
                // The parachute is dropped once ground lies within 100 pixels, a shorter distance
                // than the 180 that decides whether it opens. No step here leads from falling back
                // to the parachute.
                auto ground = crate_ground_within(world_view(work_, table_, footprints_), index_, 100);
                if (!ground) return std::unexpected(std::move(ground.error()));
                if (*ground) {
                    record().set(ow::kMotionFactor, kOne);
                    block.clock() = 0;
                    block.mode() = crate_mode::kFalling;
                }
                break;
            }
            case crate_mode::kWet: KX_TRY(bubbles(block.bubbles(), false)); break;
            // A falling crate needs no step of its own.
            default: break;
        }
    }
    if (removed) {
        remove();
        // The test for zero keeps the crate count from going below zero.
        if (work_.state.crates.count > 0) --work_.state.crates.count;
    }
    // A removed crate is written back as well, which does no lasting work since its slot is reset
    // after the visit.
    record().set(ow::kKind, world_kind::kCrate);
    for (std::size_t i = 0; i < 9; ++i) record().set(ow::kState + i, block.w[i]);
    KX_TRY(drain_requests(work_, table_));
    return removed;
}

// Follows the same path as a crate with a smaller block: word 0 nonzero asks for a break-up, word
// 1 records that the drum has been wet, and word 4 is the bubble accumulator.
std::expected<bool, std::string> ObjectVisit::visit_drum() {
    if (record().kind() != world_kind::kOilDrum)
        return std::unexpected(std::string("The world event has no retained oil receiver."));
    std::array<std::int32_t, 5> block{};
    for (std::size_t i = 0; i < 5; ++i) block[i] = record().word(ow::kState + i);
    // Set on contact with water and not cleared here, so the mark outlasts the wetness.
    if (wet()) block[1] = 1;
    if (moves() || wet()) KX_TRY(refresh_rank_and_activity());
    if (wet()) KX_TRY(bubbles(block[4], true));
    bool removed = false;
    // Sinking is tested before break-up, the reverse of the crate's order, so a drum under the
    // waterline goes without exploding. Being merely wet does not stop a drum from breaking up.
    if (under_water()) {
        removed = true;
    } else if (block[0] != 0) {
        KX_TRY(drum_breakup(block));
        removed = true;
    }
    // Unlike a crate, a removed drum leaves the crate count alone.
    if (removed) remove();
    record().set(ow::kKind, world_kind::kOilDrum);
    for (std::size_t i = 0; i < 5; ++i) record().set(ow::kState + i, block[i]);
    KX_TRY(drain_requests(work_, table_));
    return removed;
}

}  // namespace

// Slides the crate's footprint down in 16-pixel steps and returns true at the first contact its
// mask allows. The limit is exclusive: 100 tests offsets 0 to 96, seven positions, and 180 tests 0
// to 176, twelve positions. A limit of zero or less finds nothing.
[[nodiscard]] std::expected<bool, std::string> crate_ground_within(const WorldView& world, std::size_t index,
                                                                   std::int32_t limit) {
    if (world.object_footprint == nullptr)
        return std::unexpected(std::string("The checked world-object footprint is unavailable."));
    const sim::FootprintMask& body = *world.object_footprint;
    // The product is taken in 64 bits so that large dimensions cannot overflow before they are
    // compared with the limit of 1048576 pixels.
    if (static_cast<std::int64_t>(body.width) * body.height > 0x100000)
        return std::unexpected(std::string("stamp extent exceeds the pixel-query limit"));
    const MatchProjectile& crate = world.objects[index];
    const std::int32_t x = crate.word(ow::kX);
    const std::int32_t y = crate.word(ow::kY);
    const std::uint32_t mask = crate.words[ow::kMask];
    // Bodies that already overlap the crate are ignored for the whole probe.
    std::vector<bool> ignored_actors(sim::kActorSlots), ignored_objects(world.objects.size());
    // Without this, an actor touching the crate at its present place would count as ground at
    // offset 0. Terrain has no such exemption, so a crate already resting on it reports ground at
    // once.
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) ignored_actors[s] = body_meets_actor(world, body, x, y, s);
    for (std::size_t i = 0; i < world.objects.size(); ++i)
        ignored_objects[i] = i == index || body_meets_object(world, body, x, y, i);
    for (std::int32_t offset = 0; offset < limit; offset += 16) {
        const std::int32_t py = y + offset * kOne;
        // Bit 18 of the crate's mask lets it collide with terrain. The other tests use the bit
        // numbered by the body's collision class.
        if ((mask >> 18 & 1u) != 0 && body_meets_terrain(world, body, x, py)) return true;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            if (ignored_actors[s] || world.actors.slots[s].empty()) continue;
            const std::uint32_t cls = world.actors.slots[s].movement.words[sim::KelboMovementWords::kFootprintClass];
            // The class is checked against 32 first, because shifting a 32-bit value by 32 or more
            // is undefined.
            if (cls < 32 && (mask >> cls & 1u) != 0 && body_meets_actor(world, body, x, py, s)) return true;
        }
        for (std::size_t i = 0; i < world.objects.size(); ++i) {
            if (ignored_objects[i] || !world.objects[i].live()) continue;
            const std::uint32_t cls = collision_class_of_kind(world.objects[i].kind());
            if ((mask >> cls & 1u) != 0 && body_meets_object(world, body, x, py, i)) return true;
        }
    }
    return false;
}

// Visits the live crates and drums of the tick and frees the slots of those that end. The first
// error stops the pass and leaves the remaining objects unvisited.
[[nodiscard]] std::expected<void, std::string> visit_crates_and_drums(TickWork& work, sim::ActorTable& table,
                                                                      const WorldFootprints& footprints,
                                                                      FireWorldHost& fire) {
    // The list is fixed before the first visit, so sheep or other objects created by a break-up do
    // not join this pass.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    const auto& objects = work.state.projectiles;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::int32_t kind = objects[i].kind();
        if (objects[i].live() && (kind == world_kind::kCrate || kind == world_kind::kOilDrum))
            order.emplace_back(objects[i].key(), i);
    }
    // Sorts by key and then by index, which makes the order depend on the keys rather than on
    // which slots the objects occupy.
    std::sort(order.begin(), order.end());
    for (const auto& [key, index] : order) {
        // An earlier visit in the same pass can have ended this object, for instance through its
        // blast.
        if (!work.state.projectiles[index].live()) continue;
        ObjectVisit visit(work, table, footprints, fire, index);
        // The kind is read again at visit time. Whatever is not a crate goes to visit_drum, which
        // returns an error if it is not a drum either.
        auto removed =
            work.state.projectiles[index].kind() == world_kind::kCrate ? visit.visit_crate() : visit.visit_drum();
        if (!removed) return std::unexpected(std::move(removed.error()));
        if (*removed) {
            // The removed record leaves the registry and its slot is free again.
            KX_TRY(remove_task_slot(work.journal, index, key));
            work.state.projectiles[index] = MatchProjectile{};
        }
    }
    return {};
}

}  // namespace kx::client::hotseat_match::engine
