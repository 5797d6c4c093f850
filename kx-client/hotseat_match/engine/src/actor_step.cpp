// The actor step in its fixed order of phases.
#include "kx/client/hotseat_match/engine/actor_step.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/camera_regions.hpp"
#include "kx/client/hotseat_match/engine/entity_events.hpp"
#include "kx/client/hotseat_match/engine/fall_sprites.hpp"
#include "kx/client/hotseat_match/engine/packed_landscape.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using sim::MovementSessionError;
namespace sw = sim::shared_word;

// Ties a control error to the slot it came from, so that a failing tick can tell which kelbo
// stopped it.
MovementSessionError actor_error(std::size_t slot, sim::PreparedControlError error) {
    return MovementSessionError{MovementSessionError::Actor{slot, std::move(error)}};
}

// Hands the slot's messages not yet journaled to the journal and turns the
// fall-sprite requests among them into sprites. A refused hand-over leaves a
// fault label in the journal; it does not stop the step.
struct Handover {
    // A non-owning view of the tick and its host: it holds no state of its own, and how far a
    // queue has been handed over is kept in the journal's receipts.
    TickWork& work;
    ActorStepHost& host;

    void note_fault(std::string_view label) {
        // The first fault of the journal is kept. Later ones are dropped, so the label names the
        // earliest refusal.
        if (!work.journal.fault_label) work.journal.fault_label = std::string(label);
    }

    // The number of receipts the journal holds for the slot marks how much of its queue has been
    // taken: with 2 receipts and 5 messages, entries 2 to 4 are handed over. This makes repeated
    // calls harmless as long as the queue only grows. When a queue was rewritten from its
    // beginning, `from_start` drops the receipts, so that the mark is 0 and the whole queue is
    // taken again.
    void slot(sim::ActorTable& table, std::size_t s, bool from_start = false) {
        auto& control = table.slots[s];
        if (control.empty()) return;
        RequestJournal& journal = work.journal;
        const std::uint64_t count = control.message_count();
        // The count is used as the bound of the subspan below, so it must lie within the queue's
        // storage.
        KX_CHECK(count <= control.messages.size(), "actor message count beyond its queue");
        if (from_start) journal.actor_receipts[s].clear();
        const std::size_t mark = journal.actor_receipts[s].size();
        if (mark < count) {
            // Exhaustion stays set in the journal, so only the hand-over that changes it from
            // false to true notes the fault.
            const bool was_exhausted = journal.exhausted;
            take_actor_requests(journal, s,
                                std::span<const sim::MessageEntry>(control.messages).subspan(mark, count - mark));
            if (journal.exhausted && !was_exhausted) note_fault(kFallSpritePairLabel);
        }
        // Runs even when this call took no new message, since the requests are read from the
        // journal and not from the slot.
        auto sprites = host.journal_fall_sprites(work, journal, false);
        if (!sprites) {
            const auto* bounds = std::get_if<MovementSessionError::Bounds>(&sprites.error().value);
            // A refusal with a bounds detail is labelled by the bound's name, any other by the
            // general label.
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
    // Equal width and equal pixel count are the layout here. The height is not compared, so the
    // actor pass checks it separately before staged planes become an actor's terrain.
    KX_CHECK(!(staged.width != planes.width || staged.pixels.size() != planes.pixels.size()), "private terrain layout and row extent remain valid");
}

// Rest needs both velocities at zero and also no water, no further motion and no gravity acting: a
// kelbo at the top of a jump with zero velocity but gravity still acting is not at rest.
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

// Builds the view a kelbo moves against: the given landscape, its own footprint and the other
// kelbos as bodies. Unlike dry motion it passes no world bodies. The lists in `scratch` are
// refilled by each call, so a view belongs to the latest call and must be rebuilt once actors or
// landscape have changed.
std::expected<void, MovementSessionError> slot_terrain(sim::ActorTable& table, std::size_t slot,
                                                       const ActorCollision& collision, const sim::MonoMask& landscape,
                                                       ActorStepScratch& scratch, sim::MovementTerrain& view) {
    auto& control = table.slots[slot];
    const std::uint32_t saved = control.messages[0].present;
    // The first message's present word doubles as the slot's occupancy mark. Setting it to the
    // empty word keeps the kelbo from becoming its own obstacle; it is restored before the error
    // check, so a failure does not leave the slot looking empty.
    control.messages[0].present = sim::kEmptySlotWord;
    auto obstacles = sim::registry_obstacles_into(scratch.obstacles, collision.footprints, table, false, slot, {});
    control.messages[0].present = saved;
    if (!obstacles) return std::unexpected(obstacles.error());
    scratch.bodies.clear();
    for (const auto& o : scratch.obstacles) scratch.bodies.push_back(sim::registry_body(o));
    view = sim::MovementTerrain{};
    view.terrain = landscape;
    view.footprint = collision.footprints.for_class(control.movement.words[W::kFootprintClass]);
    view.bodies = scratch.bodies;
    view.class_mask = ~0u;
    // The reference point is in whole pixels. The shift rounds down, so 2.5 (0x28000) gives 2 and
    // -0.5 gives -1.
    view.reference_x = static_cast<std::int32_t>(control.movement.words[W::kX]) >> 16;
    view.reference_y = static_cast<std::int32_t>(control.movement.words[W::kY]) >> 16;
    return {};
}

bool in_rope_flight_mode(const sim::PreparedControl& c, const RopeSlot& rope) {
    return c.movement.words[W::kMode] == 120 && c.movement.words[W::kEntryFlag] != 0 && rope.weapon_record_present;
}

}  // namespace

// Moves value and weight about a fifth of the way towards the control and towards one: 0xCCCC is
// roughly 0.8 and 0x3333 roughly 0.2 in 16.16. From zero with a steady control of 0x10000, both
// become 13107 and then 23592, so value over weight already gives the control while the weight is
// still building up. The products are taken in 64 bits because a 16.16 value times the factor can
// exceed 32.
RopeSmoothing smooth_rope_control(RopeSmoothing s, std::int32_t control) {
    auto part = [](std::int32_t v, std::int64_t factor) {
        return static_cast<std::uint32_t>((static_cast<std::int64_t>(v) * factor) >> 16);
    };
    s.value = static_cast<std::int32_t>(part(s.value, 0xCCCC) + part(control, 0x3333));
    s.weight = static_cast<std::int32_t>(part(s.weight, 0xCCCC) + 0x3333u);
    return s;
}

// Judges the record from before the step, not the current one. Modes 101 to 113, 115, 129 and 130
// do not count at all, while 120, 121, 127 and 128 count as long as the kelbo was moving. Any
// other mode counts, so 114 does although both its neighbours do not.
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

// The default handles movement input alone: other command kinds and slots out of range are passed
// over, but input for an empty slot is an error. Commands are applied in the order of the span,
// and no slot is reported as restarted.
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

std::expected<DrowningOutcome, std::string> ActorStepHost::check_actor_drowning(TickWork&, sim::ActorTable& table,
                                                                                std::size_t slot) {
    // The position is cut to whole pixels before it is compared with the waterline, and y grows
    // downwards. At a waterline of 600, a y of 599.9 is still dry and 600.0 is below. This default
    // never answers `Drowning`; that outcome needs a host that overrides the check.
    const auto y = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kY]) >> 16;
    const auto waterline = static_cast<std::int32_t>(table.shared[sw::kWaterline]);
    return y >= waterline ? DrowningOutcome::BelowWaterline : DrowningOutcome::Dry;
}

std::expected<std::size_t, MovementSessionError> ActorStepHost::journal_fall_sprites(TickWork& work,
                                                                                  RequestJournal& journal,
                                                                                  bool final) {
    // The qualification is needed: the plain name would find this member function instead of the
    // free one.
    return engine::journal_fall_sprites(journal, work.state.sprites, final);
}

void ActorStepHost::count_idle_tick(TickWork& work, std::size_t slot) {
    auto& ticks = work.state.indicators[slot].idle_ticks;
    // The count stops at INT32_MAX instead of overflowing.
    if (ticks < INT32_MAX) ++ticks;
}

void ActorStepHost::update_camera_regions(TickWork& work, std::size_t slot, const sim::PreparedControl& current,
                                          const sim::PreparedControl&) {
    std::array<std::uint32_t, 6> flags{};
    // The flags of all six teams are gathered, not just that of the slot's team, because the
    // regions are updated for the match as a whole.
    for (std::size_t t = 0; t < flags.size(); ++t) flags[t] = observation_flag(work, t);
    CameraRegions& regions = work.state.camera;
    engine::update_camera_regions(regions, work.core.team_count, flags, slot, current, regions.view);
}

std::optional<RegistryEntity> ActorStepHost::find_actor_entry(TickWork& work, std::size_t slot) {
    // The range is checked before the slot is narrowed to a byte; otherwise slot 256 would look up
    // slot 0.
    if (slot >= sim::kActorSlots) return std::nullopt;
    return work.journal.registry.find_actor_entry(static_cast<std::uint8_t>(slot));
}

// Runs one tick for all kelbos on scratch tables: dry motion, then the world phase, then the actor
// pass. `work.actors` is written once, at the very end, so an error return leaves it as it was.
// Journal, context and report are written along the way and are not rolled back here; the caller
// must let a failed tick drop them. The order of slots matters, because later slots see the
// positions and the random state left by earlier ones.
std::expected<ActorStepResult, MovementSessionError> step_actors(TickWork& work, std::span<const MatchCommand> merged,
                                                                const ActorCollision& collision, ActorStepHost& host,
                                                                ActorStepScratch& scratch, ActorStepReport& report) {
    // 1. The tick counter.
    const std::uint64_t tick = work.actors.tick_counter();
    // The counter is advanced by one at the end, which would wrap to 0 from this value.
    if (tick == UINT64_MAX) return std::unexpected(MovementSessionError{MovementSessionError::TickExhausted{}});
    report = ActorStepReport{};
    ActorStepResult result;
    result.tick_before = tick;

    // 2. The working copy, with empty queues and receipts.
    sim::ActorTable& table = *scratch.working;
    copy_actor_table(work.actors, table);
    for (auto& slot : table.slots) {
        // Empty slots must be skipped: writing 0 over their present word would turn them into
        // occupied ones.
        if (slot.empty()) continue;
        for (auto& message : slot.messages) message.present = 0;
        slot.set_message_count(0);
        slot.receipt_a[sim::receipt_word::kTag] = 0;
        slot.receipt_b[sim::receipt_word::kTag] = 0;
    }
    Handover journal{work, host};

    // 3. Dry motion, every kelbo against the others.
    sim::DryMotionContext context;
    // The context is filled once before the loop, so each kelbo moves under the same pass count,
    // tick, water, gravity and wind. The pass counter is raised only after the last kelbo has
    // moved.
    context.dry_motion_passes = table.shared[sw::kDryMotionPasses];
    context.tick = tick;
    context.waterline = static_cast<std::int32_t>(table.shared[sw::kWaterline]);
    context.gravity = static_cast<std::int32_t>(table.shared[sw::kRegistryForce]);
    context.wind = static_cast<std::int32_t>(table.shared[sw::kWind]);
    // Only the low byte of the flags word is the fall damage setting, so flags of 0x0102 give 2.
    context.fall_damage = static_cast<std::uint8_t>(table.shared[sw::kMatchFlags] & 0xFFu);
    const std::span<const sim::ObstacleBody> world_bodies = host.world_bodies(work);
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if (table.slots[s].empty()) continue;
        // The kelbo is stepped as a copy while its slot in the table reads empty, both for the
        // obstacles and during the motion itself. The copy is put back on success and on failure
        // alike, and before the result is examined. Since it goes back before the next slot's
        // turn, slot 5 meets slot 2 at its new place.
        sim::PreparedControl actor = table.slots[s];
        table.slots[s].messages[0].present = sim::kEmptySlotWord;
        auto obstacles =
            sim::registry_obstacles_into(scratch.obstacles, collision.footprints, table, false, s, world_bodies);
        if (!obstacles) {
            table.slots[s] = actor;
            return std::unexpected(obstacles.error());
        }
        sim::PhysicsServices services(collision.landscape, collision.footprints, scratch.obstacles);
        context.slot = s;
        // The random state is drawn from a local copy and stored back only after a successful
        // step, which chains the draws from slot to slot. Changing the slot order would change the
        // results of the match.
        std::uint32_t random = table.shared[sw::kMatchRandom];
        auto moved = sim::step_dry_motion(actor, table, services, context, random);
        table.slots[s] = actor;
        if (!moved) return std::unexpected(actor_error(s, moved.error()));
        // Velocities given to world bodies would be lost here.
        if (!services.pending().empty() || services.overflow())
            return std::unexpected(MovementSessionError::bounds("world contact effects"));
        table.shared[sw::kMatchRandom] = random;
        journal.slot(table, s);
        ++result.dry_motion_slots;
    }
    // A second round over the slots takes whatever was queued after a slot's own hand-over;
    // messages already receipted are not taken twice.
    journal.all(table);
    table.shared[sw::kDryMotionPasses] += 1u;

    // 5. World phase on a second copy: terrain edits, physics, commands.
    {
        sim::ActorTable& world = *scratch.world;
        copy_actor_table(table, world);
        const PendingTerrain pending = host.pending_terrain(work);
        if (pending.stamps || pending.changes) {
            // Pending edits are staged before physics and commands run, and the planes are kept in
            // the context for those calls and the commit.
            auto staged = host.stage_terrain_edits(work);
            if (!staged) return std::unexpected(MovementSessionError::bounds("physical current terrain"));
            check_staged_layout(*staged, work.core.terrain);
            // The tick commits these planes; it does not stage them again.
            work.context.staged_terrain = std::move(*staged);
        }
        if (auto r = host.world_physics(work, world); !r) return std::unexpected(r.error());
        std::array<bool, sim::kActorSlots> restarted{};
        if (auto r = host.dispatch_command(work, world, merged, work.context.cpu_commands, restarted); !r)
            return std::unexpected(r.error());
        // The swap makes the world copy the working table. From here on `table` still names the
        // copy from before the world phase, so the rest of the step must go through `actors`.
        std::swap(scratch.working, scratch.world);
        // A slot that a command restarted has a new queue, so its old receipts no longer match it
        // and its messages are handed over from the start.
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) journal.slot(*scratch.working, s, restarted[s]);
    }
    sim::ActorTable& actors = *scratch.working;

    // 6. The actor pass.
    sim::MovementTerrain view;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if (actors.slots[s].empty()) continue;
        std::optional<TerrainPlanes> staged;
        {
            const auto& c = actors.slots[s];
            // Slots are grouped by eight to a team, so slot 17 belongs to team 2. The time is in
            // whole seconds, cut down: 2999 ms is reported as 2. It is noted only for bound kelbos
            // with health left whose team has no observation flag.
            if (host.observation_flag(work, s / 8) == 0 && c.binding_present != 0 && c.binding.health != 0)
                report.seconds[s] = static_cast<std::int32_t>(work.context.milliseconds / 1000);
            report.word_1115[s] = c.aux[3];
        }

        // The terrain of this actor: the match's planes, or staged ones while
        // changes are pending.
        sim::MonoMask landscape = collision.landscape;
        // Asked anew for each slot, because an earlier kelbo's visit in this same pass may have
        // left terrain changes that this one has to move against.
        const bool changes_pending = host.pending_terrain(work).changes;
        if (changes_pending) {
            auto applied = host.apply_terrain_change(work);
            if (!applied) return std::unexpected(MovementSessionError::bounds("actor current terrain"));
            if (applied->height != work.core.terrain.height)
                return std::unexpected(MovementSessionError::bounds("actor current terrain rows"));
            check_staged_layout(*applied, work.core.terrain);
            staged = std::move(*applied);
            landscape = pack_planes(*staged, scratch.staged_mask);
        }
        // The contacts receive the whole table and may change it, so they run before the view is
        // built from it.
        if (auto r = wrap_host<void>(work.context.error_slot, host.actor_footprint_contacts(work, actors, s),
                                     context_label::kActorRegistryObstacles);
            !r)
            return std::unexpected(r.error());
        if (auto t = slot_terrain(actors, s, collision, landscape, scratch, view); !t)
            return std::unexpected(t.error());
        if (auto r = host.actor_prefix(work, actors, s, view); !r) return std::unexpected(r.error());

        bool standing_still = false;
        // The host calls can empty the slot they are given, which is why this test is repeated
        // between the phases below.
        if (!actors.slots[s].empty()) {
            if (RopeSmoothing* smoothing = host.rope_smoothing(work, s);
                smoothing != nullptr && smoothing->enable_a != 0 && smoothing->enable_b != 0)
                *smoothing = smooth_rope_control(*smoothing, host.control_value(work, s));
            const auto& c = actors.slots[s];
            // Standing still needs more than rest: the continuation lock must be set and the two
            // auxiliary words clear. The result feeds both idle counts and the idle weapon
            // decision below.
            if (c.movement.words[W::kContinuationLock] != 0 && c.aux[0] == 0 && c.aux[2] == 0 && at_rest(c)) {
                report.idle_ticks[s] += 1;
                host.count_idle_tick(work, s);
                standing_still = true;
            }
        }

        // Idle weapon pose, aim and rope flight.
        RopeSlot rope{};
        bool rope_flight_mode = false;
        if (!actors.slots[s].empty()) {
            const std::uint32_t mode = actors.slots[s].movement.words[W::kMode];
            if (auto record = host.idle_weapon_decision(work, s, mode, standing_still)) {
                auto drawn = host.weapon_has_rope(work, *record)
                                 ? host.rope_idle_weapon_draw(work, actors, s, *record)
                                 : host.controls_idle_weapon_draw(work, actors, s, *record);
                if (!drawn) return std::unexpected(drawn.error());
            }
        }
        if (!actors.slots[s].empty()) {
            auto& words = actors.slots[s].movement;
            if (words.words[W::kMode] == 103) {
                sim::PoseRecord pose = sim::current_pose(words);
                const auto control = static_cast<std::uint32_t>(host.control_value(work, s));
                // In mode 103 the pose's phase follows the control value directly. A pose with a
                // rate of its own is left alone, as is one whose provider the host does not allow;
                // an unchanged value is not written again.
                if (pose.rate == 0 && control != pose.phase && host.aim_provider_allowed(work, pose.provider)) {
                    pose.phase = control;
                    sim::set_current_pose(words, pose);
                }
            }
        }
        if (!actors.slots[s].empty()) {
            const auto& c = actors.slots[s];
            rope = host.rope_slot(work, s);
            // Taken before the flight. The terrain check after the crate pickup uses this value
            // even if the flight has put the kelbo into another mode.
            rope_flight_mode = in_rope_flight_mode(c, rope);
            if (c.movement.words[W::kEntryTail] != 0 || (rope.flag == 1 && rope_flight_mode)) {
                auto flown = host.rope_flight(work, actors, s, view);
                if (!flown) return std::unexpected(flown.error());
                // A flight can set the mark but does not clear it, so a change made by an earlier
                // kelbo is kept.
                if (*flown) work.context.landscape_changed = true;
            }
        }
        if (actors.slots[s].empty()) continue;
        if (auto r = wrap_host<void>(work.context.error_slot, host.automatic_crate_pickup(work, actors, s),
                                     context_label::kAutomaticCratePickup);
            !r)
            return std::unexpected(r.error());

        // After a rope flight the terrain may have moved under the actor.
        if (rope_flight_mode && host.pending_terrain(work).changes) {
            auto mask = host.staged_terrain_mask(work);
            if (!mask) return std::unexpected(MovementSessionError::bounds("rope herd current terrain"));
            // The new mask is measured against the terrain this actor has used so far: its staged
            // planes if there are any, otherwise the match's.
            const std::uint16_t rows_in_use = staged ? staged->height : work.core.terrain.height;
            if (mask->height != rows_in_use)
                return std::unexpected(MovementSessionError::bounds("post-prefix actor terrain"));
            check_staged_layout(*mask, work.core.terrain);
            staged = std::move(*mask);
            landscape = pack_planes(*staged, scratch.staged_mask);
            // The earlier view was taken over the replaced landscape and from the place before the
            // flight.
            if (auto t = slot_terrain(actors, s, collision, landscape, scratch, view); !t)
                return std::unexpected(t.error());
        }

        bool finished = false;
        auto drowning = wrap_host<DrowningOutcome>(work.context.error_slot, host.check_actor_drowning(work, actors, s),
                                                   context_label::kWaterSynchronousModeEntry);
        if (!drowning) return std::unexpected(drowning.error());
        switch (*drowning) {
            case DrowningOutcome::Dry: {
                // False means that the kelbo's death has taken over its tick: the synchronous
                // visit and the inner step are both skipped.
                auto goes_on = host.ordinary_death(work, actors, s);
                if (!goes_on) return std::unexpected(goes_on.error());
                if (*goes_on) {
                    auto visited = host.visit_synchronous_actors(work, actors, s);
                    if (!visited) return std::unexpected(visited.error());
                    finished = *visited;
                } else {
                    finished = true;
                    // The effects of a death are shared, so the fire children are visited for the
                    // one slot that owns them and not once per dying kelbo. They get freshly
                    // staged terrain when stamps or changes are pending, otherwise a null pointer.
                    if (host.death_effects_owner(work) == s) {
                        std::optional<TerrainPlanes> death_terrain;
                        if (const PendingTerrain p = host.pending_terrain(work); p.stamps || p.changes) {
                            auto staged_edits = host.stage_terrain_edits(work);
                            if (!staged_edits)
                                return std::unexpected(MovementSessionError::bounds("ordinary death current terrain"));
                            check_staged_layout(*staged_edits, work.core.terrain);
                            death_terrain = std::move(*staged_edits);
                        }
                        if (auto r = wrap_host<void>(
                                work.context.error_slot,
                                host.visit_fire_children(work, actors, s, death_terrain ? &*death_terrain : nullptr),
                                context_label::kOrdinaryDeathSharedEffects);
                            !r)
                            return std::unexpected(r.error());
                    }
                }
                break;
            }
            case DrowningOutcome::Drowning: {
                if (auto r = host.consume_pending_ammunition(work, s); !r) return std::unexpected(r.error());
                // A drowning kelbo's control records are reset so that earlier held input and
                // choices do not carry on. The control byte survives in modes 110 and 113. The
                // inner step is skipped.
                if (SlotControlRecords* records = host.control_records(work, s)) {
                    records->held = {0, 0};
                    records->pending_pair = {4, 0, 0};
                    records->first_choice = {5, 0};
                    records->second_choice = {5, 0};
                    const std::uint32_t mode = actors.slots[s].movement.words[W::kMode];
                    if (mode != 110 && mode != 113) records->control_byte = 0;
                }
                finished = true;
                break;
            }
            case DrowningOutcome::BelowWaterline: {
                const auto& c = actors.slots[s];
                // The text shows damage the kelbo still had outstanding, and it needs the kelbo's
                // rank in the registry. A kelbo without an entry or rank therefore fails the step,
                // but only when there is damage to show.
                if (c.binding_present == 1 && c.binding.damage_total != 0) {
                    const auto entry = host.find_actor_entry(work, s);
                    const auto rank = entry ? work.journal.registry.rank(*entry) : std::nullopt;
                    if (!rank) return std::unexpected(MovementSessionError::bounds("removed damage text rank"));
                    const std::array<std::uint32_t, 2> identity{c.movement.words[W::kIdentity1],
                                                                c.movement.words[W::kIdentity2]};
                    if (auto r = wrap_host<void>(work.context.error_slot,
                                                 host.removed_damage_text(work, *rank, c.binding.damage_total, identity),
                                                 context_label::kRemovedDamageTextConstructor);
                        !r)
                        return std::unexpected(r.error());
                }
                // The slot is merely queued here and stays occupied for the rest of the pass, so
                // later slots still find it in the table. `remove_queued_actors` empties it
                // afterwards.
                work.context.removed_actors.push_back(s);
                report.removed_actors.push_back(s);
                report.actors_removed = true;
                finished = true;
                break;
            }
        }
        if (!finished && !actors.slots[s].empty()) {
            // The visits above may have moved this kelbo or others, so the view is taken again
            // just before the step that relies on it.
            if (auto t = slot_terrain(actors, s, collision, landscape, scratch, view); !t)
                return std::unexpected(t.error());
            std::uint32_t random = actors.shared[sw::kMatchRandom];
            auto stepped = sim::step_inner(actors.slots[s], view, {}, &random, true, true);
            if (!stepped) return std::unexpected(actor_error(s, stepped.error()));
            actors.shared[sw::kMatchRandom] = random;
            ++result.stepped_slots;
        }

        // The camera regions follow the kelbo from its earlier record.
        if (auto earlier = host.take_presented_actor(work, s);
            earlier && !earlier->empty() && !actors.slots[s].empty() && counts_for_camera_regions(*earlier))
            host.update_camera_regions(work, s, actors.slots[s], *earlier);
        // Finished kelbos come here too, so that messages queued by a drowning, a death or a
        // removal still reach the journal.
        journal.slot(actors, s);
    }

    // 7. Counters and the write-back.
    actors.shared[sw::kActorPasses] += 1u;
    actors.set_tick_counter(tick + 1);
    result.actor_passes = actors.shared[sw::kActorPasses];
    result.dry_motion_passes = actors.shared[sw::kDryMotionPasses];
    // The single write to the match's actors; everything before it could still fail.
    copy_actor_table(actors, work.actors);
    return result;
}

// Empties the slots queued by the actor pass. A slot queued twice fails at its second turn,
// because the first has already emptied it. The queue is cleared only when all removals succeeded.
std::expected<void, std::string> remove_queued_actors(TickWork& work) {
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
        // A default record does not read as empty by itself; this word is what marks the slot as
        // free.
        record.messages[0].present = sim::kEmptySlotWord;
    }
    work.context.removed_actors.clear();
    return {};
}

// A null host selects the object's own default. A given host is kept as a pointer and not owned,
// so it must outlive this object.
MovementTickPhases::MovementTickPhases(sim::KelboFootprints footprints, ActorStepHost* host)
    : footprints_(footprints), host_(host != nullptr ? host : &default_host_) {}

std::expected<ActorStepResult, MovementSessionError> MovementTickPhases::step_actors(
    TickWork& work, std::span<const MatchCommand> merged) {
    // The packed landscape is brought up to date with the match's terrain before the step. Changes
    // still pending at that point are not in it; the actor pass stages them per kelbo.
    const ActorCollision collision{landscape_.refresh(work.core), footprints_};
    return engine::step_actors(work, merged, collision, *host_, scratch_, report_);
}

}  // namespace kx::client::hotseat_match::engine
