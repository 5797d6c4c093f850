// Fuzz target: the checks of frontend faces on sfnt bytes, for every
// family and style.
#include <cstddef>
#include <cstdint>

#include "kx/ui/font/frontend_face.hpp"

using namespace kx::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    volatile unsigned sink = 0;
    for (std::size_t family = 0; family < kFrontendFamilies; ++family) {
        for (std::size_t style = 0; style < 4; ++style) {
            auto r = check_frontend_face_tables(input, family, style);
            if (r && r->symbol_map)
                sink = sink + (*r->symbol_map)[0xB7];
            else if (!r)
                sink = sink + static_cast<unsigned>(r.error().size());
        }
    }
    return 0;
}
