// The hub's "Player" group: the player name, the nation with its flag and
// the computer's local address. Every change is cleaned and saved at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::multiplayer_pages {

struct HubView;

inline constexpr std::uint8_t kNationCount = 49;

void player_panel(HubView& view, ui::Ui& ui, ui::Pos2 origin);

// Whether the panel holds a flag for `nation`.
bool nation_has_flag(const frontend::MenuPanel& panel, std::uint8_t nation);
// "—" for no nation, else the number.
std::string nation_text(std::uint8_t nation);
// The nation drop-down over `nation` (1 to 49 in its list); its field shows
// `field_text` in `field_colour`. `changed` is set when a new nation was chosen.
ui::Response nation_dropdown(ui::Ui& ui, std::string_view field_text, ui::Color32 field_colour, float width,
                             const frontend::MenuPanel& panel, std::uint8_t& nation);
// The nation's flag, 44 × 36 points centred in `rect`; nothing without one.
void paint_nation_flag(const ui::Ui& ui, const frontend::MenuPanel& panel, std::uint8_t nation, ui::Rect rect);

}  // namespace kx::client::multiplayer_pages
