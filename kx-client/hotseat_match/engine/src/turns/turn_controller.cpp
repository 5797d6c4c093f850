// One call per tick, in a fixed order of steps: presentation timers first,
// then the journal of this tick (weapon uses, selection pauses), then the
// settlement of a world at rest, and last the turn machine with what follows
// from its result. The order is part of the match's determinism.
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/core/match_random.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using sim::KelboMovementWords;
using sim::TurnEvent;
using sim::TurnOwner;
using sim::TurnState;
namespace phase = sim::turn_phase;

constexpr std::int32_t kTickMs = sim::kTickMilliseconds;
// The HUD timer counts ticks, as run() takes one off at each call. While it is not zero the world
// counts as moving, so setting it also delays the change of turns.
constexpr std::int32_t kHudShortTimer = 12;
constexpr std::int32_t kHudTeamsSettled = 100;

std::unexpected<std::string> bounds_refusal(std::string_view name) {
    return std::unexpected(sim::to_string(sim::MovementSessionError::bounds(name)));
}

// The actor words the controller reads. The health binding's presence word
// doubles as the alive flag; the damage word holds the health change that the
// bars have not shown yet; the second reset word runs the health display.
struct ActorView {
    // A view by reference, not a copy: it shows later changes to the actor and is valid only as
    // long as the table.
    const sim::PreparedControl& control;

    bool occupied() const { return !control.empty(); }
    bool alive() const { return (control.binding_present & 1u) != 0; }
    std::int32_t health() const { return static_cast<std::int32_t>(control.binding.health); }
    std::int32_t pending_change() const { return static_cast<std::int32_t>(control.binding.damage_total); }
    bool display_running() const { return control.binding.reset_b != 0; }
    std::uint32_t mode() const { return control.movement.words[KelboMovementWords::kMode]; }
    bool moving() const {
        const auto& w = control.movement.words;
        return w[KelboMovementWords::kVy] != 0 || w[KelboMovementWords::kVx] != 0 || w[48] != 0 || w[49] != 0 ||
               w[50] != 0;
    }
};

ActorView actor(const sim::ActorTable& table, std::size_t slot) { return ActorView{table.slots[slot]}; }

// Call valid_owner first; without an owner the team and kelbo numbers do not name a usable slot.
std::size_t active_slot(const TurnState& turn) { return sim::actor_slot(turn.active_team, turn.active_kelbo); }

bool valid_owner(const TurnState& turn) {
    return turn.active_owner != 0 && turn.active_team >= 1 && turn.active_team <= 6 && turn.active_kelbo >= 1 &&
           turn.active_kelbo <= 8;
}

// Saturates instead of wrapping, so an oversized sum stays at the limit and keeps its sign.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool push_journal_request(RequestJournal& journal, std::uint32_t kind, std::uint32_t slot) {
    if (!journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests)) return false;
    journal.requests.push_back(JournalRequest{slot, {kind, 0, 0, 0}});
    return true;
}

// Ends the active turn after a retirement: the owner is cleared and, when
// there was one, the turn is over.
void finish_retired_turn(TurnState& turn, TurnHud& hud, bool& turn_ended) {
    // Read before set_active clears the owner. Without an owner the phase stays as it is, but the
    // tick is still marked as having ended a turn, which keeps the turn machine from advancing in
    // the same call.
    const bool had_owner = turn.active_owner != 0;
    turn.set_active(std::nullopt);
    if (had_owner) {
        turn.shooting_acknowledgement = 0;
        turn.retreat = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        turn.phase = phase::kTurnOver;
    }
    turn_ended = true;
    hud.turn_changed = true;
}

class Controller {
public:
    // Binds references into the context and its work. The object is built for a single run() call,
    // so the step results below start out false on each tick.
    explicit Controller(TurnControllerContext& context)
        : ctx_(context),
          work_(context.work),
          host_(context.host),
          turn_(context.work.state.turn),
          cs_(context.work.state.controller) {}

    [[nodiscard]] ControllerResult run();

private:
    std::uint8_t team_count() const { return work_.core.team_count; }
    bool configured(std::uint32_t team) const { return team >= 1 && team <= team_count(); }
    // The owner in the turn state and the selection held by the host are separate records.
    // Retirement asks for both to agree, so that it acts on the kelbo the team really has
    // selected.
    bool active_is_selected() {
        return valid_owner(turn_) && host_.selected_kelbo(turn_.active_team) == turn_.active_kelbo;
    }
    // Beyond being alive with health left, the kelbo must have no control work pending. Both the
    // start of a retreat and the turn machine depend on this answer.
    bool active_may_act() {
        if (!valid_owner(turn_)) return false;
        const auto slot = active_slot(turn_);
        const ActorView a = actor(work_.actors, slot);
        return a.occupied() && a.alive() && a.health() > 0 && !host_.control_work_pending(slot);
    }
    // Takes a new snapshot at each call, so a step that runs after a drain or a settlement sees
    // its effects.
    sim::Roster roster() const { return sim::roster_snapshot(work_.actors, work_.core.team_kelbo_counts); }
    std::array<std::uint8_t, 6> excluded() const { return excluded_teams(cs_, work_.controls); }
    std::array<std::int32_t, 6> totals() const { return team_health_totals(excluded(), roster()); }
    std::uint32_t living_teams(const std::array<std::int32_t, 6>& t) const {
        std::uint32_t n = 0;
        for (std::uint32_t team = 1; team <= std::min<std::uint32_t>(team_count(), 6); ++team) n += t[team - 1] > 0;
        return n;
    }
    [[nodiscard]] ControllerResult queue(std::uint32_t cue, std::uint8_t kind, std::uint32_t team,
                                         std::int32_t volume = sim::kFixedOne) {
        return host_.queue_cue(ControllerCue{kind, team, cue, 8, sim::kFixedOne, volume, 1});
    }

    [[nodiscard]] ControllerResult bar_timers();
    [[nodiscard]] ControllerResult team_bars();
    void caption_ring();
    [[nodiscard]] ControllerResult weapon_uses();
    void selection_pause_flag();
    [[nodiscard]] ControllerResult selection_pause_countdowns();
    [[nodiscard]] ControllerResult special_crate_rain();
    void follow_death_sequence();
    [[nodiscard]] ControllerResult settlement(bool health_change_pending);
    [[nodiscard]] ControllerResult turn_machine_and_after();

    TurnControllerContext& ctx_;
    TickWork& work_;
    TurnControllerHost& host_;
    TurnState& turn_;
    TurnControllerState& cs_;

    // Each flag is set by one step of run() and read by later ones in the same tick. Moving a step
    // ahead of the one that sets its flag would make it read the starting value.
    bool turn_ended_ = false;
    bool retreat_started_ = false;
    bool world_moving_ = false;
    bool teams_settled_ = false;
    bool water_rising_ = false;
    bool crates_settled_ = false;
    bool world_at_rest_ = false;
    bool between_turns_ = false;
    std::uint32_t teams_alive_ = 0;
};

ControllerResult Controller::bar_timers() {
    TeamBars& bars = cs_.bars;
    // 1. Fade hold.
    if (bars.fade_hold > 0 && --bars.fade_hold == 0) bars.fade_target = 0;
    // 2. Swap of two neighbouring bars.
    auto& teams = work_.state.root_hud.teams;
    if (bars.swap_index >= 0) {
        // From zero a swap takes 17 ticks: 16 * 3932 = 62912 is still short, 17 * 3932 = 66844
        // passes 65535. The rows themselves change places at the end, so until then team_bar_view
        // has to draw the movement.
        bars.swap_progress += 3932;
        if (bars.swap_progress > 65535) {
            const auto i = static_cast<std::size_t>(bars.swap_index);
            if (i + 1 < teams.size()) std::swap(teams[i], teams[i + 1]);
            bars.swap_index = -1;
        }
    }
    // 3. Drop of an eliminated team's bar: it falls, bounces and is removed.
    if (bars.drop_state == 1) {
        // The speed grows by 524 before it is added, so the fall gets faster. The first stage ends
        // by resetting position and speed, and the second stage starts a fall of its own from
        // zero.
        bars.drop_velocity += 524;
        bars.drop_position += bars.drop_velocity;
        if (bars.drop_position >= sim::kFixedOne) {
            bars.drop_state = 2;
            bars.drop_position = 0;
            bars.drop_velocity = 0;
        }
    } else if (bars.drop_state == 2) {
        bars.drop_velocity += 524;
        bars.drop_position += bars.drop_velocity;
        if (bars.drop_position >= sim::kFixedOne) {
            bars.drop_position = sim::kFixedOne;
            // The strength of the sound comes from the landing speed, so it must be taken before
            // the next line reverses and reduces that speed.
            const std::int32_t strength = 4 * std::abs(bars.drop_velocity);
            // Three quarters of the speed survive the bounce: a landing at 4000 leaves at -3000.
            // Landing at 873 leaves 654 and ends the drop, while 874 leaves 655 and bounces once
            // more.
            bars.drop_velocity = -(3 * bars.drop_velocity / 4);
            if (std::abs(bars.drop_velocity) <= 654) {
                const auto i = static_cast<std::size_t>(bars.drop_index);
                // The row is emptied after the last bounce. Until then it still holds the team
                // number, which keeps the bar drawn.
                if (bars.drop_index >= 0 && i < teams.size()) teams[i] = 0;
                bars.drop_state = 0;
            }
            if (auto r = queue(86, ControllerCue::kEnvironmentCue, 0, strength); !r) return r;
        }
    }
    // 4. Fade toward the target visibility.
    if (std::abs(bars.fade_current - bars.fade_target) >= 6554) {
        bars.fade_current += bars.fade_current < bars.fade_target ? 3276 : -3276;
    } else {
        bars.fade_current = bars.fade_target;
    }
    return {};
}

// Moves the shown bars toward the living kelbos' health plus the change not yet shown. Damage
// therefore leaves the bar standing until that pending change is cleared.
ControllerResult Controller::team_bars() {
    std::array<std::int64_t, 6> health{};
    std::array<std::int64_t, 6> bar{};
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const ActorView a = actor(work_.actors, s);
        if (!a.occupied() || !a.alive()) continue;
        health[s / 8] += a.health();
        bar[s / 8] += static_cast<std::int64_t>(a.health()) + a.pending_change();
    }
    std::int32_t& normaliser = work_.state.environment.health_bars.maximum;
    // The scale can grow but does not shrink, so bars do not stretch back to full length as the
    // teams lose health. It is still zero if no kelbo has had any health, and the division below
    // would then fail.
    for (auto h : health) normaliser = std::max(normaliser, clamp_i32(h));
    if (normaliser == 0) return std::unexpected("Environmental team bars have an invalid signed health denominator.");
    bool changed = false;
    for (std::size_t t = 0; t < 6; ++t) {
        const std::int32_t target = clamp_i32(bar[t] * sim::kFixedOne / normaliser);
        std::int32_t& shown = cs_.bars.displayed[t];
        const std::int64_t gap = static_cast<std::int64_t>(target) - shown;
        // A bar moves by at most 655 per tick and takes a smaller remainder at once: a gap of 1000
        // leaves 345, which the next tick closes.
        const std::int32_t next = gap > 655 ? shown + 655 : gap < -655 ? shown - 655 : target;
        changed = changed || next != shown;
        shown = next;
    }
    // Each tick with a moving bar renews the timer, so the turns cannot change hands until the
    // bars have stood still for a while.
    if (changed) cs_.hud.timer = kHudShortTimer;
    return {};
}

// Shows one caption at a time through four states: start, slide in, hold, slide out. Equal read
// and write indexes mean that nothing is waiting.
void Controller::caption_ring() {
    RootHud& hud = work_.state.root_hud;
    const std::uint32_t waiting = (hud.write_index - hud.read_index) % RootHud::kRing;
    if (waiting == 0) return;
    // The count includes the caption on display, and the time is worked out anew each tick. A
    // caption that arrives meanwhile can therefore shorten the one being shown from 2000 to 1500
    // ms.
    const std::int32_t display_ms = waiting == 1 ? 2000 : waiting == 2 ? 1500 : 1000;
    CaptionDisplay& d = cs_.caption;
    switch (hud.display_state) {
        case 0:
            hud.display_state = 1;
            d.slide = 0;
            break;
        case 1:
            // Sliding in takes 15 ticks: 14 * 4587 = 64218 is still below the limit, 15 * 4587 =
            // 68805 passes it.
            d.slide += 4587;
            if (d.slide > 65535) {
                d.slide = sim::kFixedOne;
                hud.display_state = 2;
                d.shown_ms = 0;
            }
            break;
        case 2:
            d.shown_ms += kTickMs;
            if (d.shown_ms > display_ms) hud.display_state = 3;
            break;
        default:
            d.slide -= 4587;
            if (d.slide <= 0) {
                hud.display_state = 0;
                // The entry is given up after it has slid out, so it stays at the read index for
                // the whole time it is displayed.
                hud.read_index = (hud.read_index + 1) % RootHud::kRing;
            }
            break;
    }
}

// Applies the weapon uses in the journal to the turn. They set how long the retreat may last and,
// in the active phase, raise the acknowledgement from which run() later starts the retreat.
ControllerResult Controller::weapon_uses() {
    const auto apply = [&](std::uint32_t slot, std::uint32_t weapon) -> ControllerResult {
        const auto retreat = host_.weapon_retreat_time(weapon);
        if (!retreat) return std::unexpected("The actual425 descriptor is absent from this prepared match.");
        if (weapon < 29 || weapon > 31) {
            // A negative time resets the bound to 0, otherwise the longer time wins: 3000 followed
            // by 5000 gives 5000. Weapons 29 to 31 skip this block and leave the bound alone. For
            // the living active kelbo the configured retreat, in seconds, then serves as a
            // minimum.
            turn_.retreat_bound = *retreat < 0 ? 0 : std::max(turn_.retreat_bound, *retreat);
            if (valid_owner(turn_) && slot == active_slot(turn_)) {
                const ActorView a = actor(work_.actors, slot);
                if (a.occupied() && a.alive() && a.health() > 0) {
                    turn_.retreat_bound =
                        std::max(turn_.retreat_bound, static_cast<std::int32_t>(turn_.config.retreat) * 1000);
                }
            }
        }
        if (turn_.phase == phase::kActive) turn_.shooting_acknowledgement = 1;
        return {};
    };
    bool any = false;
    for (const JournalRequest& request : work_.journal.requests) {
        if (request.payload[0] != request_kind::kWeaponUse) continue;
        any = true;
        if (auto r = apply(static_cast<std::uint32_t>(request.owner), request.payload[3]); !r) return r;
    }
    // The flag in the context is a fallback for a use that left no request in the journal. With at
    // least one request present it is ignored, so the same use is not applied twice.
    if (!any && ctx_.weapon_used && valid_owner(turn_)) {
        const auto slot = static_cast<std::uint32_t>(active_slot(turn_));
        if (const auto weapon = host_.selected_weapon(slot)) return apply(slot, *weapon);
    }
    return {};
}

// Follows the requests in journal order, so when a pause begins and ends in one tick the later
// request decides.
void Controller::selection_pause_flag() {
    for (const JournalRequest& request : work_.journal.requests) {
        if (request.payload[0] == request_kind::kSelectionPauseBegins) turn_.controller_blocked = 1;
        if (request.payload[0] == request_kind::kSelectionPauseEnds) turn_.controller_blocked = 0;
    }
}

// Takes one tick off each running pause. The pause belongs to a team, so the kelbo that the sound
// and the end request refer to comes from previous_kelbo.
ControllerResult Controller::selection_pause_countdowns() {
    if (team_count() < 2 || team_count() > 6) return bounds_refusal("selection pause registered team count");
    constexpr std::int32_t kBasePitch = 78643;
    for (std::size_t i = 0; i < team_count(); ++i) {
        auto& pause = turn_.selection_pause[i];
        if (pause.a8 == 0) continue;
        const std::uint8_t kelbo = turn_.previous_kelbo[i];
        if (kelbo < 1 || kelbo > 8) return bounds_refusal("selection pause retained team88");
        // Team index 1 with kelbo 3 gives slot 1 * 8 + 3 - 1 = 10.
        const auto slot = static_cast<std::uint32_t>(i * 8 + kelbo - 1);
        const std::int32_t value = pause.a8 - kTickMs;
        pause.a8 = value;
        const bool ended = value <= 0;
        if (ended) {
            pause.a8 = 0;
            if (auto r = host_.push_tick_sound(slot, kBasePitch); !r) return r;
        } else if (value <= 3000 && value / 1000 != pause.ac / 1000) {
            // A sound is due when the whole-second part has changed within the last three seconds.
            // With ac at 3010 and value at 2990 it goes from 3 to 2, and rounding up names second
            // 3. The pitch is lowered by that many 24ths, so it climbs with each second and
            // reaches the base pitch at the end.
            const std::int32_t second = (value + 999) / 1000;
            if (auto r = host_.push_tick_sound(slot, kBasePitch - second * sim::kFixedOne / 24); !r) return r;
        }
        if (!ended) pause.ac = value;
        if (ended) {
            if (!push_journal_request(work_.journal, request_kind::kSelectionPauseEnds, slot)) {
                return bounds_refusal("match detached request budget");
            }
            // Cleared directly, because selection_pause_flag has already read the journal in this
            // tick and will not see the request just pushed.
            turn_.controller_blocked = 0;
        }
    }
    return {};
}

// While crates are owed the HUD timer is renewed on each tick, which keeps the world counted as
// moving and holds back the change of turns until the rain is over.
ControllerResult Controller::special_crate_rain() {
    if (host_.special_crates_owed() == 0) return {};
    cs_.hud.timer = kHudShortTimer;
    if (cs_.special_crate_countdown > kTickMs) {
        cs_.special_crate_countdown -= kTickMs;
        return {};
    }
    // The wait is set again before the drop is tried, so the next crate is due 4000 ms later
    // whether or not this one was built.
    cs_.special_crate_countdown = 4000;
    // The draw belongs to this step: a failed drop leaves the random source as it was.
    auto& random = work_.actors.shared[sim::shared_word::kMatchRandom];
    const std::uint32_t before = random;
    const std::uint32_t draw = draw_match_random(work_.actors);
    auto built = host_.drop_special_crate(draw);
    if (!built) {
        random = before;
        return std::unexpected(std::move(built.error()));
    }
    if (*built) cs_.hud.timer = kHudShortTimer;
    return {};
}

// Works through its tasks by priority: health changes, order of the bars, kill caption, next
// death, eliminated team. A task with work to do sets pending, which keeps the later ones waiting
// for another tick. This is what makes the events appear one after another.
ControllerResult Controller::settlement(bool health_change_pending) {
    if (auto r = host_.drain_actor_requests(); !r) return r;
    const sim::Roster snapshot = roster();
    const auto team_totals = team_health_totals(excluded(), snapshot);
    if (turn_.previous_team != 0 && cs_.hud.timer == 0 && !cs_.hud.hold)
        cs_.hud.teams_alive = living_teams(team_totals);

    TeamBars& bars = cs_.bars;
    const auto& teams = work_.state.root_hud.teams;
    // Read before this tick changes the fade target. The first tick with work asks for the bars to
    // appear, and the work is done on a later tick, once they are completely visible.
    const bool fully_shown = bars.fade_current == sim::kFixedOne;
    bool pending = false;

    if (health_change_pending) {
        pending = true;
        bars.fade_target = sim::kFixedOne;
        if (fully_shown) {
            // The notice is recorded before the health is acknowledged, and from the snapshot
            // taken above, so the damage is counted while it is still on record.
            if (auto r = host_.record_statistics_notice(snapshot); !r) return r;
            if (auto r = host_.acknowledge_health(); !r) return r;
        }
    } else {
        bool misordered = false;
        for (std::size_t i = 0; i + 1 < teams.size(); ++i) {
            const auto upper = teams[i];
            const auto lower = teams[i + 1];
            if (upper == 0 || lower == 0 || upper > 6 || lower > 6) continue;
            // The comparison is strict: two teams with equal health keep their places, otherwise
            // they would swap forever.
            if (team_totals[upper - 1] < team_totals[lower - 1]) misordered = true;
        }
        if (misordered || bars.swap_index >= 0) {
            pending = true;
            bars.fade_target = sim::kFixedOne;
            if (fully_shown) settlement_scan_team_pairs(bars, teams, team_totals);
        }
    }

    if (!pending && cs_.kill_owner_team != 0) {
        const std::uint32_t team = cs_.kill_owner_team;
        const std::uint32_t kelbo = cs_.kill_owner_kelbo;
        if (!configured(team)) return std::unexpected("The kill-caption owner has no configured team.");
        if (kelbo < 1 || kelbo > 8) return std::unexpected("The kill-caption owner has no configured kelbo.");
        // Eight counters per team: team 2, kelbo 3 uses (2 - 1) * 8 + 3 - 1 = 10.
        std::int32_t& count = cs_.kill_counts[(team - 1) * 8 + kelbo - 1];
        const std::int32_t kills = count;
        // Taking the count to zero makes the caption appear once. The owner stays set, and the
        // next tick passes this block because the count is then 0.
        count = 0;
        if (kills < 0) return std::unexpected(kill_caption_index_error());
        if (kills > 0) {
            if (auto r = host_.caption_event(static_cast<std::uint8_t>(team), std::min(kills, 15)); !r) return r;
            cs_.hud.timer = kHudShortTimer;
            pending = true;
        }
    }

    // The leftmost dead kelbo dies next: the actor step starts its death
    // once it stands still.
    if (!pending && !cs_.dying_slot && !cs_.other_death) {
        if (const auto dying = next_dying_kelbo(work_.actors)) {
            // The slot is recorded in two places: dying_slot holds back settlement and turns,
            // while pending_death hands the kelbo to the actor step.
            cs_.dying_slot = static_cast<std::uint8_t>(*dying);
            work_.state.actor_steps.pending_death = {true, static_cast<std::uint8_t>(*dying)};
        }
    }

    // A team is shown as eliminated only after its last death has been shown.
    if (!pending && !cs_.dying_slot && !cs_.other_death && settlement_has_unmarked_team(teams, team_totals)) {
        bars.fade_target = sim::kFixedOne;
        if (fully_shown) {
            // Gives nothing while another bar is still dropping, so two teams eliminated together
            // are announced one after the other.
            if (const auto cleared = settlement_clear_unmarked(bars, teams, team_totals)) {
                if (!configured(cleared->team)) return std::unexpected("The removed row has no configured team.");
                const auto team = static_cast<std::uint8_t>(cleared->team);
                if (auto r = host_.caption_team_elimination(team); !r) return r;
                if (auto r = queue(85, ControllerCue::kTeamCue, team); !r) return r;
            }
        }
    }
    return {};
}

ControllerResult Controller::turn_machine_and_after() {
    // Owner, time and phase are kept from before the turn machine runs, because advancing it can
    // change all three and the steps below compare both sides.
    const bool was_active = turn_.phase == phase::kActive && valid_owner(turn_);
    const TurnOwner before_owner{turn_.active_team, turn_.active_kelbo};
    const std::int32_t before_remaining = turn_.remaining;

    TurnEvent event{TurnEvent::Idle{}};
    const bool quiet = !(retreat_started_ || world_moving_ || water_rising_ || crates_settled_);
    // With at most one team left the active kelbo is retired in place of advancing the machine.
    // The event stays idle in this tick, so the end of the match can be reported by a later call
    // at the earliest.
    if (valid_owner(turn_) && active_is_selected() && world_at_rest_ && quiet && !turn_ended_ && teams_alive_ <= 1) {
        if (auto r = run_selection_pause(ctx_, static_cast<std::uint32_t>(active_slot(turn_))); !r) return r;
        finish_retired_turn(turn_, cs_.hud, turn_ended_);
    } else if (!turn_ended_ && !retreat_started_) {
        const bool may_act = active_may_act();
        // The machine is called even while something holds it and is told so through this flag. It
        // is left out altogether when a turn ended or a retreat started in this tick.
        const bool hold = world_moving_ || teams_settled_ || water_rising_ || crates_settled_;
        const sim::Roster snapshot = roster();
        event = turn_.advance_core(snapshot, may_act, hold, team_health_totals(excluded(), snapshot));
    }
    const auto* ended = std::get_if<TurnEvent::TurnEnded>(&event.value);

    // 28. The same owner keeps playing: its entity event and position.
    if (turn_.phase == phase::kActive && turn_.controls_ended == 0 && valid_owner(turn_) && was_active &&
        TurnOwner{turn_.active_team, turn_.active_kelbo} == before_owner) {
        auto position = host_.actor_event(static_cast<std::uint32_t>(active_slot(turn_)));
        if (!position) return std::unexpected(std::move(position.error()));
        // This position is what the end-of-shot commentary later reads from the controller state.
        cs_.controller_position = RetainedPosition{true, position->first, position->second};
    }
    if (turn_.phase == phase::kActive && turn_.active_owner == 0 && !was_active) {
        return std::unexpected("Restored controls lost their owner.");
    }
    if (was_active && before_remaining > 0 && turn_.remaining == 0 && ended) {
        if (auto r = queue(61, ControllerCue::kEnvironmentCue, 0); !r) return r;
    }

    // 29. Countdown of the last seconds, and the reply to a timed-out turn.
    if (was_active) {
        // Uses the owner from before the advance, as the turn may have no owner by now.
        auto cue = host_.controller_countdown(before_owner.team, turn_.remaining);
        if (!cue) return std::unexpected(std::move(cue.error()));
        if (*cue) {
            if (auto r = host_.queue_cue(**cue); !r) return r;
        }
        if (ended) {
            auto reply = host_.answer_turn_timeout(ended->team);
            if (!reply) return std::unexpected(std::move(reply.error()));
            if (auto r = host_.queue_cue(*reply); !r) return r;
            if (valid_owner(turn_) && active_is_selected()) {
                // Must come before clear_team_selection below: active_is_selected needs the
                // selection to recognise the kelbo that is to be retired.
                if (auto r = run_selection_pause(ctx_, static_cast<std::uint32_t>(active_slot(turn_))); !r) return r;
                finish_retired_turn(turn_, cs_.hud, turn_ended_);
            }
            cs_.hud.turn_changed = true;
            if (auto r = host_.clear_team_selection(ended->team); !r) return r;
        }
    }

    // 30. Actor requests and statistics attribution.
    if (auto r = host_.attribute_statistics(); !r) return r;

    // 31. The end of the match: caption and the team's cue. The settlement
    // no longer runs with fewer than two teams alive, so the last turn's
    // end-of-shot notice comes here, or the shot that decided the match
    // would never be counted.
    if (const auto* over = std::get_if<TurnEvent::MatchOver>(&event.value)) {
        if (auto r = host_.record_statistics_notice(roster()); !r) return r;
        if (over->draw) {
            if (auto r = host_.caption_team(4, turn_.previous_team, 23); !r) return r;
            if (auto r = queue(2, ControllerCue::kTeamCue, turn_.previous_team); !r) return r;
        } else {
            // The winner is looked up among the team records first, so a number without a team
            // ends in an error and not in a caption.
            const bool has_record = std::any_of(work_.core.teams.begin(), work_.core.teams.end(),
                                                [&](const TeamRecord& t) { return t.team_number == over->winner; });
            if (!has_record) return std::unexpected("The winning caption has no configured team.");
            if (auto r = host_.caption_team(1, over->winner, over->winner + 16u); !r) return r;
            auto damage = host_.received_damage(over->winner);
            if (!damage) return std::unexpected(std::move(damage.error()));
            // A winner that received no damage gets cue 17, any other winner cue 51.
            if (auto r = queue(*damage == 0 ? 17 : 51, ControllerCue::kTeamCue, over->winner); !r) return r;
        }
    }

    // 32. Computer players.
    if (!host_.finish_idle_cpu_turn_task() && turn_.outcome) host_.finish_cpu_turn_task();

    // 33. A new turn.
    if (const auto* started = std::get_if<TurnEvent::TurnStarted>(&event.value)) {
        // The turn is started first, since the marks and the control pair that follow belong to
        // the new turn's kelbo.
        if (auto r = host_.start_turn(started->team, started->kelbo); !r) return r;
        cs_.hud.started_team = started->team;
        cs_.hud.started_kelbo = started->kelbo;
        if (host_.actors_need_marks() && valid_owner(turn_)) {
            if (auto r = host_.mark_actors(static_cast<std::uint32_t>(active_slot(turn_))); !r) return r;
        }
        if (auto r = host_.actor_control_pair(); !r) return r;
    }
    return {};
}

// The death being shown lasts until the kelbo has left its slot (it became
// its grave); a death sequence of any other kelbo counts as another death.
void Controller::follow_death_sequence() {
    // An occupied slot counts as long as its mode is not 132, so mode 132 ends the wait even if
    // the slot has not been emptied.
    const auto shown = [&](std::size_t slot) {
        const ActorView a = actor(work_.actors, slot);
        return a.occupied() && a.mode() != 132;
    };
    if (cs_.dying_slot && !shown(*cs_.dying_slot)) cs_.dying_slot.reset();
    cs_.other_death = false;
    const ActorStepRecords& records = work_.state.actor_steps;
    for (const ActorStepRecords::SlotMark& mark :
         {records.pending_death, records.animation_owner, records.effects_owner}) {
        // Marks that name the dying kelbo itself are passed over. With dying_slot 5, an effects
        // mark for slot 5 changes nothing, while one for slot 9 counts as another death.
        if (mark.present && !(cs_.dying_slot && mark.slot == *cs_.dying_slot) && shown(mark.slot))
            cs_.other_death = true;
    }
}

// Runs the steps of one tick; an error from any of them ends the tick at that point. The weapon
// uses come before the retreat check that reads their acknowledgement, and the journal's pause
// requests before the countdown that may end a pause.
ControllerResult Controller::run() {
    if (cs_.hud.timer > 0) --cs_.hud.timer;

    if (auto r = bar_timers(); !r) return r;
    if (auto r = team_bars(); !r) return r;
    if (auto r = host_.water_rise_step(); !r) return r;
    caption_ring();
    if (auto r = weapon_uses(); !r) return r;
    selection_pause_flag();
    if (auto r = selection_pause_countdowns(); !r) return r;

    // 11. The HUD's clock of the active turn.
    if (valid_owner(turn_)) {
        const auto slot = active_slot(turn_);
        if (actor(work_.actors, slot).occupied() && !host_.control_work_pending(static_cast<std::uint32_t>(slot)) &&
            turn_.controls_ended == 0 && turn_.shooting_acknowledgement == 0 && turn_.controller_blocked == 0 &&
            turn_.retreat == 0) {
            // The clock counts the time in which the player can act: it stands still during
            // pending control work, after a shot, during a pause and during the retreat.
            cs_.hud.turn_elapsed_ms += kTickMs;
        }
    }
    if (auto r = special_crate_rain(); !r) return r;

    // 13. A health change still to be shown.
    bool health_change_pending = false;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const ActorView a = actor(work_.actors, s);
        health_change_pending = health_change_pending || (a.occupied() && a.alive() && a.pending_change() != 0);
    }

    // 14. The active kelbo was lost.
    if (valid_owner(turn_)) {
        const ActorView a = actor(work_.actors, active_slot(turn_));
        // Two kinds of loss are caught: the slot has become empty, or the kelbo is still marked
        // alive but has no health left.
        if (!a.occupied() || (a.alive() && a.health() == 0)) {
            if (auto r = end_active_turn(ctx_, turn_.active_team, turn_ended_); !r) return r;
        }
    }
    // Phase and owner are tested again because the block above may already have ended the turn,
    // and it must not be ended twice.
    if ((turn_.phase == phase::kActive || turn_.phase == phase::kRetreat) && valid_owner(turn_)) {
        const ActorView a = actor(work_.actors, active_slot(turn_));
        const auto m = a.mode();
        if (a.occupied() && (m == 125 || m == 126 || m == 129 || m == 130 || m == 131)) {
            cs_.hud.timer = kHudShortTimer;
            if (auto r = end_active_turn(ctx_, turn_.active_team, turn_ended_); !r) return r;
        }
    }

    follow_death_sequence();

    // 15, 16. Is the world at rest, and may the turns change hands?
    const bool objects_idle = host_.world_objects_idle();
    bool actors_still = true;
    for (std::size_t s = 0; s < sim::kActorSlots && actors_still; ++s) {
        const ActorView a = actor(work_.actors, s);
        if (!a.occupied()) continue;
        const auto m = a.mode();
        // Some modes count as busy even when the kelbo has no speed. A running health display
        // matters for living kelbos alone.
        actors_still =
            !a.moving() && !(m >= 104 && m <= 107) && m != 110 && m != 113 && !(a.display_running() && a.alive());
    }
    world_at_rest_ = objects_idle && !host_.world_object_projectile_busy() && !host_.any_actor_work_pending() &&
                     !cs_.dying_slot && !cs_.other_death && actors_still;
    // Taken once, before the retirement below. A turn retired there out of the retreat phase is
    // therefore not settled until the next tick.
    between_turns_ = turn_.phase == phase::kBeforeFirst || turn_.phase == phase::kTurnOver ||
                     (turn_.phase == phase::kActive && turn_.controls_ended != 0);

    // 17. Retirement after a retreat ran out.
    if (turn_.retirement_ready != 0 && objects_idle && active_is_selected()) {
        if (auto r = run_selection_pause(ctx_, static_cast<std::uint32_t>(active_slot(turn_))); !r) return r;
        finish_retired_turn(turn_, cs_.hud, turn_ended_);
    }

    // 18. Actor requests and the statistics lines.
    if (auto r = host_.drain_actor_requests(); !r) return r;
    if (auto r = host_.refresh_statistics_lines(); !r) return r;

    // 19. Settlement between turns.
    if (world_at_rest_ && between_turns_) {
        if (auto r = settlement(health_change_pending); !r) return r;
    }

    // 20. Teams alive.
    const auto team_totals = totals();
    teams_alive_ = living_teams(team_totals);

    // 21. Retreat start after a shot.
    if (active_may_act() && turn_.phase == phase::kActive && turn_.shooting_acknowledgement != 0) {
        turn_.shooting_acknowledgement = 0;
        turn_.retirement_ready = 0;
        // At least 1, even for a bound of 0, because a retreat of zero reads as no retreat
        // elsewhere, as in the HUD clock test above.
        turn_.retreat = std::max(turn_.retreat_bound, 1);
        turn_.phase = phase::kRetreat;
        // Keeps the turn machine from advancing in this tick and holds back the team settlement
        // and the crates.
        retreat_started_ = true;
        if (auto r = host_.actor_refresh(static_cast<std::uint32_t>(active_slot(turn_))); !r) return r;
    }

    // 22. World moving.
    bool actor_moving = false;
    for (std::size_t s = 0; s < sim::kActorSlots && !actor_moving; ++s) {
        const ActorView a = actor(work_.actors, s);
        // Wider than the test for a world at rest in one respect: a health change not yet shown
        // also counts as movement.
        actor_moving = a.occupied() && (a.moving() || (a.alive() && (a.pending_change() != 0 || a.display_running())));
    }
    world_moving_ = cs_.hud.timer != 0 || cs_.hud.hold || health_change_pending || cs_.dying_slot || cs_.other_death ||
                    host_.any_actor_work_pending() || host_.world_bodies_busy() || actor_moving;

    // 23. Team settlement.
    const bool current_team = turn_.previous_team != 0;
    if (!world_moving_ && !retreat_started_ && between_turns_ && current_team && teams_alive_ >= 2 && !turn_.outcome) {
        auto changed = host_.settle_teams(roster());
        if (!changed) return std::unexpected(std::move(changed.error()));
        if (*changed) {
            // The long timer keeps the world counted as moving for the next ticks, so crates and
            // turns wait until the result has been on view.
            cs_.hud.timer = kHudTeamsSettled;
            teams_settled_ = true;
        }
    }

    // 24. One more drain when nothing moves between turns.
    if (!retreat_started_ && !world_moving_ && !teams_settled_ && between_turns_ && current_team) {
        if (auto r = host_.drain_actor_requests(); !r) return r;
    }

    // 25. Round clock, sudden death and the water rise.
    auto rising = host_.round_environment(
        RoundEnvironmentFlags{retreat_started_, world_moving_, teams_settled_, turn_.phase, teams_alive_});
    if (!rising) return std::unexpected(std::move(rising.error()));
    water_rising_ = *rising;

    // 26. Crates between turns.
    if (between_turns_ && !retreat_started_ && !world_moving_ && !teams_settled_ && !water_rising_ &&
        teams_alive_ >= 2 && current_team) {
        // Comes last of the events between turns: movement, a team settlement or rising water in
        // this tick puts the crates off.
        auto settled = host_.settle_crates(turn_.previous_team);
        if (!settled) return std::unexpected(std::move(settled.error()));
        crates_settled_ = *settled;
    }

    // 27 to 33.
    return turn_machine_and_after();
}

}  // namespace

// The remembered ammunition is settled after the pause has been applied; a failed pause leaves it
// untouched.
[[nodiscard]] ControllerResult run_selection_pause(TurnControllerContext& context, std::uint32_t slot) {
    if (auto r = context.host.apply_selection_pause(slot); !r) return r;
    context.host.settle_remembered_ammunition(slot);
    return {};
}

// Ends the turn in one of two ways. A selected kelbo still in its slot is retired in full, which
// already sets the phase to turn over and so skips the second block. A kelbo that is gone cannot
// be retired, and the second block resets the turn words directly. The team is passed by value, so
// it survives the clearing of the owner.
[[nodiscard]] ControllerResult end_active_turn(TurnControllerContext& context, std::uint8_t team, bool& turn_ended) {
    TurnState& turn = context.work.state.turn;
    TurnHud& hud = context.work.state.controller.hud;
    if (valid_owner(turn) && context.host.selected_kelbo(turn.active_team) == turn.active_kelbo &&
        !context.work.actors.slots[active_slot(turn)].empty()) {
        if (auto r = run_selection_pause(context, static_cast<std::uint32_t>(active_slot(turn))); !r) return r;
        finish_retired_turn(turn, hud, turn_ended);
    }
    if (team < 1 || team > 6) return bounds_refusal("inventory active team");
    context.host.clear_selected_kelbo(team);
    if (turn.phase == phase::kActive || turn.phase == phase::kRetreat) {
        turn.phase = phase::kTurnOver;
        turn.shooting_acknowledgement = 0;
        turn.controls_ended = 0;
        turn.retirement_ready = 0;
        turn.retreat = 0;
    }
    hud.turn_changed = true;
    return {};
}

[[nodiscard]] ControllerResult run_turn_controller(TurnControllerContext& context) { return Controller(context).run(); }

// A team is out when the controller has excluded it or when it has surrendered; either is enough.
std::array<std::uint8_t, 6> excluded_teams(const TurnControllerState& controller, const MatchControls& controls) {
    std::array<std::uint8_t, 6> excluded{};
    for (std::size_t t = 0; t < excluded.size(); ++t)
        excluded[t] = controller.team_excluded[t] != 0 || controls.teams[t].surrendered != 0 ? 1 : 0;
    return excluded;
}

// Adds up in 64 bits and clamps at the end, so large health values cannot wrap. An excluded team
// gets 0 whatever its kelbos have left, which makes it look eliminated to the bar functions and to
// the count of living teams.
std::array<std::int32_t, 6> team_health_totals(const std::array<std::uint8_t, 6>& excluded, const sim::Roster& roster) {
    std::array<std::int64_t, 6> sums{};
    for (const sim::RosterEntry& e : roster.entries) {
        if (e.occupancy != sim::occupancy::kOccupied || e.team < 1 || e.team > 6) continue;
        sums[e.team - 1] += e.health;
    }
    std::array<std::int32_t, 6> totals{};
    for (std::size_t t = 0; t < 6; ++t) totals[t] = excluded[t] != 0 ? 0 : clamp_i32(sums[t]);
    return totals;
}

namespace {
std::int32_t total_of(std::uint32_t team, const std::array<std::int32_t, 6>& totals) {
    // A number outside 1 to 6 counts as a team without health and is kept from indexing the
    // totals.
    return team >= 1 && team <= 6 ? totals[team - 1] : 0;
}
}  // namespace

// Looks for a row that still names a team although its total is 0. Such a row stays until its drop
// has finished, so the answer remains true during the animation.
bool settlement_has_unmarked_team(std::span<const std::uint32_t> teams, const std::array<std::int32_t, 6>& totals) {
    for (std::size_t i = teams.size(); i-- > 0;) {
        if (teams[i] != 0 && total_of(teams[i], totals) == 0) return true;
    }
    return false;
}

// Starts one swap at a time, at the first pair in the wrong order. Rows with 50, 80, 90 become 80,
// 50, 90, then 80, 90, 50, then 90, 80, 50, each after its own animation. A swap under way makes
// the call return at once.
void settlement_scan_team_pairs(TeamBars& bars, std::span<const std::uint32_t> teams,
                                const std::array<std::int32_t, 6>& totals) {
    if (bars.swap_index >= 0 || teams.size() < 2) return;
    for (std::size_t i = 0; i + 1 < teams.size(); ++i) {
        if (teams[i] == 0 || teams[i + 1] == 0) continue;
        if (total_of(teams[i], totals) < total_of(teams[i + 1], totals)) {
            bars.swap_index = static_cast<std::int32_t>(i);
            bars.swap_progress = 0;
            return;
        }
    }
}

// Searches from the last row, so of several eliminated teams the lowest one drops first. It
// prepares the animation and leaves the row filled; bar_timers empties it when the bar has come to
// rest.
std::optional<ClearedBar> settlement_clear_unmarked(TeamBars& bars, std::span<const std::uint32_t> teams,
                                                    const std::array<std::int32_t, 6>& totals) {
    if (bars.drop_state != 0) return std::nullopt;
    for (std::size_t i = teams.size(); i-- > 0;) {
        if (teams[i] == 0 || total_of(teams[i], totals) != 0) continue;
        bars.drop_state = 1;
        bars.drop_position = 0;
        bars.drop_velocity = 0;
        bars.drop_index = static_cast<std::int32_t>(i);
        return ClearedBar{static_cast<std::int32_t>(i), teams[i]};
    }
    return std::nullopt;
}

TeamBarView team_bar_view(const MatchCore& match) {
    TeamBarView view;
    view.roster = sim::roster_snapshot(*match.actors, match.team_kelbo_counts);
    const TeamBars& bars = match.state.controller.bars;
    const auto& teams = match.state.root_hud.teams;
    std::int32_t n = 0;
    for (auto t : teams) n += t != 0;
    const bool swapping = bars.swap_index >= 0;
    const bool dropping = bars.drop_state == 1 || bars.drop_state == 2;
    // In the second stage the first stage's fall is complete, so its full height stays added while
    // drop_position starts again from zero.
    const std::int32_t drop_amount = bars.drop_state == 1 ? bars.drop_position : sim::kFixedOne;
    const bool dropping_bar_present = bars.drop_index >= 0 &&
                                      static_cast<std::size_t>(bars.drop_index) < teams.size() &&
                                      teams[static_cast<std::size_t>(bars.drop_index)] != 0;
    for (std::size_t k = 0; k < teams.size(); ++k) {
        if (teams[k] == 0) continue;
        const auto index = static_cast<std::int32_t>(k);
        // Rows are placed by their distance from the number of bars shown: with three bars, rows
        // 0, 1 and 2 stand at -3, -2 and -1 units.
        TeamBarItem item{teams[k], 0, (index - n) * sim::kFixedOne};
        if (bars.drop_state == 2) item.vertical += bars.drop_position;
        if (swapping) {
            const std::int32_t g = bars.swap_progress;
            // Progress is halved to give the phase, so it runs through the lower half of the range
            // during a swap. Even and odd rows take opposite signs, and the two bars of a pair
            // move to opposite sides.
            const std::int32_t wave = sim::phase_vector(static_cast<std::uint32_t>(g / 2) % 65536u).first;
            const std::int32_t offset = bars.swap_index % 2 == 0 ? wave : -wave;
            if (index == bars.swap_index) {
                // The upper bar gains what the lower one loses. At full progress they have traded
                // places, which matches the exchange of rows that bar_timers makes at that moment.
                item.vertical += g;
                item.horizontal = offset;
            } else if (index == bars.swap_index + 1) {
                item.vertical -= g;
                item.horizontal = -offset;
            }
        } else if (dropping && dropping_bar_present && index >= bars.drop_index) {
            item.vertical += drop_amount;
        }
        view.items.push_back(item);
    }
    // The shared word is unsigned and has to be read as signed first, or a negative wind would be
    // classed as positive.
    const auto wind = static_cast<std::int32_t>(match.actors->shared[sim::shared_word::kWind]);
    view.wind_class = wind < 0 ? 0 : wind == 0 ? 1 : 2;
    return view;
}

}  // namespace kx::client::hotseat_match::engine
