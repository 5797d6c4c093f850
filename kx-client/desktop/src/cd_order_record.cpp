/*
 * Decodes a fixed-size little-endian record: eight magic bytes, a 32-bit value at offset 8, then
 * four 64-bit values from offset 12.
 */
#include "kx/client/desktop/cd_order_record.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"

namespace kx::client::desktop {

std::optional<CdOrder> decode_cd_order(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kMagic[8] = {'K', 'X', 'C', 'D', 'O', 'R', 'D', 0x01};
    // The size is tested first, so the comparison cannot read past a short input.
    if (bytes.size() != kCdOrderBytes || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return std::nullopt;
    CdOrder order;
    order.first = base::load_u32le(bytes.data() + 8);
    for (std::size_t i = 0; i < 4; ++i) order.values[i] = base::load_u64le(bytes.data() + 12 + 8 * i);
    return order;
}

}  // namespace kx::client::desktop
