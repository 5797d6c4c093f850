// The turn start in the order of its steps.
#include "kx/client/hotseat_match/engine/turns/turn_start.hpp"

#include <limits>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
constexpr const char* kKelboIdentity = "Statistics notice has an unsupported physical kelbo identity.";
constexpr const char* kTeamIdentity = "Statistics notice has an unsupported physical team identity.";

// Prefixes each selection error with one sentence, so a caller can tell these failures from the
// identity errors above.
std::unexpected<std::string> selection_failure(std::string_view cause) {
    return std::unexpected("Intelligent kelbo selection cannot execute its recovered arithmetic: " +
                           std::string(cause));
}

// (n << 16) / d, required to fit a signed 32-bit value.
[[nodiscard]] StepValue<std::int64_t> ratio(std::int64_t n, std::int64_t d) {
    if (d == 0) return selection_failure("zero divisor");
    const std::int64_t q = n * 65536 / d;
    // The result stays in 64 bits for later sums, but a quotient outside the signed 32-bit range
    // is an error rather than being wrapped.
    if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min())
        return selection_failure("quotient overflow");
    return q;
}

// Team numbers start at 1. An unknown team counts as having zero members, so the range checks in
// start_turn reject any nonzero kelbo for it.
std::uint8_t kelbo_count(const MatchCore& core, std::uint8_t team) {
    return team >= 1 && team <= 6 ? core.team_kelbo_counts[team - 1] : 0;
}

// Builds one candidate per member of the team from its health, bias and counters, then lets
// intelligent_selection pick with a 16-bit draw. The draw advances the random word in
// flow.work.actors directly, which start_turn has to account for.
[[nodiscard]] StepValue<std::uint8_t> select_kelbo(TurnFlow& flow, std::uint8_t team) {
    const MatchState& state = flow.work.state;
    // Statistics that failed once answer every later query with their error.
    if (state.statistics.error) return std::unexpected(*state.statistics.error);
    const std::uint8_t n = kelbo_count(flow.work.core, team);
    // Keeps the loop and the span inside the eight-element array.
    if (n > 8) return selection_failure("more than 8 revivo");
    std::array<SelectionCandidate, 8> candidates{};
    for (std::uint8_t k = 1; k <= n; ++k) {
        const std::size_t slot = sim::actor_slot(team, k);
        const sim::PreparedControl& c = flow.work.actors.slots[slot];
        // An empty slot or one without the low binding bit still gets a candidate, but with health
        // 0, which intelligent_selection passes over. Positions therefore stay aligned with k - 1.
        const bool alive = !c.empty() && (c.binding_present & 1u) != 0;
        candidates[k - 1] =
            SelectionCandidate{k, alive ? static_cast<std::int32_t>(c.binding.health) : 0, state.selection_bias[slot],
                               state.selection_counters[slot][0], state.selection_counters[slot][1]};
    }
    // Drawn only after the checks above, so those failures leave the random word untouched. A team
    // with no living member still uses up a draw before the selection fails.
    const std::uint32_t draw = draw_match_random(flow.work.actors);
    return intelligent_selection(std::span(candidates.data(), n), draw & 0xFFFFu);
}

}  // namespace

// Weighted choice: each candidate with health owns a share of 0..65535 in proportion to its
// weight, and r picks the share it falls in. Candidate order matters, since the shares are laid
// end to end in that order.
[[nodiscard]] StepValue<std::uint8_t> intelligent_selection(std::span<const SelectionCandidate> candidates,
                                                            std::uint32_t r) {
    if (candidates.size() > 8) return selection_failure("more than 8 revivo");
    std::array<std::int64_t, 8> weights{};
    std::int64_t sum = 0;
    bool any = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const SelectionCandidate& c = candidates[i];
        if (c.health == 0) continue;
        any = true;
        // The offset of 50 softens small counts: counters of 0 and 0 give 65536, while counter_b =
        // 50 against counter_a = 0 gives 131072.
        auto a = ratio(static_cast<std::int64_t>(c.counter_b) + 50, static_cast<std::int64_t>(c.counter_a) + 50);
        if (!a) return std::unexpected(a.error());
        // Lower health raises the weight. With bias 0, health 100 gives 39321 and health 50 gives
        // 65536.
        auto b = ratio(3 * (static_cast<std::int64_t>(c.bias) + 25), static_cast<std::int64_t>(c.health) + 25);
        if (!b) return std::unexpected(b.error());
        weights[i] = *a + *b;
        sum += weights[i];
    }
    if (!any) return selection_failure("no candidate with health");
    // Must precede the loop below, which divides by the sum.
    if (sum == 0) return selection_failure("zero divisor");
    std::int64_t cumulative = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].health == 0) continue;
        cumulative += weights[i];
        // Two equal weights of 104857 give bounds 32768 and 65536, so r = 32767 takes the first
        // and r = 32768 the second. The last living candidate's bound is exactly 65536, so a
        // 16-bit r always finds a match.
        if (cumulative * 65536 / sum > static_cast<std::int64_t>(r)) return candidates[i].kelbo;
    }
    return selection_failure("r beyond the last bound");
}

// Runs the steps strictly in order, because later ones read what earlier ones wrote. A failing
// step returns at once, and this function does not undo what earlier steps changed in flow.work.
[[nodiscard]] StepValue<TurnStartResult> start_turn(TurnFlow& flow, std::uint8_t team, std::uint8_t kelbo) {
    MatchState& state = flow.work.state;
    TurnState& turn = state.turn;
    const MatchCore& core = flow.work.core;
    const RuleConfiguration& rules = core.configuration;

    // 1. The HUD's turn-changed mark.
    state.controller.hud.turn_changed = false;

    // 2. Intelligent selection, under the commit rule.
    if (state.kelbo_selection_mode == kIntelligentSelection) {
        // Only the upper limit is tested, since kelbo 0 is acceptable here: the selection replaces
        // the number passed in.
        if (kelbo > kelbo_count(core, team)) return std::unexpected(kKelboIdentity);
        auto chosen = run_step(flow, [&](sim::ActorTable& table) -> StepValue<std::uint8_t> {
            sim::ActorTable& live = flow.work.actors;
            const std::uint32_t before = live.shared[sim::shared_word::kMatchRandom];
            auto r = select_kelbo(flow, team);
            // select_kelbo advanced the live random word, so the new value moves to the step's
            // table and the live word is put back, on failure as well. Copying has to come before
            // restoring, or the advanced value would be lost.
            table.shared[sim::shared_word::kMatchRandom] = live.shared[sim::shared_word::kMatchRandom];
            live.shared[sim::shared_word::kMatchRandom] = before;
            return r;
        });
        if (!chosen) return std::unexpected(chosen.error());
        kelbo = *chosen;
    }

    // 3. The active kelbo.
    if (turn.phase == sim::turn_phase::kActive && turn.active_owner != 0 && kelbo >= 1 && kelbo <= 8 &&
        turn.active_team >= 1 && turn.active_team <= 6) {
        turn.active_kelbo = kelbo;
        turn.previous_kelbo[turn.active_team - 1] = kelbo;
        turn.retreat_bound = static_cast<std::int32_t>(rules.retreat_seconds) * 1000;
    }

    // 4. The team's record.
    if (team < 1 || team > 6) return std::unexpected(kTeamIdentity);
    if (kelbo < 1 || kelbo > kelbo_count(core, team)) return std::unexpected(kKelboIdentity);
    MatchControls& controls = flow.work.controls;
    state.controller.kill_owner_team = team;
    state.controller.kill_owner_kelbo = kelbo;
    controls.teams[team - 1].turn_flag = true;
    ++controls.teams[team - 1].turn_count;
    controls.teams[team - 1].per_turn_value = 0;
    // Rounds up to a whole second: 12001 becomes 13000, while 12000 and 0 stay as they are. Step
    // 12 tests this rounded value.
    state.round.time_left_ms = (state.round.time_left_ms + 999) / 1000 * 1000;
    state.countdown = CountdownMemory{};

    // 5. The active slot.
    const std::uint32_t slot = static_cast<std::uint32_t>(sim::actor_slot(team, kelbo));
    auto activated = run_step(flow, [&](sim::ActorTable& table) -> StepResult {
        KX_TRY(check_actor_slot(table, slot));
        for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
            // Other occupied slots get full scale only if both parts are zero; any other scale is
            // kept.
            if (s == slot || table.slots[s].empty()) continue;
            auto& scale = controls.slots[s].scale;
            if (scale[0] == 0 && scale[1] == 0) scale = {65536, 65536};
        }
        SlotControls& active = controls.slots[slot];
        active.scale = {1, 1};
        const auto& w = table.slots[slot].movement.words;
        state.controller.controller_position =
            RetainedPosition{true, static_cast<std::int32_t>(w[W::kX]), static_cast<std::int32_t>(w[W::kY])};
        active.tool_words = {0, 0, 1};
        active.control_live = true;
        active.pending_mode = 0;
        controls.teams[team - 1].selected_kelbo = kelbo;
        // This draw comes from the step's own table, unlike the one in select_kelbo, so no word
        // has to be moved afterwards. Only its low byte reaches the caption.
        const std::uint32_t draw = draw_match_random(table);
        if (auto r = push_activation_caption(state.root_hud, flow.captions, core.teams, slot, RootHud::kActivationStyle,
                                             static_cast<std::uint8_t>(draw & 0xFFu), state.root_hud.activations);
            !r)
            return r;
        // Set after the caption succeeds; a caption failure returns with these four fields
        // unchanged.
        active.active = true;
        active.activation = ControlStamp{true, flow.work.context.milliseconds};
        active.hud_flag = true;
        active.hud_value = RootHud::kActivationStyle;
        return {};
    });
    if (!activated) return std::unexpected(activated.error());

    // 6, 7. Weapon delays and the remembered selection.
    KX_TRY(turn_step_activate_inventory(flow, team));
    KX_TRY(turn_step_apply_selection(flow, slot));

    // 8. The computer player's task, with the team's living revivo.
    std::uint32_t living = 0;
    // Scans all eight places instead of the team's count, using the same presence test as
    // select_kelbo plus nonzero health.
    for (std::uint8_t k = 1; k <= 8; ++k) {
        const sim::PreparedControl& c = flow.work.actors.slots[sim::actor_slot(team, k)];
        living += !c.empty() && (c.binding_present & 1u) != 0 && c.binding.health != 0;
    }
    // Passes the random word as steps 5 to 7 left it, without drawing here, and runs before the
    // wind step.
    if (auto r = flow.hooks.start_cpu_turn_task(flow.work, team, living,
                                                flow.work.actors.shared[sim::shared_word::kMatchRandom]);
        !r)
        return std::unexpected(r.error());

    // 9. The selection pause of a human team.
    const bool computer = rules.teams && (*rules.teams)[team - 1].computer_controlled;
    if (!computer) {
        if (auto r = start_selection_pause(turn, flow.work.journal, slot, rules.selection_pause_seconds); !r)
            return std::unexpected(r.error());
    }

    // 10, 11. The team bars are shown; the new wind.
    state.controller.bars.fade_target = 65536;
    KX_TRY(turn_step_draw_wind(flow, slot, rules.wind_percent));

    // 12. The turn-start caption in the round's last three minutes.
    if (state.round.time_left_ms > 0 && state.round.time_left_ms < 180000) {
        KX_TRY(turn_step_caption_turn_start(flow));
    }

    // 13. Sudden death owes a water rise.
    if (state.round.sudden_death != 0) state.round.water_rise = 1;
    // The team's per-kelbo controls start the turn clear.
    KX_TRY(flow.hooks.reset_team_turn_controls(flow.work, team));
    // The returned kelbo is the one selected in step 2 when that mode is on, so it can differ from
    // the argument.
    return TurnStartResult{team, kelbo};
}

}  // namespace kx::client::hotseat_match::engine
