// Layered menu text. A styled line is laid out once per colour it uses and
// each layer draws that galley at its offset; a bitmap run is laid out once
// and drawn for every layer.
#include "kx/client/menu_kit/menu_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kx/ui/context.hpp"
#include "kx/ui/context/fonts_stamp.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::menu {
namespace {

using Kind = MenuTextStyle::Kind;

// A usable pixels-per-point factor: positive, finite and normal, else 1.
float usable_ppp(float ppp) { return std::isnormal(ppp) && ppp > 0.0f ? ppp : 1.0f; }

// The galleys of the lines and paragraphs the pages draw, kept per thread for
// the fonts object that laid them out: a menu frame measures and paints the
// same few texts in a few colours, and finding them here is cheaper than building the
// layout cache's full key for each. The layout cache describes a request
// completely, so for one fonts object a kept galley is the one it would
// return. Bounded: a full store starts again.
class LineGalleys {
public:
    // A line when `wrap` is infinite, else a body paragraph wrapped at it;
    // valid until the next call.
    const std::shared_ptr<const ui::Galley>& get(const ui::Context& ctx, std::string_view text, Kind kind, float size,
                                                 ui::Color32 color, float wrap) {
        // The fonts are looked at only once their stamp moves.
        if (const std::uint64_t stamp = ui::fonts_stamp(ctx); stamp != stamp_) {
            const std::shared_ptr<const ui::Fonts> fonts = ctx.fonts();
            // Two pointers share an owner when neither orders before the other. The weak pointer
            // keeps the old control block in being, so a new fonts object cannot pass for a
            // destroyed one. A moved stamp with the same owner keeps the galleys.
            if (fonts_.owner_before(fonts) || fonts.owner_before(fonts_)) {
                lines_.clear();
                fonts_ = fonts;
            }
            stamp_ = stamp;
        }
        // Looks up by view, so a hit builds no string.
        auto it = lines_.find(text);
        if (it != lines_.end())
            for (const Laid& l : it->second)
                if (l.kind == kind && l.size == size && l.color == color && l.wrap == wrap) return l.galley;
        const std::shared_ptr<const ui::Fonts> fonts = ctx.fonts();
        // Held in a member because the function returns a reference, which must outlive the call
        // even when the galley is not kept.
        spare_ = lay_out(*fonts, text, kind, size, color, wrap);
        // Fonts set since the stamp was read lay out a galley that is handed
        // out but not kept.
        if (!spare_ || fonts_.owner_before(fonts) || fonts.owner_before(fonts_)) return spare_;
        if (it == lines_.end()) {
            // Clearing is harmless to `it`, which is the end iterator here and is reassigned on
            // the next line.
            if (lines_.size() >= kKeptLines) lines_.clear();
            it = lines_.try_emplace(std::string(text)).first;
        }
        if (it->second.size() >= kKeptPerLine) it->second.clear();
        // After the move the store holds the galley and spare_ is empty. The returned reference
        // points into this vector, which a later call may grow or clear.
        it->second.push_back({kind, size, color, wrap, std::move(spare_)});
        return it->second.back().galley;
    }

private:
    static constexpr std::size_t kKeptLines = 512;
    // Counts combinations of kind, size, colour and wrap for one text. With 512 texts, a thread
    // keeps at most 8192 galleys.
    static constexpr std::size_t kKeptPerLine = 16;

    struct Laid {
        Kind kind;
        float size;
        ui::Color32 color;
        float wrap;
        std::shared_ptr<const ui::Galley> galley;
    };
    // The transparent hash, together with std::equal_to<>, is what lets find take a string_view.
    // It agrees with the stored keys because a string and a view of the same characters hash
    // alike.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    // A finite wrap goes straight to layout. An unwrapped line first asks the fonts for a layout
    // they already hold, and the text is copied into a string only when there is none.
    static std::shared_ptr<const ui::Galley> lay_out(const ui::Fonts& fonts, std::string_view text, Kind kind,
                                                     float size, ui::Color32 color, float wrap) {
        ui::FontId font = kind == Kind::Body ? menu_body_font(size) : menu_display_font(size);
        if (!std::isinf(wrap)) return fonts.layout(std::string(text), std::move(font), color, wrap);
        // The font is passed without a move here because the fallback below still needs it.
        if (auto kept = fonts.kept_layout(text, font, color, std::numeric_limits<float>::infinity())) return kept;
        return fonts.layout_no_wrap(std::string(text), std::move(font), color);
    }

    std::weak_ptr<const ui::Fonts> fonts_;
    std::uint64_t stamp_ = 0;  // of the fonts last looked at
    std::shared_ptr<const ui::Galley> spare_;
    std::unordered_map<std::string, std::vector<Laid>, Hash, std::equal_to<>> lines_;
};

// One store per thread, so lookups take no lock. A reference obtained from it belongs to the
// calling thread.
LineGalleys& kept_galleys() {
    thread_local LineGalleys kept;
    return kept;
}

// Folding Heading and Title into Display lets them share a kept galley when text, size and colour
// agree. The reference lasts until the next lookup on this thread, so a caller that needs it
// longer copies the pointer.
const std::shared_ptr<const ui::Galley>& line_galley(const ui::Context& ctx, std::string_view text,
                                                     MenuTextStyle style, float size, ui::Color32 color) {
    // Every style but the body draws in the display face.
    return kept_galleys().get(ctx, text, style.kind == Kind::Body ? Kind::Body : Kind::Display, size, color,
                              std::numeric_limits<float>::infinity());
}

// NaN compares unequal to itself, so a kept entry with that width could not be found again.
// Infinity is the store's mark for an unwrapped line. Both therefore bypass it.
std::shared_ptr<const ui::Galley> paragraph_galley(const ui::Context& ctx, std::string_view text, float size,
                                                   ui::Color32 color, float wrap_width) {
    // A width that is no number keeps the layout's own answer, found afresh.
    if (std::isnan(wrap_width) || std::isinf(wrap_width))
        return ctx.fonts()->layout(std::string(text), menu_body_font(size), color, wrap_width);
    return kept_galleys().get(ctx, text, Kind::Body, size, color, wrap_width);
}

// The answer covers the text as a whole: one byte of 128 or more, or one character the face lacks,
// rejects it. A space passes without a glyph, and empty text passes even for a face with no line
// height.
bool face_covers(const bitmap_text::Face& face, std::string_view text) {
    if (text.empty()) return true;
    if (face.line_height() == 0) return false;
    return std::ranges::all_of(text, [&](char c) {
        const auto b = static_cast<unsigned char>(c);
        // The range test comes first so that present is indexed only below 128.
        return b < 128 && (b == ' ' || face.present[b] != 0);
    });
}

}  // namespace

ui::FontId menu_display_font(float size) { return {size, ui::FontFamily::named("menu:display")}; }
ui::FontId menu_body_font(float size) { return {size, ui::FontFamily::named("menu:body")}; }
ui::Id menu_bitmap_face_key() {
    static const ui::Id key = ui::Id::from_text("menu-bitmap-title-face");
    return key;
}

SharedFace stored_menu_bitmap_face(const ui::Context& ctx) {
    SharedFace face;
    const ui::Id key = menu_bitmap_face_key();
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // The pointer found is used only inside the callback. Copying the face out lets the caller
        // use it after the values are released.
        if (const SharedFace* stored = values.find_value<SharedFace>(key)) face = *stored;
    });
    return face;
}
// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float round_half_away(float v) { return std::round(v); }

// Makes one font pixel cover a whole number of screen pixels, at least one, then converts to
// points. Size 30 at factor 2 gives 2.8, rounded to 3, so the scale is 1.5. Size 10 at factor 1
// gives 0.47, rounded to 0 and raised to 1.
float bitmap_scale(float size, float ppp) {
    ppp = usable_ppp(ppp);
    return std::max(round_half_away(size * ppp * 0.7f / 15.0f), 1.0f) / ppp;
}

// Rounds in screen pixels and converts back: 10.3 at factor 2 is 20.6, then 21, then 10.5. A
// factor that is zero, negative or not finite counts as 1.
ui::Pos2 snap_to_pixel_grid(ui::Pos2 pos, float ppp) {
    if (!(std::isfinite(ppp) && ppp > 0.0f)) ppp = 1.0f;
    return {round_half_away(pos.x * ppp) / ppp, round_half_away(pos.y * ppp) / ppp};
}

// Text ends at its first NUL, and the length limit applies to what remains. Positions are in
// unscaled font pixels. Glyphs 6 and 4 wide are placed at 0 and 7 and give a run width of 12,
// which includes the gap after the last one.
[[nodiscard]] std::expected<GlyphRun, std::string> map_font_glyphs(const OriginalFont& font, std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > kMaxFontTextBytes) return std::unexpected("Font text exceeds its bounded byte length.");
    GlyphRun run;
    std::int32_t pen = 0;
    for (char c : text) {
        const std::uint16_t entry = font.char_map[static_cast<unsigned char>(c)];
        // Entry 0 means no glyph, and the pen just moves on: a line height of 15 gives a step of
        // 4. Other entries count from 1, hence the subtractions below, which cannot wrap once 0 is
        // handled.
        if (entry == 0) {
            pen += font.line_height / 5 + 1;
            continue;
        }
        if (entry - 1u >= font.glyphs.size())
            return std::unexpected("Font character map refers beyond its glyph table.");
        const OriginalFont::Glyph& g = font.glyphs[entry - 1u];
        // A glyph without area adds no quad and does not move the pen.
        if (g.width < 1 || g.height < 1) continue;
        run.quads.push_back({static_cast<std::uint32_t>(entry - 1u), pen, g.y, g.width, g.height});
        pen += g.width + 1;
    }
    run.width = pen;
    run.height = font.line_height;
    return run;
}

// An empty result tells the callers to draw the line with font galleys instead. It covers the body
// style, no stored face, text the face does not cover and a failed mapping, so a line is not split
// between the two.
std::optional<BitmapTextRun> menu_bitmap_face(const ui::Context& ctx, std::string_view text, MenuTextStyle style,
                                              float size) {
    if (style.kind == Kind::Body) return std::nullopt;
    SharedFace face = stored_menu_bitmap_face(ctx);
    if (!face) return std::nullopt;
    const float ppp = ctx.pixels_per_point();
    if (!face_covers(*face, text)) return std::nullopt;
    auto mapped = map_font_glyphs(face->font, text);
    if (!mapped || mapped->height < 1 || mapped->width < 0) return std::nullopt;
    BitmapTextRun run;
    run.glyphs.reserve(mapped->quads.size());
    for (const auto& q : mapped->quads) {
        const ui::Pos2 min{static_cast<float>(q.x), static_cast<float>(q.y)};
        run.glyphs.push_back(
            {q.glyph, min, {min.x + static_cast<float>(q.width), min.y + static_cast<float>(q.height)}});
    }
    run.width = static_cast<float>(mapped->width);
    run.height = static_cast<float>(mapped->height);
    run.scale = bitmap_scale(size, ppp);
    // Moved last, since the mapping above reads the face. The run then holds the face itself, so
    // painting needs no second lookup.
    run.face = std::move(face);
    return run;
}

// The size is that of a single layer, without the offsets of headings and titles. kInk is also a
// title layer's colour, so painting that title can find the galley kept here.
ui::Vec2 measure_menu_text(const ui::Context& ctx, std::string_view text, MenuTextStyle style, float size) {
    if (auto run = menu_bitmap_face(ctx, text, style, size)) return {run->width * run->scale, run->height * run->scale};
    return line_galley(ctx, text, style, size, kInk)->rect.size();
}

ui::Vec2 paint_menu_text(const ui::Painter& painter, std::string_view text, MenuTextStyle style, float x, float y,
                         float size) {
    const ui::Context& ctx = painter.ctx();
    const std::optional<BitmapTextRun> bitmap = menu_bitmap_face(ctx, text, style, size);
    // A styled line draws at most three colours over up to ten layers; each
    // colour's galley is looked up once and drawn for all its layers.
    struct Laid {
        ui::Color32 color;
        std::shared_ptr<const ui::Galley> galley;
    };
    // Holds copies of the pointers, because the next lookup in the kept store ends the life of the
    // reference it returned. Three slots match the heading, which uses the most colours.
    std::array<Laid, 3> laid{};
    std::size_t laid_count = 0;
    auto galley_in = [&](ui::Color32 color) -> const std::shared_ptr<const ui::Galley>& {
        for (std::size_t i = 0; i < laid_count; ++i)
            if (laid[i].color == color) return laid[i].galley;
        if (laid_count < laid.size()) ++laid_count;
        Laid& slot = laid[laid_count - 1];
        slot = {color, line_galley(ctx, text, style, size, color)};
        return slot.galley;
    };
    auto layer = [&](ui::Color32 color, float lx, float ly) {
        if (bitmap) return paint_menu_text_run(bitmap->face.get(), *bitmap, painter, color, {lx, ly});
        const auto& galley = galley_in(color);
        if (!galley) return ui::Vec2{};
        painter.galley({lx, ly}, galley, color);
        return galley->rect.size();
    };
    switch (style.kind) {
        case Kind::Body:
        case Kind::Display: return layer(style.color, x, y);
        // Layers go from back to front. At size 20 the deep red lies 2 below, the soft black 1
        // below, and the paper colour on top at the given position, whose size is returned.
        case Kind::Heading:
            layer(kDeepRed, x, y + 0.1f * size);
            layer(kSoftBlack, x, y + 0.05f * size);
            return layer(kPaper, x, y);
        case Kind::Title: {
            layer(kInk, x, y + 2.0f * std::max(0.06f * size, 1.0f));
            // The outline's width stays between 1 and 2: size 40 gives 1.4, and size 100 would
            // give 3.5 but is held at 2. The diagonal offsets use 0.7 of it on both axes, close to
            // 1/√2, so they lie about as far out as the straight ones.
            const float q = std::clamp(0.035f * size, 1.0f, 2.0f);
            const float d = 0.7f * q;
            const ui::Vec2 offsets[8] = {{-q, 0}, {q, 0}, {0, -q}, {0, q}, {-d, -d}, {d, d}, {-d, d}, {d, -d}};
            for (const ui::Vec2 o : offsets) layer(kInk, x + o.x, y + o.y);
            return layer(kTitleRed, x, y);
        }
    }
    return {};
}

// Without a face or a bitmap run, a galley is drawn at the unsnapped position. A bitmap run
// without a face draws nothing but still reports its size, so layout does not shift.
ui::Vec2 paint_menu_text_run(const bitmap_text::Face* face, const MenuTextRun& run, const ui::Painter& painter,
                             ui::Color32 color, ui::Pos2 pos) {
    const auto* bitmap = std::get_if<BitmapTextRun>(&run);
    if (face == nullptr || bitmap == nullptr) {
        if (const auto* galley = std::get_if<std::shared_ptr<const ui::Galley>>(&run); galley && *galley) {
            painter.add(ui::Shape::Text{pos, *galley, color, std::nullopt});
            return (*galley)->rect.size();
        }
        return bitmap ? ui::Vec2{bitmap->width * bitmap->scale, bitmap->height * bitmap->scale} : ui::Vec2{};
    }
    // Only the origin is snapped. Glyph offsets are whole font pixels, and bitmap_scale makes
    // those whole screen pixels, so the glyph edges land on the grid too.
    const ui::Pos2 snapped = snap_to_pixel_grid(pos, painter.ctx().pixels_per_point());
    ui::Mesh mesh;
    mesh.texture_id = face->texture;
    const float s = bitmap->scale;
    for (const auto& g : bitmap->glyphs) {
        // Guards the index into uv. A skipped glyph leaves a gap, and the returned width still
        // counts it.
        if (g.glyph >= face->uv.size()) continue;
        const ui::Pos2 min{snapped.x + g.min.x * s, snapped.y + g.min.y * s};
        const ui::Vec2 size{(g.max.x - g.min.x) * s, (g.max.y - g.min.y) * s};
        mesh.add_rect_with_uv(ui::Rect::from_min_size(min, size), face->uv[g.glyph], color);
    }
    painter.add(ui::Shape::mesh(std::move(mesh)));
    return {bitmap->width * s, bitmap->height * s};
}

float paint_menu_paragraph(const ui::Painter& painter, std::string_view text, ui::Color32 color, float x, float y,
                           float wrap_width, float size) {
    auto galley = paragraph_galley(painter.ctx(), text, size, color, wrap_width);
    // The height is read before the galley is moved into the shape, as the pointer is empty
    // afterwards.
    const float height = galley->rect.height();
    painter.add(ui::Shape::Text{{x, y}, std::move(galley), color, std::nullopt});
    return height;
}

// Matches the height paint_menu_paragraph returns for non-empty text when size and wrap width are
// the same. Empty text is zero high here, without a layout.
float measure_menu_paragraph(const ui::Context& ctx, std::string_view text, float size, float wrap_width) {
    if (text.empty()) return 0.0f;
    return paragraph_galley(ctx, text, size, kInk, wrap_width)->rect.height();
}

}  // namespace kx::client::menu
