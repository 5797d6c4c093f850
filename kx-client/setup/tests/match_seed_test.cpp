// The match seed file: the clock seed and the advance of the sequence, the
// saved seed read back, every malformed file refused with the file and the
// shell's seed left as they were, the store's temporary slots, and the
// sequence of a run without a storage folder.
#include "kx/client/setup/match_seed.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Checks the two steps of the match seed: loading makes a plan out of the stored seed, the shell's
// seed or the clock, and storing puts the plan's next seed into the file and the shell. SeedShell
// gives each case its own folder and shell, with or without storage. The time is passed in as this
// fixed zero point, which makes the clock seed a known number. Loading writes nothing, so a
// sequence moves on only when its plan is stored.
const Clock::time_point kEpoch{};

struct SeedShell {
    testkit::TempDir dir;
    std::unique_ptr<DesktopShell> shell;
    // Without storage the shell's own value is replaced after construction, so the case does not
    // depend on what the constructor chose.
    explicit SeedShell(bool storage = true) {
        ShellEnvironment env;
        if (storage) env.storage = dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        if (!storage) shell->storage = std::unexpected(std::string("no storage"));
    }
    // The path is the same with and without storage, so a test can also show that no file appeared
    // there.
    fs::path file() const { return dir / "storage/logic-seed-v1.bin"; }
    void write(std::vector<std::uint8_t> bytes) const { dir.write("storage/logic-seed-v1.bin", bytes); }
    // A file that cannot be opened reads as empty.
    std::vector<std::uint8_t> bytes() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Plans a match that needs a seed from the sequence. The result must hold a plan: std::get
    // throws if the load decided that no seed was needed.
    MatchSeedPlan plan(bool rematch) const {
        auto loaded = load_match_seed_at(*shell, false, rematch, kEpoch);
        EXPECT_TRUE(loaded) << loaded.error();
        return std::get<MatchSeedPlan>(*loaded);
    }
};

// Twelve bytes: six letters, the bytes 1 and 0, then the seed with its lowest byte first. Seed
// 0x01020304 ends in 4, 3, 2, 1.
std::vector<std::uint8_t> seed_file(std::uint32_t seed) {
    return {'K',
            'X',
            'S',
            'E',
            'E',
            'D',
            1,
            0,
            static_cast<std::uint8_t>(seed),
            static_cast<std::uint8_t>(seed >> 8),
            static_cast<std::uint8_t>(seed >> 16),
            static_cast<std::uint8_t>(seed >> 24)};
}

TEST(MatchSeed, TheClockSeedStartsTheSequenceAndARematchPlaysItsBase) {
    EXPECT_EQ(clock_match_seed(0), 1014495161u);
    SeedShell s;
    const MatchSeedPlan start = s.plan(false);
    EXPECT_EQ(start.seed_file, s.file());
    // A new match plays the base advanced once and leaves the base advanced twice for later.
    EXPECT_EQ(start.match_seed, advance_match_seed(1014495161u));
    EXPECT_EQ(start.next_seed, advance_match_seed(start.match_seed));
    // A rematch plays the base itself. It is still the clock seed here, because the plan before it
    // was not stored.
    const MatchSeedPlan rematch = s.plan(true);
    EXPECT_EQ(rematch.match_seed, 1014495161u);
    EXPECT_EQ(rematch.next_seed, advance_match_seed(1014495161u));

    // Its own seed reads nothing; a clock before 1970 resolves none.
    EXPECT_EQ(load_match_seed_at(*s.shell, true, false, kEpoch - std::chrono::hours(1)), SeedDecision(SeedNotNeeded{}));
    EXPECT_EQ(load_match_seed_at(*s.shell, false, false, kEpoch - std::chrono::seconds(1)).error(),
              "The system clock cannot resolve a new match seed.");
}

TEST(MatchSeed, AStoredSeedIsWrittenWholeAndReadBackAsTheBase) {
    SeedShell s;
    s.write(seed_file(1));
    // A rematch plan shows the base unchanged, which makes it a direct look at what was read.
    EXPECT_EQ(s.plan(true).match_seed, 1u);
    const MatchSeedPlan plan = s.plan(false);
    ASSERT_TRUE(store_match_seed(*s.shell, plan));
    // The file receives next_seed, not the seed of the match about to be played.
    EXPECT_EQ(s.bytes(), seed_file(plan.next_seed));
    EXPECT_EQ(s.shell->next_match_seed, plan.next_seed);
    EXPECT_EQ(s.plan(true).match_seed, plan.next_seed);
    // The first temporary slot has to be gone after a store that succeeded.
    EXPECT_FALSE(fs::exists(s.dir / "storage/.logic-seed-v1.bin.tmp.0"));
}

TEST(MatchSeed, MalformedFilesAreRefusedAndLeaveEverythingAsItWas) {
    // Changes a single byte of a valid file, so one fault at a time is tried.
    auto with = [](std::size_t at, std::uint8_t value) {
        auto bytes = seed_file(9);
        bytes[at] = value;
        return bytes;
    };
    auto longer = seed_file(9);
    longer.push_back(0);
    auto shorter = seed_file(9);
    shorter.pop_back();
    // Eleven and thirteen bytes, both bytes after the letters, a small first letter, and an empty
    // file, which is not treated as a missing one.
    const std::vector<std::vector<std::uint8_t>> cases{shorter, longer, with(6, 2), with(7, 1), with(0, 'k'), {}};
    for (const auto& bytes : cases) {
        SeedShell s;
        // With a seed at hand, a load that passed over the bad file could still make a plan; it
        // has to fail instead.
        s.shell->next_match_seed = 77;
        s.write(bytes);
        EXPECT_EQ(load_match_seed_at(*s.shell, false, false, kEpoch).error(),
                  "The saved match seed has an invalid version or length.")
            << bytes.size();
        EXPECT_EQ(s.bytes(), bytes);
        EXPECT_EQ(s.shell->next_match_seed, 77u);
    }
}

TEST(MatchSeed, OnlyARegularFileIsASeedFile) {
    SeedShell folder;
    // A folder that bears the seed file's name.
    folder.dir.mkdir("storage/logic-seed-v1.bin");
    SeedShell link;
    // The link leads to a well-formed seed file, so the refusal is due to the link and not to the
    // content.
    const fs::path target = link.dir.write("elsewhere.bin", seed_file(3));
    fs::create_symlink(target, link.file());
    for (const SeedShell* s : {&folder, &link}) {
        EXPECT_EQ(load_match_seed_at(*s->shell, false, false, kEpoch).error(),
                  "The saved match seed must be a regular user file.");
        EXPECT_EQ(inspect_match_seed_file(s->file()).error(), "The saved match seed must be a regular user file.");
        MatchSeedPlan plan{s->file(), 1, 2};
        EXPECT_EQ(store_match_seed(*s->shell, plan).error(), "The saved match seed must be a regular user file.");
        EXPECT_EQ(s->shell->next_match_seed, std::nullopt);
    }
    // Read through the link: the file it points to was not written.
    EXPECT_EQ(link.bytes(), seed_file(3));
    // No file at all is a proper answer and no error, as on a first start.
    EXPECT_EQ(inspect_match_seed_file(folder.dir / "storage/missing.bin"), SeedFileKind::Absent);

    // A seed folder reached through a link is no folder to keep the seed in.
    SeedShell linked;
    fs::create_directory_symlink(linked.dir.mkdir("real"), linked.dir / "linked");
    EXPECT_EQ(store_match_seed(*linked.shell, {linked.dir / "linked/logic-seed-v1.bin", 1, 2}).error(),
              "The match seed directory must be a regular user directory.");
    EXPECT_FALSE(fs::exists(linked.dir / "real/logic-seed-v1.bin"));
}

TEST(MatchSeed, LeftoverSlotsStayTakenUntilTheyAreStale) {
    SeedShell s;
    s.write(seed_file(5));
    // Takes all eight slots, 0 to 7, with files that are too new to be taken over.
    for (int slot = 0; slot < 8; ++slot) s.dir.write("storage/.logic-seed-v1.bin.tmp." + std::to_string(slot), "left");
    const MatchSeedPlan plan{s.file(), 6, 7};
    EXPECT_EQ(store_match_seed(*s.shell, plan).error(), "The match seed has no free temporary storage slot.");
    EXPECT_EQ(s.bytes(), seed_file(5));
    // A store that fails must not move the shell's seed on, or the shell and the file would
    // disagree.
    EXPECT_EQ(s.shell->next_match_seed, std::nullopt);

    // A slot another run left behind over a minute ago is taken over.
    const fs::path stale = s.dir / "storage/.logic-seed-v1.bin.tmp.3";
    // Access and change times two minutes back, well past the minute after which a slot counts as
    // abandoned.
    const utimbuf old{std::time(nullptr) - 120, std::time(nullptr) - 120};
    ASSERT_EQ(::utime(stale.c_str(), &old), 0);
    ASSERT_TRUE(store_match_seed(*s.shell, plan));
    EXPECT_EQ(s.bytes(), seed_file(7));
    // The stale slot was used for the new file and is gone after it, while its newer neighbour is
    // left alone.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(s.dir / "storage/.logic-seed-v1.bin.tmp.2"));
}

TEST(MatchSeed, WithoutStorageTheSequenceLastsForTheRun) {
    SeedShell s(false);
    const MatchSeedPlan first = s.plan(false);
    EXPECT_EQ(first.seed_file, std::nullopt);
    EXPECT_EQ(first.match_seed, advance_match_seed(clock_match_seed(0)));
    // Succeeds with no file to write: the next seed is kept in the shell.
    ASSERT_TRUE(store_match_seed(*s.shell, first));
    EXPECT_EQ(s.shell->next_match_seed, first.next_seed);
    // The kept seed is the base now, not the clock, although the same time is passed in again.
    EXPECT_EQ(s.plan(false).match_seed, advance_match_seed(first.next_seed));
    EXPECT_FALSE(fs::exists(s.file()));
}

TEST(MatchSeed, TypedRematchSeeds) {
    // Blanks around the number, one plus sign and leading zeros are accepted; 007 is decimal 7.
    // The largest value is 4294967295, the top of 32 bits. A field of blanks is valid and means
    // that no seed was typed.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> accepted{
        {" 42 ", 42}, {"+7", 7}, {"007", 7}, {"4294967295", 4294967295u}, {"  ", std::nullopt}};
    for (const auto& [text, seed] : accepted) {
        auto parsed = parse_rematch_seed(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, seed) << text;
    }
    // One past the largest value, a minus sign, a stray letter and a second plus sign.
    for (const char* text : {"4294967296", "-1", "4x", "++1"})
        EXPECT_EQ(parse_rematch_seed(text).error(), kRematchSeedText) << text;
}

}  // namespace
}  // namespace kx::client::desktop
