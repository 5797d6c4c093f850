// Writes seed corpora for the font fuzz targets (fon/, sfnt/) from the test
// kit's writers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kx/testkit/fon.hpp"
#include "kx/testkit/sfnt.hpp"

namespace fs = std::filesystem;
using namespace kx::testkit;

namespace {

void put(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_seeds <corpus root>\n");
        return 2;
    }
    const fs::path root = argv[1];
    put(root / "fon", "system.fon", write_fon({{0x8008, write_fnt(system_fnt())}}));
    put(root / "fon", "sans.fon", write_fon({{0x8008, write_fnt(ms_sans_serif_fnt())}, {0x8007, {1, 2, 3}}}));
    put(root / "sfnt", "arial.ttf", write_sfnt(simple_sfnt("Arial")));
    SfntSpec symbol = simple_sfnt("Symbol");
    symbol.symbol = {{0x41, 2}, {0xB7, 6}};
    put(root / "sfnt", "symbol.ttf", write_sfnt(symbol));
    SfntSpec bold = simple_sfnt("Times New Roman");
    bold.weight = 700;
    bold.fs_selection = 0x21;
    bold.names.push_back({1, 0, 0, 16, "Times New Roman", {}});
    put(root / "sfnt", "times-bi.ttf", write_sfnt(bold));
    return 0;
}
