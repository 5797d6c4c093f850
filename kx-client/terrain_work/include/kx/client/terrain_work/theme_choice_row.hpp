// One theme in a theme choice list: the theme folder's name behind a swatch
// of its water colour, as the landscape and family pages list the themes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {

// Theme folder lookup keys to their water colours (red, green, blue).
using WaterColourMap = std::map<std::string, std::array<std::uint8_t, 3>>;

inline constexpr float kThemeRowTextSize = 14.0f;

// The colour of a theme path, when the map knows it.
std::optional<std::array<std::uint8_t, 3>> theme_water_colour(std::string_view theme, const WaterColourMap& colours);
// The row's label: the last component of the theme path as lossy UTF-8.
std::string theme_row_label(std::string_view theme);
// What a screen reader hears for the row.
std::string theme_row_accessible_label(std::string_view theme, const WaterColourMap& colours);

// A selectable row of the choice list with the colour swatch before the label.
ui::Response theme_choice_row(ui::Ui& ui, bool selected, std::string_view theme, const WaterColourMap& colours);

}  // namespace kx::client::desktop
