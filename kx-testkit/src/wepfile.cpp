// Writer of weapon scheme files.
#include "kx/testkit/wepfile.hpp"

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> wepfile(const WepFile& scheme) {
    std::vector<std::uint8_t> out(scheme.leading.begin(), scheme.leading.end());
    // The magic is eight bytes, because the closing zero is written along with the seven letters.
    for (char c : {'W', 'E', 'P', 'F', 'I', 'L', 'E', '\0'}) out.push_back(static_cast<std::uint8_t>(c));
    // A negative word keeps its two's complement bits, so -1 becomes FF FF FF FF.
    for (const auto& row : scheme.rows)
        for (std::int32_t word : row) base::put_u32le(out, static_cast<std::uint32_t>(word));
    return out;
}

}  // namespace kx::testkit
