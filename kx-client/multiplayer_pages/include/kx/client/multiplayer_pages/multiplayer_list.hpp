// The original-look list box of the multiplayer pages for players,
// members, watchers and teams: a sunken white box of 13-point rows, an
// optional icon in front of each row cut from the frontend's icon frames,
// the classic scroll bar, the list keys and the rows' press feedback. It
// changes nothing of the page's: the page acts on what it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::multiplayer_pages {

struct ListRow {
    std::string text;
    bool checked = false;  // drawn selected
    bool enabled = true;   // can be chosen; grey text otherwise
};

// A row's player icon: kind 0 or 1 (teams counts for kind 1), ticked (the
// row's checked value when absent) and the nation (0 none; from 52 up no
// icon).
struct PlayerIcon {
    std::uint8_t kind = 0;
    std::uint32_t teams = 0;
    std::optional<bool> ticked;
    std::uint8_t nation = 0;
};

// Where the icons come from: the frontend's icon frames and bitmaps, and one
// optional icon per row.
struct ListIcons {
    const frontend::MenuPanel& panel;
    std::span<const std::optional<PlayerIcon>> icons;
};

struct ListOutcome {
    std::optional<std::size_t> chosen;  // clicked, or reached by the list keys
    bool pressed = false;
    std::uint32_t cue = 0;  // with `pressed`
};

inline constexpr float kListRowHeight = 13.0f;
// Player icons for nations from here on do not exist.
inline constexpr std::uint8_t kFirstNationWithoutIcon = 52;

// Where the row under the pointer is kept for the list `key`: its index,
// rewritten every frame and absent while no row is hovered.
ui::Id hovered_row_key(std::string_view key);
std::optional<std::size_t> hovered_row(const ui::Ui& ui, std::string_view key);

// The frame chosen for a row in `mode` (0, 1 or 2): an index into the list
// icon frames (modes 1 and 2) or the player icon frames (mode 0), or none.
struct IconFrame {
    bool player_frames = false;
    std::size_t index = 0;
    friend bool operator==(const IconFrame&, const IconFrame&) = default;
};
std::optional<IconFrame> list_icon_frame(std::uint8_t mode, bool checked, const std::optional<PlayerIcon>& icon);

// Draws the list in `rect`; `mode` picks the icon rule and is the rows'
// press feedback mode.
ListOutcome multiplayer_list(ui::Ui& ui, ui::Rect rect, std::string_view key, std::span<const ListRow> rows,
                             const std::optional<ListIcons>& icons, std::uint8_t mode);

}  // namespace kx::client::multiplayer_pages
