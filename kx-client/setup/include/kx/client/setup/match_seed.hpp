// The seed a local match without its own seed starts from, kept in
// "logic-seed-v1.bin" in the user storage folder (12 bytes: "KXSEED", 1, 0,
// the next seed little-endian), so consecutive matches differ across runs.
// Without a storage folder the sequence lives in the shell for the run only.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kx::client::desktop {

// Where the match seed is kept: the user storage folder (or why there is
// none), the next seed kept in memory without one, and the game-data
// locations the file must stay outside of.
struct MatchSeedStore {
    const std::expected<std::filesystem::path, std::string>& storage;
    std::optional<std::uint32_t>& next_match_seed;
    std::function<std::vector<std::filesystem::path>()> original_data_roots;
    // A saved replay's seed: a start without its own seed plays it, and the
    // stored seed is neither read nor advanced.
    std::optional<std::uint32_t> replay_seed = std::nullopt;
};

inline constexpr std::string_view kMatchSeedFile = "logic-seed-v1.bin";
inline constexpr std::string_view kRematchSeedText = "Enter a decimal rematch seed from 0 through 4294967295.";

// What a start plays and what it keeps for the one after it.
struct MatchSeedPlan {
    std::optional<std::filesystem::path> seed_file;  // none without a storage folder
    std::uint32_t match_seed = 0;
    std::uint32_t next_seed = 0;
    friend bool operator==(const MatchSeedPlan&, const MatchSeedPlan&) = default;
};
// The setup has its own seed: nothing is read.
struct SeedNotNeeded {
    friend bool operator==(const SeedNotNeeded&, const SeedNotNeeded&) = default;
};
using SeedDecision = std::variant<SeedNotNeeded, MatchSeedPlan>;

// (x × 15551 + 1013904223) mod 2^32.
constexpr std::uint32_t advance_match_seed(std::uint32_t x) { return x * 15551u + 1013904223u; }
// The seed of a start with nothing saved, from whole seconds since 1970.
constexpr std::uint32_t clock_match_seed(std::uint64_t seconds) {
    const auto s = static_cast<std::uint32_t>(seconds);
    return advance_match_seed(((s * 214013u + 2531011u) >> 16) & 0x7fffu);
}

enum class SeedFileKind : std::uint8_t { Absent, Present };
// Looks at the path without following a link: only a regular file is present.
[[nodiscard]] std::expected<SeedFileKind, std::string> inspect_match_seed_file(const std::filesystem::path& path);

[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed(const MatchSeedStore& shell, bool own_seed,
                                                                       bool rematch);
// As above at a given time of the system clock.
[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed_at(const MatchSeedStore& shell, bool own_seed,
                                                                          bool rematch,
                                                                          std::chrono::system_clock::time_point now);

// Keeps the plan's next seed in the file it names and in `next_match_seed`;
// a failure leaves both as they were.
[[nodiscard]] std::expected<void, std::string> store_match_seed(const MatchSeedStore& shell, const MatchSeedPlan& plan);

// A typed rematch seed: trimmed, empty for none, else an unsigned 32-bit
// decimal number with one optional leading "+".
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> parse_rematch_seed(std::string_view text);

}  // namespace kx::client::desktop
