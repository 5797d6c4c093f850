// The original game's play request and how it becomes the parameters of one
// voice: the volume scaled to three quarters and, unless it is absolute,
// by the master gain, the gain index taken from that, and the frequency
// from the request's 16.16 factor of the sample's own rate.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"

namespace kx::platform {

inline constexpr std::uint32_t kCueIdMask = 0xFFFF;
inline constexpr std::uint32_t kLoopBit = 1u << 16;
inline constexpr std::uint32_t kAbsoluteVolumeBit = 1u << 17;
inline constexpr std::int32_t kUnity = 0x10000;  // 1.0 in 16.16

struct OriginalRequest {
    std::uint32_t word = 0;  // the cue identity, the loop and absolute-volume bits, and bits carried as they are
    std::int32_t priority = 0;
    std::int32_t frequency = kUnity;  // 16.16 factor of the sample's own rate
    std::int32_t volume = kUnity;     // 16.16
    std::uint32_t fifth = 0;          // carried into the plan unread
};

struct OriginalRequestError {
    enum class Kind : std::uint8_t {
        Closed,
        InvalidId,
        MissingSource,
        FrequencyDivisionByZero,
        FrequencyDivisionOverflow
    };
    Kind kind = Kind::Closed;
    std::uint32_t value = 0;  // InvalidId, MissingSource

    // The variant's name, with its value in parentheses where it has one.
    std::string to_string() const;
    friend bool operator==(const OriginalRequestError&, const OriginalRequestError&) = default;
};

struct VoicePlan {
    std::array<std::uint32_t, 5> words{};  // the request as it came
    std::uint16_t id = 0;
    std::int32_t priority = 0;
    std::uint32_t volume = 0;  // scaled
    std::int32_t gain_index = 0;
    std::int32_t frequency = 0;  // Hz
    std::int32_t divided_frequency = 0;
    bool looped = false;
};

namespace voice_plan {

[[nodiscard]] std::expected<VoicePlan, OriginalRequestError> parameters(const OriginalRequest& request,
                                                                        std::uint32_t sample_rate,
                                                                        std::int32_t master_gain, std::int32_t divisor);

// Bits 10 to 25 of a 16.16 gain as a signed index: 64 is full gain.
std::int32_t gain_index(std::int64_t gain);
// The linear gain of an index from 0 to 64: every halving of the index lowers
// it by 10 dB, and below -99.99 dB it is silence.
float index_gain(std::int32_t index);

}  // namespace voice_plan
}  // namespace kx::platform

template <>
inline constexpr bool kx::base::enable_display<kx::platform::OriginalRequestError> = true;
