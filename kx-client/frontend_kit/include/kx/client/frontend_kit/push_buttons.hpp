// The push buttons of the original-look pages: the dialog button with a text
// caption on a template rectangle, the classic button laid out by its region,
// the picture button drawn from the original menu bitmaps, and the caption
// button of a row of like buttons told apart by a number. Each draws the
// dotted focus rectangle and gives the screen reader a button node.
#pragma once

#include <cstdint>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

struct MenuPanel;

// The pictures of a picture button: ids in the menu panel's images.
struct ButtonPictures {
    std::uint16_t normal = 0;
    std::uint16_t highlighted = 0;
    std::uint16_t disabled = 0;
};

// In the region's override font, else the default dialog face.
ui::Response original_push_button(ui::Ui& ui, ui::Rect rect, std::string_view id_text, std::string_view caption,
                                  bool enabled, bool focus_request);
// Identity from the key and the index, caption in the region's font, else
// the "System" face.
ui::Response indexed_push_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint16_t index,
                                 std::string_view caption, bool enabled);

namespace frontend_ui {

ui::Response classic_button(ui::Ui& ui, std::string_view caption, bool enabled);
// The highlighted picture shows while the button is hovered, pressed or
// focused; a picture the panel lacks paints nothing and the button still works.
ui::Response image_button(ui::Ui& ui, const MenuPanel& panel, ui::Rect button, ui::Rect picture,
                          ButtonPictures pictures, std::string_view label, bool enabled, bool focus_request);

}  // namespace frontend_ui

}  // namespace kx::client::frontend
