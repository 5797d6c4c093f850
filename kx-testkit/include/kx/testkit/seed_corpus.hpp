// The seed corpora of the fuzz targets. Each library's seed program writes
// small valid inputs from the test kit's writers, one folder per target
// under the root that CTest (and scripts/fuzz) names on its command line.
// A seed that cannot be written ends the program with status 1, so a
// replay never runs over a corpus that is silently short.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace kx::testkit {

// The corpus root, a seed program's one argument; none, after a usage line
// on standard error, when the program was given anything else.
[[nodiscard]] std::optional<std::filesystem::path> seed_corpus_root(int argc, char** argv);

// Writes one seed file `name` into the target's folder, creating the folder.
void write_seed(const std::filesystem::path& folder, std::string_view name, std::span<const std::uint8_t> bytes);
void write_seed(const std::filesystem::path& folder, std::string_view name, std::string_view text);

}  // namespace kx::testkit
