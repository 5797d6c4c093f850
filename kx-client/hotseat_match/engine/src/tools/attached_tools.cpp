// The mobility tools by command and the uses from a hanging tool.
#include "kx/client/hotseat_match/engine/tools/attached_tools.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/placed_explosives.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

// One in the 16.16 fixed point used below: as a unit vector's y it means straight down, and times
// a strike direction it gives a velocity.
constexpr std::int32_t kOne = 0x10000;
constexpr std::uint32_t kLaunchReceipt = 1060;
constexpr std::uint32_t kTeleportAimPose = 309;
constexpr std::uint32_t kTeleportUsePose = 312;
constexpr std::uint32_t kTeleportSound = 36;
constexpr std::uint32_t kGirderSound = 78;
constexpr std::int32_t kSlowFall = 15719;  // 16.16: below it a throw drops straight down
constexpr std::string_view kAttachedOwnerLost = "The attached launch owner was not lent by this transaction.";

std::string invalid_slot() { return sim::to_string(sim::MovementSessionError::bounds("match actor slot")); }

// The descriptor is an index into the prepared weapons. A negative or too large one gives nullptr,
// which callers must test before they use the record; a non-null result also proves the descriptor
// can be used as an index.
const PreparedWeaponRecord* selected(const TickWork& work, std::size_t slot) {
    const std::int32_t d = work.controls.slots[slot].descriptor;
    if (d < 0 || static_cast<std::size_t>(d) >= work.core.weapons.size()) return nullptr;
    return &work.core.weapons[static_cast<std::size_t>(d)];
}

// Eight slots share one team's stock, so slot 17 reads team 2. A descriptor past the end of the
// stock list counts as available, as does any nonzero entry. The slot itself is not range-checked
// here, so it must have passed occupied() first.
bool stocked(const TickWork& work, std::size_t slot) {
    const std::int32_t d = work.controls.slots[slot].descriptor;
    const auto& stock = work.controls.teams[slot / 8].stock;
    return d >= 0 && (static_cast<std::size_t>(d) >= stock.size() || stock[static_cast<std::size_t>(d)] != 0);
}

// The range test has to come before the table is indexed. The result points into the actor table,
// so code that runs a step able to change the actor asks again afterwards instead of trusting
// values it read before.
std::expected<sim::PreparedControl*, std::string> occupied(TickWork& work, std::size_t slot) {
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return std::unexpected(invalid_slot());
    return &work.actors.slots[slot];
}

std::expected<void, std::string> drain(TickWork& work) {
    return drain_actor_requests_checked(work.journal, work.actors);
}

// The world check of a target point: returned unchanged when it lies in the
// prepared world.
bool inside_world(const TickWork& work, std::int32_t x, std::int32_t y) {
    // The admission may hand back a different point than it was given. Comparing both coordinates
    // turns such a correction into a refusal, so a target is used exactly as chosen or not at all.
    const auto admitted = admit_target_position(x, y, work.core.terrain);
    return admitted && admitted->x == x && admitted->y == y;
}

// `reset_419480`: the use retired, its counter cleared and a pending use
// paid for.
std::expected<void, std::string> reset_use(NormalMobilityContext& c, std::size_t slot) {
    // The order counts: the tool use is retired first, and if that fails the counter and the
    // pending ammunition stay as they were. The drain comes last so that requests posted by the
    // earlier steps are taken up as well.
    TickWork& work = c.flow().work;
    KX_TRY(c.retire_tool_use(slot));
    work.controls.slots[slot].mobility.uses258 = 0;
    settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot));
    return drain(work);
}

// The Teleport started from standing.
std::expected<bool, std::string> teleport_command(NormalMobilityContext& c) {
    // Three outcomes: an error when the setup or the target is wrong, false when the kelbo is
    // simply not ready, true once the use has started.
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    if (c.kind() != mobility_kind::kTeleport)
        return std::unexpected(std::string("This command adapter requires the Teleport descriptor."));
    // The context's kind and the selected record are separate sources, so both must name the
    // Teleport before any state is touched.
    const PreparedWeaponRecord* tool = selected(work, slot);
    if (tool == nullptr) return std::unexpected(std::string("The selected mobility descriptor is unavailable."));
    if (tool->tool_kind != static_cast<std::int32_t>(mobility_kind::kTeleport))
        return std::unexpected(std::string("The mobility profile and selected physical descriptor disagree."));
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const sim::PreparedControl& k = **a;
    const auto& w = k.movement.words;
    SlotControls& s = work.controls.slots[slot];
    const std::uint32_t mode = w[W::kMode];
    // The kelbo must have the turn, stand in mode 101 to 103 with no motion left, and have stock.
    // Health is read as signed, so 0 or a negative value fails. Phases 1 and 2 mean that a
    // mobility use is already running.
    const bool ready = is_turn_kelbo(work.state.turn, slot) && (k.binding_present & 1u) != 0 &&
                       static_cast<std::int32_t>(k.binding.health) >= 1 && w[W::kVy] == 0 && w[W::kVx] == 0 &&
                       w[W::kInWater] == 0 && w[W::kFurtherMotion] == 0 && w[W::kGravityActing] == 0 && mode >= 101 &&
                       mode <= 103 && s.shot_phase == 0 && s.mobility.phase != 1 && s.mobility.phase != 2 &&
                       stocked(work, slot) && s.animal[0] != 0 && s.animal[5] != 0 && k.aux[2] == 0;
    // Readiness is settled before the target is looked at, so a missing destination is reported
    // only to a kelbo that could otherwise teleport.
    if (!ready) return false;
    if (!s.target.present) return std::unexpected(std::string("Choose a world destination before using Teleport."));
    if (!inside_world(work, s.target.x, s.target.y))
        return std::unexpected(std::string("The Teleport target is outside the prepared world."));
    std::array<sim::PoseRecord, 2> poses{};
    // Both poses are looked up before the first change to the slot, so a missing pose leaves the
    // counter, the flags and the binding untouched. Index 0 is the aim pose and index 1 the use
    // pose.
    for (std::size_t i = 0; i < 2; ++i) {
        auto pose = c.poses().pose(i == 0 ? kTeleportAimPose : kTeleportUsePose);
        if (!pose) return std::unexpected(std::move(pose.error()));
        poses[i] = *pose;
    }
    KX_TRY(drain(work));
    s.mobility.uses258 += 1;
    KX_TRY(c.actor_update(slot));
    s.charge = 0;
    s.control_byte = 0;
    s.animal[8] = 1;
    s.animal[9] = 1;
    KX_TRY(c.reset_mobility_binding(slot, 105, poses));
    if (auto r = sim::post_actor_message_12(work.actors, slot); !r) return std::unexpected(sim::to_string(r.error()));
    KX_TRY(drain(work));
    // Set last, after the binding, the message and the drain have succeeded. From here the
    // readiness test above answers false, so repeating the command cannot start a second use.
    s.mobility.phase = 1;
    s.mobility.before278 = 1;
    return true;
}

// The Parachute opened by command in the air.
std::expected<bool, std::string> parachute_command(NormalMobilityContext& c) {
    // Any unmet condition gives false and changes nothing; a missing weapon is no error here. The
    // slot has already been checked by mobility_command, which is what allows the direct indexing.
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    const PreparedWeaponRecord* tool = selected(work, slot);
    SlotControls& s = work.controls.slots[slot];
    if (tool == nullptr || s.animal[0] == 0 || s.animal[5] == 0 || weapon_class(*tool) != WeaponClass{4, 12, 0} ||
        !is_turn_kelbo(work.state.turn, slot) ||
        tool->tool_kind != static_cast<std::int32_t>(mobility_kind::kParachute) || !stocked(work, slot))
        return false;
    s.control_byte = 0;
    // Mode 122 lies within the 120 to 122 range that dispatch_hanging_fire accepts, so weapons can
    // be used once the parachute is open. The mode is entered before the tool use is finished.
    KX_TRY(c.enter(slot, 122));
    KX_TRY(c.finish_tool_use(slot));
    KX_TRY(drain(work));
    return true;
}

// `throw_423060`: a thrown weapon leaves along the kelbo's fall, or straight
// down when it falls slowly.
std::expected<void, std::string> throw_along_fall(NormalMobilityContext& c, const AttachedUseServices& services) {
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    if (slot != c.slot()) return std::unexpected(std::string(kMobilityNotBorrowed));
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    SlotControls& s = work.controls.slots[slot];
    const PreparedWeaponRecord* weapon = selected(work, slot);
    const WeaponClass klass = weapon != nullptr ? weapon_class(*weapon) : WeaponClass{};
    // A weapon of another class is not treated as an error: pending requests are drained and the
    // call succeeds with nothing thrown and no use counted.
    if (s.animal[0] == 0 || s.animal[5] == 0 || klass.klass != 1 || klass.extra != 2) return drain(work);
    s.aim_pair = {};
    s.animal[8] = 1;
    s.animal[9] = 1;
    s.mobility.uses258 += 1;
    const auto& w = (*a)->movement.words;
    // The fall velocity is split into a unit direction and a length. When there is no result the
    // length is taken as 0, which leads to the straight drop below with no speed.
    const auto unit = sim::normalize_vector(static_cast<std::int32_t>(w[W::kVx]), static_cast<std::int32_t>(w[W::kVy]));
    const std::int32_t length = unit ? unit->length : 0;
    // The throw gets one twenty-fourth of the fall speed. A length of 393216 (6.0) gives a charge
    // of 16384 (0.25), and multiplied by the unit direction this becomes the launch velocity.
    s.charge = length / 24;
    std::int32_t dx = 0;
    std::int32_t dy = kOne;
    // The comparison is strict, so a length of exactly 15719 still drops straight down. Such a
    // throw is slow but not at rest: 15719 / 24 gives a charge of 654, all of it downwards.
    if (unit && length > kSlowFall) {
        dx = unit->x;
        dy = unit->y;
    }
    LaunchRequest request;
    request.x = static_cast<std::int32_t>(w[W::kX]);
    request.y = static_cast<std::int32_t>(w[W::kY]);
    // These two subtypes start 14 units ahead along the throw direction instead of at the kelbo's
    // own position. Straight down, dy is 65536 and y grows by 917504, which is 14.0.
    if (klass.subtype == 3 || klass.subtype == 7) {
        request.x += dx * 14;
        request.y += dy * 14;
    }
    // The product needs 64 bits: a full unit component of 65536 times a charge of 32768 already
    // exceeds a signed 32-bit value. The shift brings it back to 16.16.
    request.vx = static_cast<std::int32_t>((static_cast<std::int64_t>(dx) * s.charge) >> 16);
    request.vy = static_cast<std::int32_t>((static_cast<std::int64_t>(dy) * s.charge) >> 16);
    if (services.launch == nullptr) return std::unexpected(std::string(kAttachedOwnerLost));
    std::vector<AttachedLaunchEntry> launches;
    AttachedLaunchContext launch{c.flow(), *services.launch, launches, kAttachedOwnerLost};
    // The launch and its drain must succeed before reset_use runs, because reset_use pays for the
    // pending use and zeroes the counter raised above.
    KX_TRY(launch_attached_weapon(launch, slot, w[W::kIdentity1], w[W::kIdentity2], request));
    KX_TRY(drain(work));
    return reset_use(c, slot);
}

// `dispatch_class3`: a strike called while attached.
std::expected<void, std::string> attached_strike(NormalMobilityContext& c, const AttachedUseServices& services) {
    // The strike profile, the projectile owner, the target and the direction are checked before
    // the packet is filled, so launch_strike gets a complete request. Counting the use and
    // resetting it are left to dispatch_hanging_fire.
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    const PreparedWeaponRecord* weapon = selected(work, slot);
    if (weapon == nullptr || !weapon->commands.strike)
        return std::unexpected(std::string("The selected attached class3 has no checked carrier profile."));
    if (services.projectiles == nullptr)
        return std::unexpected(std::string("The attached class3 factory owners were not lent by this transaction."));
    const SlotControls& s = work.controls.slots[slot];
    // Zero means that no direction has been chosen; it would also give the packet a horizontal
    // velocity of 0.
    if (!s.target.present || s.strike_direction == 0)
        return std::unexpected(std::string("Choose a world target and direction for the attached strike."));
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const auto& w = (*a)->movement.words;
    StrikePacket packet;
    packet.team = w[W::kIdentity1];
    packet.kelbo = w[W::kIdentity2];
    packet.x = static_cast<std::int32_t>(w[W::kX]);
    packet.y = static_cast<std::int32_t>(w[W::kY]);
    // The direction's sign picks the side: -1 gives -65536, one whole unit towards smaller x.
    packet.vx = s.strike_direction * kOne;
    packet.target_x = s.target.x;
    packet.target_y = s.target.y;
    packet.bounce = s.bounce != 0 ? 60 : 30;
    // Settings 0 to 4 become 1000 to 5000, so a setting of 2 gives 3000. From 5 on the packet
    // carries 0.
    packet.fuse = s.fuse < 5 ? (s.fuse + 1) * 1000 : 0;
    return launch_strike(c.flow(), *services.projectiles, slot, packet);
}

}  // namespace

// The accepted placement is kept in the slot's terrain tool record, which fire_terrain_tool later
// passes on. Admission therefore has to come before firing. A refusal returns false and leaves the
// stored girder as it was.
std::expected<bool, std::string> AttachedToolHosts::admit_girder(TurnFlow& flow, std::size_t slot) {
    // Stands in when the context lends no kelbo footprint. It is static and constant, so the
    // reference passed on stays valid and every call shares one mask.
    static const sim::FootprintMask kNoBody{};
    const sim::FootprintMask* body = flow.work.context.kelbo_footprint;
    auto placement = admit_tick_girder(flow.work, slot, body != nullptr ? *body : kNoBody);
    if (!placement) return std::unexpected(std::move(placement.error()));
    if (!*placement) return false;
    flow.work.controls.slots[slot].terrain_tool.girder = **placement;
    return true;
}

// The record must already be a valid index, since it is used unchecked; use_attached_foreign_tool
// takes it from a descriptor that selected() has accepted.
std::expected<void, std::string> AttachedToolHosts::fire_terrain_tool(TurnFlow& flow, const MatchPoses& poses,
                                                                      std::size_t slot, std::size_t record) {
    const PreparedWeaponRecord& weapon = flow.work.core.weapons[record];
    if (!weapon.terrain_tool) return std::unexpected(std::string("The attached tool has no checked direct factory."));
    // These objects are built on one another, so the order of declaration matters: destruction
    // runs in reverse, and the hooks and the melee context outlast the host that uses them.
    BlastHooks hooks;
    NormalMeleeContext melee(flow, poses, hooks);
    TerrainToolHost host(melee, nullptr);
    // The engine:: prefix is needed. Inside this member the plain name would find the member
    // itself and hide the free function.
    return engine::fire_terrain_tool(host, slot, *weapon.terrain_tool, flow.work.controls.slots[slot].terrain_tool);
}

std::expected<void, std::string> AttachedToolHosts::nuclear(TurnFlow& flow, const MatchPoses& poses, std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(invalid_slot());
    const SlotControls& s = flow.work.controls.slots[slot];
    return visit_nuclear_actor(flow, poses, slot, s.animal[3], s.animal[4]);
}

// Gives an out-of-range slot and an empty one different messages, and tests the range first
// because the second test indexes the table.
std::expected<void, std::string> constraint_slot_guard(const sim::ActorTable& actors, std::size_t slot) {
    if (slot >= sim::kActorSlots)
        return std::unexpected(std::string("The constraint binding has no rope physical slot."));
    if (actors.slots[slot].empty()) return std::unexpected(invalid_slot());
    return {};
}

// The current mode decides which tool may start: the Parachute from 117, 118, 119 or 123, the
// Teleport from 101 to 103. Any other pairing is false and not an error, so a command given at the
// wrong moment has no effect.
std::expected<bool, std::string> mobility_command(NormalMobilityContext& c) {
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const std::uint32_t mode = (*a)->movement.words[W::kMode];
    if ((mode == 117 || mode == 118 || mode == 119 || mode == 123) && c.kind() == mobility_kind::kParachute)
        return parachute_command(c);
    if (mode >= 101 && mode <= 103 && c.kind() == mobility_kind::kTeleport) return teleport_command(c);
    return false;
}

// Use of the Teleport from a hanging position. It counts the use, posts the sound, checks the
// target and then asks for the new mode; whether the mode really changed decides if the use is
// closed here.
std::expected<void, std::string> use_attached_teleport(NormalMobilityContext& c) {
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    const PreparedWeaponRecord* tool = selected(work, slot);
    if (tool == nullptr || tool->tool_kind != static_cast<std::int32_t>(mobility_kind::kTeleport))
        return std::unexpected(std::string("The selected Teleport has no prepared mobility descriptor."));
    SlotControls& s = work.controls.slots[slot];
    // Only the counter, charge and flags depend on this test. The sound, the target checks and the
    // mode change below run either way.
    if (s.animal[0] != 0 && s.animal[5] != 0 && weapon_class(*tool) == WeaponClass{4, 10, 0}) {
        s.charge = 0;
        s.aim_pair[0] = 0;
        s.mobility.uses258 += 1;
        s.animal[8] = 1;
        s.animal[9] = 1;
    }
    if (auto r = sim::post_effect_sound(work.actors, slot, kTeleportSound); !r)
        return std::unexpected(sim::to_string(r.error()));
    KX_TRY(drain(work));
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    // Remembered so that it can be compared after enter_mobility_mode, which may leave the mode as
    // it was without returning an error.
    const std::uint32_t mode = (*a)->movement.words[W::kMode];
    if (!s.target.present)
        return std::unexpected(std::string("Choose a world destination before using the attached Teleport."));
    if (!inside_world(work, s.target.x, s.target.y))
        return std::unexpected(std::string("The attached Teleport target is outside the prepared world."));
    KX_TRY(sim::enter_mobility_mode(c, slot, c.kind()));
    auto after = occupied(work, slot);
    if (!after) return std::unexpected(std::move(after.error()));
    // An unchanged mode means the teleport did not take hold, so the use is retired at once. If
    // the mode did change, the use stays open.
    if ((*after)->movement.words[W::kMode] == mode) KX_TRY(reset_use(c, slot));
    return {};
}

// Uses a non-Teleport tool while hanging. Admission comes first, then the counting and the launch
// receipt, then the tool's own factory, and at the end the mode comparison decides whether the use
// is closed here.
std::expected<void, std::string> use_attached_foreign_tool(NormalMobilityContext& c, AttachedToolHosts& tools) {
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    const PreparedWeaponRecord* tool = selected(work, slot);
    if (tool == nullptr || (tool->weapon_number != 26 && tool->weapon_number != 27 && tool->weapon_number != 47))
        return std::unexpected(std::string("The attached foreign tool requires Drill, Girder or Nuclear."));
    const std::size_t record = static_cast<std::size_t>(work.controls.slots[slot].descriptor);
    SlotControls& s = work.controls.slots[slot];
    // The command number sorts the tools: below 0 there is no terrain tool, 0 and 1 have their own
    // active modes further down, and from 2 on a girder placement is needed.
    const bool girder = tool->commands.terrain_tool >= 2;
    bool admitted = true;
    if (girder) {
        // A refused girder is not an error. It skips the whole firing block, so the mode stays the
        // same and the reset at the end retires the use.
        auto placed = tools.admit_girder(c.flow(), slot);
        if (!placed) return std::unexpected(std::move(placed.error()));
        admitted = *placed;
    }
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const std::uint32_t mode = (*a)->movement.words[W::kMode];
    const WeaponClass klass = weapon_class(*tool);
    if (admitted && s.animal[0] != 0 && s.animal[5] != 0 && klass.klass == 4 &&
        (klass.subtype == 7 || klass.subtype == 15 || klass.subtype == 10 || klass.subtype == 16)) {
        // Of the four admitted subtypes, 10 and 16 are announced by a sound here, numbers 36 and
        // 78 in that order. It is drained before the use is counted.
        if (klass.subtype == 10 || klass.subtype == 16) {
            if (auto r = sim::post_effect_sound(work.actors, slot, klass.subtype == 10 ? kTeleportSound : kGirderSound);
                !r)
                return std::unexpected(sim::to_string(r.error()));
            KX_TRY(drain(work));
        }
        s.charge = 0;
        s.aim_pair[0] = 0;
        s.mobility.uses258 += 1;
        s.animal[8] = 1;
        s.animal[9] = 1;
        // `dispatch_423b70`: the launch receipt, then the tool itself.
        KX_TRY(drain(work));
        const auto& w = (*a)->movement.words;
        RequestJournal& journal = work.journal;
        // The budget is tested before the entry is added, so a full journal gives an error and
        // does not grow past its limit.
        if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
            return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("match detached request budget")));
        journal.requests.push_back(JournalRequest{slot, {kLaunchReceipt, w[W::kX], w[W::kY], tool->weapon_number}});
        // Without a terrain command, weapon 47 alone has a direct path. Numbers 26 and 27 need a
        // terrain command and end in an error without one.
        if (tool->commands.terrain_tool < 0) {
            if (tool->weapon_number != 47)
                return std::unexpected(std::string("The attached tool has no checked direct factory."));
            KX_TRY(tools.nuclear(c.flow(), c.poses(), slot));
        } else {
            KX_TRY(tools.fire_terrain_tool(c.flow(), c.poses(), slot, record));
            // Firing may have changed the actor's mode, and the phase below depends on the new
            // one, so the slot is read again.
            auto now = occupied(work, slot);
            if (!now) return std::unexpected(std::move(now.error()));
            const std::uint32_t m = (*now)->movement.words[W::kMode];
            const std::int32_t id = tool->commands.terrain_tool;
            TerrainToolRecord& t = s.terrain_tool;
            // Command 0 with mode 113, or command 1 with mode 110, gives phase 2. Otherwise mode
            // 105 gives 3 and the rest give 5, so command 0 in mode 110 ends at 5.
            t.phase = (m == 113 && id == 0) || (m == 110 && id == 1) ? 2 : m == 105 ? 3 : 5;
            KX_TRY(drain(work));
        }
    }
    auto after = occupied(work, slot);
    if (!after) return std::unexpected(std::move(after.error()));
    // Also reached when the block above was skipped. A mode that did not change leaves nothing
    // running, so the use is closed here.
    if ((*after)->movement.words[W::kMode] == mode) KX_TRY(reset_use(c, slot));
    return {};
}

// Entry point for firing in modes 120 to 122. The weapon's class picks the path, and the result is
// that class number, 1 to 4, or kNoAttachedAction when nothing applied. The paths that act clear
// control_byte first; the ones that do not act leave it alone.
std::expected<std::uint8_t, std::string> dispatch_hanging_fire(NormalMobilityContext& c,
                                                               const AttachedUseServices& services,
                                                               AttachedToolHosts& tools) {
    TickWork& work = c.flow().work;
    const std::size_t slot = c.slot();
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const std::uint32_t mode = (*a)->movement.words[W::kMode];
    if (mode < 120 || mode > 122) return kNoAttachedAction;
    SlotControls& s = work.controls.slots[slot];
    const PreparedWeaponRecord* weapon = selected(work, slot);
    if (s.animal[0] == 0 || weapon == nullptr) return kNoAttachedAction;
    if (s.animal[5] == 0) return kNoAttachedAction;
    const WeaponClass klass = weapon_class(*weapon);
    if (klass.klass == 1 && klass.extra == 2) {
        s.control_byte = 0;
        KX_TRY(throw_along_fall(c, services));
        return 1;
    }
    if (klass.klass == 2) {
        // The placed explosives' deployment check, dropping at once.
        s.control_byte = 0;
        if (services.launch == nullptr) return std::unexpected(std::string(kAttachedOwnerLost));
        // Only an error from the check is passed on. The 2 returned below says that this class was
        // handled, whatever else the check reports.
        auto deployed = check_placed_deployment(c.flow(), PlacedServices{c.poses(), *services.launch}, slot, true);
        if (!deployed) return std::unexpected(std::move(deployed.error()));
        return 2;
    }
    if (klass.klass == 3) {
        s.control_byte = 0;
        // The counter is raised for the duration of the strike; reset_use below zeroes it again
        // and settles the pending ammunition.
        s.mobility.uses258 += 1;
        s.aim_pair[0] = 0;
        s.charge = 0;
        s.animal[8] = 1;
        KX_TRY(attached_strike(c, services));
        KX_TRY(reset_use(c, slot));
        return 3;
    }
    if (klass.klass == 4 && (klass.subtype == 7 || klass.subtype == 10 || klass.subtype == 15 || klass.subtype == 16)) {
        s.control_byte = 0;
        // Subtype 10 is accepted by both helpers, so the subtype cannot separate them and the tool
        // kind has to.
        if (weapon->tool_kind == static_cast<std::int32_t>(mobility_kind::kTeleport)) {
            KX_TRY(use_attached_teleport(c));
        } else {
            KX_TRY(use_attached_foreign_tool(c, tools));
        }
        return 4;
    }
    return kNoAttachedAction;
}

// Queues the aiming poses and returns the aim that was really stored, which may differ from the
// one passed in because it is limited and rounded. In mode 107 nothing but the charge changes and
// the aim comes back as given.
std::expected<std::uint32_t, std::string> enter_aim_pose(TurnFlow& flow, const MatchPoses& poses, std::size_t slot,
                                                         std::uint32_t mode, std::uint32_t aim, std::uint32_t kind) {
    TickWork& work = flow.work;
    auto a = occupied(work, slot);
    if (!a) return std::unexpected(std::move(a.error()));
    SlotControls& s = work.controls.slots[slot];
    s.charge = 0;
    if (mode == 107) return aim;
    std::uint32_t stored = aim;
    // Limits the aim to 0x3333 up to 0x10000, then clears the low nine bits. An aim of 0 becomes
    // 0x3333 and is stored as 0x3200, slightly under the limit.
    if (mode == 101) stored = std::min<std::uint32_t>(std::max<std::uint32_t>(aim, 0x3333), 0x10000) & 0x1FE00u;
    // Kind 3 stops earlier: in mode 101 an aim of 0x10000 ends at 0xFC00.
    if (kind == 3) stored = std::min<std::uint32_t>(stored, 0xFC00);
    std::vector<sim::PoseRecord> entry;
    // Mode 101 plays pose 363 before pose 366; the other modes go straight to 366, whose phase is
    // set to 0x8000 here instead of its own.
    if (mode == 101) {
        auto first = poses.pose(363);
        if (!first) return std::unexpected(std::move(first.error()));
        entry.push_back(*first);
    }
    auto second = poses.pose(366);
    if (!second) return std::unexpected(std::move(second.error()));
    second->phase = 0x8000;
    entry.push_back(*second);
    // The queue is rebuilt on a copy that replaces the actor only when every step has worked. A
    // full request list or a failed enqueue therefore leaves the actor's poses as they were.
    sim::PreparedControl copy = **a;
    if (auto r = sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0); !r)
        return std::unexpected(sim::to_string(sim::requests_full_at(slot)));
    copy.movement.words[W::kCurrentPose] = 0;
    // The five pose words and both queue indexes are cleared together, so that the new poses are
    // queued from the start and none of the old ones remain.
    for (std::size_t i = W::kCurrentPose; i < W::kCurrentPose + 5; ++i) copy.movement.words[i] = 0;
    copy.movement.words[W::kWriteIndex] = 0;
    copy.movement.words[W::kReadIndex] = 0;
    for (const sim::PoseRecord& pose : entry)
        if (auto r = sim::enqueue_match_pose(copy, pose); !r) return std::unexpected(sim::to_string(r.error()));
    **a = copy;
    s.aim_pair = {1, 0};
    // Stores the aim in steps of 512 through a signed 16-bit value. 0x3200 gives 25 and comes back
    // as 12800, the same number; 1000 gives 1 and becomes 512; 0xFFFFFE00 gives -1 and stays -512.
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(stored >> 9));
    s.aim = static_cast<std::uint32_t>(static_cast<std::int32_t>(low) * 512);
    return s.aim;
}

}  // namespace kx::client::hotseat_match::engine
