// The font of the original dialog template a page imitates, applied to a
// region through a cache of resolved fonts kept in each window's UI memory
// (at most 16, first in, first out), with the diagnostic of the font last
// applied; and one line of text anchored at a point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
class Context;
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::frontend {

inline constexpr std::size_t kTemplateFontCacheEntries = 16;

struct TemplateFontEntry {
    frontend_menu::DialogFont key;
    ResolvedFace face;
};
using TemplateFontCache = std::vector<TemplateFontEntry>;
ui::Id template_font_cache_key();
ui::Id template_font_diagnostic_key();

// The resolver request of a template font: half-points, bold from weight 600,
// the template's default charset 1 read as 0.
ui::FrontendFontRequest template_font_request(const frontend_menu::DialogFont& font);

// Styles the region (and the children made from it afterwards) with the
// template's font, or with the "System" face when there is none, and records
// that font's diagnostic.
void original_template_fonts(ui::Ui& ui, const std::optional<frontend_menu::DialogFont>& font);
void original_template_fonts(ui::Ui& ui, const std::optional<frontend_menu::DialogFont>& font,
                             const FaceResolver& resolver);
// The diagnostic of the font applied last in this window.
std::optional<std::string> template_font_diagnostic(const ui::Context& ctx);

// Horizontal alignment: 0 left, 1 centre, 2 right.
struct TextAnchor {
    std::uint8_t horizontal = 0;
    bool vertical_centre = false;
};
// One line anchored at the point; returns the rectangle it covers.
ui::Rect paint_text_no_wrap(const ui::Painter& painter, ui::Pos2 anchor, TextAnchor align, std::string_view text,
                            const ui::FontId& font, ui::Color32 colour);

}  // namespace kx::client::frontend
