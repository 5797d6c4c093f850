// The kelbo label. The engine's match keeps no prepared team fonts, so the
// label takes the host-text path and says so in its accessibility text.
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::hotseat_match::presentation {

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
    return text ? std::move(*text) : std::string(bytes);
}

std::optional<LabelSummary> label_summary(std::uint32_t team, std::uint32_t role, const engine::TeamRecord& record,
                                          std::uint32_t kelbo, std::int32_t health) {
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

std::optional<std::string> kelbo_raw_name(const std::array<std::string, 8>& names, std::uint32_t index,
                                          bool computer) {
    if (index < 1 || index > 8) return std::nullopt;
    std::string name = names[index - 1];
    if (computer) name += " (CPU)";
    return name;
}

}  // namespace world_paint

void paint_prepared_kelbo_label(ui::Ui& region, const ui::Painter& painter, const engine::MatchCore& core,
                                std::size_t slot, ui::Rect anchor) {
    const std::uint8_t detail = label_detail_setting(region.ctx()).value_or(0);
    if (detail >= 2 || slot >= sim::kActorSlots) return;
    const sim::PreparedControl& actor = core.actors->slots[slot];
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1), kelbo = static_cast<std::uint32_t>(slot % 8 + 1);
    const auto record = std::find_if(core.teams.begin(), core.teams.end(),
                                     [&](const engine::TeamRecord& r) { return r.team_number == team; });
    if (actor.empty() || record == core.teams.end() || actor.binding_present != 1) return;
    const auto summary = world_paint::label_summary(team, team + 8, *record, kelbo,
                                                    static_cast<std::int32_t>(actor.binding.health));
    if (!summary) return;

    // Without a prepared team font the label is host text in the style's
    // text colour, on no plate.
    const std::string_view result = detail == 1 ? kNoGlyphText : kLabelSourceUnavailableText;
    const ui::Style& style = region.style();
    const ui::Color32 ink = style.text_color();
    const ui::Pos2 at{anchor.min.x + (anchor.max.x - anchor.min.x) * 0.5f, anchor.min.y - 4.0f};
    const std::string text =
        detail == 0 ? fmt::format("{} · Health: {}", summary->visible, summary->health) : "Health: " + summary->health;
    const ui::FontId font = style.override_font.value_or(
        ui::TextStyle(ui::TextStyle::Kind::Small).resolve(std::cref(style.text_styles)));
    auto galley = region.ctx().fonts()->layout_no_wrap(text, font, ink);
    const ui::Vec2 size = galley->size();
    const ui::Rect rect = ui::Rect::from_min_size({at.x - size.x * 0.5f, at.y - size.y}, size);
    painter.galley(rect.min, std::move(galley), ink);

    const std::string described = fmt::format("{}; {}", kTeamPaletteUnavailableText, result);
    const ui::Id id = ui::Id::with_number_text_number(region.id(), "prepared-kelbo-label", slot);
    region.interact_only(rect, id, ui::Sense::hover());
    region.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, summary->accessible));
    // The description is kept whether or not the pointer is over the label.
    region.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.description = described; });
}

}  // namespace kx::client::hotseat_match::presentation
