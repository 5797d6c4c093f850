// The missions model: the descriptor word checks and the projected option
// file, the mission's local setup built on a copy of the shell, the mission
// seed, the judgement of a finished round and the unlock and tier rules.
#include "kx/client/missions/missions_model.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::missions {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::array<std::uint32_t, kOverrideWords>;

// Valid words: round 10 min, turn 45 s, 4 mines, ...
constexpr Words kWords = {10, 45, 4, 1, 0, 1, 2, 3, 100, 80, 1, 1, 50, 0, 16, 1};

// Takes a copy of kWords and changes one word, so a case differs from the valid set in one place
// and a refusal can only come from that word. The index is not checked, so it must stay below
// kOverrideWords.
Words with(std::size_t word, std::uint32_t value) {
    Words w = kWords;
    w[word] = value;
    return w;
}

// Folds both outcomes into one string, so one table can hold accepted and refused words side by
// side.
std::string check_text(const Words& w) {
    auto r = MissionOverrides::checked(w);
    return r ? "checked" : r.error();
}

// Field n starts at byte 7 + 4n, little-endian. Field 31 covers bytes 131 to 134, so it exists
// only in the 135-byte file. The read has no bounds check: the caller must know that the file is
// long enough.
std::int32_t field(const Bytes& options, std::size_t n) {
    return static_cast<std::int32_t>(base::load_u32le(options.data() + 7 + 4 * n));
}

// Builds the file from each range's own default, so it follows the rule table when that changes.
// Without `extended` the last word is dropped, which gives 131 bytes instead of 135.
Bytes default_options(bool extended = true) {
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    if (!extended) words.pop_back();
    return testkit::optfile(words);
}

TEST(MissionOverrides, WordsAreCheckedInTheirOrder) {
    // The texts are compared whole, so rewording a message means changing it here too. Words 1 and
    // 14 share one message, while words 3 and 15 are named singly.
    const std::pair<Words, std::string> cases[] = {
        {kWords, "checked"},
        {with(3, 2), "Mission descriptor word3 needs a checked 0/1 profile."},
        {with(15, 2), "Mission descriptor word15 needs a checked 0/1 profile."},
        {with(6, 0), "Mission descriptor word6 needs one through eight revivo."},
        {with(7, 9), "Mission descriptor word7 needs one through eight revivo."},
        {with(9, 201), "Mission descriptor word9 has unsupported initial health."},
        {with(1, 14), "Mission descriptor has an unsupported timer, hazard or crate profile."},
        {with(14, 33), "Mission descriptor has an unsupported timer, hazard or crate profile."},
        {with(0, 30), "checked"},
    };
    for (const auto& [words, expected] : cases) EXPECT_EQ(check_text(words), expected);
    // The first failing check is the one reported.
    Words both = with(6, 0);
    // Word 6 is already 0, which is refused on its own. A 7 in word 4 changes the message to word
    // 4's, so the 0/1 check comes before the revivo check.
    both[4] = 7;
    EXPECT_EQ(check_text(both), "Mission descriptor word4 needs a checked 0/1 profile.");
}

TEST(MissionOverrides, ProjectedOptionsTakeTheOverriddenFields) {
    const MissionOverrides o = MissionOverrides::checked(kWords).value();
    auto projected = o.projected_options(default_options());
    ASSERT_TRUE(projected) << projected.error();
    // 7 header bytes and 32 words of 4 bytes make 135.
    ASSERT_EQ(projected->size(), 135u);
    EXPECT_EQ(field(*projected, 0), 10);
    EXPECT_EQ(field(*projected, 1), 45);
    // Word and field numbers differ from here on. The values 4, 50 and 16 each occur once in
    // kWords, at words 2, 12 and 14, and are expected in fields 4, 23 and 15.
    EXPECT_EQ(field(*projected, 4), 4);
    EXPECT_EQ(field(*projected, 19), 2);  // word 3 of 1 is written as 2
    EXPECT_EQ(field(*projected, 23), 50);
    EXPECT_EQ(field(*projected, 15), 16);
    EXPECT_EQ(field(*projected, 2), formats::kOptionWordRanges[2].default_value);  // not overridden

    // The other half of the word 3 rule: 0 stays 0, while 1 became 2 above.
    const auto zero = MissionOverrides::checked(with(3, 0)).value().projected_options(default_options());
    EXPECT_EQ(field(*zero, 19), 0);
    // A 131-byte file grows to 135; field 31 then comes from word 15 alone.
    const auto short_file = o.projected_options(default_options(false));
    ASSERT_TRUE(short_file) << short_file.error();
    EXPECT_EQ(field(*short_file, 31), 1);

    Bytes odd = default_options();
    // 132 bytes is neither of the two accepted sizes. The expected text is taken from the
    // validator itself, so this checks that the projection hands that error on unchanged.
    odd.resize(132);
    EXPECT_EQ(o.projected_options(odd).error(), to_string(formats::RuleConfiguration::validate(odd).error()));
    // A field the overrides leave alone is still checked in the new file.
    Bytes wide = default_options();
    // Projection does not write field 2, so the 9 survives into the new file and is refused there
    // with the validator's own text.
    base::store_u32le(wide.data() + 7 + 4 * 2, 9);  // field 2 allows 0 to 5
    EXPECT_EQ(o.projected_options(wide).error(), to_string(formats::RuleConfiguration::validate(wide).error()));
}

TEST(MissionSeed, FollowsTheFormula) {
    EXPECT_EQ(mission_seed(1), 4171510507u);
    // One mission further adds 14,627,238. Counting 22 such steps from mission 1 gives the
    // 4,493,309,743 used below for mission 23, and 44 steps give mission 45's sum.
    EXPECT_EQ(mission_seed(2), 4186137745u);
    // From mission 10 on the sum passes 2^32 and wraps.
    EXPECT_EQ(mission_seed(23), 198342447u);   // 4,493,309,743 − 2^32
    EXPECT_EQ(mission_seed(45), 520141683u);   // 4,815,108,979 − 2^32
}

// A bundle that prepares without an error as it stands. Tests spoil one part of it, or vary the
// computer teams' words, to reach a given refusal.
struct SetupRig {
    MissionBundle bundle;
    shell::Shell shell;
    Bytes human = testkit::write_team_record({"Player 1", "Default", {"A", "B", "C", "D", "E", "F", "G", "H"}, 0, 0});

    explicit SetupRig(std::vector<std::uint32_t> cpu_words = {3}) {
        std::vector<testkit::TeamRecordFields> pool;
        // One pool record per entry of cpu_words, named "Computer 1", "Computer 2" and so on, so
        // the vector's length sets the number of computer teams.
        for (std::size_t i = 0; i < cpu_words.size(); ++i) {
            testkit::TeamRecordFields t;
            t.team_name = "Computer " + std::to_string(i + 1);
            t.cpu_word = cpu_words[i];
            pool.push_back(t);
        }
        bundle.team_pool = testkit::write_team_pool(pool);
        bundle.options = default_options();
        testkit::WepFile weapons;
        for (auto& row : weapons.rows) row.fill(1);
        bundle.weapons = testkit::wepfile(weapons);
        bundle.overrides = MissionOverrides::checked(kWords).value();
        // Mission 2 fixes the seed: the setup test expects mission_seed(2), 4186137745, as the
        // shell's seed text.
        bundle.mission = MissionId::make(2).value();
    }
};

TEST(MissionSetup, BuiltOnACopyOfTheShellWithTheHumanAndTheFirstComputerTeam) {
    // Three computer teams are offered so that the size check means something: two records of 412
    // bytes make 824, while taking the whole pool would give 1648.
    SetupRig r({3, 4, 5});
    auto setup = r.bundle.prepare_setup_from(r.shell, r.human);
    ASSERT_TRUE(setup) << setup.error();
    EXPECT_EQ(r.shell.page, shell::ShellPage::Home);  // the caller's shell is untouched
    const shell::Shell& s = setup->shell;
    EXPECT_EQ(s.page, shell::ShellPage::Setup);
    ASSERT_TRUE(s.team_pool);
    EXPECT_EQ(s.team_pool->size(), 824u);  // the human team, then only the first pool record
    EXPECT_TRUE(std::equal(r.human.begin(), r.human.end(), s.team_pool->begin()));
    EXPECT_EQ(s.state.draft.teams.size(), 2u);
    EXPECT_EQ(setup->human_team, s.state.draft.teams[0].team.value);
    EXPECT_EQ(s.seed_text, "4186137745");
    ASSERT_TRUE(s.option_bytes);
    // 45 is word 1 of the overrides, so the copy holds the projected options and not the bundle's
    // plain defaults.
    EXPECT_EQ(field(*s.option_bytes, 1), 45);
    EXPECT_EQ(setup->mission, 2);
    // The 2 and 3 are words 6 and 7 of kWords.
    EXPECT_EQ(setup->human_revivo, 2);
    EXPECT_EQ(setup->cpu_revivo, 3);
    EXPECT_TRUE(setup->player_first);
    EXPECT_EQ(setup->constants, (std::array<std::uint8_t, 2>{100, 3}));

    // From the local menu, from setup and from Results the copy reaches setup too.
    for (const auto page : {shell::ShellPage::LocalPlay, shell::ShellPage::Setup}) {
        shell::Shell at;
        // enter(0) leads to the local menu, and hotseat() goes on from there to setup, so the two
        // calls must keep this order.
        ASSERT_TRUE(at.enter(0));
        if (page == shell::ShellPage::Setup) {
            ASSERT_TRUE(at.hotseat());
        }
        auto again = r.bundle.prepare_setup_from(at, r.human);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->shell.page, shell::ShellPage::Setup);
    }
    shell::Shell resources;
    ASSERT_TRUE(resources.enter(2));
    EXPECT_EQ(r.bundle.prepare_setup_from(resources, r.human).error(),
              "Return to the mission menu or Results before starting a mission.");
}

TEST(MissionSetup, RefusalsInTheirOrder) {
    SetupRig r;
    Bytes cpu_human = r.human;
    // Byte 384 of a team record tells a human team from a computer one: 0 is human, and the 2
    // turns this valid record into a computer team.
    cpu_human[384] = 2;
    EXPECT_EQ(r.bundle.prepare_setup_from(r.shell, cpu_human).error(),
              "Choose a human team before starting a mission.");
    // Word 0 would make the opponent a human team and 200 is outside the supported profiles, while
    // 3 is accepted above. Both refusals share one text.
    for (const std::uint32_t skill : {0u, 200u}) {
        SetupRig bad({skill});
        EXPECT_EQ(bad.bundle.prepare_setup_from(bad.shell, bad.human).error(),
                  "This mission computer-team profile is not supported. Your previous selection is retained.");
    }
    SetupRig empty;
    // With no records left, the request for the first one fails, and the text gives both the index
    // and the stored count.
    empty.bundle.team_pool.clear();
    EXPECT_EQ(empty.bundle.prepare_setup_from(empty.shell, empty.human).error(),
              "Team record index 0 is outside 0 stored records.");
}

// A finished round of the attempt's session: the human team (identity 5)
// against identity 6, won by `winner` (none: a draw).
app::CompletedRound round(std::optional<std::uint64_t> winner, std::uint64_t ticks = 900) {
    app::CompletedRound r;
    r.session = app::SessionId{3};
    r.setup.teams = {{std::nullopt, app::TeamId{5}}, {std::nullopt, app::TeamId{6}}};
    r.outcome = winner ? app::RoundOutcome::won_by(app::TeamId{*winner}) : app::RoundOutcome::drawn();
    // Set but empty lists count as an observed result. An unset outcome_health is refused, as
    // RefusalsAndLosses shows by resetting it.
    r.health = std::vector<app::TeamValue>{};
    r.outcome_health = std::vector<app::TeamValue>{};
    r.ticks = ticks;
    return r;
}

// Session 3 and team 5 match what round() builds, so the two fit together unless a test changes
// one of them. The 0xAB fill makes the bundle's bytes easy to find in the receipt.
MissionAttempt attempt(std::uint8_t mission) {
    MissionAttempt a;
    a.bundle.fill(0xAB);
    a.human_team = 5;
    a.session = app::SessionId{3};
    a.mission = mission;
    return a;
}

TEST(MissionAttempt, AWinGrantsOneStepWithItsReceiptAndIsJudgedOnce) {
    // Mission 44 is the last one with a successor, so the next step, mission 45, reaches the wrap.
    MissionAttempt a = attempt(44);
    const MissionProgress fresh;
    const Observation won = a.observe(round(5), fresh);
    ASSERT_TRUE(std::holds_alternative<MissionWon>(won));
    const ProgressUpdate& u = std::get<MissionWon>(won).update;
    EXPECT_EQ(u.before, fresh);
    // Mission m owns bit m − 1, so mission 44 sets bit 43.
    EXPECT_EQ(u.after.unlocked, std::uint64_t{1} << 43);
    EXPECT_EQ(u.after.generation, 1u);
    EXPECT_EQ(u.after.next_mission.number(), 45);
    EXPECT_TRUE(u.has_next);
    ASSERT_TRUE(u.after.receipt);
    EXPECT_EQ(u.after.receipt->mission.number(), 44);
    // The receipt is 48 bytes: 32 of the bundle's 0xAB, then the session 3 at byte 32 and the 900
    // ticks at byte 40, both as little-endian 64-bit numbers.
    Bytes receipt(48, 0xAB);
    base::store_u64le(receipt.data() + 32, 3);
    base::store_u64le(receipt.data() + 40, 900);
    EXPECT_EQ(Bytes(u.after.receipt->body.begin(), u.after.receipt->body.end()), receipt);
    // Seeing the same result again changes nothing, so a finished round can be offered repeatedly
    // without a second grant. One tick more makes it a different result, which is refused.
    EXPECT_EQ(a.observe(round(5), fresh), Observation{NoChange{}});
    EXPECT_EQ(std::get<std::string>(a.observe(round(5, 901), fresh)),
              "The mission attempt already retained another result.");

    MissionAttempt last = attempt(45);
    const auto wrapped = std::get<MissionWon>(last.observe(round(5), u.after)).update;
    // After mission 45 the next mission wraps to 1, and has_next is what tells this wrap from a
    // real successor.
    EXPECT_EQ(wrapped.after.next_mission.number(), 1);
    EXPECT_FALSE(wrapped.has_next);
    // Winning a completed mission again only raises the generation.
    MissionAttempt again = attempt(44);
    const auto repeat = std::get<MissionWon>(again.observe(round(5), wrapped.after)).update;
    EXPECT_EQ(repeat.after.unlocked, wrapped.after.unlocked);
    // The progress passes through three wins: generation 1 after mission 44, 2 after mission 45
    // and 3 after the repeat, whose bit 43 was already set.
    EXPECT_EQ(repeat.after.generation, 3u);
}

TEST(MissionAttempt, RefusalsAndLosses) {
    // One attempt goes through three refusals and then a loss. This works only because a refusal
    // retains nothing: otherwise the loss would be answered as another result.
    MissionAttempt a = attempt(4);
    app::CompletedRound other = round(5);
    other.session = app::SessionId{4};
    EXPECT_EQ(std::get<std::string>(a.observe(other, {})),
              "The terminal result belongs to a different mission attempt.");
    app::CompletedRound unobserved = round(5);
    unobserved.outcome_health.reset();
    EXPECT_EQ(std::get<std::string>(a.observe(unobserved, {})),
              "The mission result lacks its actual selected-team/health observation.");
    MissionProgress exhausted;
    // A win must raise the generation by one, and from the largest value that would wrap to 0, so
    // the win is refused and the old progress kept.
    exhausted.generation = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(std::get<std::string>(a.observe(round(5), exhausted)),
              "Mission progress generation is exhausted; previous progress retained.");
    EXPECT_EQ(a.observe(round(6), {}), Observation{MissionNotCompleted{4}});
    // A draw counts as not completed, like a loss. It needs a new attempt, because `a` has now
    // retained the loss to team 6.
    EXPECT_EQ(attempt(4).observe(round(std::nullopt), {}), Observation{MissionNotCompleted{4}});
}

TEST(MissionProgressRules, UnlockingAndTiers) {
    MissionProgress p;
    p.unlocked = 0b11;
    p.generation = 2;
    p.next_mission = MissionId::make(3).value();
    // Missions 1 and 2 are won, 3 is the next mission, and 16 and 31 open their tiers. 4, 17 and
    // 45 fit none of these. The int cast prints a number where a uint8_t would print a character.
    for (const std::uint8_t m : {1, 2, 3, 16, 31}) EXPECT_TRUE(mission_playable(p, m)) << int(m);
    for (const std::uint8_t m : {4, 17, 45}) EXPECT_FALSE(mission_playable(p, m)) << int(m);
    EXPECT_EQ(locked_mission_text(4), "Win Mission 3 to unlock it");
    // A tier holds 15 missions: 1 to 15 are tier 0, 16 to 30 tier 1, and 31 to 45 tier 2.
    EXPECT_EQ(mission_tier(15), 0);
    EXPECT_EQ(mission_tier(16), 1);
    EXPECT_EQ(tier_first_mission(2), 31);
    p.unlocked |= std::uint64_t{1} << 30;  // mission 31
    EXPECT_EQ(completed_missions(p), 3);
    // The three wins split by tier: bits 0 and 1 fall in tier 0 and bit 30, mission 31, in tier 2.
    EXPECT_EQ(completed_in_tier(p, 0), 2);
    EXPECT_EQ(completed_in_tier(p, 2), 1);
}

}  // namespace
}  // namespace kx::client::missions
