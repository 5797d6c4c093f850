// The keyboard-reachable way to aim the weapons that take a place in the
// world: the Girder's size and orientation, a horizontal strike's direction,
// the target's coordinates with "Use world target", the map pick switch and
// 16-pixel nudges. It never changes the engine: it writes requests and the
// chosen target into the targeting state and may yield a pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/client/hotseat_match/presentation/targeting.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kStrikeClaimKey = "normal-strike-direction-claimed-frame";
inline constexpr std::string_view kUseWorldTargetText = "Use world target";
inline constexpr std::string_view kChooseOnMapText = "Choose target on map";
inline constexpr std::string_view kClassicTargetHint = "Click the landscape to choose a target. Space fires.";

// The cumulative frame of the last accepted strike-direction click.
struct StrikeClaimFrame {
    std::uint64_t frame = 0;
    friend bool operator==(const StrikeClaimFrame&, const StrikeClaimFrame&) = default;
};

struct ToolPanelInputs {
    bool girder = false;  // the selected weapon is the Girder
    const engine::MatchCore& core;
    std::size_t slot = 48;  // the current kelbo's actor slot; 48 and above: none
    TargetingState& state;
    bool strike = false;             // the weapon carries a strike record
    bool strike_horizontal = false;  // ... that flies in from a side
    bool strike_row_enabled = false;
    std::uint16_t width = 1, height = 1;  // terrain pixels
    std::uint8_t weapon_kind = 0;
    const ClickedTargetCheck* check = nullptr;
    std::optional<WorldPoint>& pick;
};

void tool_panel(ui::Ui& ui, const ToolPanelInputs& in);

}  // namespace kx::client::hotseat_match::presentation
