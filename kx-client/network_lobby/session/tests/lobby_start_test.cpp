// The lobby start over the sample folder's prepared match: a person's team
// and a computer's.
#include "kx/client/network_lobby/session/lobby_start.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/network_session/identity.hpp"

#include "session_fixture.hpp"

namespace kx::client::network_lobby {
namespace {

using net::Slot;
using network_session::NetworkMatchError;
using Form = net::Slot::Form;

Slot held(net::PeerId peer) { return {Form::Held, peer}; }
Slot fixed() { return {Form::Fixed, 0}; }
Slot open_slot() { return {}; }

LobbyStart start_of(std::vector<Slot> slots) {
    LobbyStart start;
    start.members = {1, 2, 5};
    start.slots = std::move(slots);
    start.session.fill(0x3C);
    start.revision = 7;
    start.victories_required = 4;
    return start;
}

TEST(LobbyStart, OffersTheSlotsAsSeatsWithTheHostAsPeerOne) {
    auto prepared = network_session::testing::prepare_sample();
    ASSERT_TRUE(prepared) << prepared.error().to_string();
    const auto& seats = prepared->identity().seats;
    ASSERT_EQ(seats.size(), 2u);
    ASSERT_FALSE(seats[0].computer);
    ASSERT_TRUE(seats[1].computer);
    EXPECT_EQ(slot_computer_flags(*prepared), (std::vector<bool>{false, true}));

    auto config = start_of({held(2), fixed()}).offer(*prepared, 3);
    ASSERT_TRUE(config) << config.error().to_string();
    EXPECT_EQ(config->peers, (std::vector<net::PeerId>{1, 2, 5}));
    EXPECT_EQ(config->seats,
              (std::vector<net::Controller>{net::Controller::of_peer(2), net::Controller::computer(seats[1].skill)}));
    EXPECT_EQ(config->host, net::kHostPeer);
    EXPECT_EQ(config->input_delay, 3);
    EXPECT_EQ(config->victories_required, 4);
    EXPECT_EQ(config->revision, 7u);
    EXPECT_EQ(config->session, start_of({}).session);

    // A slot table of another size fails before any seat is built.
    for (std::vector<Slot> slots : {std::vector<Slot>{held(2)}, std::vector<Slot>{held(2), fixed(), fixed()}}) {
        EXPECT_EQ(start_of(slots).offer(*prepared, 1).error(), NetworkMatchError::text(std::string(kSlotCountText)));
    }
    // Each other pairing of slot and seat leaves a team without its player.
    for (std::vector<Slot> slots : {std::vector<Slot>{open_slot(), fixed()}, std::vector<Slot>{fixed(), fixed()},
                                    std::vector<Slot>{held(2), held(5)}, std::vector<Slot>{held(2), open_slot()}}) {
        EXPECT_EQ(start_of(slots).offer(*prepared, 1).error(), NetworkMatchError::text(std::string(kUnseatedText)));
    }
    // What the prepared match refuses passes through: a holder outside the members.
    EXPECT_FALSE(start_of({held(8), fixed()}).offer(*prepared, 1));
}

// The slots follow the Setup's team order, the seats the match's shuffled
// one: with the start's order swapped, the person's runtime team is the
// Setup's second, and its seat goes to the holder of the second slot.
TEST(LobbyStart, SeatsEachRuntimeTeamWithItsSetupSlot) {
    const auto& sample = network_session::testing::sample_start();
    ASSERT_TRUE(sample.start) << sample.failure;
    auto swapped = std::make_shared<hotseat_match::preparation::PreparedHotseatStart>(*sample.start);
    ASSERT_EQ(swapped->order.count, 2u);
    swapped->order.selected[0] = 1;
    swapped->order.selected[1] = 0;
    auto prepared = network_session::PreparedNetworkMatch::prepare(
        network_session::PreparedWorld{swapped, network_session::PreparedWorld::kLocal});
    ASSERT_TRUE(prepared) << prepared.error().to_string();
    const auto& seats = prepared->identity().seats;
    ASSERT_FALSE(seats[0].computer);
    ASSERT_TRUE(seats[1].computer);
    // The computer team is the Setup's first: its slot is the fixed one.
    EXPECT_EQ(slot_computer_flags(*prepared), (std::vector<bool>{true, false}));

    auto config = start_of({fixed(), held(2)}).offer(*prepared, 1);
    ASSERT_TRUE(config) << config.error().to_string();
    EXPECT_EQ(config->seats,
              (std::vector<net::Controller>{net::Controller::of_peer(2), net::Controller::computer(seats[1].skill)}));
    // The Setup order of the first case no longer seats anyone.
    EXPECT_EQ(start_of({held(2), fixed()}).offer(*prepared, 1).error(),
              NetworkMatchError::text(std::string(kUnseatedText)));
}

}  // namespace
}  // namespace kx::client::network_lobby
