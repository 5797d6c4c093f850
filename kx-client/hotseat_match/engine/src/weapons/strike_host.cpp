// The strike carrier's launch and visits, its payloads, the contact
// particle burst and the busy test of a record.
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/actors/staged_contacts.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/client/hotseat_match/engine/objects/world_objects.hpp"
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;

constexpr std::uint32_t kLaunchReceipt = 1060;
constexpr std::uint32_t kActivityRequest = 18;
constexpr std::uint32_t kCueEffectKind = 21;
constexpr std::int32_t kPixel = 65'536;
constexpr std::int32_t kCarrierRow = -208;  // above the top of the landscape
constexpr std::int32_t kLeftEdge = -1'024;  // pixels: a carrier flying left leaves here
constexpr std::int32_t kRightEdge = 2'944;  // and one flying right here
constexpr std::int32_t kPhaseStep = 0x4000;
// The highest slot that may carry an entity identity. It fits in 16 bits, so the narrowing cast in
// launch_strike loses nothing once this limit is checked.
constexpr std::size_t kLastIdentitySlot = 63'763;

std::string session_bounds(std::string_view name) { return to_string(sim::MovementSessionError::bounds(name)); }

bool occupied(const sim::ActorTable& table, std::size_t slot) {
    return slot < sim::kActorSlots && !table.slots[slot].empty();
}

// Stamps and blasts are queued separately, and either one means the stored landscape is behind the
// tick.
bool terrain_pending(const TickWork& work) {
    const PendingTerrainChanges& changes = work.context.terrain_changes;
    return !changes.stamps().empty() || !changes.blasts().empty();
}

[[nodiscard]] StepResult check_mask_storage(const TerrainPlanes& planes) {
    if (planes.mask_bits.size() != planes.byte_length)
        return std::unexpected(
            fmt::format("mask storage has {} bytes; expected {}", planes.mask_bits.size(), planes.byte_length));
    return {};
}

// The payload's horizontal speed: direction × horizontal / 25, toward zero.
std::int32_t payload_speed(std::int32_t direction, std::int32_t horizontal) {
    // The product is taken in 64 bits because the direction is already 16.16. A direction of 65536
    // and a horizontal of 10 give 655360 / 25 = 26214, and flying left gives -26214.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(direction) * horizontal / 25);
}

// The drop lead: the spacing term, or the larger of it and the term that
// grows with the target's depth below the carrier's row.
std::int32_t drop_lead(const WeaponCommandProfile::Carrier& carrier, std::int32_t target_y) {
    // The division truncates before the shift, so the term is a whole number of pixels: a spacing
    // of 30 gives 40. It exceeds half the spacing, so a carrier moving one spacing per visit
    // cannot step over the drop window.
    const auto spaced =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{carrier.spacing} * 4 / 3) << 16);
    if (carrier.fixed_radius) return spaced;
    const std::int32_t row = target_y >> 16;
    // The divisor depends on the target's row. With a horizontal of 20 and a target at row 300, d
    // is 145, q is 1310720 / 145 = 9039 and the depth is 508 pixels, which gives a lead of about
    // 70 pixels. That beats the 40 of a spacing of 30.
    const std::int64_t d = row < 232 ? 100 : row < 464 ? 145 : 180;
    const std::int64_t q = (static_cast<std::int64_t>(carrier.horizontal) << 16) / d;
    const std::int64_t depth = static_cast<std::int64_t>(target_y) - static_cast<std::int64_t>(kCarrierRow) * kPixel;
    const auto deep = static_cast<std::int32_t>((q * depth) >> 16);
    return std::max(spaced, deep);
}

// The weapon record of a carrier and its carrier settings.
[[nodiscard]] StepValue<const WeaponCommandProfile::Carrier*> carrier_settings(const TickWork& work,
                                                                               const MatchProjectile& record) {
    // The index is tested before the lookup, and the strike profile must exist. The pointer
    // returned on success leads into the weapon table, not the projectile registry, so growth of
    // the registry does not disturb it.
    if (record.weapon < 0 || static_cast<std::size_t>(record.weapon) >= work.core.weapons.size() ||
        !work.core.weapons[static_cast<std::size_t>(record.weapon)].commands.strike)
        return std::unexpected(std::string("The registered strike carrier has no checked profile."));
    return &work.core.weapons[static_cast<std::size_t>(record.weapon)].commands.strike->carrier;
}

// The retreat time a strike grants: its weapon's own and, for the turn's
// kelbo, the match's retreat setting.
void extend_retreat(TickWork& work, std::size_t slot, std::int32_t retreat_ms) {
    sim::TurnState& turn = work.state.turn;
    // A negative time clears the bound, yet the turn's kelbo still gets the match setting
    // afterwards. With a bound of 4000, a time of -1 and a setting of 3 seconds, the bound goes to
    // 0 and then to 3000.
    turn.retreat_bound = retreat_ms < 0 ? 0 : std::max(turn.retreat_bound, retreat_ms);
    const auto active = turn.active();
    if (active && sim::actor_slot(active->team, active->kelbo) == slot)
        turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);
}

// The launch request of a packet: its owner, position, speed and target,
// with the bounce and the fuse handed on.
LaunchRequest launch_request(const StrikePacket& p) {
    LaunchRequest r;
    r.team = p.team;
    r.kelbo = p.kelbo;
    r.x = p.x;
    r.y = p.y;
    r.vx = p.vx;
    r.vy = p.vy;
    r.target_x = p.target_x;
    r.target_y = p.target_y;
    // The order is fixed: bounce first, then fuse, each carried as an unsigned word.
    r.extra = {static_cast<std::uint32_t>(p.bounce), static_cast<std::uint32_t>(p.fuse)};
    return r;
}

// The payload packet of a carrier at (x, y).
StrikePacket payload_packet(const StrikePacket& p, std::int32_t x, std::int32_t y, std::int32_t vx) {
    // The owner, target, bounce and fuse come over from the carrier's packet. The payload starts
    // with no vertical speed, whatever the packet held.
    StrikePacket out = p;
    out.x = x;
    out.y = y;
    out.vx = vx;
    out.vy = 0;
    out.zero = 0;
    return out;
}

// Works on the caller's copy of the carrier and reports through alive. Setting alive to false
// tells launch_strike to drop the record straight away.
[[nodiscard]] StepResult first_visit(ProjectileVisit& visit, std::size_t slot, StrikeCarrier& carrier,
                                     const WeaponCommandProfile::Carrier& settings, bool& alive) {
    TickWork& work = visit.work();
    const MatchProjectile& record = visit.records()[slot];
    if (settings.cue != 0) {
        KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
        // The kelbo goes in the high half and the team in the low half: kelbo 3 of team 2 gives
        // 0x300000002.
        const std::uint64_t owner = static_cast<std::uint64_t>(carrier.packet.kelbo) << 32 | carrier.packet.team;
        const std::array<std::uint32_t, 5> cue{static_cast<std::uint32_t>(settings.cue), 5, 0x10000, 0x10000, 0};
        KX_TRY(push_unowned_entity_effect(work.journal, projectile_entity(slot), record.key(), owner, cue,
                                          kCueEffectKind));
    }
    KX_TRY(record_carrier_activity(work, slot));
    // A carrier with a sprite stays in the registry and flies. Its payloads fall one at a time in
    // later_visit.
    if (settings.sprite != 0) return {};
    // Without a sprite every payload drops at once, spread around the
    // target in 16.16 units.
    const std::int32_t vx = payload_speed(carrier.packet.vx, settings.horizontal);
    // Here the spacing is added directly to 16.16 positions, while later_visit multiplies it by
    // the direction. For a spacing of 20 pixels and a count of 5 the spread is 50, and the
    // payloads land at -50, -30, -10, 10 and 30 pixels from the target.
    const std::int32_t spread =
        static_cast<std::int32_t>(static_cast<std::int64_t>(settings.spacing) * settings.count / 2);
    const std::int32_t left = carrier.payloads_left;
    // Taken out of the record before the loop, because a payload's launch may grow the registry
    // and leave the reference to the record dangling.
    const auto weapon = static_cast<std::size_t>(record.weapon);
    const StrikePacket packet = carrier.packet;
    const std::int32_t y = carrier.y;
    for (std::int32_t k = 0; k < left; ++k) {
        const std::int32_t x = packet.target_x - spread + k * settings.spacing;
        KX_TRY(construct_strike_payload(visit, weapon, payload_packet(packet, x, y, vx)));
    }
    alive = false;
    return {};
}

// One visit handles the carrier at its present position and then moves it, so a payload is
// released where the carrier stood at the start of the visit.
[[nodiscard]] StepResult later_visit(ProjectileVisit& visit, std::size_t slot, StrikeCarrier& carrier,
                                     const WeaponCommandProfile::Carrier& settings, bool& alive) {
    TickWork& work = visit.work();
    const std::int32_t x = carrier.x;
    const std::int32_t y = carrier.y;
    const std::int32_t direction = carrier.packet.vx;
    bool drop = carrier.state == StrikeCarrier::kDropping;
    if (carrier.state == StrikeCarrier::kApproaching) {
        // Only the approach widens the activity box; once the carrier is dropping, its position no
        // longer adds to it.
        work.state.activity.box.extend(x, y);
        // The distance is taken in 64 bits so that far apart positions cannot overflow. Starting
        // 1024 pixels out with a spacing of 30 and a lead of 40, the distance after 33 moves is
        // 34, so the 34th later visit begins the drop.
        drop = std::llabs(static_cast<std::int64_t>(x) - carrier.packet.target_x) <= carrier.drop_lead;
    }
    if (drop) {
        // The state never returns to approaching here, so the remaining payloads follow one per
        // visit even after the carrier has passed the target.
        carrier.state = StrikeCarrier::kDropping;
        if (carrier.payloads_left >= 1) {
            const auto weapon = static_cast<std::size_t>(visit.records()[slot].weapon);
            const StrikePacket packet =
                payload_packet(carrier.packet, x, y, payload_speed(direction, settings.horizontal));
            // The payload's launch may grow the registry: the carrier is
            // read again through its slot afterwards.
            visit.records()[slot].carrier = carrier;
            KX_TRY(construct_strike_payload(visit, weapon, packet));
            carrier = *visit.records()[slot].carrier;
            // The count goes down even when a full registry took no payload, so a carrier cannot
            // hang on waiting for room.
            --carrier.payloads_left;
        } else {
            const std::int64_t wx = x;
            // The edges are tested only after the last payload is gone, and each direction has its
            // own edge. A carrier flying right that starts left of the landscape is therefore not
            // removed early.
            alive = !((direction < 0 && wx < std::int64_t{kLeftEdge} * kPixel) ||
                      (direction > 0 && wx > std::int64_t{kRightEdge} * kPixel));
        }
    }
    KX_TRY(record_carrier_activity(work, slot));
    // The sum is made in unsigned arithmetic so the phase may wrap. Four visits add 0x10000.
    carrier.phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(carrier.phase) + kPhaseStep);
    // Direction times spacing is the step in 16.16: -65536 times 30 moves the carrier 30 pixels
    // left. The unsigned arithmetic wraps instead of overflowing.
    carrier.x =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                  static_cast<std::uint32_t>(direction) * static_cast<std::uint32_t>(settings.spacing));
    return {};
}

}  // namespace

// Gathers what the player has set for the strike and changes nothing. It needs an occupied slot
// and a target already chosen; strike_packet then turns the choice into launch units.
StepValue<StrikeChoice> strike_choice(const TickWork& work, std::size_t slot) {
    if (!occupied(work.actors, slot)) return std::unexpected(std::string("current strike actor"));
    const SlotControls& s = work.controls.slots[slot];
    if (!s.target.present) return std::unexpected(std::string("admitted strike target"));
    const auto& words = work.actors.slots[slot].movement.words;
    return StrikeChoice{static_cast<std::int32_t>(words[W::kX]),
                        static_cast<std::int32_t>(words[W::kY]),
                        s.target,
                        words[W::kIdentity1],
                        words[W::kIdentity2],
                        s.strike_direction,
                        s.fuse,
                        s.bounce};
}

StrikePacket strike_packet(const StrikeChoice& c) {
    StrikePacket p;
    p.team = c.team;
    p.kelbo = c.kelbo;
    p.x = c.x;
    p.y = c.y;
    // A direction of zero counts as flying right, so the packet's speed is one pixel either way
    // and never zero. The start position and the exit test both rely on that sign.
    p.vx = c.direction < 0 ? -kPixel : kPixel;
    p.target_x = c.target.x;  // already 16.16
    p.target_y = c.target.y;
    // Setting 0 gives 30, setting 1 gives 60, and any other value gives 0.
    p.bounce = c.bounce == 0 ? 30 : c.bounce == 1 ? 60 : 0;
    // Fuse settings count from zero and the packet holds milliseconds: a setting of 2 gives 3000.
    // From 5 upward the fuse is 0.
    p.fuse = c.fuse < 5 ? (c.fuse + 1) * 1000 : 0;
    return p;
}

// Records the use, settles the kelbo on the terrain, then builds and stores the carrier and gives
// it its first visit. The journal request and the retreat time come before the registry work, so a
// failure there does not undo them.
StepResult launch_strike(TurnFlow& flow, const ProjectileServices& services, std::size_t slot,
                         const StrikePacket& packet, std::vector<StrikeLaunchEntry>* launches) {
    TickWork& work = flow.work;
    if (slot >= sim::kActorSlots) return std::unexpected(session_bounds("match actor slot"));
    SlotControls& controls = work.controls.slots[slot];
    if (controls.descriptor < 0 || static_cast<std::size_t>(controls.descriptor) >= work.core.weapons.size())
        return std::unexpected(session_bounds("match selected capability"));
    const auto weapon = static_cast<std::size_t>(controls.descriptor);
    const PreparedWeaponRecord& record = work.core.weapons[weapon];

    // 1 to 4. The use's pending ammunition and its request, for a kelbo.
    controls.pending_ammunition = 1;
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(session_bounds("match detached request budget"));
    work.journal.requests.push_back(
        JournalRequest{slot, {kLaunchReceipt, packet.team, packet.kelbo, record.weapon_number}});
    if (!occupied(work.actors, slot)) return std::unexpected(session_bounds("match actor slot"));

    // 5, 6. The kelbo settles against the landscape of the tick so far.
    std::optional<TerrainPlanes> staged;
    if (terrain_pending(work)) {
        auto planes = work.context.terrain_changes.stage_terrain_edits(landscape_of(work.core));
        if (!planes) return std::unexpected(std::move(planes.error()));
        staged = std::move(*planes);
    } else {
        KX_TRY(check_mask_storage(work.core.terrain));
    }
    // A kelbo on the Bungee or the Parachute counts its tool uses instead.
    const std::uint32_t mode = work.actors.slots[slot].movement.words[W::kMode];
    const std::int32_t used = mode == 121 || mode == 122 ? controls.mobility.uses258 : controls.animal[3];
    RecoveryAction recovery;
    // The casts through 32 bits keep a negative count from being sign extended: -1 becomes
    // 4294967295 in the 64-bit revision.
    recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(used)),
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[4]))};
    recovery.projectile_weapon = is_projectile_weapon(record.weapon_number);
    // Terrain staged just above wins because it includes the queued changes; with none queued, the
    // flow's current staged terrain is used.
    const TerrainPlanes* settled = staged ? &*staged : current_staged_terrain(flow);
    KX_TRY(recover_actor_terrain_contact(recovery, settled, work.core.terrain, slot, work.actors));

    // 7, 8. The retreat time, and the launch in the caller's list.
    extend_retreat(work, slot, record.retreat_time);
    if (launches != nullptr) launches->push_back(StrikeLaunchEntry{weapon, packet});

    // 9 to 13. The carrier's record: its slot, key, body and identity.
    if (!record.commands.strike) return std::unexpected(std::string("No checked strike carrier profile."));
    const WeaponCommandProfile::Carrier& settings = record.commands.strike->carrier;
    std::vector<MatchProjectile>& table = work.state.projectiles;
    // The index is either an empty slot to reuse or the table's length, in which case the table
    // grows by one when the record is stored.
    auto index = vacant_object_index(table);
    if (!index) return std::unexpected(std::move(index.error()));
    // The key is the present sequence value and the sequence then moves on by one, so the last
    // value is refused rather than wrapping to 0 and repeating keys.
    if (work.state.world.appearance == UINT64_MAX)
        return std::unexpected(std::string("The registry appearance sequence is exhausted."));
    const std::uint64_t key = work.state.world.appearance;
    const LaunchRequest request = launch_request(packet);
    // A weapon without a projectile profile still gets a body, with default settings and motion
    // mode 3.
    const BodyProfile body_settings = record.projectile ? record.projectile->primary.body : BodyProfile{};
    const std::uint32_t motion = record.projectile ? record.projectile->primary.motion_mode : 3;
    if (*index > kLastIdentitySlot)
        return std::unexpected(std::string("The constructed task identity is outside its normal registry."));
    // Teams 1 to 6 and kelbos 1 to 8 count as an owner. Team 2, kelbo 3 gives source 1 * 8 + 2 =
    // 10. Any other pair is constructed without an owner, with source 0 and a different parent
    // address.
    const bool owned = packet.team >= 1 && packet.team <= 6 && packet.kelbo >= 1 && packet.kelbo <= 8;
    const std::size_t source = owned ? (packet.team - 1) * 8 + (packet.kelbo - 1) : 0;
    const ParentAddress parent = owned ? ParentAddress{2, packet.team} : ParentAddress{6, 0};
    KX_TRY(construct_child_task(work.journal, RegistryEntity::projectile(static_cast<std::uint16_t>(*index), key), 0,
                                owned ? 1 : 0, source, parent));

    // 14. The carrier part.
    MatchProjectile carrier_record;
    carrier_record.state = 0;
    carrier_record.set_body(
        new_ballistic_body(request, body_settings, work.core.configuration.friction_percent, motion));
    carrier_record.set(object_word::kKind, world_kind::kPlain);
    carrier_record.weapon = static_cast<std::int32_t>(weapon);
    carrier_record.owner_team = packet.team;
    carrier_record.set_key(key);
    carrier_record.request = request;
    carrier_record.part = ProjectilePart::kStrikeCarrier;
    StrikeCarrier carrier;
    // The shift by 10 puts the start 1024 steps of speed behind the target: a carrier flying right
    // at one pixel begins 1024 pixels to its left, and one flying left the same distance to its
    // right.
    carrier.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(packet.target_x) -
                                          (static_cast<std::uint32_t>(packet.vx) << 10));
    carrier.y = kCarrierRow * kPixel;
    carrier.drop_lead = drop_lead(settings, packet.target_y);
    carrier.payloads_left = settings.count;
    carrier.state = StrikeCarrier::kApproaching;
    carrier.packet = packet;
    carrier_record.carrier = carrier;

    // 15. Stored, then its first visit.
    if (*index == table.size()) table.emplace_back();
    // The record must be in the registry before the visit below, because step_strike_carrier reads
    // the carrier back through its slot.
    table[*index] = std::move(carrier_record);
    work.state.world.appearance = key + 1;
    ProjectileVisit visit{flow, services.blast_hooks, services.profiles, services.footprints, services.kinds};
    auto alive = step_strike_carrier(visit, *index, true);
    if (!alive) return std::unexpected(std::move(alive.error()));
    // A carrier that released everything on its first visit is removed here and is never seen by
    // later visits.
    if (!*alive) return drop_projectile(work, *index);
    return {};
}

// Runs the visit on a copy of the carrier and writes it back through the slot, since no reference
// into the registry outlives a payload launch. An error returns before the write back.
StepValue<bool> step_strike_carrier(ProjectileVisit& visit, std::size_t slot, bool first) {
    TickWork& work = visit.work();
    auto settings = carrier_settings(work, visit.records()[slot]);
    if (!settings) return std::unexpected(std::move(settings.error()));
    if (!visit.records()[slot].carrier)
        return std::unexpected(std::string("The registry entry is not a strike carrier."));
    StrikeCarrier carrier = *visit.records()[slot].carrier;
    bool alive = true;
    if (first) {
        KX_TRY(first_visit(visit, slot, carrier, **settings, alive));
        // A finished first visit is not stored, because its caller drops the record at once.
        if (alive) visit.records()[slot].carrier = carrier;
        return alive;
    }
    KX_TRY(later_visit(visit, slot, carrier, **settings, alive));
    visit.records()[slot].carrier = carrier;
    return alive;
}

StepValue<bool> visit_strike_carrier(ProjectileVisit& visit, std::size_t slot) {
    auto alive = step_strike_carrier(visit, slot, false);
    if (!alive) return std::unexpected(std::move(alive.error()));
    // The sense is turned round: the step reports whether the carrier is still alive, and this
    // call returns true once it has left.
    return !*alive;
}

StepResult record_carrier_activity(TickWork& work, std::size_t slot) {
    // Set before the checks below, so the tick counts as having projectile activity even if the
    // request cannot be recorded.
    work.context.projectile_activity = true;
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    if (slot > kLastIdentitySlot) return std::unexpected(session_bounds("match activity entity identity"));
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(session_bounds("match entity activity budget"));
    work.journal.requests.push_back(JournalRequest{projectile_entity(slot), {kActivityRequest, 12, 0, 0}});
    return {};
}

StepResult construct_strike_payload(ProjectileVisit& visit, std::size_t weapon, const StrikePacket& packet) {
    TickWork& work = visit.work();
    // 1. Only a registry with room takes the payload: an empty slot, or a
    // new one below the registry's length limit.
    const std::vector<MatchProjectile>& table = visit.records();
    const bool room = table.size() < kTaskArenaRecords ||
                      std::any_of(table.begin(), table.end(), [](const MatchProjectile& r) { return r.empty(); });
    // A full registry is no error: the payload is simply not launched, and the strike goes on.
    if (!room) return {};
    // 2. The landscape and its staged copy keep their whole masks.
    KX_TRY(check_mask_storage(work.core.terrain));
    // The staged copy is compared with the stored landscape's length, because both must describe
    // the same mask before edits are committed onto it.
    if (work.context.staged_terrain && work.context.staged_terrain->mask_bits.size() != work.core.terrain.byte_length)
        return std::unexpected(fmt::format("mask storage has {} bytes; expected {}",
                                           work.context.staged_terrain->mask_bits.size(),
                                           work.core.terrain.byte_length));
    // 3 to 5. The launch, what goes off at once, and the terrain so far.
    auto launched = launch_projectile(work, visit.profiles, visit.footprints, weapon, launch_request(packet));
    if (!launched) return std::unexpected(std::move(launched.error()));
    // The payload is met by its weapon's payload footprint.
    MatchProjectile& payload = visit.records()[*launched];
    payload.set_byte(kStrikePayloadByte, 1);
    // Its contacts follow its strike's profile in the body physics.
    payload.strike_body = true;
    KX_TRY(visit.kinds.explode_flagged_projectiles(visit));
    // Committed last, so that terrain changes queued by the launch and by the explosions are in
    // the staged copy before the next payload or visit reads it.
    return work.context.terrain_changes.commit_terrain_edits(work.context.staged_terrain, landscape_of(work.core));
}

// An empty result covers a slot past the end, an empty record and a weapon index out of range, so
// callers need not test these first.
std::optional<StrikeContactProfile> StrikeBodyHost::strike_contact_profile(const TickWork& work, std::size_t slot) {
    const std::vector<MatchProjectile>& records = work.state.projectiles;
    if (slot >= records.size() || records[slot].empty()) return std::nullopt;
    const std::int32_t weapon = records[slot].weapon;
    if (weapon < 0 || static_cast<std::size_t>(weapon) >= work.core.weapons.size()) return std::nullopt;
    return work.core.weapons[static_cast<std::size_t>(weapon)].strike_contact;
}

std::expected<void, std::string> StrikeBodyHost::strike_explosion(TickWork& work, sim::ActorTable& actors,
                                                                  std::size_t slot, const StrikeExplosion& explosion) {
    if (services_ == nullptr) return std::unexpected(std::string("No checked strike contact profile."));
    if (slot >= work.state.projectiles.size() || work.state.projectiles[slot].empty())
        return std::unexpected(session_bounds("match projectile slot"));
    // The explosion works on the physics step's table, so its blast does too.
    TickWork step{work.core, work.controls, actors, work.state, work.journal, work.context};
    TurnFlow flow{step, captions_, hooks_, buffer_};
    ProjectileVisit visit{flow, services_->blast_hooks, services_->profiles, services_->footprints, services_->kinds};
    // The contact blast pushes at full strength; the random blast by its
    // parameter. A blast with fire heats the flames as every blast does.
    constexpr std::int32_t kFullPush = 100;
    // With random_blast set, the push is the explosion's parameter; otherwise the parameter is
    // ignored and the push is 100.
    const MatchBlast blast{explosion.x, explosion.y, explosion.power,
                           explosion.random_blast ? explosion.parameter : kFullPush, 1};
    // No power means no blast and no error. From 1 to 255 the blast runs, and above that it is
    // refused before anything changes.
    if (blast.power <= 0) return {};
    if (blast.power > 255)
        return std::unexpected(std::string("This blast requires an unavailable terrain composition profile."));
    // The terrain burst comes before the blast is applied, and the projectile's key is read
    // through its slot only after the burst.
    KX_TRY(services_->kinds.terrain_burst(visit, blast));
    return apply_queued_blast(visit, blast, true, work.state.projectiles[slot].key());
}

StepResult emit_contact_particles(TickWork& work, std::uint32_t owner, std::int32_t x, std::int32_t y,
                                  std::int32_t source_x, std::int32_t source_y, std::int32_t power,
                                  std::uint32_t flags) {
    if (power > 255) return std::unexpected(fmt::format("InvalidPower({})", power));
    // Too weak a contact gives no particles. Like the other early returns, this leaves the shared
    // random word untouched.
    if (power < 3) return {};
    const auto unit = sim::normalize_vector(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(source_x)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(source_y)));
    // Without a usable direction from source to contact there is no way to aim the burst, so
    // nothing is emitted.
    if (!unit) return {};
    // Multiplying by 205 and shifting by 12 is close to dividing by 20. Power 100 gives 20500 >>
    // 12 = 5, so the loop makes 11 particles; power 3 gives 0 and a single one. At power 255 the
    // result is 12, so the remainder never changes it.
    const std::int32_t n = ((power * 205) >> 12) % 16;
    const std::int32_t sprite = (flags & 0x10u) != 0 ? 664 : 663;
    // In 16.16 this is a twentieth of the power plus 2 pixels: power 100 gives 5 + 2 = 7.
    const std::int64_t speed = static_cast<std::int64_t>(power) * kPixel / 20 + 0x20000;
    std::uint32_t random = work.actors.shared[sw::kMatchRandom];
    std::vector<OwnedParticle>& list = work.journal.particles;
    for (std::int32_t k = -n; k <= n; ++k) {
        const std::uint32_t c1 = random = sim::lcg_advance(random);
        const std::uint32_t c2 = random = sim::lcg_advance(random);
        const std::uint32_t c3 = random = sim::lcg_advance(random);
        // Skips the particle but not its three draws. The random word thus advances by 3 * (2n +
        // 1) draws whether or not the list is full, and later users of the shared sequence see the
        // same numbers.
        if (list.size() >= RequestJournal::kMaxParticles) continue;
        sim::CommonSpriteRecord p;
        p.kind = sim::CommonSpriteRecord::kTrailKind;
        // The particles sit on a line across the direction of flight, 2k pixels from the middle,
        // which is why x uses the unit's y and y its x. The offset of 8 pixels applies to both
        // axes, and the random part is less than one pixel.
        p.x = static_cast<std::int32_t>(static_cast<std::int64_t>(x) - 8 * kPixel - 2 * k * std::int64_t{unit->y} +
                                        (c3 & 0xFFFFu));
        p.y = static_cast<std::int32_t>(static_cast<std::int64_t>(y) - 8 * kPixel + 2 * k * std::int64_t{unit->x} +
                                        (c2 & 0xFFFFu));
        p.vx = static_cast<std::int32_t>((unit->x * speed) >> 16);
        p.vy = static_cast<std::int32_t>((unit->y * speed) >> 16);
        p.ay = static_cast<std::int32_t>(work.actors.shared[sw::kRegistryForce]);
        p.sprite = sprite;
        p.lifetime = 0x10000;
        // Fourteen bits of the first draw are scaled to 0 to 655, so the rate lies between 3276
        // and 3931.
        p.age_rate = 3276 + static_cast<std::int32_t>((((c1 >> 2) & 0x3FFFu) * 5243u) >> 17);
        list.push_back(OwnedParticle{owner, p});
    }
    work.actors.shared[sw::kMatchRandom] = random;
    return {};
}

RetainedWorldMarker retained_world_marker(const MatchProjectile& r) {
    // Plain projectiles and strike carriers keep no world state.
    if (r.kind() == world_kind::kPlain || r.part == ProjectilePart::kStrikeCarrier) return RetainedWorldMarker::kAbsent;
    // A mine or an animal no weapon steers holds its life in the record; one
    // whose life is out of the record for its step holds the empty marker.
    const bool held = r.kind() == world_kind::kAnonymous ? r.animal.has_value() : r.mine.has_value();
    return held ? RetainedWorldMarker::kPresent : RetainedWorldMarker::kTakenOut;
}

bool projectile_is_busy(const MatchProjectile& r) {
    // Tested first, so a held record is not busy whatever its motion or kind.
    if (r.held()) return false;
    const BallisticBody body = r.body();
    const bool moving = body.vx != 0 || body.vy != 0 || body.force != 0 || body.wet != 0;
    switch (r.kind()) {
        case world_kind::kCrate:
            // A removed crate or drum is settled even if its body still has speed left over.
            if (body.removed != 0) return false;
            return r.word(59) == crate_mode::kBreakUp || moving;
        case world_kind::kOilDrum:
            if (body.removed != 0) return false;
            return r.word(55) != 0 || moving;
        default: break;
    }
    switch (retained_world_marker(r)) {
        // Plain projectiles and strike carriers count as busy for as long as they are in the
        // registry and not held, even with a body at rest.
        case RetainedWorldMarker::kAbsent: return true;
        case RetainedWorldMarker::kTakenOut: return false;
        case RetainedWorldMarker::kPresent: break;
    }
    // A present mine or animal at rest is still busy while its fuse runs.
    return r.word(mine_word::kFuseRunning) != 0 || moving;
}

}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {

std::expected<bool, std::string> ProjectileKindVisits::visit_strike_carrier(ProjectileVisit& visit, std::size_t slot) {
    // The namespace qualifier is needed: without it the name would find this member itself and the
    // call would recurse.
    return engine::visit_strike_carrier(visit, slot);
}

}  // namespace kx::client::hotseat_match::engine
