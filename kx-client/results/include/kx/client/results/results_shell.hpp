// What the results pages of both looks take of the shell for one call: the
// fields they read and write, as references to the shell's own, and the
// shell's operations and the router's pages they hand work to. The shell
// builds it (`desktop/results_calls.hpp`: `results_shell`).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui
namespace kx::client::shell {
class Shell;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}
namespace kx::client::match_ui {
struct MatchPageState;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::menu {
struct ResultsAction;
struct NetworkScores;
}  // namespace kx::client::menu
namespace kx::client::network_lobby {
struct NetworkSeries;
}

namespace kx::client::results {

struct CompetitionRecord;
struct ModernResultsMemory;

// The running match's fields.
struct ResultsMatch {
    desktop::HotseatRuntime* runtime = nullptr;  // none: no runtime
    const std::optional<desktop::MatchResult>& accepted;
    const match_ui::MatchPageState& page;
    bool& results_fresh;
    std::string& next_round_seed;
};

struct ResultsShell {
    shell::Shell& setup;
    std::optional<ResultsMatch> match;  // none: no running match
    desktop::MissionState& missions;
    CompetitionRecord& competition;
    ModernResultsMemory& memory;  // the modern results page's, in the menu state
    const menu::MenuArt& art;
    const frontend::MenuPanel& panel;  // the original look's installed resources
    // The landscape the setup plays, which the next round is prepared from,
    // as the setup pages preview it; none while the setup shows none.
    std::optional<ui::TextureHandle> next_round_landscape;
    const std::string& setup_notice;
    std::string& mission_notice;
    std::string& match_notice;
    // The round series of the current network game, which a network match's
    // results credit their round to.
    const network_lobby::NetworkSeries& network_series;
    // Asked while a network match's results are drawn: the finished round
    // as this machine scores it for that series, none when it cannot.
    std::function<std::optional<menu::NetworkScores>()> network_scores;
    // Asked at each use: the source worker is idle, a match preparation is
    // held, the mission progress save is the missions request.
    std::function<bool()> worker_idle;
    std::function<bool()> preparing;
    std::function<bool()> saving_mission_progress;

    // The shell's operations.
    std::function<void()> save_team_statistics;
    std::function<void(const ui::Context&, const menu::ResultsAction&)> continue_action;  // at most one a frame
    std::function<void()> start_mission_progress_save;
    std::function<std::expected<void, std::string>()> request_mission_preparation;
    std::function<std::expected<void, std::string>()> start_prepared_mission;
    std::function<void(std::uint8_t)> request_frontend_cue;
    std::function<void()> go_back;
    std::function<void()> return_to_setup;

    // The router's pages and the match pages' pieces: the action-replay
    // review (none: left out; true when it took the area), the mission
    // result dialog, the match world (halted), the running match's
    // committed descriptions and a push button kept in view while focused.
    std::function<bool(ui::Ui&)> review_panel;
    std::function<void(const ui::Context&)> mission_result_page;
    std::function<void(ui::Ui&, bool, const hotseat_match::runtime::MatchHud&)> world_screen;
    std::function<void(ui::Ui&)> committed_descriptions;
    std::function<ui::Response(ui::Ui&, std::string_view)> focus_visible_button;
};

}  // namespace kx::client::results
