// The joiner's four read-only tabs of the host's Setup on the Players and
// Teams page: Options (the option scheme word by word), Weapons (each
// weapon with its settings), Landscape (its name, how the terrain editor
// made it and the picture rebuilt here) and Network (the room settings).
// Every value that differs from the host's previously shared Setup is
// marked as changed. The view reads the joiner's cached copies and writes
// only the selected weapon row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kx/client/game_lobby/host_setup_view.hpp"
#include "kx/client/multiplayer_pages/joiner_view/received_landscape_preview.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
struct MenuPanel;
}  // namespace kx::client::frontend

namespace kx::client::multiplayer_pages::joiner_view {

// The joiner's tabs of the Players and Teams page.
inline constexpr std::uint8_t kOptionsTab = 2;
inline constexpr std::uint8_t kWeaponsTab = 3;
inline constexpr std::uint8_t kLandscapeTab = 4;
inline constexpr std::uint8_t kNetworkTab = 5;

inline constexpr std::string_view kWaitingForSetupText = "Waiting for the host's Setup…";
inline constexpr std::string_view kDefaultOptionsText = "The host plays with the game's default options.";
inline constexpr std::string_view kDefaultWeaponsText = "The host plays with the game's default weapons.";

// What the view reads and writes of the shell.
struct HostSetupViewSource {
    const frontend::MenuPanel& panel;
    std::uint8_t joiner_tab = 0;
    const game_lobby::HostSetupViewCache& cache;
    std::size_t& selected_weapon_row;
    ReceivedLandscapeSource& preview;
    // Asks for frontend cue `cue`.
    std::function<void(std::uint32_t)> request_cue;
};

// Draws the tab; true for tabs 2 to 5 (the tab area is the view's), false
// for 0 and 1 (nothing drawn).
bool host_setup_view(HostSetupViewSource& source, ui::Ui& ui, const frontend::Layout& layout);

// The "Revivo Per Team" value over all six slots of the Setup: the count
// all used slots share, "Mixed", or an em dash when no slot is used.
std::string revivo_per_team_text(const network_lobby::NetworkSetup& setup);

// A sunken frame with a message inside, under the identity `key`.
void classic_message_panel(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view message);

}  // namespace kx::client::multiplayer_pages::joiner_view
