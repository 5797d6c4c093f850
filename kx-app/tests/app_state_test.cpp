/*
 * Drives AppState through its screens by calling transitions and comparing the result, the screen
 * and the stored drafts. The tests begin with a fresh state at Home or with at_setup, which takes
 * the first step to Setup. Refusals are turned into text, so one string comparison covers the
 * error kind and, for a wrong transition, the screen and the operation. Where a copy is taken
 * before a refused call, the whole state is compared afterwards, because that refusal must change
 * nothing.
 */
#include "kx/app/app_state.hpp"

#include <gtest/gtest.h>

namespace kx::app {
namespace {

// Drafts built from the same ids compare equal, so a test can write its expected draft as
// draft_of({3}).
SetupDraft draft_of(std::initializer_list<std::uint64_t> teams) {
    SetupDraft d;
    d.weapons = 9;
    for (auto t : teams) d.teams.push_back({std::nullopt, TeamId{t}});
    return d;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns an AppState.
AppState at_setup() {
    AppState s;
    EXPECT_TRUE(s.home_action(HomeChoice::LocalHotseat));
    return s;
}

// Accepts the result of a transition whatever its value type, since only the error is printed. An
// accepted call gives "ok", so an unexpected success shows up as a readable mismatch.
template <class T>
std::string refusal(const std::expected<T, AppStateError>& r) {
    return r ? std::string("ok") : debug_form(r.error());
}

TEST(AppStateTest, DraftChecksSizeBeforeDuplicates) {
    AppState s = at_setup();
    SetupDraft big;
    for (std::uint64_t i = 0; i < 128; ++i) big.teams.push_back({std::nullopt, TeamId{i + 1}});
    EXPECT_TRUE(s.replace_draft(big));
    // Entry 129 also repeats id 1, so the draft now breaks both rules. Getting DraftTooLarge shows
    // that the size is tested first; the 128 distinct ids above were still accepted.
    big.teams.push_back({std::nullopt, TeamId{1}});
    const AppState before = s;
    EXPECT_EQ(refusal(s.replace_draft(big)), "DraftTooLarge");
    EXPECT_EQ(refusal(s.replace_draft(draft_of({4, 5, 4}))), "DuplicateTeam(TeamId(4))");
    EXPECT_EQ(s, before);
    AppState home;
    // The screen decides here: at Home even an empty draft is refused.
    EXPECT_EQ(refusal(home.replace_draft({})), "InvalidTransition { screen: Home, operation: \"edit setup draft\" }");
}

TEST(AppStateTest, EditorStackClosesIntoTheDraftBelow) {
    AppState s = at_setup();
    ASSERT_TRUE(s.replace_draft(draft_of({1})));
    ASSERT_TRUE(s.open_editor(Editor::Teams));
    ASSERT_TRUE(s.replace_editor_draft(draft_of({2})));
    ASSERT_TRUE(s.open_editor(Editor::SoundBanks));
    // A nested editor starts with the draft of the editor below it, {2}, and not with the setup
    // draft, which is still {1}.
    EXPECT_EQ(s.editors.back().draft, draft_of({2}));
    ASSERT_TRUE(s.replace_editor_draft(draft_of({3})));

    // Applying hands the draft down one level only. {3} reaches the Teams editor, and the setup
    // draft stays {1} until the second close.
    ASSERT_TRUE(s.close_editor(true));
    EXPECT_EQ(s.screen, AppScreen::editor_of(Editor::Teams));
    EXPECT_EQ(s.current_field, NavigationField::of(NavigationField::Kind::Editor, 0));
    EXPECT_EQ(s.editors.back().draft, draft_of({3}));
    EXPECT_EQ(s.draft, draft_of({1}));

    ASSERT_TRUE(s.close_editor(true));
    EXPECT_EQ(s.screen, AppScreen::setup());
    EXPECT_EQ(s.draft, draft_of({3}));
    EXPECT_EQ(s.current_field, NavigationField::of(NavigationField::Kind::Editor, 0));

    const AppState before = s;
    EXPECT_EQ(refusal(s.close_editor(true)), "InvalidTransition { screen: Setup, operation: \"close editor\" }");
    EXPECT_EQ(s, before);

    ASSERT_TRUE(s.open_editor(Editor::Options));
    // Options takes no editor on top of it, unlike Teams, which accepted SoundBanks above.
    EXPECT_EQ(refusal(s.open_editor(Editor::SoundBanks)),
              "InvalidTransition { screen: Editor(Options), operation: \"open editor\" }");
    ASSERT_TRUE(s.back());  // closes without applying
    EXPECT_EQ(s.screen, AppScreen::setup());
}

TEST(AppStateTest, StartMatchChecksTheSeedAndCountsSessions) {
    AppState s = at_setup();
    SetupDraft d = draft_of({1, 2});
    d.requested_seed = 42;
    ASSERT_TRUE(s.replace_draft(d));
    // The resolved seed is 41 and the draft asks for 42. Unlike the refusals compared with a copy,
    // this one leaves marks: it stores the issue and moves the current field to Seed.
    auto refused = s.start_match({7, 41, 0});
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        debug_form(refused.error()),
        "Validation(ValidationIssue { field: Seed, message: \"Resolved seed differs from the requested seed.\" })");
    EXPECT_EQ(s.issue->message, kResolvedSeedDiffers);
    EXPECT_EQ(s.current_field.kind, NavigationField::Kind::Seed);
    EXPECT_EQ(s.screen, AppScreen::setup());

    auto started = s.start_match({7, 42, 3});
    ASSERT_TRUE(started);
    EXPECT_EQ(started->session, SessionId{1});
    EXPECT_EQ(s.screen, AppScreen::match(SessionId{1}));
    EXPECT_FALSE(s.issue);
    EXPECT_EQ(s.next_id, 2u);

    // Leaving a match returns the id of the session that was left. The session is dropped but the
    // series stays, and the id is not reused: the next start gets 2.
    auto left = s.back();
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, SessionId{1});
    EXPECT_FALSE(s.session);
    EXPECT_TRUE(s.series);
    EXPECT_EQ(s.start_match({7, 42, 0})->session, SessionId{2});
}

TEST(AppStateTest, ContinueRoundAfterAFinishedRound) {
    AppState s = at_setup();
    ASSERT_TRUE(s.replace_draft(draft_of({1, 2})));
    ASSERT_TRUE(s.start_match({7, 5, 0}));
    // Only session 1 is running, so a finish that names session 2 is refused and the match goes
    // on.
    EXPECT_EQ(refusal(s.finish_match(SessionId{2}, 10, RoundOutcome::drawn(), std::nullopt, std::nullopt)),
              "InvalidTransition { screen: Match(SessionId(1)), operation: \"finish match\" }");
    ASSERT_TRUE(s.finish_match(SessionId{1}, 10, RoundOutcome::drawn(), std::nullopt, std::nullopt));
    EXPECT_EQ(s.screen, AppScreen::results(SessionId{1}));

    // The next seed defaults to the finished session's.
    auto mismatch = s.continue_round(std::nullopt, {7, 6, 0});
    ASSERT_FALSE(mismatch);
    EXPECT_TRUE(std::holds_alternative<AppStateError::Validation>(mismatch.error().value));
    // The same resolved seed 6 passes once 6 is also requested. The request is then kept in the
    // draft and in the series.
    auto next = s.continue_round(6, {7, 6, 1});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->session, SessionId{2});
    EXPECT_EQ(s.draft.requested_seed, 6u);
    EXPECT_EQ(s.series->continuation_seed, (ContinuationSeed{1, 6}));
    EXPECT_EQ(s.screen, AppScreen::match(SessionId{2}));

    // Without a finished round of this session there is nothing to continue.
    ASSERT_TRUE(s.finish_match(SessionId{2}, 10, RoundOutcome::drawn(), std::nullopt, std::nullopt));
    ASSERT_TRUE(s.back());
    EXPECT_EQ(refusal(s.continue_round(std::nullopt, {7, 6, 0})),
              "InvalidTransition { screen: Setup, operation: \"continue round\" }");
}

TEST(AppStateTest, FinishMatchRetainsTheReportOrRefusesItWhole) {
    AppState s = at_setup();
    ASSERT_TRUE(s.replace_draft(draft_of({1, 2})));
    ASSERT_TRUE(s.start_match({7, 5, 0}));
    RawStatistics raw;
    raw.fill(1);
    // Team 2 is listed first although the draft has team 1 first, so finding "One" at the front
    // later shows that the stored report was put in draft order.
    RoundReport report{
        {{"Two", Statistics::from_raw(raw), TeamId{2}, 1}, {"One", Statistics::from_raw(raw), TeamId{1}, 1}}, 30};
    RoundReport foreign = report;
    foreign.revivo[0].team = TeamId{3};
    // The match must stay open after the refusal, since the same session is finished with the
    // valid report below.
    const AppState before = s;
    EXPECT_EQ(refusal(s.finish_match(SessionId{1}, 10, RoundOutcome::drawn(), std::nullopt, foreign)),
              "RoundSeries(StatisticsRosterMismatch)");
    EXPECT_EQ(s, before);
    ASSERT_TRUE(s.finish_match(SessionId{1}, 10, RoundOutcome::drawn(), std::nullopt, report));
    EXPECT_EQ(s.series->rounds.back().report->revivo.front().name, "One");
    EXPECT_EQ(s.series->accumulated_report()->duration, 30u);
}

TEST(AppStateTest, RestoreKeepsTheLargerCounter) {
    AppState s = at_setup();
    s.next_id = 9;
    AppState snapshot;
    snapshot.next_id = 3;
    snapshot.draft = draft_of({5});
    ASSERT_TRUE(s.restore_frontend_snapshot(snapshot));
    EXPECT_EQ(s.screen, AppScreen::home());
    EXPECT_EQ(s.draft, draft_of({5}));
    // The larger of 9 and 3 stays, so ids this state has already passed cannot be given out again
    // after a restore.
    EXPECT_EQ(s.next_id, 9u);
    // The first restore moved the state to Home, where restoring is refused.
    EXPECT_EQ(refusal(s.restore_frontend_snapshot(snapshot)),
              "InvalidTransition { screen: Home, operation: \"restore frontend snapshot\" }");
}

TEST(AppStateTest, IdExhaustedAtTheTopOfTheCounter) {
    AppState s = at_setup();
    // The counter has no next value here: adding one to the largest unsigned 64-bit number would
    // wrap to 0.
    s.next_id = std::numeric_limits<std::uint64_t>::max();
    auto r = s.start_match({});
    ASSERT_FALSE(r);
    EXPECT_EQ(debug_form(r.error()), "IdExhausted");
    EXPECT_EQ(s.screen, AppScreen::setup());
}

TEST(AppStateTest, BackTable) {
    AppState s;
    EXPECT_EQ(refusal(s.back()), "InvalidTransition { screen: Home, operation: \"back\" }");
    ASSERT_TRUE(s.home_action(HomeChoice::Multiplayer));
    EXPECT_EQ(s.current_field, NavigationField::of(NavigationField::Kind::Multiplayer, 0));
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.screen, AppScreen::home());
    // Going back selects the Home choice that led to the screen just left.
    EXPECT_EQ(debug_form(s.current_field), "Home(Multiplayer)");
}

}  // namespace
}  // namespace kx::app
