// The record of one finished network match that a player keeps as a
// ".kxsr" file and checks again on any machine with the same game data: the
// host's encoded setup, every accepted command as a "KXREPLAY" log without
// snapshots, the tick of capture and the state digest of that tick. It
// carries no game data; a check rebuilds the match from the setup on the
// local data, feeds the commands tick by tick and compares the digest.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/replay/replay_log.hpp"

namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}
namespace kx::client::hotseat_match::runtime {
class NormalHotseatRuntime;
}

namespace kx::client::network_replay {

inline constexpr std::size_t kSharedReplayLimit = 8'388'608;
inline constexpr std::uint16_t kSharedReplayVersion = 1;
inline constexpr std::uint16_t kSessionProtocolVersion = 11;

// The network setup of a match as this file needs it: its encoding, the
// proof that bytes are one, and the match start it prepares on the local
// game data.
class NetworkSetup {
public:
    virtual ~NetworkSetup() = default;
    [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> encode() const = 0;
};
class NetworkSetupFormat {
public:
    virtual ~NetworkSetupFormat() = default;
    [[nodiscard]] virtual std::expected<void, std::string> decode(std::span<const std::uint8_t> bytes) const = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>,
                                        std::string>
    prepare_start(std::span<const std::uint8_t> setup) const = 0;
};

struct SharedReplayError {
    enum class Kind : std::uint8_t { Malformed, IncompatibleVersion, MissingGameData, DifferentRules, Diverged, TooLarge };
    Kind kind = Kind::Malformed;
    std::string text;        // Malformed, MissingGameData
    std::uint64_t value = 0;  // the version read, the tick of divergence
    std::string to_string() const;
    friend bool operator==(const SharedReplayError&, const SharedReplayError&) = default;
};

struct ReplayVerification {
    base::Sha256Digest digest{};
    std::uint64_t final_tick = 0;
    std::uint64_t command_count = 0;
};

struct SharedReplay {
    std::vector<std::uint8_t> setup;  // as the host encoded it
    kx::replay::ReplayLog log;        // every accepted command, no snapshot
    std::uint64_t final_tick = 0;
    base::Sha256Digest final_digest{};

    [[nodiscard]] static std::expected<SharedReplay, std::string> capture(
        const NetworkSetup& setup, const hotseat_match::runtime::NormalHotseatRuntime& runtime);
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, SharedReplayError> encode() const;
    [[nodiscard]] static std::expected<SharedReplay, SharedReplayError> decode(std::span<const std::uint8_t> bytes,
                                                                              const NetworkSetupFormat& format);
    // Re-simulates the whole match on the calling thread, which is a worker:
    // none once `stop` is asked for.
    [[nodiscard]] std::expected<std::optional<ReplayVerification>, SharedReplayError> verify(
        const NetworkSetupFormat& local, std::stop_token stop = {}) const;
    friend bool operator==(const SharedReplay&, const SharedReplay&) = default;
};

}  // namespace kx::client::network_replay
