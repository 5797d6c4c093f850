// Fuzz target: "KXREPLAY" files, decoded against the identity they carry
// (so the records are reached) and against another one; a decoded log must
// encode back to the same bytes, and the identity a file declares must be
// the one it carries.
#include "kx/replay/replay_log.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"

using namespace kx::replay;

namespace {

std::uint64_t le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    ReplayHeader carried;
    if (size >= 92) {
        carried.profile = le(data + 12, 8);
        carried.seed = static_cast<std::uint32_t>(le(data + 20, 4));
        std::copy_n(data + 24, 32, carried.configuration_digest.begin());
        std::copy_n(data + 56, 32, carried.resources_digest.begin());
        carried.schema_version = static_cast<std::uint32_t>(le(data + 88, 4));
    }
    const ReplayLimits limits = ReplayLimits::caps();
    auto decoded = ReplayLog::decode(bytes, carried, limits);
    if (!decoded) {
        (void)decoded.error().to_string();
    } else {
        auto encoded = decoded->encode(limits);
        KX_CHECK(encoded.has_value(), "a decoded log encodes");
        KX_CHECK(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data),
                 "a decoded log encodes to its file");
    }
    // The identity a file declares is the one it carries.
    if (auto declared = declared_header(bytes)) {
        KX_CHECK(size >= 92, "a declared identity is whole");
        KX_CHECK(declared->seed == carried.seed && declared->profile == carried.profile &&
                     declared->configuration_digest == carried.configuration_digest &&
                     declared->resources_digest == carried.resources_digest &&
                     declared->schema_version == carried.schema_version,
                 "the declared identity is the file's own");
    } else {
        (void)declared.error().to_string();
    }
    ReplayHeader other = carried;
    other.seed ^= 1;
    KX_CHECK(!ReplayLog::decode(bytes, other, limits).has_value(), "another identity is refused");
    std::size_t position = 0;
    if (auto action = decode_action_packet(bytes, position)) {
        KX_CHECK(position >= 1 && position <= kMaxActionPacket, "a packet is 1 to 17 bytes");
        KX_CHECK(action->encode_packet().has_value(), "a decoded packet encodes");
    }
    return 0;
}
