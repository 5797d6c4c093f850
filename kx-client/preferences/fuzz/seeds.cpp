// Writes the seed corpus of the user file target: a window record replaced
// by another, one a newer version wrote, one above its bound, an absent
// record, a folder in a record's place, and writes beside temporary slots
// that are all taken or partly stale.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kx/testkit/seed_corpus.hpp"

namespace {

std::vector<std::uint8_t> seed(std::initializer_list<std::uint8_t> head, std::string_view stored,
                               std::string_view replacement) {
    std::vector<std::uint8_t> out(head);
    // The target splits the rest in two halves; the shorter text is padded
    // with spaces so that each half is one of them.
    std::string first(stored), second(replacement);
    const std::size_t length = std::max(first.size(), second.size());
    first.resize(length, ' ');
    second.resize(length, ' ');
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const auto dir = *corpus / "user-file";
    const std::string_view window = "tarvold-window\nversion=1\nwidth=1280\nheight=720\n";
    const std::string_view resized = "tarvold-window\nversion=1\nwidth=1600\nheight=900\n";
    kx::testkit::write_seed(dir, "replace.bin", seed({0, 0, 0, 0}, window, resized));
    kx::testkit::write_seed(dir, "newer.bin", seed({0, 0, 0, 0}, "tarvold-window\nversion=+7\n", resized));
    kx::testkit::write_seed(dir, "above-bound.bin", seed({0, 1, 0, 0}, std::string(120, 'x'), window));
    kx::testkit::write_seed(dir, "absent.bin", seed({0x80 | 4, 0, 0, 0}, "", "tarvold-play-setup\nversion=1\n"));
    kx::testkit::write_seed(dir, "folder-in-place.bin", seed({0x40 | 7, 0, 0, 0}, "", "tarvold-data-folder\n"));
    kx::testkit::write_seed(dir, "slots-taken.bin", seed({1, 0, 0xFF, 0}, "tarvold-menu\nversion=1\n", "menu"));
    kx::testkit::write_seed(dir, "slots-stale.bin", seed({1, 2, 0xFF, 0x24}, "tarvold-menu\nversion=2\n", "menu"));
    return 0;
}
