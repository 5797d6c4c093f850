// The inks and button looks the Online screen's pages share.
#pragma once

#include <cstdint>

#include "kx/ui/paint/color.hpp"

namespace kx::client::online::look {

inline constexpr ui::Color32 kBodyInk{58, 26, 8, 255};
inline constexpr ui::Color32 kSecondaryInk{107, 58, 18, 255};
inline constexpr ui::Color32 kPaperInk{255, 250, 240, 255};
inline constexpr ui::Color32 kProblemRed{208, 33, 60, 255};
// The menu's option-row looks: large and primary, framed, secondary.
inline constexpr std::uint8_t kLookLarge = 0;
inline constexpr std::uint8_t kLookFramed = 1;
inline constexpr std::uint8_t kLookSecondary = 2;

}  // namespace kx::client::online::look
