// Writes the seed corpus of the terrain theme target: the synthetic theme,
// one with a narrow grass image, one without its object index and one whose
// index names an object it lacks, each as the archive "Level.dir".
#include <cstdio>

#include "kx/client/terrain_generation/theme.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/theme_archive.hpp"

#include "theme_source.hpp"

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "terrain-theme";
    const auto whole = kx::testkit::synthetic_theme();
    const auto bytes = kx::testkit::write_theme_archive(whole);
    const kx::client::terrain_generation::fuzz_theme::OneArchive source(bytes);
    if (auto loaded = kx::client::terrain_generation::load_theme(
            source, kx::client::terrain_generation::fuzz_theme::kThemeDir, nullptr);
        !loaded) {
        std::fprintf(stderr, "terrain theme seed: %s\n", loaded.error().c_str());
        return 1;
    }
    kx::testkit::write_seed(dir, "synthetic.dir", bytes);
    auto narrow = whole;
    narrow.grass.width = 100;
    narrow.grass.pixels.clear();
    kx::testkit::write_seed(dir, "narrow-grass.dir", kx::testkit::write_theme_archive(narrow));
    auto unindexed = whole;
    unindexed.omitted_members = {"index.txt"};
    kx::testkit::write_seed(dir, "no-index.dir", kx::testkit::write_theme_archive(unindexed));
    auto missing = whole;
    missing.index = "rock bush tree !";
    kx::testkit::write_seed(dir, "missing-object.dir", kx::testkit::write_theme_archive(missing));
    return 0;
}
