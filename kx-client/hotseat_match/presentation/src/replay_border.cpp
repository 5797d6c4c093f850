// Replay border frames, their placement and the painter of border packets.
#include "kx/client/hotseat_match/presentation/replay_border.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/ui.hpp"
#include "world_paint_frame.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// What a piece's texture was made from: the frame's pixel store, its size
// and the fade level. The art is shared and never changes during a match,
// so the pixel store's address names the frame.
struct ReplayBorderTexture {
    ui::TextureHandle handle;
    // This pointer is compared and never read through, so a record does not keep the frame's
    // pixels alive.
    const void* source = nullptr;
    std::uint32_t width = 0, height = 0;
    std::int32_t fade = 0;
};

// Darkens colour towards black by subtracting v * f / 65536 rounded up. With v = 200 and f = 32768
// the loss is 100. With f = 0 the pixel is unchanged, and with f = 65536 it reaches exactly 0.
// Even f = 1 takes one from a non-zero channel.
std::vector<std::uint8_t> faded_rgba(const sprite_preview::SpritePreview& frame, std::int32_t fade) {
    // The clamp keeps the loss between 0 and v, so the subtraction cannot wrap, and 255 * 65536 +
    // 65535 still fits 32 bits.
    const auto f = static_cast<std::uint32_t>(std::clamp(fade, 0, 65536));
    std::vector<std::uint8_t> out(frame.pixels.size());
    for (std::size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
        if (frame.pixels[i + 3] == 0) continue;  // stays four zero bytes
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t v = frame.pixels[i + c];
            out[i + c] = static_cast<std::uint8_t>(v - (v * f + 65535) / 65536);
        }
        // Alpha is copied as it is, so the fade changes brightness and not transparency.
        out[i + 3] = frame.pixels[i + 3];
    }
    return out;
}

// Keeps one record per piece number and takes one of three paths: an exact match returns the
// stored handle, a change of pixels or fade at equal size rewrites that texture, and a first use
// or new size uploads another.
ui::TextureHandle border_texture(const ui::Context& ctx, std::uint32_t piece,
                                 const sprite_preview::SpritePreview& frame, std::int32_t fade) {
    const ui::Id id = ui::Id::with(ui::Id::from_text(kReplayBorderCacheKey), std::uint64_t{piece});
    // The record is copied out so that the upload below runs outside the callback.
    std::optional<ReplayBorderTexture> cached;
    ctx.with_typed_values([&](ui::TypedValues& values) { cached = values.get_value<ReplayBorderTexture>(id); });
    const void* source = frame.pixels.data();
    if (cached && cached->source == source && cached->width == frame.width && cached->height == frame.height &&
        cached->fade == fade)
        return cached->handle;
    ui::ColorImage image = ui::ColorImage::from_rgba_unmultiplied({frame.width, frame.height}, faded_rgba(frame, fade));
    std::optional<ui::TextureHandle> handle;
    if (cached && cached->width == frame.width && cached->height == frame.height) {
        handle = cached->handle;
        replace_texture(*handle, std::move(image), kSharpSampling);
    } else {
        handle = upload_presentation_texture(ctx, fmt::format(fmt::runtime(kReplayBorderTextureTemplate), piece),
                                             std::move(image), kSharpSampling);
    }
    // The stored fade is the unclamped argument, the same value the next lookup compares with.
    const ReplayBorderTexture record{*handle, source, frame.width, frame.height, fade};
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(id, record); });
    return *handle;
}

}  // namespace

// A null result means there is nothing to draw, while an error means the number is not a replay
// piece. The pointer refers into the art, which must outlive its use.
std::expected<const sprite_preview::SpritePreview*, std::string> select_replay_sprite_phase(
    const resources::MatchUiArt* art, std::uint32_t number, std::int32_t phase) {
    if (number == kReplaySignNumber) {
        const auto* sign = art ? std::get_if<resources::ReplayFrames>(&art->replay) : nullptr;
        if (sign == nullptr || sign->frame_count == 0) return nullptr;
        const std::int64_t n = sign->frame_count;
        // Bit 0 makes the phase wrap, otherwise it saturates: 70000 becomes 4464 or 65535, and -1
        // becomes 65535 or 0.
        const std::int64_t p = (sign->flags & 1u) != 0 ? (static_cast<std::uint32_t>(phase) & 0xFFFFu)
                                                       : std::clamp<std::int64_t>(phase, 0, 65535);
        std::int64_t frame = 0;
        if ((sign->flags & 2u) != 0) {
            // Bit 1 plays forwards and then back over 2n - 1 equal steps. With n = 4 the frames
            // run 0, 1, 2, 3, 3, 2, 1.
            const std::int64_t h = p * (2 * n - 1) / 65536;
            frame = h < n ? h : 2 * n - 1 - h;
        } else {
            frame = n * p / 65536;
        }
        const auto k = static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, n - 1));
        // The frame count and the stored frames are separate, so a short list or an empty entry
        // also yields nothing to draw.
        if (k >= sign->frames.size() || !sign->frames[k]) return nullptr;
        return &*sign->frames[k];
    }
    // The number is checked before the art, so a wrong number is an error even when no art is
    // loaded.
    if (number < 9 || number > 13) return std::unexpected(std::string(kReplayRegistrationText));
    if (art == nullptr) return nullptr;
    const auto* part = std::get_if<resources::ArtSprite>(&art->replay_border[number - 9]);
    return part ? &part->preview : nullptr;
}

ui::Rect replay_border_rect(ui::Rect viewport, std::uint32_t number, std::int32_t x, std::int32_t y,
                            const sprite_preview::SpritePreview& frame) {
    const float sx = viewport.width() / 640.0f, sy = viewport.height() / 480.0f, s = std::min(sx, sy);
    const float w = frame.width, h = frame.height;
    // Positions are 16.16 offsets from the middle of a 640 by 480 layout. With x = 0 and center_x
    // = 20, the left edge is at 300.
    const float px = static_cast<float>(x / 65536 - frame.center_x + 320);
    const float py = static_cast<float>(y / 65536 - frame.center_y + 240);
    // These four pieces stretch separately on each axis; the others below keep their proportions.
    if (number >= 9 && number <= 12)
        return ui::Rect::from_min_size({viewport.min.x + sx * px, viewport.min.y + sy * py}, {sx * w, sy * h});
    const float cx = px + w / 2, cy = py + h / 2;
    // The centre keeps its scaled distance from the nearer side. In a 1280 by 480 viewport s is 1,
    // so cx = 600 lands 40 pixels from the right edge.
    const float mx = cx < 320 ? viewport.min.x + s * cx : viewport.max.x - s * (640 - cx);
    const float my = cy < 240 ? viewport.min.y + s * cy : viewport.max.y - s * (480 - cy);
    return ui::Rect::from_min_size({mx - s * w / 2, my - s * h / 2}, {s * w, s * h});
}

namespace world_paint {

std::expected<void, std::string> paint_replay_border(PaintFrame& f, const packet::ReplayBorder& piece) {
    const ui::Rect viewport = f.view.viewport;
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(viewport.width() > 0) || !(viewport.height() > 0)) return {};
    auto frame = select_replay_sprite_phase(f.p.hud_art.get(), piece.phase[0], static_cast<std::int32_t>(piece.phase[1]));
    if (!frame) return std::unexpected(std::move(frame.error()));
    // The size check guarantees four bytes per pixel before the image is built from them.
    if (*frame == nullptr || (*frame)->width == 0 || (*frame)->height == 0 ||
        (*frame)->pixels.size() != std::size_t{(*frame)->width} * (*frame)->height * 4)
        return {};
    if (f.view.border == nullptr || piece.reference >= f.view.border->size()) return {};
    const ReplayBorderPiece& at = (*f.view.border)[piece.reference];
    const ui::TextureHandle texture = border_texture(f.region.ctx(), piece.phase[0], **frame, f.view.fade);
    // The fade is already in the pixels, hence the white tint.
    f.view.painter.image(texture.id(), replay_border_rect(viewport, piece.phase[0], at.x, at.y, **frame),
                         ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
    return {};
}

}  // namespace world_paint
}  // namespace kx::client::hotseat_match::presentation
