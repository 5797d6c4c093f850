// The last stage of the command dispatch: a command no earlier stage took
// reaches the player controls, whose notice is posted to the root HUD; a
// computer player's target point becomes the active kelbo's target; and a
// changed selection is reflected in the kelbo's weapon in hand.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"

namespace kx::client::hotseat_match::engine {

// What the player controls answer for a command: a notice value (2: none)
// with its six words.
struct ControlsNotice {
    static constexpr std::uint32_t kNone = 2;
    std::uint32_t value = kNone;
    std::array<std::uint32_t, 6> data{};
    bool operator==(const ControlsNotice&) const = default;
};

// The player controls as the dispatch reaches them. The match's own are
// `controls::MatchPlayerControls`; this base applies movement inputs (kind
// 0) alone and posts no notice, for tests of the dispatch's own steps.
class PlayerControls {
public:
    virtual ~PlayerControls() = default;
    [[nodiscard]] virtual std::expected<ControlsNotice, sim::MovementSessionError> apply_match_controls(
        StageCommand& stage);
};

// The notice style of the root HUD's ring.
inline constexpr std::uint32_t kControlsNoticeStyle = 23;

// Unpacks a computer target's point: whole pixels x (low half) and y (high
// half), widened to 16.16.
std::pair<std::int32_t, std::int32_t> unpack_target_point(std::uint32_t packed);

// The stage for `stage.command`, over `controls`; a rope capability's aim is
// entered with `poses` (none: no pose is prepared).
[[nodiscard]] std::expected<void, sim::MovementSessionError> apply_targets_and_controls(
    StageCommand& stage, PlayerControls& controls, const MatchPoses* poses = nullptr);

// The aim entry of a kelbo in movement state `state`, shared with the rope:
// clears the charge, queues the aiming pose on a cleared pose queue and
// stores the aim `aim`, bounded for the state and for the Mortar (`weapon`
// 3), in whole steps of 512. Returns the stored aim.
[[nodiscard]] std::expected<std::uint32_t, std::string> enter_aim_pose(TickWork& work, const MatchPoses& poses,
                                                                       std::size_t slot, std::uint32_t state,
                                                                       std::uint32_t aim, std::uint32_t weapon);

}  // namespace kx::client::hotseat_match::engine
