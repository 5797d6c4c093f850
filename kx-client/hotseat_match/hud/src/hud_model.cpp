// The HUD's model of a frame, from the engine's match and turn status.
#include "kx/client/hotseat_match/hud/hud_model.hpp"

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::hotseat_match::hud {

ClockOperands clock_operands(const engine::TurnStatus& status) {
    ClockOperands out;
    if (status.owner) out.owner = status.owner->team;
    out.operands[0] = status.controls_ended;
    out.operands[1] = status.shooting_acknowledgement;
    out.operands[2] = static_cast<std::uint32_t>(status.retreat);
    // The team fills the upper 32 bits and the kelbo the lower: team 2 with kelbo 5 gives
    // 8589934597. The value is 0, which fails this operand's test, only when both parts are 0.
    if (status.owner) out.operands[3] = std::uint64_t{status.owner->team} << 32 | status.owner->kelbo;
    out.operands[4] = status.controller_blocked;
    // Without an actor the operand stays absent, which differs from a present 0: `summarise` then
    // reports an absence where a 0 would pass.
    if (status.actor) out.operands[5] = status.kelbo_value;
    return out;
}

std::vector<TeamSummary> roster_team_summaries(const engine::MatchCore& core,
                                               std::span<const std::uint32_t, 6> colour_words) {
    // Without actors there is no roster to read, so the frame has no team rows.
    if (!core.actors) return {};
    const engine::TeamBarView view = engine::team_bar_view(core);
    std::vector<TeamBarPlacement> entries;
    entries.reserve(view.items.size());
    for (const engine::TeamBarItem& item : view.items)
        entries.push_back({static_cast<std::int32_t>(item.team), item.horizontal, item.vertical});
    RosterSnapshot snapshot{};
    for (std::size_t k = 0; k < snapshot.size(); ++k) {
        const sim::RosterEntry& e = view.roster.entries[k];
        // An empty slot keeps its default, unoccupied entry. It is skipped and not removed, so
        // each index stays the actor's slot number.
        if (e.occupancy == sim::occupancy::kEmpty) continue;
        snapshot[k] = {true, e.health, e.team, 0};
    }
    // The engine's team records carry no library identity: the team number
    // stands in for it, as in the runtime's HUD model.
    std::vector<SummaryTeam> teams;
    teams.reserve(core.teams.size());
    for (const engine::TeamRecord& t : core.teams) teams.push_back({t.name, t.team_number, t.team_number});
    // `TeamSummaries` borrows this array, the snapshot and the teams, so all three are named
    // locals declared before it.
    const std::array<std::int32_t, 6> displayed = core.state.controller.bars.displayed;
    TeamSummaries sequence(std::move(entries), teams, snapshot, displayed, colour_words);
    std::vector<TeamSummary> out;
    // The first summary is taken separately so that an empty sequence allocates nothing. The 4 is
    // only a starting capacity; further rows make the vector grow.
    if (auto first = sequence.next()) {
        out.reserve(4);
        out.push_back(std::move(*first));
        while (auto s = sequence.next()) out.push_back(std::move(*s));
    }
    return out;
}

HudBaselineModel build_hud_baseline_model(const engine::MatchCore& core, const engine::TurnStatus& status,
                                          std::span<const std::uint32_t, 6> colour_words) {
    HudBaselineModel m;
    for (TeamSummary& s : roster_team_summaries(core, colour_words)) {
        TeamBarEntry e;
        // Encodes the decoded name, so this must run before the move below empties it. An invalid
        // sequence is already U+FFFD by now, which Windows-1252 lacks, so such a name gets no
        // bytes and is drawn as host text.
        if (auto bytes = formats::encode_windows1252(s.name))
            e.name_bytes = std::string(bytes->begin(), bytes->end());
        e.name_text = std::move(s.name);
        e.row_key = s.app_id;
        e.x = s.x;
        e.y = s.y;
        e.display_colour = s.colour_word;
        e.total_health = s.health;
        e.health_share = s.displayed_bar;
        e.font_role = s.colour_index;
        m.team_bars.push_back(std::move(e));
    }
    const ClockOperands clock = clock_operands(status);
    m.clock_owner_present = clock.owner ? 1u : 0u;
    m.clock_owner = clock.owner.value_or(0);
    // An owner with team 0 counts as present but shows no clock, so `clock_owner_present` alone
    // does not mean that the clock is visible.
    m.turn_clock_shown = clock.owner && *clock.owner != 0;
    m.operands = clock.operands;
    m.turn_time_text = status.remaining;
    m.turn_time_digits = status.remaining;
    m.box_owner_present = static_cast<std::uint8_t>(m.clock_owner_present);
    m.box_owner_team = static_cast<std::uint8_t>(m.clock_owner);
    // The round clock shares the box only while the turn clock is shown and the match has a round
    // time; `paint_turn_clock` then moves its digits up.
    m.round_clock_in_box = m.turn_clock_shown && core.configuration.round_time_ms > 0 ? 1u : 0u;
    m.round_time = core.state.round.time_left_ms;
    m.sudden_death = core.state.round.sudden_death;
    // Without actors the class keeps its default 1, no wind.
    if (core.actors) {
        // The shared word is read as signed: 0xFFFFFFFF is -1 and gives class 0.
        const auto wind = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWind]);
        m.wind_sign_class = wind < 0 ? 0 : wind == 0 ? 1 : 2;
    }
    return m;
}

}  // namespace kx::client::hotseat_match::hud
