// Writes the seed corpus of the terrain source's fuzz target: the generated
// landscape layout, one with legacy drive folders and a roof, and one whose
// collision plane is stored as 8-bit rows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds <corpus root>\n");
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "terrain-source";
    auto spec = kx::testkit::generated_landscape();
    put(dir, "generated.lnd", kx::testkit::write_landscape(spec));

    spec.name0 = "C:\\GAMES\\DATA\\LEVEL\\ART";
    spec.name1 = "d:/games/data/water/blue";
    spec.border_word = 1;
    spec.placements1 = {{100, 200}, {1, 2}};
    put(dir, "legacy.lnd", kx::testkit::write_landscape(spec));

    kx::testkit::ImageSpec rows;
    rows.width = 1920;
    rows.height = 696;
    rows.pixels.assign(std::size_t{1920} * 696, 1);
    spec.images[1] = kx::testkit::write_image(rows);
    put(dir, "indexed-plane.lnd", kx::testkit::write_landscape(spec));
    return 0;
}
