// Whole shell frames with a network match running, beside a local match's
// frames measured the same way in the same loop: what network play adds to
// a frame. Two shells on 127.0.0.1 (ENet, the sample data folder) get
// through their lobby and start barrier and install the network match; a
// third shell starts a local match of the sample's two teams, both left to
// players. Nobody acts, so every match runs its idle turns.
//
// Each iteration is one 20 ms slot of real time, as the program's frames
// come at fifty a second: a whole frame of the host, of the joiner and of
// the local shell (input hook, logic, the page), each timed apart, and
// inside each logic pass the match driver (`hotseat_tick`: in a network
// match the runtime's transport poll, session messages and network steps,
// with the agreed ticks it runs) and the network pump. The counters give,
// per side, the mean microseconds of the frame, the driver and the pump,
// the ticks a frame, and the network share of the frame: the pump alone,
// and the pump with what the network driver spends beyond the local
// driver's cost for the same number of ticks (the local match's ticks stand
// in for the network match's engine ticks, so any difference between the
// two matches' idle ticks is counted with the network's). The iteration's
// time is the host's frame.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <benchmark/benchmark.h>

#include "kx/client/desktop/setup_calls.hpp"

#include "end_to_end_match.hpp"
#include "network_game_rig.hpp"

namespace {

namespace desktop = kx::client::desktop;
using desktop::network_rig::Player;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFrames = 250;

// The time one shell spends in each part of its frames, over the measured frames.
struct FrameParts {
    Clock::duration frame{}, driver{}, pump{};
    std::uint64_t ticks = 0;
};

// The program's own driver and pump, each timed while `parts` is set.
class TimedServices final : public desktop::network_rig::PlayingServices {
public:
    using PlayingServices::PlayingServices;
    void hotseat_tick(desktop::DesktopShell& shell, const kx::ui::Context& ctx) override {
        const auto t = Clock::now();
        PlayingServices::hotseat_tick(shell, ctx);
        if (parts) parts->driver += Clock::now() - t;
    }
    void pump_network_events(desktop::DesktopShell& shell, const kx::ui::Context& ctx) override {
        const auto t = Clock::now();
        PlayingServices::pump_network_events(shell, ctx);
        if (parts) parts->pump += Clock::now() - t;
    }
    FrameParts* parts = nullptr;
};

struct TimedPlayer {
    Player player;
    std::shared_ptr<TimedServices> services;
    FrameParts parts;

    explicit TimedPlayer(std::string name) : player(std::move(name)) {
        services = std::make_shared<TimedServices>(player.rig.calls);
        player.shell->services = services;
    }
    desktop::HotseatRuntime* runtime() {
        return player.shell->active_match ? player.shell->active_match->runtime.get() : nullptr;
    }
    std::uint64_t tick() {
        auto* rt = runtime();
        return rt ? rt->committed_tick().value_or(0) : 0;
    }
    // One whole frame, its parts counted; gives the frame's time.
    Clock::duration timed_frame() {
        const std::uint64_t before = tick();
        services->parts = &parts;
        const auto t = Clock::now();
        player.frame();
        const auto took = Clock::now() - t;
        parts.frame += took;
        services->parts = nullptr;
        parts.ticks += tick() - before;
        return took;
    }
};

bool running(Player& p) {
    return p.mp().session && std::holds_alternative<desktop::RunningMatch>(*p.mp().session) && p.shell->active_match;
}

// The host's Go, then frames of both shells until each runs the match.
std::optional<std::string> start_network_match(TimedPlayer& host, TimedPlayer& joiner) {
    if (!desktop::network_rig::ready_lobby(host.player, joiner.player)) return "the lobby did not become ready";
    host.player.shell->handle_lobby_request({.start = true});
    const auto until = Clock::now() + 30s;
    while (!running(host.player) || !running(joiner.player)) {
        if (Clock::now() > until) return "the match did not start: " + host.player.mp().status;
        host.player.frame();
        joiner.player.frame();
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The sample's two teams, both left to players, started as a local match.
std::optional<std::string> start_local_match(TimedPlayer& local) {
    desktop::DesktopShell& shell = *local.player.shell;
    // A local match's frames leave the online view where it was, not on the local network.
    shell.multiplayer.online_view = desktop::MultiplayerState{}.online_view;
    if (!shell.data_directory) return "the sample folder does not open";
    if (auto setup = kx::client::end_to_end::shell_setup_of(*shell.data_directory, shell.shell, {false, false}); !setup)
        return setup.error();
    shell.match_options.revivo_per_team = {4, 4, 0, 0, 0, 0};
    if (auto started = desktop::request_match_start(shell); !started) return started.error();
    const auto until = Clock::now() + 30s;
    while (!local.runtime()) {
        if (Clock::now() > until || !shell.match_preparation)
            return "the local match did not start: " + shell.setup_notice;
        desktop::hotseat_tick(shell, local.player.ctx);
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

double micros(Clock::duration d, double frames) {
    return std::chrono::duration<double, std::micro>(d).count() / frames;
}

void BM_NetworkMatchShellFrame(benchmark::State& state) {
    TimedPlayer host("Ann"), joiner("Bob"), local("Cid");
    if (auto failed = start_network_match(host, joiner)) return state.SkipWithError(failed->c_str());
    if (auto failed = start_local_match(local)) return state.SkipWithError(failed->c_str());
    // A second of frames first, so that every match is past its opening.
    for (int i = 0; i < 50; ++i) {
        for (TimedPlayer* p : {&host, &joiner, &local}) p->player.frame();
        std::this_thread::sleep_for(20ms);
    }
    auto slot = Clock::now();
    for (auto _ : state) {
        slot += 20ms;
        std::this_thread::sleep_until(slot);
        const auto took = host.timed_frame();
        joiner.timed_frame();
        local.timed_frame();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    for (TimedPlayer* p : {&host, &joiner})
        if (!running(p->player) || !p->player.mp().status.empty())
            return state.SkipWithError(("the network match stopped: " + p->player.mp().status).c_str());
    if (!local.runtime() || local.runtime()->result()) return state.SkipWithError("the local match ended");

    const auto frames = static_cast<double>(state.iterations());
    const double local_driver_per_tick =
        local.parts.ticks == 0 ? 0.0 : micros(local.parts.driver, 1.0) / static_cast<double>(local.parts.ticks);
    const auto report = [&](const char* side, const FrameParts& parts) {
        const std::string s(side);
        const double frame = micros(parts.frame, frames);
        const double pump = micros(parts.pump, frames);
        const double driver = micros(parts.driver, frames);
        const double ticks = static_cast<double>(parts.ticks) / frames;
        state.counters[s + "_frame_us"] = frame;
        state.counters[s + "_driver_us"] = driver;
        state.counters[s + "_pump_us"] = pump;
        state.counters[s + "_ticks"] = ticks;
        state.counters[s + "_pump_pct"] = 100.0 * pump / frame;
        if (s != "local") {
            const double extra = driver - ticks * local_driver_per_tick;
            state.counters[s + "_driver_extra_us"] = extra;
            state.counters[s + "_net_pct"] = 100.0 * (pump + extra) / frame;
        }
    };
    report("host", host.parts);
    report("joiner", joiner.parts);
    report("local", local.parts);
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}
BENCHMARK(BM_NetworkMatchShellFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
