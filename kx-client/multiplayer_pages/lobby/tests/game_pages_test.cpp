// The hub's game face: which page shows in each phase, the page status for
// host and joiner, when Ready may be ticked, where the footer's buttons sit
// and what they do before the frame's request; and the game password
// dialog: when it shows, its size, submission and its texts.
#include "kx/client/multiplayer_pages/lobby/game_pages.hpp"

#include <gtest/gtest.h>

#include "drawn_text_check.hpp"
#include "game_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using game_lobby::SessionPhase;
using testing::GameRig;
using testing::held;
using testing::open_seat;
using testing::player;

// Draws whole frames of the hub through GameRig and compares what a player meets: nodes, painted
// texts, the status line, cues and recorded calls. The two lobby helpers write the snapshot and
// the session, the test then adjusts the rig's fields, and the next frame shows the result.
// between_rounds has to be set before a helper runs, because the helper copies it into the
// session. Effects of a click are read from the rig's calls, requests, status or draft afterwards.
void host_lobby(GameRig& r) { r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), held(2), open_seat()}); }
// The local player is Bo, peer 2, who holds no seat: one is Ada's and the other is open.
void joiner_lobby(GameRig& r) { r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), open_seat()}, 2); }

TEST(GamePages, EachPhaseShowsItsPage) {
    struct Case {
        SessionPhase phase;
        bool between_rounds;
        bool players_page;
        bool between_page;
    };
    // Being between rounds outweighs the phase: Lobby and Match both give the page between rounds
    // then, while Match alone gives no page at all.
    for (const Case c :
         {Case{SessionPhase::Lobby, false, true, false}, Case{SessionPhase::Starting, false, true, false},
          Case{SessionPhase::Lobby, true, false, true}, Case{SessionPhase::Match, true, false, true},
          Case{SessionPhase::Match, false, false, false}}) {
        GameRig r;
        r.between_rounds = c.between_rounds;
        host_lobby(r);
        // Set after the lobby helper, which leaves the phase alone; the view picks it up when the
        // frame is drawn.
        r.phase = c.phase;
        // Given in every case, so the callback for the page between rounds is always installed. An
        // empty between_origin then proves that the hub did not call it.
        r.between_outcome = game_lobby::PlayersPageOutcome{.is_host = true};
        r.frame();
        EXPECT_EQ(r.node("multiplayer-players") != nullptr, c.players_page) << int(c.phase) << c.between_rounds;
        EXPECT_EQ(r.between_origin.has_value(), c.between_page);
        if (c.between_page) {
            // The page begins 26 points below the hub page's corner: (82, 84) becomes (82, 110).
            EXPECT_EQ(*r.between_origin, (ui::Pos2{GameRig::kOrigin.x, GameRig::kOrigin.y + 26}));
        }
        // The footer follows a page, and only a page.
        EXPECT_EQ(r.node("Ready") != nullptr, c.players_page || c.between_page);
    }
}

// The players page and the page between rounds read out all they show.
TEST(GamePages, EachPageHasANodeForEachText) {
    for (const bool between : {false, true}) {
        GameRig r;
        r.between_rounds = between;
        host_lobby(r);
        r.phase = SessionPhase::Lobby;
        r.between_outcome = game_lobby::PlayersPageOutcome{.is_host = true};
        r.frame();
        r.frame();
        // Guards the loop below, which would find nothing missing on a page that painted nothing.
        EXPECT_GE(ui::testing::drawn_texts(r.out).size(), 3u) << between;
        for (const std::string& missing : ui::testing::texts_without_nodes(r.out))
            ADD_FAILURE() << (between ? "between rounds: " : "players: ") << missing;
    }
}

TEST(GamePages, ThePageStatusJoinsTheStatusMessage) {
    GameRig r;
    host_lobby(r);
    r.frame();
    EXPECT_EQ(r.status_line(), "");  // no blocker, no message
    // Written straight into the rig's snapshot; the view returns the snapshot as it stands, so the
    // next frame sees the change.
    r.snapshot->start_blocker = "Every player must be ready.";
    r.status = "Settings applied. Every player confirms them again.";
    r.frame();
    // The status message comes first and the blocker follows on a line of its own.
    EXPECT_EQ(r.status_line(), "Settings applied. Every player confirms them again.\nEvery player must be ready.");

    GameRig j;
    joiner_lobby(j);
    // Set on purpose for a joiner: the expected lines below leave it out, as only the host is told
    // what blocks the start.
    j.snapshot->start_blocker = "never a joiner's";
    j.setup_status = "Checking the host's Setup against your game data\u2026";
    j.notice = "You are watching. Choose an open team to play it.";
    j.frame();
    // With a Setup status and a notice both set, only the Setup status shows. The notice appears
    // once that status is gone.
    EXPECT_EQ(j.status_line(), "Checking the host's Setup against your game data\u2026");
    j.setup_status.reset();
    j.frame();
    EXPECT_EQ(j.status_line(), "You are watching. Choose an open team to play it.");
}

TEST(GamePages, ReadyIsAllowedToTheHostAndToAJoinerWhoseSetupPassed) {
    struct Case {
        bool host, usable, started, allowed;
    };
    // The host needs no usable Setup, as the first case shows; a joiner does. A started game
    // refuses both.
    for (const Case c :
         {Case{true, false, false, true}, Case{false, false, false, false}, Case{false, true, false, true},
          Case{true, false, true, false}, Case{false, true, true, false}}) {
        GameRig r;
        c.host ? host_lobby(r) : joiner_lobby(r);
        r.setup_usable = c.usable;
        // Has to follow the lobby helper, since start() can mark only a snapshot that exists.
        if (c.started) r.start();
        r.frame();
        ASSERT_NE(r.node("Ready"), nullptr);
        EXPECT_EQ(r.enabled("Ready"), c.allowed) << c.host << c.usable << c.started;
    }
    GameRig r;
    host_lobby(r);
    r.frame();
    r.click_on("Ready");
    ASSERT_FALSE(r.asked().empty());
    // Ada starts out not ready, so the click asks for true.
    EXPECT_EQ(r.asked().back().ready, std::optional<bool>(true));
}

TEST(GamePages, FooterButtonsSitByWhatIsShown) {
    struct Case {
        bool host, between, changes, replay;
        std::optional<float> cancel, apply, save;  // left edges from the page's corner
    };
    // The buttons that show are packed from the left, beginning at 100. Cancel changes takes 116
    // with its gap and Apply Setup 106, so all three stand at 100, 216 and 322; without Cancel
    // changes the other two move to 100 and 206. Apply Setup shows between rounds even when
    // nothing has changed.
    for (const Case& c : std::vector<Case>{{true, false, true, false, 100, {}, {}},
                                           {true, true, false, true, {}, 100, 206},
                                           {true, true, true, true, 100, 216, 322},
                                           {false, false, false, true, {}, {}, 100}}) {
        GameRig r;
        r.between_rounds = c.between;
        c.host ? host_lobby(r) : joiner_lobby(r);
        r.between_outcome = game_lobby::PlayersPageOutcome{.is_host = c.host};
        r.setup_changed = c.changes;
        r.shared_replay = c.replay;
        r.frame();
        // A missing button gives no value, so one comparison checks both whether a button shows
        // and where.
        const auto left = [&](std::string_view label) -> std::optional<float> {
            if (r.node(label) == nullptr) return std::nullopt;
            return r.bounds(label).min.x - GameRig::kOrigin.x;
        };
        EXPECT_EQ(left("Cancel changes"), c.cancel) << c.host << c.between << c.changes;
        EXPECT_EQ(left("Apply Setup"), c.apply);
        EXPECT_EQ(left("Save shared replay"), c.save);
    }
    // Cancel changes needs a draft; Apply Setup needs changes.
    GameRig r;
    r.between_rounds = true;
    host_lobby(r);
    r.between_outcome = game_lobby::PlayersPageOutcome{.is_host = true};
    // Makes has_unapplied_changes true while the draft stays empty, which tells the two buttons'
    // conditions apart.
    r.setup_changed = true;
    r.frame();
    EXPECT_FALSE(r.enabled("Cancel changes"));
    EXPECT_TRUE(r.enabled("Apply Setup"));
}

TEST(GamePages, FooterActionsComeBeforeTheFramesRequest) {
    GameRig r;
    r.between_rounds = true;
    host_lobby(r);
    r.between_outcome = game_lobby::PlayersPageOutcome{.is_host = true};
    // Five teams against the current four is a change, so both Cancel changes and Apply Setup can
    // be clicked.
    r.draft = game_lobby::RoomSettings{.teams_allowed = 5};
    r.shared_replay = true;
    r.action_text = "Only the host can apply settings.";
    r.frame();
    r.click_on("Apply Setup");
    // The first request belongs to the frame drawn before the click. In the click's own frame the
    // apply comes ahead of the request.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"request", "apply_room_settings", "request"}));
    EXPECT_EQ(r.status, "Only the host can apply settings.");
    EXPECT_TRUE(r.draft.has_value());  // a refused Apply keeps the draft
    r.calls.clear();
    r.click_on("Cancel changes");
    EXPECT_FALSE(r.draft.has_value());
    EXPECT_EQ(r.calls.back(), "request");
    // Without the draft Cancel changes disappears and Save shared replay moves from 322 to 206.
    // This frame gives the next click its new place.
    r.frame();
    r.calls.clear();
    r.click_on("Save shared replay");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"save_shared_replay", "request"}));
}

TEST(GamePasswordDialog, ShowsForAJoinerTheHostAsksUntilAdmitted) {
    struct Case {
        SessionPhase phase;
        bool host, requested, shown;
    };
    // The request flag alone is not enough: a host never gets the dialog, and a joiner loses it
    // once the phase has moved on to Starting, even with the flag still set.
    for (const Case c :
         {Case{SessionPhase::Lobby, false, true, true}, Case{SessionPhase::Lobby, false, false, false},
          Case{SessionPhase::Lobby, true, true, false}, Case{SessionPhase::Starting, false, true, false}}) {
        GameRig r;
        c.host ? host_lobby(r) : joiner_lobby(r);
        r.phase = c.phase;
        r.password_requested = c.requested;
        r.frame();
        EXPECT_EQ(r.field("Game password") != nullptr, c.shown) << int(c.phase) << c.host << c.requested;
    }
}

TEST(GamePasswordDialog, TemplateOrFallbackSizeAndTheTexts) {
    GameRig r;
    joiner_lobby(r);
    r.password_requested = true;
    r.frame();
    // Without template 206: 263 × 67 at (183, 198); OK at its fallback control rectangle.
    const ui::Rect ok = r.bounds("OK");
    // Page corner, dialog corner and control offset added up: 82 + 183 + 152 = 417 across and 84 +
    // 198 + 37 = 319 down.
    EXPECT_EQ(ok.min, (ui::Pos2{GameRig::kOrigin.x + 183 + 152, GameRig::kOrigin.y + 198 + 37}));
    EXPECT_EQ(ok.size(), (ui::Vec2{110, 23}));
    EXPECT_TRUE(r.painted("Password required"));
    EXPECT_TRUE(r.painted("Please type the password..."));

    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, 200, 50};
    t.control_rects[1] = {10, 20, 40, 12};
    r.bundle().dialogs = frontend_menu::DialogMap{{kPasswordTemplate, t}};
    // Holds the title and the button's caption but not string 121, to show that each text falls
    // back by itself.
    r.bundle().base_table = frontend_menu::BaseTable{{123, "Mot de passe"}, {743, "D'accord"}};
    r.frame();
    EXPECT_TRUE(r.painted("Mot de passe"));
    EXPECT_TRUE(r.painted("Please type the password..."));  // 121 is missing
    const ui::Rect placed = r.bounds("D'accord");
    // The control's (10, 20) in dialog units becomes (15, 33) points: 10 × 1.5 = 15, and 20 ×
    // 1.625 = 32.5 rounds up to 33. The dialog's corner stays at (183, 198).
    EXPECT_EQ(placed.min, (ui::Pos2{GameRig::kOrigin.x + 183 + 15, GameRig::kOrigin.y + 198 + 33}));
}

TEST(GamePasswordDialog, EnterOrOkSubmitsTheTypedPassword) {
    GameRig r;
    joiner_lobby(r);
    r.password_requested = true;
    r.action_text = "Type the game's password.";
    r.frame();
    r.type_into("Game password", "open sesame");
    EXPECT_EQ(r.password, "open sesame");
    r.frame(testing::HubRig::key(ui::Key::Enter));
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.back(), "submit_game_password:open sesame");
    EXPECT_EQ(r.status, "Type the game's password.");
    EXPECT_EQ(r.cues.back(), kPasswordOkCue);
    // Cleared so that the submission found below can only come from the OK button.
    r.calls.clear();
    r.click_on("OK");
    EXPECT_EQ(r.calls.back(), "submit_game_password:open sesame");

    // A template whose default button is not OK leaves Enter to it.
    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, 175, 41};
    frontend_menu::DialogControl other;
    other.id = 2;
    other.control_class = frontend_menu::OrdinalClass{0x80};
    other.style = 0x10000001;  // a visible default push button
    t.controls.push_back(other);
    r.bundle().dialogs = frontend_menu::DialogMap{{kPasswordTemplate, t}};
    // The precondition of the last check: if the template named no other default button, Enter
    // would still submit.
    ASSERT_EQ(t.default_button(), std::optional<std::uint32_t>(2));
    // Returns the focus to the password field after the click on OK, so Enter is pressed where it
    // submitted before.
    r.click_on("Game password");
    r.calls.clear();
    r.frame(testing::HubRig::key(ui::Key::Enter));
    // Other calls may be recorded in this frame; only the submission is ruled out as the last one.
    EXPECT_TRUE(r.calls.empty() || r.calls.back() != "submit_game_password:open sesame");
}

TEST(GamePasswordDialog, TakesSixtyFourCharacters) {
    GameRig r;
    joiner_lobby(r);
    r.password_requested = true;
    r.frame();
    // One character more than the field takes; the 65th is dropped and the first 64 stay.
    r.type_into("Game password", std::string(65, 'p'));
    EXPECT_EQ(r.password, std::string(64, 'p'));
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
