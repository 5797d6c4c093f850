// Discovery over synthetic game-data trees with a scene service that records
// which scene it was asked for, and the starter-file report.
#include "kx/client/source/data_detection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/archive.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::source {
namespace {

namespace fs = std::filesystem;
using namespace data_detection;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Each override notes its name and returns a scene whose poses no other override uses. The probe's
// pose_frame then tells which scene was built and which pose was picked from it.
class RecordingScenes final : public SceneServices {
public:
    [[nodiscard]] std::expected<PreparedScene, std::string> prepare(std::span<const std::uint8_t>,
                                                                    std::span<const std::uint8_t> s, std::uint16_t x,
                                                                    std::uint16_t y) override {
        calls.push_back("still");
        // Only the still scene can be made to fail, so a test that sets fail must also use a
        // sprite that leads to a still scene.
        if (fail) return std::unexpected(failure);
        PreparedScene p;
        p.anchor_x = x;
        p.anchor_y = y;
        // The pose is the length of the sprite bytes, which proves that the right archive member
        // was passed in. Tree fills a member with "sprite:" and its name, so the pose is 7 plus
        // the length of the name.
        p.still_pose = static_cast<std::uint16_t>(s.size());
        return p;
    }
    [[nodiscard]] std::expected<PreparedScene, std::string> prepare_with_walk(std::span<const std::uint8_t>,
                                                                              std::span<const std::uint8_t>,
                                                                              std::span<const std::uint8_t>,
                                                                              std::uint16_t x,
                                                                              std::uint16_t y) override {
        calls.push_back("walk");
        PreparedScene p;
        p.anchor_x = x;
        p.anchor_y = y;
        p.has_walk = true;
        p.walk_phase = 0x8000;  // frame 7 of 15
        // Poses count up from 100. Half of the phase range over 15 frames is 7.5, so frame 7 gives
        // pose 107.
        for (std::uint16_t i = 0; i < walk_frames; ++i) p.walk_poses.push_back(static_cast<std::uint16_t>(100 + i));
        // Differs from all walk poses, so a probe showing 9 cannot have come from the walk list.
        p.still_pose = 9;
        return p;
    }
    [[nodiscard]] std::expected<PreparedScene, std::string> prepare_with_airborne(
        std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<const std::uint8_t>,
        std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::uint16_t x,
        std::uint16_t y) override {
        calls.push_back("airborne");
        PreparedScene p;
        p.anchor_x = x;
        p.anchor_y = y;
        p.has_walk = true;
        p.airborne_state = 31;
        p.airborne_poses = {201, 202, 203};
        return p;
    }
    std::vector<std::string> calls;
    bool fail = false;
    std::string failure = "Kelbo sprite has no frames.";
    std::uint16_t walk_frames = 15;
};

// A landscape the starter check accepts as a terrain source.
const std::vector<std::uint8_t>& landscape() {
    // Built once and then shared, because nearly every tree in these tests writes it.
    static const std::vector<std::uint8_t> bytes = testkit::write_landscape(testkit::generated_landscape());
    return bytes;
}

// A synthetic game folder in a temporary directory. By default it is complete, with archive,
// landscape and weapon file; switching one off lets a test leave it out or write its own. Several
// roots can lie in one tree under different names.
struct Tree {
    testkit::TempDir dir;
    std::string root(std::string_view name = "game") const { return (dir / name).string(); }
    void write(std::vector<std::string> members, std::string_view name = "game", bool land = true,
               bool weapons = true) {
        std::vector<testkit::DirMember> m;
        // The content repeats the member's name, so members differ from one another, but none is a
        // real sprite. That is enough for the recording scenes and is refused by the real ones.
        for (auto& n : members) m.push_back({n, bytes("sprite:" + n)});
        dir.write(std::string(name) + "/Data/Gfx/Gfx.dir", testkit::write_dir(m));
        if (land) dir.write(std::string(name) + "/Data/land.dat", landscape());
        if (weapons) dir.write(std::string(name) + "/Weapons/Revivo.wep", testkit::wepfile({}));
    }
};

const std::string kWalk = "data\\spr\\wwalk.spr";
const std::string kMasks = "data\\img\\masks.img";

// Takes the scenes by reference so that the test can read the recorded calls afterwards.
Outcome scan(std::vector<std::string> candidates, RecordingScenes& scenes, SceneProbeRequest request = {},
             JobContext context = {}) {
    return scan_candidates(candidates, request, context, scenes);
}

// Covers the errors that concern the list as such. They are found before any folder is looked at,
// so the paths need not exist.
TEST(Discovery, CandidateListErrorsComeFirstInOrder) {
    RecordingScenes scenes;
    struct Case {
        std::vector<std::string> list;
        std::string text;
    };
    // The explicit length keeps the zero byte and the letter after it; without it the string would
    // end at "/a".
    const std::string nul("/a\0b", 4);
    // Seventeen equal paths are still too many, so the count is taken before duplicates are
    // dropped. In the following lists the good entries come first, which shows that the index
    // names the bad one. The last path has 4,097 characters, one too many.
    const Case cases[] = {
        {std::vector<std::string>(17, "/same"), "TooManyCandidates { count: 17 }"},
        {{"/tmp", "/x", ""}, "EmptyRoot { index: 2 }"},
        {{"/tmp", "\xff"}, "NonUnicodeRoot { index: 1 }"},
        {{nul}, "EmbeddedNulRoot { index: 0 }"},
        {{"/" + std::string(4096, 'a')}, "RootTooLong { index: 0 }"},
    };
    for (const Case& c : cases) {
        auto out = scan(c.list, scenes);
        ASSERT_TRUE(std::holds_alternative<Invalid>(out)) << c.text;
        EXPECT_EQ(to_string(std::get<Invalid>(out).error), c.text);
    }
    EXPECT_TRUE(scenes.calls.empty());
    std::string chars = "/";
    for (int i = 0; i < 4095; ++i) chars += "é";  // 4096 characters, more bytes
    // The slash and 4,095 accented letters make exactly 4,096 characters but 8,191 bytes, so the
    // limit counts characters. NotFound means that the list was accepted and the folder simply is
    // not there.
    EXPECT_TRUE(std::holds_alternative<NotFound>(scan({chars}, scenes)));
    // An empty list is valid and ends as a search that found nothing, with no failures to tell of.
    EXPECT_TRUE(std::get<NotFound>(scan({}, scenes)).failures.empty());
}

TEST(Discovery, FailuresInCandidateOrderDuplicatesOnce) {
    Tree t;
    // A plain file in place of a folder gets the same reason as a path that does not exist.
    t.dir.write("plain", "x");
    t.dir.write("noarchive/Data/land.dat", "LAND");
    RecordingScenes scenes;
    auto out = scan({t.root("missing"), t.root("plain"), t.root("missing"), t.root("noarchive")}, scenes);
    const auto& f = std::get<NotFound>(out).failures;
    // Four candidates went in, but the second "missing" is dropped, so three failures remain in
    // the order of first appearance.
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], (Failure{t.root("missing"), "Folder not present."}));
    EXPECT_EQ(f[1].reason, "Folder not present.");
    EXPECT_EQ(f[2].root, t.root("noarchive"));
    EXPECT_NE(f[2].reason, "Folder not present.");
    // This folder exists and has a landscape, so its reason must name the file that is absent, the
    // sprite archive.
    EXPECT_NE(f[2].reason.find("Data/Gfx/Gfx.dir"), std::string::npos) << f[2].reason;
}

TEST(Discovery, EachSceneKindAndTheProbeItLeaves) {
    struct Case {
        std::vector<std::string> members;
        std::string entry;
        std::string call;
        std::uint16_t pose;
        bool animated;
    };
    // The archive's members decide the kind of scene. Walk and masks give a walk, the three extra
    // sprites make it airborne, and no masks means a still scene. kWalk has 18 characters, so the
    // still pose is 7 + 18 = 25. The last case shows that the entry name is matched without regard
    // to letter case.
    const Case cases[] = {
        {{kWalk, kMasks}, kWalk, "walk", 107, true},
        {{kWalk, kMasks, "data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"},
         kWalk,
         "airborne",
         202,
         true},
        {{kWalk}, kWalk, "still", static_cast<std::uint16_t>(7 + kWalk.size()), false},  // no masks image
        {{kWalk, kMasks}, "DATA\\SPR\\WWALK.SPR", "walk", 107, true},
    };
    for (const Case& c : cases) {
        Tree t;
        t.write(c.members);
        RecordingScenes scenes;
        SceneProbeRequest request;
        request.sprite_entry = c.entry;
        request.anchor_x = 12;
        auto out = scan({t.root()}, scenes, request);
        ASSERT_TRUE(std::holds_alternative<Found>(out)) << std::get<NotFound>(out).failures.at(0).reason;
        const Found& found = std::get<Found>(out);
        // Exactly one call: the search does not try a second kind of scene once one has been
        // chosen.
        EXPECT_EQ(scenes.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(found.probe.pose_frame, c.pose) << c.call;
        EXPECT_EQ(found.probe.animated, c.animated);
        EXPECT_EQ(found.probe.anchor_x, 12);
        EXPECT_EQ(found.probe.landscape, "Data/land.dat");
        EXPECT_EQ(found.probe.sprite_archive, "Data/Gfx/Gfx.dir");
        EXPECT_EQ(found.root, t.root());
        // The archive, the landscape and the weapon file; folders do not count.
        EXPECT_EQ(found.file_count, 3u);
        EXPECT_TRUE(found.health.problems.empty());
    }
}

TEST(Discovery, AShortWalkTakesTheStillPose) {
    Tree t;
    t.write({kWalk, kMasks});
    RecordingScenes scenes;
    // The scene then offers poses 100 to 102 only. The expected 9 is its still_pose and not an
    // entry of that list.
    scenes.walk_frames = 3;
    EXPECT_EQ(std::get<Found>(scan({t.root()}, scenes)).probe.pose_frame, 9);
}

TEST(Discovery, SceneRefusals) {
    struct Case {
        std::vector<std::string> members;
        std::string entry;
        std::string reason;
    };
    // One airborne sprite without the other two is refused and does not fall back to a walk, and
    // the missing names are listed. The last two cases lie just outside the allowed 1 to 255
    // bytes. Quoted entry names show their backslashes doubled, while the list of missing names
    // does not.
    const Case cases[] = {
        {{kWalk, kMasks, "data\\spr\\wflydn.spr"},
         kWalk,
         "Incomplete airborne sprite set in Data/Gfx/Gfx.dir. Missing archive entries: data\\spr\\wland1.spr, "
         "data\\spr\\wland2.spr."},
        {{kMasks}, kWalk, "Sprite entry \"data\\\\spr\\\\wwalk.spr\" was not found in Data/Gfx/Gfx.dir."},
        {{kWalk}, "", "Choose a sprite archive entry with 1 through 255 bytes."},
        {{kWalk}, std::string(256, 'a'), "Choose a sprite archive entry with 1 through 255 bytes."},
    };
    for (const Case& c : cases) {
        Tree t;
        t.write(c.members);
        RecordingScenes scenes;
        SceneProbeRequest request;
        request.sprite_entry = c.entry;
        auto out = scan({t.root()}, scenes, request);
        ASSERT_TRUE(std::holds_alternative<NotFound>(out));
        EXPECT_EQ(std::get<NotFound>(out).failures.at(0).reason, c.reason);
    }
    Tree damaged;
    damaged.dir.write("game/Data/Gfx/Gfx.dir", "not an archive");
    // This landscape would not parse either, but the expected reason concerns the archive alone.
    damaged.dir.write("game/Data/land.dat", "LAND");
    RecordingScenes scenes;
    auto reason = std::get<NotFound>(scan({damaged.root()}, scenes)).failures.at(0).reason;
    // Only the start is compared, since the rest is the archive reader's own text.
    EXPECT_TRUE(
        reason.starts_with("Could not decode sprite archive Data/Gfx/Gfx.dir: invalid or unsupported DIR "
                           "archive: "))
        << reason;

    Tree still;
    // There is no masks image and the sprite is not the walk, so this takes the still path, the
    // one that scenes.fail affects.
    still.write({"data\\spr\\other.spr"});
    scenes.fail = true;
    SceneProbeRequest request;
    request.sprite_entry = "data\\spr\\other.spr";
    EXPECT_EQ(std::get<NotFound>(scan({still.root()}, scenes, request)).failures.at(0).reason,
              "Could not prepare terrain Data/land.dat and kelbo \"data\\\\spr\\\\other.spr\" from Data/Gfx/Gfx.dir: "
              "Kelbo sprite has no frames.");
}

// A cancel raised while the first candidate is prepared must spoil that candidate and the ones
// after it, with one failure recorded for each.
TEST(Discovery, ACancelledJobFailsEveryLaterCandidate) {
    Tree t;
    t.write({kWalk, kMasks}, "first");
    t.write({kWalk, kMasks}, "second");
    JobContext context;
    class CancellingScenes final : public SceneServices {
    public:
        explicit CancellingScenes(JobContext c) : c_(std::move(c)) {}
        [[nodiscard]] std::expected<PreparedScene, std::string> prepare(std::span<const std::uint8_t>,
                                                                        std::span<const std::uint8_t>, std::uint16_t,
                                                                        std::uint16_t) override {
            // c_ is a copy, but the flag is held through a pointer, so this raises the flag the
            // search itself looks at. The scene is then returned as a success, which shows that
            // the search checks for a cancel after preparing too.
            c_.cancelled->store(true);
            return PreparedScene{};
        }

    private:
        JobContext c_;
    } scenes(context);
    SceneProbeRequest request;
    request.sprite_entry = kMasks;  // a still scene
    auto out = scan_candidates(std::vector<std::string>{t.root("first"), t.root("second")}, request, context, scenes);
    const auto& f = std::get<NotFound>(out).failures;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].reason, "Loading cancelled. Previous resources retained.");
    EXPECT_EQ(f[1].reason, "Loading cancelled. Previous resources retained.");
}

// A bad weapon file does not turn the folder away: the outcome is still Found, and the damage is
// told in its health.
TEST(Discovery, ADamagedWeaponFileTravelsOnlyInTheHealth) {
    Tree t;
    // The last argument keeps Tree from writing its own good weapon file, as the next line
    // supplies the bad one.
    t.write({kWalk, kMasks}, "game", true, false);
    t.dir.write("game/Weapons/Revivo.wep", std::string(5345, 'x'));
    RecordingScenes scenes;
    const Outcome out = scan({t.root()}, scenes);
    const Found& found = std::get<Found>(out);
    ASSERT_EQ(found.health.problems.size(), 1u);
    EXPECT_EQ(found.health.problems[0].first, "Weapons/Revivo.wep");
    EXPECT_TRUE(std::holds_alternative<data_health::Damaged>(found.health.problems[0].second));
}

// Runs with the real scene preparation instead of the recorder, so the sample data has to satisfy
// every step from the index to the finished scene.
TEST(Discovery, TheProgramsOwnScenesConfirmTheSampleFolder) {
    testkit::TempDir dir;
    ASSERT_TRUE(testkit::write_sample_data(dir / "sample").has_value());
    SceneServices scenes;  // the build's own scene preparation
    // The absent folder comes first, so the search must go on past a failure to reach the sample.
    const std::vector<std::string> candidates{(dir / "missing").string(), (dir / "sample").string()};
    const Outcome out = scan_candidates(candidates, SceneProbeRequest{}, JobContext{}, scenes);
    ASSERT_TRUE(std::holds_alternative<Found>(out)) << std::get<NotFound>(out).failures.back().reason;
    const Found& found = std::get<Found>(out);
    EXPECT_EQ(found.root, candidates[1]);
    EXPECT_TRUE(found.probe.animated);  // the sample's archive makes a falling scene
    // The request was left at its defaults, so these are the default anchor coordinates carried
    // through to the probe.
    EXPECT_EQ(std::pair(found.probe.anchor_x, found.probe.anchor_y), std::pair(std::uint16_t{960}, std::uint16_t{100}));
    EXPECT_EQ(found.probe.pose_frame, 0);  // a fresh walk shows its first frame
    EXPECT_EQ(data_health::report(found.health), "All required game files are present and readable.");
    // A lower bound, not an exact count, so the sample can gain files without breaking the test.
    EXPECT_GT(found.file_count, 400u);
}

TEST(Discovery, TheProgramsOwnScenesRefuseWhatIsNoSprite) {
    Tree t;
    t.write({kWalk, kMasks});  // members that only name themselves
    SceneServices scenes;
    const Outcome out = scan_candidates(std::vector<std::string>{t.root()}, SceneProbeRequest{}, JobContext{}, scenes);
    const std::string reason = std::get<NotFound>(out).failures.at(0).reason;
    // The reason nests the texts of two layers, the search and the scene preparation. Comparing
    // the start fixes their order and leaves the sprite reader's own ending open.
    EXPECT_TRUE(
        reason.starts_with("Could not prepare terrain Data/land.dat and kelbo \"data\\\\spr\\\\wwalk.spr\" "
                           "from Data/Gfx/Gfx.dir: Could not prepare scene sprite: Could not read sprite: "))
        << reason;
}

// ---- the index limits a candidate is opened with, each at its value and one past ----

constexpr std::size_t kEntries = 16'384;
// 16 MiB exactly. The tests use this size and one byte more, so the boundary itself is covered.
constexpr std::uint64_t kFileBytes = 16'777'216;

// Empty files "fill/<n>", created as plainly as possible: thousands of them.
void write_fillers(const Tree& t, std::size_t count) {
    const fs::path folder = t.dir / "game" / "fill";
    fs::create_directories(folder);
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = ::open((folder / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A failed ASSERT leaves only this helper, not the test that called it. The test would go
        // on with too few files and fail at its count.
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// Gives a marker text for any other outcome, so a wrong result shows up as a readable mismatch
// instead of an exception from std::get.
std::string reason_of(const Outcome& out) {
    if (!std::holds_alternative<NotFound>(out)) return "(not NotFound)";
    return std::get<NotFound>(out).failures.at(0).reason;
}

// Checks the entry limit from both sides with a fresh tree each time: 16,384 entries are indexed
// and one more is refused.
TEST(DiscoveryLimits, SixteenThousandThreeHundredEightyFourEntries) {
    // Data, Data/Gfx, the archive, the landscape, Weapons, the weapon file,
    // the filler folder: seven entries before the fillers.
    for (const std::size_t entries : {kEntries, kEntries + 1}) {
        Tree t;
        t.write({kWalk, kMasks});
        // With 16,384 entries wanted, this writes 16,377 fillers, as seven entries are there
        // already.
        write_fillers(t, entries - 7);
        RecordingScenes scenes;
        const Outcome out = scan({t.root()}, scenes);
        if (entries == kEntries) {
            ASSERT_TRUE(std::holds_alternative<Found>(out)) << reason_of(out);
            // Data, Data/Gfx, Weapons and the filler folder are the four that drop out, which
            // leaves 16,380 files.
            EXPECT_EQ(std::get<Found>(out).file_count, entries - 4);  // folders are not counted
        } else {
            EXPECT_TRUE(reason_of(out).starts_with("Asset index exceeds entry count at \"")) << reason_of(out);
            // The index is refused as a whole, so the search does not get as far as asking for a
            // scene.
            EXPECT_TRUE(scenes.calls.empty());
        }
    }
}

// The index's depth limit and the asset path's component bound are both 32,
// so a 33-level entry is refused by the path rule first.
TEST(DiscoveryLimits, FolderDepthThirtyTwo) {
    for (const std::size_t depth : {std::size_t{32}, std::size_t{33}}) {
        Tree t;
        t.write({kWalk, kMasks});
        std::string deep;
        // Adds one level fewer than the depth, and the file x supplies the last. Depth 32 is 31
        // folders and a file.
        for (std::size_t i = 1; i < depth; ++i) deep += "d/";
        deep += "x";
        t.dir.write("game/" + deep, "x");
        RecordingScenes scenes;
        const Outcome out = scan({t.root()}, scenes);
        if (depth == 32) {
            EXPECT_TRUE(std::holds_alternative<Found>(out)) << reason_of(out);
        } else {
            EXPECT_EQ(reason_of(out), "Invalid asset path \"" + deep + "\": TooDeep");
        }
    }
}

// A probe file is read whole through the index, whose 16 MiB read limit
// answers first: the scene's own input-limit sentences never show.
TEST(DiscoveryLimits, ProbeFilesOfSixteenMebibytes) {
    {
        Tree t;
        t.write({kWalk, kMasks});
        // The added bytes do not trouble this test: the recording scenes ignore the terrain, and a
        // landscape that fails the starter check would show only in the health, which is not
        // looked at.
        fs::resize_file(t.dir / "game/Data/land.dat", kFileBytes);
        RecordingScenes scenes;
        const Outcome out = scan({t.root()}, scenes);
        EXPECT_TRUE(std::holds_alternative<Found>(out)) << reason_of(out);
        fs::resize_file(t.dir / "game/Data/land.dat", kFileBytes + 1);
        EXPECT_EQ(reason_of(scan({t.root()}, scenes)),
                  "Asset \"Data/land.dat\" has 16777217 bytes, exceeding the 16777216-byte read limit");
    }
    {
        // An archive of exactly 16 MiB: its one large member grows by what the
        // archive's own layout adds.
        const auto archive = [](const std::vector<std::uint8_t>& walk) {
            return std::vector<testkit::DirMember>{{kWalk, walk}, {kMasks, bytes("m")}};
        };
        std::vector<std::uint8_t> walk(1000, 7);
        // Measures what the archive format adds by packing a 1,000-byte member first. The same
        // amount is then taken off 16 MiB to size the member. This holds only while that overhead
        // does not depend on the member's length, which the file size assertion below confirms.
        const std::size_t layout = testkit::write_dir(archive(walk)).size() - walk.size();
        walk.resize(kFileBytes - layout, 7);
        Tree t;
        // Writes the landscape and the weapon file together with an empty archive, which the next
        // line replaces.
        t.write({});
        t.dir.write("game/Data/Gfx/Gfx.dir", testkit::write_dir(archive(walk)));
        ASSERT_EQ(fs::file_size(t.dir / "game/Data/Gfx/Gfx.dir"), kFileBytes);
        RecordingScenes scenes;
        const Outcome out = scan({t.root()}, scenes);
        EXPECT_TRUE(std::holds_alternative<Found>(out)) << reason_of(out);
        // Shows that the archive at the limit was read and parsed, because both the walk and the
        // masks had to be found in it.
        EXPECT_EQ(scenes.calls, std::vector<std::string>{"walk"});
        fs::resize_file(t.dir / "game/Data/Gfx/Gfx.dir", kFileBytes + 1);
        EXPECT_EQ(reason_of(scan({t.root()}, scenes)),
                  "Asset \"Data/Gfx/Gfx.dir\" has 16777217 bytes, exceeding the 16777216-byte read limit");
    }
}

// A reason is cut after 512 characters, counted as characters, not bytes.
TEST(DiscoveryLimits, AReasonIsCutAfterFiveHundredTwelveCharacters) {
    Tree t;
    t.write({"data\\spr\\other.spr"});
    SceneProbeRequest request;
    request.sprite_entry = "data\\spr\\other.spr";
    const std::string prefix =
        "Could not prepare terrain Data/land.dat and kelbo \"data\\\\spr\\\\other.spr\" from Data/Gfx/Gfx.dir: ";
    std::string whole = prefix;
    while (base::utf8_length(whole) < 512) whole += "é";
    ASSERT_EQ(base::utf8_length(whole), 512u);
    RecordingScenes scenes;
    scenes.fail = true;
    // Only the part after the prefix is set, since the search puts the prefix in front itself. The
    // prefix is plain ASCII, so its size in bytes is also its number of characters.
    scenes.failure = whole.substr(prefix.size());
    // Exactly 512 characters pass uncut. As the padding uses two-byte letters, a limit counted in
    // bytes would have cut this text short.
    EXPECT_EQ(reason_of(scan({t.root()}, scenes, request)), whole);
    scenes.failure += "é";  // 513 characters
    EXPECT_EQ(reason_of(scan({t.root()}, scenes, request)), whole);
    scenes.failure += "\x01\x02";
    // Control characters beyond the cut leave no trace in the reason either.
    EXPECT_EQ(reason_of(scan({t.root()}, scenes, request)), whole);
}

TEST(StarterReport, SentencesForEachCase) {
    Tree t;
    t.write({kWalk});
    auto dir = assets::NativeDirectory::open(t.dir / "game", assets::kSourceWorkerLimits).value();
    auto archive = dir->read("Data/Gfx/Gfx.dir").value();
    // Taking the archive's own digest as the expected one makes this tree count as the tested
    // release without any fixed value in the test.
    const std::string same = base::to_hex(base::Sha256::digest(archive.bytes));
    EXPECT_EQ(data_health::report(read_checked_starter_files(*dir, {{}, same})),
              "All required game files are present and readable.");
    // A different digest is no damage: the files are still called readable, and the report adds
    // only a warning about the release.
    EXPECT_EQ(data_health::report(read_checked_starter_files(*dir, {{}, std::string(64, '0')})),
              "All required game files are readable, but Data/Gfx/Gfx.dir differs from the tested English release, "
              "so some content may not display correctly.");
    EXPECT_TRUE(read_checked_starter_files(*dir, {{}, ""}).matches_tested_release);

    Tree broken;
    // Two files are damaged in different ways and the landscape is left out, so a single report
    // has to hold both kinds of problem.
    broken.dir.write("game/Data/Gfx/Gfx.dir", "junk");
    broken.dir.write("game/Weapons/Revivo.wep", "short");
    auto bdir = assets::NativeDirectory::open(broken.dir / "game", assets::kSourceWorkerLimits).value();
    const DataHealth health = read_checked_starter_files(*bdir, {{}, std::string(64, '0')});
    // The expected digest cannot match this archive, yet no mismatch is noted: an archive that
    // does not open is reported as damaged, not as a different release.
    EXPECT_TRUE(health.matches_tested_release);
    const std::string report = data_health::report(health);
    EXPECT_TRUE(report.starts_with("Data/Gfx/Gfx.dir is damaged (invalid or unsupported DIR archive: ")) << report;
    // The problems are joined by semicolons in the order archive, landscape, weapon file, and the
    // advice to replace the files follows once at the end.
    EXPECT_NE(report.find("); Data/land.dat is missing; Weapons/Revivo.wep is damaged (invalid or unsupported opaque "
                          "scheme: "),
              std::string::npos)
        << report;
    EXPECT_TRUE(report.ends_with("). Replace these files from your original installation.")) << report;

    // Takes the place of the build's own terrain check. The landscape in this tree is good, so the
    // damage reported below can come only from this function, and its text must appear unchanged.
    const TerrainCheck refuse_terrain = [](std::span<const std::uint8_t>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Landscape header is truncated."));
    };
    EXPECT_EQ(data_health::report(read_checked_starter_files(*dir, {refuse_terrain, ""})),
              "Data/land.dat is damaged (Landscape header is truncated.). Replace these files from your original "
              "installation.");
    // The build's own check parses the terrain file as a terrain source.
    Tree plain;
    plain.write({kWalk});
    plain.dir.write("game/Data/land.dat", "LAND");
    auto pdir = assets::NativeDirectory::open(plain.dir / "game", assets::kSourceWorkerLimits).value();
    // Called without checks, so the defaults apply, among them the build's terrain parser.
    const DataHealth land = read_checked_starter_files(*pdir);
    ASSERT_EQ(land.problems.size(), 1u);
    EXPECT_EQ(land.problems[0].first, "Data/land.dat");
    const std::vector<std::uint8_t> lnd{'L', 'A', 'N', 'D'};
    // The expected text comes from the parser itself, given the same four bytes, so the test holds
    // if the wording changes.
    const std::string text = terrain_source::TerrainSource::parse(lnd).error().to_string();
    EXPECT_EQ(land.problems[0].second, (data_health::FileProblem{data_health::Damaged{text}}));
    // Filled in by hand: only the report's sentence for an unreadable file is tested, and no
    // folder is involved.
    DataHealth unreadable;
    unreadable.problems.emplace_back("Data/land.dat", data_health::Unreadable{"Permission denied"});
    EXPECT_EQ(data_health::report(unreadable),
              "Data/land.dat cannot be read (Permission denied). Replace these files from your original installation.");
}

// A speech cue catalogue its reader refuses (a count of 0xFFFF over records
// cut short, or past its size limit) is named as a damaged file while the
// starter files stay sound; a missing one is no damage.
TEST(StarterReport, ARefusedCueCatalogueIsNamedAsDamaged) {
    std::vector<std::uint8_t> cut = testkit::write_bank_names({{"Hi", "Hi.wav", "hello"}, {"Bye", "Bye.wav", "bye"}});
    // Both bytes of the count are set, so it reads 65,535 in either byte order. With two records
    // written and the last six bytes cut off, the reader must run out of data.
    cut[0] = 0xFF;
    cut[1] = 0xFF;
    cut.resize(cut.size() - 6);
    // The second catalogue is 65,537 bytes long, one more than 64 KiB, and stands for the size
    // limit.
    for (const std::vector<std::uint8_t>& catalogue : {cut, std::vector<std::uint8_t>(65'537)}) {
        Tree t;
        t.write({kWalk});
        t.dir.write("game/Data/Wav/names.wdb", catalogue);
        auto dir = assets::NativeDirectory::open(t.dir / "game", assets::kSourceWorkerLimits).value();
        const DataHealth health = read_checked_starter_files(*dir, {{}, ""});
        // A refused catalogue goes into damaged_members and not into problems, which holds the
        // findings on the starter files.
        EXPECT_TRUE(health.problems.empty());
        ASSERT_EQ(health.damaged_members.size(), 1u);
        const data_health::DamagedMember& damaged = health.damaged_members[0];
        EXPECT_EQ(damaged.file, "Data/Wav/names.wdb");
        EXPECT_EQ(damaged.member, "");
        // The text must be the catalogue reader's own, so the same bytes are parsed here again for
        // comparison.
        EXPECT_EQ(damaged.text, preview::BankCatalogue::from_bytes(catalogue).error().to_string());
        EXPECT_EQ(data_health::report(health), "Data/Wav/names.wdb is damaged (" + damaged.text +
                                                   "). Replace these files from your original installation.");
        EXPECT_TRUE(data_health::file_is_damaged(health, "Data/Wav/names.wdb"));
    }
    // This tree has no names.wdb at all, and its absence must leave the list empty.
    Tree whole;
    whole.write({kWalk});
    auto dir = assets::NativeDirectory::open(whole.dir / "game", assets::kSourceWorkerLimits).value();
    EXPECT_TRUE(read_checked_starter_files(*dir, {{}, ""}).damaged_members.empty());
}

// Every theme's and water's archive the folder holds is opened by the check:
// one that does not open is a damaged file, in the index's order, whatever
// the case of its names and hidden themes too. A readable one, a LEVEL.DIR
// outside a theme's folder and a folder named like an archive pass.
TEST(StarterReport, EveryThemeAndWaterArchiveThatDoesNotOpenIsNamed) {
    const std::vector<testkit::DirMember> members{{"soil.img", bytes("soil")}, {"grass.img", bytes("grass")}};
    const std::vector<std::uint8_t> whole = testkit::write_dir(members);
    // Two ways of being cut short: half of a valid archive, and its first seven bytes. Their
    // refusals are worked out from the parser below.
    const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const std::vector<std::uint8_t> seven(whole.begin(), whole.begin() + 7);
    Tree t;
    t.write({kWalk});
    // One theme is whole, one is cut and one is a hidden theme with lower-case names. The next two
    // archives are just as broken but lie one level too high and one too deep, so they must not be
    // reported.
    t.dir.write("game/Data/LEVEL/Pirate/LEVEL.DIR", whole);
    t.dir.write("game/Data/LEVEL/Farm/LEVEL.DIR", half);
    t.dir.write("game/Data/LEVEL/-Secret/level.dir", seven);
    t.dir.write("game/Data/LEVEL/LEVEL.DIR", seven);
    t.dir.write("game/Data/LEVEL/Farm/Old/LEVEL.DIR", seven);
    t.dir.write("game/Data/Water/Blue/Water.dir", seven);
    t.dir.write("game/Data/Water/Red/Water.dir", whole);
    // A folder with an archive's name: a check that went by name alone would try to read it and
    // report damage.
    t.dir.mkdir("game/Data/Water/Green/Water.dir");
    auto dir = assets::NativeDirectory::open(t.dir / "game", assets::kSourceWorkerLimits).value();
    const DataHealth health = read_checked_starter_files(*dir, {{}, ""});
    // Asks the parser for its own refusal, so the expected texts follow the reader if its wording
    // changes.
    const auto refusal = [](const std::vector<std::uint8_t>& b) {
        return formats::to_string(formats::Directory::parse(b).error());
    };
    // The list is compared with its order. "-Secret" stands before "Farm" because '-' sorts before
    // letters, and Water follows LEVEL.
    const std::vector<data_health::DamagedMember> expected{
        {"Data/LEVEL/-Secret/level.dir", "", refusal(seven)},
        {"Data/LEVEL/Farm/LEVEL.DIR", "", refusal(half)},
        {"Data/Water/Blue/Water.dir", "", refusal(seven)},
    };
    // Themes and waters are no starter files, so their damage leaves problems empty.
    EXPECT_TRUE(health.problems.empty());
    EXPECT_EQ(health.damaged_members, expected);
    const std::string report = data_health::report(health);
    EXPECT_TRUE(report.starts_with("Data/LEVEL/-Secret/level.dir is damaged (" + refusal(seven) +
                                   "); Data/LEVEL/Farm/LEVEL.DIR is damaged ("))
        << report;
    EXPECT_TRUE(report.ends_with("Replace these files from your original installation.")) << report;

    // The page that later loses the same archive does not list it twice.
    DataHealth noted = health;
    // false means that the entry was already there. The size check after it confirms that nothing
    // was added.
    EXPECT_FALSE(data_health::note_damaged_member(noted, expected[1]));
    EXPECT_EQ(noted.damaged_members.size(), 3u);
}

}  // namespace
}  // namespace kx::client::source
