// The game lobby over real ENet transports on 127.0.0.1: admission, seats,
// the Setup in parts, chat, listed games and the start blocker.
#include "kx/client/network_lobby/lobby_host.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/network_lobby/lobby.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_transport/enet_transport.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/net/codec.hpp"
#include "kx/testkit/progress_wait.hpp"

#include "lobby_fixture.hpp"

namespace kx::client::network_lobby {
namespace {

using network_transport::PeerEvent;
using network_transport::SocketAddress;
using network_transport::UdpSocket;
using network_transport::enet::EnetTransport;
using Msg = net::LobbyMessage;
using Form = net::Slot::Form;

// Runs a LobbyHost against its joiners in one thread and checks what both sides hold afterwards.
// Lobby owns the transports, and no test sees traffic until pump_once polls them, so a test acts,
// pumps until a condition holds, then asserts. A Joiner with a LobbyGuest behaves as a client; one
// without collects its events in raw, where lobby_messages, of_kind and refusal_of read them.
// Other cases skip the wire and edit the host's members, slots and reservations directly. The host
// is peer 1 throughout.
net::Slot open_at() { return {}; }
net::Slot held_by(net::PeerId p) { return {Form::Held, p}; }
net::Slot fixed_at() { return {Form::Fixed, 0}; }

// A Setup that encodes; `filler` bytes of game choices make it as long as a
// case needs.
NetworkSetup setup_of(std::size_t filler = 0, std::uint32_t seed = 1) {
    NetworkSetup s;
    s.landscape.path = "Data/land.dat";
    s.sprite_archive.path = "Data/Gfx/Gfx.dir";
    s.seed = seed;
    // With a filler of 0 the game choices stay at their default, so the step from 0 to 1 may add
    // more than one byte. setup_of_size therefore measures from 1.
    if (filler) s.game_choices = std::vector<std::uint8_t>(filler, 7);
    return s;
}

// value() throws when the Setup does not encode, which fails the calling test at once.
std::size_t encoded_size(const NetworkSetup& s) { return s.encode().value().size(); }

// A Setup whose encoded form is exactly `bytes` long.
NetworkSetup setup_of_size(std::size_t bytes) {
    // Measures the size with one filler byte and adds the rest one for one. If that were 200, a
    // target of 12288 would need 1 + 12288 - 200 = 12089 filler bytes. The target must not be
    // below the measured size, since the subtraction is unsigned.
    const std::size_t base = encoded_size(setup_of(1));
    NetworkSetup s = setup_of(1 + bytes - base);
    // Guards the assumption that one more filler byte makes the encoding one byte longer.
    EXPECT_EQ(encoded_size(s), bytes);
    return s;
}

// One joiner's transport, and what arrived on it that no guest handled.
struct Joiner {
    // Declared before guest, which is built on a reference to it: members are destroyed in reverse
    // order, so the guest goes first.
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<LobbyGuest> guest;  // none: a raw joiner the test speaks for
    // Stays empty for a joiner with a guest, so the helpers that read it find nothing there.
    std::vector<PeerEvent> raw;
    // Set when a Disconnected event arrives; from the next round on, pump_once no longer polls
    // this joiner.
    bool closed = false;
};

// One host and its joiners, driven by hand. The host's transport is declared before the host that
// refers to it, so it is destroyed after it.
struct Lobby {
    std::unique_ptr<EnetTransport> host_transport;
    std::unique_ptr<LobbyHost> host;
    std::uint16_t port = 0;
    // Held by pointer so that the references join hands out stay valid when the vector grows.
    std::vector<std::unique_ptr<Joiner>> joiners;
    std::size_t heard = 0;  // the transport events every poll has reported

    explicit Lobby(bool door_open = true) {
        // Port 0 lets the system pick a free port, which is read back below for the joiners to
        // connect to. Tests running side by side therefore do not compete for one number.
        auto t = EnetTransport::host(SocketAddress::loopback(0), {});
        EXPECT_TRUE(t) << t.error().to_string();
        port = t->local_address().port;
        host_transport = std::make_unique<EnetTransport>(std::move(*t));
        host = std::make_unique<LobbyHost>(*host_transport, "Host", 3, door_open);
    }

    // With a name, a LobbyGuest speaks for the joiner; with nullopt, the test does. It returns
    // before the connection is up, so the caller has to pump before expecting anything from the
    // other side.
    Joiner& join(std::optional<std::string> name) {
        auto socket = UdpSocket::bind(SocketAddress::loopback(0));
        EXPECT_TRUE(socket);
        auto t = EnetTransport::connect_on(std::move(*socket), SocketAddress::loopback(port), std::nullopt, {});
        EXPECT_TRUE(t) << t.error().to_string();
        auto j = std::make_unique<Joiner>();
        j->transport = std::make_unique<EnetTransport>(std::move(*t));
        if (name) j->guest = std::make_unique<LobbyGuest>(*j->transport, *name, 5);
        joiners.push_back(std::move(j));
        return *joiners.back();
    }

    // One round: the host's events first, then those of the joiners still open. A failed ASSERT
    // leaves just this function, which is why pump_until looks for a fatal failure after calling
    // it.
    void pump_once() {
        std::vector<PeerEvent> events;
        ASSERT_TRUE(host_transport->poll(events));
        heard += events.size();
        for (const PeerEvent& e : events) ASSERT_TRUE(host->handle_transport_event(e));
        for (auto& j : joiners) {
            if (j->closed) continue;
            std::vector<PeerEvent> got;
            ASSERT_TRUE(j->transport->poll(got));
            heard += got.size();
            for (PeerEvent& e : got) {
                // Noted before the event is handed to the guest or moved into raw, after which its
                // value could no longer be read here.
                if (std::holds_alternative<PeerEvent::Disconnected>(e.value)) j->closed = true;
                if (j->guest) {
                    ASSERT_TRUE(j->guest->handle_transport_event(e));
                } else {
                    j->raw.push_back(std::move(e));
                }
            }
        }
    }

    // Pumps until `done` holds; fails once no transport has reported
    // anything for five seconds (scaled by the machine's load).
    bool pump_until(const std::function<bool()>& done) {
        testkit::ProgressWait wait(std::chrono::seconds(5), std::chrono::minutes(10));
        // The condition is tested before pumping, so one that already holds returns true without
        // touching the transports.
        while (!done()) {
            pump_once();
            if (::testing::Test::HasFatalFailure() || !wait.moving(heard)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A fixed number of rounds, for cases where the expected outcome may be that nothing changes
    // and there is no condition to wait for. Fifty rounds sleep at least 50 ms in total.
    void settle(int rounds = 50) {
        for (int i = 0; i < rounds; ++i) {
            pump_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Decodes everything afresh at each call and skips messages that are not lobby messages, so it can
// be used inside a pump_until condition.
std::vector<Msg> lobby_messages(const Joiner& j) {
    std::vector<Msg> out;
    for (const PeerEvent& e : j.raw) {
        if (const auto* m = std::get_if<PeerEvent::Message>(&e.value)) {
            if (auto d = Msg::decode(m->bytes)) out.push_back(std::move(*d));
        }
    }
    return out;
}

// The messages of one kind in order of arrival; an empty result means none has come yet.
template <class T>
std::vector<T> of_kind(const Joiner& j) {
    std::vector<T> out;
    for (const Msg& m : lobby_messages(j)) {
        if (const auto* v = std::get_if<T>(&m.value)) out.push_back(*v);
    }
    return out;
}

// The latest refusal a raw joiner received, or nullopt if there was none. For a joiner with a
// guest, read guest->refusal instead.
std::optional<net::Refusal> refusal_of(const Joiner& j) {
    auto r = of_kind<Msg::Refused>(j);
    if (r.empty()) return std::nullopt;
    return r.back().reason;
}

void send_raw(Joiner& j, const Msg& m) {
    auto bytes = m.encode();
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(j.transport->send(network_transport::Recipient::to(net::kHostPeer), false, *bytes));
}

// Compares whole events, fields included: MemberJoined{2} does not match the joining of peer 3.
template <class E>
bool has_event(const std::vector<LobbyEvent>& events, const E& e) {
    return std::ranges::find(events, LobbyEvent{e}) != events.end();
}

// Copies the queue and leaves it in place, unlike take_events, so a condition may look at it round
// after round without losing anything.
std::vector<LobbyEvent> queued(const LobbyGuest& g) { return {g.events.begin(), g.events.end()}; }

// A view of the caller's text, which must live as long as the span is used; the literals passed
// here do.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(LobbyAdmission, EachHelloCheckRefusesWithItsReasonInOrder) {
    struct Case {
        const char* what;
        std::function<void(LobbyHost&)> arrange;
        std::function<Msg::Hello(const net::Nonce& own, const net::Nonce& other)> hello;
        std::optional<net::Refusal> reason;  // none: admitted
    };
    // The name is captured by value because the returned function outlives this call. It sends a
    // proof for "pw" even in the cases that set no password, where the host must refuse for
    // another reason.
    const auto good = [](std::string name) {
        return [name](const net::Nonce& own, const net::Nonce&) {
            return Msg::Hello{kLobbyRules, name, 9, net::password_proof(own, bytes_of("pw"))};
        };
    };
    const auto with_password = [](LobbyHost& h) { ASSERT_TRUE(h.set_password("pw")); };
    const std::vector<Case> cases = {
        {"rules", with_password,
         [](const net::Nonce& own, const net::Nonce&) {
             // Password and name are right here, so the rules number 26, which is not kLobbyRules,
             // is left as the reason for the refusal.
             return Msg::Hello{26, "Ann", 0, net::password_proof(own, bytes_of("pw"))};
         },
         net::Refusal::VersionMismatch},
        {"door closed after the challenge", [](LobbyHost& h) { h.settings.door_open = false; }, good("Ann"),
         net::Refusal::Closed},
        {"full",
         [](LobbyHost& h) {
             // Peers 10 to 16 are seven members; with the host that makes eight, at which the
             // lobby counts as full. The two raw joiners have been challenged but are not members.
             for (net::PeerId p = 10; p < 17; ++p) h.members.push_back({p, "M" + std::to_string(p), 0, false});
         },
         good("Ann"), net::Refusal::Full},
        {"no proof", with_password,
         [](const net::Nonce&, const net::Nonce&) {
             return Msg::Hello{kLobbyRules, "Ann", 0, std::nullopt};
         },
         net::Refusal::PasswordRequired},
        {"another peer's nonce", with_password,
         [](const net::Nonce&, const net::Nonce& other) {
             // The right password hashed with the nonce given to the other joiner. It must fail,
             // since a proof counts just for the connection whose nonce it used.
             return Msg::Hello{kLobbyRules, "Ann", 0, net::password_proof(other, bytes_of("pw"))};
         },
         net::Refusal::WrongPassword},
        {"wrong password", with_password,
         [](const net::Nonce& own, const net::Nonce&) {
             return Msg::Hello{kLobbyRules, "Ann", 0, net::password_proof(own, bytes_of("px"))};
         },
         net::Refusal::WrongPassword},
        {"blank name", with_password, good("\u3000\u2003"), net::Refusal::NameTaken},
        {"name of a member, other case", with_password, good(" hOST "), net::Refusal::NameTaken},
        {"admitted", with_password, good(" Ann "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh lobby for each case, since the arrangements change the password, the door and
        // the member list.
        Lobby lobby;
        Joiner& j = lobby.join(std::nullopt);
        Joiner& other = lobby.join(std::nullopt);
        if (c.arrange == nullptr) continue;
        // Both are challenged before the case's arrangement, which only the
        // hello meets.
        ASSERT_TRUE(lobby.pump_until(
            [&] { return !of_kind<Msg::Challenge>(j).empty() && !of_kind<Msg::Challenge>(other).empty(); }));
        c.arrange(*lobby.host);
        const net::Nonce own = of_kind<Msg::Challenge>(j).front().nonce;
        const net::Nonce theirs = of_kind<Msg::Challenge>(other).front().nonce;
        EXPECT_NE(own, theirs);
        // Taken after the arrangement, so the seven members added for the full lobby are part of
        // what a refusal must leave untouched.
        const std::vector<net::Member> before = lobby.host->members;
        send_raw(j, Msg{c.hello(own, theirs)});
        if (c.reason) {
            // Waits for the disconnect and not for the refusal: the check below needs both, and
            // the refusal must already be in raw when the connection closes.
            ASSERT_TRUE(lobby.pump_until([&] { return j.closed; }));
            EXPECT_EQ(refusal_of(j), c.reason);
            EXPECT_EQ(lobby.host->members, before);
        } else {
            ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
            // The hello carried " Ann " and 9; the member holds the trimmed name and the same 9,
            // not yet confirmed.
            EXPECT_EQ(lobby.host->members[1], (net::Member{2, "Ann", 9, false}));
            EXPECT_TRUE(has_event(lobby.host->take_events(), LobbyEvent::MemberJoined{2}));
        }
    }
}

TEST(LobbyAdmission, AClosedDoorRefusesAtOnceUnlessAMatchRuns) {
    Lobby lobby(false);
    Joiner& shut = lobby.join(std::nullopt);
    ASSERT_TRUE(lobby.pump_until([&] { return shut.closed; }));
    EXPECT_EQ(refusal_of(shut), net::Refusal::Closed);
    // The refusal came on connecting, before any challenge was sent; a door closed after the
    // challenge is covered by the test above.
    EXPECT_TRUE(of_kind<Msg::Challenge>(shut).empty());
    // The door is still closed. With a match running the same lobby lets the next joiner in, whose
    // guest answers the challenge by itself.
    lobby.host->match_started = true;
    Joiner& late = lobby.join("Late");
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
    EXPECT_FALSE(late.closed);
}

TEST(LobbyAdmission, AFrameOfAnotherVersionIsRefusedAndGarbageDisconnects) {
    Lobby lobby;
    Joiner& old = lobby.join(std::nullopt);
    Joiner& noisy = lobby.join(std::nullopt);
    ASSERT_TRUE(lobby.pump_until([&] { return !of_kind<Msg::Challenge>(noisy).empty(); }));
    // Starts from a valid frame so that the version is the one thing wrong with it.
    std::vector<std::uint8_t> frame = Msg{Msg::Leave{}}.encode().value();
    frame[4] = 10;  // the version word
    ASSERT_TRUE(old.transport->send(network_transport::Recipient::to(1), false, frame));
    // The lobby's tag and a version the host accepts, followed by a kind it cannot decode. This
    // gets past the version check and fails later, so the peer is dropped without a stated reason.
    const std::vector<std::uint8_t> junk{'K', 'X', 'L', 'B', 11, 0, 200};
    ASSERT_TRUE(noisy.transport->send(network_transport::Recipient::to(1), false, junk));
    ASSERT_TRUE(lobby.pump_until([&] { return old.closed && noisy.closed; }));
    EXPECT_EQ(refusal_of(old), net::Refusal::VersionMismatch);
    EXPECT_EQ(refusal_of(noisy), std::nullopt);
    EXPECT_TRUE(lobby.host->pending.empty());
}

TEST(LobbySlots, ALoneHostSendsNoStateAndASecondMemberIsSeated) {
    Lobby lobby;
    // Slot 1 is marked fixed, so of three slots the host is seated in 0 and slot 2 stays open for
    // the next member.
    ASSERT_TRUE(lobby.host->publish_setup(setup_of(), std::array<bool, 3>{false, true, false}, 3));
    EXPECT_EQ(lobby.host->slots, (std::vector<net::Slot>{held_by(1), fixed_at(), open_at()}));
    EXPECT_EQ(lobby.host->revision, 1u);
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return ann.guest->received_setup.has_value(); }));
    EXPECT_EQ(lobby.host->slots, (std::vector<net::Slot>{held_by(1), fixed_at(), held_by(2)}));
    ASSERT_TRUE(ann.guest->last_state);
    // Joining and being seated count as one change: the revision goes from 1 to 2.
    EXPECT_EQ(ann.guest->last_state->revision, 2u);
    EXPECT_EQ(ann.guest->last_state->members.size(), 2u);
    EXPECT_EQ(ann.guest->match_running_at_join, false);
}

TEST(LobbySlots, TakeSlotMovesAtTheLimitAndRespectsReservations) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    h.members.push_back({2, "Ann", 0, false});
    h.slots = {held_by(2), open_at(), open_at(), held_by(3)};
    // Shorter than the slot list on purpose: slot 3 has no entry and counts as not reserved. Slot
    // 2 is kept for peer 3.
    h.reservations = {{}, {}, {Reservation::kEntered, 3}};
    // At the default limit of one team, taking slot 1 gives up slot 0.
    EXPECT_TRUE(h.take_slot(2, 1));  // moves: one team per player
    EXPECT_EQ(h.slots, (std::vector<net::Slot>{open_at(), held_by(2), open_at(), held_by(3)}));
    EXPECT_FALSE(h.take_slot(2, 2));  // reserved
    EXPECT_FALSE(h.take_slot(2, 3));  // not open
    EXPECT_FALSE(h.take_slot(2, 9));
    h.settings.teams_per_player = 2;
    // With room for two teams Ann gains slot 0 and keeps slot 1.
    EXPECT_TRUE(h.take_slot(2, 0));
    EXPECT_EQ(h.slots, (std::vector<net::Slot>{held_by(2), held_by(2), open_at(), held_by(3)}));
    // Every held slot is reserved: nothing can move.
    h.settings.teams_per_player = 1;
    h.slots = {held_by(2), open_at()};
    h.reservations = {{Reservation::kEntered, 2}};
    // Ann is at her limit and her one slot is reserved for her, so there is none to give up in
    // exchange for slot 1.
    EXPECT_FALSE(h.take_slot(2, 1));
    // A lone member's seat takes the first open slot that is not reserved.
    h.slots = {open_at(), open_at()};
    h.seat_member(2);
    // The reservation from the case above still covers slot 0. seat_member passes over it even
    // though it is in Ann's own name, and seats her in slot 1.
    EXPECT_EQ(h.slots, (std::vector<net::Slot>{open_at(), held_by(2)}));
}

TEST(LobbySlots, RemovingAMemberFreesItsSlotsGamesAndConfirmations) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    h.members.push_back({2, "Ann", 0, true});
    // Both members are confirmed beforehand, so the check below shows that one member's departure
    // also clears the confirmation of those who stay.
    h.members[0].confirmed = true;
    h.slots = {held_by(1), held_by(2)};
    ASSERT_TRUE(h.accept_room_game(2, net::RoomGame{0, "G", "enet://127.0.0.1:1", 1, 4, false, true}));
    ASSERT_EQ(h.room_games.size(), 1u);
    EXPECT_EQ(h.room_games[0].owner, 2u);
    // Empties the queue so that the events read later come from the removal alone.
    h.take_events();
    ASSERT_TRUE(h.remove_member(2));
    EXPECT_TRUE(h.room_games.empty());
    EXPECT_EQ(h.slots, (std::vector<net::Slot>{held_by(1), open_at()}));
    EXPECT_FALSE(h.members[0].confirmed);
    const auto events = h.take_events();
    EXPECT_TRUE(has_event(events, LobbyEvent::RoomGamesChanged{}));
    EXPECT_TRUE(has_event(events, LobbyEvent::MemberLeft{2}));
    // A stranger changes nothing.
    const auto revision = h.revision;
    ASSERT_TRUE(h.remove_member(9));
    EXPECT_EQ(h.revision, revision);
    EXPECT_TRUE(h.take_events().empty());
}

TEST(LobbySlots, ThePasswordIsTrimmedAndBounded) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    const std::string p64(64, 'p');
    // Sixty-seven bytes as typed, 64 after trimming, which is the longest password accepted. The
    // next call trims to 65 and is refused.
    ASSERT_TRUE(h.set_password("  " + p64 + "\t"));
    EXPECT_TRUE(h.settings.password_needed);
    const auto too_long = h.set_password(" " + std::string(65, 'q') + " ");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().to_string(), "That password is too long.");
    // The refused password did not replace the earlier one.
    EXPECT_TRUE(h.has_password());
    // Blank after trimming removes the password instead of being refused.
    ASSERT_TRUE(h.set_password("   "));
    EXPECT_FALSE(h.settings.password_needed);
    EXPECT_EQ(h.revision, 0u);
}

TEST(LobbySlots, SetSetupReseatsFixedReservedAndHeldSlots) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    lobby.join("Ann");
    lobby.join("Bob");
    ASSERT_TRUE(lobby.pump_until([&] { return h.members.size() == 3; }));
    // Ann is peer 2 and Bob peer 3. Ann holds two slots against a limit of one, and peer 7 is no
    // member.
    h.slots = {held_by(2), held_by(3), held_by(7), held_by(2), open_at()};
    h.reservations = {{}, {}, {}, {}, {Reservation::kEntered, 3}, {Reservation::kEntered, 8}};
    // Six slots replace five, and the list of fixed ones names just the first; the slots beyond
    // its end are not fixed. Peer 7's slot 2 opens, because its holder is not in the lobby.
    ASSERT_TRUE(h.set_setup(setup_of(), std::array<bool, 1>{true}, 6));
    // Slot 0 fixed; Bob's reserved slot counts first, so his held one opens;
    // Ann keeps her later one; a reservation for a stranger stays open; the
    // host takes the first open slot.
    EXPECT_EQ(h.slots, (std::vector<net::Slot>{fixed_at(), held_by(1), open_at(), held_by(2), held_by(3), open_at()}));
    h.match_started = true;
    const auto late = h.set_setup(setup_of(), {}, 2);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().to_string(), "The match has already started.");
    // The refused call asked for two slots; the six from before are still there.
    EXPECT_EQ(h.slots.size(), 6u);
}

TEST(LobbySetup, PartsAreCutAtTheBoundaryAndReassembled) {
    // A part holds up to 12288 bytes. The sizes give exactly one full part, two parts with a
    // single byte in the second, and four parts with 5 bytes in the last.
    for (const std::size_t size : {std::size_t{12288}, std::size_t{12289}, std::size_t{3 * 12288 + 5}}) {
        SCOPED_TRACE(size);
        Lobby lobby;
        Joiner& watcher = lobby.join("Ann");
        ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
        ASSERT_TRUE(lobby.host->set_setup(setup_of_size(size), {}, 2));
        ASSERT_TRUE(lobby.pump_until([&] { return watcher.guest->received_setup.has_value(); }));
        // Rounds up: (12289 + 12287) / 12288 is 2, while 12288 itself gives 24575 / 12288, which
        // is 1.
        EXPECT_EQ(watcher.guest->setup_parts.size(), (size + 12287) / 12288);
        // An exact multiple ends in a full part, not an empty one, hence the separate case for a
        // remainder of 0.
        EXPECT_EQ(watcher.guest->setup_parts.back()->size(), size % 12288 == 0 ? 12288 : size % 12288);
        EXPECT_EQ(*watcher.guest->received_setup, lobby.host->stored_setup->setup);
    }
}

TEST(LobbySetup, AGuestDropsPartsOfAnOldDigestAndAStaleStartOffer) {
    Lobby lobby;
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
    // More than 12288 bytes, so the Setup needs several parts and the guest has something to
    // reassemble.
    ASSERT_TRUE(lobby.host->set_setup(setup_of(20000, 1), {}, 2));
    ASSERT_TRUE(lobby.pump_until([&] { return ann.guest->received_setup.has_value(); }));
    LobbyGuest& g = *ann.guest;
    // The offer is placed on the host and sent by hand with the current revision, so the guest
    // takes it as valid until the revision moves on.
    lobby.host->start_offer = StandingStartOffer{{1}, lobby.host->revision};
    ASSERT_TRUE(send(lobby.host->transport(), network_transport::Recipient::to(2),
                     Msg{Msg::StartOffer{{1}, lobby.host->revision}}));
    ASSERT_TRUE(lobby.pump_until([&] { return g.start_offer.has_value(); }));
    // A new Setup's state arrives before its parts: the old Setup and the
    // offer of the old revision go.
    lobby.host->start_offer.reset();
    ASSERT_TRUE(lobby.host->set_setup(setup_of(20000, 2), {}, 2));
    // The two Setups differ in their seed alone, so the seed tells whether the guest still holds
    // the old one.
    ASSERT_TRUE(lobby.pump_until([&] { return g.received_setup && g.received_setup->seed == 2; }));
    EXPECT_FALSE(g.start_offer);
    const auto events = g.take_events();
    // One event for each complete Setup: the parts in between do not announce anything.
    EXPECT_EQ(std::ranges::count(events, LobbyEvent{LobbyEvent::SetupReceived{}}), 2);
}

TEST(LobbySetup, PartsThatDoNotMatchTheDigestAreDropped) {
    Lobby lobby;
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
    // Two Setups of equal length with different seeds. The announced length fits the bytes sent,
    // so the digest is what tells them apart.
    const std::vector<std::uint8_t> claimed = setup_of(100, 1).encode().value();
    const std::vector<std::uint8_t> sent = setup_of(100, 2).encode().value();
    ASSERT_EQ(claimed.size(), sent.size());
    // Takes a state the guest will accept and changes its Setup fields. No Setup was set on the
    // host, so it sends no parts of its own that could interfere.
    Msg state = lobby.host->state_message();
    auto& s = std::get<Msg::State>(state.value);
    s.setup_digest = base::Sha256::digest(claimed);
    s.setup_length = static_cast<std::uint32_t>(claimed.size());
    auto& t = lobby.host->transport();
    ASSERT_TRUE(send(t, network_transport::Recipient::to(2), state));
    // Labelled with the claimed digest as part 0 of 1, but carrying the other Setup's bytes.
    ASSERT_TRUE(send(t, network_transport::Recipient::to(2), Msg{Msg::SetupPart{s.setup_digest, 0, 1, sent}}));
    // The part itself is stored, and its presence shows that it arrived. What must not follow is a
    // received Setup or its event.
    ASSERT_TRUE(lobby.pump_until([&] { return ann.guest->setup_parts.size() == 1 && ann.guest->setup_parts[0]; }));
    EXPECT_FALSE(ann.guest->received_setup);
    EXPECT_FALSE(has_event(ann.guest->take_events(), LobbyEvent::SetupReceived{}));
}

TEST(LobbyChat, RelaysOnlyOwnLinesAndRoutesWhispers) {
    Lobby lobby;
    Joiner& ann = lobby.join("Ann");
    Joiner& bob = lobby.join("Bob");
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 3; }));
    lobby.host->take_events();
    // An inner sender other than the peer is dropped; the own line goes round.
    ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1), Msg{Msg::Chat{3, "forged"}}));
    ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1), Msg{Msg::Chat{2, " hi "}}));
    // Looks at Bob's queue without draining it. The line keeps its outer spaces, unlike names and
    // passwords.
    ASSERT_TRUE(lobby.pump_until([&] { return has_event(queued(*bob.guest), LobbyEvent::ChatLine{" hi ", 2}); }));
    // Read after Bob has the genuine line. The forged one was sent before it and must have left no
    // event on the host.
    const auto host_events = lobby.host->take_events();
    EXPECT_TRUE(has_event(host_events, LobbyEvent::ChatLine{" hi ", 2}));
    EXPECT_FALSE(has_event(host_events, LobbyEvent::ChatLine{"forged", 3}));
    // A whisper from Ann reaches Bob alone.
    net::ChatRequest whisper{net::ChatKind::Whisper, 3, {}, "psst"};
    auto bytes = net::Message{whisper}.encode();
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(ann.transport->send(network_transport::Recipient::to(1), false, *bytes));
    ASSERT_TRUE(lobby.pump_until([&] {
        return std::ranges::any_of(bob.guest->chat.lines(),
                                   [](const auto& l) { return l.text.find("psst") != std::string::npos; });
    }));
    // The host passed the whisper on to Bob but must not show it in its own chat.
    EXPECT_FALSE(std::ranges::any_of(lobby.host->chat.lines(),
                                     [](const auto& l) { return l.text.find("psst") != std::string::npos; }));
}

// Private recipients who leave drop out of the chat box's set on both sides.
TEST(LobbyChat, PrivateRecipientsWhoLeftAreForgotten) {
    Lobby bare;
    LobbyHost& h = *bare.host;
    h.members.push_back({4, "Ann", 0, false});
    h.members.push_back({2, "Bob", 0, false});
    h.chat.set_excluded({4, 9, 2});
    h.refresh_chat_machines();
    // Peer 9 is no member and drops out. The result comes back in ascending order, though the
    // members and the set were given as 4 before 2.
    EXPECT_EQ(h.chat.excluded(), (std::vector<net::PeerId>{2, 4}));
    // Bob was added last, so this removes peer 2 and leaves Ann as peer 4.
    h.members.pop_back();
    h.refresh_chat_machines();
    EXPECT_EQ(h.chat.excluded(), (std::vector<net::PeerId>{4}));

    Lobby lobby;
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return ann.guest->last_state.has_value(); }));
    ann.guest->chat.set_excluded({1, 7});
    ann.guest->refresh_chat_machines();
    // On the guest the members come from the last state received: the host, peer 1, stays and the
    // unknown peer 7 goes.
    EXPECT_EQ(ann.guest->chat.excluded(), (std::vector<net::PeerId>{1}));
}

TEST(LobbyRooms, GamesFollowTheirOwnersPlaceAmongTheMembers) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    h.members.push_back({2, "Ann", 0, false});
    h.members.push_back({3, "Bob", 0, false});
    const auto game = [](std::string name) { return net::RoomGame{0, name, "enet://127.0.0.1:9", 1, 4, false, true}; };
    // Offered in the order Bob, host, Ann, so the expected H, A, B can come from the member order
    // alone.
    ASSERT_TRUE(h.accept_room_game(3, game("B")));
    ASSERT_TRUE(h.accept_room_game(1, game("H")));
    ASSERT_TRUE(h.accept_room_game(2, game("A")));
    ASSERT_TRUE(h.accept_room_game(2, net::RoomGame{0, "  ", "enet://x:1", 1, 4, false, true}));  // invalid: ignored
    std::vector<std::string> names;
    for (const auto& g : h.room_games) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"H", "A", "B"}));
    h.take_events();
    ASSERT_TRUE(h.accept_room_game(2, game("A")));  // unchanged: nothing queued
    EXPECT_TRUE(h.take_events().empty());
}

// Each step clears the blocker just reported and nothing else, so the next message shows what is
// checked after it.
TEST(LobbyStart, BlockersComeInTheirOrder) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    EXPECT_EQ(lobby_start_blocker(h), "Choose the teams and schemes in Setup first.");
    // Two slots and none fixed: the host is seated in slot 0 and slot 1 stays open, which is the
    // human team that still lacks a player further down.
    ASSERT_TRUE(h.publish_setup(setup_of(), {}, 2));
    EXPECT_EQ(lobby_start_blocker(h), "Waiting for another player to join.");
    h.members.push_back({2, "Ann", 0, false});
    h.members.push_back({3, "Bob", 0, false});  // watches
    EXPECT_EQ(lobby_start_blocker(h), "Every human team needs a player.");
    h.slots[1] = held_by(2);
    EXPECT_EQ(lobby_start_blocker(h), "Waiting for Host to be ready.");
    h.members[0].confirmed = true;
    EXPECT_EQ(lobby_start_blocker(h), "Waiting for Ann to be ready.");
    // Bob has no slot, so his missing confirmation does not hold up the start; the door comes
    // next.
    h.members[1].confirmed = true;
    EXPECT_EQ(lobby_start_blocker(h), "Close the door before starting.");
    h.settings.door_open = false;
    EXPECT_EQ(lobby_start_blocker(h), std::nullopt);
}

TEST(LobbyGuestSide, APasswordIsAskedForAndMustNotBeBlank) {
    Lobby lobby;
    ASSERT_TRUE(lobby.host->set_password("secret"));
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return has_event(queued(*ann.guest), LobbyEvent::PasswordRequired{}); }));
    // Refused on the guest's side with a message for the player; the guest can still submit
    // another password afterwards.
    const auto blank = ann.guest->submit_password("  ");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().to_string(), "Type the game's password.");
    // Matches "secret" on the host because the outer spaces are trimmed before the proof is made.
    ASSERT_TRUE(ann.guest->submit_password(" secret "));
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
}

// A team record of 412 bytes unless told otherwise, zero but for the name, which starts at byte 2.
// The zeros behind the name end it.
std::vector<std::uint8_t> team_record(std::string_view name, std::size_t size = 412) {
    std::vector<std::uint8_t> r(size, 0);
    for (std::size_t i = 0; i < name.size() && 2 + i < size; ++i) r[2 + i] = static_cast<std::uint8_t>(name[i]);
    return r;
}

TEST(LobbyOffers, AnOfferIsCutToTheLimitAndAMalformedOneDroppedWhole) {
    Lobby lobby;
    Joiner& ann = lobby.join("Ann");
    ASSERT_TRUE(lobby.pump_until([&] { return lobby.host->members.size() == 2; }));
    LobbyHost& h = *lobby.host;
    h.settings.teams_per_player = 2;
    const auto offer = [&](std::vector<std::vector<std::uint8_t>> teams) {
        ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1), Msg{Msg::TeamOffer{std::move(teams)}}));
        // Pumps a fixed time because this helper serves offers with different outcomes; the checks
        // follow after the call.
        lobby.settle(30);
    };
    offer({team_record("A"), team_record("B"), team_record("C"), team_record("D")});
    ASSERT_EQ(h.offered_teams.size(), 1u);
    // Four teams against a limit of two: the first two are kept in their order.
    EXPECT_EQ(h.offered_teams[0].second, (std::vector{team_record("A"), team_record("B")}));
    EXPECT_TRUE(has_event(h.take_events(), LobbyEvent::OfferedTeamsChanged{2}));
    // One short record, one nameless, one whose name fills its field: each
    // drops its whole offer, and the earlier one stays.
    std::vector<std::uint8_t> unended = team_record(std::string(66, 'n'));
    for (auto bad : {team_record("E", 400), team_record(""), unended}) {
        // Called directly, without the wire. The valid record "F" comes first, so keeping "A"
        // shows that no part of a bad offer is taken over.
        h.accept_team_offer(2, {team_record("F"), bad});
        EXPECT_EQ(h.offered_teams[0].second[0], team_record("A"));
    }
    EXPECT_TRUE(h.take_events().empty());
    // A 65-byte name ended in its field is fine; an empty offer withdraws.
    h.accept_team_offer(2, {team_record(std::string(65, 'n'))});
    EXPECT_EQ(h.offered_teams[0].second.size(), 1u);
    offer({});
    EXPECT_TRUE(h.offered_teams.empty());
    EXPECT_TRUE(has_event(h.take_events(), LobbyEvent::OfferedTeamsChanged{2}));
    // Once the match started, offers change nothing.
    h.match_started = true;
    h.accept_team_offer(2, {team_record("G")});
    EXPECT_TRUE(h.offered_teams.empty());
    EXPECT_TRUE(h.take_events().empty());
}

// A host and three guests: a wrong password, a taken name, and one admitted
// who takes a slot, receives the Setup, checks it on its own copy of the game
// data and confirms; then the door closes and nothing blocks the start.
TEST(LobbyRunningPath, AHostAndThreeGuestsReachAStartWithoutBlocker) {
    Lobby lobby;
    LobbyHost& h = *lobby.host;
    ASSERT_TRUE(h.set_password("pw"));
    const testing::SampleFolder host_data;
    hotseat_match::configuration::SupportedMatchOptions two_teams;
    two_teams.revivo_per_team = {4, 4, 0, 0, 0, 0};
    // The seed 41 is typed into the sample shell and has to come back out of the guest's prepared
    // start further down.
    auto hosted = NetworkSetup::from_host_with_terrain(
        {testing::sample_shell("41"), host_data, testing::kLand, testing::kGfx, two_teams, 777, nullptr, std::nullopt});
    ASSERT_TRUE(hosted) << hosted.error();
    // Three slots, with the host in 0; the other two are open when Ann is admitted.
    ASSERT_TRUE(h.publish_setup(*hosted, {}, 3));
    Joiner& wrong = lobby.join("Wrong");
    Joiner& taken = lobby.join("host");
    Joiner& ann = lobby.join("Ann");
    // Submitted before any pumping, so the guests have not been challenged yet and must keep the
    // password until they are.
    ASSERT_TRUE(wrong.guest->submit_password("nope"));
    ASSERT_TRUE(taken.guest->submit_password("pw"));
    ASSERT_TRUE(ann.guest->submit_password("pw"));
    // Waits for all three outcomes at once, since the order in which the joiners connect is not
    // fixed.
    ASSERT_TRUE(lobby.pump_until([&] { return wrong.closed && taken.closed && ann.guest->received_setup; }));
    EXPECT_EQ(wrong.guest->refusal, net::Refusal::WrongPassword);
    EXPECT_EQ(taken.guest->refusal, net::Refusal::NameTaken);
    EXPECT_TRUE(has_event(taken.guest->take_events(),
                          LobbyEvent::Closed{std::string(net::to_string(net::Refusal::NameTaken))}));
    ASSERT_EQ(h.members.size(), 2u);
    // Read from the member list and not assumed, because the two refused joiners connect at the
    // same time.
    const net::PeerId ann_peer = h.members[1].peer;
    // The check a joiner's worker runs, on Ann's own copy of the data.
    EXPECT_EQ(*ann.guest->received_setup, *hosted);
    // A second sample folder stands for the guest's machine; the start is built from the received
    // Setup and that folder alone.
    auto checked = ann.guest->received_setup->prepare_start(testing::SampleFolder());
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(checked->start->identity.seed, 41u);

    // Ann was seated in slot 1, the first open one. Moving to slot 2 frees slot 1 for the computer
    // team.
    ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1), Msg{Msg::TakeSlot{2}}));
    ASSERT_TRUE(lobby.pump_until([&] {
        return ann.guest->last_state && ann.guest->last_state->revision == h.revision &&
               ann.guest->last_state->slots[2] == held_by(ann_peer);
    }));
    ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1), Msg{Msg::TeamOffer{{team_record("Own")}}}));
    ASSERT_TRUE(lobby.pump_until([&] { return !h.offered_teams.empty(); }));
    EXPECT_EQ(h.offered_teams[0].first, ann_peer);
    h.slots[1] = fixed_at();  // a computer team fills the rest
    // The slot was changed directly, so this call is what brings the new revision to Ann.
    ASSERT_TRUE(h.revise_settings());
    h.members[0].confirmed = true;
    // A confirmation names a revision and a Setup digest, so Ann must hold the current state
    // before she sends hers.
    ASSERT_TRUE(lobby.pump_until([&] { return ann.guest->last_state->revision == h.revision; }));
    const auto& state = *ann.guest->last_state;
    ASSERT_TRUE(send(*ann.transport, network_transport::Recipient::to(1),
                     Msg{Msg::Confirm{state.revision, state.setup_digest, true}}));
    ASSERT_TRUE(lobby.pump_until([&] { return h.members[1].confirmed; }));
    EXPECT_EQ(lobby_start_blocker(h), "Close the door before starting.");
    h.settings.door_open = false;
    // The door was closed by writing the field; the broadcast tells the guests, while the blocker
    // below reads the host's own settings.
    ASSERT_TRUE(h.broadcast_state());
    EXPECT_EQ(lobby_start_blocker(h), std::nullopt);
}

}  // namespace
}  // namespace kx::client::network_lobby
