// The Online screen's lobby page over two real shells on 127.0.0.1: the
// views the shell builds for host and joiner, and the page's presses
// carried out by the shells' lobby operations until the other side sees
// them.
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/online_calls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/ui/accessibility.hpp"

#include "menu_rig.hpp"
#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using network_rig::Player;
using network_rig::pump_until;

// One shell's Online screen, drawn headless at u = 10 with its tree on.
struct Screen {
    Player& player;
    menu::testing::MenuRig rig;
    ui::FrameOutput last;
    double at = 1.0;

    explicit Screen(Player& p) : player(p) { rig.h.ctx.set_accessibility_active(true); }

    const ui::FrameOutput& draw(std::vector<ui::Event> events = {}) {
        at += 0.05;
        rig.time = at;
        rig.animations.clock = at;
        last = rig.run(
            [&](menu::MenuFrame& f) {
                online::OnlineShell view = online_shell(*player.shell);
                online::draw_online_screen(view, f, ui::testing::kScreen);
            },
            std::move(events));
        return last;
    }
    std::optional<ui::Pos2> centre(ui::Id id) const {
        for (const auto& e : rig.focus.list)
            if (e.id == id) return e.rect.center();
        return std::nullopt;
    }
    void press(ui::Id id) {
        draw();
        const auto c = centre(id);
        ASSERT_TRUE(c.has_value());
        draw(menu::testing::click_at(*c));
    }
    bool labelled(std::string_view label) const {
        if (!last.accessibility_update) return false;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label) return true;
        return false;
    }
};

std::optional<online::LobbyFace> face_of(Player& p) { return online_shell(*p.shell).lobby_face(); }

TEST(OnlineLobbyShells, TheJoinerTakesAnOpenTeamChatsAndSeesTheDoorClose) {
    Player ann("Ann"), bob("Bob");
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
    ASSERT_EQ(bob.shell->connect_to_game(ann.address()), std::nullopt);
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto* g = bob.guest();
        return g->last_state && g->received_setup && g->last_state->members.size() == 2;
    }));

    // Both views name the Setup's teams and the host's door.
    const auto host_face = face_of(ann);
    const auto guest_face = face_of(bob);
    ASSERT_TRUE(host_face && guest_face);
    ASSERT_FALSE(host_face->view.team_rows.empty());
    EXPECT_EQ(host_face->view.team_rows, guest_face->view.team_rows);
    EXPECT_EQ(host_face->view.team_rows[0].name, ann.host()->stored_setup->setup.team_names()[0]);
    EXPECT_EQ(host_face->view.door, 1);
    EXPECT_EQ(guest_face->view.door, 1);
    EXPECT_EQ(guest_face->view.title, "Ann's game");
    EXPECT_TRUE(host_face->view.local_network);

    // The host seated the joiner on a team: the joiner gives it up from
    // its page, and takes it again.
    const net::PeerId own = *bob.guest()->local_peer();
    std::optional<std::size_t> held;
    for (std::size_t i = 0; i < guest_face->view.team_rows.size() && !held; ++i)
        if (guest_face->view.team_rows[i].slot == game_lobby::LobbySeat{2, own}) held = i;
    ASSERT_TRUE(held);
    const std::string name = guest_face->view.team_rows[*held].name;
    const ui::Id row = ui::Id::with_number("online-slot", *held);
    const auto seat_is = [&](game_lobby::LobbySeat seat) {
        return pump_until({&ann, &bob}, [&] {
            const auto f = face_of(bob);
            return f && f->view.team_rows[*held].slot == seat;
        });
    };
    Screen joiner(bob);
    joiner.draw();
    EXPECT_TRUE(joiner.labelled(name + ": You · choose to give up"));
    joiner.press(row);
    ASSERT_TRUE(seat_is({0, 0})) << bob.mp().status;
    joiner.draw();
    EXPECT_TRUE(joiner.labelled(name + ": Open · choose to play"));
    joiner.press(row);
    ASSERT_TRUE(seat_is({2, own})) << bob.mp().status;

    // A chat line from the page reaches the host's view.
    bob.mp().lobby_chat_draft = "hello from Bob";
    joiner.press(ui::Id::make("online-lobby-send"));
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto f = face_of(ann);
        return f && std::ranges::any_of(*f->view.snapshot.chat_lines, [](const auto& l) {
                   return l.text.find("hello from Bob") != std::string::npos;
               });
    }));
    EXPECT_TRUE(bob.mp().lobby_chat_draft.empty());

    // The host closes the door from its page; the joiner's view follows.
    Screen host(ann);
    host.press(ui::Id::from_pair("online-lobby", "door"));
    EXPECT_EQ(ann.mp().status, "The door is closed: nobody else can join.");
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto f = face_of(bob);
        return f && f->view.door == 0;
    }));
}

// "Change in Play setup ›" takes the host from its lobby to the Play setup
// with the joiner still in the game; from home the Online card opens the
// lobby again.
TEST(OnlineLobbyShells, TheHostChangesThePlaySetupAndComesBackToItsLobby) {
    Player ann("Ann"), bob("Bob");
    // Hosted from the Online page, as the hub's Online card left it.
    ASSERT_TRUE(ann.shell->shell.enter(1));
    ann.mp().online_page_opened = true;
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_EQ(ann.shell->page(), ShellPage::Multiplayer);
    ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
    ASSERT_EQ(bob.shell->connect_to_game(ann.address()), std::nullopt);
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto* g = bob.guest();
        return g->last_state && g->last_state->members.size() == 2;
    }));
    ann.shell->menu.requests.clear();

    online_shell(*ann.shell).open_play_setup();
    EXPECT_EQ(ann.shell->page(), ShellPage::Setup);
    ASSERT_FALSE(ann.shell->menu.requests.empty());
    EXPECT_EQ(ann.shell->menu.requests.back(), menu::Request::open(menu::Screen::Play));
    EXPECT_FALSE(ann.mp().online_page_opened);
    ASSERT_TRUE(ann.host());
    EXPECT_EQ(ann.host()->members.size(), 2u);

    // Back to home, then the Online card: the lobby with Bob in it.
    ann.shell->go_back();
    ann.shell->go_back();
    ASSERT_EQ(ann.shell->page(), ShellPage::Home);
    menu::open_menu_destination(*ann.shell, menu::Screen::Online);
    EXPECT_EQ(ann.shell->page(), ShellPage::Multiplayer);
    EXPECT_TRUE(ann.mp().online_page_opened);
    const auto face = face_of(ann);
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->host);
    EXPECT_EQ(face->view.snapshot.players.size(), 2u);
}

// A joiner who never opened Play offers from the team library the Play
// setup is restored to; a team named like one already in the game is
// refused on the joiner's page in words, another one goes to the host, and
// the host's refusal line goes once a merge works again.
TEST(OnlineLobbyShells, AJoinerOffersLibraryTeamsAndIsToldWhyANameIsRefused) {
    Player ann("Ann"), bob("Bob");
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
    // Bob's library: the starter teams (named as the host's) and one more.
    team_library::TeamLibrary library = team_library::TeamLibrary::starter_teams();
    ASSERT_GE(library.teams.size(), 2u);
    team_library::TeamRecord renamed = library.teams[1].record;
    renamed[2] = 'Z';
    ASSERT_TRUE(library.insert(renamed));
    const std::size_t own = library.teams.size() - 1;
    ASSERT_FALSE(bob.shell->shell.team_pool);
    bob.shell->team_panel.editor = team_library::TeamEditor(library);
    bob.shell->team_panel.library_loaded = true;
    ASSERT_EQ(bob.shell->connect_to_game(ann.address()), std::nullopt);
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        const auto* g = bob.guest();
        return g->last_state && g->received_setup && g->last_state->members.size() == 2;
    }));
    const auto face = face_of(bob);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->view.pool_team_names->size(), library.teams.size());

    // The host's first team is in the game under the same name.
    const std::string taken = ann.host()->stored_setup->setup.team_names()[0];
    Screen joiner(bob);
    joiner.draw();
    joiner.press(ui::Id::make("online-team-add"));
    EXPECT_EQ(bob.mp().status,
              "The game already has a team named " + taken + ". Offer another team, or rename yours in Teams.");
    EXPECT_TRUE(bob.mp().team_offer.offered.empty());

    const std::size_t another[] = {own};
    EXPECT_EQ(offer_lobby_teams(*bob.shell, bob.guest(), another), std::nullopt);
    EXPECT_EQ(bob.mp().status, "");  // the refusal went with it
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return !ann.host()->offered_teams.empty(); }));
    EXPECT_EQ(ann.host()->offered_teams[0].second[0][2], 'Z');

    // A refusal shown on the host's status line goes with the next merge that works.
    ann.mp().offer_refusal = ann.mp().status = "Selected team names must be distinct (original byte comparison)";
    ann.shell->enter_offered_teams();
    EXPECT_FALSE(ann.mp().offer_refusal);
    EXPECT_EQ(ann.mp().status, "");
}

// The hosted game's victories and the Play setup's wins read the same: the
// setup takes the new game's, and the host's later change on Play reaches
// the game until a series is under way.
TEST(OnlineLobbyShells, TheHostedSeriesGoalFollowsThePlaySetupsWins) {
    Player ann("Ann");
    ann.shell->frontend.setup.victories_required = 1;
    ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
    EXPECT_EQ(ann.host()->settings.victories_required, 2);
    EXPECT_EQ(ann.shell->frontend.setup.victories_required, 2);
    const auto revision = ann.host()->revision;
    ann.shell->frontend.setup.victories_required = 4;
    ann.shell->follow_setup_wins();
    EXPECT_EQ(ann.host()->settings.victories_required, 4);
    EXPECT_GT(ann.host()->revision, revision);
    ann.host()->series_in_progress = true;
    ann.shell->frontend.setup.victories_required = 5;
    ann.shell->follow_setup_wins();
    EXPECT_EQ(ann.host()->settings.victories_required, 4);
    EXPECT_EQ(ann.shell->frontend.setup.victories_required, 4);
    EXPECT_EQ(ann.mp().status, "Victories required stays fixed until a team wins the series.");
}

// A host whose program ends (its window closed) leaves its game as Leave
// does: the joiner reads that the host closed it, not a timeout.
TEST(OnlineLobbyShells, AHostThatQuitsTellsItsJoiners) {
    auto ann = std::make_unique<Player>("Ann");
    Player bob("Bob");
    ASSERT_EQ(ann->shell->host_game(false, std::nullopt), std::nullopt);
    ASSERT_EQ(ann->shell->set_door(true), std::nullopt);
    ASSERT_EQ(bob.shell->connect_to_game(ann->address()), std::nullopt);
    ASSERT_TRUE(pump_until({ann.get(), &bob}, [&] {
        const auto* g = bob.guest();
        return g->last_state && g->last_state->members.size() == 2;
    }));
    // Bob's machine goes on serving while Ann's program ends.
    std::optional<std::string> closed;
    bool heard = false;
    std::thread bob_machine([&] {
        heard = pump_until({&bob}, [&] {
            for (auto& event : bob.guest()->take_events())
                if (auto* c = std::get_if<network_lobby::LobbyEvent::Closed>(&event.value); c && !closed)
                    closed = c->text;
            return closed.has_value();
        });
    });
    ann->shell.reset();
    bob_machine.join();
    ASSERT_TRUE(heard);
    EXPECT_EQ(closed, "The host closed the game.");
}

}  // namespace
}  // namespace kx::client::desktop
