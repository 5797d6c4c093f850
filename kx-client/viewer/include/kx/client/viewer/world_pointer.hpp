// What the match presentation and the raw-input hook tell each other about
// the pointer over the world: the aiming request the presentation derives
// from the pointer, published in the UI memory once per frame and read back
// only while at most one frame old, and the three switches of the pointer,
// which the input hook decides every pass from the saved controls and hands
// to the running match, whose frames read them from there. Nothing here is
// saved; the record lives as long as the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::ui {
class Context;
}

namespace kx::client::viewer {

struct WorldPointer {
    std::uint32_t aim_changed = 0;  // 1: over the world, and the active kelbo could aim at it
    // The pointer's aim phase minus the kelbo's, divided by 512 toward zero;
    // meaningful only while aim_changed is 1.
    std::int32_t aim_steps = 0;
    std::uint64_t frame = 0;                // the context's frame number at publication
    std::uint8_t over_world = 0;            // inside the world view rectangle
    std::uint8_t pointer_flag = 0;          // the target cursor's flag, carried for the input hook
    std::uint8_t next_kelbo_available = 0;  // the active team could switch kelbo now
    std::uint8_t state_flag = 0;            // the active kelbo is in state 120
    std::int8_t facing = 0;                 // +1 turn right, −1 turn left, 0 stay

    friend bool operator==(const WorldPointer&, const WorldPointer&) = default;

    // Stamps the record with the current frame and stores it, replacing the
    // previous one.
    static void publish(WorldPointer record, const ui::Context& ctx);
    // The record, when one was published in this frame or the one before.
    static std::optional<WorldPointer> latest(const ui::Context& ctx);
};

// The pointer's switches over the match world: the pointer's movement moves
// the camera, the pointer sprite is drawn, a pointer resting at the world's
// edge pans. All off until the match is first told otherwise.
struct PointerSwitches {
    bool mouse_camera = false;
    bool show_pointer = false;
    bool edge_pan = false;
    friend bool operator==(const PointerSwitches&, const PointerSwitches&) = default;
};

namespace world_pointer {

inline constexpr std::string_view kPointerKey = "match-world-pointer";

}  // namespace world_pointer
}  // namespace kx::client::viewer
