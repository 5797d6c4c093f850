// The resource preview of IMG, LND and DIR files.
#include "kx/client/terrain_generation/preview.hpp"

#include <cstring>
#include <new>

#include <kx/base/huge_pages.hpp>
#include <kx/formats/identify.hpp>

#include "kx/client/preview/sprite_preview.hpp"

namespace kx::client::preview {
namespace {

using Kind = PreviewError::Kind;

// Decodes a resource held in memory into a description and, where the format allows it, an RGBA
// picture, or into an error whose text is built later from its kind and numbers. The bytes are
// first measured, then routed by their leading magic: an archive is listed and may have one entry
// decoded, while other input goes straight to the single-resource path. One-bit images are
// expanded through a table of ready-made pixels, which callers may supply in their own colours.
// Eight-bit images and sprites are handed to their own decoders.
std::unexpected<PreviewError> fail(Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::string inner = {}) {
    PreviewError e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    e.inner = std::move(inner);
    return std::unexpected(std::move(e));
}

constexpr std::string_view kMonoCaption =
    "Stored mono bits: 0 = black, 1 = white; opaque diagnostic colors, stored row order. Game colors, screen "
    "orientation and collision roles remain unverified.";

// The size test comes first, so input shorter than four bytes is simply no match. The array type
// admits three letters plus the terminating zero, which is not compared; the fourth byte must be
// 0x1A.
bool has_magic(formats::Bytes bytes, const char (&magic)[4]) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 3) == 0 && bytes[3] == 0x1A;
}

std::string_view kind_name(formats::FileKind kind) {
    switch (kind) {
        case formats::FileKind::Dir: return "Directory";
        case formats::FileKind::Stat: return "Statistics";
        default: return formats::to_string(kind);
    }
}

// The table is built on the first call and shared by reference afterwards; C++ makes that first
// initialisation safe when threads race for it.
const MonoRowExpansion& diagnostic_mono_colours() {
    static const MonoRowExpansion grey = mono_row_expansion({0, 0, 0, 255}, {255, 255, 255, 255});
    return grey;
}

// Describes the image first, then adds a picture if its depth is supported. ordinals is passed on
// as the number of selectable images, 0 for a plain IMG and 4 for an LND, and mono matters to
// one-bit images only.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> image_preview(const formats::ImageRecord& record,
                                                                         std::string label, std::uint32_t ordinals,
                                                                         const MonoRowExpansion& mono) {
    const std::uint32_t bits = record.eight_bit ? 8 : 1;
    const char* note = !record.eight_bit ? "Diagnostic mono view uses stored row order. Game colors, screen "
                                           "orientation and collision roles remain unverified."
                       : record.depth_field == 0x8008
                           ? "Indexed preview uses supplied palette colors and the supported zero-skip draw profile. "
                             "Live game palette state remains separate."
                           : "This indexed profile has no supported supplied-palette preview; stored pixels remain "
                             "metadata only.";
    ResourcePreview out;
    out.image_ordinals = ordinals;
    try {
        out.description.reserve(1024);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, 1024);
    }
    out.description =
        fmt::format("{}: {} × {}, {}-bit stored data, {} packed bytes per row; compact palette {} ({} entries). {}",
                    label, record.width, record.height, bits, record.row_bytes, record.palette ? "present" : "absent",
                    record.palette ? record.palette_count : 0, note);
    if (record.eight_bit) {
        // An indexed image with another depth field is not an error: the caller gets the
        // description and no picture.
        if (record.depth_field != 0x8008) return out;
        auto indexed = indexed_preview::decode_indexed_preview(record);
        if (!indexed) return fail(Kind::Indexed, 0, 0, indexed.error().to_string());
        out.picture =
            Picture{std::move(indexed->pixels), std::move(indexed->description), indexed->width, indexed->height};
        return out;
    }
    const std::uint32_t w = record.width, h = record.height;
    // Both limits are tested before memory is reserved. The product is taken in 64 bits so that it
    // cannot wrap before the comparison.
    if (w > kMonoMaxSide || h > kMonoMaxSide) return fail(Kind::AxisLimit, w, h);
    if (std::uint64_t{w} * h > kMonoMaxPixels) return fail(Kind::PixelLimit, w, h);
    Picture picture;
    try {
        // Four bytes per pixel: 1920 × 696 needs 5,345,280 bytes. The row inserts below add
        // exactly this much, so they never reallocate.
        picture.pixels.reserve(std::size_t{w} * h * 4);
        picture.caption.reserve(kMonoCaption.size());
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, std::uint64_t{w} * h * 4);
    }
    base::advise_huge_pages(picture.pixels);
    // Each row is expanded into a small buffer that stays in the cache and
    // appended from there: the large buffer is written once, never cleared
    // first.
    std::array<std::uint8_t, std::size_t{kMonoMaxSide} * 4> row;
    // The source advances by the stored row length, which may include padding, while the output
    // advances by the visible width. The row buffer is large enough because w has passed the axis
    // limit.
    const std::size_t stride = record.row_bytes, row_size = std::size_t{w} * 4;
    for (std::uint32_t y = 0; y < h; ++y) {
        mono.expand_row(record.pixels.data() + std::size_t{y} * stride, w, row.data());
        picture.pixels.insert(picture.pixels.end(), row.data(), row.data() + row_size);
    }
    picture.caption = kMonoCaption;
    picture.width = record.width;
    picture.height = record.height;
    out.picture = std::move(picture);
    // Keeps the packed rows next to the expanded picture, with any row padding still in them.
    out.mono_rows = std::vector<std::uint8_t>(record.pixels.begin(), record.pixels.end());
    return out;
}

// The first frame under the first SPR profile, coloured by the file's own palette.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> sprite_resource(formats::Bytes bytes) {
    auto frame = sprite_preview::decode_sprite_preview(bytes, formats::SpriteProfile::Packed80, 0);
    if (!frame) return fail(Kind::Sprite, 0, 0, frame.error().to_string());
    ResourcePreview out;
    try {
        out.description.reserve(1024);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, 1024);
    }
    // The frame index counts from zero, so one is added for the reader: index 0 is shown as frame
    // 1.
    out.description = fmt::format(
        "SPR: frame {} of {}, {} × {}; palette stored in the resource. First frame only, without animation. Center "
        "offsets: {}, {}.",
        frame->frame_index + 1, frame->frame_count, frame->frame_width, frame->frame_height, frame->center_x,
        frame->center_y);
    out.sprite_frame = SpriteFrameFacts{frame->phase,       frame->center_x,    frame->center_y,    frame->frame_index,
                                        frame->frame_count, frame->frame_width, frame->frame_height};
    // The picture takes width and height, the size that goes with the decoded pixels; the
    // frame_width and frame_height fields serve the description and the facts above.
    out.picture = Picture{std::move(frame->pixels), std::move(frame->description), frame->width, frame->height};
    return out;
}

// Picks the decoder by magic. ordinal is read for LND input only and ignored for the rest.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> single_resource(formats::Bytes bytes, std::uint32_t ordinal,
                                                                           const MonoRowExpansion& mono) {
    if (has_magic(bytes, "IMG")) {
        auto record = formats::ImageRecord::parse(bytes);
        if (!record) return fail(Kind::Image, 0, 0, record.error().to_string());
        return image_preview(*record, "IMG", 0, mono);
    }
    if (has_magic(bytes, "LND")) {
        // Checked before parsing because ordinal later indexes the four images directly. It is
        // unsigned, so an upper bound is enough.
        if (ordinal > 3) return fail(Kind::Ordinal, ordinal);
        auto record = formats::LandscapeRecord::parse(bytes);
        if (!record) return fail(Kind::Landscape, 0, 0, record.error().to_string());
        return image_preview(record->images[ordinal], fmt::format("LND stream ordinal {}", ordinal), 4, mono);
    }
    // Top-level archives do not get here from the public functions, but an archive entry may
    // itself be a DIR. Refusing it keeps the decoding to one level, with no recursion.
    if (has_magic(bytes, "DIR")) return fail(Kind::NoViewer, 0, 0, "Directory");
    if (has_magic(bytes, "SPR")) return sprite_resource(bytes);
    return fail(Kind::NoViewer, 0, 0, std::string(kind_name(formats::identify(bytes))));
}

}  // namespace

// Builds 256 blocks of 32 bytes, one for each value of a packed byte, with bit 0 as the leftmost
// pixel. Value 5 has bits 0 and 2 set, so pixels 0 and 2 get the set colour and the other six get
// clear.
MonoRowExpansion mono_row_expansion(std::array<std::uint8_t, 4> clear, std::array<std::uint8_t, 4> set) {
    MonoRowExpansion out;
    out.colours = {clear, set};
    for (std::size_t value = 0; value < 256; ++value)
        for (std::size_t bit = 0; bit < 8; ++bit)
            std::memcpy(out.bytes[value].data() + bit * 4, out.colours[value >> bit & 1].data(), 4);
    return out;
}

// Copies eight pixels at a time from the table and finishes the rest singly. For width 10 one
// block covers pixels 0 to 7, then bits 0 and 1 of row[1] give pixels 8 and 9. It writes exactly
// width × 4 bytes and reads no byte past the last visible pixel.
void MonoRowExpansion::expand_row(const std::uint8_t* row, std::size_t width, std::uint8_t* rgba) const {
    const std::size_t whole = width / 8;
    for (std::size_t b = 0; b < whole; ++b, rgba += 32) std::memcpy(rgba, bytes[row[b]].data(), 32);
    for (std::size_t x = whole * 8; x < width; ++x, rgba += 4)
        std::memcpy(rgba, colours[row[x / 8] >> (x & 7) & 1].data(), 4);
}

// The meaning of a and b depends on the kind: a byte count for TooLarge and Reserve, the requested
// ordinal for Ordinal, width and height for the two image limits. inner carries a decoder's text,
// or the format name for NoViewer.
std::string PreviewError::to_string() const {
    switch (kind) {
        case Kind::TooLarge:
            return fmt::format("Resource has {} bytes; the viewer accepts at most {}. Choose a smaller file.", a,
                               kPreviewMaxBytes);
        case Kind::EntryNameTooLong:
            return fmt::format("Archive entry names must be at most {} bytes. Choose a listed entry.",
                               kEntryNameMaxBytes);
        case Kind::NotAnArchive: return "An archive entry can only be selected from a DIR file.";
        case Kind::EntryNotFound: return "That archive entry was not found. Choose a listed entry.";
        case Kind::Ordinal:
            return fmt::format("LND image ordinal {} is unavailable. Choose an ordinal from 0 through 3.", a);
        case Kind::NoViewer:
            return fmt::format("No resource viewer is available for {}. Choose an IMG, LND, SPR or DIR resource.",
                               inner);
        case Kind::AxisLimit:
            return fmt::format(
                "Image is {} × {}; diagnostic images are limited to {} pixels per axis. Choose a smaller image.", a, b,
                kMonoMaxSide);
        case Kind::PixelLimit:
            return fmt::format("Image is {} × {}; diagnostic images are limited to {} pixels. Choose a smaller image.",
                               a, b, kMonoMaxPixels);
        case Kind::Reserve:
            return fmt::format(
                "Could not reserve {} bytes for the resource viewer. Close other resources and retry with a smaller "
                "image.",
                a);
        case Kind::Archive:
            // The flag takes precedence over inner, so running out of memory is not reported as a
            // damaged archive.
            if (archive_allocation)
                return "Could not allocate the archive index. Close other resources and retry with a smaller archive.";
            return "Could not inspect archive: " + inner;
        case Kind::Image: return "Could not inspect image: " + inner;
        case Kind::Landscape: return "Could not inspect landscape: " + inner;
        case Kind::Sprite: return "Could not inspect sprite: " + inner;
        case Kind::Indexed: return "Could not inspect indexed image: " + inner;
    }
    return {};
}

// An archive without an entry name yields only a listing and no picture. With a name, the entry is
// decoded as if it were a file of its own and the listing is added to that result.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> decode_preview(formats::Bytes bytes,
                                                                          std::optional<std::string_view> entry_name,
                                                                          std::uint32_t ordinal) {
    if (bytes.size() > kPreviewMaxBytes) return fail(Kind::TooLarge, bytes.size());
    const bool archive = has_magic(bytes, "DIR");
    if (entry_name) {
        // Length is tested before the archive check, so an overlong name is reported as such even
        // when the input is no DIR.
        if (entry_name->size() > kEntryNameMaxBytes) return fail(Kind::EntryNameTooLong);
        if (!archive) return fail(Kind::NotAnArchive);
    }
    if (!archive) return single_resource(bytes, ordinal, diagnostic_mono_colours());

    auto dir = formats::Directory::parse(bytes);
    if (!dir) {
        auto e = fail(Kind::Archive, 0, 0, formats::to_string(dir.error()));
        // The flag is set through the unexpected wrapper because fail has no parameter for it; it
        // must be in place before the return converts e.
        e.error().archive_allocation = dir.error().kind == formats::ArchiveError::Kind::AllocationFailed;
        return e;
    }
    const auto& entries = dir->entries();
    ResourcePreview out;
    if (!entry_name) {
        out.description = fmt::format("DIR archive: {} entries; listing the first {} in stored-name order.",
                                      entries.size(), std::min(entries.size(), kListedEntriesMax));
    } else {
        const std::uint32_t hash = formats::archive_name_hash(*entry_name);
        // Folds ASCII capitals only, so 'A' (65) becomes 'a' (97) and other bytes stay as they
        // are, whatever the locale.
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        const formats::ArchiveEntry* found = nullptr;
        for (const auto& e : entries) {
            // The hash discards most entries cheaply but does not prove a match, so the names are
            // compared as well. Equal length is required first because std::equal takes no end for
            // the second name and would read past it.
            if (e.bucket != hash || e.name.size() != entry_name->size()) continue;
            if (std::equal(e.name.begin(), e.name.end(), entry_name->begin(),
                           [&](char x, char y) { return fold(x) == fold(y); })) {
                // The first match in entry order wins. The pointer refers into dir, which lives
                // until the function returns.
                found = &e;
                break;
            }
        }
        if (!found) return fail(Kind::EntryNotFound);
        auto inner = single_resource(found->payload, ordinal, diagnostic_mono_colours());
        if (!inner) return inner;
        // This replaces the whole of out, so the entry name, count and listing have to be filled
        // in afterwards.
        out = std::move(*inner);
        out.selected_entry = std::string(found->name);
    }
    // The count covers the full archive, while the listing stops at kListedEntriesMax; the two
    // differ for large archives.
    out.entry_count = entries.size();
    const std::size_t listed = std::min(entries.size(), kListedEntriesMax);
    try {
        out.listing.reserve(listed);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, listed * sizeof(std::string));
    }
    for (std::size_t i = 0; i < listed; ++i) out.listing.emplace_back(entries[i].name);
    return out;
}

// As decode_preview, but with the caller's colours and the ordinal fixed at 0. An archive is only
// listed, so the colours play no part there.
[[nodiscard]] std::expected<ResourcePreview, PreviewError> decode_mono_preview(formats::Bytes bytes,
                                                                               const MonoRowExpansion& colours) {
    if (bytes.size() > kPreviewMaxBytes) return fail(Kind::TooLarge, bytes.size());
    if (has_magic(bytes, "DIR")) return decode_preview(bytes, std::nullopt, 0);
    return single_resource(bytes, 0, colours);
}

}  // namespace kx::client::preview
