// Fuzz target: ".kxsr" shared replay files, whose setup block any bytes
// pass for here (the network setup's own reader is fuzzed with it); a
// decoded file must encode back to the same bytes. The same bytes are read
// as a replay file too, against the identity they carry and another one,
// so the identity comparison of its texts is reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/shared_replay.hpp"

namespace {

using namespace kx::client;

struct AnySetup final : network_replay::NetworkSetupFormat {
    std::expected<void, std::string> decode(std::span<const std::uint8_t>) const override { return {}; }
    std::expected<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>, std::string> prepare_start(
        std::span<const std::uint8_t>) const override {
        return std::unexpected(std::string("no game data"));
    }
};

std::uint64_t le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto shared = network_replay::SharedReplay::decode(bytes, AnySetup{});
    if (!shared) {
        KX_CHECK(!shared.error().to_string().empty(), "a refusal has its text");
    } else {
        auto encoded = shared->encode();
        KX_CHECK(encoded.has_value(), "a decoded shared replay encodes");
        KX_CHECK(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data),
                 "a decoded shared replay encodes to its file");
    }

    kx::replay::ReplayHeader carried;
    if (size >= 92) {
        carried.profile = le(data + 12, 8);
        carried.seed = static_cast<std::uint32_t>(le(data + 20, 4));
        std::copy_n(data + 24, 32, carried.configuration_digest.begin());
        std::copy_n(data + 56, 32, carried.resources_digest.begin());
        carried.schema_version = static_cast<std::uint32_t>(le(data + 88, 4));
    }
    for (const bool other : {false, true}) {
        kx::replay::ReplayHeader expected = carried;
        if (other) expected.seed ^= 1;
        auto log = hotseat_match::runtime::decode_replay_execution(bytes, expected);
        if (log) {
            KX_CHECK(!log->snapshots.empty(), "a replay to run has a final snapshot");
        } else {
            KX_CHECK(!log.error().empty(), "a refusal has its text");
        }
    }
    return 0;
}
