// The label over a kelbo: its name and health in its team's font, or as
// host text when the original glyphs cannot serve, with an accessibility
// node that says which font and which path were taken.
#pragma once

#include <vector>

#include <span>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
class Ui;
}  // namespace kx::ui
namespace kx::client::hotseat_match::engine {
struct MatchCore;
struct TeamRecord;
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::presentation {

struct TeamFonts;

inline constexpr std::string_view kLabelSourceUnavailableText = "Original raw label/font source is unavailable.";
inline constexpr std::string_view kNoGlyphText = "No drawable glyph is mapped for this label.";
inline constexpr std::string_view kTeamPaletteUnavailableText = "Original team font palette is unavailable.";

// The original font file of a team font role (9 to 15), or none.
std::optional<std::string_view> team_font_file(std::uint32_t role);

namespace world_paint {

struct LabelSummary {
    std::string visible;     // "{team} · {kelbo} (T{} K{})"
    std::string accessible;  // "Team {}: {}; kelbo {}: {}; health {}"
    std::string health;
    std::string font_file;
};
// None when the team is not 1 to 6, the role is not team + 8 or the kelbo
// is not 1 to 8.
std::optional<LabelSummary> label_summary(std::uint32_t team, std::uint32_t role, const engine::TeamRecord& record,
                                          std::uint32_t kelbo, std::int32_t health);
// The name bytes of kelbo `index` (1 to 8), with " (CPU)" for a computer team.
std::optional<std::string> kelbo_raw_name(const std::array<std::string, 8>& names, std::uint32_t index,
                                          bool computer);
// Windows-1252 name bytes as display text; bytes it cannot map are kept.
std::string display_narrow(std::string_view bytes);

}  // namespace world_paint

// Paints the label of the kelbo in `slot` over `anchor`, its rectangle on
// screen, as the label detail setting asks, in the team's font from `fonts`.
// `placed` holds the labels already painted in this pass: a label that would
// overlap one of them moves up until it stands clear, and is added to it.
void paint_prepared_kelbo_label(ui::Ui& region, const ui::Painter& painter, const engine::MatchCore& core,
                                std::size_t slot, ui::Rect anchor, const TeamFonts* fonts = nullptr,
                                std::vector<ui::Rect>* placed = nullptr);

// How far (zero or upwards, so never positive) a label's rectangle moves to
// stand clear of the labels placed before it, with their plates and colour
// strips.
float stacked_label_shift(ui::Rect label, std::span<const ui::Rect> placed);

}  // namespace kx::client::hotseat_match::presentation
