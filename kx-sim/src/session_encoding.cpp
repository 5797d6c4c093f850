// Encoding order of the dry-motion words: 16..28, 14, 15, 29..38, 12, 13, 39..50.
#include "kx/sim/session_encoding.hpp"

#include <array>
#include <limits>

#include "kx/base/bytes.hpp"

namespace kx::sim::session_encoding {
namespace {

// The entries are word numbers, not offsets. The loops add 13, 10 and 12 numbers and the four
// single lines bring the total to 39, so words 12 to 50 each occur once. A larger count would
// leave zero entries at the tail.
constexpr std::array<std::uint8_t, kDryWordCount> kOrder = [] {
    std::array<std::uint8_t, kDryWordCount> order{};
    std::size_t n = 0;
    for (std::uint8_t w = 16; w <= 28; ++w) order[n++] = w;
    order[n++] = 14;
    order[n++] = 15;
    for (std::uint8_t w = 29; w <= 38; ++w) order[n++] = w;
    order[n++] = 12;
    order[n++] = 13;
    for (std::uint8_t w = 39; w <= 50; ++w) order[n++] = w;
    return order;
}();

}  // namespace

std::expected<void, EncodeError> Encoder::encode_dry_words(std::span<const std::uint32_t, kDryWordCount> words) {
    // Subtracting from the maximum keeps the sum below from wrapping round to a small end that
    // would pass the size check.
    if (position_ > std::numeric_limits<std::size_t>::max() - kDryWordsBytes)
        return std::unexpected(EncodeError{EncodeError::Kind::Overflow, position_, 0, buffer_.size()});
    const std::size_t end = position_ + kDryWordsBytes;
    if (buffer_.size() < end)
        return std::unexpected(EncodeError{EncodeError::Kind::Short, position_, end, buffer_.size()});
    std::uint8_t* out = buffer_.data() + position_;
    for (std::uint8_t word : kOrder) {
        base::store_u32le(out, words[word - kFirstDryWord]);
        out += 4;
    }
    // Both errors return before a byte is stored, so a failed call leaves position_ unchanged.
    position_ = end;
    return {};
}

}  // namespace kx::sim::session_encoding
