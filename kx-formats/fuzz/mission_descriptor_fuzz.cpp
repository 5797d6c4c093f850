// Fuzz target: the key=value descriptors of original missions.
#include "kx/formats/mission_descriptor.hpp"

#include <cstddef>
#include <cstdint>

using namespace kx::formats;

// Parses the input as one descriptor and sums its values, or builds the error text if it is
// refused. The sum is unsigned, so large values wrap harmlessly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile unsigned sink = 0;
    auto descriptor = MissionDescriptor::parse(Bytes(data, size));
    if (!descriptor) {
        sink = sink + static_cast<unsigned>(to_string(descriptor.error()).size());
        return 0;
    }
    for (std::uint32_t v : descriptor->values) sink = sink + v;
    return 0;
}
