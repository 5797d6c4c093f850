// The measurements of the missions page's detail card: its paddings and
// gaps, the width its text wraps at, the mission's description laid out in
// that width, and the card's whole height for a number of fact rows, all in
// points of the unit they were measured at.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
struct Galley;
}  // namespace kx::ui

namespace kx::client::missions {

inline constexpr ui::Color32 kMissionDescriptionColor{138, 13, 34, 255};

// One fact of the card: its label and its value.
struct MissionFact {
    std::string label;
    std::string value;
};

struct MissionDetailMetrics {
    float horizontal_padding = 0;
    float vertical_padding = 0;
    std::shared_ptr<const ui::Galley> description;  // none without a description
    float gap = 0;
    float text_width = 0;
    float height = 0;
};

// The card at unit u: 15.1u, 1.55u per fact row, and the description's block
// (a gap and the laid-out text) when there is one.
MissionDetailMetrics mission_detail_metrics(const ui::Context& ctx, float u, ui::Rect card,
                                            std::optional<std::string_view> description,
                                            std::span<const MissionFact> facts);

// The unit the card is drawn at: u, or when the card is taller than the
// height available, u × max(available ÷ height, 0.5), measured again.
MissionDetailMetrics fitted_mission_detail(const ui::Context& ctx, float& u, ui::Rect card, float available,
                                           std::optional<std::string_view> description,
                                           std::span<const MissionFact> facts);

}  // namespace kx::client::missions
