// Writes the seed corpus of the match resources' fuzz targets: a caption
// program file with every table, and one whose strings lie in a second
// section.
#include <filesystem>
#include <vector>

#include "kx/testkit/pe_image.hpp"
#include "kx/testkit/seed_corpus.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path dir = *corpus / "original-captions";
    auto spec = kx::testkit::caption_program(kx::testkit::sample_caption_texts());
    kx::testkit::write_seed(dir, "captions.exe", kx::testkit::write_pe(spec));

    auto& whole = spec.sections[0];
    kx::testkit::PeSection strings{whole.virtual_address + 0xA000, whole.raw_size - 0xA000, 0x20000,
                                   std::vector<std::uint8_t>(whole.raw.begin() + 0xA000, whole.raw.end())};
    whole.raw.resize(0xA000);
    whole.raw_size = 0xA000;
    spec.sections.push_back(std::move(strings));
    kx::testkit::write_seed(dir, "split.exe", kx::testkit::write_pe(spec));
    return 0;
}
