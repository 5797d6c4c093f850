// Fuzz target: the landscape codes as the user types them, read under every
// profile. A code that reads keeps its text as typed and reads back to the
// same code. The saved-terrain target used to read only a record's first
// bytes this way, which are its fixed magic; here the whole input is the
// text, a few bytes long.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/terrain_editor/text_code.hpp"

namespace te = kx::client::terrain_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::uint8_t p = 0; p < 4; ++p) {
        const auto profile = static_cast<te::TerrainCodeProfile>(p);
        auto code = te::TerrainCodeProvenance::parse_as(profile, text);
        if (!code) {
            KX_CHECK(!code.error().empty(), "a refused code says why");
            continue;
        }
        KX_CHECK(code->text == text, "a code keeps its text as typed");
        auto again = te::TerrainCodeProvenance::parse_as(profile, code->text);
        KX_CHECK(again && *again == *code, "a code reads back the same");
    }
    return 0;
}
