// The UI scale policy: how many physical pixels one point of the 640 × 480
// reference surface covers. The default grows the interface in whole multiples
// with the window; a percentage follows the display's own scale.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

struct UiScalePolicy {
    enum class Kind : std::uint8_t { Automatic = 0, Percent = 1, Integer = 2 };
    Kind kind = Kind::Automatic;
    std::uint16_t value = 0;  // the percentage, or the whole multiple

    friend constexpr bool operator==(const UiScalePolicy&, const UiScalePolicy&) = default;
    static constexpr UiScalePolicy automatic() { return {}; }
    static constexpr UiScalePolicy percent(std::uint16_t p) { return {Kind::Percent, p}; }
    static constexpr UiScalePolicy integer(std::uint8_t n) { return {Kind::Integer, n}; }

    // Percentages 50..300 and multiples 1..255; automatic always.
    constexpr bool is_valid() const {
        switch (kind) {
            case Kind::Automatic: return true;
            case Kind::Percent: return value >= 50 && value <= 300;
            case Kind::Integer: return value >= 1 && value <= 255;
        }
        return false;
    }
};

inline constexpr float kReferenceWidth = 640.0f;
inline constexpr float kReferenceHeight = 480.0f;

struct UiScaleResolution {
    float requested = 1.0f;
    float scale = 1.0f;
    Vec2 logical_size;
    // The applied scale is below the requested one, or the window is smaller
    // than the reference surface.
    bool limited = false;
    friend constexpr bool operator==(const UiScaleResolution&, const UiScaleResolution&) = default;
};

struct UiScaleState {
    std::optional<UiScalePolicy> policy;  // absent: the mechanism is off
    UiScalePolicy applied;
    std::optional<UiScaleResolution> resolution;
    std::uint32_t surface_width = 0;
    std::uint32_t surface_height = 0;
};

// The scale of a physical surface under a policy; nothing for an empty surface,
// an unusable native factor or a scale that is not a positive normal number.
// A native factor that is not above 0 counts as 1.
std::optional<UiScaleResolution> resolve_ui_scale(UiScalePolicy policy, std::uint32_t width, std::uint32_t height,
                                                  float native_pixels_per_point);

}  // namespace kx::ui
