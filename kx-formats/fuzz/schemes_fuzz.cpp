// Fuzz target: the container checks of option and weapon scheme files.
#include "kx/formats/schemes.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Runs the option check, the weapon check and the full weapon parse on the same input. None
// depends on another's result, so one input exercises all three.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    if (auto option = schemes::check_option_container(input); !option) {
        sink = sink + static_cast<unsigned>(to_string(option.error()).size() + debug_form(option.error()).size());
    }
    if (auto weapon = schemes::check_weapon_container(input); !weapon) {
        sink = sink + static_cast<unsigned>(to_string(weapon.error()).size());
    }
    if (auto scheme = WeaponScheme::parse(input)) sink = sink + static_cast<unsigned>(scheme->bytes().size());
    return 0;
}
