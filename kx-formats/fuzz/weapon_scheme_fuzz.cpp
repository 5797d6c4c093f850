// Fuzz target: weapon schemes, borrowed and owned, with every word read
// through the checked lookup.
#include "kx/formats/weapon_scheme.hpp"

#include <cstddef>
#include <cstdint>

#include "kx/formats/game_weapon_settings.hpp"

using namespace kx::formats;

// Parses the input as borrowed scheme words, and on refusal renders the error and runs the text
// check before stopping. Accepted words go through the checked lookup, the game projection and the
// base stock, and the owned form is then parsed from the same input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    auto words = WeaponSchemeWords::parse(input);
    if (!words) {
        sink = sink + static_cast<unsigned>(to_string(words.error()).size());
        sink = sink + static_cast<unsigned>(weapon_scheme_check_text(input).value_or("").size());
        return 0;
    }
    // Both loops run one past their limit, so row kWeaponRows and word kWeaponWords also reach the
    // lookup's error path.
    for (std::size_t row = 0; row <= schemes::kWeaponRows; ++row) {
        for (std::size_t word = 0; word <= schemes::kWeaponWords; ++word) {
            auto value = words->checked_word(row, word);
            sink =
                sink + (value ? static_cast<unsigned>(*value) : static_cast<unsigned>(to_string(value.error()).size()));
        }
    }
    const GameWeaponProjection projection = project_weapon_scheme(*words);
    for (std::uint8_t b : projection) sink = sink + b;
    for (std::uint8_t stock : weapon_scheme_base_stock(*words)) sink = sink + stock;
    if (auto owned = OwnedWeaponScheme::parse(input)) sink = sink + static_cast<unsigned>(owned->words().word(0, 0));
    return 0;
}
