// Writes the seed corpora of the terrain source's fuzz targets: the generated
// landscape layout, one with legacy drive folders and a roof, and one whose
// collision plane is stored as 8-bit rows; and for the small-landscape
// target the same three at 64 × 24, with a plane of odd width and one whose
// planes differ from the header.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/seed_corpus.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path dir = *corpus / "terrain-source";
    auto spec = kx::testkit::generated_landscape();
    kx::testkit::write_seed(dir, "generated.lnd", kx::testkit::write_landscape(spec));

    spec.name0 = "C:\\GAMES\\DATA\\LEVEL\\ART";
    spec.name1 = "d:/games/data/water/blue";
    spec.border_word = 1;
    spec.placements1 = {{100, 200}, {1, 2}};
    kx::testkit::write_seed(dir, "legacy.lnd", kx::testkit::write_landscape(spec));

    kx::testkit::ImageSpec rows;
    rows.width = 1920;
    rows.height = 696;
    rows.pixels.assign(std::size_t{1920} * 696, 1);
    spec.images[1] = kx::testkit::write_image(rows);
    kx::testkit::write_seed(dir, "indexed-plane.lnd", kx::testkit::write_landscape(spec));

    // The same layouts at a size a mutation runs through a thousand times a
    // second: the parse takes landscapes of any size within its limits.
    const fs::path small = *corpus / "terrain-source-small";
    const auto plane = [](std::uint16_t w, std::uint16_t h, bool eight_bit) {
        kx::testkit::ImageSpec image;
        image.width = w;
        image.height = h;
        image.eight_bit = eight_bit;
        if (eight_bit) image.palette = std::vector<std::uint8_t>(3 * 4, 0x40);
        image.pixels.assign(kx::testkit::image_row_bytes(w, eight_bit) * h, 0);
        for (std::size_t i = image.pixels.size() / 2; i < image.pixels.size(); ++i)
            image.pixels[i] = eight_bit ? 1 : 0xFF;
        return kx::testkit::write_image(image);
    };
    const auto small_landscape = [&](std::uint16_t w, std::uint16_t h) {
        auto s = kx::testkit::generated_landscape();
        s.width = w;
        s.height = h;
        s.placements0 = {{3, 4}, {w - 1u, h - 1u}};
        s.images = {plane(w, h, true), plane(w, h, false), plane(w, h, false), plane(8, 3, false)};
        return s;
    };
    auto tiny = small_landscape(64, 24);
    kx::testkit::write_seed(small, "generated.lnd", kx::testkit::write_landscape(tiny));
    tiny.name0 = "C:\\GAMES\\DATA\\LEVEL\\ART";
    tiny.name1 = "d:/games/data/water/blue";
    tiny.border_word = 1;
    tiny.placements1 = {{10, 20}, {1, 2}};
    kx::testkit::write_seed(small, "legacy.lnd", kx::testkit::write_landscape(tiny));
    tiny.images[1] = plane(64, 24, true);
    kx::testkit::write_seed(small, "indexed-plane.lnd", kx::testkit::write_landscape(tiny));
    kx::testkit::write_seed(small, "odd-width.lnd", kx::testkit::write_landscape(small_landscape(37, 5)));
    auto mismatch = small_landscape(64, 24);
    mismatch.height = 23;
    kx::testkit::write_seed(small, "header-mismatch.lnd", kx::testkit::write_landscape(mismatch));
    return 0;
}
