// What sharing a 1 MiB Setup costs without the network: the host cutting it
// into parts and encoding each frame, and a guest decoding the frames,
// joining the parts, decoding the Setup and checking its digest; beside a
// memcpy of 1 MiB and its SHA-256 (the anchor; within 3 times).
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/base/sha256.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"

namespace kx::client::network_lobby {
namespace {

using network_transport::PeerEvent;
using network_transport::Recipient;
using network_transport::TransportError;

// Keeps every frame sent and delivers nothing.
class FrameSink final : public network_transport::SessionTransport {
public:
    // Holds copies, because the span given to send does not own its bytes and the frames are read
    // after the call.
    std::vector<std::vector<std::uint8_t>> frames;
    // Both sinks give 2, the number under which the host lists the guest; the frames handed to the
    // guest name peer 1 as their sender.
    std::optional<net::PeerId> local_peer() const override { return 2; }
    std::optional<std::chrono::milliseconds> round_trip_time(net::PeerId) const override { return std::nullopt; }
    std::expected<void, TransportError> send(Recipient, bool, std::span<const std::uint8_t> bytes) override {
        frames.emplace_back(bytes.begin(), bytes.end());
        return {};
    }
    std::expected<void, TransportError> poll(std::vector<PeerEvent>&) override { return {}; }
    void disconnect(std::optional<net::PeerId>) override {}
};

// The Setup is encoded once with game_choices unset to learn what the other fields take. The
// choices then fill what kSetupLimit leaves after that and 4 more bytes, so the size follows the
// limit if either changes.
NetworkSetup mebibyte_setup() {
    NetworkSetup s;
    s.landscape = {"Data/land.dat", {}};
    s.sprite_archive = {"Data/Gfx/Gfx.dir", {}};
    const std::size_t used = s.encode().value().size();
    s.game_choices = std::vector<std::uint8_t>(kSetupLimit - used - 4, 0x47);
    return s;
}

// Publishing the Setup and encoding the state message happen once, before the loop, and are not
// timed. Each iteration covers sending the parts and a guest's whole reception of them.
void BM_LobbySetupPartsAndReassembly(benchmark::State& state) {
    FrameSink host_sink;
    LobbyHost host(host_sink, "Host", 0, true);
    host.members.push_back({2, "Ann", 0, false});
    if (!host.publish_setup(mebibyte_setup(), {}, 2)) {
        state.SkipWithError("the Setup was not taken");
        return;
    }
    const std::vector<std::uint8_t> state_frame = host.state_message().encode().value();
    FrameSink guest_sink;
    for (auto _ : state) {
        // Without this the frames of earlier rounds would pile up and be played to the next guest
        // as well.
        host_sink.frames.clear();
        if (!host.send_setup_parts(2)) state.SkipWithError("the parts were not sent");
        // A new guest each round starts with no received Setup, so the check below speaks for this
        // round alone. It gets the state message first and then the parts in the order they were
        // sent.
        LobbyGuest guest(guest_sink, "Ann", 0);
        (void)guest.handle_transport_event(PeerEvent{PeerEvent::Message{1, false, state_frame}});
        // The frames are moved out, not copied, so no extra copy of the Setup is timed; the host
        // sends new ones in the next round.
        for (auto& frame : host_sink.frames)
            (void)guest.handle_transport_event(PeerEvent{PeerEvent::Message{1, false, std::move(frame)}});
        if (!guest.received_setup) state.SkipWithError("the Setup did not arrive");
        benchmark::DoNotOptimize(guest.received_setup);
    }
    // Counts kSetupLimit bytes an iteration, as the anchor below does, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSetupLimit));
}
BENCHMARK(BM_LobbySetupPartsAndReassembly)->Unit(benchmark::kMillisecond);

// Both buffers are allocated before the loop, which leaves only the copy and the digest in the
// time.
void BM_MemcpyAndDigestOfAMebibyte(benchmark::State& state) {
    const std::vector<std::uint8_t> from(kSetupLimit, 0x47);
    std::vector<std::uint8_t> to(kSetupLimit);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        // The digest reads the copy and not the source, so the memcpy has a use and cannot be
        // dropped.
        benchmark::DoNotOptimize(base::Sha256::digest(to));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSetupLimit));
}
BENCHMARK(BM_MemcpyAndDigestOfAMebibyte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::network_lobby
