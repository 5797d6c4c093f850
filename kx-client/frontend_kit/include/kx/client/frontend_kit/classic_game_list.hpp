// The original-look list box of the multiplayer hub that shows the games
// found on the local network and the rooms of the lobby service: a sunken
// frame, the column headers "Game" and "Players" that also choose the order,
// one row per entry with a small picture, its name and its players, the
// classic scroll bar and the list keys. The order byte is the caller's (one
// byte shared by both lists); the scroll offset lives in UI memory under the
// list's identifier; the selection stays with the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::network_discovery {
struct LobbyListing;
}

namespace kx::client::frontend {

struct MenuPanel;

struct GameRow {
    std::string description;  // what the screen reader says
    std::string name;         // the Game column
    // The Players column; only rows with players show a picture and a number.
    std::optional<std::uint8_t> standing;
    bool selected = false;
    bool enabled = true;  // takes clicks and the list keys
    // 1, 2 or any other value: picks the row's picture and its group in the order.
    std::uint8_t state = 0;
    bool compatible = true;  // black; an incompatible row is grey

    // A row that only says something: the text as description and name,
    // no players, not selected, not joinable, grey.
    static GameRow message(std::string text);
    // The row of one listed game. Only a listing that is open and of this
    // build's rules and protocol is compatible; its state is 2 when it asks
    // for a password, else 1, and 0 for every other listing.
    static GameRow from_listing(const network_discovery::LobbyListing& listing, bool selected);
};

// The listing is open and of this build's rules and protocol.
bool listing_compatible(const network_discovery::LobbyListing& listing);

inline constexpr std::uint8_t kGameListByGame = 0;
inline constexpr std::uint8_t kGameListByPlayers = 1;
inline constexpr float kGameListHeaderHeight = 13.0f;

// The selection colours: the light pair, and the dark pair of the high
// contrast comfort choice.
inline constexpr ui::Color32 kGameListSelection{48, 150, 250, 255};
inline constexpr ui::Color32 kGameListSelectionText{255, 255, 255, 255};
inline constexpr ui::Color32 kGameListContrastSelection{0, 64, 160, 255};
inline constexpr ui::Color32 kGameListContrastSelectionText{255, 221, 0, 255};
inline constexpr ui::Color32 kGameListDisabledText{166, 166, 166, 255};

// The picture number (of the panel's row pictures) of a row in `state`.
std::size_t game_list_picture(std::uint8_t state);

// Draws the list in `rect` and returns the index in `rows` of the row chosen
// in this frame by a click or a list key, or none. A click on a header sets
// `sort_column` to kGameListByGame or kGameListByPlayers.
std::optional<std::size_t> classic_game_list(ui::Ui& page, const MenuPanel& panel, ui::Rect rect,
                                             std::string_view id_text, std::span<const GameRow> rows,
                                             std::uint8_t& sort_column);

}  // namespace kx::client::frontend
