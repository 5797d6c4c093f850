// The look of the old dialogs on a region: light-grey faces, black text, flat
// corners, classic blue selections (or the high-contrast ones), tight spacing
// and the dialog face; the dotted focus rectangle every classic control
// draws inside itself; and the black label of the original pages.
#pragma once

#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

inline constexpr ui::Color32 kClassicFace{212, 212, 212, 255};
inline constexpr ui::Color32 kClassicInactiveFace{245, 245, 245, 255};
inline constexpr ui::Color32 kClassicBorder{110, 110, 110, 255};
inline constexpr ui::Color32 kClassicSelection{48, 150, 250, 255};
inline constexpr ui::Color32 kContrastSelection{0, 64, 160, 255};
inline constexpr ui::Color32 kContrastSelectionText{255, 221, 0, 255};

// The control a pop-up was last opened from, under "original-frontend-popup-anchor".
ui::Id popup_anchor_key();

namespace frontend_ui {

// The font of original-look text in a region: its override font, else the
// default dialog face.
ui::FontId frontend_font(const ui::Ui& ui);

// Rewrites the region's own copy of the style; the context's stays.
void apply_classic_style(ui::Ui& ui);
// Gives the region back the shared style's text styles, for modern widgets
// on a classic page.
void apply_style_font(ui::Ui& ui);

ui::Response styled_label(ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font);
ui::Response styled_label_owned(ui::Ui& ui, ui::Rect rect, std::string text, const ui::FontId& font);

}  // namespace frontend_ui

// Drawn right after a classic control: records it as the open pop-up's
// anchor, and while it holds the keyboard focus paints the rectangle 2 points
// inside it (1 × 1 dots every 2 points, or a 1-point outline) and keeps it in
// view. A disabled control gets nothing.
void paint_original_focus_frame(ui::Ui& ui, const ui::Response& response, ui::Color32 color, bool dotted);

}  // namespace kx::client::frontend
