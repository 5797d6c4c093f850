// Laying out a widget's text with the region's style and the context's fonts.
#include "kx/ui/widgets/widget_text.hpp"

#include <algorithm>
#include <limits>

#include "kx/ui/ui.hpp"

namespace kx::ui {

std::shared_ptr<const Galley> WidgetText::into_galley(const Ui& ui, std::uint8_t wrap_mode, float width,
                                                      const TextStyle& fallback) && {
    if (galley) return std::move(galley);
    const Style& style = ui.style();
    FontId font = style.widget_font(text_style, size, fallback);
    const Color32 color = colour.value_or(style.text_color());
    const Fonts& fonts = ui.fonts();
    if (wrap_mode == kWrapModeWrap) return fonts.layout(std::move(text), std::move(font), color, std::max(width, 1.0f));
    return fonts.layout_no_wrap(std::move(text), std::move(font), color);
}

std::shared_ptr<const Galley> WidgetText::galley_for(const Ui& ui, std::uint8_t wrap_mode, float width,
                                                     const TextStyle& fallback) const {
    if (galley) return galley;
    const Style& style = ui.style();
    FontId font = style.widget_font(text_style, size, fallback);
    const Color32 color = colour.value_or(style.text_color());
    const float wrap_width =
        wrap_mode == kWrapModeWrap ? std::max(width, 1.0f) : std::numeric_limits<float>::infinity();
    const Fonts& fonts = ui.fonts();
    if (auto kept = fonts.kept_layout(text, font, color, wrap_width)) return kept;
    return fonts.layout(text, std::move(font), color, wrap_width);
}

}  // namespace kx::ui
