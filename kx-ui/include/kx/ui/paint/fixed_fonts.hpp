// A font engine with fixed metrics: every character advances by a fixed
// fraction of the font size and every row has a fixed height. It lays text out
// with the same row breaking, positions and alignment as the real engine, so
// tests and headless runs measure text deterministically on any machine.
#pragma once

#include "kx/ui/paint/text.hpp"

namespace kx::ui {

class FixedFonts final : public Fonts {
public:
    struct Metrics {
        float advance = 0.6f;      // × size, per character (a tab is four)
        float ascent = 0.8f;       // × size
        float line_height = 1.0f;  // × size
    };

    FixedFonts() = default;
    explicit FixedFonts(Metrics m) : metrics_(m) {}

    std::shared_ptr<const Galley> layout_job(LayoutJob job) const override;

    const Metrics& metrics() const { return metrics_; }

private:
    Metrics metrics_;
};

}  // namespace kx::ui
