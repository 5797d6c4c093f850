// The team rows: a name box and a health bar per team, placed on the
// original screen centred in the HUD.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "hud_painter.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

// Indexed by font role minus 9, so the order must follow roles 9 to 14.
constexpr std::array<ui::Color32, 6> kTeamFills{
    ui::Color32::from_rgb(255, 128, 128), ui::Color32::from_rgb(128, 128, 255), ui::Color32::from_rgb(128, 255, 128),
    ui::Color32::from_rgb(255, 255, 128), ui::Color32::from_rgb(255, 128, 255), ui::Color32::from_rgb(128, 255, 255)};
// kBarReserve is the width allowed for a bar before its length is known; it serves the visibility
// test and rows whose bar is not drawn.
constexpr float kNameWidth = 100.0f, kNameHeight = 15.625f, kBarReserve = 102.5f;
constexpr int kNameLayouts = 8;

// Converts a position in 65536ths of a 28-unit step to HUD points, adding the base before the
// 0.625 scaling. With v = 65536 and base = 360 the result is (28 + 360) * 0.625 = 242.5.
float row_units(std::int32_t v, float base) { return (static_cast<float>(v) * 28.0f / 65536.0f + base) * 0.625f; }

// The bar picture: 0 unpainted, 1 gap, 2 frame, 3 fill.
std::uint8_t bar_cell(int r, int c, int w) {
    const bool first_or_last_col = c == 0 || c == w - 1;
    // Leaving the four corner cells unpainted rounds the outer edge; the frame cells diagonally
    // inside them, chosen below, keep the outline closed.
    if ((r == 0 || r == 16) && first_or_last_col) return 0;
    if (r == 0 || r == 16 || first_or_last_col) return 2;
    if ((r == 1 || r == 15) && (c == 1 || c == w - 2)) return 2;
    // The fill starts at column 2 and ends at w - 3, which is w - 4 columns, exactly the bar's
    // length. At length 0, w is 4 and the range 2 to 1 is empty, so only frame and gap remain.
    if (r >= 2 && r <= 14 && c >= 2 && c <= w - 3) {
        // Rounds the fill as well. At length 1 its single column is both first and last, so rows 2
        // and 14 show gap there.
        if ((r == 2 || r == 14) && (c == 2 || c == w - 3)) return 1;
        return 3;
    }
    return 1;
}

// The bar's runs for each length 0 to 100.
const std::vector<CellRun>& bar_runs(int length) {
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid between frames.
    static const std::array<std::vector<CellRun>, 101> runs = [] {
        std::array<std::vector<CellRun>, 101> out;
        for (int l = 0; l <= 100; ++l) {
            // One frame column and one gap column on each side add four to the length.
            const int w = l + 4;
            out[static_cast<std::size_t>(l)] = cell_runs(w, 17, [w](int r, int c) { return bar_cell(r, c, w); });
        }
        return out;
    }();
    // There is no range check here: length must be 0 to 100, which paint_team_rows tests before
    // calling.
    return runs[static_cast<std::size_t>(length)];
}

// Roles 9 to 15 come from the team fonts, 1 to 8 and 16 to 27 from the match art. Role 0 and roles
// above 27 give null, which sends the row to the host text.
const formats::BitmapFont* row_font(const HudPainter& h, std::uint32_t role) {
    if (role >= 9 && role <= 15) return team_font(h.resources, role);
    if ((role >= 1 && role <= 8) || (role >= 16 && role <= 27)) return art_font(h.resources.art, role);
    return nullptr;
}

// Returns false when the entry has no name bytes, when the role has no font or when the glyph
// painter reports an error. The caller then draws the host text over the same name box, so a false
// result must not be ignored.
bool paint_glyph_name(const HudPainter& h, const TeamBarEntry& e, ui::Rect name_box) {
    if (!e.name_bytes) return false;
    const formats::BitmapFont* font = row_font(h, e.font_role);
    if (!font) return false;
    const std::vector<std::uint8_t> palette = darkened_palette(*font, h.shade);
    presentation::GlyphBoxStyle style;
    style.max_width = 256;
    style.max_height = 15;
    style.backdrop = true;
    style.backdrop_colour = h.shade.darken(ui::Color32::kBlack);
    style.frame = true;
    style.frame_colour = h.shade.darken(ui::Color32::from_rgb(157, 157, 157));
    style.palette = palette;
    return presentation::paint_centred_glyph_text(h.painter, *font, e.font_role, *e.name_bytes, name_box.center(),
                                                  1.0f, style)
        .has_value();
}

// Host text in a black box, shrunk until it fits; after the last misfit
// the box stays empty.
void paint_host_name(const HudPainter& h, const TeamBarEntry& e, ui::Rect name_box, ui::Color32 colour) {
    h.painter.rect_filled(name_box, {}, ui::Color32::kBlack);
    h.painter.rect_stroke(name_box, {}, ui::Stroke{1.0f, h.white}, ui::StrokeKind::Inside);
    // The inset is wider than the 1-point inside stroke, so the text cannot touch the border.
    const ui::Rect area = name_box.shrink(1.25f);
    const ui::Painter clipped = h.painter.with_clip_rect(area);
    float size = 14.375f;
    for (int attempt = 0; attempt < kNameLayouts; ++attempt) {
        auto galley = h.ui.ctx().fonts()->layout_no_wrap(e.name_text, ui::FontId{size, ui::FontFamily::proportional()},
                                                        colour);
        // Ink can reach past the layout rectangle, so the fit is measured on the union of both;
        // otherwise overhanging strokes would be clipped.
        ui::Rect extent = galley->rect;
        if (galley->ink_rect.is_positive()) extent = extent.union_with(galley->ink_rect);
        // An extent with no width or height counts as fitting, which avoids dividing by zero and
        // ends the loop for an empty name.
        const float rx = extent.width() > 0.0f ? area.width() / extent.width() : INFINITY;
        const float ry = extent.height() > 0.0f ? area.height() / extent.height() : INFINITY;
        if (rx >= 1.0f && ry >= 1.0f) {
            // The extent is in the galley's own coordinates, so the difference of the centres is
            // itself the position to draw at.
            const ui::Vec2 shift = area.center() - extent.center();
            clipped.galley(ui::Pos2{shift.x, shift.y}, std::move(galley), colour);
            return;
        }
        // Shrinks by the tighter ratio, and by at least 5 percent so that a near fit still makes
        // progress. A text 195 points wide in the 97.5-point area has ratio 0.5, taking the size
        // from 14.375 to 7.1875.
        size *= std::min(std::min(rx, ry), 0.95f);
    }
}

}  // namespace

void paint_team_rows(const HudPainter& h, const HudBaselineModel& m) {
    // Places a 640 by 480 screen centred across the HUD and resting on its bottom edge; row
    // positions are offsets from its top-left corner.
    const float ox = h.hud.center().x - 320.0f;
    const float base = h.hud.max.y - 480.0f;
    const std::size_t rows = std::min<std::size_t>(m.team_bars.size(), 6);
    for (std::size_t k = 0; k < rows; ++k) {
        const TeamBarEntry& e = m.team_bars[k];
        const float y = base + row_units(e.y, 766.0f);
        const float x = ox + row_units(e.x, 360.0f);
        // Uses the same e.x as the name box, so the bar starts (526 - 360) * 0.625 = 103.75 points
        // to the right of it, 3.75 past its end.
        const float xb = ox + row_units(e.x, 526.0f);
        const float left = std::min(x, xb);
        const ui::Rect extent{{left, y}, {std::max(x + kNameWidth, xb + kBarReserve), y + kNameHeight}};
        // A row wholly outside the HUD gets neither paint nor widget, while one that only touches
        // the edge is kept. The index k still advances, so later rows keep their team numbers.
        if (extent.min.x > h.hud.max.x || extent.max.x < h.hud.min.x || extent.min.y > h.hud.max.y ||
            extent.max.y < h.hud.min.y)
            continue;

        // Bit 0 says whether a colour is present; red, green and blue follow in the next three
        // bytes. 0x80FF4001 is therefore red 0x40, green 0xFF, blue 0x80. The colour reaches only
        // the host text, because the glyph name uses its font's palette.
        const ui::Color32 text_colour =
            (e.display_colour & 1u) != 0
                ? h.shade.darken(ui::Color32::from_rgb(static_cast<std::uint8_t>(e.display_colour >> 8),
                                                       static_cast<std::uint8_t>(e.display_colour >> 16),
                                                       static_cast<std::uint8_t>(e.display_colour >> 24)))
                : h.white;
        const ui::Rect name_box{{x, y}, {x + kNameWidth, y + kNameHeight}};
        if (!paint_glyph_name(h, e, name_box)) paint_host_name(h, e, name_box, text_colour);

        // 65536 stands for a full bar: 32768 gives 50, and 655 gives 65500 >> 16 = 0 because the
        // shift rounds down. The product is 64-bit so that large shares do not overflow. A
        // negative share stays negative and fails the range test below.
        const std::int64_t length = (std::int64_t{e.health_share} * 100) >> 16;
        // Used as it stands when the length is out of range; the name and the widget then remain,
        // without a bar.
        ui::Rect row{{left, y}, {std::max(x + kNameWidth, xb + kBarReserve), y + kNameHeight}};
        if (length >= 0 && length <= 100) {
            const int w = static_cast<int>(length) + 4;
            const ui::Color32 fill = e.font_role >= 9 && e.font_role <= 14 ? h.shade.darken(kTeamFills[e.font_role - 9])
                                                                           : h.white;
            // Indexed by the codes of bar_cell. Entry 0 only fills the place of the unpainted
            // code.
            const std::array<ui::Color32, 4> colours{ui::Color32::kBlack, h.shade.darken(ui::Color32::kBlack),
                                                     h.shade.darken(ui::Color32::from_rgb(157, 157, 157)), fill};
            paint_cell_runs(h.painter, {xb, y}, bar_runs(static_cast<int>(length)), colours);
            // Replaces the reserved size with the drawn one: length 50 ends at xb + 54, and the
            // bar is 17 cells high, a little taller than the name box.
            row = ui::Rect{{left, y}, {std::max(x + kNameWidth, xb + static_cast<float>(w)), y + 17.0f}};
        }
        // Keyed by row_key rather than by k, so a row's widget keeps its identity if the rows are
        // reordered.
        const ui::Id id = ui::Id::with(h.ui.id(), std::string_view("match-baseline"), std::string_view("team-health"),
                                       e.row_key);
        hud_widget(h.ui, id, row, fmt::format("Team {}: {}; health {}", k + 1, e.name_text, e.total_health));
    }
}

}  // namespace kx::client::hotseat_match::hud
