// The setup and session state machine: pages and navigation, the seed, the
// content ids, the imports and hand-backs, and the setup's rule effects.
#include "kx/client/shell/shell.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/formats/option_rules.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::shell {
namespace {

using app::AppScreen;

// Every option word at its default, which the validation accepts. Without the extended form the
// last word is left out and the file has 131 bytes.
std::vector<std::uint8_t> option_bytes(bool extended = true) {
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    if (!extended) words.pop_back();
    return testkit::optfile(words);
}

// Fills all the fields of each row with the same word; tests that need one special value change it
// afterwards.
testkit::WepFile weapon_fields(std::int32_t word = 1) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(word);
    return scheme;
}
std::vector<std::uint8_t> weapon_bytes(std::int32_t word = 1) { return testkit::wepfile(weapon_fields(word)); }

// The position of a name is its index in the pool, the number that team selectors refer to: in
// {"Red", "Blue"} Blue is 1.
std::vector<std::uint8_t> pool_of(std::initializer_list<std::string> names) {
    std::vector<testkit::TeamRecordFields> records;
    for (const auto& n : names) records.push_back({.team_name = n});
    return testkit::write_team_pool(records);
}

// A GAME record with a seed, a rule byte and, for slot 0, an inventory row of 7s.
std::vector<std::uint8_t> game_bytes(std::uint32_t seed, std::uint8_t rule_byte = 90) {
    testkit::GameRecord g;
    // Low byte first, as read_u32le expects: 0x01020304 is written as 04 03 02 01 from 3160 on.
    for (int i = 0; i < 4; ++i) g.bytes.push_back({3160 + i, static_cast<std::uint8_t>(seed >> (8 * i))});
    g.bytes.push_back({2716, rule_byte});
    // Fills the stock row of slot 0, which starts at 1147. The rows of the other slots are left as
    // the test record has them.
    for (std::size_t s = 0; s < 49; ++s) g.bytes.push_back({1147 + s, 7});
    return testkit::game_record(g);
}

// Compares two shells member by member, and is how the tests show that a refused call changed
// nothing. A member added to Shell has to be added here too, or changes to it go unnoticed.
bool same(const Shell& a, const Shell& b) {
    // The settings are compared by their values, copied into a vector; two shells without settings
    // count as equal.
    const auto settings = [](const Shell& s) {
        return s.weapon_settings ? std::optional(std::vector<std::int32_t>(s.weapon_settings->values().begin(),
                                                                           s.weapon_settings->values().end()))
                                 : std::nullopt;
    };
    return a.state == b.state && a.seed_text == b.seed_text && a.notes == b.notes && a.seed_error == b.seed_error &&
           a.option_bytes == b.option_bytes && a.team_pool == b.team_pool && settings(a) == settings(b) &&
           a.weapons_id == b.weapons_id && a.weapon_projection == b.weapon_projection &&
           a.option_state == b.option_state && a.team_selectors == b.team_selectors &&
           a.next_content_id == b.next_content_id && a.page == b.page && a.editor_kind == b.editor_kind &&
           a.game_inventories == b.game_inventories && a.game_imported == b.game_imported &&
           a.weapon_scheme == b.weapon_scheme && a.home_destination == b.home_destination &&
           a.game_rule_byte == b.game_rule_byte;
}

// Brings a new Shell to the given page through its own operations where the document's methods
// lead there, so that the application state's screen fits the page. The few pages set by hand are
// noted below.
Shell at(ShellPage page) {
    Shell s;
    // ASSERT_TRUE returns from this lambda alone. A failed step marks the test as failed, but at()
    // goes on.
    const auto ok = [](const auto& r) { ASSERT_TRUE(r.has_value()); };
    switch (page) {
        case ShellPage::Home: break;
        case ShellPage::LocalPlay: ok(s.enter(0)); break;
        case ShellPage::Multiplayer: ok(s.enter(1)); break;
        case ShellPage::Resources: ok(s.enter(2)); break;
        case ShellPage::HomeChoice: ok(s.enter(3)); break;
        case ShellPage::ResourceViewer:
            ok(s.enter(2));
            // Set directly; open_resource_viewer would change the page in the same way and leave
            // the state alone.
            s.page = ShellPage::ResourceViewer;
            break;
        case ShellPage::ResourceEditor:
            ok(s.enter(2));
            ok(s.open_editor(EditorKind::Terrain));
            break;
        // Setup, SetupRecord, SetupEditor, Match and Results all start from local hotseat, and
        // each then takes its own further steps.
        default:
            ok(s.enter(0));
            ok(s.hotseat());
            // The application state stays on its setup screen, which is what back() from this page
            // relies on.
            if (page == ShellPage::SetupRecord) s.page = ShellPage::SetupRecord;
            if (page == ShellPage::SetupEditor) ok(s.open_editor(EditorKind::Weapons));
            // Start identity 1, resolved seed 5 and flag 0. The seed text is blank, so no seed is
            // requested and 5 is accepted; later tests count on 5 as the finished round's seed.
            if (page == ShellPage::Match || page == ShellPage::Results) ok(s.start_match({1, 5, 0}));
            if (page == ShellPage::Results) {
                ok(s.state.finish_match(s.state.session->session, 100, app::RoundOutcome::drawn(), std::nullopt,
                                        std::nullopt));
                // finish_match moves the application state alone, so the page has to follow by
                // hand.
                s.page = ShellPage::Results;
            }
            break;
    }
    return s;
}

struct Step {
    std::string name;
    std::function<std::expected<void, AppStateError>(Shell&)> run;
};
// Built once and shared. The names are what the table below uses to pick an operation.
const std::vector<Step>& steps() {
    static const std::vector<Step> all{
        {"enter 0", [](Shell& s) { return s.enter(0); }},
        {"enter 1", [](Shell& s) { return s.enter(1); }},
        {"enter 5", [](Shell& s) { return s.enter(5); }},
        {"back", [](Shell& s) { return s.back(); }},
        {"hotseat", [](Shell& s) { return s.hotseat(); }},
        {"terrain editor", [](Shell& s) { return s.open_editor(EditorKind::Terrain); }},
        {"continue",
         [](Shell& s) -> std::expected<void, AppStateError> {
             // continue_round returns a MatchStart, which is dropped so that the step has the same
             // type as the others.
             auto r = s.continue_round(false, 0, {1, 5, 0});
             if (!r) return std::unexpected(r.error());
             return {};
         }},
    };
    return all;
}

// The page reached, or the refusal's operation label.
std::string outcome(ShellPage from, const std::string& step_name) {
    Shell s = at(from);
    // Taken before the step, so a refusal can be compared with the whole Shell as it was.
    const Shell before = s;
    for (const auto& step : steps()) {
        if (step.name != step_name) continue;
        auto r = step.run(s);
        if (r) return debug_form(s.page, s.editor_kind);
        EXPECT_TRUE(same(s, before)) << step_name;
        // The operation label tells who refused: those beginning with "shell" come from the
        // Shell's own page check, others from the application state.
        if (auto* t = std::get_if<AppStateError::InvalidTransition>(&r.error().value)) return "refused " + t->operation;
        return "error " + app::debug_form(r.error());
    }
    // Equals no expected result, so a misspelt step name fails its row instead of passing unseen.
    return "no such step";
}

TEST(ShellNavigation, PageOperationTable) {
    struct Case {
        ShellPage from;
        std::string step;
        std::string result;
    };
    // One row for each page and operation tried. The refused rows all have a "shell" label, so the
    // page check stopped them before the application state was asked. "enter 5" shows that an
    // unlisted destination leads to HomeChoice.
    const std::vector<Case> cases{
        {ShellPage::Home, "enter 0", "LocalPlay"},
        {ShellPage::Home, "enter 1", "Multiplayer"},
        {ShellPage::Home, "enter 5", "HomeChoice"},
        {ShellPage::Home, "back", "refused shell back"},
        {ShellPage::Home, "hotseat", "refused shell local hotseat"},
        {ShellPage::Home, "terrain editor", "refused shell resource editor"},
        {ShellPage::LocalPlay, "enter 0", "refused shell home destination"},
        {ShellPage::LocalPlay, "hotseat", "Setup"},
        {ShellPage::LocalPlay, "back", "Home"},
        {ShellPage::LocalPlay, "terrain editor", "refused shell resource editor"},
        {ShellPage::Setup, "back", "LocalPlay"},
        {ShellPage::Setup, "terrain editor", "SetupEditor(Terrain)"},
        {ShellPage::Setup, "hotseat", "refused shell local hotseat"},
        {ShellPage::Setup, "continue", "refused shell continue round"},
        {ShellPage::SetupRecord, "back", "Setup"},
        {ShellPage::SetupEditor, "back", "Setup"},
        {ShellPage::SetupEditor, "terrain editor", "refused shell resource editor"},
        {ShellPage::Match, "back", "Setup"},
        {ShellPage::Match, "continue", "refused shell continue round"},
        {ShellPage::Results, "back", "Setup"},
        {ShellPage::Results, "continue", "Match"},
        {ShellPage::Multiplayer, "back", "Home"},
        {ShellPage::Resources, "terrain editor", "ResourceEditor(Terrain)"},
        {ShellPage::Resources, "back", "Home"},
        {ShellPage::ResourceViewer, "back", "Resources"},
        {ShellPage::ResourceEditor, "back", "Resources"},
        {ShellPage::HomeChoice, "back", "Home"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.from, c.step), c.result) << debug_form(c.from, EditorKind::Teams) << " " << c.step;
}

TEST(ShellNavigation, RefusalsOfTheApplicationStatePassThrough) {
    Shell s;
    // The page is still Home, so the Shell's own check passes and the refusal has to come from the
    // application state.
    s.state.screen = AppScreen::setup();  // out of step with the page on purpose
    const Shell before = s;
    // Destination 1 is the one that asks the application state; 0 or 2 would succeed here in spite
    // of the wrong screen.
    auto r = s.enter(1);
    ASSERT_FALSE(r);
    EXPECT_EQ(shell_error_string(r.error()),
              "Application state error: InvalidTransition { screen: Setup, operation: \"home action\" }");
    // Neither the page nor home_destination may have moved, as both are written after the state
    // agrees.
    EXPECT_TRUE(same(s, before));

    Shell resources = at(ShellPage::Resources);
    ASSERT_TRUE(resources.open_editor(EditorKind::Terrain));
    // Equal to a new state: entering Resources and opening an editor there opened no editor entry
    // and changed no screen.
    EXPECT_EQ(resources.state, app::AppState{});  // the resources hub's editors are the shell's own
    EXPECT_EQ(resources.home_destination, 2);
}

TEST(ShellNavigation, BackFromAnEditorDiscardsItsDraftAndRechecksTheSeed) {
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.open_editor(EditorKind::Options));
    // Put into the editor's own draft, not the one below it, so that going back has something to
    // discard.
    app::SetupDraft edited;
    edited.options = 44;
    ASSERT_TRUE(s.state.replace_editor_draft(edited));
    // Written past edit_seed, so no message exists until back() judges the text again.
    s.seed_text = "12x";
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.page, ShellPage::Setup);
    // The 44 was lost with the editor's draft.
    EXPECT_EQ(s.state.draft.options, std::nullopt);
    EXPECT_EQ(s.seed_error, std::string(kSeedError));
    s.page = ShellPage::SetupRecord;
    // A valid text with blanks and a plus sign. Going back from SetupRecord takes the early return
    // in back(), and the earlier message is cleared by the new check.
    s.seed_text = " +7 ";
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.seed_error, std::nullopt);
    EXPECT_EQ(s.state.draft.requested_seed, std::nullopt);  // the re-check leaves the draft alone
}

TEST(ShellSeed, Reading) {
    // A default SeedText is the invalid result, and differs from blank, which is valid without a
    // value.
    const SeedText bad{};
    const SeedText blank{true, true, 0};
    const auto seed = [](std::uint32_t v) { return SeedText{true, false, v}; };
    // 4294967295 is the largest seed and one more is refused. The twenty nines would not fit 64
    // bits either, but they are refused at the tenth digit, before the sum can wrap. A sign
    // without digits is invalid, and so is a blank between digits.
    const std::vector<std::pair<std::string, SeedText>> cases{
        {"", blank},         {" \t ", blank},
        {" 42 ", seed(42)},  {"+5", seed(5)},
        {"007", seed(7)},    {"4294967295", seed(4294967295u)},
        {"4294967296", bad}, {"99999999999999999999", bad},
        {"-5", bad},         {"+", bad},
        {"-", bad},          {"++5", bad},
        {"12a", bad},        {"1 2", bad},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_seed(text), expected) << '"' << text << '"';
}

TEST(ShellSeed, EditSeedKeepsTheTextAndTheOldSeedOnFailure) {
    Shell home;
    // The page is tested first, so off Setup the text is not even stored.
    EXPECT_EQ(home.edit_seed("5").error(), "Open local hotseat setup to edit its seed.");
    EXPECT_EQ(home.seed_text, "");
    home.edit_notes("ignored");
    EXPECT_EQ(home.notes, "");

    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.edit_seed("+5"));
    EXPECT_EQ(s.state.draft.requested_seed, 5u);
    // A refused text is still kept and shown with its message, while the draft goes on requesting
    // 5.
    EXPECT_EQ(s.edit_seed("-5").error(), kSeedError);
    EXPECT_EQ(s.seed_text, "-5");
    EXPECT_EQ(s.seed_error, std::string(kSeedError));
    EXPECT_EQ(s.state.draft.requested_seed, 5u);
    // Blanks alone are a valid text: they remove the request and clear the message.
    ASSERT_TRUE(s.edit_seed("   "));
    EXPECT_EQ(s.state.draft.requested_seed, std::nullopt);
    EXPECT_EQ(s.seed_error, std::nullopt);

    // 40 characters, two bytes each: the first 32 characters stay.
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xC3\xA9";
    // Refused because the characters are not digits, yet the shortened text is stored.
    EXPECT_FALSE(s.edit_seed(wide));
    // 32 characters of two bytes make 64 bytes. A limit counted in bytes would have kept 16
    // characters.
    EXPECT_EQ(s.seed_text, wide.substr(0, 64));
    // Cut to 32 digits, the number is still far above the largest seed.
    ASSERT_TRUE(s.edit_seed(std::string(40, '1')).error() == kSeedError);
    EXPECT_EQ(s.seed_text, std::string(32, '1'));

    std::string notes(600, 'n');
    s.edit_notes(notes);
    // The notes have a limit of their own, 512 characters; each here is one byte, so the size
    // shows it directly.
    EXPECT_EQ(s.notes.size(), 512u);
}

TEST(ShellSeed, HotseatAndStartMatchApplyTheSeedText) {
    Shell s = at(ShellPage::LocalPlay);
    s.seed_text = "12b";
    // Succeeds in spite of the bad text: the page changes and the message appears, but no seed
    // reaches the draft.
    ASSERT_TRUE(s.hotseat());
    EXPECT_EQ(s.page, ShellPage::Setup);
    EXPECT_EQ(s.seed_error, std::string(kSeedError));
    EXPECT_EQ(s.state.draft.requested_seed, std::nullopt);

    // An empty start is enough, because the page is tested before the start is looked at.
    EXPECT_EQ(at(ShellPage::LocalPlay).start_match({}).error(), "Open local hotseat setup to start a match.");
    s.seed_text = "4294967296";
    // 4294967296 is one above the largest seed, so the seed step ends the start and the page stays
    // Setup.
    EXPECT_EQ(s.start_match({}).error(), kSeedError);
    EXPECT_EQ(s.page, ShellPage::Setup);

    s.seed_text = " 42 ";
    // The text requests 42 but the start was resolved with 41, which the application state
    // refuses.
    EXPECT_EQ(s.start_match({9, 41, 0}).error(),
              "Session validation failed: Resolved seed differs from the requested seed.");
    EXPECT_EQ(s.state.draft.requested_seed, 42u);  // the seed step stays done
    // The three values are start identity 9, resolved seed 42 and flag 3, and are found again in
    // the result below.
    auto started = s.start_match({9, 42, 3});
    ASSERT_TRUE(started);
    EXPECT_EQ(s.page, ShellPage::Match);
    EXPECT_EQ(started->resolved_seed, 42u);
    EXPECT_EQ(started->flag, 3);
    EXPECT_EQ(started->start_identity, 9u);
    // The first session id: the refused start before it did not use one up.
    EXPECT_EQ(started->session, app::SessionId{1});
    EXPECT_EQ(started->draft.requested_seed, 42u);
}

TEST(ShellSeed, ContinueRoundWritesTheCanonicalSeed) {
    // A small seed and the largest one, both of which must come back as plain decimal text.
    for (std::uint32_t seed : {7u, 4294967295u}) {
        Shell s = at(ShellPage::Results);
        auto next = s.continue_round(true, seed, {1, seed, 0});
        ASSERT_TRUE(next);
        EXPECT_EQ(s.seed_text, std::to_string(seed));
        EXPECT_EQ(s.page, ShellPage::Match);
        // at() played the first round as session 1, so the next round is session 2.
        EXPECT_EQ(next->session, app::SessionId{2});
    }
    Shell s = at(ShellPage::Results);
    // The text does not take part in continuing. The round goes on with seed 5 from the match in
    // at(), and the text is rewritten to match it.
    s.seed_text = "+0005";
    ASSERT_TRUE(s.continue_round(false, 0, {1, 5, 0}));  // the finished round's seed
    EXPECT_EQ(s.seed_text, "5");
    Shell mismatch = at(ShellPage::Results);
    // Requests 8 while the start was resolved with 9.
    auto r = mismatch.continue_round(true, 8, {1, 9, 0});
    ASSERT_FALSE(r);
    EXPECT_EQ(shell_error_string(r.error()),
              "Session validation failed: Resolved seed differs from the requested seed.");
}

TEST(ShellContent, IdsAreFreshAndTheCounterMovesOnlyOnSuccess) {
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.import_options(option_bytes()));
    const auto first = s.state.draft.options;
    // The same bytes again, and still a new id: ids mark an import, not its content. Ids 1 and 2
    // are now used, so the counter stands at 3.
    ASSERT_TRUE(s.import_options(option_bytes()));
    EXPECT_NE(s.state.draft.options, first);
    EXPECT_EQ(s.next_content_id, 3u);

    // -1 leaves a slot without a team. Three slots are filled, so the draft gets three entries
    // with the ids 3, 4 and 5, in order and without gaps.
    ASSERT_TRUE(s.import_teams(pool_of({"Red", "Blue", "Green"}), {2, 0, -1, 1, -1, -1}));
    ASSERT_EQ(s.state.draft.teams.size(), 3u);
    EXPECT_EQ(s.state.draft.teams[0].team, app::TeamId{3});
    EXPECT_EQ(s.state.draft.teams[2].team, app::TeamId{5});
    EXPECT_EQ(s.next_content_id, 6u);

    // Leaves room for exactly two more ids before the counter reaches its maximum.
    s.next_content_id = std::numeric_limits<std::uint64_t>::max() - 2;
    const Shell before = s;
    // Three teams need three ids and two are left. The refusal comes before the draft is touched,
    // so pool and selection stay too.
    EXPECT_EQ(s.import_teams(pool_of({"Red", "Blue", "Green"}), {0, 1, 2, -1, -1, -1}).error(), kIdentityExhausted);
    EXPECT_TRUE(same(s, before));
    // Two teams fit and take the counter to its maximum, after which even the single id for a
    // weapon scheme is refused.
    ASSERT_TRUE(s.import_teams(pool_of({"Red", "Blue"}), {0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(s.next_content_id, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(s.import_weapons(weapon_bytes()).error(), kIdentityExhausted);
}

TEST(ShellContent, RestoresKeepTheLargerCounter) {
    Shell saved = at(ShellPage::Setup);
    ASSERT_TRUE(saved.import_options(option_bytes()));
    Shell s = at(ShellPage::Setup);
    // saved has used one id and stands at 2, so 50 is the larger counter and must survive the
    // restore.
    s.next_content_id = 50;
    ASSERT_TRUE(s.restore_setup_inputs(saved));
    EXPECT_EQ(s.next_content_id, 50u);
    EXPECT_EQ(s.state.draft.options, saved.state.draft.options);
    EXPECT_EQ(s.option_bytes, saved.option_bytes);
    // The restore is refused on the Results page, whatever was saved.
    EXPECT_EQ(at(ShellPage::Results).restore_setup_inputs(saved).error(),
              "Return to Setup before restoring previous selections.");

    Shell home;
    home.next_content_id = 10;
    // s is on Setup, so the first condition holds; it is the snapshot that is refused, for not
    // being on Home.
    EXPECT_EQ(s.restore_frontend_snapshot(s).error(), "Return to Setup before restoring the Home frontend.");
    ASSERT_TRUE(s.restore_frontend_snapshot(home));
    EXPECT_EQ(s.page, ShellPage::Home);
    // The Home snapshot has 10, which must not replace the 50.
    EXPECT_EQ(s.next_content_id, 50u);
    EXPECT_EQ(s.state.next_id, 1u);
}

TEST(ShellImports, FailuresChangeNothing) {
    Shell s = at(ShellPage::Setup);
    // Gives the Shell something to lose, so the comparison with same() can show that earlier
    // options survive a failed import.
    ASSERT_TRUE(s.import_options(option_bytes()));
    auto out_of_range = option_bytes();
    // Byte 7 is the low byte of word 0.
    out_of_range[7] = 31;  // word 0 runs 0 to 30
    auto short_by_one = option_bytes(false);
    // The form without the last word has 131 bytes, so this leaves 130, a length that is not
    // supported.
    short_by_one.pop_back();
    auto game_plus_one = game_bytes(3);
    game_plus_one.push_back(0);
    auto weapon_signature = weapon_bytes();
    // Spoils one byte and keeps the length, so the length check cannot be what refuses it.
    weapon_signature[16] = 'X';
    auto weapon_long = weapon_bytes();
    // A scheme has 5344 bytes; this one and the next are one byte over and one byte under.
    weapon_long.push_back(0);
    auto weapon_short = weapon_bytes();
    weapon_short.pop_back();

    struct Case {
        std::string name;
        std::function<std::expected<void, std::string>(Shell&)> run;
        std::string text;  // the start of the failure text
    };
    const std::vector<Case> cases{
        {"options 130 bytes", [&](Shell& x) { return x.import_options(short_by_one); },
         "invalid or unsupported opaque scheme: UnsupportedLength { actual: 130 }"},
        {"option word range", [&](Shell& x) { return x.import_options(out_of_range); },
         "Option word 0 (control 0x898) is 31; supported frontend range is 0..=30"},
        {"weapon signature", [&](Shell& x) { return x.import_weapons(weapon_signature); }, "invalid weapon scheme: "},
        {"weapon 5345", [&](Shell& x) { return x.import_weapons(weapon_long); }, "invalid weapon scheme: "},
        {"weapon 5343", [&](Shell& x) { return x.import_weapons(weapon_short); }, "invalid weapon scheme: "},
        {"GAME trailing", [&](Shell& x) { return x.import_game_choices(game_plus_one); },
         "invalid or unsupported GAME configuration: TrailingBytes"},
        {"GAME short", [&](Shell& x) { return x.import_game_choices(std::span(game_plus_one).first(100)); },
         "invalid or unsupported GAME configuration: "},
        {"team pool 413 bytes",
         [&](Shell& x) {
             auto pool = pool_of({"Red"});
             // One record has 412 bytes, so the extra byte counts as the start of a second record.
             pool.push_back(0);
             return x.import_teams(pool, team_import::kNoTeams);
         },
         "Team pool has a partial 1-byte final record."},
        {"selected twice",
         [&](Shell& x) {
             // Both slots name pool index 0, so the same team would play twice.
             return x.import_teams(pool_of({"Red"}), {0, 0, -1, -1, -1, -1});
         },
         "Selected team names must be distinct (original byte comparison)"},
        {"no pool yet", [&](Shell& x) { return x.select_imported_teams(team_import::kNoTeams); },
         "Import a team pool first"},
    };
    for (const auto& c : cases) {
        // Each case gets its own copy, so the cases cannot affect one another.
        Shell copy = s;
        auto r = c.run(copy);
        ASSERT_FALSE(r) << c.name;
        // Only the start is compared, since some messages go on with details of the failure.
        EXPECT_EQ(r.error().substr(0, c.text.size()), c.text) << c.name << ": " << r.error();
        EXPECT_TRUE(same(copy, s)) << c.name;
    }
    Shell home;
    // On Home the page check refuses even valid bytes.
    EXPECT_EQ(home.import_options(option_bytes()).error(),
              "Open local hotseat setup to import selections. Previous setup retained.");
}

TEST(ShellImports, GameValuesComeFromTheirOffsets) {
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.import_options(option_bytes()));
    const auto options_id = s.option_state->id;
    // The four bytes of the seed differ, so a wrong byte order would give another number;
    // 0x01020304 is 16909060.
    ASSERT_TRUE(s.import_game_choices(game_bytes(0x01020304, 77)));
    EXPECT_EQ(s.seed_text, "16909060");
    EXPECT_EQ(s.state.draft.requested_seed, 0x01020304u);
    EXPECT_EQ(s.game_rule_byte, 77);
    EXPECT_TRUE(s.game_imported);
    formats::StockRow sevens;
    sevens.fill(7);
    EXPECT_EQ(s.game_inventories[0], sevens);
    // The record has stock for slot 0 alone. A wrong start or stride would show as 7s in row 1 or
    // as gaps in row 0.
    EXPECT_EQ(s.game_inventories[1], formats::StockRow{});
    // The options were projected again with rule byte 77, but they are the same import and keep
    // their id.
    EXPECT_EQ(s.option_state->id, options_id);
    EXPECT_EQ(s.option_state->game_rule_byte, 77);
    EXPECT_TRUE(s.option_state->with_game);
    EXPECT_TRUE(s.state.draft.teams.empty());  // no pool: the slots stay
}

TEST(ShellImports, GameSelectsTheTeamsOfThePool) {
    Shell s = at(ShellPage::Setup);
    // Red takes slot 0 and id 1, so the change of selection by the GAME record can be seen.
    ASSERT_TRUE(s.import_teams(pool_of({"Red", "Blue"}), {0, -1, -1, -1, -1, -1}));
    testkit::GameRecord g;
    g.bytes.push_back({1127, 1});
    const std::string name = "Blue";
    // The name is written into the third team slot, two strides of 264 in: its first letter is at
    // 1128 + 528 + 2 = 1658.
    for (std::size_t i = 0; i < name.size(); ++i) g.bytes.push_back({1128 + 264 * 2 + 2 + i, name[i]});
    const std::array<std::string, 8> kelbo{"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
    // The eight names go into the same slot, 20 bytes apart: the first starts at 1128 + 528 + 104
    // = 1760 and the last at 1900.
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t i = 0; i < kelbo[k].size(); ++i)
            g.bytes.push_back({1128 + 264 * 2 + 104 + 20 * k + i, kelbo[k][i]});
    ASSERT_TRUE(s.import_game_choices(testkit::game_record(g)));
    // Slot 2 now holds pool index 1, which is Blue, and Red's selection is gone: the record
    // replaces the whole selection and does not add to it.
    EXPECT_EQ(s.team_selectors, (TeamSelectors{-1, -1, 1, -1, -1, -1}));
    ASSERT_EQ(s.state.draft.teams.size(), 1u);
    // The new slot gets the next id, 2, and not the 1 that Red had.
    EXPECT_EQ(s.state.draft.teams[0].team, app::TeamId{2});
    EXPECT_EQ(s.next_content_id, 3u);
}

TEST(ShellHandBack, EditorChecksAndHandBacks) {
    // One way to hand back an editor, with the two refusals that editor_check and hand_back give
    // for it.
    struct Kind {
        EditorKind kind;
        std::function<std::expected<void, std::string>(Shell&)> apply;
        std::string not_open;
        std::string gone;
    };
    const std::vector<Kind> kinds{
        {EditorKind::Teams,
         [](Shell& s) {
             return s.apply_team_edits(pool_of({"Red"}), {0, -1, -1, -1, -1, -1});
         },
         "Open the Setup team editor before applying team selections.", "The Setup team editor is no longer open."},
        {EditorKind::Options, [](Shell& s) { return s.apply_option_edits(option_bytes()); },
         "Open the Setup option editor before applying its configuration.", std::string(kOptionEditorGone)},
        {EditorKind::Weapons, [](Shell& s) { return s.apply_weapon_edits(weapon_bytes()); },
         "Open the Setup weapon editor before applying its configuration.",
         "The Setup weapon editor is no longer open."},
        {EditorKind::Terrain, [](Shell& s) { return s.apply_terrain_edits(); },
         "Open the Setup terrain editor before applying a landscape.", "The Setup terrain editor is no longer open."},
    };
    for (const auto& k : kinds) {
        Shell s = at(ShellPage::Setup);
        // Still on Setup with no editor open, so editor_check refuses.
        EXPECT_EQ(k.apply(s).error(), k.not_open);
        ASSERT_TRUE(s.open_editor(k.kind));
        // The page and screen say the editor is open but its entry is gone.
        Shell broken = s;
        // editor_check still passes with the entry removed, so the refusal must come from
        // hand_back. It runs on a copy, and s can go on to the successful case.
        broken.state.editors.clear();
        EXPECT_EQ(k.apply(broken).error(), k.gone);
        ASSERT_TRUE(k.apply(s)) << int(k.kind);
        EXPECT_EQ(s.page, ShellPage::Setup);
        EXPECT_EQ(s.state.screen, AppScreen::setup());
        // Each kind uses one id, as the team case selects a single team. The two refusals before
        // it used none.
        EXPECT_EQ(s.next_content_id, 2u);
    }
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.open_editor(EditorKind::Terrain));
    ASSERT_TRUE(s.apply_terrain_edits());
    // The id is the whole trace of a terrain edit, and the first one a new Shell gives out is 1.
    EXPECT_EQ(s.state.draft.terrain, 1u);
}

TEST(ShellHandBack, OptionEditSizeIsCheckedBeforeTheBytes) {
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.open_editor(EditorKind::Options));
    // These bytes are not a valid option file either, so the message about the size shows which
    // check comes first.
    std::vector<std::uint8_t> huge(5000, 0);
    EXPECT_EQ(s.apply_option_edits(huge).error(), "Option import has 5000 bytes; limit is 4096");
    // The editor stays open after a refusal.
    EXPECT_EQ(s.page, ShellPage::SetupEditor);
}

TEST(ShellHandBack, ATeamPoolOfABrokenLengthIsRefused) {
    Shell s = at(ShellPage::Setup);
    ASSERT_TRUE(s.open_editor(EditorKind::Teams));
    auto pool = pool_of({"Red", "Blue"});
    // Two records of 412 bytes are 824; without 5 of them 819 are left, one whole record and 407
    // bytes of the next.
    pool.resize(pool.size() - 5);
    const Shell before = s;
    EXPECT_EQ(s.apply_team_edits(pool, {0, -1, -1, -1, -1, -1}).error(),
              "Team pool has a partial 407-byte final record.");
    // Selecting Red, whose record is whole, is refused too, because the pool is checked as a whole
    // before the selection.
    EXPECT_TRUE(same(s, before));
}

TEST(ShellErrors, Renderings) {
    using E = AppStateError;
    struct Case {
        E error;
        std::string text;
    };
    // Covers the three branches of shell_error_string: the debug form with its prefix for most
    // rows, the validation message and the round series text, which has no prefix. Names with a
    // value inside, such as Results(SessionId(3)), are nested as they are in the state.
    const std::vector<Case> cases{
        {E::invalid_transition(AppScreen::setup(), "close editor"),
         "Application state error: InvalidTransition { screen: Setup, operation: \"close editor\" }"},
        {E::invalid_transition(AppScreen::editor_of(EditorKind::SoundBanks), "open editor"),
         "Application state error: InvalidTransition { screen: Editor(SoundBanks), operation: \"open editor\" }"},
        {E::invalid_transition(AppScreen::results(app::SessionId{3}), "shell back"),
         "Application state error: InvalidTransition { screen: Results(SessionId(3)), operation: \"shell back\" }"},
        {E{E::DraftTooLarge{}}, "Application state error: DraftTooLarge"},
        {E{E::DuplicateTeam{app::TeamId{7}}}, "Application state error: DuplicateTeam(TeamId(7))"},
        {E{E::IdExhausted{}}, "Application state error: IdExhausted"},
        {E{E::Validation{app::ValidationIssue::make(app::NavigationField::of(app::NavigationField::Kind::Seed),
                                                    app::kResolvedSeedDiffers)}},
         "Session validation failed: Resolved seed differs from the requested seed."},
        {E{E::RoundSeries{app::RoundSeriesError::of(app::RoundSeriesError::Kind::NoCompletedRound)}},
         "Complete the current round before continuing."},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_error_string(c.error), c.text);
}

// ---- rule effects ----

struct EffectsFixture {
    Shell shell = at(ShellPage::Setup);
    testkit::WepFile weapons = weapon_fields(3);
    EffectsFixture() {
        // Row 0's stock is unlimited (10), every other row's is 3.
        weapons.rows[0][0] = 10;
        auto options = option_bytes();
        // The low byte of word 22, as the words start at byte 7 and have four bytes each.
        options[7 + 4 * 22] = 1;  // stockpiling: the carried stock adds to the scheme's
        // The options get id 1 and the weapons id 2, which the tests below rely on. EXPECT_TRUE is
        // used because an ASSERT macro cannot return from a constructor.
        EXPECT_TRUE(shell.import_options(options));
        EXPECT_TRUE(shell.import_weapons(testkit::wepfile(weapons)));
    }
    SetupEffects effects() const {
        auto r = shell.setup_effects();
        EXPECT_TRUE(std::holds_alternative<SetupEffects>(r));
        // std::get throws on the wrong alternative, so after a failed expectation an empty result
        // is returned and the test can go on.
        return std::holds_alternative<SetupEffects>(r) ? std::get<SetupEffects>(r) : SetupEffects{};
    }
};

// Searches the slot table backwards, from scheme row to GAME slot. A row without a slot also gives
// 0, so the result means something just for rows the table has.
std::uint8_t slot_of_row(std::uint8_t row) {
    for (const auto& s : formats::game_weapon_slots())
        if (s.has_row && s.row == row) return s.slot;
    return 0;
}

TEST(ShellEffects, NotAvailableUntilBothSchemesAndTheDraftsWeapons) {
    Shell s = at(ShellPage::Setup);
    EXPECT_TRUE(std::holds_alternative<NotAvailable>(s.setup_effects()));
    ASSERT_TRUE(s.import_options(option_bytes()));
    EXPECT_TRUE(std::holds_alternative<NotAvailable>(s.setup_effects()));
    ASSERT_TRUE(s.import_weapons(weapon_bytes()));
    EXPECT_TRUE(std::holds_alternative<SetupEffects>(s.setup_effects()));
    // The scheme's bytes are still held. The draft alone has lost its weapons id, and that is
    // enough to make the effects unavailable.
    s.state.draft.weapons.reset();
    EXPECT_TRUE(std::holds_alternative<NotAvailable>(s.setup_effects()));
}

// The fixture's scheme: row 0 unlimited, every other row 3, the two fixed slots unlimited.
formats::StockRow fixture_ammunition() {
    // Starts at zero, so a slot that neither a row nor the two fixed entries name expects no
    // stock.
    formats::StockRow ammunition{};
    // Row 0 has 10 in the scheme and is expected as 255 in the stock; the 3 of the other rows is
    // taken over as it is.
    for (std::uint8_t row = 0; row < 38; ++row) ammunition[slot_of_row(row)] = row == 0 ? 255 : 3;
    ammunition[45] = 255;
    ammunition[46] = 255;
    return ammunition;
}

TEST(ShellEffects, AmmunitionRowAndGameInventories) {
    EffectsFixture f;
    const auto rules = *formats::RuleConfiguration::validate(*f.shell.option_bytes);
    const auto ammunition = fixture_ammunition();
    EXPECT_EQ(ammunition[slot_of_row(0)], 255);
    EXPECT_EQ(ammunition[slot_of_row(1)], 3);
    auto e = f.effects();
    EXPECT_EQ(e.options_id, 1u);
    EXPECT_EQ(e.weapons_id, 2u);
    // Without a GAME import the inventories are all zero, so the effects come from the rules and
    // the ammunition alone.
    EXPECT_EQ(e.effects, formats::SupportedSetupEffects::from_rules(rules, formats::TeamStock{}, ammunition));

    // Fills the stock row of slot 0 with 7s, which must now reach the effects through
    // game_inventories.
    ASSERT_TRUE(f.shell.import_game_choices(game_bytes(1)));
    formats::TeamStock game{};
    game[0].fill(7);
    // The GAME rule byte projects the options anew; the effects read the scheme.
    EXPECT_EQ(f.effects().effects, formats::SupportedSetupEffects::from_rules(rules, game, ammunition));
}

TEST(ShellEffects, CarriedInventoriesOfARoundPlayedWithThisSetup) {
    EffectsFixture f;
    // Pool index 1, Blue, goes to slot 1 and index 0, Red, to slot 3. The draft has just two
    // entries, with the ids 3 and 4, so a team's place in the draft differs from its slot.
    ASSERT_TRUE(f.shell.import_teams(pool_of({"Red", "Blue"}), {-1, 1, -1, 0, -1, -1}));
    ASSERT_TRUE(f.shell.start_match({1, 5, 0}));
    const auto rules = *formats::RuleConfiguration::validate(*f.shell.option_bytes);
    // Taken on the Match page before a round is complete, so nothing is carried yet. The cases at
    // the end return to this value.
    const auto plain = f.effects().effects;

    app::MatchEndRecord end;
    const auto teams = f.shell.state.draft.teams;
    end.health = {{teams[0].team, 0}, {teams[1].team, 0}};
    app::TeamInventory a{teams[0].team, {}}, b{teams[1].team, {}};
    // Different counts for the two teams, so that mixing up their slots would show.
    a.counts.fill(1);
    b.counts.fill(2);
    end.inventory = std::vector{a, b};
    ASSERT_TRUE(
        f.shell.state.finish_match(f.shell.state.session->session, 10, app::RoundOutcome::drawn(), end, std::nullopt));
    // matching_last_round looks at a completed round on the Match and Results pages alone, and
    // finish_match does not move the page.
    f.shell.page = ShellPage::Results;

    // The first team (pool index 1) sits in slot 1, the second in slot 3.
    formats::TeamStock expected{};
    expected[1] = a.counts;
    expected[3] = b.counts;
    EXPECT_EQ(f.effects().effects, formats::SupportedSetupEffects::from_rules(rules, expected, fixture_ammunition()));
    // Makes sure the carried stock changes the effects at all; otherwise the comparisons with
    // plain below would prove nothing.
    EXPECT_NE(f.effects().effects, plain);

    Shell no_pool = f.shell;
    // The round still matches, but the slots cannot be found without the pool. The answer is an
    // error text, not a quiet return to the GAME inventories.
    no_pool.team_pool.reset();
    EXPECT_EQ(std::get<std::string>(no_pool.setup_effects()), "The retained team pool is unavailable.");
    Shell fewer = f.shell;
    // Selects one team while the draft still has two, so the teams cannot be paired with their
    // slots.
    fewer.team_selectors = {-1, 1, -1, -1, -1, -1};
    EXPECT_EQ(std::get<std::string>(fewer.setup_effects()),
              "The retained team slots do not match the completed round.");
    Shell reimported = f.shell;
    // A new team id means a new import, so the kept inventories no longer apply and the plain
    // effects return without an error.
    reimported.state.draft.teams[0].team = app::TeamId{99};  // the round no longer matches
    EXPECT_EQ(std::get<SetupEffects>(reimported.setup_effects()).effects, plain);
    Shell on_setup = f.shell;
    // The completed round is still in the state; the page alone decides that nothing is carried.
    on_setup.page = ShellPage::Setup;
    EXPECT_EQ(std::get<SetupEffects>(on_setup.setup_effects()).effects, plain);
}

}  // namespace
}  // namespace kx::client::shell
