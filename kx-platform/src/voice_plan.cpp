// The arithmetic of the original game's mixer, in its own integer widths.
#include "kx/platform/voice_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace kx::platform {

std::string OriginalRequestError::to_string() const {
    switch (kind) {
        case Kind::Closed: return "Closed";
        case Kind::InvalidId: return fmt::format("InvalidId({})", value);
        case Kind::MissingSource: return fmt::format("MissingSource({})", value);
        case Kind::FrequencyDivisionByZero: return "FrequencyDivisionByZero";
        case Kind::FrequencyDivisionOverflow: return "FrequencyDivisionOverflow";
    }
    return {};
}

namespace voice_plan {

// Drops the low 10 bits and keeps the next 16 as a signed number: 65536 gives 64 and -1024 gives
// -1. Larger gains wrap, so 33554432 gives -32768.
std::int32_t gain_index(std::int64_t gain) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((static_cast<std::uint64_t>(gain) >> 10) & 0xFFFF));
}

namespace {

// The level is in hundredths of a decibel, and each halving of the index takes off 1000. Index 64
// gives level 0 and gain 1.0, index 32 gives -1000 and about 0.316, index 16 gives -2000 and 0.1.
// Truncating to a whole level comes before the power, so the order affects the result.
float computed_gain(std::int32_t index) {
    if (index <= 0) return 0.0f;
    const double level = std::trunc(1000.0 * std::log2(static_cast<double>(index) / 64.0));
    const double clamped = std::clamp(level, -32768.0, 32767.0);
    if (clamped < -9999.0) return 0.0f;
    return std::pow(10.0f, static_cast<float>(clamped) / 2000.0f);
}

// Every voice started takes the gain of its index: the 65 a voice can have
// are worked out once, by the same arithmetic.
constexpr std::int32_t kTabledIndices = 64;

}  // namespace

float index_gain(std::int32_t index) {
    // A static local is initialised once, even when several threads make the first call together.
    static const auto table = [] {
        std::array<float, kTabledIndices + 1> gains{};
        for (std::int32_t i = 0; i <= kTabledIndices; ++i) gains[static_cast<std::size_t>(i)] = computed_gain(i);
        return gains;
    }();
    if (index < 0 || index > kTabledIndices) return computed_gain(index);
    return table[static_cast<std::size_t>(index)];
}

// Turns a request into the numbers a voice is started with; the only failures are those of the
// frequency division.
std::expected<VoicePlan, OriginalRequestError> parameters(const OriginalRequest& request, std::uint32_t sample_rate,
                                                          std::int32_t master_gain, std::int32_t divisor) {
    // The clamped volume is cut to three quarters. A volume of 4096 becomes 3072, index 3 when
    // absolute; under a master gain of 32768 it becomes 1536, index 1.
    const std::int64_t v = (std::int64_t{std::clamp(request.volume, 0, kUnity)} * 3) >> 2;
    const std::int64_t gain = (request.word & kAbsoluteVolumeBit) != 0 ? v : (v * master_gain) >> 16;
    if (divisor == 0) return std::unexpected(OriginalRequestError{OriginalRequestError::Kind::FrequencyDivisionByZero});
    // The requested frequency is a ratio with 16 fraction bits: 65536 keeps a rate of 11025, and
    // 32768 gives 5512. The product is made in 64 bits, and only its low 32 bits are kept after
    // the shift.
    const auto frequency =
        static_cast<std::int32_t>(static_cast<std::uint64_t>((std::int64_t{request.frequency} * sample_rate) >> 16));
    // The quotient would be 2^31, which does not fit in 32 bits, and the division would be
    // undefined.
    if (divisor == -1 && frequency == std::numeric_limits<std::int32_t>::min())
        return std::unexpected(OriginalRequestError{OriginalRequestError::Kind::FrequencyDivisionOverflow});
    VoicePlan plan;
    // The words are kept as received, so the volume here is the unclamped one, unlike plan.volume.
    plan.words = {request.word, static_cast<std::uint32_t>(request.priority),
                  static_cast<std::uint32_t>(request.frequency), static_cast<std::uint32_t>(request.volume),
                  request.fifth};
    plan.id = static_cast<std::uint16_t>(request.word & kCueIdMask);
    plan.priority = request.priority;
    plan.volume = static_cast<std::uint32_t>(v);
    plan.gain_index = gain_index(gain);
    plan.frequency = frequency;
    plan.divided_frequency = frequency / divisor;
    plan.looped = (request.word & kLoopBit) != 0;
    return plan;
}

}  // namespace voice_plan
}  // namespace kx::platform
