// Two shells on 127.0.0.1 in the original-look multiplayer page, each drawn
// by the frontend frame and pumped as the program does: the joiner waits in
// the connecting dialog, then both see the Players and Teams page; the
// joiner takes the open team and ticks Ready from the page, the host edits
// Teams Per Player on Settings and applies, closes the door and presses Go.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
using network_rig::Player;

// Stands in for one player's window: each frame feeds input, pumps that player's network events
// and redraws, and the lookups read only what the latest frame produced. A frame must therefore
// run before a control can be found, and any wait involving both players has to run frames of
// both.
struct PageShell {
    Player player;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    ui::FrameOutput out;
    double time = 1.0;

    explicit PageShell(std::string name) : player(std::move(name)) {
        // Must be on before the first frame, since node, rows, enabled and click all depend on the
        // accessibility update and find nothing without it.
        ctx.set_accessibility_active(true);
        EXPECT_TRUE(player.shell->shell.enter(1));
        EXPECT_EQ(player.shell->route().page, DesktopPage::Multiplayer);
    }
    DesktopShell& shell() { return *player.shell; }
    MultiplayerState& mp() { return player.mp(); }

    void frame(std::vector<ui::Event> events = {}) {
        // UI time is simulated: every frame adds 20 ms however long it really took, so the first
        // frame runs at 1.02.
        time += 0.02;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.events = std::move(events);
        out = ctx.run_ui(
            std::move(raw), [&](const ui::Context&) { shell().pump_network_events(); },
            [&](ui::Ui& u) { frontend::draw_frontend_frame(shell(), u); });
    }
    // Labels match for any role, but values only for static text and list options, so a control
    // that merely holds the same value is not taken for it. The first match wins. The pointer
    // refers into out, which the next frame replaces, so it must not be kept across frames.
    const ui::AccessNode* node(std::string_view text) const {
        if (!out.accessibility_update) return nullptr;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == text ||
                ((n.role == ui::Role::StaticText || n.role == ui::Role::ListOption) && n.value == text))
                return &n;
        return nullptr;
    }
    std::string rows() const {
        std::string all;
        if (!out.accessibility_update) return all;
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption) all += n.value.value_or(n.label.value_or("")) + " | ";
        return all;
    }
    // False for a missing control as well as a disabled one, so a wait can use it before the
    // control has appeared.
    bool enabled(std::string_view text) const {
        const ui::AccessNode* n = node(text);
        return n != nullptr && !n->disabled;
    }
    void click(std::string_view text) {
        const ui::AccessNode* n = node(text);
        ASSERT_NE(n, nullptr) << text;
        ASSERT_TRUE(n->bounds);
        // The centre is copied out before the first frame call below, which overwrites the node it
        // came from.
        const ui::Pos2 at{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                          static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        // Press and release go in separate frames, with the pointer moved to the spot first.
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
        frame();  // what the click changed, drawn
    }
};

// The condition is tested before any frame runs, so one that already holds costs nothing. The
// limit is 30 seconds of real time, not of the shells' simulated time.
bool frames_until(std::initializer_list<PageShell*> shells, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        for (PageShell* s : shells) s->frame();
        // A failed assertion inside a helper such as click returns only from that helper, so the
        // loop checks for it instead of running on to the deadline.
        if (::testing::Test::HasFatalFailure() || std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(OriginalLobby, TwoShellsGatherAndStartFromThePlayersAndTeamsPage) {
    PageShell host("Ann"), guest("Bob");
    ASSERT_FALSE(host.shell().host_game(false, std::nullopt)) << host.mp().status;
    host.frame();
    ASSERT_NE(host.node("Open Door"), nullptr);
    host.click("Open Door");
    ASSERT_NE(host.node("Close Door"), nullptr) << host.mp().status;

    ASSERT_FALSE(guest.shell().connect_to_game(host.player.address()));
    // Only the guest draws here, a single frame, so the dialog is seen before the lobby can
    // replace it and its elapsed time still reads zero.
    guest.frame();
    ASSERT_NE(guest.node("Connecting to the host\u2026"), nullptr);
    EXPECT_EQ(guest.node("Connection elapsed time")->value, std::optional<std::string>("0:00:00"));
    EXPECT_NE(guest.node(host.player.address()), nullptr);

    // The dialog gives way to the page once the host's lobby arrives.
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return guest.node("Connecting to the host\u2026") == nullptr; }));
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return guest.node("multiplayer-players") != nullptr; }));
    ASSERT_TRUE(
        frames_until({&host, &guest},
                     [&] { return guest.node("Player 2: Open \u2014 select to play") || guest.node("Player 2: Bob"); }))
        << guest.mp().status << " rows: " << guest.rows();
    // The host may seat a newcomer itself; else the joiner takes the open team.
    if (guest.node("Player 2: Bob")) {
        guest.click("Player 2: Bob");  // gives it up
        ASSERT_TRUE(frames_until({&host, &guest}, [&] { return guest.node("Player 2: Open \u2014 select to play"); }));
    }
    guest.click("Player 2: Open \u2014 select to play");
    // Looks at the host's page, not the guest's, so the seat must have travelled to the other
    // player.
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return host.node("Player 2: Bob") != nullptr; }));
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return guest.enabled("Ready"); })) << guest.mp().status;
    guest.click("Ready");

    // The host's Settings: Teams Per Player from 1 to 2, applied.
    host.click("Settings");
    // The label includes the current value, so this click also requires the setting to start at 1.
    host.click("Teams Per Player: 1");
    host.click("Teams Per Player");  // the pointer sets a value; Home and a step make it 2
    // Wherever the click left the value, Home returns it to the lowest, 1, and one step right
    // gives 2.
    host.frame({ui::Event::key(ui::Key::Home, true), ui::Event::key(ui::Key::Home, false)});
    host.frame({ui::Event::key(ui::Key::ArrowRight, true), ui::Event::key(ui::Key::ArrowRight, false)});
    host.frame();
    ASSERT_TRUE(host.mp().room_settings_draft) << host.rows();
    EXPECT_EQ(host.mp().room_settings_draft->teams_per_player, 2) << host.rows();
    ASSERT_TRUE(host.enabled("Apply"));
    host.click("Apply");
    EXPECT_EQ(host.mp().status, "Settings applied. Every player confirms them again.");
    ASSERT_TRUE(frames_until({&host, &guest}, [&] {
        // Reads the state the guest last received, which may still be empty, to show that the
        // host's change arrived.
        return guest.player.guest()->last_state && guest.player.guest()->last_state->settings.teams_per_player == 2;
    }));
    // Applying asks every player to confirm again.
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return guest.enabled("Ready"); }));
    // Ready is a toggle, so clicking it while it is already on would take the confirmation back.
    if (guest.node("Ready")->toggled != true) guest.click("Ready");
    host.click("Teams");
    host.click("Ready");
    host.click("Close Door");
    ASSERT_TRUE(frames_until({&host, &guest}, [&] { return host.enabled("Go"); })) << host.mp().status;
    host.click("Go");
    ASSERT_TRUE(frames_until({&host, &guest}, [&] {
        const bool waiting = host.node("Pending player confirmations") || guest.node("Pending player confirmations");
        const bool playing = host.mp().session && std::holds_alternative<RunningMatch>(*host.mp().session);
        // Either state will do: the match may start before the loop sees the pending text, and
        // waiting for that text alone could then time out.
        return waiting || playing;
    })) << host.mp().status;
    ASSERT_TRUE(frames_until({&host, &guest},
                             [&] {
                                 // The session is optional, so its presence is tested before its
                                 // kind, and both players must reach the running match.
                                 return host.mp().session && std::holds_alternative<RunningMatch>(*host.mp().session) &&
                                        guest.mp().session && std::holds_alternative<RunningMatch>(*guest.mp().session);
                             }))
        << host.mp().status << " / " << guest.mp().status;
}

}  // namespace
}  // namespace kx::client::desktop
