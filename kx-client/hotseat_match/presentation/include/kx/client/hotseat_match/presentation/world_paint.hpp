// World paint: the frame's world draw queue painted entry after entry, in
// queue order, so that later entries cover earlier ones. It places every
// body on whole world pixels and moves only the view by the interpolation
// between two ticks, paints atlas frames (making an atlas's texture the
// first time it is drawn) and stops at the first failing entry: what was
// painted stays, the rest is released unpainted.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/match_camera.hpp"
#include "kx/client/hotseat_match/presentation/world_queue.hpp"
#include "kx/ui/painter.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::presentation {

struct ReplayBorderPiece;

inline constexpr std::string_view kKelboTextureName = "match-kelbo";
inline constexpr std::string_view kAttackTextureName = "match-attack-task";
inline constexpr std::string_view kEffectTextureName = "normal-environment-effect";

// How world points reach the screen: kind 1 maps them through the world
// view plane first; the translation is the screen point of world pixel
// (0, 0) and the scale is points per world pixel.
struct ViewTransform {
    std::uint8_t kind = 0;
    WorldViewPlane plane;
    ui::Pos2 translation;
    float scale = 1.0f;
};

// What the frame hands the world half of a match frame.
struct FrameWorldView {
    FrameWorldView(const engine::MatchCore& match, ui::Painter world) : core(&match), painter(std::move(world)) {}
    const engine::MatchCore* core;
    ui::Painter painter;  // the world layer, clipped to the canvas
    ui::Rect viewport;  // the match on screen
    ViewTransform view;
    double interpolation = 1.0;
    std::int32_t fade = 0, whiteout = 0;  // 16.16 palette levels
    std::optional<FirePresentationChoice> fire;
    std::uint32_t outer_counter = 0;
    const viewer::ViewerCamera* camera = nullptr;
    bool scene = false;  // a world view exists this frame
    // The frame's replay border pieces, which border packets name by index;
    // none while the border is hidden.
    const std::array<ReplayBorderPiece, 6>* border = nullptr;
};

enum class QueueMode : std::uint8_t { Immediate, Retained };

[[nodiscard]] std::expected<void, std::string> paint_world_queue(MatchPresentation& presentation, ui::Ui& region,
                                                                 WorldQueue queue, const FrameWorldView& view,
                                                                 QueueMode mode);

namespace world_paint {

// The record's committed position and the interpolated one, in world pixels.
struct Interpolated {
    transforms::Point committed;
    double x = 0.0, y = 0.0;
};
std::optional<Interpolated> interpolated_position(std::span<const transforms::MotionRecord> records,
                                                  const transforms::MotionKey& key, double fraction);
[[nodiscard]] std::expected<ViewTransform, std::string> shift_view_by_interpolation(
    const ViewTransform& view, const std::optional<Interpolated>& position);
// The screen point of a 16.16 world point's whole pixel.
[[nodiscard]] std::expected<ui::Pos2, std::string> plane_point(const ViewTransform& view, transforms::Point point);
ui::Rect sprite_dest_rect(ui::Pos2 origin, float scale, const match_scene::AtlasFrame& frame, transforms::Point world,
                          bool mirrored);
void paint_atlas_frame(const ui::Painter& painter, sprites::Atlas& atlas, std::size_t frame, ui::Rect rect,
                       bool mirrored, std::string_view texture_name, const viewer::ViewerCamera* camera);

}  // namespace world_paint
}  // namespace kx::client::hotseat_match::presentation
