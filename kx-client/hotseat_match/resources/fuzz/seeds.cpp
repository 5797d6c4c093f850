// Writes the seed corpus of the match resources' fuzz targets: a caption
// program file with every table, and one whose strings lie in a second
// section; for the archive readers, one seed per archive the load reads,
// with that file's sample bytes; for the whole load, the sample landscape;
// and for the readers of one sprite archive member, one seed per member of
// the sample archive.
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "kx/testkit/pe_image.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "match_files.hpp"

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

    namespace resources = kx::client::hotseat_match::resources;
    const resources::SampleFolder folder;
    const auto files = resources::fuzz::archive_files(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(i)};
        const auto& bytes = folder.bytes(files[i]);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        kx::testkit::write_seed(*corpus / "match-resources", fmt::format("{:02}.bin", i), seed);
    }
    kx::testkit::write_seed(*corpus / "match-terrain", "land.dat", folder.bytes(resources::kSampleLand));
    const auto archive = kx::formats::Directory::parse(folder.bytes(resources::kSampleGfx));
    for (std::size_t i = 0; i < archive->entries().size(); ++i) {
        const auto& entry = archive->entries()[i];
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        seed.insert(seed.end(), entry.payload.begin(), entry.payload.end());
        kx::testkit::write_seed(*corpus / "match-archive-member", fmt::format("{:03}.bin", i), seed);
    }
    return 0;
}
