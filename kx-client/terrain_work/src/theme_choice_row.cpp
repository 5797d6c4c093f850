// A theme row: the swatch is filled with the theme's water colour when the
// game data gave one, else it is an empty grey outline, and the accessible
// label says which.
#include "kx/client/terrain_work/theme_choice_row.hpp"

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::desktop {

namespace {

// Draws one theme row of a dropdown and describes it for accessibility. The water colour lookup
// feeds both the swatch and the spoken label, so the two agree. The shared constants place the
// swatch in the gap that the leading spaces open before the name.
constexpr float kSwatchSide = 10.0f;
constexpr float kSwatchInset = 4.0f;
// Room left before the label's text for the swatch.
constexpr std::string_view kSwatchRoom = "     ";

}  // namespace

// A path that does not parse and a theme missing from the map both give no colour. The map is
// searched by the parsed path's key, not by the raw text.
std::optional<std::array<std::uint8_t, 3>> theme_water_colour(std::string_view theme, const WaterColourMap& colours) {
    auto path = assets::AssetPath::parse(theme);
    if (!path) return std::nullopt;
    const auto it = colours.find(path->key());
    if (it == colours.end()) return std::nullopt;
    return it->second;
}

std::string theme_row_label(std::string_view theme) {
    const std::string_view raw = last_path_component(theme);
    std::string out;
    // The loop has no step of its own: utf8_next moves pos past each character it reads.
    for (std::size_t pos = 0; pos < raw.size();) base::utf8_append(out, base::utf8_next(raw, pos));
    return out;
}

std::string theme_row_accessible_label(std::string_view theme, const WaterColourMap& colours) {
    const std::string name = theme_row_label(theme);
    if (const auto colour = theme_water_colour(theme, colours))
        return fmt::format("{} colour: {}, {}, {}", name, (*colour)[0], (*colour)[1], (*colour)[2]);
    return fmt::format("{} colour unavailable", name);
}

ui::Response theme_choice_row(ui::Ui& ui, bool selected, std::string_view theme, const WaterColourMap& colours) {
    const auto colour = theme_water_colour(theme, colours);
    ui::Response r = ui::choice_dropdown_row(
        ui, selected, ui::WidgetText(std::string(kSwatchRoom) + theme_row_label(theme)).with_size(kThemeRowTextSize));
    // Centres the swatch on the row's height: with the centre at y 20 it spans 15 to 25.
    const ui::Pos2 at{r.rect.min.x + kSwatchInset, r.rect.center().y - kSwatchSide / 2.0f};
    const ui::Rect swatch{at, {at.x + kSwatchSide, at.y + kSwatchSide}};
    // Painted after the row, because its place comes from the row's rectangle.
    if (colour) {
        ui.painter().rect_filled(swatch, {}, ui::Color32::from_rgba((*colour)[0], (*colour)[1], (*colour)[2], 255));
    } else {
        ui.painter().rect_stroke(swatch, {}, ui::Stroke{1.0f, ui::Color32::from_rgb(128, 128, 128)},
                                 ui::StrokeKind::Inside);
    }
    const std::string label = theme_row_accessible_label(theme, colours);
    // Replaces the row's label, whose text begins with the padding spaces and does not mention the
    // colour.
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = label; });
    return r;
}

}  // namespace kx::client::desktop
