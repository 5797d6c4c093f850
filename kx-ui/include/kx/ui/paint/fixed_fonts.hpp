// A font engine with fixed metrics: every character advances by a fixed
// fraction of the font size and every row has a fixed height. It lays text out
// with the same row breaking, positions and alignment as the real engine, so
// tests and headless runs measure text deterministically on any machine.
// Galleys are kept in this thread's layout cache under the metrics and the
// job's layout identity, so an unchanged label is laid out once.
#pragma once

#include <string>

#include "kx/ui/paint/text.hpp"

namespace kx::ui {

class FixedFonts final : public Fonts {
public:
    struct Metrics {
        float advance = 0.6f;      // × size, per character (a tab is four)
        float ascent = 0.8f;       // × size
        float line_height = 1.0f;  // × size
    };

    FixedFonts() : FixedFonts(Metrics{}) {}
    explicit FixedFonts(Metrics m);

    std::shared_ptr<const Galley> layout_job(LayoutJob job) const override;
    std::shared_ptr<const Galley> kept_layout(std::string_view text, const FontId& font, Color32 color,
                                              float wrap_width) const override;

    const Metrics& metrics() const { return metrics_; }

private:
    std::shared_ptr<const Galley> lay_out(LayoutJob job) const;

    Metrics metrics_;
    // Starts every cache key: names this engine and its metrics, so neither
    // the real engine's galleys nor those of other metrics are taken.
    std::string key_prefix_;
};

}  // namespace kx::ui
