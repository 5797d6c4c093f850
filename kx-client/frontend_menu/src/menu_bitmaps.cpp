// The profiles of the frontend's bitmaps and icons and their decoding.
#include "kx/client/frontend_menu/menu_bitmaps.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "kx/base/expected.hpp"

namespace kx::client::frontend_menu {
namespace {

constexpr std::string_view kMenuPalette = "Menu bitmap palette exceeds 256 colors.";
constexpr std::string_view kResultsPalette = "Results bitmap palette exceeds256 colours.";
constexpr std::string_view kResultsLength = "Results bitmap contains truncated or trailing indexed-DIB bytes.";
constexpr std::string_view kStatisticsEnvelope = "Original statistics background has an unsupported DIB envelope.";
constexpr std::string_view kMissionFailureEnvelope =
    "Original mission failure background has an unsupported DIB envelope.";
constexpr std::string_view kFacesEnvelope = "Original Missions button faces have an unsupported group envelope.";
constexpr std::string_view kFacesOrder = "Original Missions button faces are incomplete, duplicate or reordered.";
constexpr std::string_view kFaceProfile = "Original Missions button face has an unsupported indexed profile.";
constexpr std::string_view kIconDib = "Frontend icon requires an uncompressed indexed40-byte DIB.";
constexpr std::string_view kIconDimensions = "Frontend icon dimensions or indexed depth are unsupported.";
constexpr std::string_view kIconPalette = "Frontend icon palette is incomplete.";
constexpr std::string_view kIconLength = "Frontend icon has truncated/trailing pixels, mask or image length.";
constexpr std::string_view kIconFace = "Frontend icon does not match its selected colour face.";
constexpr std::string_view kIconXor = "Frontend icon uses unsupported destination-XOR pixels.";
constexpr std::string_view kIconXorColour = "Frontend icon transparent index uses destination-XOR colour.";
constexpr std::string_view kStrip = "Setup team icons require their complete160x16 indexed strip.";
// Compared with the colour that decode_indexed builds with red in the high byte; setup_strip
// passes it as its transparent key.
constexpr std::uint32_t kMagenta = 0xFF00FF;

// Rows are padded to whole 32-bit words. A width of 321 at 8 bits gives (2568 + 31) / 32 = 81
// words, or 324 bytes; 160 at 4 bits gives 20 words, or 80 bytes.
std::size_t row_stride(std::uint32_t width, std::uint32_t bits) { return ((std::size_t{width} * bits + 31) / 32) * 4; }

// One field of the information header and the values its profile allows.
struct FieldRule {
    std::size_t offset = 0;
    bool wide = true;  // 32 bits, else 16
    std::function<bool(std::uint32_t)> allowed;
};

// Compares the header's fields in order: a field beyond the body is
// truncation, the first wrong value the profile's own text.
[[nodiscard]] std::expected<void, std::string> check_fields(Bytes body, std::initializer_list<FieldRule> rules,
                                                            std::string_view profile) {
    if (body.size() < 4) return fail(kTruncatedText);
    for (const FieldRule& rule : rules) {
        std::uint32_t value = 0;
        if (rule.wide) {
            KX_FRONTEND_TAKE(field, read_u32(body, rule.offset));
            value = *field;
        } else {
            // The 16-bit field is widened, so one predicate type serves both field sizes.
            KX_FRONTEND_TAKE(field, read_u16(body, rule.offset));
            value = *field;
        }
        if (!rule.allowed(value)) return fail(profile);
    }
    return {};
}

// The expected value is captured by copy, so the rule does not depend on the caller's variable.
std::function<bool(std::uint32_t)> equals(std::uint32_t expected) {
    return [expected](std::uint32_t v) { return v == expected; };
}

// Width and height are narrowed to 16 bits here; the callers pass 16-bit parameters or small
// constants, so nothing is cut off.
MenuImage image_of(std::uint16_t id, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    return {std::move(pixels), id, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
}

}  // namespace

// Turns a 4- or 8-bit picture into RGBA rows from top to bottom, whichever way they are stored. It
// returns nothing when the pixel data is too short or a pixel has no palette colour, so a partial
// picture never gets out.
std::optional<std::vector<std::uint8_t>> decode_indexed(Bytes palette, Bytes pixels, const IndexedLayout& layout) {
    const std::size_t stride = row_stride(layout.width, layout.bits);
    // Each index's colour is made once, not once a pixel (a menu picture is
    // a third of a million pixels); an index past the palette has none.
    std::uint8_t colours[256][4] = {};
    bool present[256] = {};
    // A palette entry is four bytes: blue, green, red and one unused. An incomplete last entry is
    // dropped by the division, and entries past 256 are ignored.
    const std::size_t entries = std::min<std::size_t>(palette.size() / 4, 256);
    for (std::size_t index = 0; index < entries; ++index) {
        const std::uint8_t blue = palette[index * 4], green = palette[index * 4 + 1], red = palette[index * 4 + 2];
        const std::uint32_t colour = blue + 256u * green + 65'536u * red;
        // The key clears the alpha alone; the red, green and blue values stay in the output.
        // Without a key, palette colours are opaque.
        const std::uint8_t alpha = (layout.key && *layout.key == colour) ? 0 : 255;
        colours[index][0] = red;
        colours[index][1] = green;
        colours[index][2] = blue;
        colours[index][3] = alpha;
        present[index] = true;
    }
    // A row is written whole and refused after, when it used an index
    // without a colour: one test a row, not one a pixel.
    std::vector<std::uint8_t> out(std::size_t{layout.width} * layout.height * 4);
    std::uint8_t* o = out.data();
    for (std::uint32_t r = 0; r < layout.height; ++r) {
        // Bottom-up storage puts the last row first: with a height of 16, output row 0 comes from
        // stored row 15.
        const std::size_t stored = layout.top_down ? r : layout.height - 1 - r;
        // The whole stride must be there, including the padding that is never read as pixels.
        if ((stored + 1) * stride > pixels.size()) return std::nullopt;
        const std::uint8_t* row = pixels.data() + stored * stride;
        bool missing = false;
        // Depths other than 8 are read as 4 bits in the other branch, so callers must have settled
        // the depth beforehand.
        if (layout.bits == 8) {
            for (std::uint32_t x = 0; x < layout.width; ++x, o += 4) {
                missing |= !present[row[x]];
                std::memcpy(o, colours[row[x]], 4);
            }
        } else {
            for (std::uint32_t x = 0; x < layout.width; ++x, o += 4) {
                // The left pixel of a pair sits in the high half of the byte: 0xA3 gives index 10
                // for x = 0 and index 3 for x = 1.
                const std::uint8_t index = static_cast<std::uint8_t>((row[x / 2] >> (4 * (1 - x % 2))) & 0x0F);
                missing |= !present[index];
                std::memcpy(o, colours[index], 4);
            }
        }
        if (missing) return std::nullopt;
    }
    return out;
}

// The common decoder for 8-bit pictures. It accepts rows stored in either direction and does not
// look at bytes after the pixels; callers that need an exact length or one direction check that
// first.
[[nodiscard]] std::expected<MenuImage, std::string> menu_bitmap(std::uint16_t id, std::uint16_t width,
                                                                std::uint16_t height, Bytes body) {
    const std::string profile = fmt::format("Menu bitmap {} does not match its observed indexed DIB profile.", id);
    const auto magnitude = [height](std::uint32_t stored) {
        // The 64-bit type matters for the lowest 32-bit value, whose negation would not fit in 32
        // bits. A stored 0xFFFFFE98 is -360 and so matches a height of 360.
        const std::int64_t signed_height = static_cast<std::int32_t>(stored);
        return (signed_height < 0 ? -signed_height : signed_height) == height;
    };
    KX_TRY(check_fields(body,
                        {{0, true, equals(40)},
                         {4, true, equals(width)},
                         {8, true, magnitude},
                         {12, false, equals(1)},
                         {14, false, equals(8)},
                         {16, true, equals(0)}},
                        profile));
    // A negative height marks rows stored from the top down. The field was already read by
    // check_fields, so it is known to be there.
    const bool top_down = static_cast<std::int32_t>(*read_u32(body, 8)) < 0;
    KX_FRONTEND_TAKE(used, read_u32(body, 32));
    if (*used > 256) return fail(kMenuPalette);
    // A count of 0 stands for the full 256 colours. The pixels begin after the palette, so this
    // also fixes their offset.
    const std::size_t colours = *used == 0 ? 256 : *used;
    auto palette = take_bytes(body, 40, colours * 4);
    if (!palette) return std::unexpected(std::move(palette.error()));
    auto pixels = take_bytes(body, 40 + colours * 4, row_stride(width, 8) * height);
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    auto rgba = decode_indexed(*palette, *pixels, {width, height, 8, top_down, std::nullopt});
    if (!rgba) return fail(kTruncatedText);
    return image_of(id, width, height, std::move(*rgba));
}

// Adds an exact length check to menu_bitmap, which leaves the remaining header fields to that
// function.
[[nodiscard]] std::expected<MenuImage, std::string> results_bitmap(std::uint16_t id, std::uint16_t width,
                                                                   std::uint16_t height, Bytes body) {
    // The colour count occupies bytes 32 to 35, so 36 bytes suffice for the direct read below.
    if (body.size() < 36) return fail(kTruncatedText);
    const std::uint32_t used = *read_u32(body, 32);
    // Tested before the palette size is computed, so an absurd count is reported as a palette
    // error and not as a wrong length.
    if (used > 256) return fail(kResultsPalette);
    const std::size_t palette = used == 0 ? 1'024 : std::size_t{used} * 4;
    if (body.size() != 40 + palette + row_stride(width, 8) * height) return fail(kResultsLength);
    return menu_bitmap(id, width, height, body);
}

// Takes pictures of depth 4 or 8 with an exact length. The depth comes from the caller, and a
// value other than 8 ends in the 4-bit decoder.
[[nodiscard]] std::expected<MenuImage, std::string> multiplayer_bitmap(std::uint16_t id, std::uint16_t width,
                                                                       std::uint16_t height, std::uint16_t depth,
                                                                       Bytes body) {
    const std::string profile =
        fmt::format("Multiplayer bitmap {} does not match its selected bottom-up indexed DIB profile.", id);
    KX_TRY(check_fields(body,
                        {{0, true, equals(40)},
                         {4, true, equals(width)},
                         {8, true, equals(height)},
                         {12, false, equals(1)},
                         {14, false, equals(depth)},
                         {16, true, equals(0)}},
                        profile));
    KX_FRONTEND_TAKE(image_size, read_u32(body, 20));
    KX_FRONTEND_TAKE(used, read_u32(body, 32));
    // 16 colours at depth 4, 256 at depth 8; a stored count of 0 means this full number.
    const std::uint32_t full = 1u << depth;
    if (*used > full) return fail(fmt::format("Multiplayer bitmap {} palette exceeds its depth.", id));
    const std::size_t colours = *used == 0 ? full : *used;
    const std::size_t pixel_bytes = row_stride(width, depth) * height;
    // The image size field may be 0, but if it is set it must match the padded rows exactly. The
    // length test also makes the unchecked subspans of the 4-bit path possible.
    if (body.size() != 40 + colours * 4 + pixel_bytes || (*image_size != 0 && *image_size != pixel_bytes))
        return fail(fmt::format("Multiplayer bitmap {} contains truncated or trailing indexed-DIB bytes.", id));
    if (depth == 8) return menu_bitmap(id, width, height, body);
    auto rgba = decode_indexed(body.subspan(40, colours * 4), body.subspan(40 + colours * 4),
                               {width, height, 4, false, std::nullopt});
    if (!rgba) return fail(fmt::format("Multiplayer bitmap {} indexes outside its palette.", id));
    return image_of(id, width, height, std::move(*rgba));
}

// Previews share one height and a full 256-colour palette; menu_bitmap then checks the header
// fields not compared here, and its error is passed on with the preview's number in front.
[[nodiscard]] std::expected<MenuImage, std::string> video_preview(std::uint16_t id, Bytes body) {
    if (std::ranges::find(kVideoPreviewIds, id) == kVideoPreviewIds.end())
        return fail(fmt::format("Unsupported original video preview resource {}.", id));
    // Preview 283 is one pixel wider than the others, which pads its rows from 321 to 324 bytes.
    // Its body is therefore 1064 + 324 * 240 = 78824 bytes, against 77864 for a width of 320.
    const std::uint16_t width = id == 283 ? 321 : 320;
    const std::size_t pixel_bytes = std::size_t{id == 283 ? 324u : 320u} * 240;
    // 1064 is the 40-byte header plus 256 palette entries of 4 bytes. The length is compared
    // first, so the header reads after it stay inside the body.
    if (body.size() != 1'064 + pixel_bytes || *read_u32(body, 8) != 240 || *read_u32(body, 20) != pixel_bytes ||
        *read_u32(body, 32) != 0)
        return fail(
            fmt::format("Original video preview {} does not match its complete bottom-up 256-colour DIB profile.", id));
    auto image = menu_bitmap(id, width, 240, body);
    if (!image) return std::unexpected(fmt::format("Original video preview {}: {}", id, image.error()));
    return image;
}

[[nodiscard]] std::expected<MenuImage, std::string> statistics_background_profile(Bytes body) {
    // 630 pixels pad to a 632-byte row, so the size is 1064 + 632 * 360 = 228584. It has to be
    // compared before the depth is read.
    if (body.size() != 228'584 || *read_u16(body, 14) != 8) return fail(kStatisticsEnvelope);
    return menu_bitmap(231, 630, 360, body);
}

[[nodiscard]] std::expected<MenuImage, std::string> mission_failure_background_profile(Bytes body) {
    // A 366-pixel row takes 368 bytes, which makes 1064 + 368 * 317 = 117720.
    if (body.size() != 117'720 || *read_u16(body, 14) != 8) return fail(kMissionFailureEnvelope);
    // Both counts mean a full palette, so the header, palette and pixels fill the fixed size
    // exactly.
    if (const std::uint32_t used = *read_u32(body, 32); used != 0 && used != 256) return fail(kMissionFailureEnvelope);
    return menu_bitmap(290, 366, 317, body);
}

// Splits a group of two equal records and decodes both; an error in either one refuses the pair.
[[nodiscard]] std::expected<std::array<MenuImage, 2>, std::string> missions_button_faces_profile(Bytes group) {
    if (group.size() != 14'812) return fail(kFacesEnvelope);
    std::array<MenuImage, 2> faces;
    const std::array<std::uint16_t, 2> ids{238, 239};
    for (std::size_t k = 0; k < 2; ++k) {
        // A record is a 16-bit ID, a 32-bit length and a 7400-byte bitmap, 7406 bytes together.
        // The bitmap is 1064 + 72 * 88, since 70 pixels pad to 72. The group length checked above
        // covers both records.
        const std::size_t member = k * 7'406;
        if (*read_u16(group, member) != ids[k] || *read_u32(group, member + 2) != 7'400) return fail(kFacesOrder);
        const Bytes bitmap = group.subspan(member + 6, 7'400);
        const std::uint32_t used = *read_u32(bitmap, 32);
        // menu_bitmap would also take a height of -88, so the positive value is demanded here to
        // keep the rows bottom-up.
        if (*read_u32(bitmap, 8) != 88 || (used != 0 && used != 256)) return fail(kFaceProfile);
        auto face = menu_bitmap(ids[k], 70, 88, bitmap);
        if (!face) return std::unexpected(std::move(face.error()));
        faces[k] = std::move(*face);
    }
    return faces;
}

// Checks an icon's whole layout and returns its measurements. Success means the length is exact,
// and icon_face cuts out its palette, colours and mask on the strength of that.
[[nodiscard]] std::expected<IconHeader, std::string> icon_header(Bytes icon) {
    KX_TRY(check_fields(icon, {{0, true, equals(40)}, {12, false, equals(1)}, {16, true, equals(0)}}, kIconDib));
    KX_FRONTEND_TAKE(width, read_u32(icon, 4));
    KX_FRONTEND_TAKE(height_field, read_u32(icon, 8));
    KX_FRONTEND_TAKE(bits, read_u16(icon, 14));
    // The height field counts the colour rows and the mask rows together, so it must be even and a
    // 32-pixel icon stores 64. A negative height reads as a huge unsigned value and fails the
    // upper limit.
    if (*width < 1 || *width > 32 || *height_field % 2 != 0 || *height_field < 2 || *height_field > 64 ||
        (*bits != 1 && *bits != 4))
        return fail(kIconDimensions);
    KX_FRONTEND_TAKE(image_size, read_u32(icon, 20));
    KX_FRONTEND_TAKE(used, read_u32(icon, 32));
    const std::uint32_t palette = 1u << *bits;
    if (*used != 0 && *used != palette) return fail(kIconPalette);
    const std::uint32_t height = *height_field / 2;
    const std::size_t colour_stride = row_stride(*width, *bits);
    const std::size_t mask_stride = row_stride(*width, 1);
    // A 32 x 32 icon at 4 bits has 16-byte colour rows and 4-byte mask rows: 40 + 64 + 20 * 32 =
    // 744 bytes. The image size field must cover the colour rows alone, 512 here, and 0 is not
    // accepted.
    if (icon.size() != 40 + 4 * std::size_t{palette} + (colour_stride + mask_stride) * height ||
        *image_size != colour_stride * height)
        return fail(kIconLength);
    return IconHeader{*width, height, *bits, palette};
}

// Combines the colour rows and the mask into RGBA. It does not use decode_indexed, because
// transparency comes from the mask and not from a key colour.
[[nodiscard]] std::expected<MenuImage, std::string> icon_face(std::uint16_t group, std::uint16_t width,
                                                              std::uint16_t height, Bytes icon) {
    auto header = icon_header(icon);
    if (!header) return std::unexpected(std::move(header.error()));
    if (header->width != width || header->height != height || header->bits != 4) return fail(kIconFace);
    // With the depth fixed at 4, the palette is 16 entries of 4 bytes, so the colours start at 104
    // and the mask follows them.
    const Bytes palette = icon.subspan(40, 64);
    const std::size_t colour_stride = row_stride(width, 4);
    const std::size_t mask_stride = row_stride(width, 1);
    const Bytes colour = icon.subspan(104, colour_stride * height);
    const Bytes mask = icon.subspan(104 + colour_stride * height, mask_stride * height);
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
    std::size_t o = 0;
    for (std::uint32_t r = 0; r < height; ++r) {
        const std::size_t stored = height - 1 - r;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t byte = colour[stored * colour_stride + x / 2];
            const std::size_t index = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
            // The leftmost pixel is the highest bit of a mask byte: x = 10 reads byte 1, shifted
            // right by 5.
            const bool masked = (mask[stored * mask_stride + x / 8] >> (7 - x % 8)) & 1;
            if (masked) {
                // A set mask bit keeps the background and combines the colour with it by XOR.
                // Black leaves the background alone, which is plain transparency; another colour
                // would change it, and RGBA cannot express that. So both the index and its palette
                // entry must be zero.
                if (index != 0) return fail(kIconXor);
                if (palette[0] != 0 || palette[1] != 0 || palette[2] != 0) return fail(kIconXorColour);
                // The output starts out as zeros, so stepping over the pixel is enough.
                o += 4;  // transparent black
                continue;
            }
            out[o++] = palette[index * 4 + 2];
            out[o++] = palette[index * 4 + 1];
            out[o++] = palette[index * 4];
            out[o++] = 255;
        }
    }
    return image_of(group, width, height, std::move(out));
}

[[nodiscard]] std::expected<MenuImage, std::string> setup_strip(Bytes strip) {
    // The length, 40 + 64 + 80 * 16 = 1384, is tested first, and the header reads and subspans
    // rely on it. The height must be positive, which matches the bottom-up layout given to the
    // decoder.
    if (strip.size() != 1'384 || *read_u32(strip, 0) != 40 || *read_u32(strip, 4) != 160 || *read_u32(strip, 8) != 16 ||
        *read_u16(strip, 12) != 1 || *read_u16(strip, 14) != 4 || *read_u32(strip, 16) != 0 ||
        *read_u32(strip, 20) != 1'280)
        return fail(kStrip);
    if (const std::uint32_t used = *read_u32(strip, 32); used != 0 && used != 16) return fail(kStrip);
    // Pixels in the key colour keep their red and blue but get alpha 0, so whatever draws the
    // strip has to respect alpha.
    auto rgba = decode_indexed(strip.subspan(40, 64), strip.subspan(104, 1'280), {160, 16, 4, false, kMagenta});
    if (!rgba) return fail(kStrip);
    return image_of(244, 160, 16, std::move(*rgba));
}

}  // namespace kx::client::frontend_menu
