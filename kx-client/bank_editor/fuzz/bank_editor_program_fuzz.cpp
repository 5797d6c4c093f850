// Fuzz target: the bank editor's program from the data folder. Its
// resources are parsed for both language choices, and a background it
// accepts is decoded again from the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/bank_editor/original/bank_resources.hpp"

namespace bank = kx::client::bank_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    (void)bank::parse_bank_resources(input, std::nullopt);
    (void)bank::parse_bank_resources(input, std::uint16_t{2057});
    if (auto background = bank::decode_bank_background(input)) {
        KX_CHECK(background->rgba.size() == std::size_t{background->width} * background->height * 4,
                 "a decoded background holds its pixels");
    }
    return 0;
}
