// The environment queue: the world half of a match frame. It turns the
// engine's draw tasks of the tick into the world draw queue, checks that the
// task list and the physical registrations agree (and fails loudly when they
// do not), admits the queue within its budget, orders it by rank and hands it
// to world paint. Without a world view it first paints the terrain and a
// plain water surface and builds a queue of its own (the immediate queue);
// with one the frame builds the retained queue, which also carries the
// scene's prepared draws, so terrain, scene layers and bodies layer by rank.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/scene_layers.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/client/hotseat_match/presentation/world_queue.hpp"

namespace kx::client::hotseat_match::engine {
struct DrawTaskVisit;
}
namespace kx::client::hotseat_match::resources {
struct MatchUiArt;
}

namespace kx::client::hotseat_match::presentation::environment::queue {

inline constexpr std::int32_t kSceneChildSpriteRank = 0x120000;
inline constexpr ui::Color32 kPlainWater = ui::Color32::from_rgba(25, 65, 99, 200);

// What the root rows are built from (the frame's team list, status rows,
// announcement word and replay border pieces).
struct RootRowParameters {
    std::vector<std::uint32_t> teams;  // up to 6 team numbers, 0 a free place
    bool status = false;
    std::uint32_t status_count = 0;
    std::uint32_t announcement = 0;
    std::vector<packet::ReplayBorder> border;
    bool extra_status = false;  // the match's extra status row
    // The replay sprite state the border pieces are selected from.
    const resources::MatchUiArt* replay_art = nullptr;
};

// The status, announcement, border and team rows of the root HUD.
[[nodiscard]] std::expected<WorldQueue, std::string> root_health_rows(const engine::MatchCore& core,
                                                                      const RootRowParameters& parameters);

// A moving text's rank: a scene child's rank base, plus one.
inline constexpr std::int32_t kMovingTextRank = 0x120001;
// The moving-text entry of scene child `c` (none: the child is no moving
// text), cropped to its glyph run, or the stale identity's text. The height
// word is that of the root HUD's moving-text record (none: no record).
[[nodiscard]] std::expected<std::optional<WorldDrawEntry>, std::string> moving_text_packet(
    const engine::MatchCore& core, const TeamFonts& fonts, std::uint64_t c, std::uint64_t identity,
    std::optional<std::int32_t> height_word = std::nullopt);

[[nodiscard]] std::expected<void, std::string> check_draw_tasks(const engine::MatchCore& core,
                                                                std::span<const engine::DrawTaskVisit> tasks);
[[nodiscard]] std::expected<bool, std::string> draw_identity_live(const engine::MatchCore& core,
                                                                  const DrawIdentity& identity);
[[nodiscard]] std::expected<void, std::string> common_sprite_packets(const engine::MatchCore& core,
                                                                     WorldQueue& queue);

struct RetainedQueueRequest {
    std::int32_t counter = 0;  // the outer presentation counter
    std::uint8_t label_detail = 0;
    RootRowParameters root;
    bool team_draw = false;  // add the team draw packets
};
// The admitted, ordered queue of a frame with a world view.
[[nodiscard]] std::expected<WorldQueue, std::string> build_retained_queue(const engine::MatchCore& core,
                                                                          const MatchPresentation& presentation,
                                                                          const RetainedQueueRequest& request);

// The frame's world: a retained queue as it is, or the terrain, the plain
// water and the immediate queue.
[[nodiscard]] std::expected<void, std::string> paint_environment_queue(MatchPresentation& presentation,
                                                                       ui::Ui& region,
                                                                       std::optional<WorldQueue> retained,
                                                                       const FrameWorldView& view,
                                                                       const RootRowParameters& root = {});

// The immediate queue's water: the visible width of the terrain below the
// waterline, with a white line along it when it shows.
void paint_plain_water(const ui::Painter& painter, ui::Pos2 origin, float scale, std::uint16_t terrain_width,
                       std::int32_t waterline);

}  // namespace kx::client::hotseat_match::presentation::environment::queue

namespace kx::client::hotseat_match::presentation::environment::scene {

// A painter clipped to the scene's world bounds on screen; scene kinds
// other than 1 and 2 first fill them with black.
ui::Painter scene_painter(const ThemeScene& scene, const ui::Painter& painter, ui::Rect world_on_screen);

// A reference to a layer: form 0 names one by its index.
struct SceneLayerRef {
    std::uint8_t form = 0;
    std::uint32_t index = 0;
};
// Where the scene's world lies on screen, and whether it draws at all.
struct SceneView {
    bool enabled = true;
    ui::Pos2 origin;
    float scale = 1.0f;
    std::int32_t width = 0, height = 0;  // the logical viewport, in pixels
};
// Paints the layer, or hands back the sprite draw of a sprite layer for the
// effect sprite painter.
std::optional<environment_sprites::EffectRequest> paint_scene_layer(ThemeScene& scene,
                                                                    std::span<const SceneLayer> layers,
                                                                    const SceneView& view, const ui::Painter& painter,
                                                                    SceneLayerRef ref);

}  // namespace kx::client::hotseat_match::presentation::environment::scene
