// The actor step in its fixed order of phases.
#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/camera_regions.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace sw = sim::shared_word;

MovementSessionError actor_error(std::size_t slot, sim::PreparedControlError error) {
    return MovementSessionError{MovementSessionError::Actor{slot, std::move(error)}};
}

// Hands the slot's messages not yet journaled to the journal and turns the
// fall-sprite requests among them into sprites. A refused hand-over leaves a
// fault label in the journal; it does not stop the step.
struct Handover {
    TickWork& work;
    ActorStepHost& host;

    // The first label is kept, so the journal names the earliest fault and later ones do not
    // replace it.
    void note_fault(std::string_view label) {
        if (!work.journal.fault_label) work.journal.fault_label = std::string(label);
    }

    // The size of the slot's receipt list serves as the mark of what was taken already: with a
    // mark of 2 and a count of 5, messages 2 to 4 are handed over. Repeated calls are therefore
    // harmless, and a slot with nothing new goes straight to the fall sprites.
    void slot(sim::ActorTable& table, std::size_t s, bool from_start = false) {
        auto& control = table.slots[s];
        if (control.empty()) return;
        RequestJournal& journal = work.journal;
        const std::uint64_t count = control.message_count();
        KX_CHECK(count <= control.messages.size(), "actor message count beyond its queue");
        // Clearing the list puts the mark back to zero, so the whole queue is taken again from its
        // first message.
        if (from_start) journal.actor_receipts[s].clear();
        const std::size_t mark = journal.actor_receipts[s].size();
        if (mark < count) {
            // Only the call that uses up the budget notes the label; a journal that was exhausted
            // before it is not reported again.
            const bool was_exhausted = journal.exhausted;
            take_actor_requests(journal, s,
                                std::span<const sim::MessageEntry>(control.messages).subspan(mark, count - mark));
            if (journal.exhausted && !was_exhausted) note_fault(kFallSpritePairLabel);
        }
        // This runs even when no message was new. A bounds error lends its own name to the fault
        // label, and any other error gets the general one.
        auto sprites = host.journal_fall_sprites(work, journal, false);
        if (!sprites) {
            const auto* bounds = std::get_if<MovementSessionError::Bounds>(&sprites.error().value);
            note_fault(bounds != nullptr ? bounds->name : kFallSpritePairLabel);
        }
    }

    void all(sim::ActorTable& table) {
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) slot(table, s);
    }

    static constexpr std::string_view kFallSpritePairLabel = "match fall sprite request pair";
};

// Staged planes replace the match's only with the same layout.
void check_staged_layout(const TerrainPlanes& staged, const TerrainPlanes& planes) {
    expect_planes_layout(staged);
    KX_CHECK(staged.width == planes.width && staged.byte_length == planes.byte_length,
             "private terrain layout and row extent remain valid");
}

bool at_rest(const sim::PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[W::kVy] == 0 && w[W::kVx] == 0 && w[W::kInWater] == 0 && w[W::kFurtherMotion] == 0 &&
           w[W::kGravityActing] == 0;
}

// The movement view of one slot over the others, with the slot reading empty
// while its obstacles are taken.
struct SlotTerrain {
    sim::MovementTerrain view;
};

// Builds the view from the table as it stands now, refilling the shared obstacle and body lists on
// each call. A view must be taken again once a slot has moved or the landscape has been replaced.
[[nodiscard]] std::expected<void, MovementSessionError> slot_terrain(sim::ActorTable& table, std::size_t slot,
                                                                     const ActorCollision& collision,
                                                                     const sim::MonoMask& landscape,
                                                                     ActorStepScratch& scratch,
                                                                     sim::MovementTerrain& view) {
    auto& control = table.slots[slot];
    const std::uint32_t saved = control.messages[0].present;
    control.messages[0].present = sim::kEmptySlotWord;
    auto obstacles = sim::registry_obstacles_into(scratch.obstacles, collision.footprints, table, false, slot, {});
    // The saved word goes back before the error is looked at, so the slot reads occupied again on
    // both ways out.
    control.messages[0].present = saved;
    if (!obstacles) return std::unexpected(obstacles.error());
    scratch.bodies.clear();
    for (const auto& o : scratch.obstacles) scratch.bodies.push_back(sim::registry_body(o));
    view = sim::MovementTerrain{};
    view.terrain = landscape;
    view.footprint = collision.footprints.for_class(control.movement.words[W::kFootprintClass]);
    view.bodies = scratch.bodies;
    view.class_mask = ~0u;
    // Positions are 16.16 fixed point and the view wants whole units. The signed shift rounds
    // down: 0x00038000 (3.5) gives 3, and 0xFFFF8000 (-0.5) gives -1.
    view.reference_x = static_cast<std::int32_t>(control.movement.words[W::kX]) >> 16;
    view.reference_y = static_cast<std::int32_t>(control.movement.words[W::kY]) >> 16;
    return {};
}

bool in_rope_flight_mode(const sim::PreparedControl& c, const RopeSlot& rope) {
    return c.movement.words[W::kMode] == 120 && c.movement.words[W::kEntryFlag] != 0 && rope.weapon_record_present;
}

}  // namespace

RopeSmoothing smooth_rope_control(RopeSmoothing s, std::int32_t control) {
    auto part = [](std::int32_t v, std::int64_t factor) {
        // The product is taken in 64 bits because a full 32-bit value times the factor does not
        // fit in 32. The unsigned results let the sums wrap without signed overflow.
        return static_cast<std::uint32_t>((static_cast<std::int64_t>(v) * factor) >> 16);
    };
    s.value = static_cast<std::int32_t>(part(s.value, 0xCCCC) + part(control, 0x3333));
    s.weight = static_cast<std::int32_t>(part(s.weight, 0xCCCC) + 0x3333u);
    return s;
}

// Decides by the earlier record, not the current one. Mode 110 never counts, mode 120 counts only
// while something in the record still moves, and a mode in neither list, such as 114, counts even
// at rest.
bool counts_for_camera_regions(const sim::PreparedControl& earlier) {
    const std::uint32_t mode = earlier.movement.words[W::kMode];
    if ((mode >= 101 && mode <= 113) || mode == 115 || mode == 129 || mode == 130) return false;
    if ((mode == 120 || mode == 121 || mode == 127 || mode == 128) && at_rest(earlier)) return false;
    return true;
}

std::expected<void, MovementSessionError> ActorStepHost::actor_prefix(TickWork&, sim::ActorTable& table,
                                                                      std::size_t slot,
                                                                      const sim::MovementTerrain& terrain) {
    if (auto r = sim::advance_match_prefix(table.slots[slot], terrain); !r)
        return std::unexpected(actor_error(slot, r.error()));
    return {};
}

// Applies movement inputs in the order of the merged list, so several inputs for one slot build on
// each other. Other kinds and slots out of range are passed over, but an input for an empty slot
// fails the step. The restart flags stay as the caller set them.
std::expected<void, MovementSessionError> ActorStepHost::dispatch_command(TickWork&, sim::ActorTable& table,
                                                                          std::span<const MatchCommand> commands,
                                                                          std::size_t,
                                                                          std::array<bool, sim::kActorSlots>&) {
    for (const MatchCommand& command : commands) {
        if (command.kind != kMovementInputCommand || command.slot >= sim::kActorSlots) continue;
        auto& control = table.slots[command.slot];
        if (control.empty()) return std::unexpected(MovementSessionError::bounds("match actor slot"));
        if (auto r = sim::apply_input(control, command.payload[0]); !r)
            return std::unexpected(actor_error(command.slot, r.error()));
    }
    return {};
}

// Compares whole units, and standing exactly at the waterline counts as below it: a y word of
// 0x00640000 is 100, which a waterline of 100 already catches. This version never answers
// Drowning.
std::expected<DrowningOutcome, std::string> ActorStepHost::check_actor_drowning(TickWork&, sim::ActorTable& table,
                                                                                std::size_t slot) {
    const auto y = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kY]) >> 16;
    const auto waterline = static_cast<std::int32_t>(table.shared[sw::kWaterline]);
    return y >= waterline ? DrowningOutcome::BelowWaterline : DrowningOutcome::Dry;
}

std::expected<std::size_t, MovementSessionError> ActorStepHost::journal_fall_sprites(TickWork& work,
                                                                                     RequestJournal& journal,
                                                                                     bool final) {
    return engine::journal_fall_sprites(journal, work.state.sprites, final);
}

void ActorStepHost::count_idle_tick(TickWork& work, std::size_t slot) {
    auto& ticks = work.state.indicators[slot].idle_ticks;
    // The counter stops at its maximum, since one more increment would be signed overflow.
    if (ticks < INT32_MAX) ++ticks;
}

void ActorStepHost::reset_control_records(TickWork& work, std::size_t slot, std::uint32_t mode) {
    // Modes 110 and 113 keep their control byte; in every other mode it is zeroed.
    if (mode != 110 && mode != 113) work.controls.slots[slot].control_byte = 0;
}

void ActorStepHost::update_camera_regions(TickWork& work, std::size_t slot, const sim::PreparedControl& current,
                                          const sim::PreparedControl&) {
    std::array<std::uint32_t, 6> flags{};
    for (std::size_t t = 0; t < flags.size(); ++t) flags[t] = observation_flag(work, t);
    CameraRegions& regions = work.state.camera;
    engine::update_camera_regions(regions, work.core.team_count, flags, slot, current, regions.view);
}

std::optional<RegistryEntity> ActorStepHost::find_actor_entry(TickWork& work, std::size_t slot) {
    // The range is tested before the narrowing, which would otherwise turn slot 256 into slot 0.
    if (slot >= sim::kActorSlots) return std::nullopt;
    return work.journal.registry.find_actor_entry(static_cast<std::uint8_t>(slot));
}

namespace {

// The terrain one actor's visit works on: the match's planes, or staged ones
// while changes are pending.
struct ActorTerrain {
    std::optional<TerrainPlanes> staged;
    sim::MonoMask landscape;
};

// One call of the actor step, phase by phase. Everything it changes before
// the write-back is its working copies and the journal.
class ActorStep {
public:
    ActorStep(TickWork& work, std::span<const MatchCommand> merged, const ActorCollision& collision,
              ActorStepHost& host, ActorStepScratch& scratch, ActorStepReport& report)
        : work_(work),
          merged_(merged),
          collision_(collision),
          host_(host),
          scratch_(scratch),
          report_(report),
          journal_{work, host} {}

    // Each phase returns at its first error, so the write-back is reached only when all three
    // succeeded and a failed step leaves the match's actor table to its old state. The report is
    // reset at the start and may be partly filled after a failure.
    [[nodiscard]] std::expected<ActorStepResult, MovementSessionError> run() {
        const std::uint64_t tick = work_.actors.tick_counter();
        // The last tick value is refused because the write-back stores tick + 1, which would wrap
        // to zero. The test comes before the report is reset, so the caller's report is untouched
        // in this case.
        if (tick == UINT64_MAX) return std::unexpected(MovementSessionError{MovementSessionError::TickExhausted{}});
        report_ = ActorStepReport{};
        result_.tick_before = tick;
        make_working_copy();
        KX_TRY(dry_motion_pass(tick));
        KX_TRY(world_phase());
        KX_TRY(actor_pass());
        write_back(tick);
        return result_;
    }

private:
    // The working copy, with empty queues and receipts.
    void make_working_copy() { copy_actor_slots_clearing_queues(work_.actors, *scratch_.working); }

    // Dry motion, every kelbo against the others.
    [[nodiscard]] std::expected<void, MovementSessionError> dry_motion_pass(std::uint64_t tick) {
        sim::ActorTable& table = *scratch_.working;
        sim::DryMotionContext context;
        // Read once before the loop and raised only after it, so every slot of this pass sees the
        // same pass number.
        context.dry_motion_passes = table.shared[sw::kDryMotionPasses];
        context.tick = tick;
        context.waterline = static_cast<std::int32_t>(table.shared[sw::kWaterline]);
        context.gravity = static_cast<std::int32_t>(table.shared[sw::kRegistryForce]);
        context.wind = static_cast<std::int32_t>(table.shared[sw::kWind]);
        // Only the low eight bits carry the fall damage: flags of 0x0132 give 0x32, which is 50.
        context.fall_damage = static_cast<std::uint8_t>(table.shared[sw::kMatchFlags] & 0xFFu);
        const std::span<const sim::ObstacleBody> world_bodies = host_.world_bodies(work_);
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            if (table.slots[s].empty()) continue;
            sim::PreparedControl actor = table.slots[s];
            // The kelbo moves as a local copy while its slot reads empty, which keeps it from
            // being an obstacle to itself. The copy must return to the slot on every way out, or
            // the kelbo would vanish from the table.
            table.slots[s].messages[0].present = sim::kEmptySlotWord;
            auto obstacles =
                sim::registry_obstacles_into(scratch_.obstacles, collision_.footprints, table, false, s, world_bodies);
            if (!obstacles) {
                table.slots[s] = actor;
                return std::unexpected(obstacles.error());
            }
            sim::PhysicsServices services(collision_.landscape, collision_.footprints, scratch_.obstacles);
            context.slot = s;
            const auto coefficients = host_.rope_swing_coefficients(work_, s);
            // Both coefficients are assigned for every slot, because the context is shared by the
            // whole loop and a slot without a rope swing would otherwise inherit those of the slot
            // before it.
            context.attached_c0 = coefficients ? std::optional(coefficients->first) : std::nullopt;
            context.attached_c8 = coefficients ? std::optional(coefficients->second) : std::nullopt;
            // One random state runs through all slots, each going on where the last one stopped.
            // The visiting order is therefore part of the result, and changing it changes the
            // outcome of the match.
            std::uint32_t random = table.shared[sw::kMatchRandom];
            auto moved = sim::step_dry_motion(actor, table, services, context, random);
            table.slots[s] = actor;
            if (!moved) return std::unexpected(actor_error(s, moved.error()));
            // Velocities given to world bodies wait for the body physics step;
            // a world body's obstacle index is its projectile slot.
            if (services.overflow()) return std::unexpected(MovementSessionError::bounds("world contact effects"));
            std::vector<PendingBodyVelocity>& pending = work_.context.pending_body_velocities;
            for (const sim::PendingVelocity& v : services.pending()) {
                // The limit covers the whole pending list, including the entries of earlier slots,
                // and not just what this kelbo adds.
                if (pending.size() >= kMaxPendingBodyVelocities)
                    return std::unexpected(MovementSessionError::bounds("world contact effects"));
                pending.push_back(PendingBodyVelocity{v.identity, v.vx, v.vy});
            }
            table.shared[sw::kMatchRandom] = random;
            journal_.slot(table, s);
            ++result_.dry_motion_slots;
        }
        // A second round picks up messages that reached a slot after its own hand-over, for
        // example while a later slot moved. Slots with nothing new add no requests.
        journal_.all(table);
        table.shared[sw::kDryMotionPasses] += 1u;
        return {};
    }

    // World phase: terrain edits, physics, commands, on the working copy. A
    // failure fails the whole step, whose working copy nothing reads again
    // (the next step takes a new one), so the phase needs no copy of its own.
    [[nodiscard]] std::expected<void, MovementSessionError> world_phase() {
        sim::ActorTable& world = *scratch_.working;
        const PendingTerrain pending = host_.pending_terrain(work_);
        if (pending.stamps || pending.changes) {
            auto staged = host_.stage_terrain_edits(work_);
            if (!staged) return std::unexpected(MovementSessionError::bounds("physical current terrain"));
            check_staged_layout(*staged, work_.core.terrain);
            // The tick commits these planes; it does not stage them again.
            work_.context.staged_terrain = std::move(*staged);
        }
        KX_TRY(host_.world_physics(work_, world));
        // The command dispatcher sets a slot's flag when that slot's queue has to be taken from
        // its beginning, and the hand-over below then forgets its old mark.
        std::array<bool, sim::kActorSlots> restarted{};
        KX_TRY(host_.dispatch_command(work_, world, merged_, work_.context.cpu_commands, restarted));
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) journal_.slot(world, s, restarted[s]);
        return {};
    }

    // The actor pass: each slot occupied when its turn comes, in slot order.
    [[nodiscard]] std::expected<void, MovementSessionError> actor_pass() {
        sim::ActorTable& actors = *scratch_.working;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            if (actors.slots[s].empty()) continue;
            KX_TRY(visit_actor(actors, s));
            // The hand-over happens before the next visit, so requests enter the journal in slot
            // order. A slot that its own visit emptied is passed over inside the call.
            journal_.slot(actors, s);
        }
        return {};
    }

    // Takes one kelbo through its tick: terrain and obstacles, prefix, idle and aim handling, rope
    // flight, drowning or death, movement, camera. Host calls receive the whole table and may
    // empty the slot, which is why occupancy is tested again between the phases.
    [[nodiscard]] std::expected<void, MovementSessionError> visit_actor(sim::ActorTable& actors, std::size_t s) {
        observe_slot(actors, s);
        ActorTerrain terrain{std::nullopt, collision_.landscape};
        KX_TRY(actor_terrain(terrain));
        KX_TRY(wrap_host<void>(work_.context.error_slot, host_.actor_footprint_contacts(work_, actors, s),
                               context_label::kActorRegistryObstacles));
        KX_TRY(slot_terrain(actors, s, collision_, terrain.landscape, scratch_, view_));
        KX_TRY(host_.actor_prefix(work_, actors, s, view_));
        const bool standing_still = smooth_and_count_idle(actors, s);
        KX_TRY(idle_weapon_pose(actors, s, standing_still));
        aim_word(actors, s);
        auto rope_flight_mode = rope_flight(actors, s);
        if (!rope_flight_mode) return std::unexpected(rope_flight_mode.error());
        // A slot emptied by now ends its visit here, without pickup, drowning check or camera
        // update.
        if (actors.slots[s].empty()) return {};
        KX_TRY(wrap_host<void>(work_.context.error_slot, host_.automatic_crate_pickup(work_, actors, s),
                               context_label::kAutomaticCratePickup));
        if (*rope_flight_mode) KX_TRY(post_prefix_terrain(actors, s, terrain));
        auto finished = drowning_check(actors, s);
        if (!finished) return std::unexpected(finished.error());
        // A finished kelbo skips its movement but still reaches the camera update below.
        if (!*finished && !actors.slots[s].empty()) KX_TRY(movement_step(actors, s, terrain));
        camera_regions(actors, s);
        return {};
    }

    // Per-slot observations: the seconds of a living, unobserved kelbo and
    // word 1115 of every slot.
    void observe_slot(const sim::ActorTable& actors, std::size_t s) {
        const auto& c = actors.slots[s];
        // One observation flag covers eight slots: slots 0 to 7 ask for flag 0 and slots 8 to 15
        // for flag 1. Whole seconds are stored, so 12999 milliseconds give 12, and a slot that
        // fails the test keeps the value from the report's reset.
        if (host_.observation_flag(work_, s / 8) == 0 && c.binding_present != 0 && c.binding.health != 0)
            report_.seconds[s] = static_cast<std::int32_t>(work_.context.milliseconds / 1000);
        report_.word_1115[s] = c.aux[3];
    }

    // The terrain of this actor: staged planes while changes are pending.
    [[nodiscard]] std::expected<void, MovementSessionError> actor_terrain(ActorTerrain& terrain) {
        // With no change pending the terrain stays as the caller set it up, on the match's
        // landscape.
        if (!host_.pending_terrain(work_).changes) return {};
        auto applied = host_.apply_terrain_change(work_);
        if (!applied) return std::unexpected(MovementSessionError::bounds("actor current terrain"));
        // The layout check does not look at the height, so a different row count is caught here
        // and returned as an error.
        if (applied->height != work_.core.terrain.height)
            return std::unexpected(MovementSessionError::bounds("actor current terrain rows"));
        check_staged_layout(*applied, work_.core.terrain);
        terrain.staged = std::move(*applied);
        terrain.landscape = terrain.staged->mask();
        return {};
    }

    // The rope host's control smoothing, and the idle count of a kelbo that
    // stands still; returns whether it does.
    bool smooth_and_count_idle(const sim::ActorTable& actors, std::size_t s) {
        if (actors.slots[s].empty()) return false;
        // Smoothing comes before the rest test, so it also runs for a kelbo that is moving. It
        // needs a smoothing record with both enable words set.
        if (RopeSmoothing* smoothing = host_.rope_smoothing(work_, s);
            smoothing != nullptr && smoothing->enable_a != 0 && smoothing->enable_b != 0)
            *smoothing = smooth_rope_control(*smoothing, host_.control_value(work_, s));
        const auto& c = actors.slots[s];
        // Standing still takes a set continuation lock and two clear auxiliary words besides the
        // rest test. A kelbo without motion but with the lock clear does not count as idle.
        if (c.movement.words[W::kContinuationLock] == 0 || c.aux[0] != 0 || c.aux[2] != 0 || !at_rest(c)) return false;
        // The report counts this step only, while the host's count runs on from tick to tick.
        report_.idle_ticks[s] += 1;
        host_.count_idle_tick(work_, s);
        return true;
    }

    [[nodiscard]] std::expected<void, MovementSessionError> idle_weapon_pose(sim::ActorTable& actors, std::size_t s,
                                                                             bool standing_still) {
        if (actors.slots[s].empty()) return {};
        const std::uint32_t mode = actors.slots[s].movement.words[W::kMode];
        // The host is asked even when the kelbo is not standing still, and decides from the mode
        // and that flag together. No record means no draw, which is a success.
        const auto record = host_.idle_weapon_decision(work_, s, mode, standing_still);
        if (!record) return {};
        return host_.weapon_has_rope(work_, *record) ? host_.rope_idle_weapon_draw(work_, actors, s, *record)
                                                     : host_.controls_idle_weapon_draw(work_, actors, s, *record);
    }

    // The aim word: a still pose in mode 103 takes the slot's control value
    // as its phase.
    void aim_word(sim::ActorTable& actors, std::size_t s) {
        if (actors.slots[s].empty()) return;
        auto& words = actors.slots[s].movement;
        if (words.words[W::kMode] != 103) return;
        sim::PoseRecord pose = sim::current_pose(words);
        const std::int32_t control = host_.control_value(work_, s);
        // The pose is written only when its rate is zero, the phase really differs and the host
        // allows this provider the new value. The comparison is made on the unsigned word, so a
        // control of -1 matches a phase of 0xFFFFFFFF.
        if (pose.rate == 0 && static_cast<std::uint32_t>(control) != pose.phase &&
            host_.aim_provider_allowed(work_, pose.provider, control)) {
            pose.phase = static_cast<std::uint32_t>(control);
            sim::set_current_pose(words, pose);
        }
    }

    // Returns whether the kelbo is in the rope's flight mode, which decides
    // the post-prefix terrain.
    [[nodiscard]] std::expected<bool, MovementSessionError> rope_flight(sim::ActorTable& actors, std::size_t s) {
        if (actors.slots[s].empty()) return false;
        const auto& c = actors.slots[s];
        const RopeSlot rope = host_.rope_slot(work_, actors, s);
        // The mode is read before the flight, which may change the record, so the answer describes
        // the kelbo as it entered this phase.
        const bool flight_mode = in_rope_flight_mode(c, rope);
        // A nonzero entry tail is enough on its own. Without it the rope flag must be 1 and the
        // kelbo in flight mode.
        if (c.movement.words[W::kEntryTail] != 0 || (rope.flag == 1 && flight_mode)) {
            auto flown = host_.rope_flight(work_, actors, s, view_);
            if (!flown) return std::unexpected(flown.error());
            // The mark is only ever raised here, so a later flight that changes nothing does not
            // take back an earlier one.
            if (*flown) work_.context.landscape_changed = true;
        }
        return flight_mode;
    }

    // After a rope flight the terrain may have moved under the actor.
    [[nodiscard]] std::expected<void, MovementSessionError> post_prefix_terrain(sim::ActorTable& actors, std::size_t s,
                                                                                ActorTerrain& terrain) {
        if (!host_.pending_terrain(work_).changes) return {};
        auto mask = host_.staged_terrain_mask(work_);
        if (!mask) return std::unexpected(MovementSessionError::bounds("rope herd current terrain"));
        // The new mask is measured against the planes this visit already works on, which are the
        // staged ones if there are any and the match's otherwise.
        const std::uint16_t rows_in_use = terrain.staged ? terrain.staged->height : work_.core.terrain.height;
        if (mask->height != rows_in_use)
            return std::unexpected(MovementSessionError::bounds("post-prefix actor terrain"));
        check_staged_layout(*mask, work_.core.terrain);
        terrain.staged = std::move(*mask);
        terrain.landscape = terrain.staged->mask();
        // The old view was built on the replaced landscape, and the drowning and death phases read
        // the view next.
        return slot_terrain(actors, s, collision_, terrain.landscape, scratch_, view_);
    }

    // The drowning check and its outcome; returns whether the slot is
    // finished for this tick.
    [[nodiscard]] std::expected<bool, MovementSessionError> drowning_check(sim::ActorTable& actors, std::size_t s) {
        auto drowning =
            wrap_host<DrowningOutcome>(work_.context.error_slot, host_.check_actor_drowning(work_, actors, s),
                                       context_label::kWaterSynchronousModeEntry);
        if (!drowning) return std::unexpected(drowning.error());
        switch (*drowning) {
            case DrowningOutcome::Dry: return dry_actor(actors, s);
            case DrowningOutcome::Drowning: KX_TRY(drowning_actor(actors, s)); return true;
            case DrowningOutcome::BelowWaterline: KX_TRY(removed_actor(actors, s)); return true;
        }
        KX_UNREACHABLE("drowning outcome out of range");
    }

    // A dry kelbo goes on to the synchronous visits, or dies; the death
    // effects owner visits the fire children of its entry.
    [[nodiscard]] std::expected<bool, MovementSessionError> dry_actor(sim::ActorTable& actors, std::size_t s) {
        auto goes_on = host_.ordinary_death(work_, actors, s, view_);
        if (!goes_on) return std::unexpected(goes_on.error());
        // For a kelbo that lives on, the synchronous visits decide whether its tick is finished. A
        // dead one is finished in any case.
        if (*goes_on) return host_.visit_synchronous_actors(work_, actors, s, view_);
        // Only the slot that owns the death effects visits the fire children; for any other slot
        // the death is complete here.
        if (host_.death_effects_owner(work_) != s) return true;
        // These planes live only for the call below and are not put into the tick's context,
        // unlike those of the world phase. With nothing pending the host receives a null pointer.
        std::optional<TerrainPlanes> death_terrain;
        if (const PendingTerrain p = host_.pending_terrain(work_); p.stamps || p.changes) {
            auto staged_edits = host_.stage_terrain_edits(work_);
            if (!staged_edits) return std::unexpected(MovementSessionError::bounds("ordinary death current terrain"));
            check_staged_layout(*staged_edits, work_.core.terrain);
            death_terrain = std::move(*staged_edits);
        }
        KX_TRY(wrap_host<void>(work_.context.error_slot,
                               host_.visit_fire_children(work_, actors, s, death_terrain ? &*death_terrain : nullptr),
                               context_label::kOrdinaryDeathSharedEffects));
        return true;
    }

    // A drowning kelbo settles its ammunition and resets its control records.
    [[nodiscard]] std::expected<void, MovementSessionError> drowning_actor(const sim::ActorTable& actors,
                                                                           std::size_t s) {
        // Ammunition is settled first, so a failure there returns with the control records still
        // as they were.
        KX_TRY(host_.consume_pending_ammunition(work_, s));
        host_.reset_control_records(work_, s, actors.slots[s].movement.words[W::kMode]);
        return {};
    }

    // A kelbo below the waterline leaves its damage text and is queued for
    // removal.
    [[nodiscard]] std::expected<void, MovementSessionError> removed_actor(const sim::ActorTable& actors,
                                                                          std::size_t s) {
        const auto& c = actors.slots[s];
        if (c.binding_present == 1 && c.binding.damage_total != 0) {
            const auto entry = host_.find_actor_entry(work_, s);
            const auto rank = entry ? work_.journal.registry.rank(*entry) : std::nullopt;
            // The damage text is placed by the rank of the kelbo's registry entry. Without an
            // entry or a rank the step fails, and the slot is not queued.
            if (!rank) return std::unexpected(MovementSessionError::bounds("removed damage text rank"));
            const std::array<std::uint32_t, 2> identity{c.movement.words[W::kIdentity1],
                                                        c.movement.words[W::kIdentity2]};
            KX_TRY(wrap_host<void>(work_.context.error_slot,
                                   host_.removed_damage_text(work_, *rank, c.binding.damage_total, identity),
                                   context_label::kRemovedDamageTextConstructor));
        }
        // The slot is only noted here and stays occupied for the rest of the step, so later kelbos
        // can still meet it as an obstacle. remove_queued_actors works through the context's list,
        // and the report keeps its own copy.
        work_.context.removed_actors.push_back(s);
        report_.removed_actors.push_back(s);
        report_.actors_removed = true;
        return {};
    }

    // The kelbo's own movement step.
    [[nodiscard]] std::expected<void, MovementSessionError> movement_step(sim::ActorTable& actors, std::size_t s,
                                                                          const ActorTerrain& terrain) {
        // The view is taken again because the host calls since the last one may have moved other
        // kelbos.
        KX_TRY(slot_terrain(actors, s, collision_, terrain.landscape, scratch_, view_));
        // This goes on from the random state that the dry motion pass and earlier slots left. It
        // is stored back only when the step succeeded.
        std::uint32_t random = actors.shared[sw::kMatchRandom];
        auto stepped = sim::step_inner(actors.slots[s], view_, {}, &random, true, true);
        if (!stepped) return std::unexpected(actor_error(s, stepped.error()));
        actors.shared[sw::kMatchRandom] = random;
        ++result_.stepped_slots;
        return {};
    }

    // The camera regions follow the kelbo from its earlier record.
    void camera_regions(const sim::ActorTable& actors, std::size_t s) {
        // The earlier record is asked for before any test, so the request reaches the host even
        // when no update follows. The update needs both records occupied and an earlier mode that
        // counts.
        if (auto earlier = host_.take_presented_actor(work_, s);
            earlier && !earlier->empty() && !actors.slots[s].empty() && counts_for_camera_regions(*earlier))
            host_.update_camera_regions(work_, s, actors.slots[s], *earlier);
    }

    // Counters and the write-back.
    void write_back(std::uint64_t tick) {
        sim::ActorTable& actors = *scratch_.working;
        actors.shared[sw::kActorPasses] += 1u;
        actors.set_tick_counter(tick + 1);
        result_.actor_passes = actors.shared[sw::kActorPasses];
        result_.dry_motion_passes = actors.shared[sw::kDryMotionPasses];
        copy_actor_slots_in_use(actors, work_.actors);
    }

    TickWork& work_;
    std::span<const MatchCommand> merged_;
    const ActorCollision& collision_;
    ActorStepHost& host_;
    ActorStepScratch& scratch_;
    ActorStepReport& report_;
    Handover journal_;
    ActorStepResult result_;
    // Shared by the phases of one visit: the prefix, rope flight, death and synchronous visits
    // read what slot_terrain last put here. It must be filled anew for each slot before any of
    // them runs.
    sim::MovementTerrain view_;
};

}  // namespace

// A fresh object serves each call, so no counts carry over from one step to the next. The scratch
// must already hold a working table, because the first phase copies into it.
[[nodiscard]] std::expected<ActorStepResult, MovementSessionError> step_actors(
    TickWork& work, std::span<const MatchCommand> merged, const ActorCollision& collision, ActorStepHost& host,
    ActorStepScratch& scratch, ActorStepReport& report) {
    return ActorStep{work, merged, collision, host, scratch, report}.run();
}

// Clears the queued slots in the match's own table, so it has to run after the step has written
// its working copy back. A slot queued twice fails on the second turn, since the first has already
// emptied it.
[[nodiscard]] std::expected<void, std::string> remove_queued_actors(TickWork& work) {
    RequestJournal& journal = work.journal;
    for (const std::size_t slot : work.context.removed_actors) {
        // A failure fails the tick, which drops the journal: checking the slot
        // first changes nothing that survives.
        if (slot >= sim::kActorSlots || work.actors.slots[slot].empty())
            return std::unexpected(to_string(MovementSessionError::bounds("match actor slot")));
        // The physical identity is recorded for the registry and the draw
        // tasks even when it was not registered.
        if (auto removed = remove_physical_task(journal, RegistryEntity::actor(static_cast<std::uint8_t>(slot)));
            !removed)
            return removed;
        auto& record = work.actors.slots[slot];
        record = sim::PreparedControl{};
        // The empty mark is set after the record is replaced, because the assignment would
        // overwrite it.
        record.messages[0].present = sim::kEmptySlotWord;
        work.state.actor_steps.forget_death(slot);
    }
    // The queue is emptied only when every removal succeeded.
    work.context.removed_actors.clear();
    return {};
}

// Without a host the built-in one is used. A given host is kept by pointer and must outlive this
// object.
MovementTickPhases::MovementTickPhases(sim::KelboFootprints footprints, ActorStepHost* host)
    : footprints_(footprints), host_(host != nullptr ? host : &default_host_) {}

std::expected<ActorStepResult, MovementSessionError> MovementTickPhases::step_actors(
    TickWork& work, std::span<const MatchCommand> merged) {
    expect_planes_layout(work.core.terrain);
    const ActorCollision collision{work.core.terrain.mask(), footprints_};
    work.context.borrowed_collision = work.core.landscape_revision;
    // The footprint pointer is lent for the duration of the step only and is taken back on success
    // and failure alike, so nothing can use it between ticks.
    work.context.kelbo_footprint = &footprints_.by_class[0];
    auto stepped = engine::step_actors(work, merged, collision, *host_, scratch_, report_);
    work.context.kelbo_footprint = nullptr;
    return stepped;
}

}  // namespace kx::client::hotseat_match::engine
