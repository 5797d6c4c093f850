// Import of one terrain file: LND landscapes, one-bit IMG and BMP drawings and
// the start-terrain library.
#include "kx/client/terrain_generation/terrain_import.hpp"

#include <kx/base/check.hpp>
#include <kx/base/expected.hpp>
#include <kx/client/terrain_source/terrain_source.hpp>
#include <kx/formats/image.hpp>
#include <kx/formats/landscape.hpp>
#include <kx/terrain/job.hpp>

#include "kx/client/terrain_generation/codec.hpp"

namespace kx::client::terrain_generation {
namespace {

// Reads one terrain file and turns it into a 1920 × 696 one-bit image with a preview and a digest,
// or passes a start library to its own importer. Landscapes, IMG drawings and BMP drawings each
// have a reader that yields the same intermediate form, so the size check, preview and result are
// shared. Cancellation is polled between the larger steps and comes back as an error.
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 696;

// The common result of the three readers. lnd is set for a landscape only and null otherwise,
// which later code uses to tell the two cases apart; the directories are likewise filled for a
// landscape only.
struct Drawing {
    terrain::MonoImage image;
    SharedBytes lnd;
    std::string theme_directory;
    std::string water_directory;
};

[[nodiscard]] std::expected<std::string, std::string> directory_of(const assets::AssetPath& archive,
                                                                   const char* missing) {
    const std::string& text = archive.text();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) return fail(missing);
    return text.substr(0, slash);
}

// The same bytes are parsed twice, once for the images and once for the archive paths. The image
// at index 1 serves as the terrain mask and must be one-bit. Its size is not checked here but by
// the caller.
[[nodiscard]] std::expected<Drawing, std::string> landscape(const std::vector<std::uint8_t>& bytes) {
    auto record = formats::LandscapeRecord::parse(bytes);
    if (!record) return fail(record.error().to_string());
    auto source = terrain_source::TerrainSource::parse(bytes);
    if (!source) return fail(source.error().to_string());
    auto paths = source->archive_paths();
    if (!paths) return fail(paths.error().to_string());
    const formats::ImageRecord& mask = record->images[1];
    if (mask.eight_bit) return fail("Landscape has no supported terrain mask.");
    auto image = terrain::MonoImage::create(mask.width, mask.height,
                                            std::vector<std::uint8_t>(mask.pixels.begin(), mask.pixels.end()));
    if (!image) return fail(terrain::terrain_error_text(image.error()));
    auto theme = directory_of(paths->first, "Terrain theme directory is unavailable.");
    if (!theme) return fail(theme.error());
    auto water = directory_of(paths->second, "Terrain water directory is unavailable.");
    if (!water) return fail(water.error());
    if (auto v = codec::validate_names(*theme, *water); !v) return fail(v.error());
    // The file is copied into shared storage because the caller's buffer ends with the import,
    // while the result lives on.
    return Drawing{std::move(*image), std::make_shared<const std::vector<std::uint8_t>>(bytes), std::move(*theme),
                   std::move(*water)};
}

// The packed rows are taken over without reordering bits, unlike BMP rows, which
// convert_mono_bitmap has to turn round.
[[nodiscard]] std::expected<Drawing, std::string> mono_img(const std::vector<std::uint8_t>& bytes) {
    auto record = formats::ImageRecord::parse(bytes);
    if (!record) return fail(record.error().to_string());
    if (record->eight_bit) return fail("Grafitti import requires a monochrome IMG.");
    auto image = terrain::MonoImage::create(record->width, record->height,
                                            std::vector<std::uint8_t>(record->pixels.begin(), record->pixels.end()));
    if (!image) return fail(terrain::terrain_error_text(image.error()));
    return Drawing{std::move(*image), nullptr, {}, {}};
}

[[nodiscard]] std::expected<Drawing, std::string> mono_bmp(const std::vector<std::uint8_t>& bytes,
                                                           const std::atomic<bool>* cancel) {
    auto bitmap = formats::MonoBitmap::parse(bytes);
    if (!bitmap) return fail(formats::to_string(bitmap.error()));
    auto image = convert_mono_bitmap(*bitmap, cancel);
    if (!image) return fail(image.error());
    return Drawing{std::move(*image), nullptr, {}, {}};
}

}  // namespace

// Enlarges by repeating pixels, each axis by its own whole factor. 640 × 232 grows by 3 both ways,
// and 960 × 696 by 2 across and 1 down.
[[nodiscard]] std::expected<terrain::MonoImage, std::string> convert_mono_bitmap(const formats::MonoBitmap& bitmap,
                                                                                 const std::atomic<bool>* cancel) {
    const auto& pal = bitmap.palette;
    // Entries are four bytes long, so offsets 0 to 2 must be black and 4 to 6 white. Bytes 3 and 7
    // are not looked at.
    if (pal[0] != 0 || pal[1] != 0 || pal[2] != 0 || pal[4] != 255 || pal[5] != 255 || pal[6] != 255)
        return fail(
            "BMP import supports the conventional black-0, white-1 monochrome palette. Reversed and colored palettes "
            "require an additional verified conversion profile.");
    const std::uint32_t w = bitmap.width, h = bitmap.height;
    // The tests for zero stand before the remainders, and the short-circuit keeps a zero width or
    // height from being a divisor.
    if (w < 1 || w > kWidth || kWidth % w != 0 || h < 1 || h > kHeight || kHeight % h != 0)
        return fail(
            "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional scaling "
            "and reduction are unavailable.");
    const std::uint32_t sx = kWidth / w, sy = kHeight / h;
    // 240 bytes for each of 696 rows. All bits start at 0, so the loop only has to set the white
    // ones.
    std::vector<std::uint8_t> bits(167'040, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        const std::uint32_t from_top = y / sy;
        if (from_top >= h) return fail("BMP pixel exceeds its checked rows.");
        // Bottom-up files store the last row first: with h = 232, output row 0 reads stored row
        // 231. The check above keeps the unsigned subtraction from wrapping.
        const std::uint64_t stored = bitmap.top_down ? from_top : h - 1 - from_top;
        const std::uint64_t row = stored * bitmap.stride;
        std::uint8_t* out = bits.data() + 240 * std::size_t{y};
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t column = x / sx;
            const std::uint64_t at = row + column / 8;
            // Tests the offset itself, so a stride that does not fit the pixel data ends in an
            // error and not in a read past the buffer.
            if (at >= bitmap.pixels.size()) return fail("BMP pixel exceeds its checked rows.");
            // The source has its leftmost pixel in the high bit, the output in the low bit: column
            // 0 is tested with 0x80 and x = 0 sets 0x01. With a factor of 3, column 1 fills x = 3
            // to 5.
            if ((bitmap.pixels[at] >> (7 - (column & 7))) & 1)
                out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (1u << (x & 7)));
        }
    }
    auto image = terrain::MonoImage::create(kWidth, kHeight, std::move(bits));
    KX_CHECK(image.has_value(), "a drawing of the landscape size is a valid mono image");
    return std::move(*image);
}

[[nodiscard]] std::expected<ImportResult, std::string> import_terrain_resource(const assets::NativeDirectory& directory,
                                                                               const ImportRequest& request,
                                                                               const std::atomic<bool>* cancel) {
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    auto read = directory.read(request.path);
    if (!read) return fail(assets::to_string(read.error()));
    // A reference into the read result, which therefore has to stay alive until the digest is
    // taken.
    const std::vector<std::uint8_t>& bytes = read->bytes;
    if (bytes.size() > kImportMaxBytes) return fail("Terrain import exceeds the bounded resource limit.");
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());

    // A library leaves here with the digest made by its importer, which also covers the resolved
    // directories. The size check and preview below do not apply to it.
    if (request.kind == ImportKind::StartLibrary) {
        auto library = start_library::import_library(directory, bytes, cancel);
        if (!library) return fail(library.error());
        return StartLibraryResult{std::move(library->choices), request.tag, library->digest};
    }

    // Any kind other than Landscape and Drawing is read as a BMP, so a new kind needs its own
    // branch before this.
    std::expected<Drawing, std::string> drawing = request.kind == ImportKind::Landscape ? landscape(bytes)
                                                  : request.kind == ImportKind::Drawing ? mono_img(bytes)
                                                                                        : mono_bmp(bytes, cancel);
    if (!drawing) return fail(drawing.error());
    // Needed for LND and IMG input, whose readers accept other sizes; a converted BMP already has
    // this one.
    if (drawing->image.width() != kWidth || drawing->image.height() != kHeight)
        return fail("Grafitti import requires a 1920 × 696 image.");
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());

    // A drawing is encoded as an IMG so that the preview decoder can read it, whereas a landscape
    // is previewed from its own bytes. The buffer is declared outside the branch to outlive
    // preview_bytes.
    std::vector<std::uint8_t> encoded;
    if (!drawing->lnd) {
        auto img = codec::encode_mono_img(drawing->image);
        if (!img) return fail(img.error());
        encoded = std::move(*img);
    }
    const formats::Bytes preview_bytes = drawing->lnd ? formats::Bytes(*drawing->lnd) : formats::Bytes(encoded);
    // For a landscape, ordinal 0 previews the first image, not the mask at index 1 that becomes
    // the terrain.
    auto picture = preview::decode_preview(preview_bytes, std::nullopt, 0);
    if (!picture) return fail(picture.error().to_string());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());

    auto terrain = std::make_shared<ImportedTerrain>();
    terrain->image = std::make_shared<const terrain::MonoImage>(std::move(drawing->image));
    terrain->preview = std::move(*picture);
    // Must come before the next line, as moving the shared pointer leaves drawing->lnd null and
    // complete would be false.
    terrain->complete = drawing->lnd != nullptr;
    terrain->lnd = std::move(drawing->lnd);
    terrain->theme_directory = std::move(drawing->theme_directory);
    terrain->water_directory = std::move(drawing->water_directory);
    // Taken over the file as read, not the encoded IMG, so the same drawing supplied as BMP and as
    // IMG has two digests.
    const base::Sha256Digest digest = base::Sha256::digest(bytes);
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    return ImportedTerrainResult{std::move(terrain), request.tag, digest};
}

}  // namespace kx::client::terrain_generation
