// The band builder, the scene palette refresh and the three scene painters.
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/palette_refresh.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::hotseat_match::presentation::environment::scene {
namespace {

// This text is the error for two cases: a frame without a palette image in recolour_frame, when
// either level is non-zero, and nothing else is changed by it.
constexpr std::string_view kNoGroupsText = "Selected scene pixels have no registered device palette groups.";

// Floor division and remainder toward minus infinity.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    // The built-in remainder takes the sign of a, so a negative result is moved up by b: -100 and
    // 64 give -36, then 28. This needs b above 0, and the result lies in 0 to b - 1.
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// The scene pixel recolouring of one frame: no change when its cache already
// has these levels (or, without a palette image, when both are 0 and the
// cache is clean), else the new image for the levels.
struct Recoloured {
    std::shared_ptr<const ui::IndexedImage> image;
};
// The result has three forms: an error, an empty optional when there is nothing to apply, or a new
// image. The cache is taken as const and is left alone here, so the caller can gather several
// results before apply changes any of them.
std::expected<std::optional<Recoloured>, std::string> recolour_frame(
    const SceneImageCache& cache, const std::shared_ptr<const PaletteImage>& palette_image,
    std::array<std::int32_t, 2> levels) {
    if (!palette_image || !palette_image->pixels || !palette_image->palette) {
        if (levels[0] != 0 || levels[1] != 0) return fail(kNoGroupsText);
        return std::nullopt;
    }
    // Equal levels do not suffice without an image. A cache that holds none gets one made even for
    // levels 0 and 0.
    if (cache.image && cache.levels == levels) return std::nullopt;
    auto image = device_palette_image(palette_image->pixels, *palette_image->palette, {levels[0], levels[1]});
    if (!image) return std::unexpected(std::move(image.error()));
    return Recoloured{std::move(*image)};
}

// The image is stored before the texture is updated, because the update reads it from the cache. A
// cache with no texture yet needs no update: ensure_texture later uploads through
// scene_image_source, which prefers the stored image.
void apply(SceneImageCache& cache, Recoloured recoloured, std::array<std::int32_t, 2> levels) {
    cache.image = std::move(recoloured.image);
    cache.levels = levels;
    if (cache.texture.handle) update_presentation_texture(*cache.texture.handle, cache.image, kSharpSampling);
}

// The upload happens at the first paint that needs this cache. Later paints return at once, and
// new colours reach the existing texture through apply, so the rgba passed here matters just for a
// first upload without a recoloured image.
void ensure_texture(const ui::Painter& painter, SceneImageCache& cache, std::string_view name,
                    std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    if (cache.texture.handle) return;
    cache.texture.handle = upload_presentation_texture(painter.ctx(), name,
                                                       scene_image_source(cache, rgba, width, height), kSharpSampling);
    cache.texture.options = kSharpSampling;
}

// Scene coordinates are scaled first and then moved by the view's origin, so the origin is in
// screen units and is not scaled itself.
ui::Pos2 on_screen(const ScreenView& view, double x, double y) {
    return {view.origin.x + view.scale * static_cast<float>(x), view.origin.y + view.scale * static_cast<float>(y)};
}

}  // namespace

// Maps a phase, read as a fraction of 65536, to a frame index below count. Bit 0 of the flags
// wraps the phase and bit 1 plays the frames forward and back. With 4 frames and no flags, phase
// 32768 gives 4 * 32768 / 65536 = 2.
std::expected<std::uint32_t, std::string> select_scene_frame(std::uint32_t count, std::uint16_t flags,
                                                             std::int32_t phase) {
    if (count == 0) return fail("unsupported SPR phase selection: no frames to select from");
    // Wrapping turns -1 into 65535 and 70000 into 4464, while clamping turns them into 0 and
    // 65535. Either way the phase stays within 16 bits, so the 64-bit products below cannot
    // overflow.
    const std::int64_t o = (flags & 1) != 0 ? floor_mod(phase, 65536) : std::clamp<std::int64_t>(phase, 0, 65535);
    const std::int64_t m = count;
    std::int64_t index = 0;
    // Forward and back takes 2m - 1 steps, so 4 frames run 0, 1, 2, 3, 3, 2, 1. Phase 49152 gives
    // h = 49152 * 7 / 65536 = 5, which folds back to 7 - 5 = 2.
    if ((flags & 2) != 0) {
        const std::int64_t h = o * (2 * m - 1) / 65536;
        index = h < m ? h : 2 * m - 1 - h;
    } else {
        index = m * o / 65536;
    }
    if (index < 0 || index >= m)
        return fail(fmt::format("unsupported SPR phase selection: frame {} of {} frames", index, count));
    return static_cast<std::uint32_t>(index);
}

// Picks the frame for the phase and lists the rectangles that show it, cut to the viewport, which
// is held as left, top, right, bottom. The band keeps the frame's index rather than the frame, so
// it must later be painted with the same frames.
std::expected<BandRecord, std::string> build_plain_band(std::span<const plain::PlainFrame> frames,
                                                        std::uint16_t phase_flags, std::array<std::int32_t, 2> screen,
                                                        std::int32_t phase, std::uint32_t band_flags,
                                                        std::array<std::int32_t, 4> viewport) {
    auto index = select_scene_frame(static_cast<std::uint32_t>(frames.size()), phase_flags, phase);
    if (!index) return std::unexpected(std::move(index.error()));
    if (*index >= frames.size()) return fail("Missing selected plain cache.");
    const plain::PlainFrame& frame = frames[*index];
    BandRecord band{*index, {}, static_cast<std::uint8_t>(band_flags & 0xFFFF)};
    // A frame without area gives a band with no tiles. Returning here also keeps a zero width away
    // from the remainder and the repeat loop below.
    if (frame.width == 0 || frame.height == 0) return band;
    const std::int64_t w = frame.width;
    const std::int64_t v = std::int64_t{screen[1]} - frame.offset_y;
    const std::int64_t y0 = std::max<std::int64_t>(v, viewport[1]),
                       y1 = std::min<std::int64_t>(v + frame.height, viewport[3]);
    std::int64_t c = std::int64_t{screen[0]} - frame.offset_x;
    // Adds one copy whose left edge is at the given column. The source rectangle is the clipped
    // destination measured from the copy's own corner: with left -10, width 64 and a viewport from
    // 0, columns 0 to 54 show source columns 10 to 64.
    const auto tile = [&](std::int64_t left) -> std::expected<void, std::string> {
        const std::int64_t x0 = std::max<std::int64_t>(left, viewport[0]),
                           x1 = std::min(left + w, std::int64_t{viewport[2]});
        // This comes before the range check, so a copy wholly outside the viewport is skipped even
        // when its coordinates would not fit in 32 bits.
        if (x0 >= x1 || y0 >= y1) return {};
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                               hi = std::numeric_limits<std::int32_t>::max();
        // The whole copy must fit, not just its visible part. The narrowing casts below then keep
        // their values.
        if (left < lo || left + w > hi || v < lo || v + frame.height > hi)
            return fail("Plain repeat coordinate overflow.");
        const auto i32 = [](std::int64_t x) { return static_cast<std::int32_t>(x); };
        band.tiles.push_back(
            {{i32(x0), i32(y0), i32(x1), i32(y1)}, {i32(x0 - left), i32(y0 - v), i32(x1 - left), i32(y1 - v)}, 1});
        return {};
    };
    if ((band_flags & kBandRepeat) == 0) {
        if (auto t = tile(c); !t) return std::unexpected(std::move(t.error()));
        return band;
    }
    // Moves the start to the last copy edge at or before the viewport's left side, in step with
    // the original position. With viewport left 0, c 100 and width 64, the remainder of -100 is
    // 28, so copies start at -28, 36, 100 and so on.
    c = viewport[0] - floor_mod(std::int64_t{viewport[0]} - c, w);
    for (; c < viewport[2]; c += w)
        if (auto t = tile(c); !t) return std::unexpected(std::move(t.error()));
    return band;
}

// Works in three passes: collect the distinct frames the layers use, make their images, then apply
// them. The bands must be built beforehand, since they name the plain frames. Frames not in use
// keep their old levels and are recoloured when a later refresh finds them in use.
std::expected<void, std::string> refresh_scene_palettes(ThemeScene& scene, std::int32_t fade, std::int32_t whiteout) {
    const std::array<std::int32_t, 2> levels{fade, whiteout};
    bool gradient_used = false;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> plains;
    std::vector<std::uint32_t> debris_frames;
    for (const SceneLayer& layer : scene.frame.layers) {
        switch (layer.variant) {
            case 0:
                // A fill has no image here to recolour, so with colour mode 255 any non-zero level
                // is an error.
                if (layer.colour_mode == 255 && (fade != 0 || whiteout != 0))
                    return fail("Selected scene fill has no registered device palette group.");
                break;
            case 1: gradient_used = true; break;
            case 2: {
                // A debris set that failed to load is reported just when a layer needs it; the
                // gradient and the plain layers are treated the same way below.
                if (!scene.debris) return std::unexpected(scene.debris.error());
                auto index = select_scene_frame(scene.debris->frame_count, scene.debris->flags, layer.phase);
                if (!index) return std::unexpected(std::move(index.error()));
                if (*index >= scene.debris->frames.size()) return fail("Missing selected debris palette frame.");
                // Several particles may share a frame. Since caches change at the end, a repeated
                // index would miss the cache check and have its image made twice.
                if (std::ranges::find(debris_frames, *index) == debris_frames.end()) debris_frames.push_back(*index);
                break;
            }
            case 3: {
                if (layer.band >= scene.frame.bands.size()) break;
                // The selector is part of the key because the same frame index in the back and
                // water layers means two different images.
                const std::pair<std::uint8_t, std::uint32_t> key{layer.selector, scene.frame.bands[layer.band].frame};
                if (std::ranges::find(plains, key) == plains.end()) plains.push_back(key);
                break;
            }
            default: break;
        }
    }

    // Every new image is made before any is applied, so a failure changes nothing.
    std::optional<Recoloured> gradient;
    if (gradient_used) {
        if (!scene.gradient) return std::unexpected(scene.gradient.error());
        auto made = recolour_frame(scene.gradient->cache, scene.gradient->palette_image, levels);
        if (!made) return std::unexpected(std::move(made.error()));
        gradient = std::move(*made);
    }
    // These pointers reach into the scene's own frames, so those lists must not be resized before
    // the images are applied.
    std::vector<std::pair<SceneImageCache*, Recoloured>> frames;
    for (const auto& [selector, index] : plains) {
        auto& layer = selector == 1 ? scene.back : scene.water;
        if (!layer) return std::unexpected(layer.error());
        if (index >= layer->size()) return fail("Missing selected plain palette frame.");
        plain::PlainFrame& frame = (*layer)[index];
        auto made = recolour_frame(frame.cache, frame.palette_image, levels);
        if (!made) return std::unexpected(std::move(made.error()));
        if (*made) frames.emplace_back(&frame.cache, std::move(**made));
    }
    // The indices were checked against the frame list when collected, and an index can be here
    // just if the debris set is present.
    for (const std::uint32_t index : debris_frames) {
        debris::DebrisFrame& frame = scene.debris->frames[index];
        // Such a frame is not painted either, so it needs no recolouring and must not cause an
        // error for a missing palette image.
        if (frame.frame.pixels.empty()) continue;
        auto made = recolour_frame(frame.cache, frame.palette_image, levels);
        if (!made) return std::unexpected(std::move(made.error()));
        if (*made) frames.emplace_back(&frame.cache, std::move(**made));
    }
    if (gradient) apply(scene.gradient->cache, std::move(*gradient), levels);
    for (auto& [cache, made] : frames) apply(*cache, std::move(made), levels);
    // Set after the images are applied, so a failed refresh leaves the former levels in place.
    scene.scene_levels = levels;
    return {};
}

ui::ImageData scene_image_source(const SceneImageCache& cache, std::span<const std::uint8_t> rgba, std::uint32_t width,
                                 std::uint32_t height) {
    if (cache.image) return ui::ImageData(cache.image);
    return ui::ImageData(ui::ColorImage::from_rgba_unmultiplied({width, height}, rgba));
}

void paint_sky_gradient(const ui::Painter& painter, const ScreenView& view, std::int32_t row, Gradient& gradient) {
    const std::int32_t rows = gradient.rows;
    if (rows == 0 || view.width <= 0 || view.height <= 0) return;
    ensure_texture(painter, gradient.cache, kGradientTextureName, gradient.rgba, 64, static_cast<std::uint32_t>(rows));
    const ui::TextureId texture = gradient.cache.texture.handle->id();
    // Pieces of at most 64 columns and a bounded number of rows; rows off
    // the viewport are skipped.
    const std::int32_t step = std::min({rows, 32, view.height});
    // Rows are counted within the gradient. With row -10 the first is 10; with row 400, view
    // height 480 and 200 rows, the last is 80. A gradient wholly off the view gives an empty
    // range.
    const std::int32_t first = std::max(0, -row), last = std::min(rows, view.height - row);
    for (std::int32_t r = first; r < last; r += step) {
        const std::int32_t r1 = std::min(r + step, last);
        for (std::int32_t x = 0; x < view.width; x += 64) {
            const std::int32_t x1 = std::min(x + 64, view.width);
            // A full piece spans the texture's 64 columns. A narrower last piece takes a matching
            // share: for a view 100 wide it covers 64 to 100, so u ends at 36 / 64 = 0.5625 and
            // the texels are not squeezed.
            const ui::Rect uv{{0.0f, static_cast<float>(r) / static_cast<float>(rows)},
                              {static_cast<float>(x1 - x) / 64.0f, static_cast<float>(r1) / static_cast<float>(rows)}};
            painter.image(texture, ui::Rect{on_screen(view, x, row + r), on_screen(view, x1, row + r1)}, uv,
                          ui::Color32::kWhite);
        }
    }
}

void paint_debris_particle(const ui::Painter& painter, const ScreenView& view, std::int32_t x, std::int32_t y,
                           std::int32_t phase, debris::Debris& debris) {
    const auto index = select_scene_frame(debris.frame_count, debris.flags, phase);
    // Painting returns no error, so a phase that selects no frame draws nothing;
    // refresh_scene_palettes reports the same selection failures for the scene's layers.
    if (!index || *index >= debris.frames.size()) return;
    debris::DebrisFrame& frame = debris.frames[*index];
    const DecodedFrame& f = frame.frame;
    if (f.pixels.empty() || f.width == 0 || f.height == 0) return;
    ensure_texture(painter, frame.cache, kDebrisTextureName, f.pixels, f.width, f.height);
    // Positions carry 16 fraction bits, which the shift drops by rounding down: 0x648000 becomes
    // 100. With a centre of 8 the left edge is then 92.
    const double left = static_cast<double>(x >> 16) - f.center_x, top = static_cast<double>(y >> 16) - f.center_y;
    painter.image(frame.cache.texture.handle->id(),
                  ui::Rect{on_screen(view, left, top), on_screen(view, left + f.width, top + f.height)},
                  ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}}, ui::Color32::kWhite);
}

// Draws the tiles of a band from build_plain_band. They share one texture, uploaded before the
// loop, so the handle is set for each of them.
void paint_plain_band(const ui::Painter& painter, const ScreenView& view, std::span<plain::PlainFrame> frames,
                      const BandRecord& band) {
    if (band.frame >= frames.size() || band.tiles.empty()) return;
    plain::PlainFrame& frame = frames[band.frame];
    if (frame.width == 0 || frame.height == 0) return;
    ensure_texture(painter, frame.cache, kPlainTextureName, frame.rgba, frame.width, frame.height);
    const float w = frame.width, h = frame.height;
    for (const BandTile& t : band.tiles) {
        // Source edges in pixels become fractions of the frame: columns 10 to 64 of a frame 64
        // wide give u from 0.15625 to 1.
        const ui::Rect uv{{static_cast<float>(t.source[0]) / w, static_cast<float>(t.source[1]) / h},
                          {static_cast<float>(t.source[2]) / w, static_cast<float>(t.source[3]) / h}};
        painter.image(frame.cache.texture.handle->id(),
                      ui::Rect{on_screen(view, t.destination[0], t.destination[1]),
                               on_screen(view, t.destination[2], t.destination[3])},
                      uv, ui::Color32::kWhite);
    }
}

}  // namespace kx::client::hotseat_match::presentation::environment::scene
