// Original announcements and the announcement diagnostic.
#include "kx/client/hotseat_match/presentation/announcements.hpp"

#include <algorithm>
#include <cmath>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// One fixed id, independent of any region, so the three diagnostic functions at the end meet in
// the same slot of the context.
ui::Id diagnostic_id() { return ui::Id::from_text(kAnnouncementDiagnosticKey); }

// The first `chars` characters of UTF-8 text; a sequence is never split.
std::string first_characters(std::string_view text, std::size_t chars) {
    // Each round takes one lead byte and then its continuation bytes (10xxxxxx). With "éa" and
    // chars 1, i stops at 2, after both bytes of "é". Text shorter than the limit comes back
    // whole.
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass the
// test. Empty text counts as ASCII.
bool ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// Takes a 16.16 fixed-point offset: 98304 (1.5) gives 1 and -98304 gives -2.
std::int32_t whole_pixels(std::int32_t v) { return v >> 16; }  // rounds down, as the original did

}  // namespace

// The result is borrowed from art, so it must not outlive the art's own share of the font.
const formats::BitmapFont* announcement_font(const resources::MatchUiArt* art, std::uint32_t selector) {
    if (!art) return nullptr;
    for (std::size_t k = 0; k < resources::kClockFonts.size(); ++k)
        if (resources::kClockFonts[k].id == selector) {
            // Index k is used on both arrays, so clock_fonts must keep the order of kClockFonts. A
            // slot that holds another alternative and a null pointer both end as nullptr.
            const auto* font = std::get_if<std::shared_ptr<const formats::BitmapFont>>(&art->clock_fonts[k]);
            return font && *font ? font->get() : nullptr;
        }
    return nullptr;
}

std::expected<void, std::string> paint_original_announcement(ui::Ui& region, ui::Rect surface,
                                                             std::uint32_t surface_width,
                                                             const OriginalAnnouncement& a,
                                                             const resources::MatchUiArt* art,
                                                             std::array<std::int32_t, 2> fade) {
    // Infinite bounds would pass the ordering test below, since -inf < inf, so finiteness is
    // tested separately.
    const bool finite_surface = std::isfinite(surface.min.x) && std::isfinite(surface.min.y) &&
                                std::isfinite(surface.max.x) && std::isfinite(surface.max.y);
    if (!finite_surface || !(surface.min.x < surface.max.x) || !(surface.min.y < surface.max.y) ||
        surface_width < 1 || surface_width > 4096)
        return fail(kAnnouncementSurfaceText);
    // Font 23 is needed whatever the selector says, because the height of its space glyph sets the
    // box height further down.
    const formats::BitmapFont* initial = announcement_font(art, 23);
    if (!initial) return fail(kAnnouncementFont23Text);
    const formats::BitmapFont* font = announcement_font(art, a.selector);
    if (!font) return fail(kAnnouncementFontText);
    auto space = map_font_glyphs(*initial, " ");
    if (!space) return std::unexpected(std::move(space.error()));

    // 65536 stands for 1.0. The same level drives the palette and the frame grey, so text and
    // frame fade together.
    const std::int32_t level = std::clamp(fade[0], 0, 65536);
    const std::vector<std::uint8_t> palette = faded_palette(font->palette, level);
    const std::uint8_t g = faded_frame_grey(level);
    GlyphBoxStyle style;
    style.max_width = a.max_width;
    // An extent of 15 gives a height of 16. The floor of 0 stops a negative sum from turning into
    // a huge unsigned height.
    style.max_height = static_cast<std::uint32_t>(std::max(space->extent_height + 1, 0));
    style.backdrop = true;
    style.backdrop_colour = ui::Color32::kBlack;
    style.frame = true;
    style.frame_colour = ui::Color32::from_rgb(g, g, g);
    style.palette = palette;

    const ui::Painter painter = region.painter().with_clip_rect(region.max_rect()).with_clip_rect(surface);
    // On a surface from x 0 to 640, an x_offset of 98304 centres the text at 321. Vertically the
    // base is a fixed 240 below the top, whatever the surface height.
    const ui::Pos2 centre{
        surface.min.x + (surface.max.x - surface.min.x) * 0.5f + static_cast<float>(whole_pixels(a.x_offset)),
        surface.min.y + 240.0f + static_cast<float>(whole_pixels(a.y_offset))};
    auto box = paint_centred_glyph_text(painter, *font, a.selector, a.text, centre, 1.0f, style);
    if (!box) return std::unexpected(std::move(box.error()));

    std::string_view shown = a.text;
    // The label ends at the first NUL, so "AB\0CD" is labelled "AB"; the painter above still
    // receives the full text.
    if (const auto nul = shown.find('\0'); nul != std::string_view::npos) shown = shown.substr(0, nul);
    // An override wins, then plain ASCII text; other text is replaced by the alternative label.
    const std::string label =
        a.override_label ? *a.override_label : std::string(ascii(shown) ? shown : a.alternative_label);
    // The id comes from the identity fields and not from the label, so a change of label alone
    // keeps the widget the same.
    const ui::Id id = ui::Id::with(region.id(), a.identity_text, a.identity_number);
    region.interact_only(*box, id, ui::Sense::hover());
    region.ctx().register_widget(id, *box, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, label));
    return {};
}

// The first text wins: later calls change nothing until the slot is cleared. Recording an empty
// text leaves the slot free.
void record_announcement_diagnostic(const ui::Context& ctx, std::string_view text) {
    ctx.with_typed_values([&](ui::TypedValues& values) {
        std::string& slot = values.value_or_insert_default<std::string>(diagnostic_id());
        if (slot.empty()) slot = first_characters(text, kAnnouncementDiagnosticChars);
    });
}

void clear_announcement_diagnostic(const ui::Context& ctx) {
    // Clearing stores an empty string, which recording takes as a free slot and reading reports as
    // absent.
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(diagnostic_id(), std::string()); });
}

std::optional<std::string> read_announcement_diagnostic(const ui::Context& ctx) {
    std::optional<std::string> out;
    ctx.with_typed_values([&](ui::TypedValues& values) { out = values.get_value<std::string>(diagnostic_id()); });
    if (out && out->empty()) out.reset();
    return out;
}

}  // namespace kx::client::hotseat_match::presentation
