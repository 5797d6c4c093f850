// The original-look list box of the multiplayer host-setup page, which shows
// what the host plays with: a sunken white frame, the classic scroll bar,
// classic rows with the keyboard navigation, a small picture in front of
// each row and the press tracking of the multiplayer rows (a press of the
// same row again soon after is a double press). It keeps nothing of its own:
// the scroll offset and the last press live in UI memory, the selection with
// the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Context;
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

struct MenuPanel;

// One row as the page hands it over: its text, and a flag byte that picks
// its picture.
struct HostListItem {
    std::string text;
    std::uint8_t flag = 0;
};

struct HostListOutcome {
    std::uint64_t changed = 0;  // 1 when the selection changed in this frame
    std::uint64_t index = 0;    // the new selection with `changed`, else the item count
    std::uint32_t activated = 0;
    std::uint32_t activation = 0;  // with `activated`: a HostListActivation
};

// The activation codes: a press of the row pressed just before, and a plain
// press or keyboard move.
inline constexpr std::uint32_t kHostListRepeatedPress = 9;
inline constexpr std::uint32_t kHostListPress = 25;

// The picture records the list uses, by number in the panel's row pictures.
inline constexpr std::size_t kHighlightedPicture = 9;
inline constexpr std::size_t kFlaggedPicture = 10;
inline constexpr std::size_t kPlainPicture = 17;
inline constexpr float kHostListRowHeight = 13.0f;

struct HostListPicture {
    ui::TextureId texture;
    ui::Rect uv;
    ui::Vec2 size;
};
// Record `number` of the row pictures, drawn from its loaded bitmap; none
// when the table is shorter or the bitmap is not loaded.
std::optional<HostListPicture> host_list_picture(const MenuPanel& panel, std::size_t number);

// A row of the region's width, 13 points high, or as high as its picture.
ui::Response host_list_row(ui::Ui& content, const HostListItem& item, bool highlighted,
                           const std::optional<HostListPicture>& picture);
// (activated, code) for a row pressed in this frame: a repeated press when
// the same row was pressed within half a second and 4 points before.
std::pair<bool, std::uint32_t> host_list_row_press(const ui::Context& ctx, const ui::Response& row);

void host_setup_list_box(HostListOutcome& out, ui::Ui& page, const MenuPanel& panel, ui::Rect rect,
                         std::string_view id_text, std::string_view name, std::span<const HostListItem> items,
                         bool highlight, std::size_t highlight_index);

}  // namespace kx::client::frontend
