// Writer of option scheme files.
#include "kx/testkit/optfile.hpp"

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> optfile(std::span<const std::int32_t> words) {
    std::vector<std::uint8_t> out{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
    for (std::int32_t word : words) base::put_u32le(out, static_cast<std::uint32_t>(word));
    return out;
}

}  // namespace kx::testkit
