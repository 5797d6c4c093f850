// The original-look lists of the multiplayer host-setup view, which show
// what the host plays with: one `SetupRow` a line (label left, value right,
// the selected line inverted and a line the host changed in pale yellow),
// and the sunken white list box around them with the classic scroll bar,
// the keyboard navigation, a picture behind each row and the press
// tracking of the multiplayer rows (a press of the same row again soon
// after is a double press). The box keeps nothing of its own: the scroll
// offset and the last press live in UI memory, the selection with the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Context;
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

struct MenuPanel;

// One line of an original-look list, built each frame by its list.
struct SetupRow {
    std::string label;
    std::string value;     // may be empty
    bool changed = false;  // differs from what the joiner saw before the host's latest change
    friend bool operator==(const SetupRow&, const SetupRow&) = default;
};

// A picture drawn in front of (or, in the list box, behind) a row's text.
struct RowImage {
    ui::TextureId texture;
    ui::Rect uv;
    ui::Vec2 size;
};
using HostListPicture = RowImage;

// The colours of a line: fill (none: not filled) and text.
struct SetupRowColours {
    std::optional<ui::Color32> fill;
    ui::Color32 text;
    friend bool operator==(const SetupRowColours&, const SetupRowColours&) = default;
};
SetupRowColours setup_row_colours(bool selected, bool changed, bool high_contrast);
// The row's accessible text: "label", "label (changed)", "label: value" or
// "label: value (changed)".
std::string setup_row_text(const SetupRow& row);

// The activation codes: a press of the row pressed just before, and a plain
// press or keyboard move.
inline constexpr std::uint32_t kHostListRepeatedPress = 9;
inline constexpr std::uint32_t kHostListPress = 25;

// The picture records the list uses, by number in the panel's row pictures.
inline constexpr std::size_t kHighlightedPicture = 9;
inline constexpr std::size_t kFlaggedPicture = 10;
inline constexpr std::size_t kPlainPicture = 17;
inline constexpr float kHostListRowHeight = 13.0f;

// Record `number` of the row pictures, drawn from its loaded bitmap; none
// when the table is shorter or the bitmap is not loaded.
std::optional<RowImage> host_list_picture(const MenuPanel& panel, std::size_t number);

// One line the width of the region's available width (never negative), 13
// points high or as high as its picture; painted, registered for the screen
// reader and the context help, with the focus frame.
ui::Response classic_list_row(ui::Ui& ui, const SetupRow& row, bool selected, const std::optional<RowImage>& image);
// (activated, code) for a row pressed in this frame, by the multiplayer
// rows' one press rule (`row_press_feedback`, single and double presses).
std::pair<bool, std::uint32_t> host_list_row_press(const ui::Context& ctx, const ui::Response& row);

struct ClassicListOutcome {
    std::optional<std::size_t> chosen;  // the row clicked or moved to in this frame
    bool cue_wanted = false;
    std::uint32_t cue = 0;
    friend bool operator==(const ClassicListOutcome&, const ClassicListOutcome&) = default;
};

// The sunken list at `rect`, identified by `key`, exposed to the screen
// reader under `title`. A row of a selectable list reached by the keyboard
// becomes the chosen row and asks for cue 25; a click chooses in any list.
ClassicListOutcome classic_list_box(ui::Ui& page, const MenuPanel& panel, ui::Rect rect, std::string_view key,
                                    std::string_view title, std::span<const SetupRow> rows, bool selectable,
                                    std::optional<std::size_t> selected);

}  // namespace kx::client::frontend
