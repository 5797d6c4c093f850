// Round clock, sudden death and the water rise.
#include "kx/client/hotseat_match/engine/turns/round_environment.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/sim/fixed_point.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Advances the round clock, the countdown to sudden death and the water by one tick. When the
// clock expires, a random draw sets how many quiet calls remain; the last of them triggers sudden
// death and requests a water rise. A later quiet call turns that request into start and target
// levels, and the water step then moves the waterline towards the target through a hook, row by
// row. Both steps work directly on the actor table when they cannot change it and go through
// run_step otherwise.
constexpr std::int32_t kHudShort = 12;
constexpr std::int32_t kHudSuddenDeath = 50;
constexpr std::uint8_t kManualSelection = 2;

std::string zero_divisor(std::uint32_t request) {
    return fmt::format("Environmental request {:#x} has a zero wrapped50-word divisor.", request);
}

// The water words a rise sets, staged until the step succeeds.
struct WaterRise {
    std::int32_t water_start = 0;
    std::int32_t water_target = 0;
    std::int32_t water_progress = 0;
    std::int32_t water_coefficient = 0;

    static WaterRise of(const Environment& e) {
        return {e.water_start, e.water_target, e.water_progress, e.water_coefficient};
    }
    // Writes back all four words together; called only at the end of the step, so a failed hook
    // leaves the environment's old values.
    void set(Environment& e) const {
        e.water_start = water_start;
        e.water_target = water_target;
        e.water_progress = water_progress;
        e.water_coefficient = water_coefficient;
    }
};

// The clock stands still unless an active owner is in control with nothing pending. A clock
// already at 0 does not run either, so an expiry makes its draw once. The slot is looked up last,
// after the owner test has ruled out a turn without an owner.
bool round_clock_runs(const TurnState& turn, const sim::ActorTable& table, bool control_pending,
                      const RoundEnvironment& round) {
    if (turn.active_owner == 0 || turn.controls_ended != 0 || turn.shooting_acknowledgement != 0 ||
        turn.controller_blocked != 0 || turn.retreat != 0 || round.time_left_ms == 0)
        return false;
    return !table.slots[sim::actor_slot(turn.active_team, turn.active_kelbo)].empty() && !control_pending;
}

}  // namespace

[[nodiscard]] StepValue<bool> turn_step_round_environment(TurnFlow& flow, const RoundEnvironmentFlags& flags,
                                                          bool active_control_pending) {
    const auto step = [&](sim::ActorTable& table) -> StepValue<bool> {
        MatchState& state = flow.work.state;
        // Worked on as a copy and stored at the end. An early error return therefore leaves the
        // round, selection mode, timer and water words as they were.
        RoundEnvironment round = state.round;
        const RuleConfiguration& rules = flow.work.core.configuration;
        const std::uint32_t teams = flow.work.core.team_count;

        // Round clock.
        if (round_clock_runs(state.turn, table, active_control_pending, round)) {
            // Each call takes 20 ms, and a remainder of 20 or less expires at once: 45 goes to 25,
            // then 5, and the third call expires.
            if (round.time_left_ms > 20) {
                round.time_left_ms -= 20;
            } else {
                if (teams == 0) return std::unexpected("Round expiry requires a registered team before division.");
                const std::uint32_t draw = draw_match_random(table);
                round.time_left_ms = 0;
                // Gives 1 to the number of teams: a low byte of 11 with 4 teams leaves 3, so the
                // count is 4. The leading 1 matters because a count of 0 means no sudden death is
                // due.
                round.turns_until_sudden_death = 1 + static_cast<std::int32_t>((draw & 0xFFu) % teams);
            }
        }

        // Between turns.
        bool rising = false;
        std::uint8_t selection_mode = state.kelbo_selection_mode;
        std::int32_t hud_timer = state.controller.hud.timer;
        WaterRise water = WaterRise::of(state.environment);
        // True only before the first turn or after a finished one, with nothing moving or settling
        // and at least two teams alive. One quiet call takes just one of the branches below.
        const bool quiet =
            !flags.retreat_started && !flags.world_moving && !flags.teams_settled &&
            (flags.phase == sim::turn_phase::kBeforeFirst || flags.phase == sim::turn_phase::kTurnOver) &&
            flags.teams_alive > 1;
        if (quiet) {
            // A requested rise is tested before the countdown, so a quiet call that starts the
            // water does not also use up a count.
            if (round.water_rise != 0) {
                const auto w = static_cast<std::int32_t>(table.shared[sim::shared_word::kWaterline]);
                water.water_start = w * sim::kFixedOne;
                // The target stops at row 0: a waterline at 30 with 40 rows to rise gives 0, not
                // -10. Smaller rows are higher up, so rising means subtracting.
                water.water_target = std::max(0, w - static_cast<std::int32_t>(rules.water_rise_rows)) * sim::kFixedOne;
                water.water_progress = 0;
                water.water_coefficient = 1;
                hud_timer = kHudShort;
                round.water_rise = 0;
                rising = true;
            } else if (round.turns_until_sudden_death > 1) {
                // With a count of 3, two quiet calls leave 2 and then 1, and the third takes the
                // sudden death branch.
                --round.turns_until_sudden_death;
            } else if (round.turns_until_sudden_death == 1) {
                // A failing hook returns before the round is stored, so the count stays at 1 and
                // sudden death is not marked as begun.
                KX_TRY(flow.hooks.announce_sudden_death(flow, table));
                if (rules.sudden_death_health_reduction != 0) {
                    KX_TRY(flow.hooks.forward_energy_reduction(flow, table));
                }
                // Only manual selection is put back to 0; other modes survive the reset rule.
                if (rules.sudden_death_selection_reset != 0 && selection_mode == kManualSelection) selection_mode = 0;
                KX_TRY(flow.hooks.refresh_roster(flow, table));
                hud_timer = kHudSuddenDeath;
                round.time_left_ms = 0;
                round.turns_until_sudden_death = 0;
                round.sudden_death = 1;
                // Only asks for the rise. The water words are set by the next quiet call, since
                // this one has already passed that branch.
                round.water_rise = 1;
                rising = true;
            }
        }
        state.round = round;
        state.kelbo_selection_mode = selection_mode;
        state.controller.hud.timer = hud_timer;
        water.set(state.environment);
        return rising;
    };
    // Only the round's expiry (its draw) and sudden death (its hooks) change
    // the actor table; without them the step needs no copy of it.
    const RoundEnvironment& round = flow.work.state.round;
    // Mirrors the conditions inside the step and must change with them. It may be true while the
    // clock is stopped, which costs only a run through run_step.
    const bool expiry = round.time_left_ms != 0 && round.time_left_ms <= 20;
    if (!expiry && round.turns_until_sudden_death != 1) return step(flow.work.actors);
    return run_step(flow, step);
}

[[nodiscard]] StepResult water_rise_step(TurnFlow& flow) {
    const auto step = [&](sim::ActorTable& table) -> StepResult {
        Environment& env = flow.work.state.environment;
        std::int32_t& hud_timer = flow.work.state.controller.hud.timer;
        // Negative progress means the water is still, and 0 is the first step of a rise.
        if (env.water_progress >= 0) {
            const std::int64_t ticks = static_cast<std::int64_t>(env.water_coefficient) * 50;
            if (ticks == 0) return std::unexpected(zero_divisor(static_cast<std::uint32_t>(env.water_coefficient)));
            // The product is formed in 64 bits because level difference times progress can exceed
            // 32 bits.
            const std::int64_t moved =
                (static_cast<std::int64_t>(env.water_target) - env.water_start) * env.water_progress;
            // Division truncates towards zero, so one is taken off when the remainder is negative.
            // Rising water gives negative values here: a product of -1 yields -1 instead of 0,
            // keeping the result a true floor.
            const std::int64_t floor_moved = moved / sim::kFixedOne - (moved % sim::kFixedOne < 0 ? 1 : 0);
            const auto level = static_cast<std::int32_t>(env.water_start + floor_moved);
            const std::int32_t row = level >> 16;
            auto& waterline = table.shared[sim::shared_word::kWaterline];
            // Goes through each row in between, so a jump of several rows in one tick still passes
            // every one to the hook. The waterline only ever moves up here; a computed row below
            // it changes nothing.
            while (static_cast<std::int32_t>(waterline) > row) {
                waterline -= 1;
                KX_TRY(flow.hooks.lower_waterline_one(flow, table, static_cast<std::int32_t>(waterline)));
            }
            env.water_mark_row = static_cast<std::int32_t>(waterline);
            hud_timer = kHudShort;
            // The division drops its remainder. With a coefficient of 1 and a kFixedOne of 65536
            // the step is 1310, so the end is passed on the 51st call. The level there uses a
            // progress of 65500, which for a rise from row 100 to 80 still floors to row 80.
            env.water_progress += static_cast<std::int32_t>(sim::kFixedOne / ticks);
            if (env.water_progress >= sim::kFixedOne) {
                env.water_progress = -1;
                env.mode = 0;  // a Nuclear Bomb's rise is over
            }
        }
        if (env.environmental_progress >= 0) {
            const std::int64_t ticks = static_cast<std::int64_t>(env.environmental_value) * 50;
            if (ticks == 0) return std::unexpected(zero_divisor(static_cast<std::uint32_t>(env.environmental_value)));
            const std::int32_t p = env.environmental_progress;
            // A triangle that climbs until the halfway point and then falls: 16384 gives 32768,
            // 32768 gives the peak of 65536, and 49152 gives 32768 again.
            env.environmental_phase = p < 32768 ? p * 2 : 131072 - p * 2;
            env.environmental_progress += static_cast<std::int32_t>(sim::kFixedOne / ticks);
            if (env.environmental_progress >= sim::kFixedOne) env.environmental_progress = -1;
        }
        // While running, the target sits 13107 above the phase and can pass kFixedOne, which the
        // clamp below cuts off. Once progress is negative the target is 0 and the level fades out.
        const std::int32_t target = env.environmental_progress >= 0 ? env.environmental_phase + 13107 : 0;
        std::int32_t& level = env.environmental_level;
        // When the effect is over and the level has reached 0, this is skipped and the HUD timer
        // is no longer refreshed.
        if (level != target || env.environmental_progress >= 0) {
            if (level < target)
                level = std::min(level + 3276, target);
            else if (level > target)
                level = std::max(level - 3276, target);
            level = std::clamp(level, 0, sim::kFixedOne);
            hud_timer = kHudShort;
        }
        return {};
    };
    // Only a rising water changes the actor table (its waterline); while the
    // water is still the step needs no copy of it.
    if (flow.work.state.environment.water_progress < 0) return step(flow.work.actors);
    return run_step(flow, step);
}

}  // namespace kx::client::hotseat_match::engine
