// Effect sprites: one frame of a match sprite, chosen by an animation phase,
// drawn at a world position with the sprite's hot spot. Scene sprites, the
// engine's common sprites, scene children, graves, target markers and the
// world pointer all go through here.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::hotseat_match::presentation::environment_sprites {

inline constexpr std::string_view kMissingEffectFrameText = "Missing checked environment effect frame.";
inline constexpr std::uint32_t kMirrorBit = 0x40000;
inline constexpr std::int32_t kPointerPhase = 40'960;

using SpriteMap = std::unordered_map<std::uint32_t, std::size_t>;

struct EffectRequest {
    ui::Pos2 origin;  // screen point of world pixel (0, 0)
    float scale = 1.0f;
    std::int32_t x = 0, y = 0;  // 16.16; whole pixels count
    std::uint32_t sprite = 0;   // low 16 bits the number, bit 18 mirrors
    std::int32_t phase = 0;
};

struct ResolvedDraw {
    std::size_t sprite = 0;  // index in the sprite list
    std::uint16_t ordinal = 0;
    ui::Rect rect, visible;
    bool mirrored = false;
};
struct NothingToDraw {};
using Resolution = std::variant<NothingToDraw, std::string, ResolvedDraw>;

// The layout frame a phase selects, or why it cannot be selected.
[[nodiscard]] std::expected<std::uint16_t, std::string> phase_frame(const sprites::Sprite& sprite, std::int32_t phase);
// Whether the phase selects a non-empty frame; an unknown sprite answers no.
[[nodiscard]] std::expected<bool, std::string> select_sprite_phase(const std::vector<sprites::Sprite>& sprites,
                                                                   const SpriteMap& map, std::uint32_t number,
                                                                   std::int32_t phase);
Resolution resolve_effect_draw(const ui::Painter& painter, const std::vector<sprites::Sprite>& sprites,
                               const SpriteMap& map, const EffectRequest& request);
[[nodiscard]] std::expected<void, std::string> environment_effect_frame(const ui::Painter& painter,
                                                                        std::vector<sprites::Sprite>& sprites,
                                                                        const SpriteMap& map,
                                                                        const EffectRequest& request);
// The sprite with its hot spot 10 points right of and below `point`.
[[nodiscard]] std::expected<bool, std::string> paint_pointer_sprite(const ui::Painter& painter,
                                                                    std::vector<sprites::Sprite>& sprites,
                                                                    const SpriteMap& map, std::uint32_t number,
                                                                    ui::Pos2 point);

}  // namespace kx::client::hotseat_match::presentation::environment_sprites
