// Applying the lobby page's actions: the request or call each one makes,
// several in one frame in their order, the blank chat line, and the
// settings draft's normalisation.
#include "kx/client/online/lobby/lobby_act.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "online_rig.hpp"

namespace kx::client::online::lobby {
namespace {

using game_lobby::RoomSettings;
using testing::OnlineRig;

// Applies `acts` in one frame of the rig; the frame's output.
ui::FrameOutput apply(OnlineRig& r, std::vector<Act> acts, bool host = false) {
    // The shell is built inside the frame callback because the actions need both the rig's view
    // and the live frame. apply_lobby_acts empties the list it is given, so it gets a local copy
    // and the caller's actions stay whole.
    return r.rig.run([&](menu::MenuFrame& f) {
        OnlineShell v = r.view();
        std::vector<Act> copy = acts;
        apply_lobby_acts(v, f, host, copy);
        // Checked on every call, so an action left in the list fails whichever test sent it.
        EXPECT_TRUE(copy.empty());
    });
}

// Actions leave their mark in different places: some append to r.requests, others are recorded as
// calls in doors, applies, offers, watches and the like. The requests pile up across the frames of
// one test, so later checks read back() or compare with a count taken first.
TEST(OnlineLobbyActs, EachActionMakesItsRequestOrCall) {
    OnlineRig r;
    r.lobby_chat = "hello";
    apply(r, {Act::TakeSlot{3}, Act::GiveUpSlot{1}, Act::SetReady{true}, Act::Dismiss{5}, Act::SendChat{}});
    // The checks below index the list, so a wrong size has to stop the test here rather than read
    // past the end.
    ASSERT_EQ(r.requests.size(), 5u);
    EXPECT_EQ(r.requests[0].take_slot, 3u);
    EXPECT_EQ(r.requests[1].give_up_slot, 1u);
    EXPECT_EQ(r.requests[2].ready, true);
    EXPECT_EQ(r.requests[3].dismiss, 5u);
    EXPECT_TRUE(r.requests[4].send_chat);
    // Each action gets a request of its own, and none of these five may carry a start or a leave
    // along with it.
    for (const auto& q : r.requests) EXPECT_FALSE(q.start || q.leave);

    apply(r, {Act::Start{}}, true);
    EXPECT_TRUE(r.requests.back().start);
    EXPECT_TRUE(r.cue(8));

    // The operations that can be refused put their text on the status line.
    r.door_refusal = "The match has already started.";
    apply(r, {Act::SetDoor{true}}, true);
    // A refused call is still made: the rig records the wanted door state and then answers with
    // door_refusal, which the action copies to the status line.
    EXPECT_EQ(r.doors, std::vector<bool>{true});
    EXPECT_EQ(r.status, "The match has already started.");
    r.apply_refusal = "Only the host can apply settings.";
    // Each refusal has a different text, so the status left by the step before cannot satisfy the
    // next check.
    apply(r, {Act::Apply{}}, true);
    EXPECT_EQ(r.applies, 1);
    EXPECT_EQ(r.status, "Only the host can apply settings.");
    r.offer_refusal = "Still joining the game.";
    apply(r, {Act::OfferTeams{{2, 0}}});
    // The team list goes through in the order it was given, 2 before 0, as one offer and not as
    // one call per team.
    EXPECT_EQ(r.offers, (std::vector<std::vector<std::size_t>>{{2, 0}}));
    EXPECT_EQ(r.status, "Still joining the game.");
    r.watch_refusal = "Join a game first.";
    apply(r, {Act::Spectate{}});
    EXPECT_EQ(r.watches, 1);
    EXPECT_EQ(r.status, "Join a game first.");
    // Without a refusal the status stays what the shell made it.
    r.status = "You will watch this game from Having a Look.";
    // The refusal must be cleared first, or it would replace the status set just above.
    r.watch_refusal.reset();
    apply(r, {Act::Spectate{}});
    EXPECT_EQ(r.status, "You will watch this game from Having a Look.");

    apply(r, {Act::SaveReplay{}});
    EXPECT_EQ(r.replay_saves, 1);
    // Copied text leaves through the frame's output and not through the shell, so this is the one
    // call here whose return value is kept.
    const auto copied = apply(r, {Act::CopyCode{"K7Q2"}}, true);
    EXPECT_EQ(copied.copied_text, "K7Q2");
    EXPECT_EQ(r.notice_title(), "Copied");
    EXPECT_EQ(r.notice_detail(), "Send it to your friends");
    apply(r, {Act::OpenPlaySetup{}}, true);
    EXPECT_EQ(r.play_setups, 1);
    EXPECT_TRUE(r.cue(1));

    // Cancel closes the overlay and leaves; a plain lobby keeps its status.
    r.phase = game_lobby::SessionPhase::Lobby;
    r.menu.online.overlay = menu::OnlineOverlay::LeaveConfirm;
    // Earlier steps have already filled the list, so the leave is shown by a growth of exactly
    // one.
    const std::size_t before = r.requests.size();
    apply(r, {Act::Cancel{}});
    EXPECT_FALSE(r.menu.online.overlay);
    ASSERT_EQ(r.requests.size(), before + 1);
    EXPECT_TRUE(r.requests.back().leave);
}

TEST(OnlineLobbyActs, SeveralInOneFrameKeepTheirOrderAndABlankLineSendsNothing) {
    OnlineRig r;
    r.lobby_chat = "   ";
    apply(r, {Act::SendChat{}, Act::SetReady{false}, Act::TakeSlot{0}});
    // Three actions give two requests: the blank line makes none, yet the two actions behind it
    // still run and move up to places 0 and 1. Ready false and slot 0 are real requests too;
    // treating them as nothing to do would leave the list short.
    ASSERT_EQ(r.requests.size(), 2u);
    EXPECT_EQ(r.requests[0].ready, false);
    EXPECT_EQ(r.requests[1].take_slot, 0u);
    EXPECT_TRUE(r.status.empty());
}

// The same action is tried three times and only the last is submitted: first with the phase not
// yet Lobby, then in the lobby as host, then as joiner. One check after the second try covers both
// of the silent ones.
TEST(OnlineLobbyActs, APasswordIsSubmittedOnlyByAJoinerInTheLobby) {
    OnlineRig r;
    r.menu.online.game_password_entry = "pw";
    apply(r, {Act::SubmitPassword{}});  // no lobby yet
    r.phase = game_lobby::SessionPhase::Lobby;
    apply(r, {Act::SubmitPassword{}}, true);
    EXPECT_TRUE(r.submitted_passwords.empty());
    apply(r, {Act::SubmitPassword{}});
    // Comparing the whole list also shows that the two earlier tries left nothing behind.
    EXPECT_EQ(r.submitted_passwords, std::vector<std::string>{"pw"});
}

TEST(OnlineLobbyActs, TheDraftIsHeldToWhatARoomAllows) {
    // The settings in force are 4 teams allowed, 2 per player and 3 victories, with no password or
    // name. The trailing flag says whether a series is running.
    const HostedSettings hosted{RoomSettings{std::nullopt, std::nullopt, 4, 2, 3}, false};
    struct Case {
        std::uint8_t allowed, per_player, victories;
        std::uint8_t want_allowed, want_per_player, want_victories;
    };
    // The ranges are 2 to 6 teams allowed, 1 to 5 per player and 1 to 9 victories. The rows go
    // from below the range, over both exact ends, to just above it: {7, 6, 12} becomes {6, 5, 9}.
    // The 255 row is the largest the type holds and must clamp, not wrap.
    for (const Case c : {Case{1, 0, 0, 2, 1, 1}, Case{2, 1, 1, 2, 1, 1}, Case{6, 5, 9, 6, 5, 9},
                         Case{7, 6, 12, 6, 5, 9}, Case{255, 255, 255, 6, 5, 9}}) {
        const RoomSettings got = normalised_settings(
            {.teams_allowed = c.allowed, .teams_per_player = c.per_player, .victories_required = c.victories}, hosted,
            "Ada");
        // The cast makes the message print a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(got.teams_allowed, c.want_allowed) << int(c.allowed);
        EXPECT_EQ(got.teams_per_player, c.want_per_player) << int(c.per_player);
        EXPECT_EQ(got.victories_required, c.want_victories) << int(c.victories);
    }
    // A running series keeps the victories, whatever the draft says.
    const HostedSettings series{hosted.current, true};
    // The draft's 12 would clamp to 9 without a series, so the result 3 can only come from the
    // settings in force.
    EXPECT_EQ(normalised_settings({.teams_allowed = 3, .teams_per_player = 1, .victories_required = 12}, series, "Ada")
                  .victories_required,
              3);
    // A blank password is none; the name follows the listed-name rule.
    const RoomSettings texts = normalised_settings({.password = "   ",
                                                    .game_name = " Ada's game ",
                                                    .teams_allowed = 3,
                                                    .teams_per_player = 1,
                                                    .victories_required = 1},
                                                   hosted, "Ada");
    // Both texts are judged without their outer spaces: the password is then empty, and the name,
    // with "Ada" as the player, counts as no name of its own.
    EXPECT_FALSE(texts.password);
    EXPECT_FALSE(texts.game_name);
    const RoomSettings kept = normalised_settings({.password = " pw ",
                                                   .game_name = "Ada's games",
                                                   .teams_allowed = 3,
                                                   .teams_per_player = 1,
                                                   .victories_required = 1},
                                                  hosted, "Ada");
    // Here the trimmed password is kept, and one more letter makes the name a chosen one, so it
    // stays.
    EXPECT_EQ(kept.password, "pw");
    EXPECT_EQ(kept.game_name, "Ada's games");
}

TEST(OnlineLobbyActs, EditingStoresADraftAndDropsOneThatChangesNothing) {
    OnlineRig r;
    // Only teams_allowed differs from the settings hosted below, 5 against 4, which is enough to
    // make it a draft.
    const SettingsDraft raise{.teams_allowed = 5, .teams_per_player = 2, .victories_required = 3};
    apply(r, {Act::EditSettings{raise}}, true);
    EXPECT_FALSE(r.settings_draft) << "not hosting: the draft does not count";

    r.hosted = HostedSettings{RoomSettings{std::nullopt, std::nullopt, 4, 2, 3}, false};
    apply(r, {Act::EditSettings{raise}}, true);
    // An empty draft has to stop the test before the next line dereferences it.
    ASSERT_TRUE(r.settings_draft);
    EXPECT_EQ(r.settings_draft->teams_allowed, 5);
    // Back to the settings in force (a blank password among them): no draft.
    apply(r,
          {Act::EditSettings{{.password = "  ", .teams_allowed = 4, .teams_per_player = 2, .victories_required = 3}}},
          true);
    // The draft is compared after normalising: two spaces become no password, and 4, 2 and 3 are
    // what is hosted, so nothing is left to apply.
    EXPECT_FALSE(r.settings_draft);

    // Cancel changes drops the draft and empties the edit buffers.
    r.settings_draft = r.hosted->current;
    // The draft above is put in place directly, since it equals the settings in force and
    // EditSettings would have dropped it. The two buffers stand for text typed but not yet
    // applied.
    r.menu.online.lobby_name_edit = "Night";
    r.menu.online.lobby_password_edit = "pw";
    apply(r, {Act::CancelChanges{}}, true);
    EXPECT_FALSE(r.settings_draft);
    EXPECT_EQ(r.status, "Unapplied settings cancelled.");
    EXPECT_TRUE(r.menu.online.lobby_name_edit.empty());
    EXPECT_TRUE(r.menu.online.lobby_password_edit.empty());
}

}  // namespace
}  // namespace kx::client::online::lobby
