// The prefix decompressor into a buffer the caller owns, with a byte table
// applied on the way for callers that map every decoded byte anyway (the
// sprite decoder's palette remap): the table is applied to the literals
// alone, so no second pass over the output is needed, and the buffer need
// not be cleared first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "kx/formats/sprite.hpp"

namespace kx::formats::detail {

struct PrefixExpansion {
    Bytes rest;                       // the input after the terminator
    std::uint8_t highest_stored = 0;  // the largest decoded byte before any mapping
    bool mapped = false;              // whether the output went through the table
};

// Decodes exactly as decode_ostrel_prefix does, into `out`, which holds
// `expected_length` bytes and need not be initialised; null when the caller
// could not allocate it, which yields the stream's own error if it has one
// and AllocationFailed otherwise. With `lut`, and when no decoded byte
// exceeds `highest_mapped`, every byte b of the output is (*lut)[b];
// otherwise the output is left as stored, so the caller can find the
// offending byte.
[[nodiscard]] std::expected<PrefixExpansion, PrefixDecodeError> expand_ostrel_prefix(Bytes compressed,
                                                                                     std::size_t expected_length,
                                                                                     std::uint8_t* out,
                                                                                     const std::uint8_t (*lut)[256],
                                                                                     std::uint8_t highest_mapped);

}  // namespace kx::formats::detail
