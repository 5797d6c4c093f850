// Texts at a world position: the scene's moving damage texts and the world
// and fuse texts. Each is drawn in its team's original font when the role
// has a prepared one, and falls back to host text otherwise, so a font
// problem never hides the text.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "world_paint_frame.hpp"

namespace kx::client::hotseat_match::presentation::world_paint {
namespace {

// Gives null both when the role has no entry and when its entry holds no font, so callers need a
// single test before falling back to host text. The pointer is borrowed from the presentation's
// team fonts and is used within the paint call that asked for it.
const formats::BitmapFont* team_font(const PaintFrame& f, std::uint32_t role) {
    const TeamFontEntry* entry = f.p.team_fonts.entry(role);
    return entry && entry->font ? entry->font.get() : nullptr;
}

}  // namespace

// An override font in the page's style wins; without one, the Small text style is resolved through
// the same style's table.
ui::FontId host_font(const ui::Ui& region) {
    const ui::Style& style = region.style();
    return style.override_font.value_or(ui::TextStyle(ui::TextStyle::Kind::Small).resolve(std::cref(style.text_styles)));
}

std::expected<void, std::string> paint_moving_text(PaintFrame& f, const packet::MovingText& m) {
    // One nonzero reserved word refuses the packet before the scene is looked at.
    if (std::any_of(m.reserved.begin(), m.reserved.end(), [](std::uint32_t w) { return w != 0; }))
        return std::unexpected(std::string(kMovingTextCropText));
    const auto& children = f.view.core->state.environment.scene_tasks.children;
    // The packet names its child by index and by order. The bound is tested first because the
    // other two tests read through the index. The order test catches a slot that now holds a
    // different child than the one the packet was made for.
    if (m.child >= children.size() || children[m.child].state == 255 ||
        children[m.child].order != m.identity)
        return std::unexpected(std::string(kMovingTextStaleText));
    const auto* bytes = reinterpret_cast<const char*>(m.text.data());
    // The text ends at its first zero byte, or at the end of the array when there is none. The
    // view points into the packet, so it is valid only as long as the packet is.
    const std::string_view text(bytes, std::find(m.text.begin(), m.text.end(), std::uint8_t{0}) - m.text.begin());
    auto at = plane_point(f.view.view, {m.x, m.y});
    if (!at) return std::unexpected(std::move(at.error()));
    if (const formats::BitmapFont* font = team_font(f, m.font)) {
        // Crop sizes of 0 are raised to 1 before the limits are worked out.
        const FadedLabelLimits limits =
            faded_label_limits(FadedLabelVariant::CropBox, false, 1, std::max<std::uint32_t>(m.crop_width, 1),
                               std::max<std::uint32_t>(m.crop_height, 1));
        // A false result is not reported: control falls through to the host text, and the call
        // still succeeds.
        if (paint_faded_label(f.view.painter, *font, text, m.font, *at, 1.0f, {f.view.fade, f.view.whiteout}, limits))
            return {};
    }
    paint_text_label(f.view.painter, display_narrow(text), host_font(f.region), ui::Color32::kWhite, *at);
    return {};
}

std::expected<void, std::string> paint_health_notice(PaintFrame& f, const packet::HealthNotice& notice) {
    const engine::MatchCore& core = *f.view.core;
    if (notice.slot >= sim::kActorSlots || core.actors->slots[notice.slot].empty())
        return std::unexpected(std::string(kHealthNoticeActorText));
    // Slots run eight to a team, and team fonts start at role 9. Slot 9 gives 9 / 8 + 1 + 8 = 10,
    // the role of team 2.
    const std::uint64_t role = notice.slot / 8 + 1 + 8;
    if (role > 255) return std::unexpected(std::string(kHealthNoticeFontText));
    // The number is read from the core's controls at paint time; the packet supplies only the slot
    // and the position.
    const std::string text = fmt::format("{}", core.controls.slots[notice.slot].health_notice);
    auto view = actor_view(f, notice.slot);
    if (!view) return std::unexpected(std::move(view.error()));
    auto at = plane_point(*view, {notice.x, notice.y});
    if (!at) return std::unexpected(std::move(at.error()));
    // Only roles 9 to 15 are looked up as team fonts. A role from 16 to 255 passes the check above
    // and is drawn as host text.
    if (const formats::BitmapFont* font = role >= 9 && role <= 15 ? team_font(f, static_cast<std::uint32_t>(role)) : nullptr) {
        const FadedLabelLimits limits =
            faded_label_limits(FadedLabelVariant::FixedNarrow, false, faded_label_line_height(f.p.team_fonts));
        if (paint_faded_label(f.view.painter, *font, text, static_cast<std::uint32_t>(role), *at, 1.0f,
                              {f.view.fade, f.view.whiteout}, limits))
            return {};
    }
    paint_text_label(f.view.painter, text, host_font(f.region), ui::Color32::kWhite, *at);
    return {};
}

std::expected<void, std::string> paint_world_text(PaintFrame& f, const DrawIdentity& identity, std::uint8_t font,
                                                  std::int32_t x, std::int32_t y, const std::string& text) {
    ViewTransform view = f.view.view;
    // Only a projectile's text follows its body between ticks. The shift goes into a local copy of
    // the view, so the point stays as the packet gave it and the frame's view is unchanged for
    // later entries.
    if (identity.tag == DrawIdentity::kProjectile) {
        auto shifted = shift_view_by_interpolation(
            view, interpolated_position(f.p.motion.records,
                                        {transforms::BodyTag::Projectile, identity.index, identity.word}, f.fraction));
        if (!shifted) return std::unexpected(std::move(shifted.error()));
        view = *shifted;
    }
    auto at = plane_point(view, {x, y});
    if (!at) return std::unexpected(std::move(at.error()));
    const formats::BitmapFont* glyphs = team_font(f, font);
    // A scale that is NaN, infinite, zero or negative skips the glyph path and leaves the text to
    // the host font.
    if (glyphs && std::isfinite(view.scale) && view.scale > 0) {
        const std::vector<std::uint8_t> palette = faded_palette(glyphs->palette, f.view.fade);
        auto run = original_glyph_texture(f.region.ctx(), *glyphs, text);
        // Both the glyph run and its textures must succeed; a failure of either is dropped in
        // favour of host text.
        if (run && prepare_glyph_textures(*at, view.scale, *run, *glyphs, font, f.view.painter, palette)) return {};
    }
    paint_text_label(f.view.painter, display_narrow(text), host_font(f.region), ui::Color32::kWhite, *at);
    return {};
}

}  // namespace kx::client::hotseat_match::presentation::world_paint
