// Recognising typed cheat words.
#include "kx/sim/cheat_codes.hpp"

namespace kx::sim {

// Buffers typed characters until the submit character arrives, then hashes them and searches a
// fixed table. A match returns its position plus one, since 0 means no cheat, so a duplicate hash
// would hide the later entry; this assertion stops the build instead. A character that is neither
// star, lower-case letter nor submit empties the buffer.
static_assert([] {
    for (std::size_t i = 0; i < kCheatHashes.size(); ++i)
        for (std::size_t j = i + 1; j < kCheatHashes.size(); ++j)
            if (kCheatHashes[i] == kCheatHashes[j]) return false;
    return true;
}());

void CheatTyping::append(std::uint8_t character) {
    // A 64th character empties the buffer rather than being stored.
    if (length_ >= kCapacity) {
        length_ = 0;
        return;
    }
    buffer_[length_++] = character;
}

std::uint8_t CheatTyping::push(std::uint8_t character) {
    if (character == '*') {
        // With no word open, another star after a star resets the buffer to exactly two, so a long
        // run of stars never fills it.
        if (!word_open() && length_ >= 1 && buffer_[length_ - 1] == '*') {
            buffer_[0] = '*';
            buffer_[1] = '*';
            length_ = 2;
        } else {
            append(character);
        }
        return 0;
    }
    if (character == kCheatSubmit) {
        if (length_ == 0) return 0;
        const std::uint32_t h = cheat_hash(std::span(buffer_.data(), length_));
        length_ = 0;
        for (std::size_t i = 0; i < kCheatHashes.size(); ++i)
            if (kCheatHashes[i] == h) return static_cast<std::uint8_t>(i + 1);
        return 0;
    }
    if (character >= 'a' && character <= 'z') {
        append(character);
        return 0;
    }
    length_ = 0;
    return 0;
}

}  // namespace kx::sim
