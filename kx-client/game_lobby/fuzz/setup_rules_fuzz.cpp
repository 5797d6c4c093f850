// Fuzz target: the option scheme bytes of a received Setup, as the lobby
// pages read its turn time, round time and starting energy. Only a file of
// 131 or 135 bytes that begins with "OPTFILE" gives values, and they are the
// words at bytes 7, 11 and 119.
#include "kx/client/game_lobby/setup_rules.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kx/base/check.hpp"

using namespace kx::client::game_lobby;

namespace {

std::int32_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                     std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto rules = option_scheme_rules(bytes);
    constexpr std::string_view kMagic = "OPTFILE";
    const bool options_file = (size == 131 || size == 135) && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
    KX_CHECK(rules.has_value() == options_file, "values come from an options file only");
    if (rules) {
        KX_CHECK(rules->round_minutes == word_at(bytes, 7), "the round time is the word at byte 7");
        KX_CHECK(rules->turn_seconds == word_at(bytes, 11), "the turn time is the word at byte 11");
        KX_CHECK(rules->starting_energy == word_at(bytes, 119), "the starting energy is the word at byte 119");
    }
    return 0;
}
