// Plain theme sprites: compact columns take the sprite's own palette, tail
// columns the sidecar's global colours.
#include "kx/client/hotseat_match/presentation/plain_layers.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/palette_group.hpp"
#include "kx/formats/palette.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/theme_sprite.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Turns palette indices into RGBA. The buffer starts as zeros, so index 0 is simply skipped and
// stays fully transparent, while every other index gets alpha 255. One colour that can't be
// resolved fails the whole frame.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> colour_plain_frame(
    std::span<const std::uint8_t> indices, std::size_t width, formats::Bytes palette, const PaletteSidecar* sidecar) {
    // Rounds the width down to a multiple of four. A frame 10 wide has compact columns 0 to 7 and
    // tail columns 8 and 9; a frame 3 wide is all tail.
    const std::size_t compact = width & ~std::size_t{3};
    std::vector<std::uint8_t> rgba(indices.size() * 4, 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t c = indices[i];
        if (c == 0) continue;
        std::uint8_t* out = rgba.data() + 4 * i;
        // The width is not zero here, because the caller skips frames without pixels.
        if (i % width < compact) {
            // Index 0 has no palette entry, so colour c sits at bytes 3(c - 1) to 3c - 1. A
            // palette of 30 bytes therefore serves colours 1 to 10 and refuses 11.
            if (palette.size() < 3u * c) return fail("Selected plain frame has an invalid compact color.");
            out[0] = palette[3u * (c - 1)], out[1] = palette[3u * (c - 1) + 1], out[2] = palette[3u * (c - 1) + 2];
        } else {
            // A sprite with tail pixels other than index 0 can't be coloured without a sidecar,
            // whereas one whose width is a multiple of four can.
            if (!sidecar || !sidecar->globals[c])
                return fail("Selected plain frame has an unresolved global tail color.");
            const Rgb g = *sidecar->globals[c];
            out[0] = g.red, out[1] = g.green, out[2] = g.blue;
        }
        out[3] = 255;
    }
    return rgba;
}

// Needs frame.rgba to be filled already, since both steps read it. The frame's own fields are set
// only after both steps succeed.
[[nodiscard]] std::expected<void, std::string> add_palette_image(plain::PlainFrame& frame,
                                                                 std::span<const std::uint8_t> indices,
                                                                 std::span<const std::uint8_t> mapping) {
    auto classes = environment::build_palette_group(indices, frame.width, mapping, frame.rgba, kPlainFrameMaxPixels);
    if (!classes) return std::unexpected(std::move(classes.error()));
    auto image = environment::palette_image(frame.width, frame.height, frame.rgba, *classes);
    if (!image) return std::unexpected(std::move(image.error()));
    frame.palette_image = std::move(*image);
    frame.classes = std::move(*classes);
    return {};
}

}  // namespace

// Returns the frames in the order of the sprite's frame table. The first bad frame fails the whole
// layer, so no partial list comes back.
std::expected<std::vector<plain::PlainFrame>, std::string> plain_theme_layer(std::span<const std::uint8_t> bytes,
                                                                             const PaletteSidecar* sidecar,
                                                                             std::uint32_t group) {
    const auto parsed = formats::PlainThemeSprite::parse_prefix(bytes);
    if (!parsed) return fail(parsed.error().to_string());
    const formats::PlainThemeSprite& sprite = parsed->first;
    if (sprite.frame_count == 0) return fail("Selected plain theme has no frames.");

    std::vector<std::uint8_t> mapping;
    // Without a sidecar the mapping stays empty, and the frames get RGBA pixels but no palette
    // image or classes.
    if (sidecar) {
        auto mapped = environment::apply_palette_transform(*sidecar, group, sprite.palette);
        if (!mapped) return std::unexpected(std::move(mapped.error()));
        // A mapping of 256 entries or more is refused before any frame is coloured, using the text
        // of the remap error.
        if (mapped->size() >= 256) {
            formats::PaletteRemapError e;
            e.entries = mapped->size();
            return fail(e.to_string());
        }
        mapping = std::move(*mapped);
    }

    std::vector<plain::PlainFrame> frames;
    std::uint64_t offset = 0, total = 0;
    for (std::size_t k = 0; k < sprite.frame_count; ++k) {
        const auto d = formats::read_frame_descriptor(sprite.frame_table, k);
        // Widened to 64 bits before subtracting, so that odd edge values show up as a negative or
        // oversized extent in the test below.
        const std::int64_t w = std::int64_t{d.right} - d.left, h = std::int64_t{d.bottom} - d.top;
        if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF)
            return fail(fmt::format("invalid or unsupported plain theme SPR: frame {} has a negative extent", k));
        const auto count = static_cast<std::uint64_t>(w * h);
        // Counts four RGBA bytes per pixel over all frames so far, and is tested before this
        // frame's buffer is allocated. A frame of 100 by 50 adds 20000.
        total += 4 * count;
        if (total > kPlainLayerMaxBytes) return fail("Selected plain frames exceed the bounded scene cache.");
        // The reader ties the pixel data to the frame table; a record that
        // does not is refused here rather than read past its end.
        if (offset + count > sprite.pixels.size())
            return fail(
                fmt::format("invalid or unsupported plain theme SPR: frame {} runs past the sprite's pixel data", k));
        // Frames lie back to back in the pixel data, so each one starts where the counts of the
        // earlier ones end.
        const auto indices = sprite.pixels.subspan(offset, count);
        offset += count;

        plain::PlainFrame frame;
        frame.width = static_cast<std::uint16_t>(w);
        frame.height = static_cast<std::uint16_t>(h);
        // Measures from the frame's left edge to the middle of the sprite's box: a box 64 wide
        // with left at 10 gives 22.
        frame.offset_x = sprite.box_width / 2 - d.left;
        frame.offset_y = sprite.box_height / 2 - d.top;
        // A frame with no area is still appended below, so that list positions keep matching the
        // frame table.
        if (count != 0) {
            auto rgba = colour_plain_frame(indices, static_cast<std::size_t>(w), sprite.palette, sidecar);
            if (!rgba) return std::unexpected(std::move(rgba.error()));
            frame.rgba = std::move(*rgba);
            if (sidecar)
                if (auto ok = add_palette_image(frame, indices, mapping); !ok) return std::unexpected(ok.error());
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace kx::client::hotseat_match::presentation
