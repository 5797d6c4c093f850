// Writes seed corpora for the font fuzz targets (fon/, sfnt/) from the test
// kit's writers, and the file chooser's reply URIs (file-uri/).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kx/testkit/fon.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/sfnt.hpp"

namespace fs = std::filesystem;
using namespace kx::testkit;

int main(int argc, char** argv) {
    const auto corpus = seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path& root = *corpus;
    write_seed(root / "fon", "system.fon", write_fon({{0x8008, write_fnt(system_fnt())}}));
    // The second entry holds three raw bytes under another type number, so this seed pairs a
    // written font with an entry that is not one.
    write_seed(root / "fon", "sans.fon", write_fon({{0x8008, write_fnt(ms_sans_serif_fnt())}, {0x8007, {1, 2, 3}}}));
    write_seed(root / "sfnt", "arial.ttf", write_sfnt(simple_sfnt("Arial")));
    SfntSpec symbol = simple_sfnt("Symbol");
    // 0xB7 is the entry the sfnt target reads whenever a check returns a symbol map.
    symbol.symbol = {{0x41, 2}, {0xB7, 6}};
    write_seed(root / "sfnt", "symbol.ttf", write_sfnt(symbol));
    SfntSpec bold = simple_sfnt("Times New Roman");
    bold.weight = 700;
    // 0x21 is 0x20 | 0x01, the bold and italic bits of OS/2 fsSelection.
    bold.fs_selection = 0x21;
    bold.names.push_back({1, 0, 0, 16, "Times New Roman", {}});
    write_seed(root / "sfnt", "times-bi.ttf", write_sfnt(bold));
    write_seed(root / "file-uri", "home.txt", std::string_view("file:///home/player/Davove%202/"));
    // Names a host, where the seed above leaves it empty; each %C3%A9 is one two-byte UTF-8
    // letter, six characters decoding to two bytes.
    write_seed(root / "file-uri", "localhost.txt", std::string_view("file://localhost/tmp/%C3%A9t%C3%A9.wav"));
    return 0;
}
