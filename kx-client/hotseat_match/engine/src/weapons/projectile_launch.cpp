// A projectile's launch, in the order of its steps: the terrain-tool refusal,
// the profile, the slot, the key, the body, the launch contact test, the
// identity, the launch effect and the record.
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// Turns a launch request into a record of the projectile table and answers with its slot.
// launch_projectile builds the body from the weapon's profile, tests it where it stands against
// the kelbos and the landscape, writes the journal, and as its last acts stores the record and
// raises the appearance counter. The counter's old value becomes the record's key, by which the
// projectile visit orders its work, so a launch has to raise it exactly once.
constexpr std::uint32_t kTerrainOnlyMask = 0x40000;
constexpr std::int64_t kStrikeFootprintLimit = 0x100000;
constexpr std::int32_t kLaunchEffectKind = 17;
constexpr std::int32_t kOneShotEffectKind = 21;

// Percent to 16.16 fixed point, cut towards zero: 100 gives 65,536 and 60 gives 39,321. The
// product is taken in 64 bits because a value of 32,768 would already overflow 32.
std::int32_t percent(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 65536 / 100);
}

// Slots run team by team with eight kelbos each, so team 2, kelbo 3 is (2 - 1) * 8 + 2 = 10. A
// request outside the bounds is no error here: the launch goes on without an owner.
std::optional<std::size_t> owner_slot(const LaunchRequest& r) {
    if (r.team < 1 || r.team > 6 || r.kelbo < 1 || r.kelbo > 8) return std::nullopt;
    return static_cast<std::size_t>((r.team - 1) * 8 + (r.kelbo - 1));
}

// The looping launch effects of the weapons that hiss while their fuse runs.
std::optional<std::int32_t> looping_effect_code(std::uint8_t weapon_id) {
    // The same four codes are listed in advance_ballistic_projectile, which forgets the record's
    // effect when the fuse runs out; a code added here alone would stay on the record.
    switch (weapon_id) {
        case 17: return 65'570;
        case 35: return 65'565;
        case 42: return 65'569;
        case 48: return 65'566;
        default: return std::nullopt;
    }
}

// The landscape plane a launch is tested against: the staged one when the
// tick has queued changes, held for the test.
class LaunchTerrain {
public:
    [[nodiscard]] static std::expected<LaunchTerrain, std::string> of(TickWork& work) {
        LaunchTerrain t;
        PendingTerrainChanges& changes = work.context.terrain_changes;
        if (changes.empty()) {
            t.planes_ = &terrain_in_use(work);
            return t;
        }
        auto view = changes.apply_terrain_change(landscape_of(work.core));
        if (!view) return std::unexpected(std::move(view.error()));
        t.view_.emplace(std::move(*view));
        t.planes_ = &t.view_->planes();
        return t;
    }
    bool meets(const sim::FootprintMask& f, std::int32_t x, std::int32_t y) const {
        return footprint_meets_terrain(planes_->mask(), f, x, y);
    }

private:
    // Private, so that a LaunchTerrain comes from of(): planes_ starts null and meets() follows it
    // unchecked.
    LaunchTerrain() = default;
    std::optional<StagedTerrainView> view_;
    const TerrainPlanes* planes_ = nullptr;
};

bool kelbo_meets(const sim::ActorTable& actors, const sim::FootprintMask* kelbo, std::size_t slot,
                 const sim::FootprintMask& f, std::int32_t x, std::int32_t y) {
    const sim::PreparedControl& a = actors.slots[slot];
    // The null test has to come before the overlap below, which dereferences the footprint. A null
    // footprint or an empty slot counts as no contact, not as an error.
    if (kelbo == nullptr || a.empty() || a.movement.words[41] == 0) return false;  // presence: the body flag
    return footprints_overlap(f, x, y, *kelbo, static_cast<std::int32_t>(a.movement.words[W::kX]),
                              static_cast<std::int32_t>(a.movement.words[W::kY]));
}

std::uint32_t kelbo_category(const sim::ActorTable& actors, std::size_t slot) {
    // Read without asking whether the slot is filled, so the category means something only
    // together with kelbo_meets, which turns empty slots away. Both callers pair the two.
    return actors.slots[slot].movement.words[W::kFootprintClass];
}

// Placement of a mine: kelbo rows of the terrain category, then the terrain.
bool placement_free(const sim::ActorTable& actors, const ProjectileFootprints& f, const LaunchTerrain& terrain,
                    const BallisticBody& trial) {
    // The mine's owner counts like any other kelbo here, unlike in launch_meets. f.projectile is
    // dereferenced unchecked; launch_projectile has refused a null one before this runs.
    for (std::size_t s = 0; s < sim::kActorSlots; ++s)
        if (kelbo_category(actors, s) == kTerrainCategory &&
            kelbo_meets(actors, f.kelbo, s, *f.projectile, trial.x, trial.y))
            return false;
    return !terrain.meets(*f.projectile, trial.x, trial.y);
}

// The launch contact test: category by category of the body's mask with the
// terrain added; the owner is left out when it stands exactly at the spot.
bool launch_meets(const sim::ActorTable& actors, const ProjectileFootprints& f, const LaunchTerrain& terrain,
                  const sim::FootprintMask& foot, const BallisticBody& body, std::optional<std::size_t> owner) {
    std::optional<std::size_t> left_out;
    // Both coordinates must match to the last fixed-point unit. One unit off and the owner is
    // tested like the rest, so the shot can meet the kelbo that fired it. With left_out empty, the
    // comparison in the loop below holds for each slot and none is skipped.
    if (owner && !actors.slots[*owner].empty() &&
        static_cast<std::int32_t>(actors.slots[*owner].movement.words[W::kX]) == body.x &&
        static_cast<std::int32_t>(actors.slots[*owner].movement.words[W::kY]) == body.y)
        left_out = owner;
    // The shift binds before the or: the terrain's bit is added to the mask, so the landscape is
    // tested even for a body whose own mask lacks it.
    const std::uint32_t mask = body.mask | 1u << kTerrainCategory;
    for (std::uint32_t c = 0; c < 32; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s)
            if (s != left_out && kelbo_category(actors, s) == c &&
                kelbo_meets(actors, f.kelbo, s, foot, body.x, body.y))
                return true;
        if (c == kTerrainCategory && terrain.meets(foot, body.x, body.y)) return true;
    }
    return false;
}

[[nodiscard]] std::expected<const sim::FootprintMask*, std::string> launch_footprint(const ProjectileFootprints& f,
                                                                                     const ProjectileProfile& profile) {
    // Variant -1 shares the common projectile footprint, which the caller has checked for null.
    // Other variants choose theirs by selector and must pass the size limit below.
    if (profile.variant == -1) return f.projectile;
    auto foot = projectile_footprint(f, profile.footprint_selector);
    if (!foot) return std::unexpected(std::move(foot.error()));
    // The area is multiplied in 64 bits so that large extents cannot wrap under the limit. 1,024
    // by 1,024 is exactly 0x100000 pixels and still passes.
    if (static_cast<std::int64_t>((*foot)->width) * (*foot)->height > kStrikeFootprintLimit)
        return std::unexpected(
            std::string("Strike constructor footprint is unavailable: stamp extent exceeds the pixel-query limit"));
    return foot;
}

// The life of a placed Mine from its settings: unarmed for its arming time,
// then watching its radius for the categories of its mask.
MineFamilyState placed_mine_state(const sim::MineSettings& m) {
    MineFamilyState mine;
    // Radius and arming time are stored twice, in the profile and in the state's own fields below;
    // a change to one of these settings has to reach both.
    mine.profile = MineProfile{m.radius, m.arming_ms, static_cast<std::uint32_t>(m.proximity_mask), m.fuse_ms, m.power};
    mine.arming_ms = m.arming_ms;
    mine.proximity_radius = m.radius;
    return mine;
}

}  // namespace

BallisticBody ProjectileProfiles::mine_body(const ProjectileProfile& profile, const LaunchRequest& request,
                                            std::uint8_t friction_percent, bool free) const {
    // Mode 2 leaves the motion's direction at 1 even for a request that moves left, since
    // new_ballistic_body turns it for mode 4 alone.
    BallisticBody body = new_ballistic_body(request, profile.body, friction_percent, 2);
    // A mine placed in the open falls to the ground; one touching it rests.
    body.sleeping = free ? 0 : 1;
    return body;
}

BallisticBody new_ballistic_body(const LaunchRequest& request, const BodyProfile& settings,
                                 std::uint8_t friction_percent, std::uint32_t motion_mode) {
    // The launch speed goes into the body and into its motion block, and the two start equal.
    // Settings given in percent become 16.16 factors through percent().
    BallisticBody b;
    b.contact = BodyContact{0, 8, 0, 0};
    b.profile = settings;
    b.x = request.x;
    b.y = request.y;
    b.vx = request.vx;
    b.vy = request.vy;
    b.mask = settings.collision_mask;
    b.motion.vx = request.vx;
    b.motion.vy = request.vy;
    b.motion.a0 = 0x10000;
    b.motion.a4 = percent(settings.wind);
    b.motion.a8 = percent(settings.gravity);
    b.motion.b4 = 39'321;
    b.motion.b8 = percent(settings.bounce);
    b.motion.bc = percent(friction_percent);
    // Mode 4 with a leftward speed gives -1; a speed of exactly 0 counts as rightward. The mode
    // has no other effect on the body built here.
    b.motion.direction = motion_mode == 4 && request.vx < 0 ? -1 : 1;
    // These two are the running countdowns. The profile copy above keeps the starting values, and
    // the visit still reads the secondary one from there on each tick.
    b.fuse1 = settings.primary_fuse;
    b.fuse2 = settings.secondary_fuse;
    // A factor of 1.0: scaled_push multiplies a blast's push by it, so a new body takes the full
    // push.
    b.impulse94 = 0x10000;
    b.enabled = 1;
    return b;
}

// May grow the projectile table, so a reference or iterator into it does not survive this call;
// callers should go on with the returned slot. The checks up to the contact test return before
// this function writes to the journal.
[[nodiscard]] std::expected<std::size_t, std::string> launch_projectile(TickWork& work,
                                                                        const ProjectileProfiles& profiles,
                                                                        const ProjectileFootprints& footprints,
                                                                        std::size_t weapon,
                                                                        const LaunchRequest& request) {
    // 1. Terrain tools act through the kelbo itself.
    if (profiles.names_terrain_tool(work, weapon))
        return std::unexpected(std::string("A terrain tool uses the authoritative actor, not a ballistic child."));
    // 2. The profile.
    auto profile = profiles.construct_child_projectiles(work, weapon, request.child != 0);
    if (!profile) return std::unexpected(std::move(profile.error()));
    // Checked before any contact test, because placement_free and the variant -1 path dereference
    // this pointer without asking.
    if (footprints.projectile == nullptr)
        return std::unexpected(std::string("The projectile footprint selector 3 is unsupported."));
    // 3. The slot; 4. the key.
    std::vector<MatchProjectile>& table = work.state.projectiles;
    auto slot = vacant_object_index(table);
    if (!slot) return std::unexpected(std::move(slot.error()));
    // The last step stores key + 1. From the greatest value that would wrap to 0, and later
    // records would sort before older ones in the visit.
    if (work.state.world.appearance == UINT64_MAX)
        return std::unexpected(std::string("The projectile sequence is exhausted."));
    const std::uint64_t key = work.state.world.appearance;
    // Also keeps the cast to 16 bits in step 7 lossless, as that type holds up to 65,535.
    if (*slot > 63'763)
        return std::unexpected(std::string("The constructed task identity is outside its normal registry."));

    // 5. The body; 6. the contact at launch.
    auto terrain = LaunchTerrain::of(work);
    if (!terrain) return std::unexpected(std::move(terrain.error()));
    const std::uint8_t friction = work.core.configuration.friction_percent;
    MatchProjectile record;
    BallisticBody body;
    if (profile->placed) {
        BallisticBody trial = new_ballistic_body(request, profile->body, friction, 2);
        trial.mask = kTerrainOnlyMask;
        // One answer sets two opposite flags: a free spot gives sleeping 0 and mine_slide 1, a
        // blocked one sleeping 1 and mine_slide 0. The launch contact test is not run for a placed
        // body, so touching something does not set it off here.
        const bool free = placement_free(work.actors, footprints, *terrain, trial);
        body = profiles.mine_body(*profile, request, friction, free);
        record.mine_state = true;
        // The mine body's moving flag: a mine put down in the open is not
        // fixed where it lies, and at a wall it tries a one-pixel step.
        record.mine_slide = free ? 1 : 0;
    } else {
        // The condition for mode 4 is the one that makes the record an animal below; the two have
        // to stay alike, or an animal would lose its leftward direction.
        std::uint32_t mode = profile->motion_mode;
        if (profile->variant == -1 && profile->body_mode != 2)
            mode = 4;
        else if (profile->variant == 2)
            mode = 3;
        body = new_ballistic_body(request, profile->body, friction, mode);
        if (profile->variant == -1 && profile->body_mode != 2) {
            // Added as unsigned so that large coordinates wrap instead of overflowing a signed
            // sum.
            const std::uint32_t s = static_cast<std::uint32_t>(body.x) + static_cast<std::uint32_t>(body.y);
            const auto low = [](std::uint32_t v) { return static_cast<std::int32_t>(v & 0xFFFF); };
            // Direction, phase and rate, the last two derived from place and speed without a
            // random draw. At x = 100 and y = 50 pixels s is 9,830,400: s / 25 is 393,216, whose
            // low 16 bits are 0, so the speeds alone make the phase; s / 256 is 38,400, and 38,400
            // / 20 + 65,536 gives a rate of 67,456.
            record.animal = std::array<std::int32_t, 3>{
                request.vx < 0 ? -1 : 1,
                low(static_cast<std::uint32_t>(body.vx) + static_cast<std::uint32_t>(body.vy) +
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(s) / 25)),
                low(static_cast<std::uint32_t>(static_cast<std::int32_t>(s) / 256)) / 20 + 0x10000};
            record.part = ProjectilePart::kAnimal;
        }
        auto foot = launch_footprint(footprints, *profile);
        if (!foot) return std::unexpected(std::move(foot.error()));
        if (launch_meets(work.actors, footprints, *terrain, **foot, body, owner_slot(request))) {
            // The explosion does not happen here. For a plain record, advance_ballistic_projectile
            // finds detonating set on the next visit and reports it, unless the body drowns in
            // that same step.
            body.enabled = 0;
            body.detonating = 1;
        }
    }

    // 7. The identity, under the owner's team when the request names one.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    const RegistryEntity entity = RegistryEntity::projectile(static_cast<std::uint16_t>(*slot), key);
    const auto owner = owner_slot(request);
    const ParentAddress parent = owner ? ParentAddress{2, request.team} : ParentAddress{6, 0};
    KX_TRY(construct_child_task(work.journal, entity, 0, owner ? 1 : 0, owner.value_or(0), parent));
    // 8. The launch effect.
    const std::uint64_t id = projectile_entity(*slot);
    // A looping effect is remembered on the record so that the visit can clear it later; the
    // one-shot effect leaves no trace there. A weapon with a looping code gets no one-shot, even
    // if its profile asks for it.
    if (const auto code = looping_effect_code(profile->weapon_id)) {
        const std::array<std::uint32_t, 5> payload{static_cast<std::uint32_t>(*code), 4, 0x10000, 0x10000, 0};
        KX_TRY(push_unowned_entity_effect(work.journal, id, key, 0, payload, kLaunchEffectKind));
        record.launch_effect = *code;
    } else if (profile->weapon_id == 4 || profile->one_shot_effect) {
        KX_TRY(push_unowned_entity_effect(work.journal, id, key, 0, {19, 5, 0x10000, 0x10000, 0}, kOneShotEffectKind));
    }

    // 9. The record.
    record.state = 0;
    record.set_body(body);
    record.set(object_word::kKind, world_kind::kPlain);
    record.weapon = static_cast<std::int32_t>(weapon);
    record.owner_team = request.team;
    record.set_key(key);
    record.child = request.child != 0;
    record.explode_now = profile->explode_now;
    // A child does not take over the fuse policy, whatever its profile says.
    record.fuse_policy = !record.child && profile->fuse_policy;
    record.request = request;
    record.homing = HomingState{request.target_x,
                                request.target_y,
                                profile->homing_mode,
                                profile->homing_delay_ms,
                                profile->homing_active_ms,
                                0,
                                0,
                                2,
                                0};
    // Has to agree with animation_divisor: a variant -1 record of another weapon that carried an
    // animation would end its visit with an error.
    if (profile->variant != -1 || profile->weapon_id == 48 || profile->weapon_id == 38) {
        const std::uint32_t s = static_cast<std::uint32_t>(request.x) + static_cast<std::uint32_t>(request.y);
        const std::uint32_t phase = static_cast<std::uint32_t>(request.vx) + static_cast<std::uint32_t>(request.vy) +
                                    static_cast<std::uint32_t>(static_cast<std::int32_t>(s) / 25);
        const std::int32_t rate =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::int32_t>(s) / 256) & 0xFFFF) / 20) +
            0x10000;
        record.animation = SpriteAnimation{static_cast<std::int32_t>(phase & 0xFFFF), rate};
    }
    // A placed Mine lies in the world as a mine with its own life.
    if (profile->placed && profile->mine) {
        // Replaces the plain kind set above, so it must stay after it. A placed profile without
        // mine settings remains plain.
        record.set(object_word::kKind, world_kind::kMine);
        record.mine = placed_mine_state(*profile->mine);
    }
    // The vacant index may be one past the end; then the table grows by one. Otherwise an emptied
    // slot is filled again, which is why the visit compares keys and not slots alone.
    if (*slot == table.size()) table.emplace_back();
    table[*slot] = std::move(record);
    // Raised last, so a launch refused earlier uses up no key. visit_records watches this counter
    // to notice records launched while it runs.
    work.state.world.appearance = key + 1;
    return *slot;
}

}  // namespace kx::client::hotseat_match::engine
