// Seeds of the game lobby's target: options files of both accepted lengths,
// one a byte short and one with another magic.
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "kx/testkit/seed_corpus.hpp"

namespace {

std::vector<std::uint8_t> options_file(std::size_t size, std::string_view magic) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    bytes[7] = 5;
    bytes[11] = 45;
    bytes[119] = 100;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "setup-rules";
    kx::testkit::write_seed(dir, "options-131.bin", options_file(131, "OPTFILE"));
    kx::testkit::write_seed(dir, "options-135.bin", options_file(135, "OPTFILE"));
    kx::testkit::write_seed(dir, "options-134.bin", options_file(134, "OPTFILE"));
    kx::testkit::write_seed(dir, "weapons-135.bin", options_file(135, "WEPFILE"));
    return 0;
}
