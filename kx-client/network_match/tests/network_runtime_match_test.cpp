// A whole network match driven only as the shell drives a runtime: a host
// and a joiner over ENet on 127.0.0.1, each behind the runtime interface,
// paced through `logic` until the player on turn surrenders through the HUD;
// both machines end with the match over, pass the end barrier and give the
// same result, with equal digests at every tick.
#include <map>

#include "kx/client/network_match/network_runtime.hpp"
#include "kx/ui/context.hpp"

#include "match_rig.hpp"

namespace kx::client::network_match {
namespace handler_rig {
namespace {

using std::chrono::milliseconds;

TEST(NetworkRuntimeMatch, AHostAndAJoinerPlayAMatchToItsEndBehindTheRuntimeInterface) {
    Machines m(true);
    const net::SessionConfig config = duel_config({1, kJoiner});
    ASSERT_NO_FATAL_FAILURE(start_live(m, config));
    std::map<std::uint64_t, net::Digest> digests[2];
    for (int i = 0; i < 2; ++i) {
        NetworkHotseatRuntime& rt = i == 0 ? *m.host : *m.joiner;
        rt.tick_observer = [&into = digests[i]](const NetworkMatch& match, const network_session::AcceptedTick& tick) {
            if (match.last_canonical()) into[tick.tick] = *match.last_canonical();
        };
        rt.match()->set_tick_observer(rt.tick_observer);
    }
    Clock::time_point now = Clock::now();
    for (NetworkHotseatRuntime* rt : {&*m.host, &*m.joiner}) {
        rt->clock = [&now] { return now; };
        rt->started = now;
    }
    NetworkMatchRuntime host(std::move(*m.host));
    m.host.reset();
    NetworkMatchRuntime joiner(std::move(*m.joiner));
    m.joiner.reset();
    std::array<desktop::HotseatRuntime*, 2> machines{&host, &joiner};

    ui::Context ctx;
    bool surrendered = false;
    // Bounded by progress: the ticks both machines have agreed, then the end barrier.
    testkit::ProgressWait wait(std::chrono::seconds(60), network_session::testing::kNetworkWaitCap);
    const auto moved = [&] {
        return fmt::format("{} and {} ticks agreed; {} / {}", digests[0].size(), digests[1].size(),
                           progress(host.session()), progress(joiner.session()));
    };
    while ((!host.result() || !joiner.result()) && wait.moving(moved())) {
        now += milliseconds(20);
        for (desktop::HotseatRuntime* rt : machines) {
            rt->logic(ctx);
            if (!surrendered && rt->input_context()) {
                // The player on turn gives up its team.
                auto given = rt->hud_action(hotseat_match::runtime::action::SurrenderTeam{});
                ASSERT_TRUE(given) << given.error();
                surrendered = true;
            }
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(surrendered) << wait.why();
    ASSERT_TRUE(host.result()) << host.session().status << "; " << wait.why();
    ASSERT_TRUE(joiner.result()) << joiner.session().status;
    EXPECT_EQ(host.result(), joiner.result());
    EXPECT_EQ(host.result()->kind, 0);  // the other team won
    // Both machines report the same round.
    ASSERT_TRUE(host.terminal_report() && joiner.terminal_report());
    EXPECT_EQ(host.terminal_report(), joiner.terminal_report());
    EXPECT_FALSE(host.terminal_report()->revivo.empty());
    EXPECT_EQ(host.terminal_outcome_health(), joiner.terminal_outcome_health());
    EXPECT_EQ(host.terminal_inventory(), joiner.terminal_inventory());
    // The winner's machine plays the outcome track of its own win.
    const app::TeamId winner{host.result()->team};
    const std::uint8_t host_track = host.results_music_track(winner).track;
    const std::uint8_t joiner_track = joiner.results_music_track(winner).track;
    EXPECT_EQ(std::min(host_track, joiner_track), 12);
    EXPECT_EQ(std::max(host_track, joiner_track), 13);
    EXPECT_EQ(host.results_music_track(std::nullopt).track, 11);
    for (const NetworkMatchRuntime* rt : {&host, &joiner}) {
        const auto* ended = std::get_if<EndedPhase>(&rt->session().phase);
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->reason, net::EndReason::MatchOver);
    }
    ASSERT_FALSE(digests[0].empty());
    for (const auto& [tick, digest] : digests[0]) {
        ASSERT_TRUE(digests[1].contains(tick)) << "tick " << tick;
        EXPECT_EQ(digests[1][tick], digest) << "tick " << tick;
    }
    EXPECT_EQ(digests[0].rbegin()->first, digests[1].rbegin()->first);
}

}  // namespace
}  // namespace handler_rig
}  // namespace kx::client::network_match
