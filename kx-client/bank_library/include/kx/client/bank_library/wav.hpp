// The one check a user's own sound must pass: a complete, uncompressed
// integer PCM WAV of at most 16 MiB and 120 seconds. Only the chunk headers
// are read; the samples never are.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kx::client::bank_library::wav {

inline constexpr std::size_t kUserWavMinBytes = 44;
inline constexpr std::size_t kUserWavMaxBytes = 16'777'216;
inline constexpr std::size_t kUserWavMaxChunks = 1'024;
inline constexpr std::uint64_t kUserWavMaxSeconds = 120;

struct PcmWavInfo {
    std::uint64_t frames = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits_per_sample = 0;
    friend bool operator==(const PcmWavInfo&, const PcmWavInfo&) = default;
};

[[nodiscard]] std::expected<PcmWavInfo, std::string> validate_pcm_wav(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::bank_library::wav
