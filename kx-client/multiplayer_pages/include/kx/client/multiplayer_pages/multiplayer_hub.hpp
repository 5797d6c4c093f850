// The original-look multiplayer page: a 636 × 431 dialog page centred in the
// window (scrolling when the window is smaller) holding the multiplayer hub:
// the tabs and their panels outside a network game, the game's header in
// one, the Back or Leave button and the status line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

struct HubView;

inline constexpr ui::Vec2 kPageSize{636.0f, 431.0f};
inline constexpr ui::Color32 kPageBackdrop{244, 232, 176, 255};
inline constexpr std::uint16_t kFrameImage = 227;
inline constexpr std::uint16_t kHubImage = 248;
inline constexpr std::uint16_t kBackImage = 451;
inline constexpr std::uint16_t kBackHighlightImage = 452;
inline constexpr std::uint8_t kTabCue = 24;

// The page's top-left corner in `content`: centred, on whole points.
ui::Pos2 page_origin(ui::Rect content);

void original_multiplayer_page(HubView& view, ui::Ui& ui);
void multiplayer_hub(HubView& view, ui::Ui& ui, ui::Pos2 origin);

// A tab chosen in this frame: the status and the selection cleared, the
// search flag and the connection setting as the tab asks (saved when it
// changed). Nothing when `tab` is already shown.
void choose_hub_tab(HubView& view, std::uint8_t tab);
// On Internet and Rooms, the one search of the visit once nothing else runs.
void search_on_arrival(HubView& view);

// The status line: the message, else the tab's own text; with a game
// page's status, both.
std::string hub_status_text(const HubView& view, const std::optional<std::string>& page_status);

}  // namespace kx::client::multiplayer_pages
