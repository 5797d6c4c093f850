// Writes the seed corpus of the match resources' fuzz targets: a caption
// program file with every table, and one whose strings lie in a second
// section.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kx/testkit/pe_image.hpp"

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
    const fs::path dir = fs::path(argv[1]) / "original-captions";
    auto spec = kx::testkit::caption_program(kx::testkit::sample_caption_texts());
    put(dir, "captions.exe", kx::testkit::write_pe(spec));

    auto& whole = spec.sections[0];
    kx::testkit::PeSection strings{whole.virtual_address + 0xA000, whole.raw_size - 0xA000, 0x20000,
                                   std::vector<std::uint8_t>(whole.raw.begin() + 0xA000, whole.raw.end())};
    whole.raw.resize(0xA000);
    whole.raw_size = 0xA000;
    spec.sections.push_back(std::move(strings));
    put(dir, "split.exe", kx::testkit::write_pe(spec));
    return 0;
}
