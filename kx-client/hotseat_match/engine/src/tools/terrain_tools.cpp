// The Ruze Vovir, the Pneumatic Drill and the Girder.
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"

#include <algorithm>
#include <vector>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/turns/drowning.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"
#include "kx/client/hotseat_match/engine/core/footprint_queries.hpp"
#include "kx/client/hotseat_match/engine/actors/match_pose.hpp"
#include "kx/client/hotseat_match/engine/weapons/melee_host.hpp"
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/actor_messages.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/terrain_tool.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kLoopEffect = 22;
constexpr std::uint32_t kGirderSound = 78;
constexpr std::uint32_t kTorchWalkSprite = 115;
constexpr std::uint32_t kDrillSprite = 147;
// The four words are the effect's own word and three parameters. The third does double duty:
// start_loop also stores it as the slot's starting loop volume, so the torch begins at 0x10000.
constexpr std::array<std::uint32_t, 4> kTorchLoop{0x10015, 0x10000, 0x10000, 0};

std::string slot_bounds_text() { return sim::to_string(sim::MovementSessionError::bounds("match actor slot")); }

// The prepared error is wrapped layer by layer, as service, movement and prepared control error,
// until the outermost layer can carry the slot. The text therefore names the slot as well as the
// cause.
std::string actor_error_text(std::size_t slot, const sim::MovementPreparedError& e) {
    return sim::to_string(sim::MovementSessionError{sim::MovementSessionError::Actor{
        slot, sim::PreparedControlError{
                  sim::PreparedControlError::Movement{sim::MovementError{sim::MovementError::Service{e}}}}}});
}

// The tool of a profile: its work pose, ready sprite and GAME id.
struct ToolKind {
    // A work pose of 0 means the tool has no working phase. visit_terrain_tool_actor tests for it,
    // so a record in phase 2 with the Girder's profile never fits its pose and is ended.
    std::uint32_t work_pose;
    std::uint32_t ready_sprite;
    std::uint8_t game_id;
};
// Ids 0 and 1 are the two tools that dig over many ticks. Every other id takes the Girder's row,
// so an id that is added later needs its own line here before it can have a work pose.
ToolKind tool_kind(std::int32_t id) {
    if (id == 0) return {113, 112, 25};
    if (id == 1) return {110, 144, 26};
    return {0, 94, 27};
}

bool is_active(const TickWork& work, std::size_t slot) { return is_turn_kelbo(work.state.turn, slot); }

std::expected<void, std::string> drain_journal(TickWork& work) {
    return drain_actor_requests_checked(work.journal, work.actors);
}

// The pose request of a copy of the actor: the queue cleared with message 2
// (restart), then the pose queued; stored only when both succeed.
std::expected<void, std::string> queue_pose(sim::ActorTable& actors, std::size_t slot, const sim::PoseRecord& pose,
                                            bool restart) {
    sim::PreparedControl copy = actors.slots[slot];
    if (restart) {
        // The clear message must be posted before the words are zeroed and the new pose is queued,
        // so that a reader of the messages sees the clear ahead of the pose. When the request
        // queue is full the function leaves here, and the actor in the table is unchanged because
        // only the copy was touched.
        if (!sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0))
            return std::unexpected(sim::to_string(sim::requests_full_at(slot)));
        // The range includes kReadIndex itself. Clearing the entries but not the index would leave
        // the queue reading from an old place after the restart. exit_torch_mode does the same
        // clearing by hand.
        for (std::size_t i = W::kCurrentPose; i <= W::kReadIndex; ++i) copy.movement.words[i] = 0;
    }
    if (auto r = sim::enqueue_match_pose(copy, pose); !r) return std::unexpected(actor_error_text(slot, r.error()));
    actors.slots[slot] = copy;
    return {};
}

}  // namespace

// --- The host ---------------------------------------------------------------

TickWork& TerrainToolHost::work() { return melee_.work(); }

// Gives a pointer into the tick's own actor table, not a copy, so what the setters below write
// through it counts at once for the rest of the tick. The two failures differ: a slot out of range
// gives the tool's identity text, and an empty slot within range gives the slot bounds text.
std::expected<sim::PreparedControl*, std::string> TerrainToolHost::present(std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kTerrainToolIdentity));
    if (work().actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    return &work().actors.slots[slot];
}

// Despite its name, drown_actor serves here as a general way into a pose: this file sends 110 for
// the drill, 113 for the torch and 101 when the use is over. fire_terrain_tool's caller then reads
// the pose back to learn whether the tool really started.
std::expected<void, std::string> TerrainToolHost::enter_mode(std::size_t slot, std::uint32_t pose) {
    KX_TRY(present(slot));
    return drown_actor(melee_.flow(), work().actors, static_cast<std::uint32_t>(slot), pose);
}

// The journal is drained before the loop effect is pushed, so requests already waiting keep their
// place ahead of it. The slot's loop words and the firearm_loop flag are written only after the
// push succeeds. A failed start therefore leaves the flag as it was, and a later call may try
// again.
std::expected<void, std::string> TerrainToolHost::start_loop(std::size_t slot,
                                                             const std::array<std::uint32_t, 4>& loop) {
    auto a = present(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    KX_TRY(drain_journal(work()));
    const FireEffectRecord record{static_cast<std::int32_t>(loop[0]), 3, loop[1], loop[2], loop[3]};
    KX_TRY(push_fire_effect(work().journal, slot, (*a)->movement.words[W::kIdentity1], record, kLoopEffect));
    SlotControls& s = work().controls.slots[slot];
    s.terrain_tool.loop_parameter = loop;
    s.firearm_loop = true;
    s.terrain_tool.loop_volume = loop[2];
    return {};
}

// Only records the number in the slot's controls and sends no effect. It needs a valid slot but no
// actor in it, unlike the setters that write movement words.
std::expected<void, std::string> TerrainToolHost::loop_volume(std::size_t slot, std::uint32_t value) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kTerrainToolIdentity));
    work().controls.slots[slot].terrain_tool.loop_volume = value;
    return {};
}

// Changes nothing: it succeeds when the slot holds an actor and fails otherwise. fire_terrain_tool
// relies on that guard before it reads the active kelbo's health.
std::expected<void, std::string> TerrainToolHost::actor_update(std::size_t slot) {
    KX_TRY(present(slot));
    return {};
}

std::expected<bool, std::string> TerrainToolHost::try_position(std::size_t slot, std::int32_t x, std::int32_t y) {
    KX_TRY(present(slot));
    // Without a movement view there is nothing to test a move against, so the move is refused, not
    // reported as an error. registry_collision answers true in the same situation, and both
    // answers mean that the kelbo stays where it is.
    if (view_ == nullptr) return false;
    ViewPlacement placement(work(), *view_);
    return placement.admit(work().actors, slot, x, y);
}

// Replaces the whole motion flags word, not single bits. A caller that wants the earlier value
// back must read it first, as the world adapter below does.
std::expected<void, std::string> TerrainToolHost::collision_mask(std::size_t slot, std::uint32_t value) {
    auto a = present(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    (*a)->movement.words[W::kMotionFlags] = value;
    return {};
}

std::expected<void, std::string> TerrainToolHost::provider_phase(std::size_t slot, std::uint32_t value) {
    auto a = present(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    set_still_pose_phase((*a)->movement, value);
    return {};
}

std::expected<void, std::string> TerrainToolHost::clear_aim_tracking(std::size_t slot) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kTerrainToolIdentity));
    work().controls.slots[slot].terrain_tool.aim_tracking = 0;
    return {};
}

std::expected<bool, std::string> TerrainToolHost::registry_collision(std::size_t slot, std::int32_t x, std::int32_t y) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kTerrainToolIdentity));
    if (view_ == nullptr) return true;
    TickWork& w = work();
    // The contact is tested against the terrain with this tick's queued changes laid over it. A
    // bite queued by erase earlier in the tick already counts as open ground here, although the
    // match's own terrain has not been changed yet.
    auto current = staged_terrain_mask(w.context.terrain_changes, landscape_of(w.core));
    if (!current) return std::unexpected(std::move(current.error()));
    // Works on a copy of the movement view, so that the staged terrain replaces the view's terrain
    // for this one question and the shared view keeps its own.
    sim::MovementTerrain view = *view_;
    view.terrain = current->mask();
    auto hit = view.contact(x, y);
    if (!hit)
        return std::unexpected(
            sim::to_string(sim::MovementPreparedError{sim::MovementPreparedError::Terrain{hit.error()}}));
    return *hit;
}

// Gathers one snapshot from two places: the position, facing, sprite and flags come from the
// actor's movement words, and the aim from the slot's controls. The sprite is the word just after
// kCurrentPose. The snapshot does not follow later changes, so it must be taken again after a
// move.
std::expected<TerrainToolView, std::string> TerrainToolHost::view(std::size_t slot) {
    auto a = present(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    const auto& w = (*a)->movement.words;
    return TerrainToolView{static_cast<std::int32_t>(w[W::kX]),
                           static_cast<std::int32_t>(w[W::kY]),
                           static_cast<std::int32_t>(w[W::kFacing]),
                           work().controls.slots[slot].aim,
                           w[W::kCurrentPose + 1],
                           w[W::kMotionFlags]};
}

// Only queues the bite. The flag that edits are waiting is raised after the stamp was accepted, so
// a refused stamp does not announce an edit that is not in the queue.
std::expected<void, std::string> TerrainToolHost::erase(std::uint8_t variant, std::int32_t x, std::int32_t y) {
    KX_TRY(work().context.terrain_changes.queue_stamp(Stamp::tool_bite(variant), x, y));
    work().context.terrain_edits_queued = true;
    return {};
}

// Writes the word that holds back the kelbo's physics. fire_terrain_tool sets it to 1 for the
// torch, and exit_torch_mode sets it back to 0; a new way out of the torch pose has to clear it
// too, or the body stays suspended.
std::expected<void, std::string> TerrainToolHost::body_90(std::size_t slot, std::uint32_t value) {
    auto a = present(slot);
    if (!a) return std::unexpected(std::move(a.error()));
    (*a)->movement.words[W::kPhysicsSuspended] = value;
    return {};
}

std::expected<void, std::string> TerrainToolHost::provider(std::size_t slot, std::uint32_t sprite, bool restart) {
    auto pose = melee_.poses().pose(sprite);
    if (!pose) return std::unexpected(std::move(pose.error()));
    // The prepared pose may carry a phase of its own. It is set to 0 here so that the work sprite
    // starts from the beginning each time.
    pose->phase = 0;
    KX_TRY(present(slot));
    return queue_pose(work().actors, slot, *pose, restart);
}

std::expected<void, std::string> TerrainToolHost::acknowledge_team(std::size_t slot, std::uint32_t value) {
    auto identity = actor_slot_identity(work().actors, slot);
    if (!identity) return std::unexpected(std::move(identity.error()));
    return sim::queue_terrain_tool_event(work().actors, work().core.team_count, identity->first, identity->second, true,
                                         value);
}

namespace {

// The drill's loop sound: the Drill effect with its loop bit.
constexpr std::array<std::uint32_t, 4> kDrillLoop{0x10034, 0x10000, 0x10000, 0};

// The host as the simulation's terrain-tool world for one rule call.
class TerrainToolWorldOf final : public sim::TerrainToolWorld {
public:
    // Borrows the host for the length of one rule call. TerrainToolRule::advance builds it on the
    // stack, and it must not be kept beyond the host.
    explicit TerrainToolWorldOf(TerrainToolHost& host) : host_(host) {}

    std::expected<void, std::string> start_loop(std::size_t slot, const std::array<std::uint32_t, 4>& loop) override {
        return host_.start_loop(slot, loop);
    }
    std::expected<void, std::string> actor_update(std::size_t slot) override { return host_.actor_update(slot); }
    // The visit runs the rule only while the kelbo is in the tool's work
    // pose, so the use is never over here.
    std::expected<sim::TerrainToolView, std::string> view(std::size_t slot) override {
        auto v = host_.view(slot);
        if (!v) return std::unexpected(std::move(v.error()));
        return sim::TerrainToolView{false, v->x, v->y, v->facing, v->aim, v->sprite};
    }
    std::expected<void, std::string> provider_phase(std::size_t slot, std::int32_t value) override {
        return host_.provider_phase(slot, static_cast<std::uint32_t>(value));
    }
    std::expected<bool, std::string> registry_collision(std::size_t slot, std::int32_t x, std::int32_t y) override {
        return host_.registry_collision(slot, x, y);
    }
    std::expected<void, std::string> loop_volume(std::size_t slot, std::int32_t volume) override {
        return host_.loop_volume(slot, static_cast<std::uint32_t>(volume));
    }
    std::expected<void, std::string> erase(std::uint32_t shape, std::int32_t x, std::int32_t y) override {
        return host_.erase(static_cast<std::uint8_t>(shape), x, y);
    }
    // The rule expects the earlier mask as the answer, so the view is read before the new mask is
    // written. With the two steps swapped it would get back the value it had just set and could
    // not restore the old one.
    std::expected<std::uint32_t, std::string> collision_mask(std::size_t slot, std::uint32_t mask) override {
        auto v = host_.view(slot);
        if (!v) return std::unexpected(std::move(v.error()));
        KX_TRY(host_.collision_mask(slot, mask));
        return v->collision_mask;
    }
    std::expected<bool, std::string> try_position(std::size_t slot, std::int32_t x, std::int32_t y) override {
        return host_.try_position(slot, x, y);
    }
    std::expected<void, std::string> enter_mode(std::size_t slot, std::uint32_t mode) override {
        return host_.enter_mode(slot, mode);
    }
    // The sweep does its work through the melee host. What it hit is of no interest to the rule,
    // so the result is dropped and only a failure is passed on.
    std::expected<void, std::string> contact_sweep(std::size_t slot, const sim::ContactPacket& p) override {
        auto hits = melee_contact_sweep(host_.melee(), static_cast<std::uint32_t>(slot), melee_geometry(p));
        if (!hits) return std::unexpected(std::move(hits.error()));
        return {};
    }

private:
    TerrainToolHost& host_;
};

}  // namespace

// The drill and the torch by the simulation's rule: the four work words go
// in and out, the match random source advances with the rule's draws and
// the drill's debris joins the tick's stamps.
std::expected<bool, std::string> TerrainToolRule::advance(TerrainToolHost& host, std::size_t slot,
                                                          const TerrainToolProfile& profile,
                                                          std::array<std::int32_t, 4>& words) {
    if (slot >= sim::kActorSlots) return std::unexpected(std::string(kTerrainToolIdentity));
    TickWork& work = host.work();
    // This is a reference to the match's shared random word, while the rule draws on the copy in
    // the step. The word is written back near the end, after the rule and the debris stamps have
    // succeeded. Each draw has to come back this way, or the next user of the source would repeat
    // the same numbers.
    std::uint32_t& random = work.actors.shared[sim::shared_word::kMatchRandom];
    sim::TerrainToolStep step;
    step.remaining_ms = words[0];
    step.torch_progress = words[1];
    step.torch_whole = words[2];
    step.torch_anchor_x = words[3];
    step.loop = work.controls.slots[slot].firearm_loop;
    step.drill_loop = kDrillLoop;
    step.random = random;
    // The count is taken before the rule runs. Bites that the rule queues through the world's
    // erase during this call are not part of it.
    step.stamps_held = work.context.terrain_changes.stamps().size();
    const sim::TerrainToolProfile tool{profile.id, profile.damage, profile.push, profile.angle, profile.duration_ms};
    TerrainToolWorldOf world(host);
    auto finished = sim::advance_terrain_tool(step, world, slot, tool);
    if (!finished) return std::unexpected(std::move(finished.error()));
    // The debris points become bites of variant 0, in the order in which the rule listed them.
    // They are queued after the rule has returned, so its own contact tests in this call did not
    // see these holes. With no debris the loop leaves the edits flag alone.
    for (const auto& [x, y] : step.debris) {
        KX_TRY(work.context.terrain_changes.queue_stamp(Stamp::tool_bite(0), x, y));
        work.context.terrain_edits_queued = true;
    }
    random = step.random;
    // The order must match the reading of the words above and the caller's array: remaining time,
    // progress, whole part, anchor x. On a failure the function has already left, and the caller's
    // words keep their old values, but what the rule did through the host stays done.
    words = {step.remaining_ms, step.torch_progress, step.torch_whole, step.torch_anchor_x};
    return *finished;
}

// The pair is the address that tool events are queued under. It is read from the actor, not worked
// out from the slot number, so an empty slot has none and gives an error.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> actor_slot_identity(const sim::ActorTable& actors,
                                                                                        std::size_t slot) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    const auto& w = actors.slots[slot].movement.words;
    return std::pair{w[W::kIdentity1], w[W::kIdentity2]};
}

// --- The actions ------------------------------------------------------------

std::expected<void, std::string> fire_terrain_tool(TerrainToolHost& host, std::size_t slot,
                                                   const TerrainToolProfile& profile, TerrainToolRecord& state) {
    const bool girder = profile.id >= 2;
    // Tested before the journal, the turn or the ammunition is touched, so a girder without an
    // admitted place changes nothing at all.
    if (girder && !state.girder.present) return std::unexpected(std::string(kGirderWithoutPlacement));
    TickWork& work = host.work();
    KX_TRY(drain_journal(work));
    // 3. The turn's bookkeeping.
    sim::TurnState& turn = work.state.turn;
    bool alive = false;
    if (is_active(work, slot)) {
        KX_TRY(host.actor_update(slot));
        const sim::PreparedControl& k = work.actors.slots[slot];
        // Health is kept as an unsigned word and read here as signed. A word of 0xFFFFFFFF is -1
        // and counts as dead, where an unsigned comparison would call it alive. A slot that is not
        // the turn's active kelbo keeps alive at false.
        alive = k.binding_present == 1 && static_cast<std::int32_t>(k.binding.health) > 0;
    }
    if (turn.controls_ended == 0 && turn.shooting_acknowledgement == 0 && state.actions_used != profile.actions)
        turn.controls_ended = 1;
    grant_retreat_time(turn, profile.retreat, alive);
    // 4.
    work.controls.slots[slot].pending_ammunition = 1;
    // The result is not checked yet, because only the girder branch uses it as it stands. The
    // torch and the drill take the identity again further down, after the loop start and the rope
    // release have worked on the actor table.
    auto identity = actor_slot_identity(work.actors, slot);
    if (girder) {
        if (!identity) return std::unexpected(std::move(identity.error()));
        // A girder is two stamps at one place, layer 0 first and then layer 1. Both must be queued
        // before the edits flag is raised. This branch enters no pose, so the kelbo stays in pose
        // 105, and the visit takes that as the sign to go on to phase 3.
        KX_TRY(queue_girder_stamp(work.core.girders, work.context.terrain_changes, 0, state.girder));
        KX_TRY(queue_girder_stamp(work.core.girders, work.context.terrain_changes, 1, state.girder));
        work.context.terrain_edits_queued = true;
        KX_TRY(apply_melee_effect(host.melee(), static_cast<std::uint32_t>(slot), kGirderSound, 3));
        KX_TRY(sim::queue_terrain_tool_event(work.actors, work.core.team_count, identity->first, identity->second,
                                             false, 3));
        return host.acknowledge_team(slot, 10);
    }
    const bool torch = profile.id == 0;
    // The flag guards against a second loop over one that is already running. The drill starts no
    // loop here; its loop words go to the simulation's rule with the step in
    // TerrainToolRule::advance.
    if (torch && !work.controls.slots[slot].firearm_loop) KX_TRY(host.start_loop(slot, kTorchLoop));
    if (slot >= sim::kActorSlots || work.actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    // A kelbo on the rope has to let go before it takes up a work pose. The low byte of the match
    // flags is stored first as its air fall damage word: flags of 0x1234 would store 0x34.
    if (work.actors.slots[slot].movement.words[W::kRopeAttached] != 0) {
        work.actors.slots[slot].movement.words[W::kAirFallDamage] =
            work.actors.shared[sim::shared_word::kMatchFlags] & 0xFFu;
        KX_TRY(release_constraint(work.actors, slot));
    }
    identity = actor_slot_identity(work.actors, slot);
    if (!identity) return std::unexpected(std::move(identity.error()));
    const auto event = [&](bool flag, std::uint32_t value) {
        return sim::queue_terrain_tool_event(work.actors, work.core.team_count, identity->first, identity->second, flag,
                                             value);
    };
    // The drill clears the three torch words although it does not use them here, so nothing from
    // an earlier torch use is left in the record. The time left starts at the profile's full
    // duration.
    if (!torch) {
        KX_TRY(host.enter_mode(slot, 110));
        KX_TRY(event(true, 3));
        KX_TRY(host.provider(slot, kDrillSprite, true));
        state.remaining_ms250 = profile.duration_ms;
        state.torch_phase1e0 = 0;
        state.torch_whole1dc = 0;
        state.torch_anchor1e4 = 0;
        return {};
    }
    KX_TRY(host.enter_mode(slot, 113));
    KX_TRY(event(false, 3));
    KX_TRY(event(true, 5));
    auto v = host.view(slot);
    if (!v) return std::unexpected(std::move(v.error()));
    // Positions are 16.16 fixed point, and the mask drops the fraction, so the torch starts on a
    // whole pixel. 0x00128000, which is 18.5, becomes 0x00120000, which is 18. Negative values go
    // down as well: -0.5 becomes -1.
    const std::int32_t x = v->x & ~0xFFFF;
    const std::int32_t y = v->y & ~0xFFFF;
    // Only an error stops the start. When the position is refused the kelbo keeps its old one, and
    // the anchor below still takes the whole-pixel x that was asked for.
    auto placed = host.try_position(slot, x, y);
    if (!placed) return std::unexpected(std::move(placed.error()));
    state.remaining_ms250 = profile.duration_ms;
    state.torch_phase1e0 = 0;
    state.torch_whole1dc = 0;
    state.torch_anchor1e4 = x;
    KX_TRY(host.provider(slot, kTorchWalkSprite, true));
    KX_TRY(host.clear_aim_tracking(slot));
    // Physics are suspended as the very last step, after everything that can fail. A start that
    // breaks off earlier does not leave the body suspended by this call.
    return host.body_90(slot, 1);
}

// Advances one tool use by one tick. Phase 1 (pose 105) counts down and fires. Torch and drill
// then stay in phase 2 in their work pose until the rule is finished. The girder goes through
// phase 3 (pose 106) and phase 4 (pose 107), which either returns to phase 0 for another action or
// ends the use. Phase 5 means over. Phases outside 1 to 4 pass through with no change to the
// record.
PrincipalResult visit_terrain_tool_actor(TerrainToolHost& host, TerrainToolRule& rule, std::size_t slot,
                                         const TerrainToolProfile& profile, TerrainToolRecord& state) {
    TickWork& work = host.work();
    if (slot >= sim::kActorSlots) return std::unexpected(std::string("The terrain-tool physical slot is unavailable."));
    const ToolKind tool = tool_kind(profile.id);
    const std::int32_t d = work.controls.slots[slot].descriptor;
    // The negative test must come first, because the cast would turn -1 into a huge index. The
    // weapon's number must also be the one the profile stands for: profile 0 works only with
    // weapon 25, 1 with 26 and any other with 27.
    if (d < 0 || static_cast<std::size_t>(d) >= work.core.weapons.size() ||
        work.core.weapons[static_cast<std::size_t>(d)].weapon_number != tool.game_id)
        return std::unexpected(std::string("The selected weapon and terrain-tool profile disagree."));
    if (work.actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    // Reads the live word on each call, because firing and entering a pose change it during this
    // function. The value p beside it is the pose at entry and serves only the fit test.
    const auto pose_of = [&] { return work.actors.slots[slot].movement.words[W::kMode]; };
    const std::uint32_t p = pose_of();
    const auto consume = [&] { settle_pending_ammunition(work.controls, static_cast<std::uint32_t>(slot)); };
    // 2. The phase must fit the pose.
    bool fits = true;
    // Something else, a blow for example, can move the kelbo to another pose between two visits. A
    // phase that no longer matches its pose shows that the use was broken off.
    switch (state.phase) {
        case 1: fits = p == 105; break;
        case 2: fits = tool.work_pose != 0 && p == tool.work_pose; break;
        case 3: fits = p == 106; break;
        case 4: fits = p == 107; break;
        default: break;
    }
    if (!fits) {
        // The old phase is kept because it decides the answer. A use broken off in phases 2 to 4,
        // after firing, is reported as finished; one broken off in phase 1 is not. The ammunition
        // is settled in both cases.
        const std::uint8_t old = state.phase;
        state.phase = 5;
        state.remaining = 0;
        consume();
        return PrincipalOutcome{old >= 2 && old <= 4, true};
    }
    // 3. The work.
    if (state.phase == 2) {
        std::array<std::int32_t, 4> words{state.remaining_ms250, state.torch_phase1e0, state.torch_whole1dc,
                                          state.torch_anchor1e4};
        // The rule works on a local array, and the record takes the words back only after it
        // succeeds. A failed tick leaves the record's four values as they were.
        auto finished = rule.advance(host, slot, profile, words);
        if (!finished) return std::unexpected(std::move(finished.error()));
        state.remaining_ms250 = words[0];
        state.torch_phase1e0 = words[1];
        state.torch_whole1dc = words[2];
        state.torch_anchor1e4 = words[3];
        if (*finished) {
            // When the work is done the record jumps straight to phase 5. Torch and drill do not
            // pass through poses 106 and 107, which belong to the girder.
            state.phase = 5;
            state.remaining = 0;
            consume();
        }
        KX_TRY(drain_journal(work));
        return PrincipalOutcome{*finished, true};
    }
    // 4. The other phases on a copy.
    TerrainToolRecord copy = state;
    bool finished = false;
    // Answers true when the counter was already 0 before the step. A remaining of 2 gives false,
    // false and then true on the third visit, and leaves -1 behind. A remaining of 0 acts at once.
    // The subtraction is unsigned, so going below the smallest value wraps and is not a signed
    // overflow.
    const auto count_down = [&] {
        const std::uint32_t before = static_cast<std::uint32_t>(copy.remaining);
        copy.remaining = static_cast<std::int32_t>(before - 1);
        return before == 0;
    };
    switch (copy.phase) {
        case 1:
            if (!count_down()) break;
            if (profile.id >= 2 && !copy.girder.present) return std::unexpected(std::string(kGirderWithoutPlacement));
            // Firing gets the copy, so a failure inside leaves the caller's record in phase 1.
            // Changes it has already made to the turn, the journal or the actors are not taken
            // back.
            KX_TRY(fire_terrain_tool(host, slot, profile, copy));
            if (work.actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
            // Success is read from the pose, not from a return value: the tool counts as working
            // only if the kelbo really is in the work pose now. Any pose other than that or 105
            // means that the entry led elsewhere, and the use ends at once.
            if ((profile.id == 0 && pose_of() == 113) || (profile.id == 1 && pose_of() == 110)) {
                copy.phase = 2;
            } else if (pose_of() == 105) {
                // Phase 3 starts with remaining at 0, so it lasts a single visit. If the girder is
                // fired on visit 10, pose 106 is entered then, pose 107 on visit 11, and visit 12
                // decides between another action and the end.
                copy.phase = 3;
                copy.remaining = 0;
                if (auto r = actor_enter_match_pose(work.actors, slot, MatchPoseRequest{106, false, {}}); !r)
                    return std::unexpected(sim::to_string(r.error()));
            } else {
                copy.phase = 5;
                copy.remaining = 0;
                consume();
            }
            break;
        case 3:
            if (!count_down()) break;
            copy.phase = 4;
            if (auto r = actor_enter_match_pose(work.actors, slot, MatchPoseRequest{107, false, {}}); !r)
                return std::unexpected(sim::to_string(r.error()));
            break;
        case 4:
            // Another action needs both an unused one and the turn still belonging to this kelbo.
            // With 2 actions and 1 used the tool goes back to ready; with 2 used, or after the
            // turn has passed on, it ends.
            if (copy.actions_used < profile.actions && is_active(work, slot)) {
                copy.phase = 0;
                auto pose = host.melee().poses().pose(tool.ready_sprite);
                if (!pose) return std::unexpected(std::move(pose.error()));
                // Only the torch's ready sprite takes the aim as its phase. The drill and the
                // girder start theirs at 0.
                pose->phase = profile.id == 0 ? work.controls.slots[slot].aim : 0;
                if (auto r =
                        actor_enter_match_pose(work.actors, slot, MatchPoseRequest{103, true, std::span(&*pose, 1)});
                    !r)
                    return std::unexpected(sim::to_string(r.error()));
            } else {
                copy.phase = 5;
                // Phase 5 is already set on the copy, but it reaches the caller only if this pose
                // entry succeeds. This is the one way through the switch that reports the use as
                // finished.
                KX_TRY(host.enter_mode(slot, 101));
                consume();
                finished = true;
            }
            break;
        default: break;
    }
    KX_TRY(drain_journal(work));
    // The record is replaced as the last step, after the journal has been drained. An error
    // anywhere above leaves the caller with the phase and counters it came with.
    state = copy;
    return PrincipalOutcome{finished, true};
}

// --- The Girder -------------------------------------------------------------

std::expected<bool, std::string> girder_pixels_overlap(const GirderImage& image, const sim::MonoMask& mask,
                                                       std::int32_t left, std::int32_t top) {
    if (!image.bound) return std::unexpected(std::string("The Girder image palette is not bound to this match."));
    // The signs are tested before the sizes are cast, since a negative width would become a huge
    // unsigned number. The exact count then guarantees that the row and column index below stays
    // inside the image.
    if (image.width < 0 || image.height < 0 ||
        image.indices.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return std::unexpected(std::string("Girder source indices have incompatible dimensions."));
    const sim::ClipRect& clip = mask.layout.clip;
    for (std::int32_t r = 0; r < image.height; ++r) {
        // The sum is made in 64 bits, so a place near the edge of the 32-bit range cannot wrap
        // back into view. The clip includes its first row and excludes its last bound, and rows
        // outside it cannot collide.
        const std::int64_t y = std::int64_t{top} + r;
        if (y < clip.y0 || y >= clip.y1 || y < 0) continue;
        for (std::int32_t c = 0; c < image.width; ++c) {
            // Index 0 is the transparent part of the picture, so ground under the girder's empty
            // corners does not block it.
            if (image.indices[static_cast<std::size_t>(r) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(c)] == 0)
                continue;
            const std::int64_t x = std::int64_t{left} + c;
            // Negative columns must be skipped before the casts below; as an unsigned number x
            // would address a far-off byte, and the remainder of a negative x would be no valid
            // shift.
            if (x < 0 || x < clip.x0 || x >= clip.x1) continue;
            const std::uint64_t byte =
                static_cast<std::uint64_t>(y) * mask.layout.stride + static_cast<std::uint64_t>(x) / 8;
            if (byte >= mask.bytes.size()) continue;
            // Eight pixels share a byte, the leftmost in the lowest bit. With a stride of 240, the
            // pixel x = 13, y = 2 is in byte 2 * 240 + 1 = 481, at bit 5.
            if ((mask.bytes[byte] >> (x % 8)) & 1u) return true;
        }
    }
    return false;
}

void stamp_actor_footprint(sim::MonoMaskMut& mask, std::uint32_t category, std::uint32_t occupancy, std::int32_t x,
                           std::int32_t y, const sim::FootprintMask& footprint) {
    // These actors leave no mark: a category above 31, the terrain's own category, whose pixels
    // the mask already holds, or an occupancy of 0.
    if (category > 31 || category == kTerrainCategory || occupancy == 0) return;
    // The shift drops the fraction of the fixed-point position, and the origin is the offset from
    // the actor to the footprint's upper left corner. An x of 100.5 with an origin of -8 puts the
    // left edge at 92.
    const std::int64_t left = std::int64_t{x >> 16} + footprint.origin_x;
    const std::int64_t top = std::int64_t{y >> 16} + footprint.origin_y;
    const sim::ClipRect& clip = mask.layout.clip;
    for (std::int32_t j = 0; j < footprint.height; ++j)
        for (std::int32_t i = 0; i < footprint.width; ++i) {
            if (!footprint.mask.get(i, j)) continue;
            const std::int64_t px = left + i;
            const std::int64_t py = top + j;
            if (px < 0 || py < 0 || px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1) continue;
            const std::uint64_t byte =
                static_cast<std::uint64_t>(py) * mask.layout.stride + static_cast<std::uint64_t>(px) / 8;
            if (byte >= mask.bytes.size()) continue;
            // The bit is added with OR, so overlapping footprints and existing ground stay solid.
            // It uses the same bit order as girder_pixels_overlap, which reads the result; the two
            // must change together.
            mask.bytes[byte] = static_cast<std::uint8_t>(mask.bytes[byte] | (1u << (px % 8)));
        }
}

namespace {

// Stands in when the match prepared no object footprints: no object is
// stamped then, so it is never asked.
class NoObjectFootprints : public PreparedFootprints {
public:
    [[nodiscard]] std::expected<sim::FootprintMask, std::string> projectile_footprint(
        FootprintSelector) const override {
        return std::unexpected(std::string("checked owned footprint"));
    }
};

FootprintSelector selector_of(std::int32_t group) { return FootprintSelector{static_cast<std::uint8_t>(group), 0}; }

// The strike holder profile of a record's weapon: a strike payload's three
// footprint words, the footprint of the weapon's own projectile.
StrikeHolderProfile strike_holder_profile(const PreparedWeaponRecord& w, bool payload) {
    StrikeHolderProfile p;
    p.payload = payload;
    // A payload of -1 stands for none and leaves the profile's strike word at its default. In the
    // same way a weapon without a projectile leaves the footprint at its default.
    if (w.strike_payload != -1) p.strike_word = w.strike_payload;
    p.payload_footprints = {selector_of(w.word_115), selector_of(w.word_90), selector_of(w.word_113)};
    if (w.projectile) p.footprint = selector_of(static_cast<std::int32_t>(w.projectile->footprint_selector));
    return p;
}

// The world objects as the overlap mask reads them: every record in play,
// solid when it is a ballistic body (flames, melee children and strike
// carriers are not), idle while the visit and blasts hold it. Each object
// takes its owner weapon's holder profile from `weapons`, one entry per
// object, with its own payload mark; an owner outside the weapon table has
// none.
struct GirderWorldObjects {
    std::vector<GirderObject> objects;
    std::vector<StrikeHolderProfile> weapons;
};
GirderWorldObjects girder_objects(std::span<const MatchProjectile> records,
                                  std::span<const PreparedWeaponRecord> table) {
    GirderWorldObjects out;
    for (const MatchProjectile& o : records) {
        if (!o.live()) continue;
        GirderObject g;
        g.occupied = true;
        g.state = o.kind();
        g.kind_byte = o.byte(object_word::kSecondaryByte);
        g.x = o.word(object_word::kX);
        g.y = o.word(object_word::kY);
        g.solid = force_contact_category(o).ballistic;
        g.strike_carrier = o.carrier.has_value();
        // The two holds of the record fill the first two busy marks. The third has no counterpart
        // in the record and stays 0.
        g.busy = {o.hold[0], o.hold[1], 0};
        if (o.weapon >= 0 && static_cast<std::size_t>(o.weapon) < table.size()) {
            const bool payload = g.state == world_kind::kPlain && o.byte(kStrikePayloadByte) == 1;
            // The index is taken before the entry is added, so it points at the entry pushed next.
            // Objects without a valid weapon add none, and the two lists therefore do not run in
            // step: of three objects with the second ownerless, the third gets index 1.
            g.owner_weapon = static_cast<std::int32_t>(out.weapons.size());
            out.weapons.push_back(strike_holder_profile(table[static_cast<std::size_t>(o.weapon)], payload));
        }
        out.objects.push_back(g);
    }
    return out;
}

// The graves as the overlap mask's holder records: a grave taken out of
// play or whose body is not enabled lets a girder through, as it lets a
// blow through.
std::vector<GirderHolder> girder_holders(const std::array<MatchGrave, 48>& graves) {
    // The list keeps one holder for each grave, in order, even for those that do not block; the
    // two marks tell the mask which to pass over. Only the lowest bit of the enabled word counts,
    // so a value of 2 is treated as not enabled.
    std::vector<GirderHolder> out;
    out.reserve(graves.size());
    for (const MatchGrave& g : graves)
        out.push_back(GirderHolder{g.present(), g.body.removed != 0 || (g.body.enabled & 1u) == 0, g.body.x, g.body.y});
    return out;
}

// The overlap routine both admissions share: the overlap mask of `mask`
// (the revivo, world objects and graves stamped into a copy), then the
// image's opaque pixels against it. Without the match's object footprints
// (none prepared) neither the objects nor the graves are stamped.
std::expected<bool, std::string> girder_overlaps(const MatchCore& core, const GirderBodies& bodies,
                                                 const GirderFootprintSources& footprints, const sim::MonoMask& mask,
                                                 std::uint8_t image, std::int32_t left, std::int32_t top) {
    // An empty footprint stands in when no body is given, so the mask can be built by the same
    // call but the actors block nothing.
    static const sim::FootprintMask kNoBody{};
    static const NoObjectFootprints kNoFootprints;
    GirderWorldObjects objects;
    std::vector<GirderHolder> holders;
    if (footprints.objects != nullptr) {
        objects = girder_objects(bodies.objects, core.weapons);
        holders = girder_holders(bodies.graves);
    }
    auto overlap =
        girder_overlap_mask(mask, core.terrain.mask_bits.size(),
                            GirderMaskSources{bodies.actors, footprints.body != nullptr ? *footprints.body : kNoBody,
                                              objects.objects, objects.weapons, holders,
                                              footprints.objects != nullptr ? *footprints.objects : kNoFootprints});
    // The overlap mask is built before the bank and the image number are tested, so a failure in
    // the mask is the one reported when both are wrong.
    if (!overlap) return std::unexpected(std::move(overlap.error()));
    if (!core.girders) return std::unexpected(std::string("The Girder resource bank is unavailable."));
    if (image > 17) return std::unexpected(std::string("The selected Girder image is unavailable."));
    // The new bits are read with the layout of the mask they were copied from, so left and top
    // mean the same pixel in both.
    return girder_pixels_overlap((*core.girders)[image], sim::MonoMask{*overlap, mask.layout}, left, top);
}

}  // namespace

// There are three kinds of answer. An error means that the resources are unusable, an empty result
// means that the girder may not go there, and a placement means that it may. No target, a place
// outside the world, no actor, too great a distance and an overlap all give the empty result and
// are normal refusals.
std::expected<std::optional<GirderPlacement>, std::string> admit_girder_placement(
    const MatchCore& core, const GirderBodies& bodies, const GirderFootprintSources& footprints,
    const SlotControls& controls, std::size_t slot, const sim::MonoMask& mask) {
    if (!controls.target.present) return std::nullopt;
    const std::uint8_t v = controls.girder_choice;
    if (v > 17) return std::unexpected(std::string("The selected Girder source image is unavailable."));
    if (!core.girders) return std::unexpected(std::string("The Girder resource bank is unavailable."));
    const GirderImage& image = (*core.girders)[v];
    if (image.width < 1 || image.height < 1)
        return std::unexpected(std::string("The selected Girder source dimensions are invalid."));
    // The target is the middle of the girder, and the placement needs its upper left corner. For a
    // target at x = 300 and an image 45 wide, 45 >> 1 is 22 and left becomes 278.
    const std::int32_t left = (controls.target.x >> 16) - (image.width >> 1);
    const std::int32_t top = (controls.target.y >> 16) - (image.height >> 1);
    if (left < 0 || top < 0 || std::int64_t{left} + image.width > kGirderWorldWidth ||
        std::int64_t{top} + image.height > kGirderWorldHeight)
        return std::nullopt;
    if (slot >= sim::kActorSlots || bodies.actors.slots[slot].empty()) return std::nullopt;
    const auto& w = bodies.actors.slots[slot].movement.words;
    // The distance is the horizontal plus the vertical gap in whole pixels, measured from the
    // corner, not from the target. A corner at (278, 100) and an actor at (250, 140) give 28 + 40
    // = 68. A distance equal to the range is still accepted.
    const std::int64_t distance = std::llabs(std::int64_t{left} - (static_cast<std::int32_t>(w[W::kX]) >> 16)) +
                                  std::llabs(std::int64_t{top} - (static_cast<std::int32_t>(w[W::kY]) >> 16));
    if (distance > core.girder_range) return std::nullopt;
    // The pixel test comes last because it builds a whole mask; the cheaper tests above have by
    // then turned away most of what they can.
    auto overlaps = girder_overlaps(core, bodies, footprints, mask, v, left, top);
    if (!overlaps) return std::unexpected(std::move(overlaps.error()));
    if (*overlaps) return std::nullopt;
    // The size goes into the placement along with the image number, so that queue_girder_stamp can
    // check later that both still belong together.
    return GirderPlacement{true, left, top, image.width, image.height, v};
}

// Judges a place by the state of the running tick: its actors, projectiles and graves, and the
// terrain with the changes queued so far. Two girders in one tick therefore cannot be admitted
// over each other once the first has been queued.
std::expected<std::optional<GirderPlacement>, std::string> admit_tick_girder(TickWork& work, std::size_t slot,
                                                                             const sim::FootprintMask& body) {
    auto current = staged_terrain_mask(work.context.terrain_changes, landscape_of(work.core));
    if (!current) return std::unexpected(std::move(current.error()));
    if (slot >= sim::kActorSlots) return std::nullopt;
    return admit_girder_placement(work.core, GirderBodies{work.actors, work.state.projectiles, work.state.graves},
                                  GirderFootprintSources{&body, work.context.object_footprints},
                                  work.controls.slots[slot], slot, current->mask());
}

// Asks the same overlap question of the match's committed state, without changes still waiting in
// a tick. It tests neither the range nor the world's edges, so a true placement decision still
// needs admit_girder_placement.
std::expected<bool, std::string> committed_girder_overlaps(const MatchCore& core,
                                                           const GirderFootprintSources& footprints, std::uint8_t image,
                                                           std::int32_t left, std::int32_t top) {
    return girder_overlaps(core, GirderBodies{*core.actors, core.state.projectiles, core.state.graves}, footprints,
                           core.terrain.mask(), image, left, top);
}

std::expected<void, std::string> queue_girder_stamp(const GirderBank& girders, PendingTerrainChanges& changes,
                                                    std::uint32_t layer, const GirderPlacement& placement) {
    if (!girders) return std::unexpected(std::string("The Girder resource bank is unavailable."));
    if (placement.variant > 17) return std::unexpected(std::string("The selected Girder image is unavailable."));
    const GirderImage& image = (*girders)[placement.variant];
    // Catches a placement that was made for another image. Stamping it would mark an area other
    // than the one that was admitted.
    if (image.width != placement.width || image.height != placement.height)
        return std::unexpected(std::string("Girder placement dimensions do not match the selected source image."));
    return changes.queue_stamp(Stamp::girder(placement.variant, layer != 0), placement.left, placement.top);
}

StepValue<std::optional<GirderPlacement>> WeaponStartHosts::admit_girder(TurnFlow& flow, std::size_t slot) {
    // Outside the actor step no body footprint is borrowed: the revivo
    // block nothing then.
    static const sim::FootprintMask kNoBody{};
    // The footprint is borrowed from the tick's context and may be null, so it has to be tested on
    // each call and not kept.
    const sim::FootprintMask* body = flow.work.context.kelbo_footprint;
    return admit_tick_girder(flow.work, slot, body != nullptr ? *body : kNoBody);
}

// --- The torch exit ---------------------------------------------------------

std::expected<void, std::string> exit_torch_mode(const TickWork& work, const MatchPoses* poses,
                                                 TorchExitRegistry* registry, sim::ActorTable& actors,
                                                 std::size_t slot) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    // In any other pose there is nothing to undo, and the call succeeds without change. It may
    // therefore be made without knowing whether the torch was in use, and the registry is demanded
    // only past this point.
    if (actors.slots[slot].movement.words[W::kMode] != 113) return {};
    if (registry == nullptr)
        return std::unexpected(std::string("The Torch exit requires its current physical registry."));
    sim::PreparedControl& k = actors.slots[slot];
    k.movement.words[W::kPhysicsSuspended] = 0;
    const auto x = static_cast<std::int32_t>(k.movement.words[W::kX]);
    const auto y = static_cast<std::int32_t>(k.movement.words[W::kY]);
    // Looks six pixels down first. With nothing there the kelbo is in the open: it gets its
    // physics back and keeps its place and pose queue, and the function is done.
    auto below = registry->collides(actors, slot, x, y + 6 * sim::kFixedOne);
    if (!below) return std::unexpected(std::move(below.error()));
    if (!*below) return {};
    // Moves the kelbo down pixel by pixel and keeps the last free place. If the first hit is at d
    // = 4, it ends 3 pixels lower; a hit at d = 1 does not move it. The loop has no bound of its
    // own and relies on the probe above, which has already hit at six pixels.
    for (std::int32_t d = 1;; ++d) {
        auto blocked = registry->collides(actors, slot, x, y + d * sim::kFixedOne);
        if (!blocked) return std::unexpected(std::move(blocked.error()));
        if (*blocked) break;
        k.movement.words[W::kY] = static_cast<std::uint32_t>(y + d * sim::kFixedOne);
        // The kelbo counts as settled no longer once it has been moved. If the ground is directly
        // below, this line is not reached and the word keeps its value.
        k.movement.words[W::kSettled] = 0;
    }
    // The provider queue cleared.
    sim::PreparedControl copy = k;
    if (!sim::post_message(copy, sim::message_kind::kPoseQueueCleared, 0, 0, 0))
        return std::unexpected(sim::to_string(sim::requests_full_at(slot)));
    for (std::size_t i = W::kCurrentPose; i <= W::kReadIndex; ++i) copy.movement.words[i] = 0;
    k = copy;
    // The ready sprite of the selected tool.
    const std::int32_t d = work.controls.slots[slot].descriptor;
    if (d < 0 || static_cast<std::size_t>(d) >= work.core.weapons.size())
        return std::unexpected(std::string("The current exit descriptor is unavailable."));
    const std::int32_t id = work.core.weapons[static_cast<std::size_t>(d)].commands.terrain_tool;
    if (id == -1) return std::unexpected(std::string("The selected exit descriptor has no prepared aiming resource."));
    // The sprite follows the tool selected now, which need not be the torch that is being left.
    // The numbers must agree with the ready sprites in tool_kind.
    const std::uint32_t sprite = id == 1 ? 144 : id >= 2 ? 94 : 112;
    sim::PoseRecord pose;
    if (poses != nullptr) {
        auto prepared = poses->pose(sprite);
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        pose = *prepared;
    } else {
        // Without a set of match poses the sprite is looked up in the actor itself, so the exit
        // also works for a caller that has none at hand.
        auto own = sim::lookup_pose(k, sprite);
        if (!own) return std::unexpected(actor_error_text(slot, own.error()));
        pose = *own;
    }
    pose.phase = work.controls.slots[slot].aim;
    // The restart flag is false because the queue was cleared just above. Passing true would post
    // the clear message a second time.
    KX_TRY(queue_pose(actors, slot, pose, false));
    actors.slots[slot].movement.words[W::kGroundAnglePending] = 1;
    return {};
}

std::expected<void, std::string> prepare_digging_provider(sim::ActorTable& actors, std::size_t slot,
                                                          std::uint32_t pose) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty()) return std::unexpected(slot_bounds_text());
    sim::PreparedControl copy = actors.slots[slot];
    auto record = sim::lookup_pose(copy, pose);
    // Only poses 148 and 97 are accepted, and the record must have a period other than 0. The
    // missing record is tested before its period is read; that order must stay.
    if ((pose != 148 && pose != 97) || !record || record->period == 0)
        return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("digging idle metadata")));
    if (auto r = sim::prepare_provider_phase(copy, *record); !r)
        return std::unexpected(sim::to_string(sim::MovementSessionError::bounds("digging idle provider/entry")));
    // The phase is prepared on a copy, so a failure leaves the actor in the table as it was.
    actors.slots[slot] = copy;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
