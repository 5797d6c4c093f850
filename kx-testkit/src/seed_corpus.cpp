// Writing the seed corpora of the fuzz targets.
#include "kx/testkit/seed_corpus.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace kx::testkit {
namespace {

// Takes the corpus folder from the command line and writes seed files below it, ending the process
// with status 1 at the first failure so that no partial corpus passes for success. The explicit
// length in the format is needed because a string_view may lack a terminating null.
[[noreturn]] void seed_failed(const std::filesystem::path& path, std::string_view why) {
    std::fprintf(stderr, "cannot write seed %s: %.*s\n", path.c_str(), static_cast<int>(why.size()), why.data());
    std::exit(1);
}

}  // namespace

std::optional<std::filesystem::path> seed_corpus_root(int argc, char** argv) {
    if (argc == 2) return std::filesystem::path(argv[1]);
    std::fprintf(stderr, "usage: %s <corpus root>\n", argc > 0 ? argv[0] : "seeds");
    return std::nullopt;
}

void write_seed(const std::filesystem::path& folder, std::string_view name, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) seed_failed(folder, error.message());
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Errors are not checked here: buffered bytes may fail only when close flushes them, so the
    // test comes after it.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) seed_failed(path, "the file could not be written");
}

void write_seed(const std::filesystem::path& folder, std::string_view name, std::string_view text) {
    // Views the characters as bytes, without copying or adding a terminator.
    write_seed(folder, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kx::testkit
