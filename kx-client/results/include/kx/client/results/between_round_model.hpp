// What the results screen hands its between-rounds page every frame: the
// view state it keeps and the page reads and writes, the action slot the
// page may fill with one command, the round's teams, victories, health and
// preview, and whether the next round may start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/context/textures.hpp"

namespace kx::client::results {

// Two 64-bit values naming one round of one series.
using RoundIdentity = std::array<std::uint64_t, 2>;

enum class RoundOperation : std::uint8_t {
    Idle,
    PreparingNextRound,
    NextRoundRequested,
    Notice,   // with its message
    Failure,  // with its message
    BackToSetupRequested,
};

// The two states in which the next round is on its way.
inline bool preparing_next_round(RoundOperation op) {
    return op == RoundOperation::PreparingNextRound || op == RoundOperation::NextRoundRequested;
}

inline constexpr std::uint8_t kNoFocusRequest = 0xFF;

struct ResultsViewState {
    std::optional<std::uint64_t> selected_team;
    // The frame in which a command was last accepted.
    std::optional<std::uint64_t> handled_frame;
    RoundOperation operation = RoundOperation::Idle;
    std::string operation_message;  // of a notice or failure
    // Set while the between-round page is shown instead of the statistics.
    bool between_round_view = false;
    // 0, 2 and 5 ask for the focus on the start button.
    std::uint8_t focus_request = kNoFocusRequest;
    RoundIdentity round_identity{};
};

inline constexpr std::int32_t kNoCommand = -1;
inline constexpr std::int32_t kStartNextRound = 2;
inline constexpr std::int32_t kBackToSetup = 3;

// Carried out by the results screen after the page returns.
struct ResultsAction {
    std::int32_t kind = kNoCommand;
    RoundIdentity round_identity{};
};

struct BetweenRoundTeam {
    std::string name;
    std::uint64_t key = 0;
};

struct BetweenRoundData {
    std::vector<BetweenRoundTeam> teams;  // in the order shown
    // Team key to round victories; none while the table is unavailable.
    std::optional<std::vector<std::pair<std::uint64_t, std::uint32_t>>> victories;
    // Up to six (team key, health percentage) entries.
    std::vector<std::pair<std::uint64_t, std::int32_t>> outcome_health;
    std::optional<ui::TextureHandle> landscape_preview;
    std::optional<std::string> status;
    RoundIdentity cue_identity{};
};

struct NextRoundAvailability {
    bool available = false;
    std::optional<std::string> reason;
};

// The start button's cue request, left in UI memory for the results screen,
// which plays the cue while the identity is still its own.
struct BetweenRoundCueRequest {
    RoundIdentity identity{};
    std::uint8_t cue = 0;
    friend bool operator==(const BetweenRoundCueRequest&, const BetweenRoundCueRequest&) = default;
};

}  // namespace kx::client::results
