// Fuzz target: the match seed file "logic-seed-v1.bin", written into a user
// storage folder of its own and read as a start and as a rematch would. The
// file is accepted exactly when it is 12 bytes starting "KXSEED", 1, 0, and
// refused otherwise with the file's one sentence. An accepted seed plays
// itself on a rematch and its successor on a start; kept again, it writes out
// to the very same bytes.
#include "kx/client/setup/match_seed.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace seed = kx::client::desktop;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kHeader[8] = {'K', 'X', 'S', 'E', 'E', 'D', 1, 0};

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kx::testkit::TempDir folder;
    const fs::path file = folder.write(seed::kMatchSeedFile, std::span<const std::uint8_t>(data, size));
    const std::expected<fs::path, std::string> storage = folder.path();
    std::optional<std::uint32_t> next;
    const seed::MatchSeedStore store{storage, next, [] { return std::vector<fs::path>{}; }};
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

    auto rematch = seed::load_match_seed_at(store, false, true, now);
    auto start = seed::load_match_seed_at(store, false, false, now);
    const bool valid = size == 12 && std::memcmp(data, kHeader, sizeof kHeader) == 0;
    KX_CHECK(rematch.has_value() == valid && start.has_value() == valid,
             "a seed file is read exactly when well formed");
    if (!valid) {
        KX_CHECK(rematch.error() == "The saved match seed has an invalid version or length." &&
                     start.error() == rematch.error(),
                 "a malformed seed file is refused with its sentence");
        return 0;
    }
    const std::uint32_t saved = kx::base::load_u32le(data + 8);
    const auto* again = std::get_if<seed::MatchSeedPlan>(&*rematch);
    const auto* fresh = std::get_if<seed::MatchSeedPlan>(&*start);
    KX_CHECK(again && fresh, "a start without its own seed has a plan");
    KX_CHECK(again->seed_file == file && fresh->seed_file == file, "the plan keeps the storage folder's seed file");
    KX_CHECK(again->match_seed == saved && again->next_seed == seed::advance_match_seed(saved),
             "a rematch plays the saved seed");
    KX_CHECK(fresh->match_seed == seed::advance_match_seed(saved) &&
                 fresh->next_seed == seed::advance_match_seed(fresh->match_seed),
             "a start plays the saved seed's successor");

    const seed::MatchSeedPlan keep{file, 0, saved};
    KX_CHECK(seed::store_match_seed(store, keep).has_value(), "a read seed is kept again");
    KX_CHECK(next == saved, "the kept seed is the shell's too");
    KX_CHECK(file_bytes(file) == std::vector<std::uint8_t>(data, data + size), "a kept seed writes the same bytes");
    return 0;
}
