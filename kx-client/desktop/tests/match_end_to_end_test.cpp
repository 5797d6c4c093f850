// End to end without a window: from the sample data folder to a finished
// match of two computer teams, through discovery, terrain generation, the
// Shell's setup and its check, the preparation worker and `tick_match`, with
// nothing between the steps but what the desktop hands from one to the next.
//
// The digest compared tick by tick is a test helper over the engine state's
// own bytes (match_digest.hpp); at the last tick the canonical stream's state
// digest is compared as well. Each
// case writes its digests, every 50th tick and the final one, to the log and
// to "match-digests/<case>.txt" in the build folder; the test build and the
// optimised build must write the same files (scripts/compare-match-digests,
// run by scripts/test after both suites, bisects a difference to its tick).
// KX_MATCH_DIGEST_TICKS="first:last" adds every tick of that window.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"

#include "end_to_end_match.hpp"

namespace kx::client::end_to_end {
namespace {

DigestWindow window_from_environment() {
    DigestWindow window;
    const char* text = std::getenv("KX_MATCH_DIGEST_TICKS");
    if (text == nullptr) return window;
    unsigned long long first = 0, last = 0;
    if (std::sscanf(text, "%llu:%llu", &first, &last) == 2) window = {first, last};
    return window;
}

std::filesystem::path digest_folder() {
    if (const char* folder = std::getenv("KX_MATCH_DIGEST_FOLDER")) return folder;
    return KX_MATCH_DIGEST_FOLDER;
}

// "<tick> <digest>" lines, the final one as "final <ticks> <digest>", then
// the canonical stream's state digest at the last tick as "canonical
// <ticks> <digest>".
void write_digests(const MatchCase& c, const MatchRun& run) {
    std::filesystem::create_directories(digest_folder());
    std::ofstream out(digest_folder() / (std::string(c.name) + ".txt"), std::ios::trunc);
    for (const TickDigest& d : run.digests) out << d.tick << ' ' << base::to_hex(d.digest) << '\n';
    out << "final " << run.ticks << ' ' << base::to_hex(run.final_digest) << '\n';
    if (run.canonical_digest) out << "canonical " << run.ticks << ' ' << base::to_hex(*run.canonical_digest) << '\n';
}

struct Played {
    std::expected<PreparedMatch, std::string> prepared;
    MatchRun run;
};

Played prepare_and_play(const MatchCase& c, DigestWindow window) {
    testkit::TempDir temp;
    Played p{prepare_match(c, temp.path() / "Davove2"), {}};
    if (p.prepared) p.run = play(p.prepared->runtime(), window);
    return p;
}

class MatchEndToEnd : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchEndToEnd, TwoComputerTeamsPlayTheMatchToItsEnd) {
    const MatchCase c = GetParam();
    const DigestWindow window = window_from_environment();
    Played first = prepare_and_play(c, window);
    ASSERT_TRUE(first.prepared.has_value()) << first.prepared.error();
    const PreparedMatch& prepared = *first.prepared;
    const MatchRun& run = first.run;

    // What the steps before the first tick made.
    EXPECT_EQ(prepared.terrain.output->cavern, c.cavern ? 1 : 0);
    ASSERT_EQ(prepared.setup.teams.size(), 2u);
    EXPECT_EQ(prepared.setup.roster.count[0], kRevivoPerTeam);
    EXPECT_EQ(prepared.setup.roster.count[1], kRevivoPerTeam);
    EXPECT_EQ(prepared.setup.turn_seconds, kTurnSeconds);
    EXPECT_EQ(prepared.launch.identity.seed, 20261217u);
    const engine::MatchCore& core = prepared.runtime().core();
    ASSERT_EQ(core.team_count, 2);
    const sim::ActorTable& placed = *prepared.runtime().start().placed.actors;
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(!placed.slots[kelbo_slot(t, k)].empty(), k < kRevivoPerTeam) << "team " << t << " kelbo " << k;

    // The run.
    EXPECT_FALSE(run.failed_tick.has_value()) << *run.failed_tick;
    EXPECT_TRUE(run.ended) << "the match has not ended after " << run.ticks << " ticks: " << team_states(core);
    EXPECT_LE(run.ticks, kTickBound);
    EXPECT_TRUE(run.damaged) << team_states(core);
    // A round that runs out goes on in sudden death, unless the turn it ran
    // out in already left a single team standing.
    std::size_t standing = 0;
    for (std::size_t t = 0; t < core.team_count; ++t) {
        bool any = false;
        for (std::size_t k = 0; k < 8; ++k) any = any || !core.actors->slots[kelbo_slot(t, k)].empty();
        standing += any ? 1 : 0;
    }
    if (run.round_ran_out && (run.sudden_death || standing > 1)) {
        EXPECT_TRUE(run.sudden_death) << team_states(core);
        EXPECT_LT(run.final_waterline, run.start_waterline) << "the water did not rise in sudden death";
    }
    // The round statistics count every turn's shot once, and every hit they
    // record is credited to the kelbo whose turn it was.
    EXPECT_EQ(run.shots, run.attacks);
    EXPECT_EQ(run.damage_dealt, run.damage_received);
    std::printf(
        "[ digest   ] %s: %llu ticks, attacks %d, shots %d, damage %lld, round ran out %d, waterline %u -> %u, "
        "final %s\n",
        c.name, static_cast<unsigned long long>(run.ticks), run.attacks, run.shots,
        static_cast<long long>(run.damage_received), int{run.round_ran_out}, run.start_waterline, run.final_waterline,
        base::to_hex(run.final_digest).c_str());
    std::printf("[ teams    ] %s: %s\n", c.name, team_states(core).c_str());
    ASSERT_TRUE(run.canonical_digest.has_value()) << run.canonical_digest.error();
    std::printf("[ digest   ] %s: canonical stream at tick %llu: %s\n", c.name,
                static_cast<unsigned long long>(run.ticks), base::to_hex(*run.canonical_digest).c_str());
    write_digests(c, run);

    // A second run of the same steps reaches the same state at every tick.
    Played second = prepare_and_play(c, window);
    ASSERT_TRUE(second.prepared.has_value()) << second.prepared.error();
    EXPECT_EQ(second.run.ticks, run.ticks);
    EXPECT_EQ(second.run.canonical_digest, run.canonical_digest);
    if (second.run.final_digest != run.final_digest) {
        // Bisect to the checkpoint, then run both again digesting every tick before it.
        std::optional<std::uint64_t> at = first_differing_tick(run.digests, second.run.digests);
        if (at && *at > 0) {
            const DigestWindow every{*at > kCheckpointTicks ? *at - kCheckpointTicks + 1 : 1, *at};
            const Played a = prepare_and_play(c, every);
            const Played b = prepare_and_play(c, every);
            at = first_differing_tick(a.run.digests, b.run.digests);
        }
        ADD_FAILURE() << "two runs of the same match differ, first at tick "
                      << (at ? std::to_string(*at) : std::string("after the last tick both reached"));
    }
}

INSTANTIATE_TEST_SUITE_P(SampleFolder, MatchEndToEnd, ::testing::Values(kLandscape, kCavern),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// The computer teams of the prepared match fire their weapons: turns record
// attacks.
TEST(MatchEndToEndWeapons, WeaponsAreFired) {
    Played p = prepare_and_play(kLandscape, {});
    ASSERT_TRUE(p.prepared.has_value()) << p.prepared.error();
    EXPECT_GT(p.run.attacks, 0) << team_states(p.prepared->runtime().core());
}

}  // namespace
}  // namespace kx::client::end_to_end
