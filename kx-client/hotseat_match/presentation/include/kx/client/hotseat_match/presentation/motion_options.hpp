// The motion options of a running match: smooth motion, reduced motion,
// camera follow and the redraw rate, edited in place in the frame state and
// applied by the frame from the next frame on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kRedrawRateKey = "normal-match-redraw-rate";
inline constexpr std::array<std::uint32_t, 4> kRedrawRates{60, 120, 144, 240};

void motion_options_popup(ui::Ui& ui, bool& follow_action, bool& smooth_motion, bool& reduce_motion,
                          std::uint8_t& redraw_rate);

}  // namespace kx::client::hotseat_match::presentation
