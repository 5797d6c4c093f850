// The mobility tools of one kelbo: the Parachute, the Bungee and the
// Teleport. `NormalMobilityContext` is the movement rules' `MobilityWorld`
// for the one actor slot it borrows, with the operations the tools' rules
// reach the match through; `visit_mobility_actor` is the per-tick step of
// that slot (opening the Parachute, engaging the Bungee, steering, the
// Bungee's spring, the countdown to a tool's effect and the Teleport's
// transfer) and `step_teleport_transfer` one tick of a Teleport.
//
// Everything works on the tick's working copies; the mobility record of the
// slot lives in its player controls (`SlotControls::mobility`).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/engine/tools/mobility_launch.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
struct TurnFlow;
struct PreparedWeaponRecord;

namespace mobility_kind {
inline constexpr std::uint32_t kDezarAzed = 29;
inline constexpr std::uint32_t kBungee = 30;
inline constexpr std::uint32_t kParachute = 31;
inline constexpr std::uint32_t kTeleport = 32;
}  // namespace mobility_kind

inline constexpr std::string_view kMobilityNotBorrowed =
    "The mobility context does not borrow this physical actor slot.";
inline constexpr std::string_view kConstraintNotBorrowed =
    "The constraint binding does not borrow this mobility physical slot.";

// What `view` reports of the borrowed kelbo.
struct MobilityView {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint32_t collision_mask = 0;  // word 464
    std::uint32_t tool_enable = 0;     // word 419
    std::uint32_t word_1112 = 0;
    std::int32_t in_hand = 0;         // animal word 0
    std::uint32_t fall_distance = 0;  // word 1111, whole pixels
    std::uint32_t facing = 0;         // word 458
    std::uint32_t rotation = 0;       // word 448
    std::uint32_t mode = 0;           // word 435
    bool operator==(const MobilityView&) const = default;
};

// What a tool's use is launched with: the kelbo's position and identity, the
// Teleport destination, the bounce value and the fuse.
struct MobilityLaunch {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> destination;
    std::int32_t bounce = 0;
    std::int32_t fuse_ms = 0;
    bool operator==(const MobilityLaunch&) const = default;
};

class NormalMobilityContext : public sim::MobilityWorld {
public:
    // `view` is the kelbo's movement view the placements are checked over
    // (none refuses every placement); `kind` the installed tool's dispatch
    // kind and `retreat` its retreat time (ms).
    NormalMobilityContext(TurnFlow& flow, const MatchPoses& poses, const sim::MovementTerrain* view, std::size_t slot,
                          std::uint32_t kind, std::int32_t retreat);

    std::size_t slot() const { return slot_; }
    std::uint32_t kind() const { return kind_; }
    const std::vector<MobilityLaunchReceipt>& receipts() const { return receipts_; }

    // The movement rules' side.
    sim::ActorTable& actors() override;
    [[nodiscard]] std::expected<void, std::string> check_tool_start(std::size_t slot, std::uint32_t tool) override;
    [[nodiscard]] std::expected<void, std::string> drain_slot(std::size_t slot) override;
    void mark_mobility_tool(std::size_t slot) override;
    [[nodiscard]] std::expected<void, std::string> enter(std::size_t slot, std::uint32_t target_mode) override;

    // The operations of the tools' rules.
    [[nodiscard]] std::expected<void, std::string> bank_voice(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<std::int32_t, std::string> spring_1d8(std::size_t slot);
    [[nodiscard]] std::expected<std::uint32_t, std::string> override_ec(std::size_t slot);
    [[nodiscard]] std::expected<void, std::string> actor_update(std::size_t slot);
    [[nodiscard]] std::expected<void, std::string> set_rest_1d4(std::size_t slot, std::int32_t value);
    [[nodiscard]] std::expected<bool, std::string> try_position(std::size_t slot, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<void, std::string> collision_mask(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> provider_phase(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> set_spring_1d8(std::size_t slot, std::int32_t value);
    [[nodiscard]] std::expected<void, std::string> finish_tool_use(std::size_t slot);
    [[nodiscard]] std::expected<std::uint8_t, std::string> input_gate_9d3a(std::size_t slot);
    [[nodiscard]] std::expected<void, std::string> fall_context_154(std::size_t slot, std::uint32_t value);
    [[nodiscard]] std::expected<void, std::string> detach_impulse_114(std::size_t slot, std::int32_t ix,
                                                                      std::int32_t iy);
    [[nodiscard]] std::expected<void, std::string> clear_teleport_slope(std::size_t slot);
    [[nodiscard]] std::expected<MobilityView, std::string> view(std::size_t slot);
    [[nodiscard]] std::expected<std::int32_t, std::string> value_d0(std::size_t slot);
    [[nodiscard]] std::expected<bool, std::string> attach_c8(std::size_t slot, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<bool, std::string> update_d4(std::size_t slot, std::int32_t length);
    // The hang steering of the Bungee: the impulse (16.16, scaled by word
    // 418) and the steering word.
    [[nodiscard]] std::expected<void, std::string> impulse_114(std::size_t slot, std::int32_t ix, std::int32_t iy);
    [[nodiscard]] std::expected<void, std::string> word_2ac(std::size_t slot, std::uint32_t value);

    // The launch parameters of the slot's tool use.
    [[nodiscard]] std::expected<MobilityLaunch, std::string> launch_parameters(std::size_t slot);
    // The tool's retreat time handed to the turn.
    [[nodiscard]] std::expected<void, std::string> hand_retreat(std::size_t slot, std::int32_t retreat);
    // A new pose state `mode` with `poses`: the rope let go when leaving it,
    // the kelbo settled when standing, the aim cleared when aiming, and a
    // Teleport's use retired when it leaves state 111.
    [[nodiscard]] std::expected<void, std::string> reset_mobility_binding(std::size_t slot, std::uint32_t mode,
                                                                          std::span<const sim::PoseRecord> poses);
    // The end of a tool use: request 1061 and the use words cleared.
    [[nodiscard]] std::expected<void, std::string> retire_tool_use(std::size_t slot);

    TurnFlow& flow() { return flow_; }
    const MatchPoses& poses() const { return poses_; }
    const sim::MovementTerrain* movement_view() const { return view_; }

private:
    [[nodiscard]] std::expected<void, std::string> borrowed(std::size_t slot, std::string_view text) const;
    [[nodiscard]] std::expected<sim::PreparedControl*, std::string> actor(std::size_t slot);
    [[nodiscard]] std::expected<void, std::string> drain();

    TurnFlow& flow_;
    const MatchPoses& poses_;
    const sim::MovementTerrain* view_;
    std::size_t slot_;
    std::uint32_t kind_;
    std::int32_t retreat_;
    std::vector<MobilityLaunchReceipt> receipts_;
};

// One tick of a Teleport: the clock gains 458 (0x10000 in 144 ticks); on the
// tick it passes 0x8000 the kelbo is placed at `destination` and on the tick
// it reaches 0x10000 it stands again.
struct TeleportStep {
    bool half_passed = false;
    bool admitted = false;
    bool moved = false;
    bool finished = false;
    bool operator==(const TeleportStep&) const = default;
};
inline constexpr std::int32_t kTeleportClockStep = 458;
[[nodiscard]] std::expected<TeleportStep, std::string> step_teleport_transfer(
    NormalMobilityContext& context, std::size_t slot, std::pair<std::int32_t, std::int32_t> destination);

// The per-tick step of the context's kelbo. `fast_fall` is the visit flag
// (the mobility prefix may turn a fast fall into state 125). Returns whether
// a tool state (105, 111, 121, 122) handled the slot; the caller then steps
// the kelbo's movement control. `teleported` is raised when the turn's
// kelbo finished a teleport.
[[nodiscard]] std::expected<bool, std::string> visit_mobility_actor(NormalMobilityContext& context, bool fast_fall,
                                                                    bool& teleported);

}  // namespace kx::client::hotseat_match::engine
