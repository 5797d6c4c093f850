// Writes the seed corpus of the terrain source's fuzz target: the generated
// landscape layout, one with legacy drive folders and a roof, and one whose
// collision plane is stored as 8-bit rows.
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
    return 0;
}
