// The whole state of a running match as one canonical byte stream ("KXHS"
// version 37): the same state gives the same bytes on every machine and in
// every run. Replay logs store it as snapshots, the snapshot digest hashes
// it, and a field map recorded beside it names the first field two states
// differ in. It reads the match and changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/replay/projection_writer.hpp"

namespace kx::client::hotseat_match::engine {
struct RoundStatistics;
}

namespace kx::client::hotseat_match::replay {

class ReplayCache;

inline constexpr std::size_t kMatchSnapshotLimit = 2'097'152;
inline constexpr std::string_view kSnapshotTooLarge = "The match snapshot exceeds the replay limit.";
inline constexpr std::size_t kStatisticsWords = 640;

// Names are recorded exactly when no cache is given. With the runtime's
// cache the buffer is reserved to its size hint and the header and the
// indexed plane's digest come from the cache. With a `digest` the writer
// hashes the stream into it instead of keeping it (and records no names).
[[nodiscard]] std::expected<kx::replay::ProjectionWriter, std::string> project_match_state(
    const ReplayMatch& match, ReplayCache* cache = nullptr, base::Sha256* digest = nullptr);
// As with `cache`, but the terrain's planes are left where they lie in the
// match's terrain (`ProjectionWriter::LeaveLongFields`).
[[nodiscard]] std::expected<kx::replay::ProjectionWriter, std::string> project_match_state_leaving_planes(
    const ReplayMatch& match, ReplayCache& cache);

std::array<std::uint32_t, kStatisticsWords> statistics_canonical_words(const engine::RoundStatistics& statistics);

// The finished stream against the limit: the text above past 2 MiB.
[[nodiscard]] std::expected<void, std::string> check_snapshot_limit(std::size_t bytes);

// Blocks 24 and 25: the projectile table, then the water bubbles, the death
// sequence, the graves and the scene tasks.
void project_world_objects(kx::replay::ProjectionWriter& writer, const engine::MatchCore& core);

}  // namespace kx::client::hotseat_match::replay
