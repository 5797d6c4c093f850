// The between-round page and the received preview as the shell reaches
// them: the hub draws the page while a between-rounds record exists, with
// the Setup's entered teams, the host's Go and the Ready footer below it;
// the preview turns the shell's real Setup check into one texture; and a
// private line from the host reaches only the marked player, whose page
// switches to Private.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/frame_pages.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using network_rig::Player;
using network_rig::pump_until;
using network_rig::ready_lobby;

// Frames of one player's original-look multiplayer page.
struct PageFrames {
    Player& player;
    ui::Context ctx;
    frontend::FramePages pages;
    ui::FrameOutput out;
    double time = 1.0;
    explicit PageFrames(Player& p) : player(p) { ctx.set_accessibility_active(true); }
    void frame(std::vector<ui::Event> events = {}) {
        time += 0.05;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { pages.original_multiplayer_team_page(*player.shell, u); });
    }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    std::vector<std::string> team_rows() const {
        std::vector<std::string> v;
        const ui::AccessNode* list = node("Network between-round teams");
        if (!list) return v;
        for (const ui::Id c : list->children)
            for (const auto& [id, n] : out.accessibility_update->nodes)
                if (id == c) v.push_back(n.label.value_or("") + " " + n.description.value_or(""));
        return v;
    }
    // Whether a node's label holds `text` (the status line joins its lines).
    bool shows(std::string_view text) const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label && n.label->find(text) != std::string::npos) return true;
        return false;
    }
    const ui::AccessNode* chat_field() const {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::TextField) return &n;
        return nullptr;
    }
    static ui::Pos2 centre(const ui::AccessNode& n) {
        const ui::AccessBounds b = *n.bounds;
        return {static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    }
    void click_on(const ui::AccessNode* n) {
        ASSERT_NE(n, nullptr);
        const ui::Pos2 at = centre(*n);
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true),
               ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
};

TEST(BetweenRoundCalls, TheHubShowsThePageWithTheEnteredTeamsAndThePreview) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    PageFrames host(ann);
    host.frame();
    EXPECT_EQ(host.node("Network between-round teams"), nullptr);  // before the first round: not this page

    ann.mp().between_rounds.emplace();
    host.frame();
    const std::vector<std::string> rows = host.team_rows();
    ASSERT_EQ(rows.size(), ann.mp().between_rounds->team_rows.size());
    ASSERT_FALSE(rows.empty());
    for (const std::string& r : rows) EXPECT_TRUE(r.ends_with("Round victories: 0")) << r;
    ASSERT_NE(host.node("Go"), nullptr);
    ASSERT_NE(host.node("Host landscape preview"), nullptr);

    // The shell's check of the Setup finishes; the picture is made once.
    for (int i = 0; i < 2000 && !ann.mp().received_landscape.texture; ++i) {
        host.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ann.mp().received_landscape.texture);
    EXPECT_EQ(ann.mp().received_landscape.texture_digest, *ann.mp().host_setup->digest());
    const ui::TextureId made = ann.mp().received_landscape.texture->id();
    EXPECT_TRUE(host.out.textures_delta.set.contains(made));
    std::size_t again = 0;
    for (int i = 0; i < 100; ++i) {
        host.frame();
        again += host.out.textures_delta.set.count(made);
    }
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(ann.mp().received_landscape.texture->id(), made);
    // Another game-data folder (here none) drops the picture and checks again.
    ann.shell->data_directory = nullptr;
    host.frame();
    EXPECT_FALSE(ann.mp().received_landscape.texture);
    ASSERT_TRUE(ann.mp().setup_check.result);
    EXPECT_EQ(ann.mp().setup_check.result->error, kCheckNeedsFolderText);
}

// The next round waits for every player's Ready: between rounds the
// footer's Ready stands below the page for both players, and the joiner's
// confirmation through it is what the host's start waits for.
TEST(BetweenRoundCalls, TheReadyFooterStandsBelowThePageAndConfirmsTheNextRound) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    for (Player* p : {&ann, &bob}) p->mp().between_rounds.emplace();
    PageFrames host(ann), joiner(bob);
    host.frame();
    joiner.frame();
    for (PageFrames* page : {&host, &joiner}) {
        ASSERT_NE(page->node("Network between-round teams"), nullptr);
        ASSERT_NE(page->node("Ready"), nullptr);
    }
    // Ready is Bob's once his check of the host's Setup passed.
    const auto ready_enabled = [&] {
        const ui::AccessNode* ready = joiner.node("Ready");
        return ready != nullptr && !ready->disabled;
    };
    for (int i = 0; i < 2000 && !ready_enabled(); ++i) {
        joiner.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ready_enabled());
    EXPECT_EQ(joiner.node("Ready")->toggled, true);

    // Bob takes his confirmation back: the host's page status waits for him.
    joiner.click_on(joiner.node("Ready"));
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return !ann.host()->members[1].confirmed; }));
    host.frame();
    EXPECT_TRUE(host.shows("Waiting for Bob to be ready."));
    // And gives it again once his page shows it taken back.
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] {
        joiner.frame();
        return joiner.node("Ready") != nullptr && joiner.node("Ready")->toggled == false;
    }));
    joiner.click_on(joiner.node("Ready"));
    ASSERT_TRUE(pump_until({&ann, &bob}, [&] { return ann.host()->members[1].confirmed; }));
    host.frame();
    EXPECT_FALSE(host.shows("Waiting for Bob to be ready."));
}

TEST(BetweenRoundCalls, APrivateLineFromTheHostReachesOnlyTheMarkedPlayer) {
    Player ann("Ann"), bob("Bob"), cy("Cy");
    ASSERT_TRUE(ready_lobby(ann, bob, &cy));
    for (Player* p : {&ann, &bob, &cy}) p->mp().between_rounds.emplace();
    PageFrames host(ann), joiner(bob), watcher(cy);
    host.frame();
    joiner.frame();
    watcher.frame();
    // Without a recipient the line stays in the entry and the status says why.
    ann.mp().between_rounds->private_tab = true;
    ann.mp().lobby_chat_draft = "psst";
    game_lobby::LobbyRequest send;
    send.send_chat = true;
    ann.shell->handle_lobby_request(send);
    EXPECT_EQ(ann.mp().status, "Choose who receives the private message in the player list.");
    EXPECT_EQ(ann.mp().lobby_chat_draft, "psst");

    // Bob is marked on the Private tab; Enter in the entry sends the line.
    host.frame();
    const ui::AccessNode* players = host.node("Players");
    ASSERT_NE(players, nullptr);
    const ui::AccessNode* bob_row = nullptr;
    for (const ui::Id c : players->children)
        for (const auto& [id, n] : host.out.accessibility_update->nodes)
            if (id == c && n.value == "Bob") bob_row = &n;
    host.click_on(bob_row);
    ASSERT_EQ(ann.mp().between_rounds->private_recipients.size(), 1u);
    host.click_on(host.chat_field());
    host.frame({ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_TRUE(ann.mp().lobby_chat_draft.empty()) << ann.mp().status;

    const auto whispers = [](Player& p) {
        const auto& chat = p.guest()->chat;
        return std::ranges::count_if(chat.lines(), [](const network_chat::ChatLine& l) {
            return l.kind == net::ChatKind::Whisper;
        });
    };
    ASSERT_TRUE(pump_until({&ann, &bob, &cy}, [&] { return whispers(bob) > 0; }));
    for (int i = 0; i < 20; ++i) {
        for (Player* p : {&ann, &bob, &cy}) p->pump_lobby();
    }
    EXPECT_EQ(whispers(cy), 0);
    // Bob's page switches to the Private tab for it.
    joiner.frame();
    EXPECT_TRUE(bob.mp().between_rounds->private_tab);
    watcher.frame();
    EXPECT_FALSE(cy.mp().between_rounds->private_tab);
}

}  // namespace
}  // namespace kx::client::desktop
