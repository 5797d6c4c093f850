// The SPR phase rule, the resolution of an effect sprite to an atlas frame
// and a screen rectangle, and the world pointer sprite.
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"

#include <cmath>

#include "kx/client/hotseat_match/presentation/theme_frames.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::hotseat_match::presentation::environment_sprites {

// Turns a sprite number and a phase into a painted atlas frame in two stages, one that decides and
// one that paints. resolve_effect_draw changes nothing and answers with a draw, nothing to draw,
// or an error text; environment_effect_frame acts on that answer. The pointer sprite takes the
// same path with a fixed phase and scale. The presence test and the resolver both pick the frame
// through phase_frame, so for one sprite they agree on the slot a phase selects.
std::expected<std::uint16_t, std::string> phase_frame(const sprites::Sprite& sprite, std::int32_t phase) {
    auto k = formats::sprite_select::select_index(sprite.flags, sprite.frame_count, phase);
    if (!k) return std::unexpected(sprite_phase_error_text(k.error()));
    return *k;
}

// An unknown number, an index past the slots and an empty slot all give plain false; the error is
// kept for a phase that phase_frame cannot turn into an index. The number is looked up as given,
// without the low-word mask that resolve_effect_draw applies.
std::expected<bool, std::string> select_sprite_phase(const std::vector<sprites::Sprite>& sprites,
                                                     const SpriteMap& map, std::uint32_t number, std::int32_t phase) {
    const auto it = map.find(number);
    if (it == map.end()) return false;
    const sprites::Sprite& sprite = sprites[it->second];
    auto k = phase_frame(sprite, phase);
    if (!k) return std::unexpected(std::move(k.error()));
    return *k < sprite.slots.size() && sprite.slots[*k].has_value();
}

Resolution resolve_effect_draw(const ui::Painter& painter, const std::vector<sprites::Sprite>& sprites,
                               const SpriteMap& map, const EffectRequest& r) {
    const auto it = map.find(r.sprite & 0xFFFFu);
    if (it == map.end()) return NothingToDraw{};
    const sprites::Sprite& sprite = sprites[it->second];
    auto k = phase_frame(sprite, r.phase);
    if (!k) return std::move(k.error());
    if (*k >= sprite.slots.size() || !sprite.slots[*k]) return NothingToDraw{};
    const std::uint16_t ordinal = *sprite.slots[*k];
    // The ordinal counts frames across all of the sprite's atlases: with 64 frames to an atlas,
    // ordinal 130 would be frame 2 of atlas 2.
    const std::size_t atlas = ordinal / kSpriteAtlasFrames, within = ordinal % kSpriteAtlasFrames;
    // A filled slot that names an absent atlas or frame is an error, while an empty slot merely
    // draws nothing.
    if (atlas >= sprite.atlases.size() || !sprite.atlases[atlas].atlas ||
        within >= sprite.atlases[atlas].atlas->frames.size())
        return std::string(kMissingEffectFrameText);
    const bool mirrored = (r.sprite & kMirrorBit) != 0;
    const ui::Rect rect = world_paint::sprite_dest_rect(r.origin, r.scale, sprite.atlases[atlas].atlas->frames[within],
                                                        {r.x, r.y}, mirrored);
    const ui::Rect visible = rect.intersect(painter.clip_rect());
    // The negated comparisons also catch a not-a-number edge, which a plain `<=` would let
    // through.
    if (!(visible.max.x > visible.min.x) || !(visible.max.y > visible.min.y)) return NothingToDraw{};
    return ResolvedDraw{it->second, ordinal, rect, visible, mirrored};
}

std::expected<void, std::string> environment_effect_frame(const ui::Painter& painter,
                                                          std::vector<sprites::Sprite>& sprites, const SpriteMap& map,
                                                          const EffectRequest& request) {
    Resolution resolved = resolve_effect_draw(painter, sprites, map, request);
    if (auto* failure = std::get_if<std::string>(&resolved)) return std::unexpected(std::move(*failure));
    const auto* draw = std::get_if<ResolvedDraw>(&resolved);
    // Nothing to draw counts as success, so the result does not tell the caller whether anything
    // was painted.
    if (draw == nullptr) return {};
    sprites::Sprite& sprite = sprites[draw->sprite];
    world_paint::paint_atlas_frame(painter, sprite.atlases[draw->ordinal / kSpriteAtlasFrames],
                                   draw->ordinal % kSpriteAtlasFrames, draw->rect, draw->mirrored, kEffectTextureName,
                                   nullptr);
    return {};
}

std::expected<bool, std::string> paint_pointer_sprite(const ui::Painter& painter, std::vector<sprites::Sprite>& sprites,
                                                      const SpriteMap& map, std::uint32_t number, ui::Pos2 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    auto selected = select_sprite_phase(sprites, map, number, kPointerPhase);
    if (!selected) return std::unexpected(std::move(selected.error()));
    if (!*selected) return false;
    const EffectRequest request{{point.x + 10.0f, point.y + 10.0f}, 1.0f, 0, 0, number, kPointerPhase};
    if (auto painted = environment_effect_frame(painter, sprites, map, request); !painted)
        return std::unexpected(std::move(painted.error()));
    // True means a frame was chosen, not that it showed: a sprite wholly outside the clip still
    // ends here.
    return true;
}

}  // namespace kx::client::hotseat_match::presentation::environment_sprites
