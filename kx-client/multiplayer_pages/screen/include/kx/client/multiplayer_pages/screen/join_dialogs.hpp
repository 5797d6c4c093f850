// The dialogs that block the original-look multiplayer page on the way into
// a game: a new player name after the host refused one, the start waiting
// for every player's confirmation, and the connection to the host under
// way. At most one a frame; each lasts exactly as long as its state.
#pragma once

#include <cstdint>
#include <string>

namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

struct HubView;
struct GameView;

inline constexpr std::size_t kShownWaitingNames = 13;

// Which dialog this frame shows.
enum class JoinDialog : std::uint8_t { None, NewName, StartWaiting, Connecting };
JoinDialog join_dialog_choice(const GameView& game);

// Hours, minutes and seconds: 0:01:05, 100:00:00.
std::string elapsed_clock_text(std::uint64_t seconds);

void original_join_dialogs(HubView& hub, GameView& game, ui::Ui& root);
void original_start_waiting_dialog(HubView& hub, GameView& game, ui::Ui& root);

}  // namespace kx::client::multiplayer_pages
