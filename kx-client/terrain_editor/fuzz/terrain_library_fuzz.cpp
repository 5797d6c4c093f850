// Fuzz target: the named terrain library "terrain-library-v1.kxterrains" as
// the program reads it, each entry's record decoded as a saved terrain (see
// library_checks.hpp for what is checked). Its seeds hold whole records of
// about 1.8 MB, a hundred executions a second; the terrain-library-entries
// target takes the file's own layout at full speed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fl = kx::client::terrain_editor::fuzz_library;
    fl::check_input(std::span(data, size), fl::saved_terrain_check);
    return 0;
}
