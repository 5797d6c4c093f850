// The environment base event, step by step on working copies.
#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;

// One nonzero word, whether a speed or a flag, is enough to keep a kelbo from counting as idle in
// ease_indicators.
bool kelbo_at_rest(const sim::PreparedControl& c) {
    const auto& w = c.movement.words;
    return w[Words::kVy] == 0 && w[Words::kVx] == 0 && w[Words::kInWater] == 0 && w[Words::kFurtherMotion] == 0 &&
           w[Words::kGravityActing] == 0;
}

[[nodiscard]] std::expected<void, std::string> emit_pending_scene_child(EnvironmentWork& work,
                                                                        const EmissionRequest& request) {
    // Any other kind is a success that emits nothing, so a caller without a pending emission needs
    // no special case.
    if (request.kind != 1) return {};
    const auto waterline = static_cast<std::int32_t>(work.actors.shared[sim::shared_word::kWaterline]);
    SceneEmission emission;
    emission.x = request.x;
    // The request supplies only x; the height is the waterline moved into the upper 16 bits, so
    // 300 becomes 19660800. The shift is done on an unsigned value so that a negative waterline is
    // handled too.
    emission.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(waterline) << 16);
    emission.word_a = request.word_a;
    emission.word_b = request.word_b;
    emission.kind = 1;
    return emit_scene_child(work.scene_tasks(), emission, waterline, work.journal);
}

// Eases every occupied slot's indicator, asks for idle cues and returns the
// slots that qualified for the ready mask.
[[nodiscard]] std::expected<std::uint64_t, std::string> ease_indicators(EnvironmentWork& work, bool cues_allowed,
                                                                        bool cue_choice, EnvironmentHost& host) {
    // Chosen once, so all slots that qualify in this pass ask for the same cue.
    const std::uint32_t cue = cue_choice ? 8 : 20;
    std::uint64_t qualified = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const auto& kelbo = work.actors.slots[s];
        if (kelbo.empty()) continue;
        // Fetched through the accessor, which saves the old indicators for an undo before the
        // first write. When every slot is empty it is not called, and nothing is copied.
        IdleIndicator& indicator = work.indicators()[s];
        // Eased before the idle test, for idle and busy kelbos alike, so the test sees the values
        // of this step.
        for (std::size_t i = 0; i < 2; ++i)
            indicator.values[i] = ease_indicator(indicator.values[i], indicator.targets[i]);
        const SlotControls& controls = work.core.controls.slots[s];
        // A slot qualifies when it is marked, has no event or control work waiting, rests, has
        // more than 249 idle ticks and has at least one value at exactly 0.
        const bool idle = controls.mark != 0 && controls.pending_event == 0 && !host.control_work_pending(work, s) &&
                          kelbo_at_rest(kelbo) && indicator.idle_ticks > 249 &&
                          (indicator.values[0] == 0 || indicator.values[1] == 0);
        if (!idle) continue;
        // Sends both values upward again. The next pass lifts a 0 to 3276, so the slot stops
        // qualifying until a value has come back to 0.
        indicator.targets = {65536, 65536};
        // Bit s stands for slot s, which requires kActorSlots to be at most 64. The bit is set
        // even when cues are not allowed, because the ready mask depends on it.
        qualified |= std::uint64_t{1} << s;
        if (cues_allowed) {
            // Whatever the push reports, the caller receives the budget error text.
            if (auto r = push_detached_request(work.journal, s, {kIdleCueRequest, cue, 8, 1}); !r)
                return std::unexpected(to_string(sim::MovementSessionError::bounds("match detached request budget")));
        }
    }
    return qualified;
}

// Narrows the qualified slots to those that could fire, so its result is always a subset of
// `qualified`.
std::uint64_t ready_mask(const EnvironmentWork& work, std::uint64_t qualified, EnvironmentHost& host) {
    std::uint64_t mask = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if ((qualified >> s & 1u) == 0) continue;
        const std::int32_t weapon = work.core.controls.slots[s].selected_weapon;
        // A negative number means that no weapon is selected and counts as ready without asking
        // the host. When the host has no answer for a weapon, the slot is not ready.
        const bool ready = weapon < 0 || host.weapon_ready(work, s, weapon).value_or(false);
        if (ready) mask |= std::uint64_t{1} << s;
    }
    return mask;
}

// Steps 2 to 8 on the work; the caller commits or puts back.
[[nodiscard]] std::expected<void, std::string> run_environment_steps(EnvironmentWork& work,
                                                                     const EmissionRequest& emission, bool cues_allowed,
                                                                     bool cue_choice, EnvironmentHost& host) {
    // Read-only on purpose: writes go through the accessors of `work`, which save the old part for
    // the undo first.
    const MatchState& state = work.state;
    // 2. Fire children; 3. the pending emission and the scene tasks (none
    // to attach leave the tree as it is).
    KX_TRY(host.visit_fire_children(work));
    KX_TRY(emit_pending_scene_child(work, emission));
    // Both calls above are given the journal, so its task events can be attached only after them.
    // Skipping an empty list also spares the undo a copy of the draw tree, which draw_tasks()
    // would make.
    if (!work.journal.task_events.empty()) KX_TRY(attach_scene_task(work.draw_tasks(), work.journal.task_events));

    // 5. and 6. Idle cues and indicators.
    if (state.idle_cue_mode == 2) cues_allowed = false;
    auto qualified = ease_indicators(work, cues_allowed, cue_choice, host);
    if (!qualified) return std::unexpected(std::move(qualified.error()));

    // 7. The ready mask; 8. the sprite records.
    work.ready_mask() = ready_mask(work, *qualified, host);
    // Advancing no record changes nothing.
    if (state.sprites.count != 0) work.sprites().advance();
    return {};
}

}  // namespace

// Looks at the tasks through the read-only state first. Asking scene_tasks() for them would make
// the undo copy them even when no child moves.
std::expected<void, std::string> EnvironmentHost::visit_fire_children(EnvironmentWork& work) {
    if (!scene_children_move(work.state.environment.scene_tasks)) return {};
    return step_scene_children(work.scene_tasks(), work.shared, work.journal);
}

// The qualifier is needed because the member's own name hides the free function inside this body.
bool EnvironmentHost::control_work_pending(const EnvironmentWork& work, std::size_t slot) {
    return controls::control_work_pending(work.core.controls, slot);
}

// An empty result means that the number lies outside the prepared weapons, which is different from
// a known weapon that is not ready. Otherwise the slot's shot phase and the projectiles in flight
// decide.
std::optional<bool> EnvironmentHost::weapon_ready(const EnvironmentWork& work, std::size_t slot, std::int32_t weapon) {
    if (weapon < 0 || static_cast<std::size_t>(weapon) >= work.core.weapons.size()) return std::nullopt;
    const auto index = static_cast<std::size_t>(weapon);
    const PreparedWeaponRecord& record = work.core.weapons[index];
    const std::uint8_t phase = work.core.controls.slots[slot].shot_phase;
    // Phase 3 counts for every weapon, phases 1 and 2 only for one whose stage_control is 2. With
    // phase 2 and another stage_control, the projectiles alone decide.
    const bool under_way = phase == 3 || ((phase == 1 || phase == 2) && record.control.stage_control == 2);
    // A weapon with remote_second_fire is let through in the middle of a shot, but it must still
    // pass the projectile test.
    if (under_way && !record.remote_second_fire) return false;
    return !weapon_busy(work, slot, index);
}

// Works by team and not by slot: a busy projectile fired by a teammate with the same weapon blocks
// this slot too. Slot 10, for instance, looks at all projectiles of team 2.
bool EnvironmentHost::weapon_busy(const EnvironmentWork& work, std::size_t slot, std::size_t weapon) {
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1);
    return std::any_of(work.state.projectiles.begin(), work.state.projectiles.end(), [&](const MatchProjectile& p) {
        return !p.empty() && p.owner_team == team && p.weapon == static_cast<std::int32_t>(weapon) &&
               projectile_is_busy(p);
    });
}

// Moves about a twentieth of the way per call and never less than 524. From 0 towards 65536 the
// first step is 3276; with 5000 to go the share would be 249, so 524 is used. The snap limit lies
// just above the smallest step, so a step cannot overshoot: 600 away becomes 76, and the next call
// lands on the target.
std::int32_t ease_indicator(std::int32_t value, std::int32_t target) {
    // Widened first, since both the difference and the product below can exceed 32 bits for
    // extreme values.
    const std::int64_t distance = static_cast<std::int64_t>(target) - value;
    const std::int64_t magnitude = std::llabs(distance);
    if (magnitude < 525) return target;
    const std::int64_t step = std::max<std::int64_t>(magnitude * 3276 / 65536, 524);
    return static_cast<std::int32_t>(value + (distance < 0 ? -step : step));
}

namespace {

// The steps and, only once every one succeeded, their commit. A failure puts
// the table's shared words back and calls `put_back` for the match state,
// which the caller kept before. `undo`, when given, keeps each part before
// its first write and receives the registry the commit replaced (none when
// it changed no registration).
template <class PutBack>
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> run_and_commit(
    MatchCore& core, const EmissionRequest& emission, bool cues_allowed, bool cue_choice, EnvironmentHost& host,
    PutBack put_back, EnvironmentUndo* undo = nullptr) {
    sim::ActorTable& actors = *core.actors;
    // The work writes to the table's own shared words and not to a copy, so this copy is the only
    // way back after a failure.
    const std::array<std::uint32_t, sim::kSharedWords> shared_before = actors.shared;
    // The steps change the journal's registry and leave the core's alone until the commit, which
    // is why a failure has no registry to restore.
    RequestJournal journal(core.common_registry);
    // The work is given the live match state, so a failed run leaves half-finished changes in it
    // until `put_back` has run.
    EnvironmentWork work(core, actors, actors.shared, core.state, journal, undo);
    if (auto stepped = run_environment_steps(work, emission, cues_allowed, cue_choice, host); !stepped) {
        actors.shared = shared_before;
        put_back();
        return std::unexpected(std::move(stepped.error()));
    }
    // With an undo the replaced registry is handed over so that the event can be taken back even
    // after it succeeded; without one it is dropped.
    if (undo != nullptr)
        undo->registry = std::move(journal.registry).commit_replacing(core.common_registry);
    else
        std::move(journal.registry).commit_to(core.common_registry);
    // Only the fire effects' cues name their kelbo's team.
    static constexpr std::array<std::uint32_t, 48> kNoTeams{};
    commit_journal_cues(journal, journal.fire_effects.empty() ? kNoTeams : actor_teams(core), core.environment_cues);
    return EnvironmentOutcome{std::move(journal.requests), std::move(journal.common_cues)};
}

}  // namespace

// Copies the whole match state on each call. After a success, `kept` holds the state from before
// the event, and a caller that passed its own copy can return to it.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed, bool cue_choice,
                                                                                    EnvironmentHost& host,
                                                                                    MatchState& kept) {
    // What a failed step puts back: the shared words and the match state.
    kept = core.state;
    return run_and_commit(core, emission, cues_allowed, cue_choice, host, [&] {
        // The core's working copy is scratch; a caller's copy still holds
        // the state afterwards.
        if (&kept == &core.working_state)
            std::swap(core.state, kept);
        else
            core.state = kept;
    });
}

// Whatever core.working_state held is overwritten, so it must not carry anything across this call.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed, bool cue_choice,
                                                                                    EnvironmentHost& host) {
    return environment_base_event(core, emission, cues_allowed, cue_choice, host, core.working_state);
}

// Uses the stock host, whose answers come from the controls, weapons and projectiles of the work
// itself.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EmissionRequest& emission,
                                                                                    bool cues_allowed,
                                                                                    bool cue_choice) {
    EnvironmentHost host;
    return environment_base_event(core, emission, cues_allowed, cue_choice, host);
}

[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EnvironmentInputs& inputs) {
    return environment_base_event(core, inputs.emission, inputs.cues_allowed, inputs.cue_choice);
}

// Like the other accessors, it saves the part before handing out a writable reference. A write
// that bypassed the accessor could not be put back.
SceneTasks& EnvironmentWork::scene_tasks() {
    if (undo_ != nullptr) undo_->keep(EnvironmentUndo::kSceneTasks, state);
    return writable_.environment.scene_tasks;
}

DrawTaskTree& EnvironmentWork::draw_tasks() {
    if (undo_ != nullptr) undo_->keep(EnvironmentUndo::kDrawTasks, state);
    return writable_.draw_tasks;
}

// Called once per occupied slot in ease_indicators; only the first call copies, since keep()
// returns at once for a part it already holds.
std::array<IdleIndicator, sim::kActorSlots>& EnvironmentWork::indicators() {
    if (undo_ != nullptr) undo_->keep(EnvironmentUndo::kIndicators, state);
    return writable_.indicators;
}

// The old mask is saved before the reference is returned, so an assignment through it cannot reach
// the saved value.
std::uint64_t& EnvironmentWork::ready_mask() {
    if (undo_ != nullptr) undo_->keep(EnvironmentUndo::kReadyMask, state);
    return writable_.ready_mask;
}

sim::CommonSpriteRecords& EnvironmentWork::sprites() {
    if (undo_ != nullptr) undo_->keep(EnvironmentUndo::kSprites, state);
    return writable_.sprites;
}

namespace {

// Used only by the checks inside KX_DCHECK, which may expand to nothing; the attribute prevents a
// warning then.
[[maybe_unused]] bool same_entity(const RegistryEntity& a, const RegistryEntity& b) {
    return a.category == b.category && a.id == b.id && a.index == b.index && a.serial == b.serial;
}

// Order counts: two trees with the same entries in a different sequence are unequal, as are lists
// of different length.
[[maybe_unused]] bool same_tree(const DrawTaskTree& a, const DrawTaskTree& b) {
    const auto same_list = [](const std::vector<RegistryEntity>& x, const std::vector<RegistryEntity>& y) {
        return std::ranges::equal(x, y, same_entity);
    };
    return std::ranges::equal(a.address5, b.address5,
                              [](const Task5Child& x, const Task5Child& y) {
                                  return x.scene == y.scene && same_entity(x.entity, y.entity) &&
                                         x.scene_slot == y.scene_slot && x.order == y.order;
                              }) &&
           same_list(a.address6, b.address6) && std::ranges::equal(a.teams, b.teams, same_list);
}

// The parts in `which` of the state equal the whole copy's.
[[maybe_unused]] bool same_parts(const MatchState& state, const EnvironmentUndo::Parts& whole, std::uint8_t which) {
    using U = EnvironmentUndo;
    // A part whose bit is clear passes without being compared, so a mask of 0 is always true.
    return ((which & U::kSceneTasks) == 0 || state.environment.scene_tasks == whole.scene_tasks) &&
           ((which & U::kDrawTasks) == 0 || same_tree(state.draw_tasks, whole.draw_tasks)) &&
           ((which & U::kIndicators) == 0 || state.indicators == whole.indicators) &&
           ((which & U::kReadyMask) == 0 || state.ready_mask == whole.ready_mask) &&
           ((which & U::kSprites) == 0 || state.sprites == whole.sprites);
}

// A part added to EnvironmentUndo must be added here as well, or the checks that use this mask
// will pass over it.
constexpr std::uint8_t kEveryPart = EnvironmentUndo::kSceneTasks | EnvironmentUndo::kDrawTasks |
                                    EnvironmentUndo::kIndicators | EnvironmentUndo::kReadyMask |
                                    EnvironmentUndo::kSprites;

}  // namespace

// Must run before each event that uses this undo. Clearing the bits is enough to forget the old
// parts, because put_back reads only those whose bit is set. The registry is dropped so that an
// earlier event's registry cannot come back.
void EnvironmentUndo::begin([[maybe_unused]] const MatchState& state) {
    kept = 0;
    registry.reset();
#ifndef NDEBUG
    // Allocated on first use and then reused by later events.
    if (!whole) whole = std::make_unique<Parts>();
    *whole = Parts{state.environment.scene_tasks, state.draw_tasks, state.indicators, state.ready_mask,
                   state.sprites};
#endif
}

// The first call for a part wins, so the saved value is the one from before the event and not one
// between two writes. Pass a single flag: a combination would set its bits but match no case, and
// nothing would be saved.
void EnvironmentUndo::keep(Part part, const MatchState& state) {
    if ((kept & part) != 0) return;
    kept |= part;
    switch (part) {
        case kSceneTasks: parts.scene_tasks = state.environment.scene_tasks; break;
        case kDrawTasks: parts.draw_tasks = state.draw_tasks; break;
        case kIndicators: parts.indicators = state.indicators; break;
        case kReadyMask: parts.ready_mask = state.ready_mask; break;
        case kSprites: parts.sprites = state.sprites; break;
    }
}

// Serves both a failed run and a caller that wants to take back a successful event. It covers the
// match state and the registry; the table's shared words are restored by run_and_commit, and only
// on failure.
void EnvironmentUndo::put_back(MatchCore& core) {
    MatchState& state = core.state;
    // A part the event never asked to write is as the event found it.
    KX_DCHECK(!whole || same_parts(state, *whole, static_cast<std::uint8_t>(kEveryPart & ~kept)),
              "the environment event wrote only the parts it kept");
    if ((kept & kSceneTasks) != 0) state.environment.scene_tasks = parts.scene_tasks;
    // Swapped to save a copy of the tree. The undo holds the event's own tree afterwards, so this
    // part must not be put back a second time.
    if ((kept & kDrawTasks) != 0) std::swap(state.draw_tasks, parts.draw_tasks);
    if ((kept & kIndicators) != 0) state.indicators = parts.indicators;
    if ((kept & kReadyMask) != 0) state.ready_mask = parts.ready_mask;
    if ((kept & kSprites) != 0) state.sprites = parts.sprites;
    KX_DCHECK(!whole || same_parts(state, *whole, kEveryPart), "the kept parts put back the whole copy");
    // With the bits cleared and the registry dropped below, another call changes nothing.
    kept = 0;
    // Filled only by a commit. After a failed step it is still empty from begin(), and the core's
    // registry stays as it is.
    if (registry) std::swap(core.common_registry, *registry);
    registry.reset();
}

// Saves only the parts the event touches, where the overloads above copy the whole state. After a
// success, `kept` still holds those parts and the replaced registry, so the caller can call
// put_back later.
[[nodiscard]] std::expected<EnvironmentOutcome, std::string> environment_base_event(MatchCore& core,
                                                                                    const EnvironmentInputs& inputs,
                                                                                    EnvironmentUndo& kept) {
    // What a failed step puts back: the shared words and the parts of the
    // match state that the steps write, each kept before its first write.
    EnvironmentHost host;
    kept.begin(core.state);
    auto outcome = run_and_commit(
        core, inputs.emission, inputs.cues_allowed, inputs.cue_choice, host, [&] { kept.put_back(core); }, &kept);
    // After a success this covers the parts that were not saved. After a failure put_back has
    // cleared the bits, so each part is compared.
    KX_DCHECK(!kept.whole || same_parts(core.state, *kept.whole, static_cast<std::uint8_t>(kEveryPart & ~kept.kept)),
              "the environment event wrote only the parts it kept");
    return outcome;
}

}  // namespace kx::client::hotseat_match::engine
