// The page on which the players of a network series meet between two
// rounds: public and private chat (a new line switches the tab), the
// members to mark as private recipients, the entered teams by name or by
// victories with their computer-level icons, the next round's landscape and
// the host's Go. Drawn each frame while the shell holds a between-rounds
// record; it keeps its view choices in that record and hands one lobby
// request to the shell after drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/game_lobby/between_rounds.hpp"
#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/client/multiplayer_pages/joiner_view/received_landscape_preview.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::multiplayer_pages::between_round {

// What the page reads and asks of the shell.
struct BetweenRoundView {
    const frontend::MenuPanel& panel;
    game_lobby::BetweenRoundsRecord& record;
    std::string& chat_entry;
    // The lobby snapshot of this frame; none outside the lobby phases.
    std::function<std::optional<game_lobby::LobbySnapshot>()> snapshot;
    // Rebuilds the record's team rows from the Setup and the series standings.
    std::function<void(const network_lobby::NetworkSetup&)> rebuild_team_rows;
    joiner_view::ReceivedLandscapeSource& preview;
    bool unapplied_changes = false;  // the host's room settings wait for Apply
    // Asks for frontend cue `cue`; true when the request was queued.
    std::function<bool(std::uint32_t)> request_cue;
    // Marks the queued cue request as a press.
    std::function<void()> mark_cue_press;
    std::function<void(const game_lobby::LobbyRequest&)> handle_lobby_request;
};

inline constexpr std::uint16_t kHostTemplate = 245;
inline constexpr std::uint16_t kJoinerTemplate = 246;
inline constexpr std::uint16_t kTeamIconStrip = 244;
inline constexpr std::uint32_t kTabCue = 9;
inline constexpr std::uint32_t kRecipientCue = 10;
inline constexpr std::uint32_t kPrivateLineCue = 12;
inline constexpr std::uint32_t kPublicLineCue = 13;
inline constexpr std::uint32_t kRowCue = 25;
inline constexpr std::uint32_t kGoCue = 28;
inline constexpr std::size_t kChatEntryLimit = 99;

// One frame of the page at `origin`; none (and nothing drawn) without a
// lobby snapshot.
std::optional<game_lobby::PlayersPageOutcome> between_round_page(BetweenRoundView& view, ui::Ui& ui, ui::Pos2 origin);

// The team list in `rect`: a click or keyboard move selects a row; the cue
// a row asked for, if any.
std::optional<std::uint32_t> between_team_list(ui::Ui& ui, const frontend::MenuPanel& panel, ui::Rect rect,
                                               game_lobby::BetweenRoundsRecord& record);

// The icon frame of a team by its CPU word: 0 for 0, 1 for 1 to 33, 2 for 34
// to 66, 3 from 67; none for a negative word.
std::optional<std::uint8_t> team_icon_frame(std::int32_t cpu_word);

// An original-look button keyed by (key, value), drawn pressed while selected.
ui::Response classic_toggle_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint8_t value,
                                   std::string_view caption, bool selected, bool enabled);


}  // namespace kx::client::multiplayer_pages::between_round
