// The two-colour chooser picture of a mono image.
#include "kx/client/terrain_generation/chooser.hpp"

#include <kx/base/expected.hpp>
#include <kx/terrain/job.hpp>

#include "kx/client/terrain_generation/codec.hpp"

namespace kx::client::terrain_generation {

// Builds the chooser picture by encoding the mono image as an IMG record and decoding that record
// again with sky and soil as its two colours. The size limits and the row-length check come first,
// so nothing is encoded for an image that breaks them. The cancel flag is read on entry, after
// encoding and after decoding.
[[nodiscard]] std::expected<ChooserPreview, std::string> chooser_preview(const terrain::MonoImage& image,
                                                                         const std::atomic<bool>* cancel) {
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    const std::uint32_t w = image.width(), h = image.height();
    if (w > kChooserMaxSide || h > kChooserMaxSide || std::uint64_t{w} * h > kChooserMaxPixels)
        return fail("Terrain chooser image exceeds the bounded preview dimensions.");
    // Rows are padded to whole bytes: a width of 1920 gives 240 bytes and 1921 gives 241.
    const std::size_t stride = (std::size_t{w} + 7) / 8;
    if (w == 0 || h == 0 || image.bits().size() != stride * h)
        return fail("Terrain mono image has invalid dimensions or rows.");
    auto record = codec::encode_mono_img(image);
    if (!record) return fail(record.error());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    // The record's rows are decoded straight into sky and soil: the decoded
    // buffer is written once, in place, with the chooser's colours.
    static const preview::MonoRowExpansion colours = preview::mono_row_expansion(kChooserSky, kChooserSoil);
    auto decoded = preview::decode_mono_preview(*record, colours);
    if (!decoded) return fail(decoded.error().to_string());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    // A successful decode may still lack rows or a picture; the caption below dereferences the
    // picture.
    if (!decoded->mono_rows || !decoded->picture) return fail("Terrain chooser requires a checked mono image.");
    decoded->picture->caption =
        fmt::format("Terrain chooser: {} × {}; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.", w, h);
    return std::move(*decoded);
}

}  // namespace kx::client::terrain_generation
