// The modern play page over a shell in the local setup with the sample data
// folder: the Start button's readiness, the revivo and rule steppers with
// their limits, the scheme rows of an unusable scheme, Add team at six
// teams, X on a team card, the status line's fading, the team picker and
// the ready panel's hand-over to the match start.
#include "kx/client/menu/play_page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

#include "menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::menu {
namespace {

// The frame's cue queue holds plain bytes, so expected cues are compared in that form.
constexpr std::uint8_t cue(Cue c) { return static_cast<std::uint8_t>(c); }

// Copies the bytes out, because `parsed` ends with this function.
std::vector<std::uint8_t> default_options() {
    auto parsed = formats::ImportedOptions::frontend_defaults();
    return std::vector<std::uint8_t>(parsed->bytes().begin(), parsed->bytes().end());
}
// Field n is a little-endian 32-bit word at byte 7 + 4n, so field 1 starts at byte 11. The value
// goes in unchecked, which lets tests build schemes with a field out of range.
std::vector<std::uint8_t> options_with(std::size_t field, std::int32_t value) {
    std::vector<std::uint8_t> bytes = default_options();
    base::store_u32le(bytes.data() + 7 + 4 * field, static_cast<std::uint32_t>(value));
    return bytes;
}

// The setup pages' restore, answered as the test says.
class RestoredPages : public frontend::FramePages {
public:
    // The answer becomes an optional that holds a value, so the page sees a restore that has been
    // answered.
    std::optional<std::uint8_t> restore_last_setup(desktop::DesktopShell&) override { return answer; }
    std::uint8_t answer = 1;
};

// The shell holds the setup and `page` runs the frames, so a test changes the shell, draws a frame
// and reads back `last`, `page.cues` and `page.notice`. Cues are cleared at the start of each run,
// but a notice stays until a test resets it.
struct PlayPageRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    testing::MenuRig page;
    MenuFocusState navigation;
    ui::FrameOutput last;

    // A pool of `teams` teams, the first `human` of them human.
    explicit PlayPageRig(std::size_t teams = 7, std::size_t human = 7) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = std::make_shared<RestoredPages>();
        // The checks here are EXPECT, as googletest's ASSERT macros return from the function and
        // can't be used in a constructor. A failed step is therefore reported and the set-up goes
        // on.
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        EXPECT_TRUE(testkit::write_sample_data(dir / "game"));
        auto directory = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits);
        EXPECT_TRUE(directory);
        // Skipped when the folder didn't open, so a failure is reported by the check above instead
        // of dereferencing an empty result.
        if (directory) shell->data_directory = *directory;
        std::vector<testkit::TeamRecordFields> pool;
        for (std::size_t i = 0; i < teams; ++i) {
            testkit::TeamRecordFields t;
            t.team_name = "Team " + std::to_string(i);
            // A zero word makes a human team and 100 a computer one: `PlayPageRig(3, 0)` gives
            // three computer teams.
            t.cpu_word = i < human ? 0 : 100;
            pool.push_back(t);
        }
        EXPECT_TRUE(shell->shell.import_teams(testkit::write_team_pool(pool), team_import::kNoTeams));
        EXPECT_TRUE(shell->shell.import_options(default_options()));
        testkit::WepFile weapons;
        for (auto& row : weapons.rows) row.fill(1);
        EXPECT_TRUE(shell->shell.import_weapons(testkit::wepfile(weapons)));
        EXPECT_TRUE(shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
        // Drops what the imports above may have left in the status line, so a message shown later
        // comes from the test itself.
        shell->setup_notice.clear();
        // Points into this object, so the rig must stay where it was built.
        page.focus.navigation = &navigation;
    }
    // A selector of -1 is an empty slot. The counts are written straight to the options, past the
    // page's limits, so tests can set up mixed ones. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void select(team_import::TeamSelectors slots, std::array<std::uint8_t, 6> counts) {
        ASSERT_TRUE(shell->shell.select_imported_teams(slots));
        shell->match_options.revivo_per_team = counts;
    }
    // One frame of the page, optionally with the activate input or a step
    // on a focused widget.
    void frame(std::optional<ui::Id> focus = std::nullopt, bool activate = false, std::int8_t direction = 0) {
        // Without an argument the focus stays where the last frame put it, which is how tests see
        // the page move it.
        if (focus) page.focus.current = *focus;
        page.activate = activate;
        page.direction = direction;
        last = page.run([&](MenuFrame& f) { menu_play_page(*shell, f, ui::testing::kScreen); });
        // The inputs last one frame; left set, the next plain frame would press or step again.
        page.activate = false;
        page.direction = 0;
        // Frames are a sixtieth of a second apart; tests add to `page.time` to let longer spans
        // pass.
        page.time += 1.0 / 60.0;
    }
    // Compares whole drawn texts, so "12" would not match "12 min".
    bool shows(std::string_view text) const {
        const auto texts = testing::texts_of(last);
        return std::ranges::any_of(texts, [&](const testing::TextShape& t) { return t.text == text; });
    }
    // Looks at the last frame only, because a run clears the cues first.
    bool cued(Cue c) const { return std::ranges::find(page.cues, cue(c)) != page.cues.end(); }
    std::uint8_t panel() const { return shell->menu.play.panel; }
};

ui::Id play_id(std::string_view text) { return ui::Id::from_text(text); }

TEST(PlayStartState, TheReadinessIsWorkedOutInOrder) {
    PlayStartInputs ready;
    ready.team_count = 2;
    ready.data_ready = true;
    ready.match_play = true;
    ready.setup_restored = true;
    ready.option_scheme = true;
    ready.weapon_scheme = true;
    // Changes a copy of the ready inputs, so no case inherits another's changes. Cases that spoil
    // several inputs at once settle which reason wins.
    const auto with = [&](auto change) {
        PlayStartInputs in = ready;
        change(in);
        return play_start_state(in);
    };
    // `expected` reads as: the button leads to Missions, it can be pressed, and the reason when it
    // can't.
    struct Case {
        std::string_view name;
        PlayStart expected;
        PlayStart got;
    };
    const std::vector<Case> cases{
        {"ready", {false, true, ""}, play_start_state(ready)},
        {"zero teams", {false, false, std::string(kAddOneOrTwoTeams)}, with([](auto& in) { in.team_count = 0; })},
        {"one computer team", {false, false, std::string(kAddOneOrTwoTeams)}, with([](auto& in) {
             // `single_human` is left alone here; with the same count of one, setting it turns the
             // refusal into Missions.
             in.team_count = 1;
         })},
        {"seven teams", {false, false, std::string(kAddOneOrTwoTeams)}, with([](auto& in) { in.team_count = 7; })},
        {"one human team", {true, true, ""}, with([](auto& in) {
             in.team_count = 1;
             in.single_human = true;
             in.match_play = false;  // Missions need no match play
             in.setup_restored = false;
         })},
        {"one human team while a job runs", {true, false, std::string(kFinishLoadingMissions)}, with([](auto& in) {
             in.team_count = 1;
             in.single_human = true;
             in.job_running = true;
         })},
        {"one human team with a match held", {true, false, std::string(kFinishLoadingMissions)}, with([](auto& in) {
             in.team_count = 1;
             in.single_human = true;
             in.match_held = true;
         })},
        // The kelbo refusal comes before the missing match play, which
        // comes before the data.
        {"kelbo counts", {false, false, "counts"}, with([](auto& in) {
             // The error's own text becomes the reason, ahead of the two other faults set with it.
             in.kelbo_error = "counts";
             in.match_play = false;
             in.data_ready = false;
         })},
        {"no match play", {false, false, std::string(kNoMatchPlay)}, with([](auto& in) {
             in.match_play = false;
             in.data_ready = false;
         })},
        {"data not ready", {false, false, std::string(kFinishPreparing)}, with([](auto& in) {
             in.data_ready = false;
         })},
        {"job running", {false, false, std::string(kFinishPreparing)}, with([](auto& in) { in.job_running = true; })},
        {"setup not restored", {false, false, std::string(kFinishPreparing)}, with([](auto& in) {
             in.setup_restored = false;
         })},
        // Without its schemes the battle is not offered; a scheme still
        // loading is a data job and says so first. Missions need none.
        {"no option scheme", {false, false, std::string(kSelectOptionScheme)}, with([](auto& in) {
             // Both schemes are missing, and the option scheme is the one named first.
             in.option_scheme = false;
             in.weapon_scheme = false;
         })},
        {"no weapon scheme", {false, false, std::string(kSelectWeaponScheme)}, with([](auto& in) {
             in.weapon_scheme = false;
         })},
        {"a scheme loading", {false, false, std::string(kFinishPreparing)}, with([](auto& in) {
             // The weapon scheme is missing as well, yet the running job gives the reason.
             in.weapon_scheme = false;
             in.job_running = true;
         })},
        {"one human team without schemes", {true, true, ""}, with([](auto& in) {
             in.team_count = 1;
             in.single_human = true;
             in.option_scheme = in.weapon_scheme = false;
         })},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(PlayKelboRow, StepsStayWithinTheLimitForTheTeamCount) {
    using Counts = std::array<std::uint8_t, 6>;
    struct Case {
        std::string_view name;
        Counts counts;
        std::size_t teams;
        std::int32_t step;
        // Empty means the step is refused, which the page answers with the refusing cue.
        std::optional<Counts> after;
    };
    // The new count is the first team's plus the step, held between 1 and the limit, and given to
    // each team in play. Four teams at 6 step down to 5, which their limit cuts to 4. With {1, 4}
    // the step stays at 1 but still evens out the second team, so it is a change; {1, 1, 1, 1, 1}
    // would stay the same and is refused.
    const std::vector<Case> cases{
        {"three teams at their limit", {6, 6, 6, 0, 0, 0}, 3, 1, std::nullopt},
        {"four teams above their limit step down to it", {6, 6, 6, 6, 0, 0}, 4, -1, Counts{4, 4, 4, 4, 0, 0}},
        {"mixed counts step from the first team's", {3, 4, 3, 0, 0, 0}, 3, 1, Counts{4, 4, 4, 0, 0, 0}},
        {"mixed counts at the floor", {1, 4, 0, 0, 0, 0}, 2, -1, Counts{1, 1, 0, 0, 0, 0}},
        {"two teams at eight", {8, 8, 0, 0, 0, 0}, 2, 1, std::nullopt},
        {"one at the floor", {1, 1, 1, 1, 1, 0}, 5, -1, std::nullopt},
        {"five teams stop at three", {2, 2, 2, 2, 2, 0}, 5, 1, Counts{3, 3, 3, 3, 3, 0}},
        {"no team counts as two", {0, 0, 0, 0, 0, 0}, 0, 1, Counts{1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(stepped_kelbo_counts(c.counts, c.teams, c.step), c.after) << c.name;
    const Counts mixed{3, 4, 3, 0, 0, 0};
    // Only the first `teams` counts are compared: 3, 4, 3 share no value, the first alone gives 3,
    // and no teams give none.
    EXPECT_FALSE(common_kelbo_count(mixed, 3));
    EXPECT_EQ(common_kelbo_count(mixed, 1), 3);
    EXPECT_FALSE(common_kelbo_count(mixed, 0));
}

TEST(PlayRuleRows, SchemeValuesNeedAValidOriginalScheme) {
    const auto values = play_rule_values(options_with(1, 45));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->turn_time, 45);
    std::vector<std::uint8_t> short_scheme = default_options();
    // 131 bytes is the shortest length accepted here; the first case below takes one more off and
    // is refused.
    short_scheme.resize(131);
    EXPECT_TRUE(play_rule_values(short_scheme));
    std::vector<std::uint8_t> wrong_magic = default_options();
    wrong_magic[0] = 'X';
    struct Case {
        std::string_view name;
        std::vector<std::uint8_t> bytes;
    };
    // One bad part makes the whole scheme unusable, even a field other than the turn time that was
    // read above.
    const std::vector<Case> unusable{
        {"130 bytes", std::vector<std::uint8_t>(short_scheme.begin(), short_scheme.end() - 1)},
        {"turn time out of range", options_with(1, 91)},
        {"another field out of range", options_with(9, 0)},
        {"wrong magic", wrong_magic},
        {"empty", {}},
    };
    for (const Case& c : unusable) EXPECT_FALSE(play_rule_values(c.bytes)) << c.name;

    // The arguments are value, step, lowest and highest. 90 + 1 passes 90 and is refused, not held
    // at the end. The check is for an empty optional, so a returned 0 would fail it too.
    EXPECT_FALSE(stepped_rule_value(90, 1, 15, 90));
    EXPECT_FALSE(stepped_rule_value(0, -1, 0, 30));
    EXPECT_EQ(stepped_rule_value(15, 1, 15, 90), 16);
}

TEST(PlayPage, RuleSteppersWriteTheSchemeAndRefuseAtTheirEnds) {
    PlayPageRig r;
    r.select({0, 1, -1, -1, -1, -1}, {4, 4, 0, 0, 0, 0});
    // Turn time starts at 90, its highest value, so the step up must fail and the step down must
    // give 89.
    ASSERT_TRUE(r.shell->shell.import_options(options_with(1, 90)));
    // The row ids carry the scheme's field number: 1 for the turn time, 0 for the round time.
    const ui::Id turn = ui::Id::with_number("menu-play-option", 1);
    const ui::Id round = ui::Id::with_number("menu-play-option", 0);
    // A copy of all the bytes, so the check after the refused step would also catch a write to
    // some other field.
    const std::vector<std::uint8_t> before = *r.shell->shell.option_bytes;
    r.frame(turn, false, 1);
    // Compares the whole queue: the refusal is the frame's only cue, with no step cue beside it.
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    EXPECT_EQ(*r.shell->shell.option_bytes, before);
    r.frame(turn, false, -1);
    EXPECT_EQ(base::load_u32le(r.shell->shell.option_bytes->data() + 7 + 4), 89u);
    EXPECT_TRUE(r.cued(Cue::Step));

    ASSERT_TRUE(r.shell->shell.import_options(options_with(0, 0)));
    r.frame(round, false, -1);
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    // Read as unsigned, so a step below zero that got through would show as 4294967295.
    EXPECT_EQ(base::load_u32le(r.shell->shell.option_bytes->data() + 7), 0u);

    // The revivo row through the page: three teams at six refuse a step up.
    r.select({0, 1, 2, -1, -1, -1}, {6, 6, 6, 0, 0, 0});
    r.frame(play_id("menu-play-revivo"), false, 1);
    // Three teams may have six each, so a seventh is refused and the counts stay; the step down
    // then takes all three to five together.
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (std::array<std::uint8_t, 6>{6, 6, 6, 0, 0, 0}));
    r.frame(play_id("menu-play-revivo"), false, -1);
    EXPECT_EQ(r.shell->match_options.revivo_per_team, (std::array<std::uint8_t, 6>{5, 5, 5, 0, 0, 0}));

    // Wins needed stops at nine.
    r.shell->frontend.setup.victories_required = 9;
    // Nine is kept and the refusal sounds, as on the rows above, though this value lives in the
    // frontend's setup and not in the scheme.
    r.frame(play_id("menu-play-wins"), false, 1);
    EXPECT_EQ(r.shell->frontend.setup.victories_required, 9);
    EXPECT_TRUE(r.cued(Cue::Refuse));
}

TEST(PlayPage, AnUnusableSchemeShowsDashesAndItsRowsExplain) {
    PlayPageRig r;
    // Counts of 3 and 4 have no common value, so the revivo row shows "Mixed".
    r.select({0, 1, -1, -1, -1, -1}, {3, 4, 0, 0, 0, 0});
    std::vector<std::uint8_t> short_scheme = options_with(0, 12);
    short_scheme.resize(131);
    ASSERT_TRUE(r.shell->shell.import_options(short_scheme));
    r.frame();
    EXPECT_TRUE(r.shows("12 min"));  // a 131-byte scheme is an original one
    EXPECT_TRUE(r.shows("Mixed"));

    // A scheme the original rules refuse (the shell holds it as imported).
    r.shell->shell.option_bytes = options_with(1, 91);
    const std::vector<std::uint8_t> before = *r.shell->shell.option_bytes;
    // Field 28 is sound in this scheme; its row refuses because field 1 holds 91. A press gives
    // the explanation as a notice.
    r.frame(ui::Id::with_number("menu-play-option", 28), true);
    EXPECT_FALSE(r.shows("12 min"));
    EXPECT_TRUE(r.shows("—"));
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "No option scheme");
    EXPECT_EQ(r.page.notice->detail, "Choose an option scheme first.");
    EXPECT_TRUE(r.cued(Cue::Refuse));
    // A step on the row must leave the bytes alone too, not just a press.
    r.frame(ui::Id::with_number("menu-play-option", 28), false, 1);
    EXPECT_EQ(*r.shell->shell.option_bytes, before);
}

TEST(PlayPage, SixTeamsDisableAddTeamAndItsPressExplains) {
    PlayPageRig r;
    r.select({0, 1, 2, 3, 4, 5}, {3, 3, 3, 3, 3, 3});
    // All six slots are taken, so the press must leave the picker closed and say why.
    r.frame(play_id("menu-play-add-team"), true);
    EXPECT_EQ(r.panel(), kPlayPanelNone);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Six teams max");
    EXPECT_EQ(r.page.notice->detail, "Remove a team first");
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{cue(Cue::Refuse)});
    EXPECT_TRUE(r.shows("6 / 6"));
}

// A setup that holds no option scheme: the frame that starts its load
// already draws Add team disabled, so a press on the button as drawn is
// never refused by the load it showed no sign of.
TEST(PlayPage, TheFrameThatStartsASchemeLoadDrawsAddTeamDisabled) {
    PlayPageRig r;
    // Turned on before the frame is drawn, as the button's disabled state is read from that
    // frame's accessibility nodes.
    r.page.h.ctx.set_accessibility_active(true);
    r.shell->shell.option_bytes.reset();
    r.frame();
    // The worker being busy shows that this one frame started the load. Without it, the disabled
    // button below would prove nothing about loading.
    ASSERT_FALSE(r.shell->source_worker.idle()) << r.shell->setup_notice;
    ASSERT_TRUE(r.last.accessibility_update);
    const ui::AccessNode* add = r.last.accessibility_update->find(play_id("menu-play-add-team"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->disabled);
}

TEST(PlayPage, StartExplainsWhatIsMissingAndOneHumanTeamOpensMissions) {
    PlayPageRig r;
    // No teams are selected yet, so the number of teams is the first thing missing.
    r.frame(play_id("menu-play-start"), true);  // no team yet
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Not ready yet");
    EXPECT_EQ(r.page.notice->detail, kAddOneOrTwoTeams);
    EXPECT_TRUE(r.cued(Cue::Refuse));
    EXPECT_TRUE(r.shows("Start battle"));
    EXPECT_EQ(r.panel(), kPlayPanelNone);

    // Two teams but no weapon scheme: the battle the preparation would refuse
    // is not offered.
    r.select({0, 1, -1, -1, -1, -1}, {4, 4, 0, 0, 0, 0});
    r.shell->shell.weapon_scheme.reset();
    // Swaps in a name the folder doesn't hold and keeps the real one for later. With the real name
    // the page would start loading the scheme, and the reason would be the preparation instead of
    // the missing scheme.
    const std::string named = std::exchange(r.shell->file_names.weapon_scheme, "Weapons/None such.wep");
    // A run doesn't clear the notice, so an old one could pass for this frame's answer.
    r.page.notice.reset();
    r.frame(play_id("menu-play-start"), true);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->detail, kSelectWeaponScheme);
    EXPECT_EQ(r.panel(), kPlayPanelNone);
    // A scheme the card names and the folder holds is loaded before the
    // page is drawn: Start meanwhile waits for the load.
    r.shell->file_names.weapon_scheme = named;
    r.page.notice.reset();
    // The load starts within this frame and ahead of the button, so the press already meets a
    // running job.
    r.frame(play_id("menu-play-start"), true);
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->detail, kFinishPreparing);
    ui::Context ctx;
    // The frame above only started the load. The job has to finish and be polled before the shell
    // can be expected to hold the scheme.
    desktop::testing::wait_for_job(*r.shell, ctx);
    r.shell->poll_data_jobs(ctx);
    EXPECT_TRUE(r.shell->shell.weapon_scheme) << r.shell->setup_notice;

    // The rig's default pool is all human, so one selected team is a single human one and the
    // button's text changes.
    r.select({0, -1, -1, -1, -1, -1}, {4, 4, 0, 0, 0, 0});
    r.frame();
    EXPECT_TRUE(r.shows("Missions"));
    // X with the card focused takes the team out, and the focus goes to Add team.
    r.navigation.actions[kActionX] = 1;
    r.frame(ui::Id::with_number("menu-play-team", 0));
    EXPECT_EQ(r.shell->shell.team_selectors, (team_import::TeamSelectors{-1, -1, -1, -1, -1, -1}));
    // The card that had the focus is gone with its team, so the focus needs a new home.
    EXPECT_EQ(r.page.focus.current, play_id("menu-play-add-team"));
    EXPECT_TRUE(r.cued(Cue::Back));
}

TEST(PlayPage, AnOldStatusMessageFadesAfterEightSeconds) {
    PlayPageRig r;
    r.shell->setup_notice = "Teams imported.";
    r.frame();
    EXPECT_TRUE(r.shows("Teams imported."));
    // The message was first drawn at time 0. This frame is at about 7.02 s, inside the eight
    // seconds, and the one after the next jump at about 8.53 s, past them.
    r.page.time += 7.0;
    r.frame();
    EXPECT_TRUE(r.shows("Teams imported."));
    r.page.time += 1.5;
    r.frame();
    EXPECT_FALSE(r.shows("Teams imported."));
}

TEST(PlayPage, ThePickerAddsATeamAndTheReadyPanelStartsTheBattle) {
    // Computer teams only: one of them can't start anything, and the second added below makes a
    // battle, not Missions.
    PlayPageRig r(3, 0);
    r.select({0, -1, -1, -1, -1, -1}, {4, 4, 0, 0, 0, 0});
    r.frame(play_id("menu-play-add-team"), true);
    EXPECT_EQ(r.panel(), kPlayPanelPicker);
    EXPECT_TRUE(r.cued(Cue::Quit));
    r.frame();
    EXPECT_TRUE(r.shows("Team 1"));  // not in the setup: listed
    // The picker's first row is the first team not in the setup.
    r.frame(ui::Id::with_number("menu-play-pick", 0), true);
    EXPECT_EQ(r.panel(), kPlayPanelNone);
    EXPECT_TRUE(r.cued(Cue::Join));
    // Row 0 is team 1, because team 0 is already in the setup. It takes the first free slot, and
    // the focus moves to its new card.
    EXPECT_EQ(r.shell->shell.team_selectors[1], 1);
    EXPECT_EQ(r.page.focus.current, ui::Id::with_number("menu-play-team", 1));

    // Start opens the ready panel on its Start battle button; Back closes it
    // and gives the focus back to Start.
    r.frame(play_id("menu-play-start"), true);
    // Prints the notice on failure, which holds the page's reason for not opening the panel.
    ASSERT_EQ(r.panel(), kPlayPanelReady) << (r.page.notice ? r.page.notice->detail : "");
    EXPECT_EQ(r.page.focus.current, play_id("menu-play-ready-go"));
    r.frame();
    EXPECT_TRUE(r.shows("Team 0 vs Team 1"));
    // Two teams with four each: 2 × 4 = 8.
    EXPECT_TRUE(r.shows("8 total · 4 per team"));
    r.frame(play_id("menu-play-ready-back"), true);
    EXPECT_EQ(r.panel(), kPlayPanelNone);
    EXPECT_EQ(r.page.focus.current, play_id("menu-play-start"));

    // Start battle hands the setup over: the match start was asked for.
    r.frame(play_id("menu-play-start"), true);
    r.frame();
    r.frame(play_id("menu-play-ready-go"), true);
    EXPECT_EQ(r.panel(), kPlayPanelNone);
    EXPECT_TRUE(r.cued(Cue::Launch));
    // The start may still be preparing or already have a match, or it may be refused with a
    // notice. The test takes each of these, as it checks the hand-over and not the match.
    const bool started = r.shell->match_preparation.has_value() || r.shell->active_match.has_value();
    const bool refused = r.page.notice && r.page.notice->title == "Can't start the battle";
    EXPECT_TRUE(started || refused);
    // Ties the two together: the start notice is empty exactly when a start is under way, so a
    // refusal must leave its reason there.
    EXPECT_EQ(r.shell->frontend.setup.start_notice.empty(), started);
}

}  // namespace
}  // namespace kx::client::menu
