// The live picture runs on the main thread; only soil_pixels and
// complete_pixels run on the helper's threads, over what they were given.
#include "kx/client/terrain_menu/live/live_picture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kx/assets/native.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_generation/theme.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::live {

namespace {

// Alpha 0: a pixel with nothing solid is still written, so a composed region holds a value for
// each pixel of its rectangle.
constexpr ui::Color32 kClear{0, 0, 0, 0};

// The copy needs Color32 to be four bytes in R, G, B, A order; bytes past the last whole group of
// four are dropped.
Pixels pixels_of_rgba(std::span<const std::uint8_t> rgba) {
    auto out = std::make_shared<std::vector<ui::Color32>>(rgba.size() / 4);
    if (!out->empty()) std::memcpy(out->data(), rgba.data(), out->size() * sizeof(ui::Color32));
    return out;
}

// One pixel: the complete picture's where the drawing agrees with its mask
// (`complete_bit` 2 when there is none), else soil where solid, clear where not.
inline ui::Color32 live_pixel(unsigned drawn, unsigned complete_bit, const ui::Color32* complete_row,
                              const ui::Color32* soil_row, std::size_t x) {
    // `drawn` is 0 or 1, so a `complete_bit` of 2 never matches and a null `complete_row` is never
    // read.
    if (drawn == complete_bit) return complete_row[x];
    return drawn != 0 ? soil_row[x % kSoilSide] : kClear;
}

}  // namespace

// Needs soil of at least 256 × 256 and a drawing that reaches row y1. Each row is walked by whole
// bytes where the region allows it and by single pixels at unaligned edges.
ui::ColorImage compose_region(const std::vector<ui::Color32>& soil, const CompletePicture* complete,
                              std::span<const std::uint8_t> drawing, Region r) {
    ui::ColorImage out;
    // Clamping comes before the sizes are taken: [1912, 2000) × [695, 800) becomes an 8 × 1 image,
    // and a region wholly outside gives an empty one.
    r.x1 = std::min(r.x1, kWidth);
    r.y1 = std::min(r.y1, kHeight);
    if (r.empty()) return out;
    const std::size_t w = r.x1 - r.x0;
    const std::size_t h = r.y1 - r.y0;
    out.size = {w, h};
    out.source_size = {static_cast<float>(w), static_cast<float>(h)};
    out.pixels.resize(w * h);
    // Pixels and mask are used only together; with either absent each pixel is soil or clear.
    const bool with_complete = complete != nullptr && complete->pixels && complete->mask;
    for (std::size_t y = r.y0; y < r.y1; ++y) {
        ui::Color32* out_row = out.pixels.data() + (y - r.y0) * w;  // indexed by x - x0
        const std::uint8_t* d_row = drawing.data() + y * kStride;
        const ui::Color32* soil_row = soil.data() + (y % kSoilSide) * kSoilSide;
        const std::uint8_t* c_row = with_complete ? complete->mask->data() + y * kStride : nullptr;
        const ui::Color32* p_row = with_complete ? complete->pixels->data() + y * kWidth : nullptr;
        std::size_t x = r.x0;
        while (x < r.x1) {
            const std::size_t byte = x / 8;
            const std::uint8_t d = d_row[byte];
            // For x from 250 to 270, pixels 250–255 go singly, 256–263 as one byte and 264–269
            // singly, because the next byte would pass the region's end.
            if (x % 8 == 0 && x + 8 <= r.x1) {
                // A whole byte: eight pixels of one kind in one copy where it can.
                if (with_complete && d == c_row[byte]) {
                    // Equal bytes mean all eight bits agree, solid or not, so the complete
                    // picture's sky is copied as well as its ground.
                    std::memcpy(out_row + (x - r.x0), p_row + x, 8 * sizeof(ui::Color32));
                } else if (!with_complete && d == 0xff) {
                    // The copy cannot run past the soil row: x is a multiple of 8 and so is 256,
                    // so the tiled column is at most 248.
                    std::memcpy(out_row + (x - r.x0), soil_row + x % kSoilSide, 8 * sizeof(ui::Color32));
                } else if (!with_complete && d == 0) {
                    std::fill_n(out_row + (x - r.x0), 8, kClear);
                } else {
                    // Drawing 0x0f over mask 0x03: bits 0–1 and 4–7 agree and take the complete
                    // colours, while bits 2–3 were painted and take soil.
                    for (std::size_t bit = 0; bit < 8; ++bit) {
                        const unsigned c = with_complete ? (c_row[byte] >> bit) & 1u : 2u;
                        out_row[x - r.x0 + bit] = live_pixel((d >> bit) & 1u, c, p_row, soil_row, x + bit);
                    }
                }
                x += 8;
                continue;
            }
            const std::size_t bit = x % 8;
            const unsigned c = with_complete ? (c_row[byte] >> bit) & 1u : 2u;
            out_row[x - r.x0] = live_pixel((d >> bit) & 1u, c, p_row, soil_row, x);
            ++x;
        }
    }
    return out;
}

// The result is one bounding rectangle, so two distant changes in the same frame also cover the
// unchanged area between them.
Region changed_region(std::span<const std::uint8_t> shown, std::span<const std::uint8_t> drawing) {
    const std::size_t rows = std::min(shown.size(), drawing.size()) / kStride;
    // Starts inside out, so the first differing row sets both horizontal edges through min and
    // max.
    Region r{kWidth, kHeight, 0, 0};
    bool any = false;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* a = shown.data() + y * kStride;
        const std::uint8_t* b = drawing.data() + y * kStride;
        if (std::memcmp(a, b, kStride) == 0) continue;
        // Neither scan needs a bound: memcmp has already shown that this row holds a differing
        // byte.
        std::size_t first = 0;
        while (a[first] == b[first]) ++first;
        std::size_t last = kStride - 1;
        while (a[last] == b[last]) --last;
        // A change at pixel 17 lies in byte 2 and gives x from 16 to 24; edges on multiples of 8
        // keep compose_region on its whole-byte path.
        r.x0 = std::min(r.x0, 8 * first);
        r.x1 = std::max(r.x1, 8 * (last + 1));
        if (!any) r.y0 = y;
        r.y1 = y + 1;
        any = true;
    }
    return any ? r : Region{};
}

// Errors are returned as text, which ends up as the failure of the Pending that runs this.
TaskResult soil_pixels(const Folder& folder, const std::string& theme) {
    if (!folder) return std::unexpected(std::string(kNoGameData));
    auto texture = terrain_generation::theme_land_texture(*folder, theme);
    if (!texture) return std::unexpected(std::move(texture.error()));
    // Both sides and the exact byte count are checked because the row copies below read the
    // texture without further bounds.
    if (std::size_t{texture->width} < kSoilSide || std::size_t{texture->height} < kSoilSide ||
        texture->pixels.size() != std::size_t{texture->width} * texture->height * 4)
        return std::unexpected(std::string("The theme's land texture is smaller than 256 × 256."));
    // Rows of 256 texels, whatever the texture's own width.
    auto out = std::make_shared<std::vector<ui::Color32>>(kSoilSide * kSoilSide);
    // The source advances by the texture's own row length, so a 512-wide texture gives its left
    // 256 columns, row 1 starting at byte 2048.
    for (std::size_t y = 0; y < kSoilSide; ++y)
        std::memcpy(out->data() + y * kSoilSide, texture->pixels.data() + y * texture->width * 4,
                    kSoilSide * sizeof(ui::Color32));
    return out;
}

TaskResult complete_pixels(const std::vector<std::uint8_t>& landscape) {
    auto decoded = preview::decode_preview(landscape, std::nullopt, 0);
    if (!decoded) return std::unexpected(decoded.error().to_string());
    if (!decoded->picture) return std::unexpected(std::string(kNoColourImage));
    const preview::Picture& picture = *decoded->picture;
    // The size must match exactly, since compose_region steps through these pixels in rows of
    // 1920.
    if (picture.width != kWidth || picture.height != kHeight || picture.pixels.size() != kWidth * kHeight * 4)
        return std::unexpected(std::string(kWrongSize));
    return pixels_of_rgba(picture.pixels);
}

// A failed computation is kept too, so asking again for the same theme does not retry it. The
// returned reference lasts only until another theme replaces the preview.
Pending& soil_for(std::optional<SoilPreview>& soil, const Folder& folder, std::string_view theme,
                  const ThreadStarter& start) {
    if (soil && soil->theme == theme) return soil->pending;
    // An owned copy, because the task may run after the caller's view has ended.
    std::string wanted(theme);
    soil.reset();  // the old computation is dropped unwaited
    soil.emplace(SoilPreview{wanted, Pending::spawn([folder, wanted] { return soil_pixels(folder, wanted); }, start)});
    return soil->pending;
}

void note_complete_terrain(std::optional<CompletePreview>& complete, std::string_view theme, const Bytes& landscape,
                           const Mask& drawing, const ThreadStarter& start) {
    // With nothing to decode, a preview already held is left as it is.
    if (!landscape || landscape->empty() || !drawing) return;
    // Buffers are compared by address, so equal bytes in a new buffer start a new decode.
    if (complete && complete->theme == theme && complete->source == landscape.get()) return;
    Bytes bytes = landscape;  // the thread holds its own reference
    complete.reset();
    // The mask is a deep copy, so strokes painted while the decode runs later show as differences
    // from it.
    complete.emplace(CompletePreview{std::string(theme), landscape.get(),
                                     Pending::spawn([bytes] { return complete_pixels(*bytes); }, start),
                                     std::make_shared<const std::vector<std::uint8_t>>(*drawing)});
}

const ui::TextureHandle* keep_live_picture(LivePreviews& live, const ui::Context& ctx,
                                           std::span<const std::uint8_t> drawing, std::string_view theme,
                                           const void* source, bool smooth) {
    // The exact size lets the composition and the copies below index the drawing unchecked.
    if (drawing.size() != kMaskBytes || !live.soil || live.soil->theme != theme) return nullptr;
    const Pixels soil = live.soil->pending.poll();
    if (!soil || soil->size() < kSoilSide * kSoilSide) return nullptr;
    CompletePicture complete;
    // A null source never joins the complete picture, even if the held preview's source is null
    // too.
    if (live.complete && live.complete->theme == theme && live.complete->source == source && source != nullptr) {
        // Until the decode is ready, `complete` stays empty and the canvas shows soil alone.
        if (Pixels pixels = live.complete->pending.poll(); pixels && pixels->size() >= kWidth * kHeight)
            complete = {std::move(pixels), live.complete->mask};
    }
    const ui::TextureOptions options = smooth ? ui::TextureOptions::linear() : ui::TextureOptions::nearest();
    LivePicture* picture = live.picture ? &*live.picture : nullptr;
    // Inputs are compared by pointer, which works because a ready Pending returns the same pixels
    // on each poll.
    if (picture && picture->texture && picture->soil == soil && picture->complete == complete.pixels &&
        picture->complete_mask == complete.mask) {
        const Region changed = changed_region(picture->shown, drawing);
        if (!changed.empty()) {
            picture->texture->set_partial(
                {changed.x0, changed.y0},
                compose_region(*soil, complete.pixels ? &complete : nullptr, drawing, changed), options);
            // Brought up to date after the patch; otherwise the next frame would find the same
            // difference and upload it again.
            std::memcpy(picture->shown.data(), drawing.data(), kMaskBytes);
        }
        return &*picture->texture;
    }
    ui::ColorImage whole =
        compose_region(*soil, complete.pixels ? &complete : nullptr, drawing, Region{0, 0, kWidth, kHeight});
    // An existing texture gets a new image instead of being replaced, so its id stays valid for
    // whoever draws it.
    if (!live.picture) live.picture.emplace();
    LivePicture& p = *live.picture;
    if (p.texture)
        p.texture->set(ui::ImageData(std::move(whole)), options);
    else
        p.texture = ctx.add_named_texture(std::string(kLiveTextureName), ui::ImageData(std::move(whole)), options);
    // Holding these shared pointers also keeps their addresses from being reused, so the pointer
    // comparison of the next frame can be relied on.
    p.soil = soil;
    p.complete = complete.pixels;
    p.complete_mask = complete.mask;
    p.shown.assign(drawing.begin(), drawing.end());
    // Points into `live.picture`, so it is valid only while that picture is kept.
    return &*p.texture;
}

}  // namespace kx::client::live
