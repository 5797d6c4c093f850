// Fuzz target: a sequence of "KXNS" frames, each after its 16-bit length,
// as a host sends them to a recovering machine; every recovery chunk among
// them goes to one assembler. The assembler never holds more than a
// transfer's total, and what it completes is a valid snapshot.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/net/recovery.hpp"

#include "recovery_session.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const SessionConfig config = fuzzing::recovery_session();
    RecoveryAssembler assembler;
    std::size_t at = 0;
    while (size - at >= 2) {
        const std::size_t length = kx::base::load_u16le(bytes.data() + at);
        at += 2;
        if (size - at < length) break;
        auto message = Message::decode(bytes.subspan(at, length));
        at += length;
        if (!message) continue;
        const auto* chunk = std::get_if<RecoveryChunk>(&message->value);
        if (chunk == nullptr) continue;
        auto done = assembler.accept(config, config.host, *chunk);
        KX_CHECK(assembler.bytes_held() <= kMaxSnapshotBytes, "the assembler holds at most one snapshot");
        KX_CHECK(assembler.chunks_held() <= kMaxSnapshotChunks, "the assembler holds at most 274 chunks");
        if (!done) {
            (void)done.error().to_string();
            continue;
        }
        if (*done) {
            KX_CHECK(assembler.empty(), "a completed transfer leaves the assembler empty");
            KX_CHECK((*done)->validate(config).has_value(), "a completed snapshot is valid");
        }
    }
    return 0;
}
