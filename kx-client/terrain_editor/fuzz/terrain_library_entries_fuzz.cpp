// Fuzz target: the layout of the named terrain library (magic, version,
// count, names, record lengths, trailing bytes and the file's checksum) at
// full speed. The terrain-library target reads whole libraries whose every
// record is a 1.8 MB saved terrain; here the records are small stand-ins,
// accepted by a check that stands in for the saved terrain decoder: a
// record is accepted when it is not empty and its first byte is 'T'. So
// libraries of many entries, duplicate names and refused records after
// accepted ones are all reached, and the same checks hold (see
// library_checks.hpp).
#include <cstddef>
#include <cstdint>
#include <span>

#include "library_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fl = kx::client::terrain_editor::fuzz_library;
    fl::check_input(std::span(data, size), fl::stand_in_record_check);
    return 0;
}
