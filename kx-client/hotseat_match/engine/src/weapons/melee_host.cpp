// The melee weapons: the contact walk and sweep, the strike of each kind,
// the moving strikes and the per-tick visit.
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"
#include "kx/sim/weapon_rules.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::int32_t px(std::int32_t pixels) { return pixels * sim::kFixedOne; }
// melee_contact_sweep clears this bit from the category mask, so terrain is not struck as an
// entity even when a profile asks for it.
constexpr std::uint32_t kMeleeTerrainCategory = 18;
// A bit index into applied_cheats, not a mask: 1 selects the bit of value 2.
constexpr std::uint32_t kKamikazeCheat = 1;

// Movement poses of the melee action.
constexpr std::uint32_t kIdlePose = 101;
// start_melee_use accepts the poses from kIdlePose up to this one, so the two constants also bound
// a range.
constexpr std::uint32_t kReadyPose = 103;
constexpr std::uint32_t kWindUpPose = 105;
constexpr std::uint32_t kRecoveryPose = 106;
constexpr std::uint32_t kFinishPose = 107;
constexpr std::uint32_t kRisingPose = 108;
constexpr std::uint32_t kFlyingPose = 109;

// Pose sprites.
constexpr std::uint32_t kRiseStartSprite = 337;
constexpr std::uint32_t kRisingSprite = 338;
constexpr std::uint32_t kLandedSprite = 339;
constexpr std::uint32_t kKamikazeWindUpSprite = 123;
constexpr std::uint32_t kKamikazeLaunchSprite = 126;
constexpr std::uint32_t kBatSwingSprite = 157;
constexpr std::int32_t kDustSprite = 505;

constexpr std::uint32_t kSoundKind = 3;
constexpr std::int32_t kBatSound = 64;

constexpr std::string_view kNoSource = "The melee task has no admitted source identity.";

// The movement words are stored unsigned. Positions, speeds and facing are read through here to
// regain their sign; without it a test such as vy >= 0 would hold for any value.
std::int32_t sword(const sim::PreparedControl& c, std::size_t w) {
    return static_cast<std::int32_t>(c.movement.words[w]);
}
void set_sword(sim::PreparedControl& c, std::size_t w, std::int32_t v) {
    c.movement.words[w] = static_cast<std::uint32_t>(v);
}

bool actor_present(const sim::ActorTable& table, std::size_t slot) {
    return slot < sim::kActorSlots && !table.slots[slot].empty();
}

// Any one of the five words counts as motion, so a kelbo with zero velocity still counts as moving
// while it is in water or gravity acts on it. This decides when a rise has landed, whom an
// exclusive sweep skips and whether a use may start.
bool moving_kelbo(const sim::PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[W::kVy] != 0 || w[W::kVx] != 0 || w[W::kInWater] != 0 || w[W::kFurtherMotion] != 0 ||
           w[W::kGravityActing] != 0;
}

std::string actor_failure_text(std::size_t slot, const sim::MovementPreparedError& error) {
    using sim::MovementError;
    using sim::PreparedControlError;
    // The service error is wrapped in the layers of a session error so that its text names the
    // slot and reads as other actor failures do.
    return sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{
        slot, PreparedControlError{PreparedControlError::Movement{MovementError{MovementError::Service{error}}}}}});
}

std::string bounds_text(std::string_view name) { return sim::to_string(sim::MovementSessionError::bounds(name)); }

bool active_kelbo(const TickWork& work, std::size_t slot) { return is_turn_kelbo(work.state.turn, slot); }

// The shift binds before the mask, so `n` picks a bit and the result is that bit alone.
bool cheat(const TickWork& work, std::uint32_t n) { return (work.state.lead.applied_cheats >> n & 1u) != 0; }

// The melee weapon the slot has selected.
struct Selection {
    // Both members are references into the weapon records of `work.core`, so a Selection must not
    // outlive those records or a change that moves them.
    const PreparedWeaponRecord& record;
    const MeleeWeaponProfile& melee;
    // Kinds above the baseball bat are folded into it, so the `>= kBaseballBat` tests elsewhere
    // match just that kind here.
    std::uint32_t kind() const { return std::min(melee.profile.kind, melee_kind::kBaseballBat); }
};

// Fails when nothing is selected, when the descriptor is negative or past the weapon list, or when
// the weapon has no melee profile. Callers can use the result without testing the profile again.
StepValue<Selection> selection(const TickWork& work, std::size_t slot) {
    const SlotControls& s = work.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= work.core.weapons.size())
        return std::unexpected(std::string("The melee selection is unavailable."));
    const PreparedWeaponRecord& record = work.core.weapons[static_cast<std::size_t>(s.descriptor)];
    if (!record.melee) return std::unexpected(std::string("The selected normal weapon has no melee profile."));
    return Selection{record, *record.melee};
}

// What a profile word means depends on the kind. Word 1 is the Zuvure Zuda's sound but the
// Kamikaze's digging time; word 2 is the Kamikaze's blast power and word 4 the Duvi Zarir's rise
// in percent.
std::int32_t field(const Selection& s, std::size_t n) { return static_cast<std::int32_t>(s.melee.profile.at(n)); }

// What `read_melee_actor` gives.
struct MeleeActor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vy = 0;
    std::int32_t vx = 0;
    std::int32_t facing = 0;
    // The aim comes from the slot's controls, unlike the position, speed and facing, which come
    // from the movement words.
    std::uint32_t aim = 0;
    std::uint32_t sprite = 0;
    // The damage total of the bound health owner. A nonzero value ends a Kamikaze's flight above
    // the water.
    std::uint32_t stop = 0;
    bool moving = false;
};

// Takes a snapshot by value. It does not follow later changes, so code that has swept, moved the
// actor or changed its pose reads it again where fresh values matter.
StepValue<MeleeActor> read_melee_actor(const TickWork& work, std::size_t slot) {
    if (!actor_present(work.actors, slot)) return std::unexpected(bounds_text("match actor slot"));
    const sim::PreparedControl& c = work.actors.slots[slot];
    if (c.binding_present != 1) return std::unexpected(std::string("The melee actor has no bound health owner."));
    MeleeActor a;
    a.x = sword(c, W::kX);
    a.y = sword(c, W::kY);
    a.vy = sword(c, W::kVy);
    a.vx = sword(c, W::kVx);
    a.facing = sword(c, W::kFacing);
    a.aim = work.controls.slots[slot].aim;
    a.sprite = sim::current_pose(c.movement).provider;
    a.stop = c.binding.damage_total;
    a.moving = moving_kelbo(c);
    return a;
}

// The vertical speed comes first, the reverse of the x, y order of the direction pairs, so callers
// pass second and then first. The slot must have been checked already.
void set_actor_velocity(sim::ActorTable& table, std::size_t slot, std::int32_t vy, std::int32_t vx) {
    set_sword(table.slots[slot], W::kVy, vy);
    set_sword(table.slots[slot], W::kVx, vx);
}

// `enter_melee_pose`: the movement pose when it differs, then the sprite,
// restarted or queued.
[[nodiscard]] StepResult enter_melee_pose(NormalMeleeContext& context, std::size_t slot, std::uint32_t pose,
                                          std::optional<std::uint32_t> sprite, bool restart) {
    TurnFlow& flow = context.flow();
    sim::ActorTable& table = flow.work.actors;
    KX_TRY(check_actor_slot(table, slot));
    // drown_actor is used here for any change of movement pose, whichever pose is asked for. It is
    // skipped when the mode already matches, so repeated calls just touch the sprite.
    if (table.slots[slot].movement.words[W::kMode] != pose)
        KX_TRY(drown_actor(flow, table, static_cast<std::uint32_t>(slot), pose));
    // Without a sprite the call changes the movement pose alone, as the finish, idle and drowning
    // steps need.
    if (!sprite) return {};
    auto record = context.poses().pose(*sprite);
    if (!record) return std::unexpected(std::move(record.error()));
    // The bat's swing and the ready pose start at the slot's aim, so the picture matches the
    // aiming angle; other sprites start from their beginning.
    record->phase = (*sprite == kBatSwingSprite || pose == kReadyPose) ? flow.work.controls.slots[slot].aim : 0;
    KX_TRY(check_actor_slot(table, slot));
    // The message and the queue changes go to a copy that is stored back at the end, so a failure
    // on the way leaves the slot's pose queue as it was. A movement pose entered above stays
    // changed.
    sim::PreparedControl copy = table.slots[slot];
    if (restart) {
        if (auto r = sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0); !r)
            return std::unexpected(actor_failure_text(slot, r.error()));
        // Emptying the queue lets the new sprite take over at once; without a restart it waits
        // behind those already queued.
        sim::reset_pose_queue(copy.movement);
    }
    if (auto r = sim::enqueue_match_pose(copy, *record); !r)
        return std::unexpected(actor_failure_text(slot, r.error()));
    table.slots[slot] = copy;
    return {};
}

[[nodiscard]] StepResult drain(TickWork& work) { return drain_actor_requests_checked(work.journal, work.actors); }

// The rising cut of a kelbo moving up: a melee cut of variant 0 above it.
[[nodiscard]] StepResult queue_rising_cut(TickWork& work, std::size_t slot) {
    auto a = read_melee_actor(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    // A kelbo at rest or falling cuts nothing.
    if (a->vy >= 0) return {};
    const std::int32_t y =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(a->y) + static_cast<std::uint32_t>(a->vy));
    // The cut is placed where the kelbo will be after this tick's rise, two pixels higher. At y =
    // 100 pixels with a speed of -0x60000, which is 6 pixels upward, the cut lies at 94 - 2 = 92.
    return work.context.terrain_changes.queue_stamp(Stamp::melee_cut(0), a->x >> 16, (y >> 16) - 2);
}

// The push of `strength` at `angle` degrees, mirrored by the facing.
std::pair<std::int32_t, std::int32_t> angled_push(std::int32_t strength, std::int32_t angle, std::int32_t facing) {
    // Strength is in tenths: 10 keeps the vector's length and 25 makes it two and a half times as
    // long. The products are taken in 64 bits before the division, and the facing mirrors the
    // horizontal part alone.
    const auto [vx, vy] = sim::phase_vector(static_cast<std::uint32_t>(sim::degrees_phase(angle)));
    return {static_cast<std::int32_t>(static_cast<std::int64_t>(vx) * strength / 10) * facing,
            static_cast<std::int32_t>(static_cast<std::int64_t>(strength) * vy / 10)};
}

// A box `ahead` pixels in front of the kelbo, with its half extents in
// pixels and the damage of a full hit.
MeleeGeometry ahead_box(std::int32_t x, std::int32_t y, std::int32_t facing, std::int32_t ahead,
                        std::int32_t half_width, std::int32_t half_height, std::int32_t damage) {
    MeleeGeometry g;
    // The facing must be 1 or -1, which the callers check. For x = 100 pixels, facing -1 and 26
    // ahead, the centre lies at 74.
    g.x = x + facing * px(ahead);
    g.y = y;
    g.half_width = px(half_width);
    g.half_height = px(half_height);
    g.damage = damage;
    return g;
}

[[nodiscard]] StepResult sweep(NormalMeleeContext& context, std::size_t slot, const MeleeGeometry& geometry) {
    // Drops the count of contacts and keeps the error. The plain strike calls melee_contact_sweep
    // itself so that it can put its own words before the error.
    auto hits = melee_contact_sweep(context, static_cast<std::uint32_t>(slot), geometry);
    if (!hits) return std::unexpected(std::move(hits.error()));
    return {};
}

// Retreat, attack flags and the ammunition of a strike.
void strike_bookkeeping(TickWork& work, std::size_t slot, const Selection& s, const MeleeState& state) {
    TurnState& turn = work.state.turn;
    if (turn.controls_ended == 0 && turn.shooting_acknowledgement == 0 &&
        state.actions_used != static_cast<std::uint32_t>(s.melee.actions))
        turn.controls_ended = 1;
    const std::uint8_t id = s.record.weapon_number;
    constexpr std::array<std::uint8_t, 11> kNoAttack{0, 16, 25, 26, 27, 29, 30, 31, 45, 46, 47};
    // The listed weapon numbers and any above 48 do not count as an attack: 16 leaves both flags
    // alone, 17 sets them.
    if (std::find(kNoAttack.begin(), kNoAttack.end(), id) == kNoAttack.end() && id <= 48) {
        turn.attacked = 1;
        turn.attack_commentary = 1;
    }
    const sim::PreparedControl& c = work.actors.slots[slot];
    // Health is read as signed, so a stored value below zero counts as dead; an actor without a
    // bound owner counts as dead too.
    const bool alive = c.binding_present != 0 && static_cast<std::int32_t>(c.binding.health) >= 1;
    grant_retreat_time(turn, s.melee.retreat_ms, active_kelbo(work, slot) && alive);
    // Set to 1, not counted up, so several strikes within one use leave the same mark. end_use
    // settles it when the use is over.
    work.controls.slots[slot].pending_ammunition = 1;
}

// Changes the caller's copy of the state, not the slot's stored one; the caller must write it
// back. The ammunition, in contrast, is settled in the controls at once.
void end_use(TickWork& work, std::size_t slot, MeleeState& state) {
    state.phase = melee_phase::kDone;
    state.remaining = 0;
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
}

// The melee masks of the landscape's stamp resources.
StepValue<const StampFootprint*> melee_mask(const TickWork& work, std::size_t variant) {
    const StampResources* resources = work.core.stamp_resources.get();
    if (resources == nullptr || !resources->melee_masks || variant >= resources->melee_masks->size())
        return std::unexpected(std::string("The selected melee terrain masks are unavailable."));
    // The pointer leads into the shared stamp resources, so it holds as long as they do.
    return &(*resources->melee_masks)[variant];
}

// Whether the mask placed at the whole-pixel point meets solid terrain.
bool mask_meets_terrain(const StampFootprint& footprint, const TerrainPlanes& planes, std::int32_t x, std::int32_t y) {
    const sim::MonoMask mask = footprint.mask();
    const sim::MonoMask terrain = planes.mask();
    const sim::ClipRect& clip = mask.layout.clip;
    // The clip is half-open, its far edges left out. The search stops at the first pixel that is
    // solid in both mask and terrain; an empty clip meets nothing.
    for (std::int32_t fy = clip.y0; fy < clip.y1; ++fy)
        for (std::int32_t fx = clip.x0; fx < clip.x1; ++fx)
            if (mask.get(fx, fy) && terrain.get(x + footprint.dx + fx, y + footprint.dy + fy)) return true;
    return false;
}

std::int32_t quantise(std::int32_t v) {
    if (v > 0x8000) return sim::kFixedOne;
    if (v < -0x8000) return -sim::kFixedOne;
    return 0;
}

// The Duvi Zarir's rise (phase 2): 0 still rising, 1 landed.
[[nodiscard]] StepValue<int> duvi_zarir_rise(NormalMeleeContext& context, std::size_t slot, const Selection& s) {
    TickWork& work = context.work();
    auto a = read_melee_actor(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    // The sprite changes once the upward speed is spent. Testing the current sprite keeps the fall
    // from restarting it on each visit.
    if (a->vy >= 0 && a->sprite != kRisingSprite)
        KX_TRY(enter_melee_pose(context, slot, kRisingPose, kRisingSprite, true));
    // Rest is the sign of landing. The recovery pose is entered here, and the 1 returned makes
    // visit_melee_actor set the matching phase; the two must go together or pose_fits ends the
    // use.
    if (!a->moving) {
        KX_TRY(enter_melee_pose(context, slot, kRecoveryPose, kLandedSprite, false));
        KX_TRY(queue_rising_cut(work, slot));
        return 1;
    }
    // Dust and contacts belong to the way up; on the way down the kelbo strikes nothing.
    if (a->vy < 0) {
        KX_TRY(queue_melee_dust(context, static_cast<std::uint32_t>(slot), a->x, a->y, true));
        auto geometry = melee_geometry(s.melee.profile, a->x, a->y, a->facing, 0, 0);
        if (!geometry) return std::unexpected(std::string("Melee contact geometry is unavailable: Facing"));
        KX_TRY(sweep(context, slot, *geometry));
    }
    // queue_rising_cut reads the actor again, so it uses the speed left after the sweep and does
    // nothing once that is no longer upward.
    KX_TRY(queue_rising_cut(work, slot));
    return 0;
}

// The Kamikaze's flight (phase 2): 0 flying, 2 drowned, 3 exploded.
[[nodiscard]] StepValue<int> kamikaze_flight(NormalMeleeContext& context, std::size_t slot, const Selection& s,
                                             MeleeState& state) {
    TickWork& work = context.work();
    auto a = read_melee_actor(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    // 1. The direction, kept to the eight compass points.
    auto direction = sim::packet_direction(s.melee.profile, a->aim, a->facing);
    if (!direction) return std::unexpected(sim::to_string(direction.error()));
    std::int32_t dx = quantise(direction->first);
    std::int32_t dy = quantise(direction->second);
    if (dx != 0 && dy != 0) {
        // A diagonal step is shortened on each axis: 65536 * 3 / 5 = 39321, about 9.6 pixels after
        // the factor of 16, against 16 pixels for a straight step.
        dx = dx * 3 / 5;
        dy = dy * 3 / 5;
    }
    // After the rounding above a component is 0, 39321 or 65536 in size, so both pass the limit on
    // a diagonal alone. Diagonals use mask 2, straight flight mask 1.
    const std::size_t variant = std::abs(dx) > 0x1998 && std::abs(dy) > 0x1998 ? 2 : 1;
    const std::int32_t wx = a->x >> 16;
    const std::int32_t wy = a->y >> 16;
    // 2. Tunnelling.
    if (state.remaining_dig_ms != 0) {
        // Each visit takes 20 milliseconds off, stopping at zero because the count is unsigned.
        state.remaining_dig_ms = state.remaining_dig_ms > 20 ? state.remaining_dig_ms - 20 : 0;
        // The cut needs time left after the subtraction. Starting from 50 there are cuts at 30 and
        // at 10, and none on the visit that reaches 0.
        if (state.remaining_dig_ms >= 1)
            KX_TRY(
                work.context.terrain_changes.queue_stamp(Stamp::melee_cut(static_cast<std::uint8_t>(variant)), wx, wy));
    }
    // 3. The terrain ahead, with every change queued so far.
    auto mask = melee_mask(work, variant);
    if (!mask) return std::unexpected(std::move(mask.error()));
    bool terrain = false;
    {
        // Pending changes are applied first, so the hole just queued is already open in the view.
        // Tested against the old terrain, the flight would stop at the very ground it is digging
        // through. The view ends with this block, before the sweep can lead to further changes.
        auto view = work.context.terrain_changes.apply_terrain_change(landscape_of(work.core));
        if (!view) return std::unexpected(std::move(view.error()));
        terrain = mask_meets_terrain(**mask, view->planes(), wx, wy);
    }
    // 4. The move.
    const std::int32_t nx = (a->x & ~0xFFFF) + 16 * dx;
    // The fraction is dropped before the step, so the flight moves from a whole pixel: y = 50.7
    // pixels with a straight downward step gives 66.
    const std::int32_t ny = (a->y & ~0xFFFF) + 16 * dy;
    set_sword(work.actors.slots[slot], W::kX, nx);
    set_sword(work.actors.slots[slot], W::kY, ny);
    // 5. The strike on the way.
    if (!cheat(work, kKamikazeCheat)) {
        // Contacts are sought at the new position, whereas the terrain was tested at the old one.
        auto geometry = melee_geometry(s.melee.profile, nx, ny, a->facing, 0, 0);
        if (!geometry) return std::unexpected(std::string("Melee contact geometry is unavailable: Facing"));
        KX_TRY(sweep(context, slot, *geometry));
    }
    // 6. Where the flight stops.
    const bool stop = nx < px(-512) || nx > px(2432) || ny < px(-512) || terrain;
    // 7. Dust behind it.
    KX_TRY(queue_melee_dust(context, static_cast<std::uint32_t>(slot), nx, ny, false));
    // 8. Above the water it explodes at a stop or once it has taken damage.
    const auto waterline = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline]);
    // y grows downward, so a smaller value is above the water. Below the waterline the stop flag
    // plays no part and the kelbo drowns.
    if ((ny >> 16) < waterline) {
        bool explode = stop;
        if (!explode) {
            // The sweep may have changed this kelbo since the first snapshot, so its damage total
            // is read afresh.
            auto again = read_melee_actor(work, slot);
            if (!again) return std::unexpected(std::move(again.error()));
            explode = again->stop != 0 || cheat(work, kKamikazeCheat);
        }
        if (!explode) return 0;
        const std::int32_t power = cheat(work, kKamikazeCheat) ? 100 : field(s, 2);
        KX_TRY(melee_blast(context, nx, ny, power));
        // The blast comes before the removal. Afterwards the slot must not be read as a kelbo, and
        // the 3 returned tells the caller to end the use.
        KX_TRY(remove_terminal_actor(context.flow(), work.actors, static_cast<std::uint32_t>(slot)));
        return 3;
    }
    // 9. In the water it drowns.
    KX_TRY(check_actor_slot(work.actors, slot));
    // The flight's step becomes the actor's speed, so it enters the water in the direction it was
    // flying.
    set_actor_velocity(work.actors, slot, 16 * dy, 16 * dx);
    KX_TRY(enter_melee_pose(context, slot, kDrowningPose, std::nullopt, false));
    return 2;
}

// Serves both the wind-up of a new use and the return to ready between two strikes. The Kamikaze
// has its own wind-up sprite instead.
std::uint32_t ready_sprite(std::uint32_t kind) {
    if (kind == melee_kind::kProd) return 265;
    if (kind >= melee_kind::kBaseballBat) return 154;
    return 321;
}

// A result of 0 means that no sprite is to be shown; strike turns it into an empty optional before
// entering the pose.
std::uint32_t recovery_sprite(std::uint32_t kind) {
    switch (kind) {
        case melee_kind::kDuviZarir: return kLandedSprite;
        case melee_kind::kZuvureZuda: return 327;
        case melee_kind::kKamikaze:
        case melee_kind::kProd: return 0;
        default: return 157;
    }
}

// Counted in visits: step_phase takes one off each time, so the bat holds its recovery for 25 of
// them and the other kinds go straight on.
std::uint32_t recovery_ticks(std::uint32_t kind) { return kind >= melee_kind::kBaseballBat ? 25 : 0; }

// Declared ahead because step_phase ends the wind-up with a strike, while the definition follows
// launch_melee_child, which it uses.
[[nodiscard]] StepResult strike(NormalMeleeContext& context, std::size_t slot, MeleeState& state);

// The phases other than the moving strike; whether the use finished.
[[nodiscard]] StepValue<bool> step_phase(NormalMeleeContext& context, std::size_t slot, const Selection& s,
                                         MeleeState& state) {
    TickWork& work = context.work();
    const sim::PreparedControl& c = work.actors.slots[slot];
    const sim::PoseRecord pose = sim::current_pose(c.movement);
    const std::uint32_t kind = s.kind();
    switch (state.phase) {
        case melee_phase::kWindUp:
            // Kinds up to the prod wait until their sprite has run to its end at 0x10000. The bat
            // skips this test, its sprite phase having been started from the aim.
            if (kind <= melee_kind::kProd && pose.phase < 0x10000) return false;
            // The Kamikaze winds up with two sprites. When the first has run out the launch sprite
            // is queued, and the strike waits for that one as well.
            if (kind == melee_kind::kKamikaze && pose.provider == kKamikazeWindUpSprite) {
                KX_TRY(enter_melee_pose(context, slot, kWindUpPose, kKamikazeLaunchSprite, false));
                return false;
            }
            if (state.remaining != 0) {
                --state.remaining;
                return false;
            }
            // The strike chooses the next phase itself from the pose it leaves, so none is set
            // here.
            KX_TRY(strike(context, slot, state));
            return false;
        case melee_phase::kRecovery:
            if (kind <= melee_kind::kZuvureZuda && pose.phase < 0x10000) return false;
            if (state.remaining != 0) {
                --state.remaining;
                return false;
            }
            // The phase and the pose change together; pose_fits would otherwise end the use on the
            // next visit.
            state.phase = melee_phase::kFinish;
            KX_TRY(enter_melee_pose(context, slot, kFinishPose, std::nullopt, false));
            return false;
        case melee_phase::kFinish:
            // With strikes left and the kelbo still on turn, the use goes back to ready and keeps
            // its count. The lower limit of 0 stops a negative number of actions from becoming a
            // huge unsigned one.
            if (state.actions_used < static_cast<std::uint32_t>(std::max(s.melee.actions, 0)) &&
                active_kelbo(work, slot)) {
                state.phase = melee_phase::kReady;
                KX_TRY(enter_melee_pose(context, slot, kReadyPose, ready_sprite(kind), true));
                return false;
            }
            end_use(work, slot, state);
            KX_TRY(enter_melee_pose(context, slot, kIdlePose, std::nullopt, false));
            return true;
        default: return false;
    }
}

// Tells whether the movement pose still belongs to the phase. Something else, such as a hit, may
// have moved the kelbo into another pose, and visit_melee_actor then ends the use. Phases outside
// the switch accept any pose.
bool pose_fits(std::uint8_t phase, std::uint32_t kind, std::uint32_t pose) {
    switch (phase) {
        case melee_phase::kWindUp: return pose == kWindUpPose;
        case melee_phase::kMoving:
            return (kind == melee_kind::kDuviZarir && pose == kRisingPose) ||
                   (kind == melee_kind::kKamikaze && pose == kFlyingPose);
        case melee_phase::kRecovery: return pose == kRecoveryPose;
        case melee_phase::kFinish: return pose == kFinishPose;
        default: return true;
    }
}

// The Zuvure Zuda's child: a melee record rolling level from the kelbo,
// under the kelbo's identity, carrying the launch.
[[nodiscard]] StepResult launch_melee_child(NormalMeleeContext& context, std::size_t slot, std::int32_t dx) {
    TickWork& work = context.work();
    std::vector<MatchProjectile>& records = work.state.projectiles;
    auto index = vacant_object_index(records);
    if (!index) return std::unexpected(std::move(index.error()));
    // The key is raised by one at the end, so the largest value is refused before it could wrap to
    // 0.
    if (work.state.world.appearance == UINT64_MAX)
        return std::unexpected(std::string("The child sequence is exhausted."));
    const std::uint64_t key = work.state.world.appearance;
    const sim::PreparedControl& c = work.actors.slots[slot];
    const SlotControls& controls = work.controls.slots[slot];
    LaunchRequest request;
    request.team = c.movement.words[W::kIdentity1];
    request.kelbo = c.movement.words[W::kIdentity2];
    // Checked before anything is journalled. The limit on the index also means that the narrowing
    // to 16 bits below loses nothing.
    if (*index > 63'763 || request.team < 1 || request.team > 6 || request.kelbo < 1 || request.kelbo > 8)
        return std::unexpected(std::string("The constructed task identity is outside its normal registry."));
    request.x = sword(c, W::kX);
    request.y = sword(c, W::kY);
    request.vx = dx;
    if (controls.target.present) {
        request.target_x = controls.target.x;  // already 16.16
        request.target_y = controls.target.y;
    }
    // The same values as bounce_value and fuse_milliseconds give: a fuse setting of 2 makes 3000,
    // and 5 or more makes 0.
    request.extra = {controls.bounce == 0 ? 30u : 60u, controls.fuse <= 4 ? (controls.fuse + 1u) * 1000u : 0u};
    // Requests still held by the actors go out first, so they stand ahead of the child's
    // construction in the journal.
    KX_TRY(drain(work));
    const RegistryEntity entity = RegistryEntity::projectile(static_cast<std::uint16_t>(*index), key);
    KX_TRY(construct_child_task(work.journal, entity, 0, 1, slot, ParentAddress{2, request.team}));
    MatchProjectile child;
    child.state = 0;
    BallisticBody body;
    body.x = request.x;
    body.y = request.y;
    body.vx = request.vx;
    body.enabled = 1;
    child.set_body(body);
    child.set(object_word::kKind, world_kind::kPlain);
    child.part = ProjectilePart::kMelee;
    child.weapon = controls.descriptor;
    child.owner_team = request.team;
    child.set_key(key);
    child.child = true;
    child.request = request;
    // The vacant index is either a free place inside the list or one past its end; in the second
    // case the list grows by one.
    if (*index == records.size()) records.emplace_back();
    records[*index] = std::move(child);
    // The sequence advances after the steps that can fail, so a failed launch does not use up a
    // key.
    work.state.world.appearance = key + 1;
    return {};
}

// The strike itself, for the slot's selection (`perform_melee_action`).
[[nodiscard]] StepResult strike(NormalMeleeContext& context, std::size_t slot, MeleeState& state) {
    // Performs one strike in order: check facing and aim, do the bookkeeping, sound the opening,
    // act by kind, then choose the next phase. It works on the caller's state, which the caller
    // stores.
    TickWork& work = context.work();
    auto sel = selection(work, slot);
    if (!sel) return std::unexpected(std::move(sel.error()));
    const Selection& s = *sel;
    const std::uint32_t kind = s.kind();
    // 1. The kelbo and its firing direction.
    KX_TRY(check_actor_slot(work.actors, slot));
    // Facing and aim are checked before the bookkeeping, so a bad direction fails without marking
    // an attack or ammunition.
    const std::int32_t facing = sword(work.actors.slots[slot], W::kFacing);
    const std::uint32_t aim = work.controls.slots[slot].aim;
    if (facing != 1 && facing != -1)
        return std::unexpected(std::string("The melee firing direction is unavailable: Facing"));
    if (aim > sim::kMaxAim) return std::unexpected(std::string("The melee firing direction is unavailable: Aim"));
    // 2. The direction.
    std::pair<std::int32_t, std::int32_t> direction{0, 0};
    if (kind == melee_kind::kZuvureZuda)
        direction = {facing * sim::kFixedOne, 0};
    else if (kind == melee_kind::kKamikaze || kind >= melee_kind::kBaseballBat)
        direction = aimed_direction(aim, facing);
    // 3., 4. The turn's bookkeeping and the ammunition.
    strike_bookkeeping(work, slot, s, state);
    // 5. The opening sound.
    if (kind == melee_kind::kZuvureZuda || kind == melee_kind::kKamikaze)
        KX_TRY(apply_melee_effect(context, static_cast<std::uint32_t>(slot),
                                  field(s, kind == melee_kind::kKamikaze ? 3 : 1), kSoundKind));
    else if (kind >= melee_kind::kBaseballBat)
        KX_TRY(apply_melee_effect(context, static_cast<std::uint32_t>(slot), kBatSound, kSoundKind));
    // 6. By kind.
    switch (kind) {
        case melee_kind::kDuviZarir: {
            auto a = read_melee_actor(work, slot);
            if (!a) return std::unexpected(std::move(a.error()));
            KX_TRY(enter_melee_pose(context, slot, kRisingPose, kRiseStartSprite, true));
            KX_TRY(check_actor_slot(work.actors, slot));
            // The percentage scales a speed of 6 pixels per tick upward: 100 gives -0x60000 and 50
            // gives -0x30000.
            const std::int32_t rise =
                static_cast<std::int32_t>(static_cast<std::int64_t>(-0x60000) * field(s, 4) / 100);
            // Clearing the sideways speed makes the rise straight. The speed must be set before
            // queue_rising_cut, which does nothing unless the kelbo is moving up.
            set_actor_velocity(work.actors, slot, rise, 0);
            KX_TRY(queue_rising_cut(work, slot));
            break;
        }
        case melee_kind::kKamikaze: {
            auto a = read_melee_actor(work, slot);
            if (!a) return std::unexpected(std::move(a.error()));
            if (!cheat(work, kKamikazeCheat)) {
                // Adding a half before the shift rounds four times the vertical component to the
                // nearest step. Level flight gives 131, a component of -1.0 (straight up) gives
                // 135 and +1.0 gives 127; the unsigned subtraction wraps to the right value for
                // negative steps.
                const std::uint32_t sprite = 131u - static_cast<std::uint32_t>((4 * direction.second + 0x8000) >> 16);
                KX_TRY(enter_melee_pose(context, slot, kFlyingPose, sprite, true));
            }
            auto packet = sim::packet_direction(s.melee.profile, aim, facing);
            if (!packet) return std::unexpected(sim::to_string(packet.error()));
            KX_TRY(check_actor_slot(work.actors, slot));
            sim::PreparedControl& c = work.actors.slots[slot];
            // The flight starts from whole pixels, as each of its later steps does.
            std::int32_t x = sword(c, W::kX) & ~0xFFFF;
            std::int32_t y = sword(c, W::kY) & ~0xFFFF;
            // The scheme's forced borders are not part of the rules yet; a
            // roof keeps the flight below the top.
            if (work.core.terrain.has_roof()) y = std::max(y, px(24));
            set_sword(c, W::kX, x);
            set_sword(c, W::kY, y);
            set_actor_velocity(work.actors, slot, packet->second, packet->first);
            c.movement.words[W::kSpin] = 0;
            // Left set on the context for whoever called; nothing in these methods clears it.
            context.kamikaze_started = true;
            break;
        }
        case melee_kind::kZuvureZuda: KX_TRY(launch_melee_child(context, slot, direction.first)); break;
        default: {
            auto a = read_melee_actor(work, slot);
            if (!a) return std::unexpected(std::move(a.error()));
            // The direction matters for the bat. The prod takes its push angle from the profile
            // and ignores the zeros it is given.
            auto geometry = melee_geometry(s.melee.profile, a->x, a->y, a->facing, direction.first, direction.second);
            if (!geometry) return std::unexpected(std::string("Melee contact geometry is unavailable: Facing"));
            auto hits = melee_contact_sweep(context, static_cast<std::uint32_t>(slot), *geometry);
            if (!hits) return std::unexpected("Melee contact transaction failed: " + hits.error());
            break;
        }
    }
    // 7. The next phase, from the pose the strike left.
    if (!actor_present(work.actors, slot)) {
        // The strike can leave the slot without a kelbo. There is then no pose to choose a phase
        // from, so the use ends here.
        end_use(work, slot, state);
        return {};
    }
    // Read after the strike because its effects may have changed the pose. Still the wind-up pose
    // means recovery, the pose of a moving strike means the moving phase, and anything else ends
    // the use.
    const std::uint32_t pose = work.actors.slots[slot].movement.words[W::kMode];
    if (pose == kWindUpPose) {
        state.phase = melee_phase::kRecovery;
        state.remaining = recovery_ticks(kind);
        const std::uint32_t sprite = recovery_sprite(kind);
        KX_TRY(
            enter_melee_pose(context, slot, kRecoveryPose, sprite != 0 ? std::optional(sprite) : std::nullopt, false));
    } else if (kind == melee_kind::kDuviZarir && pose == kRisingPose) {
        state.phase = melee_phase::kMoving;
    } else if (kind == melee_kind::kKamikaze && pose == kFlyingPose) {
        state.phase = melee_phase::kMoving;
        // The digging time is loaded once at the start; kamikaze_flight then counts it down.
        state.remaining_dig_ms = static_cast<std::uint32_t>(field(s, 1));
    } else {
        end_use(work, slot, state);
    }
    return {};
}

}  // namespace

// Records of kind -1 share one kind for two categories, told apart by the secondary byte: 2 gives
// 20, anything else 13. Other kinds take their collision class.
std::uint8_t world_record_category(const MatchProjectile& record) {
    const std::int32_t kind = record.kind();
    if (kind == -1) return record.byte(object_word::kSecondaryByte) == 2 ? 20 : 13;
    return static_cast<std::uint8_t>(collision_class_of_kind(kind));
}

// Halving drops the lowest bit, so aims 10 and 11 give the same direction. The facing mirrors the
// horizontal part; the vertical part is negated for either facing.
std::pair<std::int32_t, std::int32_t> aimed_direction(std::uint32_t aim, std::int32_t facing) {
    const auto [s, c] = sim::phase_vector(aim / 2);
    return {facing < 0 ? -s : s, -c};
}

// Gives the contact box of a kind, or nothing for a bad facing and for the Zuvure Zuda, which
// strikes through its child record. `dx` and `dy` affect the bat's push alone, so the other
// callers pass zeros.
std::optional<MeleeGeometry> melee_geometry(const sim::MeleeProfile& profile, std::int32_t x, std::int32_t y,
                                            std::int32_t facing, std::int32_t dx, std::int32_t dy) {
    const auto f = [&](std::size_t n) { return static_cast<std::int32_t>(profile.at(n)); };
    switch (std::min(profile.kind, melee_kind::kBaseballBat)) {
        case melee_kind::kDuviZarir: {
            auto p = sim::FirePunchProfile{profile}.contact(x, y, facing);
            if (!p) return std::nullopt;
            return melee_geometry(*p);
        }
        case melee_kind::kKamikaze: {
            auto p = sim::KamikazeProfile{profile}.contact(x, y, facing);
            if (!p) return std::nullopt;
            return melee_geometry(*p);
        }
        case melee_kind::kProd: {
            // ahead_box multiplies by the facing, so a 0 would put the box on the kelbo itself,
            // and any other value would scale the distance.
            if (facing != 1 && facing != -1) return std::nullopt;
            // Centred 6 pixels ahead with a half width of 12, the box runs from 6 pixels behind
            // the kelbo to 18 in front.
            MeleeGeometry g = ahead_box(x, y, facing, 6, 12, 12, f(1));
            std::tie(g.push_x, g.push_y) = angled_push(f(2), f(3), facing);
            // Bits 9, 10 and 13, the categories the sweep lets through. Graves, reported as
            // category 15, are left out.
            g.category_mask = 0x2600;
            return g;
        }
        case melee_kind::kBaseballBat: {
            if (facing != 1 && facing != -1) return std::nullopt;
            // The half width equals the distance ahead, so the box runs from the kelbo's own x to
            // 52 pixels in front of it.
            MeleeGeometry g = ahead_box(x, y, facing, 26, 26, 30, f(1));
            g.push_x = static_cast<std::int32_t>(static_cast<std::int64_t>(f(2)) * dx / 10);
            g.push_y = static_cast<std::int32_t>(static_cast<std::int64_t>(f(2)) * dy / 10);
            g.hit_value = 6;
            g.sound = 65;
            g.sprite = 506;
            // Bits 9, 10, 13, 14 and 23: the prod's categories and two more.
            g.category_mask = 0x806600;
            return g;
        }
        default: return std::nullopt;
    }
}

std::uint32_t NormalMeleeContext::identity_end() const {
    const std::size_t n = flow_.work.state.projectiles.size();
    if (n <= 512) return melee_host::kTerrainIdentity;
    // One past the last record's identity. With 513 records the end is 610, and record 512 has
    // identity 609.
    return static_cast<std::uint32_t>(n + 97);
}

// Returns the next entity that can be struck and leaves the cursor just past it, so the caller may
// change or remove that entity and go on. The end and the records are read again on each call, so
// a record added further along during a sweep is still met.
std::expected<std::optional<melee_host::MeleeContact>, std::string> NormalMeleeContext::next(std::uint32_t& cursor) {
    const TickWork& work = flow_.work;
    const std::uint32_t end = identity_end();
    const auto& records = work.state.projectiles;
    for (; cursor < end; ++cursor) {
        const std::uint32_t id = cursor;
        if (id < sim::kActorSlots) {
            const sim::PreparedControl& c = work.actors.slots[id];
            if (c.empty()) continue;
            ++cursor;
            return melee_host::MeleeContact{id, sword(c, W::kX), sword(c, W::kY),
                                            static_cast<std::uint8_t>(c.movement.words[W::kFootprintClass]),
                                            moving_kelbo(c)};
        }
        if (id == melee_host::kTerrainIdentity) continue;
        if (id >= melee_host::kFirstGraveIdentity && id < melee_host::kTerrainIdentity) {
            const MatchGrave& grave = work.state.graves[id - melee_host::kFirstGraveIdentity];
            // A grave that is absent, removed or not enabled offers no contact.
            if (!grave.present() || grave.body.removed != 0 || (grave.body.enabled & 1u) == 0) continue;
            ++cursor;
            const BallisticBody& b = grave.body;
            return melee_host::MeleeContact{id, b.x, b.y, 15, b.vx != 0 || b.vy != 0 || b.force != 0 || b.wet != 0};
        }
        // Identities on either side of the graves and the terrain use different offsets, the
        // reverse of entity_effect_identity.
        const std::size_t index = id < melee_host::kFirstGraveIdentity ? id - 48 : id - 97;
        if (index >= records.size()) continue;
        const MatchProjectile& r = records[index];
        if (r.empty() || r.held() || r.byte(164) != 1 || r.removed()) continue;
        ++cursor;
        const bool moving = r.words[object_word::kVx] != 0 || r.words[object_word::kVy] != 0 ||
                            r.words[object_word::kForce] != 0 || r.words[object_word::kWet] != 0;
        return melee_host::MeleeContact{id, r.word(object_word::kX), r.word(object_word::kY), world_record_category(r),
                                        moving};
    }
    cursor = end;
    return std::nullopt;
}

StepResult NormalMeleeContext::hit(std::uint32_t identity, const ContactHit& hit) {
    TickWork& work = flow_.work;
    if (identity < sim::kActorSlots) {
        PendingTerrainChanges& changes = work.context.terrain_changes;
        // With terrain changes waiting, the hit is tested against the terrain as it will be once
        // they are applied; otherwise the landscape's own mask serves.
        if (!changes.empty()) {
            auto view = changes.apply_terrain_change(landscape_of(work.core));
            if (!view) return std::unexpected(std::move(view.error()));
            // The hit reads the staged mask only for the torch exit; a copy of
            // it keeps the pending lists free for what the hit queues.
            const std::vector<std::uint8_t> bits = view->planes().mask_bits;
            const sim::MaskLayout layout = view->planes().mask().layout;
            return apply_contact_hit(flow_, hooks_, work.actors, identity, hit, sim::MonoMask{bits, layout});
        }
        return apply_contact_hit(flow_, hooks_, work.actors, identity, hit, work.core.terrain.mask());
    }
    // Graves and the terrain lie between the two record ranges. A hit on either is not a record
    // and ends in the error below, so a category mask that lets graves through makes the sweep
    // fail on one.
    const bool record = identity < melee_host::kFirstGraveIdentity || identity >= melee_host::kFarRecordIdentity;
    if (record) {
        const std::size_t index = identity < melee_host::kFirstGraveIdentity ? identity - 48 : identity - 97;
        if (index < work.state.projectiles.size() && !work.state.projectiles[index].empty())
            return apply_record_hit(work, index, hit);
    }
    return std::unexpected(std::string("The contacted physical entity is unavailable."));
}

// Strikes each entity inside the box and returns how many were struck. A failing hit ends the
// sweep at once, with the earlier hits already applied.
StepValue<std::uint32_t> melee_contact_sweep(NormalMeleeContext& context, std::uint32_t attacker,
                                             const MeleeGeometry& g) {
    const std::uint32_t mask = g.category_mask & ~(1u << kMeleeTerrainCategory);
    // The greatest distance in pixels, both half extents added: 26 + 30 = 56 for the bat. It is
    // the divisor of the weakening below.
    const std::int64_t reach = (static_cast<std::int64_t>(g.half_width) + g.half_height) >> 16;
    std::uint32_t count = 0;
    std::uint32_t cursor = 0;
    for (;;) {
        auto found = context.next(cursor);
        if (!found) return std::unexpected(std::move(found.error()));
        if (!*found) break;
        const melee_host::MeleeContact& c = **found;
        // A category above 31 must be turned away first, since a shift by that much on a 32-bit
        // mask is undefined.
        if (c.category > 31 || (mask >> c.category & 1u) == 0) continue;
        // Exclusive boxes pass over the attacker and anything in motion; other boxes can strike
        // both.
        if (g.exclusive && (c.identity == attacker || c.moving)) continue;
        const std::int64_t dx = std::llabs(static_cast<std::int64_t>(g.x) - c.x);
        const std::int64_t dy = std::llabs(static_cast<std::int64_t>(g.y) - c.y);
        // An entity whose point lies exactly on the edge is not struck.
        if (dx >= g.half_width || dy >= g.half_height) continue;
        std::int32_t damage = g.damage;
        if (!g.exclusive) {
            if (reach == 0) continue;
            const std::int64_t d = (dx + dy) >> 16;
            // Full damage holds up to 7 pixels. With a reach of 56 and damage 30, a distance of 8
            // gives k = 4 and 52 * 30 / 56 = 27, and a distance of 30 gives k = 26 and 16.
            const std::int64_t k = d < 8 ? 0 : d - 4;
            damage = static_cast<std::int32_t>((reach - k) * g.damage / reach);
        }
        KX_TRY(context.hit(c.identity, ContactHit{g.x, g.y, g.push_x, g.push_y, g.hit_value, damage}));
        // Sound and sprite follow each contact, not the sweep as a whole, and 0 means none. The
        // sprite appears at the centre of the box, not at the entity struck.
        if (g.sound != 0) KX_TRY(apply_melee_effect(context, attacker, g.sound, kSoundKind));
        if (g.sprite != 0) {
            sim::CommonSpriteRecord record;
            record.kind = sim::CommonSpriteRecord::kTrailKind;
            record.x = g.x;
            record.y = g.y;
            record.sprite = g.sprite;
            record.lifetime = 0x10000;
            record.age_rate = 6553;
            KX_TRY(queue_melee_sprite(context, attacker, record));
        }
        ++count;
    }
    return count;
}

namespace {

// The kelbo slot a melee identity acts for.
StepValue<std::size_t> source_slot(const NormalMeleeContext& context, std::uint32_t source) {
    // A source is either an actor slot, used as it stands, or the one identity the context has
    // registered, which maps to its slot. Anything else is an error.
    if (source < sim::kActorSlots) return static_cast<std::size_t>(source);
    if (context.source() && context.source()->identity == source) return context.source()->slot;
    return std::unexpected(std::string(kNoSource));
}

}  // namespace

StepResult apply_melee_effect(NormalMeleeContext& context, std::uint32_t source, std::int32_t sound,
                              std::uint32_t sound_kind) {
    auto slot = source_slot(context, source);
    if (!slot) return std::unexpected(std::move(slot.error()));
    TickWork& work = context.work();
    KX_TRY(drain(work));
    sim::ActorTable& table = work.actors;
    // A present kelbo posts the sound as its own message, and the drain after it sends it on at
    // once. If the kelbo is gone, the request is written to the journal directly, so a strike that
    // lost its attacker can still be heard.
    if (actor_present(table, *slot)) {
        if (sound_kind == 4) return std::unexpected(bounds_text("match effect sound kind"));
        sim::PreparedControl& c = table.slots[*slot];
        if (!sim::post_message(c, sim::message_kind::kEffectSound, c.movement.words[W::kIdentity1],
                               static_cast<std::uint32_t>(sound), sound_kind))
            return std::unexpected(sim::to_string(sim::requests_full_at(*slot)));
        return drain(work);
    }
    if (sound_kind == 4) return std::unexpected(std::string("The melee effect kind is unsupported."));
    RequestJournal& journal = work.journal;
    // The direct path must ask for room itself before adding the request.
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(bounds_text("match detached request budget"));
    // The team records carry no speech bank of their own yet: bank 0.
    journal.requests.push_back(
        JournalRequest{*slot, {sim::message_kind::kEffectSound, 0, static_cast<std::uint32_t>(sound), sound_kind}});
    return {};
}

StepResult queue_melee_sprite(NormalMeleeContext& context, std::uint32_t source,
                              const sim::CommonSpriteRecord& record) {
    // Accepts the same sources as source_slot. The slot itself is not needed, since the sprite
    // record carries its own position.
    if (source >= sim::kActorSlots && !(context.source() && context.source()->identity == source))
        return std::unexpected(std::string(kNoSource));
    TickWork& work = context.work();
    if (auto r = queue_common_sprite(work.journal, work.actors, work.state.sprites, record); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

StepResult queue_melee_dust(NormalMeleeContext& context, std::uint32_t source, std::int32_t x, std::int32_t y,
                            bool centred) {
    sim::ActorTable& table = context.work().actors;
    // A reference, so the draws advance the shared effects sequence. Each call takes exactly four
    // numbers; changing that number or their order would alter later effects drawn from it.
    std::uint32_t& state = table.shared[sim::shared_word::kEffectsRandom];
    std::array<std::int32_t, 4> r{};
    for (std::int32_t& v : r) {
        state = sim::lcg_advance(state);
        v = static_cast<std::int32_t>(state & 0xFFFF);
    }
    sim::CommonSpriteRecord record;
    record.kind = centred ? sim::CommonSpriteRecord::kFallKind : sim::CommonSpriteRecord::kTrailKind;
    // Four times a 16-bit draw spreads the dust over just under 4 pixels. Centred dust is moved
    // back by 2, to lie from -2 to +2 around the point instead of below and to the right of it.
    record.x = x + 4 * r[3] - (centred ? px(2) : 0);
    record.y = y + 4 * r[2] - (centred ? px(2) : 0);
    // Taking off 0x8000 centres the speed on zero, from half a pixel one way to just under half
    // the other.
    record.vx = r[1] - 0x8000;
    record.vy = r[0] - 0x8000;
    record.sprite = kDustSprite;
    record.lifetime = 0x10000;
    record.age_rate = 1310;
    return queue_melee_sprite(context, source, record);
}

StepResult melee_blast(NormalMeleeContext& context, std::int32_t x, std::int32_t y, std::int32_t power) {
    TickWork& work = context.work();
    return explode_blast(context.flow(), context.hooks(), work.actors, MatchBlast{x, y, power, 100, 0});
}

PrincipalResult visit_melee_actor(NormalMeleeContext& context, std::size_t slot) {
    TickWork& work = context.work();
    // 1. The slot, its selection and its kelbo.
    if (slot >= sim::kActorSlots) return std::unexpected(std::string("The melee actor slot is unavailable."));
    auto sel = selection(work, slot);
    if (!sel) return std::unexpected(std::move(sel.error()));
    KX_TRY(check_actor_slot(work.actors, slot));
    const std::uint32_t kind = sel->kind();
    // The visit works on a copy of the state and stores it on the way out, replacing whatever the
    // field held by then. When a step fails the stored state stays as it was.
    MeleeState state = work.controls.slots[slot].melee;
    // 2. A pose that no longer fits the phase ends the use.
    if (!pose_fits(state.phase, kind, work.actors.slots[slot].movement.words[W::kMode])) {
        end_use(work, slot, state);
        work.controls.slots[slot].melee = state;
        return PrincipalOutcome{false, true};
    }
    // 3.
    KX_TRY(drain(work));
    // 4. The moving strikes.
    if (state.phase == melee_phase::kMoving) {
        // The codes of the moving strikes: 0 goes on moving, 1 passes to recovery, 2 and above end
        // the use.
        int r = 1;
        if (kind == melee_kind::kDuviZarir) {
            auto rise = duvi_zarir_rise(context, slot, *sel);
            if (!rise) return std::unexpected(std::move(rise.error()));
            r = *rise;
        } else if (kind == melee_kind::kKamikaze) {
            auto flight = kamikaze_flight(context, slot, *sel, state);
            if (!flight) return std::unexpected(std::move(flight.error()));
            r = *flight;
        }
        if (r >= 2) {
            end_use(work, slot, state);
        } else if (r == 1) {
            state.phase = melee_phase::kRecovery;
            state.remaining = recovery_ticks(kind);
        }
        work.controls.slots[slot].melee = state;
        KX_TRY(drain(work));
        // The first flag reports that the use finished, the second that the strike did not end in
        // drowning or an explosion.
        return PrincipalOutcome{r >= 2, r <= 1};
    }
    // 5. The other phases.
    auto finished = step_phase(context, slot, *sel, state);
    if (!finished) return std::unexpected(std::move(finished.error()));
    work.controls.slots[slot].melee = state;
    KX_TRY(drain(work));
    return PrincipalOutcome{*finished, true};
}

StepResult perform_melee_action(NormalMeleeContext& context, std::size_t slot) {
    // The slot is used as an index before strike checks anything, so the caller must pass one
    // within the table. The state is stored back when the strike succeeds.
    MeleeState state = context.work().controls.slots[slot].melee;
    KX_TRY(strike(context, slot, state));
    context.work().controls.slots[slot].melee = state;
    return {};
}

// Launches a Kamikaze at once from the air, without the wind-up sprites. False means that the
// conditions do not hold and nothing was changed; an error means a bad slot, no melee selection or
// a failed step.
StepValue<bool> start_kamikaze(NormalMeleeContext& context, std::size_t slot) {
    TickWork& work = context.work();
    if (slot >= sim::kActorSlots) return std::unexpected(std::string("The melee actor slot is unavailable."));
    auto sel = selection(work, slot);
    if (!sel) return std::unexpected(std::string("The melee selection is unavailable."));
    if (sel->kind() != melee_kind::kKamikaze) return false;
    if (!actor_present(work.actors, slot)) return false;
    const sim::PreparedControl& c = work.actors.slots[slot];
    const std::uint32_t mode = c.movement.words[W::kMode];
    SlotControls& controls = work.controls.slots[slot];
    MeleeState state = controls.melee;
    // Movement modes 117, 118, 119 and 123 qualify; 120 to 122 do not.
    const bool airborne = (mode >= 117 && mode <= 119) || mode == 123;
    if (!airborne || controls.animal[0] == 0 || controls.animal[5] == 0 || state.phase != melee_phase::kReady ||
        state.actions_used >= static_cast<std::uint32_t>(std::max(sel->melee.actions, 0)))
        return false;
    // Counted on the copy, which is stored after the strike, so a strike that fails does not count
    // as an action used.
    state.actions_used += 1;
    state.remaining = 1;
    state.phase = melee_phase::kWindUp;
    KX_TRY(drain(work));
    controls.firearm_loop = false;
    if (auto r = sim::post_message(work.actors.slots[slot], sim::message_kind::kControls, 28, 3, 1); !r)
        return std::unexpected(sim::to_string(sim::requests_full_at(slot)));
    KX_TRY(strike(context, slot, state));
    work.controls.slots[slot].melee = state;
    KX_TRY(drain(work));
    return true;
}

// Begins an ordinary use: the kelbo must stand still in one of the poses 101 to 103, with no shot
// under way and strikes left. It returns false without a change when this does not hold. The
// strike itself comes later, from step_phase, when the wind-up is over.
StepValue<bool> start_melee_use(NormalMeleeContext& context, std::size_t slot) {
    TickWork& work = context.work();
    auto sel = selection(work, slot);
    if (!sel) return std::unexpected(std::move(sel.error()));
    KX_TRY(check_actor_slot(work.actors, slot));
    SlotControls& controls = work.controls.slots[slot];
    MeleeState state = controls.melee;
    const sim::PreparedControl& c = work.actors.slots[slot];
    const std::uint32_t mode = c.movement.words[W::kMode];
    const bool ready = state.phase == melee_phase::kReady || state.phase == melee_phase::kDone;
    if (!ready || mode < kIdlePose || mode > kReadyPose || moving_kelbo(c) || controls.shot_phase != 0 ||
        state.actions_used >= static_cast<std::uint32_t>(std::max(sel->melee.actions, 0)))
        return false;
    // A new action: its strikes count from the first.
    if (state.phase == melee_phase::kDone) state.actions_used = 0;
    state.actions_used += 1;
    state.phase = melee_phase::kWindUp;
    state.remaining = 0;
    state.remaining_dig_ms = 0;
    // Stored before the pose change, so the wind-up phase is already in place when the pose is
    // entered. It also remains if entering the pose fails.
    controls.melee = state;
    const std::uint32_t kind = sel->kind();
    const std::uint32_t sprite = kind == melee_kind::kKamikaze ? kKamikazeWindUpSprite : ready_sprite(kind);
    KX_TRY(enter_melee_pose(context, slot, kWindUpPose, sprite, true));
    return true;
}

// Converts a contact packet, as the Duvi Zarir and the Kamikaze supply. Its four fixed words are,
// in order, the hit value, the sound, the sprite and the category mask.
MeleeGeometry melee_geometry(const sim::ContactPacket& p) {
    MeleeGeometry g;
    g.x = p.x;
    g.y = p.y;
    g.half_width = p.half_width;
    g.half_height = p.half_height;
    g.damage = p.strength;
    g.push_x = p.vx;
    g.push_y = p.vy;
    g.hit_value = static_cast<std::int32_t>(p.fixed[0]);
    g.sound = static_cast<std::int32_t>(p.fixed[1]);
    g.sprite = static_cast<std::int32_t>(p.fixed[2]);
    g.category_mask = p.fixed[3];
    // Marks the box as exclusive, so the sweep deals the full damage at any distance inside it and
    // passes over the attacker and moving entities.
    g.exclusive = true;
    return g;
}

}  // namespace kx::client::hotseat_match::engine
