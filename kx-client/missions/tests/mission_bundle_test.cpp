// Mission bundles over the sample folder: the digest over the member table,
// the size profile and the read-before-parse order, the mission landscape's
// settings, the preparation job through the source worker, the terrain
// chooser's walk and the missions page's descriptor read.
#include "kx/client/missions/mission_bundle.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/missions/mission_jobs.hpp"
#include "kx/client/missions/missions_model.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/mission_lev.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"

namespace kx::client::missions {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Edit = std::function<bool(testkit::SampleFile&)>;  // false leaves the file out

// For numbers known to be valid; value() does not return for a number that make refuses, which
// ends the test.
MissionId id(std::uint8_t n) { return MissionId::make(n).value(); }

// The sample folder, each file passed through `edit` first.
std::shared_ptr<const assets::NativeDirectory> sample_folder(const testkit::TempDir& dir, const Edit& edit = {}) {
    // The edit receives the file by reference, so it can change the bytes as well as decide
    // whether the file is written.
    for (testkit::SampleFile& file : testkit::sample_data_files())
        if (!edit || edit(file)) dir.write("game/" + file.path, file.bytes);
    return assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits).value();
}

// The unedited sample, written once for the tests that only read it.
std::shared_ptr<const assets::NativeDirectory> plain_sample() {
    // The directory object is declared first, so at exit it is destroyed after the folder that
    // reads from it.
    static const testkit::TempDir dir;
    static const auto folder = sample_folder(dir);
    return folder;
}

// Compares the whole path, so mission 1 does not match the files of missions 10 to 19.
bool is_member(const testkit::SampleFile& file, std::uint8_t mission, std::string_view name) {
    return file.path == "Data/Mission/" + std::to_string(mission) + "/" + std::string(name);
}

// Folds both outcomes into one string, so that a test can compare success and failure in the same
// way; "read" stands for success.
std::string bundle_error(const assets::NativeDirectory& folder, std::uint8_t mission) {
    auto read = read_mission_bundle(folder, id(mission), nullptr);
    return read ? "read" : read.error();
}

// Rebuilds the digest input by hand from the member table and compares the result with the one
// read_mission_bundle reports. A change to the label, the order or the length encoding fails here.
TEST(MissionBundle, TheDigestHashesTheLabelNumberAndEveryMemberInOrder) {
    const auto folder = plain_sample();
    auto files = read_mission_bundle(*folder, id(7), nullptr);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(member_path(id(7), 2), "Data/Mission/7/MISSION.WEP");

    // The 222 hashed bytes, laid out from the member table.
    Bytes input{'k', 'x', '-', 'm', 'i', 's', 's', 'i', 'o', 'n', '-',
                'b', 'u', 'n', 'd', 'l', 'e', '-', 'v', '1', 0,   7};
    // Each member adds its length in eight little-endian bytes and its own 32-byte SHA-256, not
    // its content. Five members give 5 * 40 = 200 bytes after the 22 of label, zero and mission
    // number, hence 222.
    for (const Bytes& member : files->members) {
        base::put_u64le(input, member.size());
        const auto sha = base::Sha256::digest(member);
        input.insert(input.end(), sha.begin(), sha.end());
    }
    ASSERT_EQ(input.size(), 222u);
    EXPECT_EQ(files->digest, base::Sha256::digest(input));

    // One flipped bit in the last member must change the digest, which shows that the last member
    // is covered too.
    auto changed = files->members;
    changed[4].back() ^= 1;
    EXPECT_NE(bundle_digest(id(7), changed), files->digest);
    EXPECT_NE(bundle_digest(id(8), files->members), files->digest);  // the same files under another number
}

// Each case replaces one member of mission 1 with filler of a given size. The start of the message
// tells which stage refused it: the size profile before parsing, or the parser behind it.
TEST(MissionBundle, MembersAreBoundedByTheirProfileAndAllReadBeforeAnyIsParsed) {
    struct Case {
        std::string_view member;
        std::size_t size;
        std::string expected;  // "read" when the bundle reads and parses
    };
    const std::string dat_profile = "Mission member Data/Mission/1/MISSION.DAT exceeds its checked size profile.";
    const std::string wep_profile = "Mission member Data/Mission/1/MISSION.WEP exceeds its checked size profile.";
    // The limits are tried from both sides: a 1023-byte descriptor reaches the parser and 1024
    // bytes do not; for weapons 5344 bytes reach it and 5345 do not. The 5343-byte case shows that
    // a short weapons file is left for the parser to refuse.
    const Case cases[] = {
        {"MISSION.DAT", 1023, "Mission 1 descriptor: "},  // within its profile, then refused by the parser
        {"MISSION.DAT", 1024, dat_profile},
        {"MISSION.WEP", 5344, "Mission 1 weapons: "},
        {"MISSION.WEP", 5343, "Mission 1 weapons: "},
        {"MISSION.WEP", 5345, wep_profile},
    };
    // Mission 2 is written without its team file at the start, for the last part of the test;
    // mission 1 stays complete for the cases.
    testkit::TempDir dir;
    (void)sample_folder(dir, [](testkit::SampleFile& f) { return !is_member(f, 2, "MISSION.ST1"); });
    const auto original = testkit::sample_data_files();
    for (const Case& c : cases) {
        const std::string path = "game/Data/Mission/1/" + std::string(c.member);
        dir.write(path, Bytes(c.size, 'x'));
        // Opened after the write, so that the case reads the filler just put in place.
        const auto folder = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits).value();
        EXPECT_TRUE(bundle_error(*folder, 1).starts_with(c.expected))
            << c.member << " " << c.size << ": " << bundle_error(*folder, 1);
        // Puts the sample's own member back, so that the next case has a single damaged file and
        // its message cannot come from an earlier one.
        for (const testkit::SampleFile& f : original)
            if (is_member(f, 1, c.member)) dir.write(path, f.bytes);
    }

    // A missing team file stops the mission at its read, though the
    // descriptor before it would not parse.
    dir.write("game/Data/Mission/2/MISSION.DAT", Bytes(10, 'x'));
    // The descriptor is now ten bytes of filler. If parsing came before the remaining reads, the
    // message would name the descriptor; the test expects the same text as a direct read of the
    // absent team file.
    const auto folder = assets::NativeDirectory::open(dir / "game", assets::kSourceWorkerLimits).value();
    auto direct = folder->read("Data/Mission/2/MISSION.ST1");
    ASSERT_FALSE(direct);
    EXPECT_EQ(bundle_error(*folder, 2), assets::to_string(direct.error()));
}

// A mission landscape record over the sample's HELL theme and Blue water.
formats::LegacyTerrainRecord record_of(const Bytes& bytes) {
    return formats::LegacyTerrainRecord::parse(bytes).value();
}

// Builds a record with the given theme and settings. The five words are, in order, shape seed,
// object seed, short roughness, long roughness and object amount, as the expectations of the next
// test show.
Bytes legacy_record(std::string theme, std::array<std::uint32_t, 5> words, std::uint8_t cavern_mode = 0) {
    testkit::LegacyTerrainFields f;
    f.modes = {1, cavern_mode};
    f.generator_words = words;
    f.names = {"", "", "", std::move(theme), "Blue"};
    f.graphic_flag = 0;
    f.thumbnail = testkit::write_rle_thumbnail(std::vector<testkit::RleRun>(10, testkit::RleRun{true, 116, {0x0F}}));
    return testkit::write_legacy_terrain(f);
}

// Separates values that are corrected from values that are refused. Roughness outside 0 to 100 is
// clamped, while an object amount of 101 or an unknown theme name ends the request with an error.
TEST(MissionBundle, TheLandscapeRecordNamesCheckedFoldersAndClampedSettings) {
    const auto folder = plain_sample();
    // "Hell" is the alias listed after the sample's "HELL" folder.
    const Bytes alias = legacy_record("Hell", {0x1234, 77, 0xFFFFFFF6u, 250, 100}, 2);
    auto request = mission_terrain_request(*folder, record_of(alias), nullptr);
    ASSERT_TRUE(request) << request.error();
    EXPECT_TRUE(request->theme.ends_with("/HELL")) << request->theme;
    // 0xFFFFFFF6 is -10 when read as a signed 32-bit number, so it clamps to the lower end and not
    // to 100.
    EXPECT_EQ(request->short_roughness, 0);   // negative: 0
    EXPECT_EQ(request->long_roughness, 100);  // above 100: 100
    EXPECT_EQ(request->object_amount, 100);   // exactly 100 is accepted
    // 0x1234 has its low bit clear, so the change to 0x1235 is visible; an odd seed would not show
    // it.
    EXPECT_EQ(request->shape_seed, 0x1235u);  // the cavern mode sets the low bit
    EXPECT_EQ(request->object_seed, 77u);
    EXPECT_EQ(request->kind, terrain::kKindLandscape);  // a thumbnail is no drawing

    EXPECT_EQ(mission_terrain_request(*folder, record_of(legacy_record("HELL", {0, 0, 50, 50, 101})), nullptr).error(),
              "Starting terrain object amount is outside the supported 0–100 range.");
    // The names are case-sensitive: "HELL" and the alias "Hell" are found, "hell" is not.
    EXPECT_EQ(mission_terrain_request(*folder, record_of(legacy_record("hell", {0, 0, 50, 50, 10})), nullptr).error(),
              "Starting terrain's exact catalogue name is unavailable.");
}

// Runs one preparation through a real worker thread, then calls prepare_mission directly for
// refused overrides and for cancellation. The direct calls let the test supply its own check and
// cancel flag.
TEST(MissionBundle, PreparedThroughTheSourceWorkerWithItsDigestAndLandscape) {
    const auto folder = plain_sample();
    source::SourceWorker worker(source::thread_spawner());
    ASSERT_TRUE(source::prepare_mission(worker, folder, id(3), 41));
    source::SourcePoll polled;
    // Polling is bounded, so a worker that hangs fails the test instead of blocking it. With a
    // sleep of one millisecond between tries, the limit is a minute or somewhat more.
    for (int i = 0; i < 60000 && polled.kind == source::SourcePoll::Kind::Pending; ++i) {
        polled = worker.poll();
        if (polled.kind == source::SourcePoll::Kind::Pending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(polled.kind, source::SourcePoll::Kind::Finished);
    // The text is fetched only if the assertion fails, when the variant is expected to hold the
    // error string.
    ASSERT_TRUE(std::holds_alternative<source::Inspection>(*polled.result)) << std::get<std::string>(*polled.result);
    const auto& prepared = std::get<source::inspection::MissionPrepared>(std::get<source::Inspection>(*polled.result));
    ASSERT_TRUE(prepared.bundle);
    const MissionBundle& bundle = *prepared.bundle;
    // The number 41 given to prepare_mission must come back in the message and in the bundle, so
    // that an answer can be matched to its request.
    EXPECT_EQ(prepared.request, 41u);
    EXPECT_EQ(bundle.request, 41u);
    EXPECT_EQ(bundle.mission, id(3));
    // Compared with a separate read of the same mission, which ties the bundle's identity to the
    // digest covered by the first test.
    EXPECT_EQ(bundle.identity, read_mission_bundle(*folder, id(3), nullptr)->digest);
    EXPECT_EQ(bundle.folder, folder);
    EXPECT_EQ(bundle.weapons.size(), 5344u);
    EXPECT_EQ(bundle.team_pool.size(), 412u);
    ASSERT_TRUE(bundle.landscape && bundle.landscape->lnd);
    EXPECT_EQ(bundle.landscape->request.kind, terrain::kKindLandscape);

    // Refused overrides end the job before any landscape is made.
    testkit::TempDir bad;
    const auto broken = sample_folder(bad, [](testkit::SampleFile& f) {
        if (is_member(f, 3, "MISSION.DAT")) {
            std::string text(f.bytes.begin(), f.bytes.end());
            // Replaces the key together with one digit, so the file keeps its length and remains
            // readable as text. The value 9 is one above the upper limit for word 6.
            text.replace(text.find("Human_revivo="), std::string_view("Human_revivo=1").size(), "Human_revivo=9");
            f.bytes.assign(text.begin(), text.end());
        }
        return true;
    });
    std::atomic<bool> cancel = false;
    // Hands the descriptor words to the model's own rules, so the error expected below is the text
    // that MissionOverrides::checked produces.
    const OverrideCheck check = [](const MissionFiles& files) -> std::expected<void, std::string> {
        auto checked = MissionOverrides::checked(files.descriptor);
        if (!checked) return std::unexpected(checked.error());
        return {};
    };
    EXPECT_EQ(prepare_mission(*broken, id(3), cancel, check).error(),
              "Mission descriptor word6 needs one through eight revivo.");
    // The flag is set before the call, and the intact folder is used, so cancellation is the sole
    // reason for this refusal.
    cancel = true;
    EXPECT_EQ(prepare_mission(*folder, id(3), cancel, check).error(),
              "Loading cancelled. Previous resources retained.");
}

// Leaves the files of missions 1 to 4 in place and damages the landscape of 3. The walk must still
// send 45 messages in mission order, with a failure carried in its own message and not ending the
// walk.
TEST(MissionBundle, TheChooserWalksAllMissionsPastAFailureAndStopsWhenTheReceiverGoes) {
    testkit::TempDir dir;
    const auto folder = sample_folder(dir, [](testkit::SampleFile& f) {
        if (is_member(f, 3, "MISSION.LEV")) f.bytes.back() ^= 0xFF;  // the gzip length no longer matches
        if (!f.path.starts_with("Data/Mission/")) return true;
        // The slash after the number matters: without it the prefix for mission 1 would also keep
        // missions 10 to 19.
        return f.path.starts_with("Data/Mission/1/") || f.path.starts_with("Data/Mission/2/") ||
               f.path.starts_with("Data/Mission/3/") || f.path.starts_with("Data/Mission/4/");
    });
    std::vector<MissionTerrainMessage> received;
    load_mission_terrains(folder, [&](MissionTerrainMessage m) {
        received.push_back(std::move(m));
        return true;
    });
    ASSERT_EQ(received.size(), 45u);
    // Index n - 1 holds mission n, which the checks below rely on.
    for (std::uint8_t n = 1; n <= 45; ++n) EXPECT_EQ(received[n - 1].mission, n);
    for (const std::uint8_t n : {1, 2, 4}) {
        ASSERT_TRUE(received[n - 1].entry) << int(n) << ": " << received[n - 1].entry.error();
        EXPECT_TRUE(received[n - 1].entry->preview.picture);
    }
    ASSERT_FALSE(received[2].entry);
    EXPECT_TRUE(received[2].entry.error().starts_with("Mission 3 landscape: ")) << received[2].entry.error();
    // Index 4 is mission 5, the first one without files. Its message is the one a direct read of
    // the missing descriptor gives.
    EXPECT_EQ(received[4].entry.error(), assets::to_string(folder->read("Data/Mission/5/MISSION.DAT").error()));

    int sent = 0;
    // The callback returns true for the first message and false for the second, so exactly two
    // calls show that the walk stops at once.
    load_mission_terrains(folder, [&](MissionTerrainMessage) { return ++sent < 2; });
    EXPECT_EQ(sent, 2);
}

// Gives mission 1 a landscape with a drawn mask and checks that the chooser reports a drawing and
// shows it at its full width of 1920, not at thumbnail size.
TEST(MissionBundle, TheChooserShowsADrawingItself) {
    testkit::TempDir dir;
    testkit::LegacyTerrainFields f;
    f.modes = {1, 0};
    f.generator_words = {1, 2, 30, 40, 5};
    f.names = {"", "", "", "HELL", "Blue"};
    f.graphic_flag = 1;
    f.mask_width = 1920;
    f.mask_height = 696;
    // One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows, is 167040 bytes.
    f.mask = Bytes(167040, 0);
    std::fill(f.mask.end() - 240 * 100, f.mask.end(), 0xFF);  // the lowest hundred rows are land
    const Bytes lev = testkit::write_mission_lev(testkit::write_legacy_terrain(f));
    const auto folder = sample_folder(dir, [&](testkit::SampleFile& file) {
        if (is_member(file, 1, "MISSION.LEV")) file.bytes = lev;
        return !file.path.starts_with("Data/Mission/") || file.path.starts_with("Data/Mission/1/");
    });
    std::optional<MissionTerrainMessage> first;
    // Returning false after the first message ends the walk at mission 1, the one mission whose
    // files were kept.
    load_mission_terrains(folder, [&](MissionTerrainMessage m) {
        first = std::move(m);
        return false;
    });
    ASSERT_TRUE(first && first->entry) << (first ? first->entry.error() : "nothing sent");
    EXPECT_EQ(first->entry->request.kind, terrain::kKindDrawing);
    const auto& picture = first->entry->preview.picture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1920);
    EXPECT_EQ(picture->caption,
              "Terrain chooser: 1920 × 696; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
}

// Covers the two ways to get no descriptor, a number outside the missions and a file that cannot
// be read, and then one successful read.
TEST(MissionBundle, TheDescriptorReadGivesNothingForMissionZeroOrAnUnreadableFile) {
    testkit::TempDir dir;
    const auto folder = sample_folder(dir, [](testkit::SampleFile& f) { return !is_member(f, 9, "MISSION.DAT"); });
    EXPECT_FALSE(read_mission_descriptor(*folder, 0));
    EXPECT_FALSE(read_mission_descriptor(*folder, 9));
    const auto words = read_mission_descriptor(*folder, 8);
    ASSERT_TRUE(words);
    // Word 1 is the turn time: 30 + 5 * 8 = 70 for mission 8, within the 15 to 90 that
    // MissionOverrides::checked accepts.
    EXPECT_EQ((*words)[1], 30u + 5 * 8);  // the sample's turn time of mission 8
}

}  // namespace
}  // namespace kx::client::missions
