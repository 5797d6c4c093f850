// Fuzz target: the named terrain library "terrain-library-v1.kxterrains" as
// the program reads it once its checksum matches: the input is the file
// without its closing checksum, and each entry's record is the saved-terrain
// target's small input, put together into a whole record and decoded past its
// own checksum (see library_checks.hpp for what is checked). The checksums
// themselves are the terrain-library-entries and terrain-record targets'.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fl = kx::client::terrain_editor::fuzz_library;
    fl::check_library(std::span(data, size), fl::composed_terrain_check, fl::Form::Body);
    return 0;
}
