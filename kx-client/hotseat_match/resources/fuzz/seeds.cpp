// Writes the seed corpus of the match resources' fuzz targets: a caption
// program file with every table, and one whose strings lie in a second
// section; for the archive readers, one seed per archive the load reads,
// with that file's sample bytes (each archive holding only the members its
// readers there ask for); for the landscape's steps, the sample
// landscape as it is, naming another theme and with an unnamed colour;
// and for the readers of one sprite archive member, one seed per member of
// the sample archive.
#include <algorithm>
#include <filesystem>
#include <string_view>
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
    resources::SampleFolder folder;
    resources::fuzz::keep_read_theme_members(folder);
    const auto files = resources::fuzz::archive_files(folder);
    const auto archive = kx::formats::Directory::parse(folder.bytes(resources::kSampleGfx));
    const auto table_archive = kx::testkit::write_dir(resources::fuzz::table_members(*archive));
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(i)};
        const auto& bytes =
            files[i] == resources::fuzz::folder_key(resources::kSampleGfx) ? table_archive : folder.bytes(files[i]);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        kx::testkit::write_seed(*corpus / "match-resources", fmt::format("{:02}.bin", i), seed);
    }
    // The sample landscape as it is, naming another theme (its name last,
    // after its length byte, and the record's length at 4), and with a pixel
    // of its picture outside the picture's palette.
    const auto& land = folder.bytes(resources::kSampleLand);
    const auto as_is = resources::fuzz::landscape_patch(0, 0, {});
    const std::string_view name = "Data\\Level\\ART", other = "Data\\Level\\HELL";
    const auto theme = std::ranges::search(land, name, {}, {}, [](char c) { return static_cast<std::uint8_t>(c); });
    std::vector<std::uint8_t> length, renamed{static_cast<std::uint8_t>(other.size())};
    kx::base::put_u32le(length, static_cast<std::uint32_t>(land.size() + other.size() - name.size()));
    renamed.insert(renamed.end(), other.begin(), other.end());
    auto other_theme = resources::fuzz::landscape_patch(4, 4, length);
    const auto at = static_cast<std::uint32_t>(theme.begin() - land.begin() - 1);
    const auto rename = resources::fuzz::landscape_patch(at, static_cast<std::uint8_t>(1 + name.size()), renamed);
    other_theme.insert(other_theme.end(), rename.begin(), rename.end());
    const auto record = kx::formats::LandscapeRecord::parse_prefix(land);
    const auto pixels = static_cast<std::uint32_t>(record->first.images[0].pixels.data() - land.data());
    const std::vector<std::uint8_t> unnamed{0xFF};
    std::vector<std::uint8_t> composed;
    KX_CHECK(resources::fuzz::compose_landscape(other_theme, land, composed), "the renamed landscape composes");
    const auto renamed_source = kx::client::terrain_source::TerrainSource::parse(composed);
    KX_CHECK(renamed_source && renamed_source->archive_paths() &&
                 resources::fuzz::folder_key(renamed_source->archive_paths()->first.text()) ==
                     "data/level/hell/level.dir",
             "the renamed landscape parses and names the other theme");
    for (const char* target : {"match-terrain", "match-terrain-scene"}) {
        kx::testkit::write_seed(*corpus / target, "sample.bin", as_is);
        kx::testkit::write_seed(*corpus / target, "other-theme.bin", other_theme);
        kx::testkit::write_seed(*corpus / target, "unnamed-colour.bin",
                                resources::fuzz::landscape_patch(pixels + 600 * 1920 + 7, 1, unnamed));
    }
    for (std::size_t i = 0; i < archive->entries().size(); ++i) {
        const auto& entry = archive->entries()[i];
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        seed.insert(seed.end(), entry.payload.begin(), entry.payload.end());
        kx::testkit::write_seed(*corpus / "match-archive-member", fmt::format("{:03}.bin", i), seed);
    }
    return 0;
}
