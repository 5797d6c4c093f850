// Terrain-tool footprints and girder images.
#include "kx/client/hotseat_match/resources/terrain_tool_resources.hpp"

#include <limits>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/formats/image.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using Kind = formats::ImageRecordError::Kind;

// Smallest sheet accepted; a larger one passes, and the cuts still use the same coordinates.
constexpr std::uint16_t kToolMasksWidth = 352;
constexpr std::uint16_t kToolMasksHeight = 64;
// The lower half of the blocks 1 to 6 mirrors the upper half across column 305.
constexpr std::uint16_t kMirrorFirstRow = 32, kMirrorLastRow = 63;
// Columns 259 to 354 reflect to 610 - x, that is 351 down to 256. The last three source columns
// lie past the minimum width, but their mirrored columns fall inside it.
constexpr std::uint16_t kMirrorFirstColumn = 259, kMirrorLastColumn = 354;
constexpr std::uint16_t kMirrorSum = 610;

// Goes through the record's own error type, so size and trailing-byte failures read like parser
// failures.
std::string img_error(Kind kind, std::size_t value) {
    formats::ImageRecordError e;
    e.kind = kind;
    e.value = value;
    return e.to_string();
}

// The whole image of `bytes` with nothing after it, bounded as Masks.IMG is.
[[nodiscard]] std::expected<formats::ImageRecord, std::string> parse_whole(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > formats::kImageRecordMaxBytes) return fail(img_error(Kind::RecordTooLarge, bytes.size()));
    const auto parsed = formats::ImageRecord::parse_prefix(bytes);
    if (!parsed) return fail(parsed.error().to_string());
    if (!parsed->second.empty()) return fail(img_error(Kind::TrailingBytes, parsed->second.size()));
    return parsed->first;
}

// Turns each cut of the sheet into a one-bit footprint plus the ring masks derived from it. The
// first failure abandons the whole set, so a returned value has every entry filled.
[[nodiscard]] std::expected<TerrainToolFootprints, std::string> cut_tool_footprints(const formats::Directory& archive) {
    const auto member = archive.get(kMasksImgMember);
    if (!member) return fail("The sprite archive is missing Masks.IMG.");
    const auto image = parse_whole(member->payload);
    if (!image) return fail(image.error());
    if (!image->eight_bit || image->width < kToolMasksWidth || image->height < kToolMasksHeight)
        return fail("Masks.IMG does not contain the terrain-tool footprints.");
    TerrainToolFootprints out;
    for (std::size_t index = 0; index < kTerrainToolCuts.size(); ++index) {
        const FootprintCut& cut = kTerrainToolCuts[index];
        // x1 and y1 are exclusive: the size is the plain difference, and the loops below stop
        // before them.
        auto f =
            blank_footprint(static_cast<std::uint16_t>(cut.x1 - cut.x0), static_cast<std::uint16_t>(cut.y1 - cut.y0));
        if (!f) return fail(f.error());
        for (std::uint16_t i = 0; i < f->height; ++i)
            for (std::uint16_t j = 0; j < f->width; ++j) {
                std::uint16_t x = static_cast<std::uint16_t>(cut.x0 + j);
                std::uint16_t y = static_cast<std::uint16_t>(cut.y0 + i);
                // Cut 0 is read as it stands. For the others, a pixel in rows 32 to 63 is fetched
                // from 32 rows higher and the reflected column: (300, 40) reads (310, 8).
                if (index >= 1 && y >= kMirrorFirstRow && y <= kMirrorLastRow && x >= kMirrorFirstColumn &&
                    x <= kMirrorLastColumn) {
                    y = static_cast<std::uint16_t>(y - 32);
                    x = static_cast<std::uint16_t>(kMirrorSum - x);
                }
                // Any nonzero index sets the bit. A pixel the image cannot supply stays clear
                // instead of failing the cut.
                const auto value = image->index_at(x, y);
                if (value && *value != 0) f->set(j, i);
            }
        // Stores the offset of the cut's top-left corner from its anchor. `f` is moved from here,
        // so the ring below is built from the stored footprint.
        out.footprints[index] = AnchoredFootprint{std::move(*f), cut.x0 - cut.anchor_x, cut.y0 - cut.anchor_y};
        auto ring = build_footprint_masks(out.footprints[index]);
        if (!ring) return fail(ring.error());
        out.rings[index] = std::move(*ring);
    }
    return out;
}

// One girder image in terrain indices, registering its own palette's colours.
[[nodiscard]] std::expected<GirderImage, std::string> convert_girder(const formats::ImageRecord& image,
                                                                     formats::PaletteRegistry& registry) {
    // Pixels are handled as palette indices from here on, so other depths are refused before the
    // registry is touched.
    if (!image.eight_bit) return fail("Girder requires the recovered indexed8 source images.");
    std::vector<std::uint8_t> mapped;  // terrain index of palette entry k
    if (image.palette) {
        // Three bytes make one entry; a leftover byte or two at the end is ignored.
        const std::size_t entries = image.palette->size() / 3;
        for (std::size_t k = 0; k < entries; ++k) {
            const auto& p = *image.palette;
            // Registering changes the caller's registry, so colours added for one image are
            // already there when the next one is converted. Entries are registered whether or not
            // a pixel uses them.
            const auto slot = registry.register_color({p[3 * k], p[3 * k + 1], p[3 * k + 2]});
            if (!slot) return fail("Girder images exceed the checked terrain palette.");
            mapped.push_back(*slot);
        }
    }
    // Pixels are appended row by row, so pixel (x, y) ends up at y * width + x.
    GirderImage out{image.width, image.height, {}};
    out.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (std::uint16_t y = 0; y < image.height; ++y)
        for (std::uint16_t x = 0; x < image.width; ++x) {
            const auto v = image.index_at(x, y);
            if (!v) return fail("Girder source pixel is unavailable.");
            std::uint8_t index = *v;
            // Index 0 stays 0 in either case. With a palette, nonzero indices count from one:
            // pixel value 5 takes mapped[4]. Without a palette, the value is already a terrain
            // index and must name a slot in use.
            if (index != 0 && image.palette) {
                if (static_cast<std::size_t>(index - 1) >= mapped.size())
                    return fail("Girder compact palette index is invalid.");
                index = mapped[index - 1u];
            } else if (index != 0 && !registry.slots()[index].used) {
                return fail("Girder source refers to an unavailable terrain colour.");
            }
            out.pixels.push_back(index);
        }
    return out;
}

// Holds working copies of the palette and colour table next to the images, so a girder that fails
// halfway leaves the prepared resources as they were.
struct GirderResult {
    GirderImages images;
    formats::PaletteRegistry palette;
    ColorTable colors;
};

// Works in two passes: first all files are fetched, size-limited and parsed, then they are
// converted against one growing palette. A missing or malformed file is therefore reported before
// any colour is registered.
[[nodiscard]] std::expected<GirderResult, std::string> read_girders(const PreparedMatchResources& resources,
                                                                    const formats::Directory& archive) {
    const auto files = girder_files();
    std::array<formats::Bytes, kGirderImages> members{};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto member = archive.get(files[i]);
        if (!member) return fail(fmt::format("The sprite archive is missing {}.", files[i]));
        const std::uint64_t length = member->payload.size();
        // Compares against the remaining room before adding, because the unsigned sum would wrap
        // silently.
        if (length > std::numeric_limits<std::uint64_t>::max() - total) return fail("Girder image size overflow.");
        total += length;
        if (total > kGirderImagesMaxBytes) return fail("Girder images exceed the supported byte limit.");
        // Only the check matters here; the parsed image is discarded and the member is parsed
        // again for conversion.
        if (const auto image = parse_whole(member->payload); !image)
            return fail(fmt::format("Invalid Girder image {}: {}", files[i], image.error()));
        members[i] = member->payload;
    }
    if (!resources.terrain_palette) return fail("Girder requires the prepared terrain palette.");
    GirderResult out{{}, *resources.terrain_palette, resources.color_table};
    // Conversion runs 0, 9, 1, 10 and so on to 8, 17, not in file order. New colours reach the
    // registry in this sequence, so changing it can change which slots they get.
    for (std::size_t angle = 0; angle < 9; ++angle)
        for (std::size_t entry : {angle, angle + 9}) {
            const auto image = formats::ImageRecord::parse(members[entry]);
            if (!image)
                return fail(fmt::format("Invalid Girder image {}: {}", files[entry], image.error().to_string()));
            auto converted = convert_girder(*image, out.palette);
            if (!converted) return fail(converted.error());
            out.images[entry] = std::move(*converted);
        }
    // The plane is not read here; its presence is merely a precondition for girders.
    if (!resources.indexed_plane) return fail("Girder requires the indexed terrain plane.");
    // Copies the palette's listed slots into the flat table, three bytes each: slot 7 fills bytes
    // 21 to 23. Slots outside the order keep their earlier table values.
    for (std::uint8_t slot : out.palette.order()) {
        const formats::PaletteColor c = out.palette.slots()[slot].color;
        out.colors[3u * slot] = static_cast<std::uint8_t>(c.red);
        out.colors[3u * slot + 1] = static_cast<std::uint8_t>(c.green);
        out.colors[3u * slot + 2] = static_cast<std::uint8_t>(c.blue);
    }
    return out;
}

}  // namespace

// Index a holds the grds file and a + 9 the grdl file of the same number, so entry 12 is grdl3.
// `read_girders` relies on this spacing of nine when it pairs them.
std::array<std::string, kGirderImages> girder_files() {
    std::array<std::string, kGirderImages> out;
    for (std::size_t a = 0; a < 9; ++a) {
        out[a] = fmt::format("data\\img\\grds{}.img", a);
        out[a + 9] = fmt::format("data\\img\\grdl{}.img", a);
    }
    return out;
}

// Both parts are built in locals and stored only after everything requested has succeeded, so an
// error leaves the tools, girders, palette and colour table untouched. The archive is read even if
// both flags are false.
[[nodiscard]] std::expected<void, std::string> read_terrain_tool_resources(PreparedMatchResources& resources,
                                                                           const assets::AssetSource& reads,
                                                                           std::string_view sprite_archive,
                                                                           bool footprints, bool girders) {
    const auto archive = read_sprite_archive(resources.archive_cache, reads, sprite_archive);
    if (!archive) return fail(archive.error());
    std::optional<TerrainToolFootprints> tools;
    if (footprints) {
        auto cut = cut_tool_footprints((*archive)->view());
        if (!cut) return fail(cut.error());
        tools = std::move(*cut);
    }
    std::optional<GirderResult> girder;
    if (girders) {
        auto read = read_girders(resources, (*archive)->view());
        if (!read) return fail(read.error());
        girder = std::move(*read);
    }
    // A part that was not requested is cleared, not kept from an earlier call. The palette and
    // colour table do stay as they are when girders are not requested.
    resources.terrain_tools = std::move(tools);
    resources.girders.reset();
    if (girder) {
        // Girder pixels are indices into this palette, so images, palette and colour table must be
        // replaced together.
        resources.girders = std::move(girder->images);
        resources.terrain_palette = std::move(girder->palette);
        resources.color_table = girder->colors;
    }
    return {};
}

}  // namespace kx::client::hotseat_match::resources
