// Template fonts through the window's cache, and anchored text.
#include "kx/client/frontend_kit/template_fonts.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "derived_styles.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

// Turns a dialog template's font into a resolved face, sets it on a ui and paints text against an
// anchor. Resolved faces are kept in a list in the context's typed values, so the resolver runs
// only for a font that is not in the list. Setting a font also records the face's note, which
// template_font_diagnostic reads back. A weight of 600 or more counts as bold.
constexpr std::uint16_t kBoldWeight = 600;
constexpr std::uint8_t kTemplateDefaultCharset = 1;
constexpr std::array<float, 3> kHorizontalFraction{0.0f, 0.5f, 1.0f};

ResolvedFace cached_face(const ui::Context& ctx, const frontend_menu::DialogFont& font, const FaceResolver& resolver) {
    TemplateFontCache cache;
    std::optional<ResolvedFace> kept;
    // A face already resolved is read in place; the list is copied out only to grow.
    ctx.with_typed_values([&](ui::TypedValues& v) {
        // The pointer leads into the stored value, so it is used only inside this closure and the
        // face is copied out.
        const TemplateFontCache* stored = v.find_value<TemplateFontCache>(template_font_cache_key());
        if (stored == nullptr) return;
        for (const TemplateFontEntry& entry : *stored)
            if (entry.key == font) {
                kept = entry.face;
                return;
            }
        // Reached only on a miss, so a hit costs no copy of the list.
        cache = *stored;
    });
    if (kept) return std::move(*kept);
    // Resolved with no lock held; the list goes back whole.
    ResolvedFace face = frontend_font_or_fallback(resolver(template_font_request(font)));
    // The entry added first goes when the list is full. A hit does not move an entry, so a font in
    // steady use can still be dropped and resolved again.
    if (cache.size() >= kTemplateFontCacheEntries) cache.erase(cache.begin());
    cache.push_back({font, face});
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(template_font_cache_key(), std::move(cache)); });
    return face;
}

}  // namespace

ui::Id template_font_cache_key() { return ui::Id::from_text("original-template-fonts"); }
ui::Id template_font_diagnostic_key() { return ui::Id::from_text("original-template-font-diagnostic"); }

ui::FrontendFontRequest template_font_request(const frontend_menu::DialogFont& font) {
    ui::FrontendFontRequest request;
    request.face_name = font.face;
    // Half points are whole points doubled: 8 becomes 16.
    request.size_half_points = static_cast<std::uint16_t>(font.size_in_points * 2u);
    // A font without a weight is not bold, and one without an italic flag is upright.
    request.bold = font.weight && *font.weight >= kBoldWeight;
    request.italic = font.italic && *font.italic != 0;
    // A missing charset and the default one both become 0, so the two make the same request.
    request.charset = font.charset && *font.charset != kTemplateDefaultCharset ? *font.charset : 0;
    return request;
}

void original_template_fonts(ui::Ui& ui, const std::optional<frontend_menu::DialogFont>& font,
                             const FaceResolver& resolver) {
    const ui::Context& ctx = ui.ctx();
    // With no template font the system face is used, and neither the cache nor the resolver is
    // touched.
    const ResolvedFace face = font ? cached_face(ctx, *font, resolver) : frontend_ui::system_face_font();
    thread_local DerivedStyles<ui::FontId> with_face;
    ui.set_style(with_face.derive(ui.shared_style(), face.font, [&] {
        // The font goes into a copy, because the current style is shared and other holders must
        // not see the change.
        auto style = std::make_shared<ui::Style>(ui.style());
        style->override_font = face.font;
        return style;
    }));
    ctx.with_typed_values([&](ui::TypedValues& v) {
        // The same note again is left where it is.
        const auto* stored = v.find_value<std::optional<std::string>>(template_font_diagnostic_key());
        // No record at all differs from a recorded empty note, so the first call writes even when
        // the face has no note.
        if (stored == nullptr || *stored != face.note)
            v.insert_value<std::optional<std::string>>(template_font_diagnostic_key(), face.note);
    });
}

void original_template_fonts(ui::Ui& ui, const std::optional<frontend_menu::DialogFont>& font) {
    original_template_fonts(ui, font, [](const ui::FrontendFontRequest& r) { return ui::resolve_frontend_font(r); });
}

// Gives the note of the font set last in this context, whichever ui it was for. The result is
// empty both when nothing was recorded and when that face had no note.
std::optional<std::string> template_font_diagnostic(const ui::Context& ctx) {
    std::optional<std::string> note;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        if (auto stored = v.get_value<std::optional<std::string>>(template_font_diagnostic_key())) note = *stored;
    });
    return note;
}

ui::Rect paint_text_no_wrap(const ui::Painter& painter, ui::Pos2 anchor, TextAnchor align, std::string_view text,
                            const ui::FontId& font, ui::Color32 colour) {
    auto galley = painter.ctx().fonts()->layout_no_wrap(std::string(text), font, colour);
    // Copied now, because the galley is moved into the shape below and the size is still needed
    // for the result.
    const ui::Vec2 size = galley->rect.size();
    // An alignment above 2 counts as 2, the right edge. For text 40 wide anchored at x 100, the
    // values 0, 1 and 2 start it at 100, 80 and 60.
    const float fx = kHorizontalFraction[std::min<std::size_t>(align.horizontal, 2)];
    const float fy = align.vertical_centre ? 0.5f : 0.0f;
    const ui::Pos2 at{anchor.x - size.x * fx, anchor.y - size.y * fy};
    painter.add(ui::Shape::Text{at, std::move(galley), colour, {}});
    // The rectangle the text occupies, so a caller can place things beside it.
    return {at, {at.x + size.x, at.y + size.y}};
}

}  // namespace kx::client::frontend
