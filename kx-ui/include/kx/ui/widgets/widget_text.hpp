// The text a widget shows: plain text with an optional style, size and
// colour, or an already laid-out galley used as it is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/style.hpp"

namespace kx::ui {

class Ui;

struct WidgetText {
    std::string text;
    std::optional<TextStyle> text_style;
    std::optional<float> size;
    std::shared_ptr<const Galley> galley;
    std::optional<Color32> colour;

    WidgetText() = default;
    WidgetText(std::string_view t) : text(t) {}          // NOLINT: implicit on purpose
    WidgetText(const char* t) : text(t) {}               // NOLINT: implicit on purpose
    WidgetText(const std::string& t) : text(t) {}        // NOLINT: implicit on purpose
    WidgetText(std::string&& t) : text(std::move(t)) {}  // NOLINT: implicit on purpose
    static WidgetText from_galley(std::shared_ptr<const Galley> g) {
        WidgetText t(std::string(g ? g->text() : std::string_view()));
        t.galley = std::move(g);
        return t;
    }

    WidgetText&& with_size(float s) && {
        size = s;
        return std::move(*this);
    }
    WidgetText&& with_style(TextStyle s) && {
        text_style = std::move(s);
        return std::move(*this);
    }
    WidgetText&& with_colour(Color32 c) && {
        colour = c;
        return std::move(*this);
    }

    // Wrap mode 2 wraps at max(width, 1); any other mode lays out one line.
    std::shared_ptr<const Galley> into_galley(const Ui& ui, std::uint8_t wrap_mode, float width,
                                              const TextStyle& fallback) &&;
    // The same galley, keeping the text: a galley the fonts keep for it
    // already is used as it is, and only a fresh layout copies the text.
    std::shared_ptr<const Galley> galley_for(const Ui& ui, std::uint8_t wrap_mode, float width,
                                             const TextStyle& fallback) const;
};

}  // namespace kx::ui
