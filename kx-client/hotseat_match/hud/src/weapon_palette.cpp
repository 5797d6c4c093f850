// The weapon palette's layout, painting and click. Everything is rebuilt
// each frame from the entries; only the icons' textures stay in the UI
// memory, each under its slot and variant, replaced when the match's icon
// data changes.
#include "kx/client/hotseat_match/hud/weapon_palette.hpp"

#include <algorithm>
#include <cfloat>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

constexpr ui::Color32 kGrey = ui::Color32::from_rgb(157, 157, 157);
// Cells per row, and also the most entries that collect_palette_entries takes for one column.
constexpr std::size_t kCells = 4;

// A weapon icon's texture as last uploaded, and the icon data it shows.
struct IconTexture {
    // The default 0 may equal a real identity, so icon_texture also requires a handle before it
    // reuses the entry.
    std::uint64_t identity = 0;
    std::optional<ui::TextureHandle> handle;
};

// Where the palette's pieces lie, in points before scaling from the
// panel's top-left corner.
struct Grid {
    ui::Pos2 origin;
    float scale = 1.0f;
    // Takes unscaled offsets and sizes; everything built on it follows the panel's position and
    // scale.
    ui::Rect at(float x, float y, float w, float h) const {
        const ui::Pos2 min{origin.x + x * scale, origin.y + y * scale};
        return {min, {min.x + w * scale, min.y + h * scale}};
    }
    // The step of 29 is a 24-point icon plus 5 points for both frames and the grid line between
    // them. Cell 0 starts at 36 and cell 1 at 65.
    ui::Rect icon(std::size_t row, std::size_t cell) const {
        return at(36.0f + 29.0f * static_cast<float>(cell), 4.0f + 29.0f * static_cast<float>(row), 24, 24);
    }
    ui::Rect frame(std::size_t row, std::size_t cell) const {
        // Grows the icon by one scaled point on each side. The frame of cell 0 spans 35 to 61 and
        // that of cell 1 starts at 64, leaving room for the grid line at 62.
        const ui::Rect r = icon(row, cell);
        return {{r.min.x - scale, r.min.y - scale}, {r.max.x + scale, r.max.y + scale}};
    }
};

std::optional<ui::Pos2> pointer_of(const ui::Context& ctx) {
    std::optional<ui::Pos2> pointer;
    ctx.with_input([&](ui::InputState& in) { pointer = in.pointer; });
    return pointer;
}

bool inside(const std::optional<ui::Pos2>& p, ui::Rect r) { return p && r.contains(*p); }

// Name and Stock take the default role. UnknownDelayName and Icon would too, but
// paint_original_caption turns them away before it asks for a role.
std::uint8_t caption_role(CaptionKind kind) {
    switch (kind) {
        case CaptionKind::HoveredRowLabel: return 7;
        case CaptionKind::RowLabel: return 8;
        case CaptionKind::DelayedName: return 9;
        default: return 15;
    }
}

// Draws with the match's own text painter or returns the reason it could not. The checks run from
// the text itself to the match, so a bad text is reported as such even when there is no match.
// Drawing a fallback is left to paint_palette_caption.
[[nodiscard]] std::expected<void, std::string> paint_original_caption(PaletteMatch* match, const ui::Painter& painter,
                                                                      ui::Rect rect, std::string_view text,
                                                                      CaptionKind kind) {
    if (text.size() > kCaptionTextMaxBytes || text.find('\0') != std::string_view::npos)
        return std::unexpected(std::string(kCaptionBoundText));
    if (kind == CaptionKind::UnknownDelayName) return std::unexpected(std::string(kUnknownDelayText));
    if (kind == CaptionKind::Icon) return std::unexpected(std::string(kIconFallbackText));
    auto bytes = formats::encode_windows1252(text);
    if (!bytes) return std::unexpected(std::string(kCaptionEncodingText) + formats::to_string(bytes.error()));
    // The limit is tested again after encoding, because the UTF-8 length checked above differs
    // from the Windows-1252 length as soon as a character is not ASCII.
    if (bytes->size() > kCaptionByteMax) return std::unexpected(std::string(kCaptionBoundText));
    if (match == nullptr) return std::unexpected(std::string(kNoPaletteRuntimeText));
    auto painted = match->paint_weapon_palette_text(painter, caption_role(kind), *bytes, rect);
    if (!painted) return std::unexpected(std::move(painted.error()));
    return {};
}

// There is a single slot for the message, so a later failure in the same frame replaces an earlier
// one. The length is cut by characters rather than bytes, which keeps the UTF-8 whole.
void keep_diagnostic(const ui::Context& ctx, std::string_view failure) {
    std::string message = std::string(kFallbackPrefix);
    message += failure;
    message = std::string(base::utf8_first_characters(message, kDiagnosticMaxCharacters));
    ctx.with_typed_values([&](ui::TypedValues& v) {
        v.insert_value<std::string>(ui::Id::from_text(kPaletteDiagnosticKey), std::move(message));
    });
}

// The text in the modern font, white, at 10 points times the scale, made
// smaller in proportion when it would be wider than the rectangle.
void paint_readable(const ui::Painter& painter, ui::Rect rect, std::string_view text, float scale) {
    float size = 10.0f * scale;
    const auto fonts = painter.ctx().fonts();
    if (fonts) {
        // A text 200 points wide in a 100-point rectangle is drawn at half size. Without fonts to
        // measure with, the size stays as it is and the clip below limits the text.
        const float wide =
            fonts->layout_no_wrap(std::string(text), ui::FontId::proportional(size), ui::Color32::kWhite)->size().x;
        if (wide > rect.width() && wide > 0.0f) size *= std::max(rect.width(), 0.0f) / wide;
    }
    // Negated so that NaN is rejected together with zero and denormal sizes, such as those left by
    // a rectangle without width.
    if (!(size >= FLT_MIN)) return;
    painter.with_clip_rect(rect).text({rect.min.x, (rect.min.y + rect.max.y) * 0.5f}, ui::kTextAlignLeftCenter,
                                      std::string(text), ui::FontId::proportional(size), ui::Color32::kWhite);
}

// The icon's texture, uploaded again only when the match's icon data changed.
std::optional<ui::TextureHandle> icon_texture(const ui::Context& ctx, std::uint8_t slot, bool hi,
                                              const PaletteIcon& icon) {
    // The two variants of a slot have separate ids, so switching between them on hover does not
    // trigger a new upload.
    const ui::Id id = ui::Id::make(kPaletteIconKey, slot, hi);
    std::optional<ui::TextureHandle> kept;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        const IconTexture& t = v.value_or_insert_default<IconTexture>(id);
        if (t.handle && t.identity == icon.identity) kept = t.handle;
    });
    if (kept) return kept;
    // The upload runs between the two with_typed_values calls, not inside a callback that is
    // holding the value store.
    const ui::TextureHandle handle = presentation::upload_presentation_texture(
        ctx, fmt::format("original-weapon-{}-{}", slot, hi ? "hi" : "lo"),
        ui::ImageData(ui::ColorImage::from_rgba_unmultiplied({icon.width, icon.height}, icon.rgba)),
        presentation::kSharpSampling);
    ctx.with_typed_values([&](ui::TypedValues& v) {
        v.insert_value<IconTexture>(id, IconTexture{icon.identity, handle});
    });
    return handle;
}

// Guards the image construction: the pixel data must hold four bytes per pixel, so a 24 by 24 icon
// needs 2304. The caller treats an incomplete icon like a missing one.
bool icon_complete(const PaletteIcon& icon) {
    return icon.width > 0 && icon.height > 0 &&
           icon.rgba.size() == std::size_t{icon.width} * std::size_t{icon.height} * 4u;
}

// The accessibility value of a weapon's cell.
std::string cell_value(const PaletteEntry& e, std::optional<std::int32_t> delay, const PaletteState& state,
                       std::optional<bool> icon_missing_hi) {
    // Parts are listed only when they apply. A missing stock says nothing, while a negative one
    // means unlimited. icon_missing_hi is empty when the icon was drawn; otherwise it tells which
    // variant was wanted.
    std::vector<std::string> parts;
    if (e.stock) parts.push_back(*e.stock < 0 ? std::string("Stock: unlimited") : fmt::format("Stock: {}", *e.stock));
    if (delay) parts.push_back(fmt::format("Delay: {}", *delay));
    if (state.selection == e.slot) parts.emplace_back("Selected");
    if (state.paused) parts.emplace_back("Paused");
    if (!e.available) parts.emplace_back("Unavailable");
    if (delay && *delay > 0) parts.push_back(held_back_words(*delay));
    if (icon_missing_hi)
        parts.push_back(fmt::format("Original {} icon or its native 4,4 crop unavailable; readable fallback.",
                                    *icon_missing_hi ? "HI" : "LO"));
    std::string out;
    for (const std::string& p : parts) out += out.empty() ? p : " · " + p;
    return out;
}

void paint_frame_and_grid(const ui::Painter& painter, const Grid& g, std::size_t rows) {
    const float r = static_cast<float>(rows);
    // Each row adds 29 points and the caption area 22, so two rows make a panel 80 points high.
    // palette_layout uses the same sum, and the two must agree.
    const ui::Rect panel = g.at(0, 0, 151, 29 * r + 22);
    painter.rect_filled(panel, ui::CornerRadius{}, ui::Color32::kBlack);
    painter.rect_stroke(panel, ui::CornerRadius{}, ui::Stroke{g.scale, kGrey}, ui::StrokeKind::Inside);
    if (rows == 0) return;
    // The lines stand left of each icon column, in the gaps between the cell frames; the first one
    // separates the row labels.
    for (const float x : {33.0f, 62.0f, 91.0f, 120.0f}) painter.rect_filled(g.at(x, 1, 1, 29 * r), {}, kGrey);
    for (std::size_t k = 0; k < rows; ++k)
        painter.rect_filled(g.at(1, 30 + 29 * static_cast<float>(k), 149, 1), {}, kGrey);
}

// What the caption strip describes this frame.
struct Described {
    // Both are indices into the entries, not cell numbers.
    std::optional<std::size_t> hovered, focused;
    // Set while the pointer is on a cell without a weapon; it suppresses the caption even if
    // something is focused or selected.
    bool over_empty_cell = false;
};

void paint_caption_strip(PaletteMatch* match, const ui::Painter& painter, const Grid& g, std::size_t rows,
                         const PaletteEntry& e) {
    const float r = static_cast<float>(rows);
    const ui::Rect strip = g.at(3, 29 * r + 3, 145, 16);
    painter.rect_filled(strip, ui::CornerRadius{}, ui::Color32::kBlack);
    // A negative delay stands for one the match cannot tell.
    const std::int32_t delay = match ? match->weapon_delay(e.slot).value_or(-1) : -1;
    // Ready weapons show the bare name and held-back ones the name with the turns, such as
    // "Name(3)". An unknown delay uses a kind that the original painter refuses, so that name
    // appears in the modern font and leaves a diagnostic.
    if (delay == 0) {
        paint_palette_caption(match, painter, strip, e.name, CaptionKind::Name, g.scale);
    } else if (delay > 0) {
        paint_palette_caption(match, painter, strip, fmt::format("{}({})", e.name, delay), CaptionKind::DelayedName,
                              g.scale);
    } else {
        paint_palette_caption(match, painter, strip, e.name, CaptionKind::UnknownDelayName, g.scale);
    }
    // The count is for ready weapons with a finite stock of at least one; unlimited, empty and
    // unknown stocks show none. It is painted after the name, over the right end of the strip from
    // 121 to 148.
    if (e.stock && *e.stock >= 1 && delay == 0) {
        const ui::Rect count{{g.origin.x + (151 - 30) * g.scale, strip.min.y}, strip.max};
        paint_palette_caption(match, painter, count, fmt::format("x{}", *e.stock), CaptionKind::Stock, g.scale);
    }
}

// The held-back weapon's wait in words, on a black strip just above the
// panel's right edge (the red number of the caption is the original's only
// sign of it), and as a label for the screen reader.
void paint_held_back_words(ui::Ui& ui, const Grid& g, std::int32_t delay) {
    const std::string words = held_back_words(delay);
    const ui::Context& ctx = ui.ctx();
    const float size = 12.0f * g.scale;
    // The strip is at least as wide as the panel. Longer words, with 4 points of padding on each
    // side, extend it to the left because the right edge is fixed.
    float wide = 151.0f * g.scale;
    if (const auto fonts = ctx.fonts())
        wide =
            std::max(wide, fonts->layout_no_wrap(words, ui::FontId::proportional(size), ui::Color32::kWhite)->size().x +
                               8.0f * g.scale);
    const float right = g.origin.x + 151.0f * g.scale;
    const float bottom = g.origin.y - 2.0f * g.scale;
    const ui::Rect strip{{right - wide, bottom - 18.0f * g.scale}, {right, bottom}};
    // Needs its own painter: the strip lies above the panel, where the palette's painter is
    // clipped away.
    const ui::Painter painter(ctx, ui.painter().layer_id(), strip);
    painter.rect_filled(strip, ui::CornerRadius{}, ui::Color32::kBlack);
    painter.rect_stroke(strip, ui::CornerRadius{}, ui::Stroke{g.scale, kGrey}, ui::StrokeKind::Inside);
    painter.text({strip.min.x + 4.0f * g.scale, (strip.min.y + strip.max.y) * 0.5f}, ui::kTextAlignLeftCenter, words,
                 ui::FontId::proportional(size), ui::Color32::kWhite);
    ctx.register_widget(ui::Id::with(ui.id(), std::string_view("held-back")), strip,
                        ui::WidgetInfo::labelled(ui::WidgetType::Label, true, words));
}

}  // namespace

std::string held_back_words(std::int32_t delay) {
    return delay == 1 ? std::string("Held back: available in 1 turn")
                      : fmt::format("Held back: available in {} turns", delay);
}

// Returns indices into slots, in their given order and at most kCells of them. Each column owns
// four consecutive slots: 1 to 4 belong to column 1, 5 to 8 to column 2, and 45 to 48 to column
// 12.
std::vector<std::size_t> collect_palette_entries(std::span<const std::uint8_t> slots, std::uint8_t column) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < slots.size() && out.size() < kCells; ++i) {
        const std::uint8_t s = slots[i];
        // The lower bound matters: for slot 0, -1 / 4 truncates to 0, which would place it in
        // column 1.
        if (s >= 1 && s <= 48 && (s - 1) / 4 + 1 == column) out.push_back(i);
    }
    return out;
}

std::vector<std::size_t> collect_palette_entries(std::span<const PaletteEntry> entries, std::uint8_t column) {
    std::vector<std::uint8_t> slots;
    slots.reserve(entries.size());
    for (const PaletteEntry& e : entries) slots.push_back(e.slot);
    return collect_palette_entries(std::span<const std::uint8_t>(slots), column);
}

// Pure geometry, computed from its arguments alone. match_weapon_palette and paint_weapon_palette
// both call it and must pass the same area, entries and fraction, or the child region and the
// painted panel would part.
PaletteLayout palette_layout(ui::Rect area, std::span<const PaletteEntry> entries, std::uint32_t fraction) {
    PaletteLayout layout;
    // Columns without entries get no row, so a row's position can differ from its column number;
    // the label is therefore made from row.column.
    for (std::uint8_t column = 1; column <= 12; ++column)
        if (auto found = collect_palette_entries(entries, column); !found.empty())
            layout.rows.push_back({column, std::move(found)});
    const float rows = static_cast<float>(layout.rows.size());
    // Shrinks the panel to fit but does not enlarge it. The 169 is the panel's 151 points plus 9
    // on each side; the height allows for the panel, the 22 points below it and 8 above.
    float scale = std::min({1.0f, area.width() / 169.0f, area.height() / (29.0f * rows + 52.0f)});
    // An empty, negative or NaN area would give an unusable scale; this keeps it positive.
    if (!(scale >= FLT_MIN)) scale = FLT_MIN;
    layout.scale = scale;
    // ⌈181 × f⌉ for f = fraction / 65536: fully in at 1, 181 points out at 0.
    const std::int64_t f = std::min(fraction, kPaletteOpen);
    // Adding 65535 before the division rounds up. Half open, 32768, gives 90.5 rounded to 91, so
    // the panel is still 90 points short of its place. At 0 the shift of 181 puts its left edge 21
    // scaled points past the area's right edge.
    const std::int64_t in = (181 * f + 65535) / 65536;
    const float shift = static_cast<float>(181 - in) * scale;
    const float right = area.max.x - 9.0f * scale + shift;
    const float bottom = area.max.y - 22.0f * scale;
    layout.panel = {{right - 151.0f * scale, bottom - (29.0f * rows + 22.0f) * scale}, {right, bottom}};
    return layout;
}

// Tries the original lettering first. On failure it keeps the reason for palette_diagnostic and
// draws the text in the modern font, so a caption problem does not stop the rest of the palette.
void paint_palette_caption(PaletteMatch* match, const ui::Painter& painter, ui::Rect rect, std::string_view text,
                           CaptionKind kind, float scale) {
    auto painted = paint_original_caption(match, painter, rect, text, kind);
    if (painted) return;
    keep_diagnostic(painter.ctx(), painted.error());
    // An overlong or zero-holding text is not shown in full either way.
    const std::string_view shown = kind == CaptionKind::Icon
                                       ? std::string_view("?")
                                       : base::utf8_prefix(text.substr(0, text.find('\0')), kCaptionTextMaxBytes);
    paint_readable(painter, rect, shown, scale);
}

// Paints the background first, since its black fill would cover the cells, then the rows, and last
// the caption for the weapon they single out. action is written on an accepted click and otherwise
// left as it came.
void paint_weapon_palette(std::optional<std::uint8_t>& action, ui::Ui& ui, ui::Rect area,
                          std::span<const PaletteEntry> entries, const PaletteState& state, PaletteMatch* match) {
    const PaletteLayout layout = palette_layout(area, entries, state.fraction);
    const ui::Context& ctx = ui.ctx();
    const ui::Painter painter = ui.painter().with_clip_rect(layout.panel);
    const ui::Rect clip = painter.clip_rect();
    const Grid g{layout.panel.min, layout.scale};
    const std::optional<ui::Pos2> pointer = pointer_of(ctx);
    const std::size_t rows = layout.rows.size();

    paint_frame_and_grid(painter, g, rows);

    Described described;
    for (std::size_t r = 0; r < rows; ++r) {
        const PaletteRow& row = layout.rows[r];
        bool row_hovered = false;
        // All four frames count here, including those without a weapon, so pointing at an empty
        // cell still highlights its row label.
        for (std::size_t k = 0; k < kCells; ++k) row_hovered = row_hovered || inside(pointer, g.frame(r, k));
        const float y = 29.0f * static_cast<float>(r);
        paint_palette_caption(match, painter, g.at(1, y + 4, 32, 24), fmt::format("F{}", row.column),
                              row_hovered ? CaptionKind::HoveredRowLabel : CaptionKind::RowLabel, g.scale);

        for (std::size_t k = 0; k < kCells; ++k) {
            const ui::Rect icon_rect = g.icon(r, k);
            // inside is false without a pointer, so the dereference after it is not reached in
            // that case. The clip test keeps parts of a cell that are cut off from reacting.
            const bool over = inside(pointer, g.frame(r, k)) && clip.contains(*pointer);
            painter.rect_stroke(g.frame(r, k), ui::CornerRadius{},
                                ui::Stroke{g.scale, over ? kGrey : ui::Color32::kBlack}, ui::StrokeKind::Inside);
            // The frame is drawn for empty cells too; the icon, widget and click below are for
            // real entries, so index stays within row.entries.
            if (k >= row.entries.size()) {
                if (over) described.over_empty_cell = true;
                continue;
            }
            const std::size_t index = row.entries[k];
            const PaletteEntry& e = entries[index];
            // Stricter than over: on the one-point border the frame lights up, but the weapon does
            // not count as hovered.
            const bool hovered = inside(pointer, icon_rect) && clip.contains(*pointer);
            const std::optional<std::int32_t> delay = match ? match->weapon_delay(e.slot) : std::nullopt;
            // The HI variant needs a delay known to be 0; weapons that are held back or have an
            // unknown delay stay on LO even under the pointer.
            const bool hi = hovered && delay && *delay == 0;

            std::optional<ui::TextureHandle> texture;
            if (match)
                if (auto icon = match->weapon_icon_variant(e.slot, hi); icon && icon_complete(*icon))
                    texture = icon_texture(ctx, e.slot, hi, *icon);
            if (texture) {
                painter.image(texture->id(), icon_rect, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
            } else {
                paint_palette_caption(match, painter, icon_rect, "?", CaptionKind::Icon, g.scale);
            }

            // Built from the slot rather than the cell, so a weapon keeps its widget, and with it
            // the focus, when rows appear or vanish.
            const ui::Id id = ui::Id::with(ui.id(), std::string_view("weapon"), e.slot);
            const ui::Response response = ui.interact(icon_rect, id, ui::Sense::clickable());
            ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Button, ui.enabled(), e.name);
            info.current_text = cell_value(e, delay, state, texture ? std::nullopt : std::optional<bool>(hi));
            if (state.selection == e.slot) info.selected = true;
            ctx.register_widget(id, icon_rect, std::move(info));

            if (hovered) described.hovered = index;
            if (response.has_focus()) described.focused = index;
            // An action already set is kept, so the first accepted click wins. The weapon must be
            // available, the game not paused and the pointer within the clip. The delay plays no
            // part here.
            if (response.clicked && e.available && !state.paused && ui.enabled() && inside(pointer, clip) && !action)
                action = e.slot;
        }
    }

    // The pointer takes precedence over keyboard focus, and the current selection serves when
    // neither names a weapon.
    std::optional<std::size_t> shown = described.hovered ? described.hovered : described.focused;
    if (!shown && state.selection)
        for (const PaletteRow& row : layout.rows)
            for (const std::size_t i : row.entries)
                if (entries[i].slot == *state.selection) shown = i;
    if (!shown || described.over_empty_cell) return;
    paint_caption_strip(match, painter, g, rows, entries[*shown]);
    // Asks for the delay again for the one weapon described; an unknown or zero delay draws no
    // words.
    if (const std::optional<std::int32_t> delay = match ? match->weapon_delay(entries[*shown].slot) : std::nullopt;
        delay && *delay > 0)
        paint_held_back_words(ui, g, *delay);
}

std::optional<std::uint8_t> match_weapon_palette(PaletteMatch* match, ui::Ui& page, ui::Rect area,
                                                 std::span<const PaletteEntry> entries, const PaletteState& state) {
    // Clears the last frame's message before painting, so that palette_diagnostic reports failures
    // of the latest pass only.
    page.ctx().with_typed_values([](ui::TypedValues& v) {
        v.insert_value<std::string>(ui::Id::from_text(kPaletteDiagnosticKey), std::string());
    });
    ui::UiOptions options;
    options.id = ui::Id::with(page.id(), kPaletteHostId);
    options.max_rect = palette_layout(area, entries, state.fraction).panel;
    // Carries the page's state into the child region, where paint_weapon_palette tests
    // ui.enabled() before it accepts a click.
    options.disabled = !page.enabled();
    ui::Ui region = page.new_child(options);
    std::optional<std::uint8_t> action;
    paint_weapon_palette(action, region, area, entries, state, match);
    return action;
}

std::optional<std::string> palette_diagnostic(const ui::Context& ctx) {
    std::optional<std::string> text;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { text = v.get_value<std::string>(ui::Id::from_text(kPaletteDiagnosticKey)); });
    // The empty string written at the start of a pass stands for no failure, so callers see it the
    // same way as a value that was never stored.
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace kx::client::hotseat_match::hud
