// Whose turn it is and how much of it is left. `advance_core` is the single
// place that decides, once per 20 ms tick, when a turn or a retreat runs out,
// who plays next and when the match is over; the engine's turn controller
// decides when it may step and carries out what it returns.
//
// The fields are plain words because the canonical projection of the match
// reads them under these names (turn.phase, turn.active, turn.team, ...).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "kx/sim/roster.hpp"

namespace kx::sim {

namespace turn_phase {
inline constexpr std::uint8_t kBeforeFirst = 0;
inline constexpr std::uint8_t kActive = 1;
inline constexpr std::uint8_t kRetreat = 2;
inline constexpr std::uint8_t kTurnOver = 3;
inline constexpr std::uint8_t kMatchOver = 4;
}  // namespace turn_phase

inline constexpr std::int32_t kTickMilliseconds = 20;

struct TurnOwner {
    std::uint8_t team = 0;   // 1..6
    std::uint8_t kelbo = 0;  // 1..8
    bool operator==(const TurnOwner&) const = default;
};

struct TurnOutcome {
    bool draw = false;
    std::uint8_t winner = 0;  // 1..6 when not a draw
    bool operator==(const TurnOutcome&) const = default;
};

struct TurnEvent {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct TurnStarted {
        std::uint8_t team;
        std::uint8_t kelbo;
        bool operator==(const TurnStarted&) const = default;
    };
    struct TurnEnded {
        std::uint8_t team;
        bool operator==(const TurnEnded&) const = default;
    };
    struct MatchOver {
        bool draw;
        std::uint8_t winner;  // teams in play + 1 when drawn
        bool operator==(const MatchOver&) const = default;
    };
    std::variant<Idle, TurnStarted, TurnEnded, MatchOver> value;

    bool operator==(const TurnEvent&) const = default;
};

struct TurnState {
    struct SelectionPause {
        std::int32_t a8 = 0;  // time left
        std::int32_t ac = 0;  // previous value, for the announcements
        bool operator==(const SelectionPause&) const = default;
    };
    struct Config {
        std::uint16_t seconds = 0;
        std::uint8_t retreat = 0;
        std::uint8_t previous = 0;  // carried, never read by the machine
        bool operator==(const Config&) const = default;
    };

    std::array<SelectionPause, kTeams> selection_pause{};
    std::uint64_t revision = 0;  // turns started, saturating
    std::int32_t remaining = 0;
    std::int32_t retreat = 0;
    std::int32_t retreat_bound = 0;
    Config config;
    std::array<std::uint8_t, kTeams> previous_kelbo{};
    std::optional<TurnOutcome> outcome;
    std::uint8_t previous_team = 0;
    std::uint8_t phase = turn_phase::kBeforeFirst;
    // The active owner: active_owner 0 = absent, 1 = (active_team, active_kelbo).
    std::uint8_t active_owner = 0;
    std::uint8_t active_team = 0;
    std::uint8_t active_kelbo = 0;
    std::uint8_t shooting_acknowledgement = 0;
    std::uint8_t controls_ended = 0;
    std::uint8_t controller_blocked = 0;
    std::uint8_t retirement_ready = 0;
    std::uint8_t attacked = 0;
    std::uint8_t attack_commentary = 0;

    std::optional<TurnOwner> active() const {
        if (active_owner == 0) return std::nullopt;
        return TurnOwner{active_team, active_kelbo};
    }
    void set_active(std::optional<TurnOwner> owner) {
        active_owner = owner ? 1 : 0;
        active_team = owner ? owner->team : 0;
        active_kelbo = owner ? owner->kelbo : 0;
    }
    // Canonical word of the outcome: 0 absent, 1 draw, team + 1 won by that team.
    std::uint32_t outcome_word() const {
        if (!outcome) return 0;
        return outcome->draw ? 1u : outcome->winner + 1u;
    }

    // One step of the machine. `may_act`: the active kelbo is alive and its
    // control idle (the turn clock runs only then). `hold`: the world is still
    // settling (no new turn starts). `totals`: the team health totals as the
    // controller computes them, or computed here from the roster when absent.
    TurnEvent advance_core(const Roster& roster, bool may_act, bool hold,
                           const std::optional<std::array<std::int32_t, kTeams>>& totals);

    bool operator==(const TurnState&) const = default;
};

}  // namespace kx::sim
