// Decoding IMG and SPR files into RGBA, and packing sprites into atlases.
// Every offset, group and palette index is tested before use.
#include "kx/client/menu_art/sprites.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "kx/assets/asset_source.hpp"
#include "kx/assets/path.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/sprite.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/theme_sprite.hpp"

namespace kx::client::menu_art {

namespace {

using formats::Bytes;

// Turns IMG and SPR bytes into RGBA pixels and packs sprite frames into one atlas.
// decode_raw_sprite picks a decoder by kind; both decoders read 12-byte frame records and expand
// palette indices with compact_rgba, giving a RawSheet whose frames keep their own size and
// position. normalise then moves the frames into equal cells, which needs the positions of the
// whole set first. Images skip the sheet stage and go straight to an Rgba. Failures travel upwards
// as text, and the archive helpers put the entry name in front of it.
formats::ImageRecordError image_error(formats::ImageRecordError::Kind kind, std::size_t value) {
    formats::ImageRecordError error;
    error.kind = kind;
    error.value = value;
    return error;
}

// Little-endian with the sign kept: bytes FE FF give -2. The caller must make sure that both bytes
// exist.
std::int16_t read_i16(Bytes b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}
std::uint32_t read_u32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// One 12-byte frame record: word, left, top, right, bottom.
struct FrameRecord {
    // For packed sprites the top byte is a group number and the low 24 bits an offset in that
    // group; for unpacked ones the whole word is an offset into the blob. The plain decoder
    // ignores it.
    std::uint32_t word = 0;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};
FrameRecord frame_record(Bytes table, std::size_t k) {
    const std::size_t at = k * 12;
    FrameRecord r;
    r.word = read_u32(table, at);
    r.left = read_i16(table, at + 4);
    r.top = read_i16(table, at + 6);
    // Sizes are right minus left and bottom minus top, so they can be zero or negative and callers
    // must handle that. Left -5 and right 20 give 25.
    r.width = read_i16(table, at + 8) - r.left;
    r.height = read_i16(table, at + 10) - r.top;
    return r;
}

// Packed and unpacked theme sprites share the envelope and layout; only the
// way a frame finds its indices differs.
std::expected<RawSheet, std::string> decode_layout_sprite(Bytes bytes, bool packed) {
    using formats::SpriteProfile;
    const std::string refusal = packed ? "not a supported packed SPR profile" : "not a supported unpacked SPR profile";
    if (bytes.size() > kSpriteFileMaxBytes) return std::unexpected(refusal);
    static constexpr SpriteProfile kPacked[] = {SpriteProfile::Packed80, SpriteProfile::Packed16,
                                                SpriteProfile::ThemePacked32};
    static constexpr SpriteProfile kUnpacked[] = {SpriteProfile::ThemeUnpacked80, SpriteProfile::ThemeUnpacked32};
    const std::span<const SpriteProfile> profiles =
        packed ? std::span<const SpriteProfile>(kPacked) : std::span<const SpriteProfile>(kUnpacked);
    std::optional<formats::SpriteEnvelope> envelope;
    SpriteProfile profile = profiles.front();
    // The first profile that parses and leaves no bytes over wins, so the array order decides when
    // a file would fit several. The matching profile is kept because the layout and the identity
    // table depend on it.
    for (const SpriteProfile p : profiles) {
        auto parsed = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, p);
        if (parsed && parsed->second.empty()) {
            envelope = std::move(parsed->first);
            profile = p;
            break;
        }
    }
    if (!envelope) return std::unexpected(refusal);
    auto layout = formats::SpriteLayout::parse_with_profile(*envelope, profile);
    if (!layout) return std::unexpected("invalid or unsupported SPR metadata: " + formats::debug_form(layout.error()));

    std::optional<formats::SpriteDecoder> decoder;
    if (packed) {
        // Maps palette entry i to i + 1, the numbering compact_rgba expects: 0 stays free for
        // transparent and 1 stands for the first colour.
        std::vector<std::uint8_t> identity(formats::profile_palette_entries(profile));
        for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint8_t>(i + 1);
        auto made = formats::SpriteDecoder::create(*layout, identity);
        if (!made) return std::unexpected(made.error().to_string());
        decoder = std::move(*made);
    }

    RawSheet sheet;
    sheet.width = layout->box_width;
    sheet.height = layout->box_height;
    sheet.flags = layout->flags;
    for (std::size_t k = 0; k < layout->frame_count; ++k) {
        const FrameRecord r = frame_record(layout->frame_table, k);
        RawFrame frame{.rgba = {}, .x = r.left, .y = r.top, .width = 0, .height = 0};
        // A frame without area is still appended, with its position but no pixels, so that frame
        // numbers match the frame table.
        if (r.width >= 1 && r.height >= 1) {
            const std::size_t count = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
            Bytes source;
            std::size_t offset = 0;
            if (packed) {
                // 0x02000100 means group 2, offset 256. The group byte is signed, so 0x80 and
                // above turn negative and are refused before the conversion to an unsigned index.
                const auto group = static_cast<std::int8_t>(r.word >> 24);
                if (group < 0) return std::unexpected(std::string("negative group"));
                auto decoded = decoder->group(static_cast<std::size_t>(group));
                if (!decoded) return std::unexpected(decoded.error().to_string());
                source = decoded->bytes;
                offset = r.word & 0x00FF'FFFFu;
                if (offset > source.size() || count > source.size() - offset)
                    return std::unexpected(std::string("frame outside its decoded group"));
            } else {
                source = layout->blob;
                offset = r.word;
                if (offset > source.size() || count > source.size() - offset)
                    return std::unexpected(std::string("frame outside its blob"));
            }
            auto rgba = compact_rgba(source.subspan(offset, count), envelope->palette);
            if (!rgba) return std::unexpected(std::move(rgba.error()));
            frame.rgba = std::move(*rgba);
            frame.width = static_cast<std::uint32_t>(r.width);
            frame.height = static_cast<std::uint32_t>(r.height);
        }
        sheet.frames.push_back(std::move(frame));
    }
    return sheet;
}

// Frames lie back to back in one pixel run, so a cursor finds them instead of the record's word:
// frames of 4 by 3 and 2 by 2 start at 0 and 12. The loop has to visit them in table order, since
// skipping one would shift those after it.
std::expected<RawSheet, std::string> decode_plain_sprite(Bytes bytes) {
    auto parsed = formats::PlainThemeSprite::parse_prefix(bytes);
    if (!parsed)
        return std::unexpected("invalid or unsupported plain theme SPR: " + formats::debug_form(parsed.error()));
    if (!parsed->second.empty()) {
        formats::PlainThemeSpriteError error;
        error.kind = formats::PlainThemeSpriteError::Kind::TrailingBytes;
        error.value = parsed->second.size();
        return std::unexpected("invalid or unsupported plain theme SPR: " + formats::debug_form(error));
    }
    const formats::PlainThemeSprite& sprite = parsed->first;
    RawSheet sheet;
    sheet.width = static_cast<std::int16_t>(sprite.box_width);
    sheet.height = static_cast<std::int16_t>(sprite.box_height);
    sheet.flags = sprite.flags;
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < sprite.frame_count; ++k) {
        const FrameRecord r = frame_record(sprite.frame_table, k);
        // A reversed frame becomes zero-sized here and consumes no pixels, leaving the cursor
        // where it is.
        const auto w = static_cast<std::size_t>(std::max(r.width, 0));
        const auto h = static_cast<std::size_t>(std::max(r.height, 0));
        const std::size_t count = w * h;
        if (cursor > sprite.pixels.size() || count > sprite.pixels.size() - cursor)
            return std::unexpected(std::string("frame outside its blob"));
        auto rgba = compact_rgba(sprite.pixels.subspan(cursor, count), sprite.palette);
        if (!rgba) return std::unexpected(std::move(rgba.error()));
        cursor += count;
        sheet.frames.push_back(RawFrame{.rgba = std::move(*rgba),
                                        .x = r.left,
                                        .y = r.top,
                                        .width = static_cast<std::uint32_t>(w),
                                        .height = static_cast<std::uint32_t>(h)});
    }
    return sheet;
}

}  // namespace

std::optional<Rgba> Rgba::create(std::size_t width, std::size_t height, std::vector<std::uint8_t> pixels) {
    // Dividing first avoids an overflow in width * height * 4, which could otherwise wrap round to
    // the buffer's size. The second test then demands an exact fit: 2 by 2 needs 16 bytes, no more
    // and no less.
    if (height != 0 && width > pixels.size() / 4 / height) return std::nullopt;
    if (pixels.size() != width * height * 4) return std::nullopt;
    return Rgba{std::move(pixels), width, height};
}

std::expected<std::vector<std::uint8_t>, std::string> compact_rgba(std::span<const std::uint8_t> indices,
                                                                   std::span<const std::uint8_t> palette) {
    std::vector<std::uint8_t> out(indices.size() * 4, 0);
    for (std::size_t p = 0; p < indices.size(); ++p) {
        const std::uint8_t i = indices[p];
        if (i == 0) continue;
        // Index 5 reads bytes 12 to 14, so the palette needs at least 15 bytes.
        const std::size_t at = (static_cast<std::size_t>(i) - 1) * 3;
        if (at + 3 > palette.size()) return std::unexpected(fmt::format("index {} outside its palette", i));
        out[p * 4 + 0] = palette[at];
        out[p * 4 + 1] = palette[at + 1];
        out[p * 4 + 2] = palette[at + 2];
        out[p * 4 + 3] = 255;
    }
    return out;
}

// Accepts bytes that hold exactly one record. The size limit is tested before parsing, and bytes
// left after the record are an error.
std::expected<Rgba, std::string> decode_image(std::span<const std::uint8_t> bytes) {
    using formats::ImageRecordError;
    const std::string prefix = "invalid or unsupported IMG record: ";
    if (bytes.size() > kImageFileMaxBytes)
        return std::unexpected(prefix +
                               formats::debug_form(image_error(ImageRecordError::Kind::RecordTooLarge, bytes.size())));
    auto parsed = formats::ImageRecord::parse_prefix(bytes);
    if (!parsed) return std::unexpected(prefix + formats::debug_form(parsed.error()));
    if (!parsed->second.empty())
        return std::unexpected(
            prefix + formats::debug_form(image_error(ImageRecordError::Kind::TrailingBytes, parsed->second.size())));
    const formats::ImageRecord& image = parsed->first;
    const std::size_t width = image.width;
    const std::size_t height = image.height;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(width * height * 4);
    if (!image.eight_bit) {
        for (std::size_t y = 0; y < height; ++y) {
            const auto row = image.row_at(static_cast<std::uint16_t>(y));
            if (!row || row->size() < (width + 7) / 8) return std::unexpected(std::string("bad IMG bit"));
            for (std::size_t x = 0; x < width; ++x) {
                // The lowest bit comes first: x = 10 is bit 2 of byte 1. A set bit becomes opaque
                // white, a clear one transparent.
                const bool set = (((*row)[x / 8] >> (x % 8)) & 1u) != 0;
                const std::uint8_t v = set ? 255 : 0;
                pixels.insert(pixels.end(), {v, v, v, v});
            }
        }
    } else {
        if (!image.palette)
            return std::unexpected(std::string("8-bit IMG without an embedded palette needs the global palette"));
        for (std::size_t y = 0; y < height; ++y) {
            const auto row = image.row_at(static_cast<std::uint16_t>(y));
            if (!row || row->size() < width) return std::unexpected(std::string("bad IMG row"));
            auto rgba = compact_rgba(row->first(width), *image.palette);
            if (!rgba) return std::unexpected(std::move(rgba.error()));
            pixels.insert(pixels.end(), rgba->begin(), rgba->end());
        }
    }
    auto made = Rgba::create(width, height, std::move(pixels));
    if (!made) return std::unexpected(std::string("IMG size"));
    return std::move(*made);
}

// Any kind other than the two named here is read as an unpacked sprite, so a new kind needs its
// own line.
std::expected<RawSheet, std::string> decode_raw_sprite(std::span<const std::uint8_t> bytes, std::uint8_t kind) {
    if (kind == kPackedSprite) return decode_layout_sprite(bytes, true);
    if (kind == kPlainThemeSprite) return decode_plain_sprite(bytes);
    return decode_layout_sprite(bytes, false);
}

std::expected<Sheet, std::string> decode_sprite(std::span<const std::uint8_t> bytes, std::uint8_t kind) {
    auto raw = decode_raw_sprite(bytes, kind);
    if (!raw) return std::unexpected(std::move(raw.error()));
    return raw->normalise();
}

// Works in two passes: the first finds the box around the frames that have area, the second copies
// frames into cells of that size. Because the cells share one origin, frames keep their relative
// positions and an animation does not jitter.
std::expected<Sheet, std::string> RawSheet::normalise() const {
    const auto drawable = [](const RawFrame& f) { return f.width != 0 && f.height != 0; };
    bool any = false;
    std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (const RawFrame& f : frames) {
        if (!drawable(f)) continue;
        // Widening first keeps a negative x correct when the unsigned width is added: -5 and 20
        // give 15.
        const std::int64_t right = std::int64_t{f.x} + f.width;
        const std::int64_t bottom = std::int64_t{f.y} + f.height;
        // The first drawable frame sets the box, since starting from 0 would wrongly pull the
        // origin into it.
        if (!any) {
            min_x = f.x, min_y = f.y, max_x = right, max_y = bottom;
            any = true;
        } else {
            min_x = std::min<std::int64_t>(min_x, f.x);
            min_y = std::min<std::int64_t>(min_y, f.y);
            max_x = std::max(max_x, right);
            max_y = std::max(max_y, bottom);
        }
    }
    // Past this point at least one frame exists, so count is 1 or more and the bounds of the clamp
    // below are in order.
    if (!any) return std::unexpected(std::string("no drawable frames"));
    Sheet sheet;
    sheet.cell_width = static_cast<std::uint32_t>(max_x - min_x);
    sheet.cell_height = static_cast<std::uint32_t>(max_y - min_y);
    const auto count = static_cast<std::uint32_t>(frames.size());
    // As many cells side by side as kAtlasMaxWidth holds, but at least one even when a single cell
    // is wider, and no more than there are frames.
    sheet.columns = std::clamp<std::uint32_t>(kAtlasMaxWidth / std::max<std::uint32_t>(sheet.cell_width, 1), 1, count);
    const std::uint32_t rows = (count + sheet.columns - 1) / sheet.columns;
    sheet.atlas_width = std::size_t{sheet.columns} * sheet.cell_width;
    sheet.atlas_height = std::size_t{rows} * sheet.cell_height;
    // Tests the area by division so that the product cannot overflow, and does so before the
    // allocation it guards.
    if (sheet.atlas_height != 0 && sheet.atlas_width > kAtlasMaxPixels / sheet.atlas_height)
        return std::unexpected(fmt::format("atlas size: {} x {} pixels is above the {}-pixel limit", sheet.atlas_width,
                                           sheet.atlas_height, kAtlasMaxPixels));
    // Within the limit the allocation can still fail on a small machine: the
    // sprite is refused like any other, the loader goes on.
    try {
        sheet.pixels.assign(sheet.atlas_width * sheet.atlas_height * 4, 0);
    } catch (const std::bad_alloc&) {
        return std::unexpected(
            fmt::format("atlas size: no memory for {} x {} pixels", sheet.atlas_width, sheet.atlas_height));
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const RawFrame& f = frames[k];
        // Offsets are inside the cell: with min_x -5 a frame at x 3 gets ox 8. The clamp to 0
        // matters for frames without area, which did not take part in the box and may lie left of
        // it or above it.
        const auto ox = static_cast<std::uint32_t>(std::max<std::int64_t>(f.x - min_x, 0));
        const auto oy = static_cast<std::uint32_t>(std::max<std::int64_t>(f.y - min_y, 0));
        // Cells fill row by row: with 4 columns, frame 6 goes to column 2 of row 1, counting from
        // 0.
        const std::size_t cell_x = std::size_t{k % sheet.columns} * sheet.cell_width + ox;
        const std::size_t cell_y = std::size_t{k / sheet.columns} * sheet.cell_height + oy;
        const std::size_t row_bytes = std::size_t{f.width} * 4;
        // A frame's rows are copied only when it has every pixel it declares
        // and they fit inside its cell; a frame with no pixels (no width or
        // no height) has nothing to copy, and its empty buffer no address.
        const bool fits = f.rgba.size() == row_bytes * f.height && ox + f.width <= sheet.cell_width &&
                          oy + f.height <= sheet.cell_height;
        if (f.height != 0 && row_bytes != 0 && fits) {
            for (std::uint32_t r = 0; r < f.height; ++r)
                std::memcpy(sheet.pixels.data() + ((cell_y + r) * sheet.atlas_width + cell_x) * 4,
                            f.rgba.data() + r * row_bytes, row_bytes);
        }
        // Recorded even when nothing was copied, so that frame k of the sheet is still frame k of
        // the raw sheet.
        sheet.frames.push_back({ox, oy, f.width, f.height});
    }
    if (sheet.pixels.size() != sheet.atlas_width * sheet.atlas_height * 4)
        return std::unexpected(std::string("atlas size"));
    // The middle of the sprite's box in cell coordinates: a width of 60 and min_x -5 give 35.
    sheet.anchor = {static_cast<std::int32_t>(width / 2 - min_x), static_cast<std::int32_t>(height / 2 - min_y)};
    sheet.ping_pong = (flags & 0x0002u) != 0;
    return sheet;
}

std::expected<std::vector<std::uint8_t>, std::string> read_original_file(const assets::AssetSource& source,
                                                                         std::string_view path) {
    auto parsed = assets::AssetPath::parse(path);
    if (!parsed) return std::unexpected(assets::to_string(parsed.error()));
    // Reads by the parsed path's text, not by the caller's string; a path that does not parse is
    // refused before the source is asked.
    auto read = source.read(parsed->text());
    if (!read) return std::unexpected(assets::to_string(read.error()));
    return std::move(read->bytes);
}

std::expected<Rgba, std::string> archive_image(const formats::Directory& archive, std::string_view name) {
    const auto entry = archive.get(name);
    if (!entry) return std::unexpected(std::string(name) + " not found");
    auto image = decode_image(entry->payload);
    // The name and colon in front are a fixed form: the theme loader strips exactly this prefix
    // when it records damage.
    if (!image) return std::unexpected(fmt::format("{}: {}", name, image.error()));
    return std::move(*image);
}

std::expected<Sheet, std::string> archive_sprite(const formats::Directory& archive, std::string_view name,
                                                 std::uint8_t kind) {
    const auto entry = archive.get(name);
    if (!entry) return std::unexpected(std::string(name) + " not found");
    auto sheet = decode_sprite(entry->payload, kind);
    // Same error forms as archive_image: a missing entry has no colon after its name, a failed
    // decode has one.
    if (!sheet) return std::unexpected(fmt::format("{}: {}", name, sheet.error()));
    return std::move(*sheet);
}

}  // namespace kx::client::menu_art
