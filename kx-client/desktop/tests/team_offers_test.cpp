// A joiner's own teams over a real lobby on 127.0.0.1: offering pool teams,
// watching instead, and the spectator's notice.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using network_lobby::LobbyGuest;
using network_lobby::LobbyHost;
using network_transport::PeerEvent;
using network_transport::SocketAddress;
using network_transport::enet::EnetTransport;
using Form = net::Slot::Form;
using Record = std::vector<std::uint8_t>;

// The record is 412 bytes of zeros with the name from byte 2 on, so a zero byte ends the name. The
// loop has no bound of its own: a name must fit in the 410 bytes after the offset.
Record named_record(std::string_view name) {
    Record r(412, 0);
    for (std::size_t i = 0; i < name.size(); ++i) r[2 + i] = static_cast<std::uint8_t>(name[i]);
    return r;
}

// Members are destroyed in reverse order, so the guest and the host go before the transports they
// were built on, and the shell goes before the rig and the temporary folder. Keep the declarations
// in this order.
struct OfferLobby {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    std::unique_ptr<EnetTransport> host_transport, guest_transport;
    std::unique_ptr<LobbyHost> host;
    std::unique_ptr<LobbyGuest> guest;

    OfferLobby() {
        dir.mkdir("home/.local/share/tarvold");
        shell = DesktopShell::new_with_normal_match(
            std::nullopt,
            rig.environment(dir.path() / "home/.local/share/tarvold", dir.path() / "home", dir.path() / "work"));
        // Port 0 lets the system pick a free port, so parallel runs don't collide.
        auto h = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(h);
        // The chosen port is read before the transport is moved out of h; the guest connects to it
        // below.
        const auto port = h->local_address().port;
        host_transport = std::make_unique<EnetTransport>(std::move(*h));
        host = std::make_unique<LobbyHost>(*host_transport, "Host", 3, true);
        host->settings.teams_per_player = 3;
        auto socket = network_transport::UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        auto g = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
        EXPECT_TRUE(g);
        guest_transport = std::make_unique<EnetTransport>(std::move(*g));
        guest = std::make_unique<LobbyGuest>(*guest_transport, "Ann", 5);
        // The pool is one flat run of records: Alpha starts at byte 0, Bravo at 412 and Charlie at
        // 824. Offers name teams by their index in this run.
        std::vector<std::uint8_t> pool;
        for (auto name : {"Alpha", "Bravo", "Charlie"}) {
            const Record r = named_record(name);
            pool.insert(pool.end(), r.begin(), r.end());
        }
        shell->shell.team_pool = pool;
    }

    // One round of traffic, host first. The ASSERT macros leave only this function, so a caller
    // that loops has to look for the failure itself.
    void pump_once() {
        std::vector<PeerEvent> events;
        ASSERT_TRUE(host_transport->poll(events));
        for (const PeerEvent& e : events) ASSERT_TRUE(host->handle_transport_event(e));
        events.clear();
        ASSERT_TRUE(guest_transport->poll(events));
        for (const PeerEvent& e : events) ASSERT_TRUE(guest->handle_transport_event(e));
    }
    // The condition is tested before any traffic, so one that already holds returns at once.
    // Otherwise rounds go on for up to five seconds.
    bool pump_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            pump_once();
            // Without the fatal-failure test, a failed poll would be repeated until the deadline.
            if (::testing::Test::HasFatalFailure() || std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // For checks that nothing arrives: there is no condition to wait for, so 50 rounds give a
    // stray message time to show up.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            pump_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Both ends must agree: the guest has a state and its peer id, and the host counts two
    // members. Tests dereference local_peer() and last_state only after this.
    bool joined() {
        return pump_until([&] { return guest->last_state && guest->local_peer() && host->members.size() == 2; });
    }
    // The host's slots as given, seen by the guest.
    bool show_slots(std::vector<net::Slot> slots) {
        // Call this after joined(), as the wait dereferences the guest's last_state.
        host->slots = std::move(slots);
        if (!host->broadcast_state()) return false;
        return pump_until([&] { return guest->last_state->slots == host->slots; });
    }
};

TEST(TeamOffers, OffersPoolRecordsInTheChosenOrderAndWithdrawsWithoutAPool) {
    OfferLobby l;
    // Index 0 is a valid pool index, so the two refusals below come from the missing game and not
    // from the choice of teams.
    const std::size_t none[] = {0};
    EXPECT_EQ(offer_lobby_teams(*l.shell, nullptr, none), "Join a game first.");
    // The guest exists, but no round has been pumped yet, so it has no state from the host.
    EXPECT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), none), "Still joining the game.");
    ASSERT_TRUE(l.joined());
    const net::PeerId ann = *l.guest->local_peer();

    // The choice runs against the pool's order, so Charlie before Alpha at the host shows that the
    // order of the choice is kept.
    const std::size_t chosen[] = {2, 0};
    EXPECT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), chosen), std::nullopt);
    ASSERT_TRUE(l.pump_until([&] { return !l.host->offered_teams.empty(); }));
    EXPECT_EQ(l.host->offered_teams[0].first, ann);
    EXPECT_EQ(l.host->offered_teams[0].second, (std::vector{named_record("Charlie"), named_record("Alpha")}));
    EXPECT_EQ(l.shell->multiplayer.team_offer.offered, (std::vector<std::size_t>{2, 0}));

    // An index beyond the pool fails with the team text and sends nothing.
    const std::size_t beyond[] = {1, 12};
    // Index 1 is good and 12 is not, with three records in the pool. One bad index refuses the
    // whole offer, so Bravo isn't sent alone.
    EXPECT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), beyond),
              formats::to_string(formats::TeamError::record_index(12, 3)));
    l.settle();
    EXPECT_EQ(l.host->offered_teams[0].second.size(), 2u);
    EXPECT_EQ(l.shell->multiplayer.team_offer.offered, (std::vector<std::size_t>{2, 0}));

    // A record without a name is never offered.
    l.shell->shell.team_pool->at(412 + 2) = 0;
    // Byte 414 is the first letter of Bravo's name (record 1 starts at 412, the name 2 bytes
    // later). Zero there makes the name empty.
    const std::size_t unnamed[] = {1};
    EXPECT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), unnamed), "An offered team has no name.");

    // Without a local pool the offer is empty: the earlier one is withdrawn.
    l.shell->shell.team_pool.reset();
    const std::size_t two[] = {0, 1};
    // Indexes 0 and 1 give no range error here, although there is no record left to match them.
    EXPECT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), two), std::nullopt);
    ASSERT_TRUE(l.pump_until([&] { return l.host->offered_teams.empty(); }));
    EXPECT_TRUE(l.shell->multiplayer.team_offer.offered.empty());
}

TEST(TeamOffers, WatchingLeavesEveryHeldSlotAndTheNoticeFollowsTheSlots) {
    OfferLobby l;
    EXPECT_EQ(l.shell->watch_game(nullptr), "Join a game first.");
    ASSERT_TRUE(l.joined());
    const net::PeerId ann = *l.guest->local_peer();
    // Ann holds two slots with a fixed one between them, so leaving only the first, or touching
    // the middle one, would be noticed.
    ASSERT_TRUE(l.show_slots({{Form::Held, ann}, {Form::Fixed, 0}, {Form::Held, ann}}));
    EXPECT_EQ(l.shell->spectator_notice(l.guest.get()), std::nullopt);  // Ann plays
    // The offer gives watch_game something to withdraw.
    const std::size_t first[] = {0};
    ASSERT_EQ(offer_lobby_teams(*l.shell, l.guest.get(), first), std::nullopt);
    ASSERT_TRUE(l.pump_until([&] { return !l.host->offered_teams.empty(); }));

    EXPECT_EQ(l.shell->watch_game(l.guest.get()), std::nullopt);
    // The status and the local offer change within the call; the host's side follows only after
    // more rounds.
    EXPECT_EQ(l.shell->multiplayer.status, "You will watch this game from Having a Look.");
    EXPECT_TRUE(l.shell->multiplayer.team_offer.offered.empty());
    ASSERT_TRUE(l.pump_until([&] {
        return l.host->offered_teams.empty() && l.host->slots[0].form == Form::Open &&
               l.host->slots[2].form == Form::Open;
    }));
    EXPECT_EQ(l.host->slots[1].form, Form::Fixed);

    struct Case {
        std::vector<net::Slot> slots;
        std::optional<std::string> notice;
    };
    // An open slot invites Ann to play, and no open slot gives the spectator text. In the last
    // case a slot is open too, but the one Ann holds decides, and there is no notice.
    const Case cases[] = {
        {{{Form::Open, 0}, {Form::Fixed, 0}, {Form::Open, 0}}, "You are watching. Choose an open team to play it."},
        {{{Form::Fixed, 0}, {Form::Held, 1}, {Form::Fixed, 0}},
         "Every team is taken, so you will watch as a spectator unless you enter a team of your own."},
        {{{Form::Fixed, 0}, {Form::Held, ann}, {Form::Open, 0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(l.show_slots(c.slots));
        EXPECT_EQ(l.shell->spectator_notice(l.guest.get()), c.notice);
    }
    // Once the match runs there is nothing to say.
    ASSERT_TRUE(l.show_slots(cases[0].slots));
    // These slots gave the "You are watching" text in the loop above, so its absence now comes
    // from match_started alone.
    l.host->match_started = true;
    ASSERT_TRUE(l.host->broadcast_state());
    ASSERT_TRUE(l.pump_until([&] { return l.guest->last_state->match_started; }));
    EXPECT_EQ(l.shell->spectator_notice(l.guest.get()), std::nullopt);
}

}  // namespace
}  // namespace kx::client::desktop
