// The two-colour chooser picture of a mono image.
#include "kx/client/terrain_generation/chooser.hpp"

#include <algorithm>

#include <kx/base/expected.hpp>
#include <kx/terrain/job.hpp>

#include "kx/client/terrain_generation/codec.hpp"

namespace kx::client::terrain_generation {

[[nodiscard]] std::expected<ChooserPreview, std::string> chooser_preview(const terrain::MonoImage& image,
                                                                         const std::atomic<bool>* cancel) {
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    const std::uint32_t w = image.width(), h = image.height();
    if (w > kChooserMaxSide || h > kChooserMaxSide || std::uint64_t{w} * h > kChooserMaxPixels)
        return fail("Terrain chooser image exceeds the bounded preview dimensions.");
    const std::size_t stride = (std::size_t{w} + 7) / 8;
    if (w == 0 || h == 0 || image.bits().size() != stride * h)
        return fail("Terrain mono image has invalid dimensions or rows.");
    auto record = codec::encode_mono_img(image);
    if (!record) return fail(record.error());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    auto decoded = preview::decode_preview(*record, std::nullopt, 0);
    if (!decoded) return fail(decoded.error().to_string());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    if (!decoded->mono_rows || !decoded->picture) return fail("Terrain chooser requires a checked mono image.");

    const std::vector<std::uint8_t>& rows = *decoded->mono_rows;
    std::vector<std::uint8_t>& pixels = decoded->picture->pixels;
    const std::size_t row_count = std::min(rows.size() / stride, pixels.size() / (std::size_t{w} * 4));
    for (std::size_t y = 0; y < row_count; ++y) {
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        const std::uint8_t* bits = rows.data() + y * stride;
        std::uint8_t* out = pixels.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            const auto& colour = ((bits[x / 8] >> (x & 7)) & 1) ? kChooserSoil : kChooserSky;
            std::copy(colour.begin(), colour.end(), out + 4 * x);
        }
    }
    decoded->picture->caption =
        fmt::format("Terrain chooser: {} × {}; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.", w, h);
    return std::move(*decoded);
}

}  // namespace kx::client::terrain_generation
