// Canonical words of a kelbo's controller ("KXPC" 5 around "KXPM" 3). State
// digests of lockstep peers and replays are taken over these bytes, so their
// order and content are binding; a masked entry writes its words only when
// bit 0 of its flag word is set, and zeros otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "kx/sim/prepared_control.hpp"

namespace kx::sim {

struct EncodeLengthError {
    std::size_t needed;
    std::size_t available;
    friend bool operator==(const EncodeLengthError&, const EncodeLengthError&) = default;
};

inline constexpr std::size_t kMovementWordsBytes = 552;
inline constexpr std::size_t kPreparedMovementBytes = 2248;
inline constexpr std::size_t kControlBytesUnbound = 4424;
inline constexpr std::size_t kControlBytesBound = 4508;

// Each returns the number of bytes written.
[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_movement_words(const KelboMovementWords& words,
                                                                                  std::span<std::uint8_t> out);
[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_prepared_movement(const PreparedControl& control,
                                                                                     std::span<std::uint8_t> out);
[[nodiscard]] std::expected<std::size_t, EncodeLengthError> encode_canonical(const PreparedControl& control,
                                                                             std::span<std::uint8_t> out);

}  // namespace kx::sim
