// Fuzz target: "KXRS" recovery snapshots as a host sends them. An accepted
// snapshot encodes back to the same bytes, and checking it against a session
// and rebuilding its batches stays within its limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/net/recovery.hpp"

#include "recovery_session.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto snapshot = RecoverySnapshot::decode(bytes);
    if (!snapshot) {
        (void)snapshot.error().to_string();
        return 0;
    }
    auto encoded = snapshot->encode();
    KX_CHECK(encoded.has_value(), "a decoded snapshot encodes");
    KX_CHECK(std::ranges::equal(*encoded, bytes), "a decoded snapshot encodes to its own bytes");
    const SessionConfig config = fuzzing::recovery_session();
    if (!snapshot->validate(config)) return 0;
    // A valid snapshot rebuilds every tick it holds; a few are enough here.
    for (std::uint64_t t = 0; t < std::min<std::uint64_t>(snapshot->tick, 64); ++t) {
        auto batch = snapshot->batch(config, t);
        KX_CHECK(batch.has_value(), "a valid snapshot rebuilds its ticks");
        KX_CHECK(batch->announced.size() == 2, "one announced frame per seated peer");
    }
    return 0;
}
