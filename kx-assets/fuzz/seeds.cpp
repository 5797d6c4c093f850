// Writes the seed corpus of the asset path target: paths as the folder
// listing and the original files write them.
#include <string_view>

#include "kx/testkit/seed_corpus.hpp"

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "asset-path";
    kx::testkit::write_seed(dir, "archive.txt", std::string_view("Data/Gfx/Gfx.dir"));
    kx::testkit::write_seed(dir, "backslashes.txt", std::string_view("data\\spr\\wwalk.spr"));
    kx::testkit::write_seed(dir, "unicode.txt", std::string_view("User/Teams/ΣΟΦΊΑ Ünïcode.wgt"));
    kx::testkit::write_seed(dir, "speech.txt", std::string_view("Data/Wav/Speech/English/Hello.wav"));
    return 0;
}
