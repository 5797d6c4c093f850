// The browser reading 128 waiting answers (64 games, each answering twice)
// beside its anchor in the same program: a bare recvfrom loop over the same
// 128 datagrams. The datagrams are sent outside the timed part.
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include "kx/client/network_lan/lan.hpp"

namespace {

using namespace kx::client::network_lan;

// Times how long `LanBrowser::poll` takes to drain 128 prepared answers, next to plain `recvfrom`
// calls draining the same number. Both benchmarks build their datagrams once with `answers_for`,
// then send them over loopback with the timer paused in each iteration, so only the reading is
// measured. The difference between the two results is the cost of decoding, token checks and list
// upkeep. The browser and its list live across iterations, so the first pass inserts games and
// later passes update them.
constexpr std::size_t kAnswers = 128;

std::vector<std::vector<std::uint8_t>> answers_for(std::uint64_t search_token) {
    std::vector<std::vector<std::uint8_t>> answers;
    for (std::size_t i = 0; i < kAnswers; ++i) {
        LanAdvert advert;
        advert.name = "Game number " + std::to_string(i % 64);
        advert.port = 27215;
        advert.open = true;
        advert.players = 2;
        Token game{};
        // The first byte alone tells games apart, so answers 5 and 69 carry the same token and
        // count as one game. The 64 distinct tokens just fill the browser's list of
        // `kMaxLanGames`.
        game[0] = static_cast<std::uint8_t>(i % 64);
        answers.push_back(encode_answer(kLanProtocol, search_token, game, advert));
    }
    return answers;
}

UdpSocket open_loopback() { return std::move(*lan_detail::open_socket(SocketAddress::loopback(0), false)); }

void send_all(const UdpSocket& sender, const SocketAddress& to, const std::vector<std::vector<std::uint8_t>>& all) {
    const SocketAddress targets[] = {to};
    for (const auto& datagram : all) (void)lan_detail::send_to_all(sender, targets, datagram);
}

void BM_LanBrowserPoll(benchmark::State& state) {
    auto browser = LanBrowser::bind(SocketAddress::loopback(0), kLanProtocol);
    const UdpSocket sender = open_loopback();
    const SocketAddress to = SocketAddress::loopback(browser->local_address()->port);
    // The answers must echo the browser's own token or `poll` skips them. `refresh` is not called
    // here, so the token stays the same for the whole run.
    const auto answers = answers_for(browser->search_token());
    // One fixed time serves every poll, so no listing ages and the silence rule removes nothing
    // during the run.
    const auto now = LanClock::now();
    for (auto _ : state) {
        state.PauseTiming();
        send_all(sender, to, answers);
        state.ResumeTiming();
        benchmark::DoNotOptimize(browser->poll(now));
    }
    if (browser->games().size() != 64) state.SkipWithError("the answers were not all listed");
}
BENCHMARK(BM_LanBrowserPoll)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RecvfromLoopAnchor(benchmark::State& state) {
    const UdpSocket receiver = open_loopback();
    const UdpSocket sender = open_loopback();
    const SocketAddress to = SocketAddress::loopback(receiver.local_address()->port);
    // Any search token will do here, since this loop does not decode what it receives.
    const auto answers = answers_for(1);
    std::array<std::uint8_t, kMaxLanDatagram> buffer{};
    for (auto _ : state) {
        state.PauseTiming();
        send_all(sender, to, answers);
        state.ResumeTiming();
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kAnswers; ++i) {
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(receiver.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0) bytes += static_cast<std::size_t>(got);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RecvfromLoopAnchor)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
