// Writes the seed corpora of the asset targets: paths as the folder listing
// and the original files write them; small game-data folders for the index,
// one whole with its themes and others that the index refuses (a case
// collision, a link, a pipe, a path too deep, too many entries, a file above
// the read limit).
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kx/testkit/seed_corpus.hpp"

#include "data_folder_tree.hpp"

namespace {

using kx::assets::fuzz_tree::Node;
using Kind = kx::assets::fuzz_tree::NodeKind;

void index_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "data-folder-index";
    // Sizes are given in units because encode() divides by the unit and keeps the result in one
    // byte, so up to 255 units survive the round trip.
    const auto file = [](const char* name, std::size_t units) {
        return Node{Kind::File, name, units * kx::assets::fuzz_tree::kFileUnit};
    };
    // These bytes give 48 entries, 2,048 path bytes, a depth of 6 and 3,570 bytes a file, the same
    // limits parse() uses for an empty input.
    const std::array<std::uint8_t, 4> roomy{47, 255, 5, 255};
    const std::vector<Node> whole{file("Data/land.dat", 40),
                                  file("Data/Gfx/Gfx.dir", 90),
                                  file("Data/LEVEL/ART/LEVEL.DIR", 30),
                                  file("Data/LEVEL/ART/FRICTION.TXT", 1),
                                  file("Data/LEVEL/readme.txt", 2),
                                  file("Data/Water/Blue/Water.dir", 20),
                                  file("Data/Water/Blue/colour.txt", 1),
                                  Node{Kind::Folder, "User/Teams", 0},
                                  file("User/Teams/Ünïcode.wgt", 3)};
    kx::testkit::write_seed(dir, "whole.bin", kx::assets::fuzz_tree::encode(roomy, whole));
    const std::vector<Node> unknown{file("Data/LEVEL/NOPE/LEVEL.DIR", 3), file("Data/Water/Blue/Water.dir", 2)};
    kx::testkit::write_seed(dir, "unknown-theme.bin", kx::assets::fuzz_tree::encode(roomy, unknown));
    // Two folders that differ only in case, which lower-case keys cannot tell apart. Both exist on
    // disk only where the file system is case-sensitive.
    const std::vector<Node> collision{file("Data/a.dat", 1), file("DATA/b.dat", 1)};
    kx::testkit::write_seed(dir, "case-collision.bin", kx::assets::fuzz_tree::encode(roomy, collision));
    // The link's name has 7 bytes, an odd number, so Scratch points it at "..": from Data back to
    // the root of the tree, a loop for any walk that follows links.
    const std::vector<Node> special{file("Data/a.dat", 1), Node{Kind::Link, "Data/up", 0},
                                    Node{Kind::Pipe, "Data/pipe", 0}};
    kx::testkit::write_seed(dir, "link-and-pipe.bin", kx::assets::fuzz_tree::encode(roomy, special));
    // Six slashes where a depth of 6 allows five; the folder a/b/c/d/e/f still fits.
    const std::vector<Node> deep{file("a/b/c/d/e/f/g.dat", 1)};
    kx::testkit::write_seed(dir, "too-deep.bin", kx::assets::fuzz_tree::encode(roomy, deep));
    // Limits of 4 entries, 24 path bytes and 14 bytes a file. The four names take 20 bytes and
    // fit, so only d.dat, at 35 bytes, is over a limit.
    const std::array<std::uint8_t, 4> tight{3, 2, 5, 1};
    const std::vector<Node> many{file("a.dat", 1), file("b.dat", 1), file("c.dat", 1), file("d.dat", 5)};
    kx::testkit::write_seed(dir, "file-above-limit.bin", kx::assets::fuzz_tree::encode(tight, many));
    // Only the first byte differs, lowering the entry limit to 3 for the same four files.
    const std::array<std::uint8_t, 4> fewer{2, 2, 5, 1};
    kx::testkit::write_seed(dir, "too-many-entries.bin", kx::assets::fuzz_tree::encode(fewer, many));
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "asset-path";
    // The path target takes its whole input as the path, so these seeds are bare text without
    // limits or length bytes.
    kx::testkit::write_seed(dir, "archive.txt", std::string_view("Data/Gfx/Gfx.dir"));
    kx::testkit::write_seed(dir, "backslashes.txt", std::string_view("data\\spr\\wwalk.spr"));
    // Accented Greek and Latin capitals, for the check that a key is its own lower case.
    kx::testkit::write_seed(dir, "unicode.txt", std::string_view("User/Teams/ΣΟΦΊΑ Ünïcode.wgt"));
    kx::testkit::write_seed(dir, "speech.txt", std::string_view("Data/Wav/Speech/English/Hello.wav"));
    index_seeds(*corpus);
    return 0;
}
