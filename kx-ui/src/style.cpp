// The default style and text-style resolution.
#include "kx/ui/style.hpp"

namespace kx::ui {
namespace {

// The style's font in the map, else Body's, else 14-point proportional.
FontId font_in(const TextStyle::Map& map, const TextStyle& style) {
    // The second lookup matters when a map holds neither this style nor every built-in one: a
    // missing Heading takes Body's font, so 14 points rather than 22 with the default map's entry.
    if (auto it = map.find(style); it != map.end()) return it->second;
    if (auto it = map.find(TextStyle(TextStyle::Kind::Body)); it != map.end()) return it->second;
    return FontId::proportional(14.0f);
}

}  // namespace

// A fixed font wins without looking at the map. The map alternative is held by reference, so it
// must outlive the selection.
FontId TextStyle::resolve(const Selection& selection) const {
    if (const auto* font = std::get_if<FontId>(&selection)) return *font;
    return font_in(std::get<std::reference_wrapper<const Map>>(selection).get(), *this);
}

Style::Style() {
    text_styles = {
        {TextStyle::Kind::Small, FontId::proportional(11.0f)},   {TextStyle::Kind::Body, FontId::proportional(14.0f)},
        {TextStyle::Kind::Monospace, FontId::monospace(13.0f)},  {TextStyle::Kind::Button, FontId::proportional(14.0f)},
        {TextStyle::Kind::Heading, FontId::proportional(22.0f)},
    };
    // The initialiser is positional, so its order must follow the member order of WidgetVisuals.
    const WidgetVisuals v{
        {1.0f, Color32::from_rgb(110, 110, 110)},
        {1.0f, Color32::from_rgb(255, 255, 255)},
        Color32::from_rgb(52, 52, 52),
        Color32::from_rgb(44, 44, 44),
        0.0f,
    };
    // All five states start out equal, so interact_visuals returns the same look for each until
    // one is changed.
    noninteractive = inactive = hovered = active = open = v;
    selection_stroke = {1.0f, Color32::from_rgb(255, 255, 255)};
    selection_fill = Color32::from_rgb(0, 70, 130);
    warn_fg_color = Color32::from_rgb(255, 200, 80);
    panel_fill = Color32::from_rgb(24, 24, 24);
    popup_fill = Color32::from_rgb(30, 30, 30);
    scroll_track_fill = Color32::from_rgb(40, 40, 40);
    extreme_bg_color = Color32::from_rgb(0, 0, 0);
    item_spacing = {8, 4};
    button_padding = {6, 4};
    interact_size = {40, 18};
    slider_width = 160;
    text_edit_width = 280;
    combo_width = 200;
    icon_width = 14;
    icon_spacing = 4;
}

// The size is applied last, so it also changes an override: a 20-point override_font with own_size
// 12 gives that font at 12 points.
FontId Style::widget_font(const std::optional<TextStyle>& own_style, std::optional<float> own_size,
                          const TextStyle& fallback) const {
    // Looked up through a reference: no copy of the style or its name.
    FontId font = override_font ? *override_font : font_in(text_styles, own_style ? *own_style : fallback);
    if (own_size) font.size = *own_size;
    return font;
}

// The order of the tests is the priority: a disabled widget ignores the pointer, and a press beats
// hover or focus. The result refers into this Style and lives only as long as it does.
const WidgetVisuals& Style::interact_visuals(bool interactive, bool pointer_down, bool hovered_or_focused) const {
    if (!interactive) return noninteractive;
    if (pointer_down) return active;
    if (hovered_or_focused) return hovered;
    return inactive;
}

}  // namespace kx::ui
