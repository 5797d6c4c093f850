// The kelbo label: two rows in the team's original font, or host text with
// the font's ink strip when the glyphs cannot serve, and an accessibility
// node that says which path was taken and why.
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"

#include <algorithm>
#include <cmath>
#include <expected>
#include <span>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::hotseat_match::presentation {

// Roles 9 to 15 index the table in order, so role 9 gives stdred1 and role 15 gives stdwht1; any
// other role gives nullopt. label_summary dereferences the result without a test, relying on its
// own roles, 9 to 14, staying inside this range.
std::optional<std::string_view> team_font_file(std::uint32_t role) {
    static constexpr std::array<std::string_view, 7> kFiles{
        "data\\fnt\\stdred1.fnt", "data\\fnt\\stdblu1.fnt", "data\\fnt\\stdgrn1.fnt", "data\\fnt\\stdyel1.fnt",
        "data\\fnt\\stdppl1.fnt", "data\\fnt\\stdcyn1.fnt", "data\\fnt\\stdwht1.fnt"};
    if (role < 9 || role > 15) return std::nullopt;
    return kFiles[role - 9];
}

namespace world_paint {

std::string display_narrow(std::string_view bytes) {
    auto text = formats::decode_windows1252(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (text) return std::move(*text);
    // The five bytes the code page leaves undefined (or an overlong text)
    // become replacement characters one byte at a time, so the result is
    // always valid UTF-8.
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        // Decoding a single byte keeps a failure local: one undefined byte costs one U+FFFD, and
        // its neighbours still decode normally.
        auto one = formats::decode_windows1252(std::span(&b, 1));
        out += one ? *one : std::string("\xEF\xBF\xBD");
    }
    return out;
}

std::optional<LabelSummary> label_summary(std::uint32_t team, std::uint32_t role, const engine::TeamRecord& record,
                                          std::uint32_t kelbo, std::int32_t health) {
    // Teams, kelbos and roles count from 1, and the role must belong to the team: team 3 is
    // accepted only with role 11. This test keeps the kelbo_names index in range and guarantees
    // that team_font_file has an answer below.
    if (team < 1 || team > 6 || role != team + 8 || kelbo < 1 || kelbo > 8) return std::nullopt;
    const std::string team_name = display_narrow(record.name);
    const std::string kelbo_name = display_narrow(record.kelbo_names[kelbo - 1]);
    LabelSummary s;
    s.visible = fmt::format("{} · {} (T{} K{})", team_name, kelbo_name, team, kelbo);
    s.accessible = fmt::format("Team {}: {}; kelbo {}: {}; health {}", team, team_name, kelbo, kelbo_name, health);
    s.health = fmt::format("{}", health);
    s.font_file = std::string(*team_font_file(role));
    return s;
}

// The name's bytes come back undecoded, because they go to the glyph rows; text for the host font
// goes through display_narrow instead. The index counts from 1, and anything outside 1 to 8 gives
// nullopt.
std::optional<std::string> kelbo_raw_name(const std::array<std::string, 8>& names, std::uint32_t index,
                                          bool computer) {
    if (index < 1 || index > 8) return std::nullopt;
    std::string name = names[index - 1];
    if (computer) name += " (CPU)";
    return name;
}

}  // namespace world_paint

namespace {

inline constexpr std::string_view kGlyphLabelText =
    "Prepared original byte glyphs; host label anchor/badge remains a presentation fallback.";
inline constexpr std::string_view kFontHeightText = "Original font height is outside the supported label presentation.";

bool glyph_role(std::uint32_t role) { return (role >= 9 && role <= 16) || (role >= 24 && role <= 27); }

// White under a dark ink, black under a light one.
ui::Color32 contrast_plate(ui::Color32 ink) {
    // Undoes the sRGB transfer curve, since luminance has to be summed from linear light and not
    // from the stored bytes.
    auto linear = [](std::uint8_t byte) {
        const double c = byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The 0.05 is the offset of the WCAG contrast ratio, already added here, so the next line can
    // divide directly.
    const double l = 0.2126 * linear(ink.r) + 0.7152 * linear(ink.g) + 0.0722 * linear(ink.b) + 0.05;
    // Compares the contrast against black with the contrast against white and takes the larger.
    // Pure red has l = 0.2626, giving 5.25 against black and 4.0 against white, so its plate is
    // black; pure blue gives 2.44 and 8.59, so its plate is white.
    return l / 0.05 < 1.05 / l ? ui::Color32::kWhite : ui::Color32::kBlack;
}

// Tries three sources in order: the inks of a loaded font, the note stored for the role, and last
// a fixed text, so the description always has a font half.
std::string font_part(const TeamFontEntry* entry, const TeamFonts* fonts, std::uint32_t role,
                      std::string_view file) {
    if (entry && entry->font) {
        std::string ink;
        for (const formats::InkColor& c : entry->font->ink) {
            if (!ink.empty()) ink += ", ";
            ink += fmt::format("#{:02X}{:02X}{:02X}: {} ink pixels", c.red, c.green, c.blue, c.pixels);
        }
        if (ink.empty()) ink = "no observed nonzero ink";
        return fmt::format("Original font {} palette: {}", file.empty() ? "unknown" : file, ink);
    }
    if (fonts)
        if (const std::string* note = fonts->note(role)) return *note;
    return std::string(kTeamPaletteUnavailableText);
}

bool computer_team(const engine::MatchCore& core, std::uint32_t team) {
    // The configuration may have no teams, so that is tested first; such a match, or a team
    // outside 1 to 6, counts as not computer controlled.
    return core.configuration.teams && team >= 1 && team <= 6 && (*core.configuration.teams)[team - 1].computer_controlled;
}

struct GlyphLabel {
    ui::Rect rect;
    std::string result;
};

// Both rows in the team font; a failure is the text the host path shows.
std::expected<GlyphLabel, std::string> paint_glyph_rows(const ui::Painter& painter, const formats::BitmapFont& font,
                                                        std::uint32_t role, const std::string& name,
                                                        const std::string& health, ui::Pos2 at,
                                                        std::optional<ui::Color32> plate,
                                                        std::span<const ui::Rect> placed) {
    // Both rows are built and checked before this function draws anything, so a failure in these
    // checks leaves the place free for the host text.
    auto row1 = original_glyph_texture(painter.ctx(), font, name);
    if (!row1) return std::unexpected(std::move(row1.error()));
    auto row2 = original_glyph_texture(painter.ctx(), font, health);
    if (!row2) return std::unexpected(std::move(row2.error()));
    // The palette is a flat run of three bytes per colour, so 768 bytes make 256 colours. Both
    // rows must stay within that count.
    const std::size_t colours = font.palette.size() / 3;
    if (!glyph_pixels_in_palette(font, *row1, colours) || !glyph_pixels_in_palette(font, *row2, colours))
        return std::unexpected(std::string(kGlyphColourText));
    const std::int32_t h = row1->extent_height;
    if (h < 1 || h > 4096) return std::unexpected(std::string(kFontHeightText));
    // The rows stack upwards from at.y, using the first row's height for both. With h = 10 and
    // at.y = 100 the centres are 85 and 95, so the lower row ends at 100.
    ui::Pos2 c1{at.x, at.y - 1.5f * static_cast<float>(h)}, c2{at.x, at.y - 0.5f * static_cast<float>(h)};
    ui::Rect rect = centered_points_bounds(*row1, c1).union_with(centered_points_bounds(*row2, c2));
    // One shift is found for the union of both rows and applied to both centres and the rect, so
    // the rows stay together and the returned rect matches what is painted.
    const float shift = stacked_label_shift(rect, placed);
    c1.y += shift;
    c2.y += shift;
    rect = rect.translate({0.0f, shift});
    // The plate goes down before the glyphs, which would otherwise be covered by it.
    if (plate) painter.rect_filled(rect.expand(2.0f), ui::CornerRadius::same(2), *plate);
    if (auto r = prepare_glyph_textures(c1, 1.0f, *row1, font, role, painter, font.palette); !r)
        return std::unexpected(std::move(r.error()));
    if (auto r = prepare_glyph_textures(c2, 1.0f, *row2, font, role, painter, font.palette); !r)
        return std::unexpected(std::move(r.error()));
    return GlyphLabel{rect, std::string(kGlyphLabelText)};
}

// A plate reaches 2 points past the label and a colour strip 4 below it.
ui::Rect label_footprint(ui::Rect label) {
    return {{label.min.x - 2.0f, label.min.y - 2.0f}, {label.max.x + 2.0f, label.max.y + 4.0f}};
}

}  // namespace

// Returns how far to move the label vertically, zero or negative, so labels only ever move up and
// keep their x. An empty list gives zero.
float stacked_label_shift(ui::Rect label, std::span<const ui::Rect> placed) {
    float shift = 0.0f;
    // Each move puts the label above one more of the placed labels, so it is
    // clear after at most one move per placed label.
    for (std::size_t round = 0; round <= placed.size(); ++round) {
        const ui::Rect here = label_footprint(label.translate({0.0f, shift}));
        const auto blocking = std::find_if(placed.begin(), placed.end(), [&](const ui::Rect& p) {
            const ui::Rect other = label_footprint(p);
            // The comparisons are strict, so footprints that merely touch do not block each other.
            return here.min.x < other.max.x && other.min.x < here.max.x && here.min.y < other.max.y &&
                   other.min.y < here.max.y;
        });
        if (blocking == placed.end()) break;
        // Measured from the unshifted label, so it replaces the earlier shift and is not added to
        // it. For a label at y 90 to 100 and a placed one at 95 to 105, this is 93 - 104 - 2 =
        // -13: the label's footprint then ends at 91, 2 points above the other's top.
        shift = label_footprint(*blocking).min.y - (label.max.y + 4.0f) - 2.0f;
    }
    return shift;
}

// Labels avoid each other only when the caller passes the same placed vector for each of them; the
// order of calls then decides which label keeps its place. With a null vector nothing is avoided
// or recorded.
void paint_prepared_kelbo_label(ui::Ui& region, const ui::Painter& painter, const engine::MatchCore& core,
                                std::size_t slot, ui::Rect anchor, const TeamFonts* fonts,
                                std::vector<ui::Rect>* placed) {
    // This is a view into the caller's vector, which the push_back further down may reallocate, so
    // it must not be used after that point.
    const std::span<const ui::Rect> before = placed ? std::span<const ui::Rect>(*placed) : std::span<const ui::Rect>();
    // Detail 0 shows names and health, 1 shows health alone, and 2 or more draws nothing. Without
    // a stored setting the full label is shown.
    const std::uint8_t detail = label_detail_setting(region.ctx()).value_or(0);
    if (detail >= 2 || slot >= sim::kActorSlots) return;
    const sim::PreparedControl& actor = core.actors->slots[slot];
    // Slots run through eight kelbos per team: slot 13 is team 2, kelbo 6.
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1), kelbo = static_cast<std::uint32_t>(slot % 8 + 1);
    // The record is searched by its number and not by position, so the order of core.teams does
    // not matter.
    const auto record = std::find_if(core.teams.begin(), core.teams.end(),
                                     [&](const engine::TeamRecord& r) { return r.team_number == team; });
    if (actor.empty() || record == core.teams.end() || actor.binding_present != 1) return;
    const std::uint32_t role = team + 8;
    const auto summary = world_paint::label_summary(team, role, *record, kelbo,
                                                    static_cast<std::int32_t>(actor.binding.health));
    if (!summary) return;

    const TeamFontEntry* entry = fonts ? fonts->entry(role) : nullptr;
    // An entry without a loaded font counts as no entry. Later code can then use entry->font after
    // testing entry alone, and font_part falls through to the role's note.
    if (entry && !entry->font) entry = nullptr;
    const ui::Style& style = region.style();
    std::optional<ui::Color32> plate;
    ui::Color32 ink = style.text_color();
    // A font with one ink lends that colour to the host text, with a contrasting plate behind it.
    // With several inks the text keeps the style's colour and the strip below shows the inks.
    if (entry && entry->font->ink.size() == 1) {
        const formats::InkColor& c = entry->font->ink[0];
        ink = ui::Color32::from_rgb(c.red, c.green, c.blue);
        plate = contrast_plate(ink);
    }
    // The label's bottom centre, 4 points above the anchor's middle; both paths build upwards from
    // here before any stacking shift.
    const ui::Pos2 at{anchor.min.x + (anchor.max.x - anchor.min.x) * 0.5f, anchor.min.y - 4.0f};

    // The glyph path, or the reason the label falls back to host text.
    std::string result;
    std::optional<ui::Rect> rect;
    const auto name = world_paint::kelbo_raw_name(record->kelbo_names, kelbo, computer_team(core, team));
    // Health alone is always host text, whatever the font.
    if (detail == 1) {
        result = kNoGlyphText;
    } else if (!name || !entry) {
        result = kLabelSourceUnavailableText;
    } else if (!glyph_role(role)) {
        // Each earlier branch records its reason without painting; the glyph rows are tried only
        // once the name, font and role are all usable.
        result = kFontSelectorText;
    } else if (auto glyphs = paint_glyph_rows(painter, *entry->font, role, *name, summary->health, at, plate, before)) {
        result = std::move(glyphs->result);
        rect = glyphs->rect;
    } else {
        result = std::move(glyphs.error());
    }

    // An unset rect means that no glyph rows were completed, so the host text is laid out and
    // gives the rect the rest of the function needs.
    if (!rect) {
        const std::string text = detail == 0 ? fmt::format("{} · Health: {}", summary->visible, summary->health)
                                             : "Health: " + summary->health;
        const ui::FontId font = style.override_font.value_or(
            ui::TextStyle(ui::TextStyle::Kind::Small).resolve(std::cref(style.text_styles)));
        auto galley = region.ctx().fonts()->layout_no_wrap(text, font, ink);
        const ui::Vec2 size = galley->size();
        rect = ui::Rect::from_min_size({at.x - size.x * 0.5f, at.y - size.y}, size);
        // The shift comes before the plate, text and strip are painted, as all three take their
        // position from rect.
        rect = rect->translate({0.0f, stacked_label_shift(*rect, before)});
        if (plate) painter.rect_filled(rect->expand(2.0f), ui::CornerRadius::same(2), *plate);
        painter.galley(rect->min, std::move(galley), ink);
        if (entry && entry->font->ink.size() >= 2) {
            const auto& colours = entry->font->ink;
            // The strip starts at the label's left edge and is 32 to 96 points wide whatever the
            // text: a label 120 wide with four inks gets cells of 24.
            const float w = std::clamp(rect->width(), 32.0f, 96.0f);
            const float cell = w / static_cast<float>(colours.size());
            for (std::size_t i = 0; i < colours.size(); ++i) {
                const float x = rect->min.x + cell * static_cast<float>(i);
                painter.rect_filled(ui::Rect{{x, rect->max.y + 1.0f}, {x + cell, rect->max.y + 4.0f}},
                                    ui::CornerRadius{},
                                    ui::Color32::from_rgb(colours[i].red, colours[i].green, colours[i].blue));
            }
        }
    }

    // The whole rect is recorded before the clip test, so a label outside the view still holds its
    // place against later ones.
    if (placed) placed->push_back(*rect);
    // The node gives what the world view shows of the label: a label cut
    // by the view's edge has the part inside, one wholly outside none.
    const ui::Rect shown = rect->intersect(painter.clip_rect());
    if (!shown.is_positive()) return;
    const std::string described = fmt::format("{}; {}", font_part(entry, fonts, role, summary->font_file), result);
    // The id depends on the region and slot, not on the text, so the node keeps its identity when
    // the health or name changes.
    const ui::Id id = ui::Id::with_number_text_number(region.id(), "prepared-kelbo-label", slot);
    region.interact_only(shown, id, ui::Sense::hover());
    region.ctx().register_widget(id, shown,
                                 ui::WidgetInfo::labelled(ui::WidgetType::Label, true, summary->accessible));
    // The description is kept whether or not the pointer is over the label.
    region.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.description = described; });
}

}  // namespace kx::client::hotseat_match::presentation
