// Small byte encoder of the rules' canonical words. The dry-motion words of a
// kelbo are written in a fixed order that differs from their order in the
// movement record, because state digests and saved sessions depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace kx::sim::session_encoding {

// Movement words 12..50 of a kelbo, index 0 being movement word 12.
inline constexpr std::size_t kDryWordCount = 39;
inline constexpr std::size_t kFirstDryWord = 12;
inline constexpr std::size_t kDryWordsBytes = kDryWordCount * 4;

struct EncodeError {
    enum class Kind : std::uint8_t {
        Overflow,  // position + length passes the address range
        Short,     // the buffer ends before the required end
    };
    Kind kind;
    std::size_t position;
    std::size_t required_end;  // 0 for Overflow
    std::size_t size;
    friend bool operator==(const EncodeError&, const EncodeError&) = default;
};

class Encoder {
public:
    explicit Encoder(std::span<std::uint8_t> buffer, std::size_t position = 0) : buffer_(buffer), position_(position) {}

    // Appends the 156 bytes of the dry-motion words; writes nothing on failure.
    [[nodiscard]] std::expected<void, EncodeError> encode_dry_words(
        std::span<const std::uint32_t, kDryWordCount> words);

    std::size_t position() const { return position_; }

private:
    std::span<std::uint8_t> buffer_;
    std::size_t position_;
};

}  // namespace kx::sim::session_encoding
