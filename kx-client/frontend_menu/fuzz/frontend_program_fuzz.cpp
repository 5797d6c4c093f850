// Fuzz target: the original frontend program's languages and resources, the
// input taken as a whole program (see program_checks.hpp for what is
// checked). Its seeds are programs without their artwork (the
// frontend-program-text target); the frontend-program target lays its inputs
// over a whole program instead, for the bundle import past the artwork.
#include <cstddef>
#include <cstdint>
#include <span>

#include "program_checks.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    fm::fuzz_program::check_languages(bytes);
    fm::fuzz_program::check_bundle(bytes, fm::MenuAssets::from_bundle);
    return 0;
}
