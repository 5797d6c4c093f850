// What the match presentation and the raw-input hook tell each other about
// the pointer over the world, through the UI memory rather than references:
// the aiming request the presentation derives from the pointer, published
// once per frame and read back only while at most one frame old, and three
// switches the input hook sets for the presentation every pass. Nothing here
// is saved; it lives as long as the window.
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

namespace world_pointer {

inline constexpr std::string_view kPointerKey = "match-world-pointer";
inline constexpr std::string_view kMouseCameraKey = "match-mouse-camera";
inline constexpr std::string_view kShowPointerKey = "match-show-pointer";
inline constexpr std::string_view kEdgePanKey = "match-mouse-play";  // the edge-pan switch's historic key

// Each switch reads false until it is first set, and keeps its last value.
bool mouse_camera(const ui::Context& ctx);
bool show_pointer(const ui::Context& ctx);
bool edge_pan(const ui::Context& ctx);
void set_mouse_camera(const ui::Context& ctx, bool on);
void set_show_pointer(const ui::Context& ctx, bool on);
void set_edge_pan(const ui::Context& ctx, bool on);

}  // namespace world_pointer
}  // namespace kx::client::viewer
