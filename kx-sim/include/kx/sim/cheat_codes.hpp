// Typed cheat words of a local match. The typed characters collect in a small
// buffer; "**" opens a word and the submit character compares a 32-bit hash
// of the buffer with the seven stored hashes. Only the hashes are kept here,
// never the words. Where cheats apply is the match's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::sim {

inline constexpr std::uint8_t kCheatSubmit = 8;

// The hash of a typed buffer: rotate left by 3 and add each byte, modulo 2^32.
constexpr std::uint32_t cheat_hash(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 0;
    for (std::uint8_t b : bytes) h = ((h << 3) | (h >> 29)) + b;
    return h;
}

// The stored hash of cheat n is kCheatHashes[n - 1].
inline constexpr std::array<std::uint32_t, 7> kCheatHashes{
    0x38727135u, 0x4C4762FBu, 0x989154F8u, 0x8A0E60D7u, 0x98225D36u, 0x195A8B1Du, 0xAE68492Bu,
};

class CheatTyping {
public:
    static constexpr std::size_t kCapacity = 63;

    // 0 when nothing was recognised, otherwise the cheat number 1..7.
    std::uint8_t push(std::uint8_t character);
    // A word is open when the buffer begins with two asterisks.
    bool word_open() const { return length_ >= 2 && buffer_[0] == '*' && buffer_[1] == '*'; }
    std::size_t length() const { return length_; }

private:
    void append(std::uint8_t character);

    std::size_t length_ = 0;
    std::array<std::uint8_t, kCapacity> buffer_{};
};

}  // namespace kx::sim
