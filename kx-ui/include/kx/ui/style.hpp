// The shared look: fonts of the named text styles, widget visuals per
// interaction state, selection colours, spacing and default widths.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {

// A named text style. The five fixed styles order before named ones, in the
// listed order; named ones order by their text.
class TextStyle {
public:
    enum class Kind : std::uint8_t { Small, Body, Monospace, Button, Heading, Name };

    constexpr TextStyle(Kind k = Kind::Body) : kind_(k) {}  // NOLINT: implicit on purpose
    static TextStyle named(std::string name) {
        TextStyle s(Kind::Name);
        s.name_ = std::move(name);
        return s;
    }
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
    // Only named styles carry a name, so the names of two styles of one
    // other kind are always equal (empty) and are not compared.
    friend auto operator<=>(const TextStyle& a, const TextStyle& b) {
        if (auto c = a.kind_ <=> b.kind_; c != 0 || a.kind_ != Kind::Name) return c;
        return a.name_ <=> b.name_;
    }

    using Map = std::map<TextStyle, FontId>;
    // Either a concrete font or a style map to look the style up in.
    using Selection = std::variant<FontId, std::reference_wrapper<const Map>>;

    // A concrete font is returned as it is; otherwise the style, else Body,
    // else 14-point proportional.
    FontId resolve(const Selection& selection) const;

private:
    Kind kind_;
    std::string name_;
};

struct WidgetVisuals {
    Stroke bg_stroke;
    Stroke fg_stroke;
    Color32 bg_fill;
    Color32 weak_bg_fill;
    float rounding = 0.0f;
    friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Style {
    std::optional<FontId> override_font;
    TextStyle::Map text_styles;
    WidgetVisuals noninteractive;
    WidgetVisuals inactive;
    WidgetVisuals hovered;
    WidgetVisuals active;
    WidgetVisuals open;  // a fifth state kept for pages; the core widgets do not read it
    Stroke selection_stroke;
    Color32 selection_fill;
    Color32 warn_fg_color;
    Color32 panel_fill;
    Color32 popup_fill;
    Color32 scroll_track_fill;
    Color32 extreme_bg_color;
    std::optional<Color32> text_colour_override;
    bool animate = true;
    Vec2 item_spacing;
    Vec2 button_padding;
    Vec2 interact_size;
    float slider_width = 0.0f;
    float text_edit_width = 0.0f;
    float combo_width = 0.0f;
    float icon_width = 0.0f;
    float icon_spacing = 0.0f;
    std::optional<std::uint8_t> wrap_mode;

    Style();

    // The text colour: the override when present, else the non-interactive
    // foreground colour.
    Color32 text_color() const { return text_colour_override.value_or(noninteractive.fg_stroke.color); }

    // Font of a widget text: the override font, else the text's own style (or
    // the widget's fallback style) resolved against the map, then the text's own
    // size when it has one.
    FontId widget_font(const std::optional<TextStyle>& own_style, std::optional<float> own_size,
                       const TextStyle& fallback) const;

    // Visuals of an interactive widget in its current state.
    const WidgetVisuals& interact_visuals(bool interactive, bool pointer_down, bool hovered_or_focused) const;
};

// Text wrap modes: 2 wraps at the available width; anything else is one line.
inline constexpr std::uint8_t kWrapModeWrap = 2;

}  // namespace kx::ui
