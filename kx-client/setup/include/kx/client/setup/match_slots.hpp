// What the shell holds of a local match: the running match with what the
// match pages and the round series keep of it, the match being prepared on
// its worker, and the installed match engine. The hotseat driver installs,
// polls and ends them; the shell owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/setup/control_owner.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::hotseat_match::preparation {
class PreparationJob;
}

namespace kx::client::desktop {

struct ActiveMatch {
    ActiveMatch() = default;
    ActiveMatch(std::unique_ptr<HotseatRuntime> runtime, std::uint64_t session = 0, bool input_closed = false)
        : runtime(std::move(runtime)), session(session), input_closed(input_closed) {}
    std::unique_ptr<HotseatRuntime> runtime;
    std::uint64_t session = 0;
    bool input_closed = false;
    // What the match pages keep of it, with its committed description log.
    match_ui::MatchPageState page;
    // A match started through the application state: its session there, the
    // last HUD that fitted the teams, whether its end was handled, the
    // result the round series accepted and the results music it asked for.
    std::optional<std::uint64_t> app_session;
    std::shared_ptr<const void> last_hud;
    bool end_handled = false;
    std::optional<MatchResult> accepted;
    std::optional<ResultsMusic> results_music;
    // Set when the result is accepted, cleared by the first results frame
    // that reads it; the seed the next round starts from, as decimal text.
    bool results_fresh = false;
    std::string next_round_seed;
    // The picture of the landscape the runtime began on, uploaded once for
    // the between-rounds page; `landscape_of` is the runtime it was sought from.
    std::optional<ui::TextureHandle> start_landscape;
    const HotseatRuntime* landscape_of = nullptr;
};

// A match being prepared on its worker; the worker reads the cancel flag and
// writes the stage. Without a job (a modal shown on its own) the two are
// kept here.
struct LaunchRecord;
struct MatchPreparation {
    std::shared_ptr<hotseat_match::preparation::PreparationJob> job;
    // What a start from the setup or the results launched it with.
    std::shared_ptr<LaunchRecord> launch;
    std::string status;
    std::optional<ControlOwner> owner;
    bool local_cancel = false;
    std::uint8_t local_stage = 0;

    bool cancel_requested() const;
    void request_cancel();
    std::uint8_t stage() const;
};

struct MatchEngine {
    std::string name;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

}  // namespace kx::client::desktop
