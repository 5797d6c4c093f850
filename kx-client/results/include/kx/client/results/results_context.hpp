// What the status page lends the original-look results every frame: the
// finished round's teams and result, the series it joined, the controls'
// record and the one continuation request a frame may carry, and the inputs
// of the continuation panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/results/results_control.hpp"

namespace kx::app {
class RoundSeries;
}

namespace kx::client::results {

struct ResultsTeam {
    std::string name;
    std::uint64_t team = 0;  // its TeamId
    std::int32_t health = 0;
};

struct TerminalResult {
    bool draw = false;
    std::uint64_t winner = 0;  // the TeamId, unless a draw
    std::uint64_t ticks = 0;   // the result's identity
};

// Kind -1 none, else one of the continuation kinds of results_control.hpp.
struct ContinuationRequest {
    std::int32_t kind = -1;
    std::uint32_t seed = 0;  // kind 1
    ControlIdentity identity;
    friend bool operator==(const ContinuationRequest&, const ContinuationRequest&) = default;
};

// A selected team of a local game as its original team record holds it: the
// slot's TeamId and the record's word at byte 384.
struct TeamBlockEntry {
    std::uint64_t team = 0;
    std::uint32_t word = 0;
    friend bool operator==(const TeamBlockEntry&, const TeamBlockEntry&) = default;
};

struct ResultsContext {
    std::vector<ResultsTeam> teams;  // the selected teams, setup order
    TerminalResult result;
    std::string status_text;
    ControlIdentity identity;
    const app::RoundSeries* series = nullptr;
    bool has_notices = false;
    bool fresh = false;
    bool engine_available = true;
    bool job_busy = false;
    // Absent outside a local game or without the imported team records.
    std::optional<std::vector<TeamBlockEntry>> team_block;
    std::uint32_t completed_seed = 0;
};

// The continuation panel's inputs, handed through the report page unchanged.
struct ContinuationInputs {
    bool roster_available = false;
    ResultsControlRecord* control = nullptr;
    std::uint32_t completed_seed = 0;
    bool roster_locked = false;
    std::string status_text;
    std::string* seed_text = nullptr;
    bool next_round_allowed = false;
    ContinuationRequest* request = nullptr;
    std::uint64_t request_key = 0;  // the frame number
    bool cancel_available = false;
};

}  // namespace kx::client::results
