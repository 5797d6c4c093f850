// The action-replay border: the sprite frame of each border piece (the four
// edges, the corner badge and the animated "replay" sign) chosen from the
// match's HUD art, and its placement on the original 640 × 480 screen laid
// over the match view. Its textures are cached in the UI memory per piece and
// rebuilt only when the piece's frame or the fade level changes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::client::sprite_preview {
struct SpritePreview;
}
namespace kx::client::hotseat_match::resources {
struct MatchUiArt;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kReplayRegistrationText = "The replay packet has no checked resource registration.";
inline constexpr std::string_view kReplayBorderCacheKey = "round67-original-replay-border";
inline constexpr std::string_view kReplayBorderTextureTemplate = "original-tv-border-{}";
inline constexpr std::uint32_t kReplaySignNumber = 602;

// The frame of replay resource `number` at `phase`: the border parts 9 to 13
// as they are, the animated sign 602 by its phase and flags. Null when the
// art, the sprite or the frame is missing; any other number fails.
[[nodiscard]] std::expected<const sprite_preview::SpritePreview*, std::string> select_replay_sprite_phase(
    const resources::MatchUiArt* art, std::uint32_t number, std::int32_t phase);

// Where piece `number`, offset by (x, y) 16.16 from the original screen's
// centre, lands in `viewport`: the edges (9 to 12) stretched with the
// screen, the others kept in proportion.
ui::Rect replay_border_rect(ui::Rect viewport, std::uint32_t number, std::int32_t x, std::int32_t y,
                            const sprite_preview::SpritePreview& frame);

}  // namespace kx::client::hotseat_match::presentation
