// Packing the rule words into the 35-byte option block, byte by byte.
#include "kx/formats/option_projection.hpp"

#include "kx/base/bytes.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::formats {

OptionProjection OptionProjection::from_rules(const RuleConfiguration& rules, std::uint8_t default_friction) {
    // Each single byte is the low 8 bits of its word; the word ranges keep
    // them within a byte, and mine delay -1 is meant to land as 255.
    const auto byte = [&](std::size_t word) { return static_cast<std::uint8_t>(rules.word(word)); };
    const auto half = [&](std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)); };

    OptionProjection p;
    auto& b = p.bytes;
    b[0] = rules.extended() ? 1 : 0;
    b[1] = byte(7);
    b[2] = rules.game_friction_byte(default_friction);
    b[3] = rules.word(20) == 0 ? 1 : 0;
    b[4] = byte(19);
    b[5] = byte(12);
    b[6] = byte(13);
    b[7] = byte(14);
    b[8] = byte(6);
    b[9] = byte(11);
    base::store_u16le(&b[10], half(rules.word(10)));
    b[12] = byte(9);
    b[13] = byte(2);
    b[14] = byte(3);
    base::store_u16le(&b[15], half(static_cast<std::int64_t>(rules.word(0)) * 60));
    base::store_u16le(&b[17], half(rules.word(1)));
    b[19] = byte(5);
    b[20] = byte(4);
    b[21] = static_cast<std::uint8_t>(rules.effective_value(31).value_or(0));
    b[22] = byte(23);
    b[23] = static_cast<std::uint8_t>(byte(26) * 20);
    b[24] = byte(25);
    b[25] = byte(24);
    b[26] = byte(27);
    b[27] = byte(15);
    b[28] = byte(16);
    b[29] = byte(30);
    b[30] = byte(17);
    b[31] = byte(21);
    b[32] = byte(29);
    base::store_u16le(&b[33], rules.word(18) != 0 ? 400 : 4000);
    return p;
}

}  // namespace kx::formats
