// Writes the seed corpora of the terrain source's fuzz targets. A landscape
// is always 1920 × 696, but the terrain is read from its collision plane
// alone: the picture, the second plane and the thumbnail of these seeds are
// one pixel each, so that a seed is the plane's 167 KB and not the generated
// layout's 1.7 MB. The target's seeds are the generated layout, one with
// legacy drive folders and a roof, and one whose collision plane is stored as
// 8-bit rows; the small-landscape target's are the planes that the header
// refuses or that differ from it: 64 × 24, of odd width, and 8-bit.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/seed_corpus.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> plane(std::uint16_t w, std::uint16_t h, bool eight_bit) {
    kx::testkit::ImageSpec image;
    image.width = w;
    image.height = h;
    image.eight_bit = eight_bit;
    if (eight_bit) image.palette = std::vector<std::uint8_t>(3 * 4, 0x40);
    image.pixels.assign(kx::testkit::image_row_bytes(w, eight_bit) * h, 0);
    for (std::size_t i = image.pixels.size() / 2; i < image.pixels.size(); ++i) image.pixels[i] = eight_bit ? 1 : 0xFF;
    return kx::testkit::write_image(image);
}

// The generated layout with the images the terrain does not read cut to a
// pixel, and a collision plane of `w` × `h`.
kx::testkit::LandscapeSpec landscape_with_plane(std::uint16_t w, std::uint16_t h, bool eight_bit = false) {
    auto s = kx::testkit::generated_landscape();
    s.images = {plane(1, 1, true), plane(w, h, eight_bit), plane(1, 1, false), plane(1, 1, false)};
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path dir = *corpus / "terrain-source";
    auto spec = landscape_with_plane(1920, 696);
    kx::testkit::write_seed(dir, "generated.lnd", kx::testkit::write_landscape(spec));
    spec.name0 = "C:\\GAMES\\DATA\\LEVEL\\ART";
    spec.name1 = "d:/games/data/water/blue";
    spec.border_word = 1;
    spec.placements1 = {{100, 200}, {1, 2}};
    kx::testkit::write_seed(dir, "legacy.lnd", kx::testkit::write_landscape(spec));
    spec.images[1] = plane(8, 3, true);  // refused for its depth, before its size
    kx::testkit::write_seed(dir, "indexed-plane.lnd", kx::testkit::write_landscape(spec));

    const fs::path small = *corpus / "terrain-source-small";
    auto tiny = landscape_with_plane(64, 24);
    tiny.width = 64;
    tiny.height = 24;
    kx::testkit::write_seed(small, "small-header.lnd", kx::testkit::write_landscape(tiny));
    kx::testkit::write_seed(small, "header-mismatch.lnd", kx::testkit::write_landscape(landscape_with_plane(64, 24)));
    kx::testkit::write_seed(small, "odd-width.lnd", kx::testkit::write_landscape(landscape_with_plane(37, 5)));
    kx::testkit::write_seed(small, "indexed-plane.lnd", kx::testkit::write_landscape(landscape_with_plane(64, 24, true)));
    return 0;
}
