// The turn steps, each under the commit rule of run_step unless it only reads
// the actor table or leaves it as it was when it fails.
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

#include <algorithm>
#include <optional>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
// Loaded into the controller's HUD timer when turn_step_settle_crates has produced a crate; a call
// that produces none leaves the timer alone.
constexpr std::int32_t kHudShort = 12;

// Searches by team_number, so the order of core.teams does not matter. The result points into
// core.teams and is null when no record carries the number.
const TeamRecord* team_record(const MatchCore& core, std::uint32_t team) {
    for (const TeamRecord& record : core.teams)
        if (record.team_number == team) return &record;
    return nullptr;
}

// Runs the journal's requests against the table passed in. Inside run_step that must be the step's
// table, or the effects would land beside the step's own changes. The drained array is filled for
// the callee's sake and dropped here.
[[nodiscard]] StepResult drain(TurnFlow& flow, sim::ActorTable& table) {
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    if (auto r = drain_actor_requests(flow.work.journal, table, drained); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

[[nodiscard]] StepResult caption(TurnFlow& flow, sim::ActorTable& table, std::uint8_t group, std::uint32_t team,
                                 std::uint32_t style, std::uint32_t argument) {
    CaptionRequest request;
    request.group = group;
    request.team = team;
    // Team 0 stands for a caption without a team and skips the lookup. An unknown team number also
    // ends up with a null record, and the request still goes out.
    request.team_record = team == 0 ? nullptr : team_record(flow.work.core, team);
    request.argument = argument;
    return push_root_caption(flow.work.state.root_hud, table, flow.captions, request, style);
}

}  // namespace

// The computer player's task follows the team's turns. Closing a task can
// fail only when the team profiles are gone, and they are fixed for the match.
StepResult TurnFlowHooks::start_cpu_turn_task(TickWork& work, std::uint8_t team, std::uint32_t living,
                                              std::uint32_t random) {
    // The argument order changes here: the hook receives living before random, the task starter
    // takes random before living. Both are 32-bit words, so a swap is easy to miss.
    return ai::start_cpu_turn_task(work.state.cpu, work.core.configuration.teams, team, random, living);
}

bool TurnFlowHooks::finish_idle_cpu_turn_task(TickWork& work) {
    // A task has work pending until it has finished and its team's turn is
    // no longer running: the computer phase of a running turn needs its task.
    std::array<std::uint32_t, 6> pending{};
    // The range test guards the index team - 1 below. Without a task, or with a team outside 1 to
    // 6, all six entries stay 0.
    if (const auto& task = work.state.cpu.task; task && task->team >= 1 && task->team <= 6) {
        const TurnState& turn = work.state.turn;
        const bool running = turn.phase == sim::turn_phase::kActive && turn.active_team == task->team;
        // The conditional covers the whole "or". A finished task of team 3 still gives pending[2]
        // = 1 while team 3's turn is active, and gives 0 once the phase changes or another team is
        // active.
        pending[task->team - 1u] = !task->finished || running ? 1 : 0;
    }
    auto closed = ai::finish_idle_cpu_turn_task(work.state.cpu, work.core.configuration.teams, pending);
    KX_CHECK(closed.has_value(), "checked CPU team profiles");
    return *closed;
}

void TurnFlowHooks::finish_cpu_turn_task(TickWork& work) {
    auto closed = ai::finish_cpu_turn_task(work.state.cpu, work.core.configuration.teams);
    KX_CHECK(closed.has_value(), "checked CPU team profiles");
}

// Gives steps that test a range themselves the same bounds error text as check_actor_slot; the
// animal weapons use it too.
std::string slot_bounds_error(std::string_view name) { return sim::to_string(sim::MovementSessionError::bounds(name)); }

[[nodiscard]] StepResult check_actor_slot(const sim::ActorTable& table, std::uint64_t slot) {
    // The range test has to come first, because the emptiness test indexes the slots. An empty
    // slot and a slot out of range give the same error.
    if (slot >= sim::kActorSlots || table.slots[slot].empty())
        return std::unexpected(slot_bounds_error("match actor slot"));
    return {};
}

// The event only reads the actor table, so it needs no copy of it.
[[nodiscard]] StepValue<std::pair<std::int32_t, std::int32_t>> turn_step_actor_event(TurnFlow& flow,
                                                                                     std::uint32_t slot) {
    const sim::ActorTable& table = flow.work.actors;
    KX_TRY(check_actor_slot(table, slot));
    RequestJournal& journal = flow.work.journal;
    // A slot can be filled in the table and still have no entry in the registry. The lookup comes
    // before the push, so in that case no event reaches the journal.
    const auto entity = journal.registry.find_actor_entry(static_cast<std::uint8_t>(slot));
    if (!entity) return std::unexpected("Actor415 has no registered physical identity.");
    KX_TRY(push_entity_event(journal, *entity));
    // Cleared only after the push has succeeded, so a failed push leaves the event pending.
    flow.work.controls.slots[slot].pending_event = 0;
    const auto& w = table.slots[slot].movement.words;
    // The raw position words are returned, not whole units; turn_step_draw_wind shifts the same X
    // word right by 16 to get those.
    return std::pair{static_cast<std::int32_t>(w[W::kX]), static_cast<std::int32_t>(w[W::kY])};
}

[[nodiscard]] StepResult turn_step_acknowledge_health(TurnFlow& flow) {
    // Turns the damage gathered on each actor into a journal event and a receipt, then clears it.
    // The control fields wait in the acknowledged array until all slots have passed, so a failure
    // at a later slot returns before any health_display or health_notice is written.
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        RequestJournal& journal = flow.work.journal;
        std::array<std::optional<std::uint32_t>, sim::kActorSlots> acknowledged{};
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            sim::PreparedControl& c = table.slots[s];
            // Only occupied slots whose binding has bit 0 set and whose damage is not zero are
            // handled. As the damage is zeroed below, a second call without new damage finds
            // nothing to do.
            if (c.empty() || (c.binding_present & 1u) == 0 || c.binding.damage_total == 0) continue;
            KX_TRY(push_entity_event(journal, RegistryEntity::actor(static_cast<std::uint8_t>(s))));
            // Both limits are tested before the append: the number of receipts and the journal's
            // byte budget. Reaching either one fails the whole step and does not merely skip the
            // slot.
            if (journal.health_receipts.size() >= kMaxHealthReceipts ||
                !journal.budget_allows(RequestJournal::kReceiptBytes, RequestJournal::List::HealthReceipts))
                return std::unexpected(slot_bounds_error("match health receipt budget"));
            HealthReceipt receipt;
            // The receipt must be filled before damage_total is zeroed below, since it carries the
            // amount together with the actor's health and identity.
            receipt.words = {static_cast<std::uint32_t>(s),
                             2,
                             c.binding.damage_total,
                             c.binding.health,
                             c.movement.words[W::kIdentity1],
                             c.movement.words[W::kIdentity2],
                             0,
                             0};
            journal.health_receipts.push_back(receipt);
            acknowledged[s] = c.binding.damage_total;
            c.binding_present = 1;
            c.binding.damage_total = 0;
            // The health notice rises over the kelbo from here; the actor
            // step runs its timer out, and the world is not at rest before.
            c.binding.reset_a = 0;
            c.binding.reset_b = 1;
        }
        for (std::size_t s = 0; s < sim::kActorSlots; ++s)
            if (acknowledged[s]) {
                flow.work.controls.slots[s].health_display = true;
                flow.work.controls.slots[s].health_notice = *acknowledged[s];
            }
        return {};
    });
}

// The drain leaves the table as it was when it fails, so it works on the
// table itself.
[[nodiscard]] StepResult turn_step_actor_control(TurnFlow& flow) { return drain(flow, flow.work.actors); }

// Reads the actor table only.
[[nodiscard]] StepResult turn_step_mark_actors(TurnFlow& flow, bool enable, std::uint32_t slot, std::uint32_t value) {
    const sim::ActorTable& table = flow.work.actors;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if (table.slots[s].empty()) continue;
        // Every occupied slot is written, so marking one actor unmarks the others, and enable =
        // false clears them all. A slot number that is empty or out of range matches nothing and
        // is no error; empty slots keep their old mark.
        flow.work.controls.slots[s].mark = enable && s == slot ? value : 0;
    }
    return {};
}

[[nodiscard]] StepResult turn_step_actor_control_pair(TurnFlow& flow) {
    // The fall sprites of the drained requests belong to the presentation
    // host of the actor step, which journals none yet.
    return drain(flow, flow.work.actors);
}

[[nodiscard]] StepResult turn_step_activate_inventory(TurnFlow& flow, std::uint8_t team) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        if (team < 1 || team > 6) return std::unexpected(slot_bounds_error("inventory team activation"));
        MatchControls& controls = flow.work.controls;
        TeamControls& t = controls.teams[team - 1];
        // Below a turn_count of 2 the step succeeds without touching the countdowns, so the delays
        // do not start to run before then.
        if (t.turn_count < 2) return {};
        std::uint64_t mask = 0;
        // Bit 1 is set only by the step that takes the countdown from 1 to 0. A count of 3 becomes
        // 2 and sets nothing, and a count already at 0 stays there, so the same expiry is not
        // reported twice.
        if (t.turn_countdown > 0 && --t.turn_countdown == 0) mask |= 1u << 1;
        for (std::size_t w = 0; w < kDelayedWeapons; ++w) {
            // Delayed weapon w owns bit 2 + w, so w = 0 sets the value 4. The one is widened first
            // so that the shift is made in the same 64 bits as the mask.
            if (t.weapon_delays[w] > 0 && --t.weapon_delays[w] == 0) mask |= std::uint64_t{1} << (2 + w);
        }
        // Leaves before the random draw: a turn on which nothing becomes available must not
        // consume a match random number. The lowered countdowns are kept all the same.
        if (mask == 0) return {};
        const std::uint32_t draw = draw_match_random(table);
        KX_TRY(drain(flow, table));
        const TurnState& turn = flow.work.state.turn;
        // The request is owned by the slot of the kelbo whose turn it is, which is read from the
        // turn state and not from the team argument. Without an active owner the value is 0.
        const std::uint64_t owner = turn.active_owner != 0 ? sim::actor_slot(turn.active_team, turn.active_kelbo) : 0;
        KX_TRY(push_detached_request(flow.work.journal, owner, {20, 7, 8, 1}));
        controls.newly_available.push_back(NewlyAvailableWeapons{team, mask, static_cast<std::uint8_t>(draw & 0xFFu)});
        return {};
    });
}

[[nodiscard]] StepResult turn_step_apply_selection(TurnFlow& flow, std::uint32_t slot) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        // The kelbo takes up its weapon on the step's table.
        TickWork& w = flow.work;
        // The hook takes a TickWork and no separate table. This one differs from flow.work only in
        // its actor table, so what the hook does to the actors goes to the step's table.
        TickWork step{w.core, w.controls, table, w.state, w.journal, w.context};
        return flow.hooks.restore_remembered_capability(step, slot);
    });
}

[[nodiscard]] StepResult turn_step_caption_event(TurnFlow& flow, std::uint8_t team, std::int32_t count) {
    return run_step(flow, [&](sim::ActorTable& table) {
        // The style is the count plus 16 and the count itself is the argument: a count of 3 asks
        // for style 19 with argument 3.
        return caption(flow, table, 5, team, static_cast<std::uint32_t>(count + 16), static_cast<std::uint32_t>(count));
    });
}

[[nodiscard]] StepResult turn_step_caption(TurnFlow& flow, std::uint8_t team) {
    // The style follows the team, so team 2 asks for style 18.
    return run_step(flow, [&](sim::ActorTable& table) { return caption(flow, table, 0, team, team + 16u, 0); });
}

[[nodiscard]] StepResult turn_step_caption_team(TurnFlow& flow, std::uint8_t group, std::uint8_t team,
                                                std::uint32_t value, std::uint32_t argument) {
    return run_step(flow, [&](sim::ActorTable& table) { return caption(flow, table, group, team, value, argument); });
}

[[nodiscard]] StepResult turn_step_caption_turn_start(TurnFlow& flow) {
    return run_step(flow, [&](sim::ActorTable& table) { return caption(flow, table, 2, 0, 23, 1); });
}

[[nodiscard]] StepResult turn_step_actor_refresh(TurnFlow& flow, std::uint32_t slot) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        // Slots come in blocks of eight per team, and slot / 8 is the zero-based team index: slot
        // 17 gives index 2, the entry other steps reach as team 3.
        flow.work.controls.teams[slot / 8].turn_flag = false;
        // Mode 103 is the only one that is sent back to the match pose; an actor in any other mode
        // keeps its pose and just loses its markers.
        if (table.slots[slot].movement.words[W::kMode] == 103) {
            KX_TRY(return_actor_to_match_pose(flow, table, slot));
        }
        flow.work.controls.slots[slot].tool_marker = 0;
        return {};
    });
}

[[nodiscard]] StepValue<bool> turn_step_settle_crates(TurnFlow& flow, std::uint8_t current_team) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepValue<bool> {
        const MatchCore& core = flow.work.core;
        const auto totals = team_health_totals(excluded_teams(flow.work.state.controller, flow.work.controls),
                                               sim::roster_snapshot(table, core.team_kelbo_counts));
        const std::uint32_t n = std::min<std::uint32_t>(core.team_count, 6);
        std::uint8_t next = 0;
        for (std::uint32_t k = 1; k <= n && next == 0; ++k) {
            // The search starts after the current team and reaches that team last. With four teams
            // and team 2 current it tries 3, 4, 1, 2, so a sole surviving team is found as its own
            // successor. With no teams the loop does not run, which also keeps the modulo from
            // dividing by zero.
            const std::uint32_t team = (current_team + k - 1) % n + 1;
            if (totals[team - 1] > 0) next = static_cast<std::uint8_t>(team);
        }
        // Tested before the crate state, so a call without a living team is an error even when no
        // crate is due.
        if (next == 0) return std::unexpected("The settled crate caller has no living registered team.");
        CrateState& crates = flow.work.state.crates;
        // A count of 4 still lets one more crate be produced; 5 or more does not. The due flag
        // stays set when the count blocks it, so a later call can try again.
        if (!crates.due || crates.count > 4) return false;
        auto built = flow.hooks.produce_crate(flow.work, table, next);
        if (!built) return std::unexpected("Turn crate production failed: " + built.error());
        // When the hook declines, neither the timer nor the due flag changes and the crate remains
        // due.
        if (!*built) return false;
        flow.work.state.controller.hud.timer = kHudShort;
        crates.due = false;
        return true;
    });
}

// Draws the next wind from the kelbo's whole-unit x, with random advanced in place by one to ten
// steps. How many it takes depends on the current wind, so later draws from the same word depend
// on it too.
std::int32_t draw_turn_wind(std::int32_t x, std::int32_t current_wind, std::uint8_t wind_percent,
                            std::uint32_t& random) {
    // Leans the wind towards x = 960. The division truncates towards zero: x = 0 gives 7, x = 1920
    // gives -7, and anything within 127 of 960 gives 0.
    const std::int32_t bias = (960 - x) / 128;
    std::int32_t candidate = 0;
    for (int drawn = 1; drawn <= 10; ++drawn) {
        random = sim::lcg_advance(random);
        // The low byte modulo 21 lies in 0 to 20. With x = 0 and a low byte of 200 the sum is 7 -
        // 10 + 11 = 8, and the candidate becomes 8 * 65536 / 35 = 14979.
        const std::int32_t v =
            std::clamp<std::int32_t>(bias - 10 + static_cast<std::int32_t>((random & 0xFFu) % 21), -10, 10);
        candidate = v * 65536 / 35;
        // A candidate closer than 6553 to the current wind is drawn again, though the tenth is
        // kept whatever its gap. One step of v is worth about 1872, so from 14979 a v of 5 (9362)
        // is too close and a v of 4 (7489) passes. The difference is taken in 64 bits so that it
        // cannot overflow.
        const std::int64_t gap = static_cast<std::int64_t>(candidate) - current_wind;
        if (gap >= 6553 || gap <= -6553) break;
    }
    // The percentage is applied after the loop, so the gap test sees the unscaled candidate. At 50
    // percent 14979 becomes 7489, and 0 percent gives no wind however the draw went.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(candidate) * wind_percent / 100);
}

[[nodiscard]] StepResult turn_step_draw_wind(TurnFlow& flow, std::uint32_t slot, std::uint8_t wind_percent) {
    return run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        const std::int32_t x = static_cast<std::int32_t>(table.slots[slot].movement.words[W::kX]) >> 16;
        auto& shared = table.shared;
        const auto current = static_cast<std::int32_t>(shared[sim::shared_word::kWind]);
        // The random word is passed by reference, so the draws advance the match's own sequence in
        // the step's table. The current wind was copied out above before this line replaces it.
        shared[sim::shared_word::kWind] = static_cast<std::uint32_t>(
            draw_turn_wind(x, current, wind_percent, shared[sim::shared_word::kMatchRandom]));
        MatchControls& controls = flow.work.controls;
        for (std::size_t s = 0; s < sim::kActorSlots; ++s)
            if (!table.slots[s].empty()) controls.slots[s].turn_marker = controls.turn_marker;
        return {};
    });
}

// Rebases entry indices to start at the observed prefix. With a prefix of 10 the entry at index 12
// comes out at index 2. One entry below the prefix fails the whole call, since the unsigned
// subtraction would otherwise wrap; no entries give an empty result.
[[nodiscard]] StepValue<std::vector<StatisticsEntry>> statistics_observed_delta(
    std::span<const StatisticsEntry> entries, std::uint64_t observed_prefix) {
    std::vector<StatisticsEntry> delta;
    for (const StatisticsEntry& e : entries) {
        if (e.index < observed_prefix)
            return std::unexpected("A statistics switch precedes the already observed prefix.");
        delta.push_back(StatisticsEntry{e.index - observed_prefix, e.value});
    }
    return delta;
}

}  // namespace kx::client::hotseat_match::engine
