// Fuzz target: GAME configuration records and the weapon settings they carry.
#include <cstddef>
#include <cstdint>

#include "kx/formats/game_config.hpp"
#include "kx/formats/game_weapon_settings.hpp"

using namespace kx::formats;

// Sends the same input to the whole-record parser and to the prefix parser, then carries the
// prefix parser's record through the weapon projection into settings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    // A refusal here doesn't end the run, since the prefix parser hands back leftover bytes as a
    // tail and may still accept the input.
    if (auto whole = GameConfigRecord::parse(input); !whole) {
        sink = sink + static_cast<unsigned>(to_string(whole.error()).size());
    }
    auto split = GameConfigRecord::parse_prefix(input);
    if (!split) return 0;
    for (std::uint8_t b : split->tail) sink = sink + b;
    const GameWeaponProjection projection = game_record_weapon_projection(split->record);
    if (auto settings = GameWeaponSettings::from_projection(projection)) {
        for (std::int32_t v : settings->values()) sink = sink + static_cast<unsigned>(v);
    } else {
        sink = sink + static_cast<unsigned>(to_string(settings.error()).size());
    }
    return 0;
}
