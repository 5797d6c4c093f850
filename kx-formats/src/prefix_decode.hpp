// The prefix decompressor with a byte table applied on the way, for callers
// that map every decoded byte anyway (the sprite decoder's palette remap):
// the table is applied to the literals alone, so no second pass over the
// output is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "kx/formats/sprite.hpp"

namespace kx::formats::detail {

struct MappedPrefixDecoded {
    PrefixDecoded decoded;
    std::uint8_t highest_stored = 0;  // the largest decoded byte before any mapping
    bool mapped = false;              // whether `decoded.bytes` went through the table
};

// Decodes exactly as decode_ostrel_prefix does. When no decoded byte exceeds
// `highest_mapped`, every byte b of the output is lut[b]; otherwise the
// output is left as stored, so the caller can find the offending byte.
[[nodiscard]] std::expected<MappedPrefixDecoded, PrefixDecodeError> decode_ostrel_prefix_mapped(
    Bytes compressed, std::size_t expected_length, const std::uint8_t (&lut)[256], std::uint8_t highest_mapped);

}  // namespace kx::formats::detail
