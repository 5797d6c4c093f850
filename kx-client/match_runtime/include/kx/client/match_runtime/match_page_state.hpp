// What the match pages keep of one running match, beside its runtime: the
// action status and turn notice they show, whether the hotseat driver
// halted the match, the latest committed audio records and the match's
// committed description log.
#pragma once

#include <optional>
#include <string>

#include "kx/client/match_runtime/match_events.hpp"

namespace kx::client::match_ui {

// The last committed bank speech: its cue name, and whether the default
// bank served it in place of the speaking kelbo's team bank.
struct BankSpeech {
    std::string cue;
    bool default_fallback = false;
};

struct MatchPageState {
    // The last refused action's text or the halting failure; empty after
    // an accepted action.
    std::string action_status;
    std::string turn_notice;
    // The hotseat driver stopped the match after a failed check.
    bool halted = false;
    // The setup's artillery rule and the diagnostics flag.
    bool artillery = false;
    bool diagnostics = false;
    std::optional<BankSpeech> bank_speech;
    std::optional<std::string> audio_failure;
    CommittedDescriptionLog descriptions;
};

}  // namespace kx::client::match_ui
