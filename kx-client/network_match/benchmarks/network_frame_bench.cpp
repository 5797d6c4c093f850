// What one frame of the network runtime's logic costs when it runs its
// twelve network steps (the host alone with the computer team on an ENet
// host on 127.0.0.1: messages, frame making, the driver, twelve agreed
// ticks with their digests, the events), beside the anchor, the local
// runtime's `logic` over twelve ticks of the same match behind the same
// interface; and the shares: the inner runtime's twelve engine ticks, and
// the bridge's twelve agreed ticks with their digests. The network
// runtime's own share is its logic less the bridge's ticks.
#include <optional>

#include <benchmark/benchmark.h>

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/network_match/network_runtime.hpp"
#include "kx/client/network_match/network_step.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_match {
namespace {

using network_session::testing::prepare_sample;
using network_session::testing::sample_choices;
using network_transport::SharedTransport;
using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;
using Clock = SessionState::Clock;

NetworkMatch bench_host_match() {
    auto prepared = prepare_sample();
    auto config = prepared->offer(sample_choices({net::kHostPeer}));
    auto match = PreparedNetworkMatch::join(std::move(*prepared), *config, net::kHostPeer);
    auto ready = match->ready();
    (void)match->coordinator().accept_ready(net::kHostPeer, *ready);
    (void)match->coordinator().accept_start(net::kHostPeer, *match->coordinator().start_barrier());
    return std::move(*match);
}

struct HostAlone {
    SharedTransport lobby{
        std::make_unique<EnetTransport>(std::move(*EnetTransport::host(SocketAddress::loopback(0), {})))};
    std::optional<NetworkHotseatRuntime> rt;
    Clock::time_point now = Clock::now();

    HostAlone() {
        const std::vector<net::Member> members = {{1, "Host", 0, false}};
        auto built = NetworkHotseatRuntime::build(lobby.session(), members, *prepare_sample());
        rt.emplace(std::move(*built));
        rt->phase = LivePhase{bench_host_match()};
        rt->clock = [this] { return now; };
        rt->started = now;
    }
    bool live() const { return std::holds_alternative<LivePhase>(rt->phase); }
};

void BM_NetworkFrameOfTwelveSteps(benchmark::State& state) {
    auto host = std::make_unique<HostAlone>();
    for (auto _ : state) {
        host->now += std::chrono::milliseconds(240);
        frame_logic(*host->rt);
        if (!host->live() || !host->rt->status.empty()) {
            state.PauseTiming();
            host = std::make_unique<HostAlone>();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_NetworkFrameOfTwelveSteps)->Unit(benchmark::kMillisecond);

// The same frame through the shell's runtime interface: `logic` with its
// repaint request.
void BM_NetworkRuntimeLogic(benchmark::State& state) {
    auto host = std::make_unique<HostAlone>();
    auto runtime = std::make_unique<NetworkMatchRuntime>(std::move(*host->rt));
    ui::Context ctx;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        const std::uint64_t before = runtime->committed_tick().value_or(0);
        host->now += std::chrono::milliseconds(240);
        runtime->logic(ctx);
        runtime->drain_audio();
        runtime->drain_descriptions();
        ticks += runtime->committed_tick().value_or(0) - before;
        const NetworkHotseatRuntime& s = runtime->session();
        if (!std::holds_alternative<LivePhase>(s.phase) || !s.status.empty()) {
            state.PauseTiming();
            runtime.reset();
            host = std::make_unique<HostAlone>();
            runtime = std::make_unique<NetworkMatchRuntime>(std::move(*host->rt));
            state.ResumeTiming();
        }
    }
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NetworkRuntimeLogic)->Unit(benchmark::kMillisecond);

// The local match's clock, stepped by the benchmark.
class BenchClock final : public hotseat_match::runtime::MonotonicClock {
public:
    hotseat_match::runtime::Instant now() const override { return hotseat_match::runtime::Instant(at); }
    std::chrono::nanoseconds at{std::chrono::seconds(1)};
};

// The same match as the network host's (the sample landscape, a person's
// team and a computer's), prepared for a local match on `clock`.
struct LocalAlone {
    std::shared_ptr<BenchClock> clock = std::make_shared<BenchClock>();
    std::unique_ptr<desktop::LocalHotseatRuntime> rt;

    LocalAlone() {
        testkit::TempDir temp;
        auto prepared = end_to_end::prepare_match(
            end_to_end::kLandscape, temp.path(), true,
            [clock = clock] {
                hotseat_match::runtime::RuntimeServices services;
                services.clock = clock;
                return services;
            },
            {false, true}, 1);
        KX_CHECK(prepared.has_value(), "the sample match prepares");
        rt = std::make_unique<desktop::LocalHotseatRuntime>(std::move(prepared->launch.runtime));
        rt->activated(0);
    }
};

// The anchor: the local runtime's logic over the same twelve ticks.
void BM_LocalRuntimeLogic(benchmark::State& state) {
    auto local = std::make_unique<LocalAlone>();
    ui::Context ctx;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        const std::uint64_t before = local->rt->committed_tick().value_or(0);
        local->clock->at += std::chrono::milliseconds(240);
        local->rt->logic(ctx);
        // As the shell does each frame: the ticks' sound and descriptions
        // are taken, or the next ticks wait for them.
        local->rt->drain_audio();
        local->rt->drain_descriptions();
        const std::uint64_t after = local->rt->committed_tick().value_or(0);
        ticks += after - before;
        if (local->rt->result() || after == before) {
            state.PauseTiming();
            local = std::make_unique<LocalAlone>();
            state.ResumeTiming();
        }
    }
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LocalRuntimeLogic)->Unit(benchmark::kMillisecond);

// The engine's share: the inner runtime's twelve engine ticks of the same match.
void BM_LocalTwelveTicks(benchmark::State& state) {
    std::optional<NetworkMatch> m = bench_host_match();
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) {
            auto stepped = m->runtime().step_tick(false);
            if (!stepped || m->runtime().core().state.turn.outcome) {
                state.PauseTiming();
                m = bench_host_match();
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_LocalTwelveTicks)->Unit(benchmark::kMillisecond);

// The bridge's share: twelve agreed ticks with their digests, no session.
void BM_BridgeTwelveTicks(benchmark::State& state) {
    std::optional<NetworkMatch> m = bench_host_match();
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) {
            const auto& c = m->coordinator();
            auto frame = m->make_frame_at(c.next_tick() + c.delay(), {});
            bool ok = frame && m->queue_frame(net::kHostPeer, *frame);
            auto batch =
                ok ? c.prepare_tick() : std::expected<net::TickBatch, net::Error>(std::unexpected(net::Error{}));
            auto accepted = batch ? m->accept_tick(net::kHostPeer, *batch)
                                  : std::expected<network_session::AcceptedTick, network_session::NetworkMatchError>(
                                        std::unexpected(network_session::NetworkMatchError{}));
            if (!accepted || accepted->ended) {
                state.PauseTiming();
                m = bench_host_match();
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_BridgeTwelveTicks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx::client::network_match
