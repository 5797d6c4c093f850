// The reading jobs over the game data's catalogue, setup, team and legacy
// files, through the worker, and the readers they run at their bounds.
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/internet_directory.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

using preview::LegacyKind;
using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// Builds the (offset, byte) patches a GameRecord takes in its bytes list, one for each character.
// "Data/land.dat" at 3182 gives 13 pairs, for offsets 3182 through 3194. No terminator is added,
// so a text written this way ends only where the record holds a zero byte after it.
std::vector<std::pair<std::size_t, std::uint8_t>> text_at(std::size_t at, std::string_view text) {
    std::vector<std::pair<std::size_t, std::uint8_t>> out;
    for (std::size_t i = 0; i < text.size(); ++i) out.emplace_back(at + i, static_cast<std::uint8_t>(text[i]));
    return out;
}

// A GAME record naming a landscape and a session, seed 0x01020304, flag 7.
testkit::GameRecord setup_record(std::string_view landscape = "Data/land.dat",
                                 std::string_view session = "Data/Session.dat") {
    testkit::GameRecord r;
    // The landscape text has the 48 bytes from 3182 through 3229, up to the flag at 3230, and the
    // session text starts right after that flag.
    r.bytes = text_at(3182, landscape);
    for (auto b : text_at(3231, session)) r.bytes.push_back(b);
    // The seed lies low byte first: 4 at 3160 up to 1 at 3163 reads back as 0x01020304. The flag
    // is not zero, so it cannot end a landscape text that fills its whole field.
    r.bytes.insert(r.bytes.end(), {{3160, 4}, {3161, 3}, {3162, 2}, {3163, 1}, {3230, 7}});
    return r;
}

// A temporary game-data folder. The test writes its files into dir and then calls open(). If the
// folder cannot be opened, value() throws and the test fails there.
struct Folder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> open() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
};

// Takes one folder and one worker through each kind of reading job, then through the ways a job
// can end badly. Each request has to be accepted first, and run_one then drives it to its result
// before the next request is made.
TEST(InspectionJobs, EachReaderHandsBackItsParsedFile) {
    Folder f;
    f.dir.write("Data/Wav/names.wdb",
                testkit::write_bank_names({{"Hello", "Hello.wav", "greets"}, {"Bye", "ByeBye.WAV", ""}}));
    f.dir.write("setup.gam", testkit::game_record(setup_record()));
    f.dir.write("teams.dat", testkit::write_team_pool({{}, {.team_name = "Blue"}}));
    // This is the exact length of a statistics record. Read as a team pool further down, the same
    // file makes 11 records of 412 bytes (4532) with 40 bytes over.
    f.dir.write("stat.dat", std::vector<std::uint8_t>(4572, 1));
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    ASSERT_TRUE(worker.banks(dir, "Data/Wav/names.wdb"));
    const auto banks = inspection_of<inspection::Banks>(run_one(worker, s));
    EXPECT_EQ(banks.path, "Data/Wav/names.wdb");
    ASSERT_EQ(banks.catalogue->cues.size(), 2u);
    EXPECT_EQ(banks.catalogue->cues[1].wav.text(), "ByeBye.WAV");
    EXPECT_EQ(banks.catalogue->cues[0].cue_description, "greets");
    // The catalogue keeps the file's own bytes beside the parsed cues, as many as the job reports
    // in length.
    EXPECT_EQ(banks.catalogue->bytes.size(), banks.length);

    ASSERT_TRUE(worker.setup(dir, "setup.gam"));
    const auto setup = inspection_of<inspection::Setup>(run_one(worker, s));
    EXPECT_EQ(setup.import->landscape_path.text(), "Data/land.dat");
    EXPECT_EQ(setup.import->session_path.text(), "Data/Session.dat");
    EXPECT_EQ(setup.import->seed, 0x01020304u);
    EXPECT_EQ(setup.import->record.size(), 3284u);

    ASSERT_TRUE(worker.teams(dir, "teams.dat"));
    // Two records of 412 bytes each. The pool is kept as raw bytes, so its size is in bytes and
    // not in teams.
    EXPECT_EQ(inspection_of<inspection::Teams>(run_one(worker, s)).import->pool().size(), 824u);

    ASSERT_TRUE(worker.legacy(dir, "stat.dat", LegacyKind::StatisticsRecord));
    const auto legacy = inspection_of<inspection::Legacy>(run_one(worker, s));
    EXPECT_EQ(std::get<preview::LegacyStatistics>(legacy.inspection->holds).retained, 4572u);
    EXPECT_EQ(legacy.inspection->bytes.size(), 4572u);

    ASSERT_TRUE(worker.setup(dir, "absent.gam"));
    // The expected text comes from reading the same absent name straight from the directory, so
    // the job has to pass the directory's error on unchanged.
    EXPECT_EQ(error_of(run_one(worker, s)), assets::to_string(dir->read("absent.gam").error()));
    // A catalogue refused over its bytes names its file as damaged.
    ASSERT_TRUE(worker.banks(dir, "setup.gam"));
    // This job still finishes with an inspection: the catalogue is empty and damaged says which
    // file was refused and why. Code that takes the result must test the catalogue before it uses
    // it.
    const auto refused = inspection_of<inspection::Banks>(run_one(worker, s));
    EXPECT_FALSE(refused.catalogue);
    ASSERT_TRUE(refused.damaged);
    EXPECT_EQ(refused.damaged->file, "setup.gam");
    EXPECT_TRUE(refused.damaged->member.empty());
    EXPECT_TRUE(refused.damaged->text.starts_with(
        "Could not read speech cue catalogue: invalid or unsupported cue metadata: "));
    // A refused team pool comes back as the job's error text, not as a finished inspection with a
    // damaged part.
    ASSERT_TRUE(worker.teams(dir, "stat.dat"));
    EXPECT_EQ(error_of(run_one(worker, s)), "Team pool has a partial 40-byte final record.");
    ASSERT_TRUE(worker.legacy(dir, "setup.gam", LegacyKind::ServerDirectory));
    // The job is accepted but has not run yet, because the manual spawner holds it until run_one.
    // Cancelling in that gap must give Cancelled and no inspection.
    worker.cancel();
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
}

// Covers the size limit, the empty catalogue, which is valid, and a cue whose file name is
// refused.
TEST(BankCatalogue, Bounds) {
    // One byte over the limit of 65536. The error speaks of the size and not of the contents,
    // although these zero bytes are no written catalogue.
    EXPECT_EQ(preview::BankCatalogue::from_bytes(std::vector<std::uint8_t>(65'537, 0)).error().to_string(),
              "Speech cue catalogue has 65537 bytes; limit is 65536");
    EXPECT_TRUE(preview::BankCatalogue::from_bytes(testkit::write_bank_names({}))->cues.empty());
    // The question mark in the WAV name makes the whole catalogue fail, not just the cue that
    // holds it.
    const auto bad = preview::BankCatalogue::from_bytes(testkit::write_bank_names({{"a", "a?b.wav", ""}}));
    EXPECT_TRUE(bad.error().to_string().starts_with("Could not read speech cue catalogue: "))
        << bad.error().to_string();
}

// Each case spoils one thing in a record that is otherwise accepted, so the text shows which check
// refused it. Both path fields are covered, as the message names the landscape or the session.
TEST(SetupImport, RecordAndPathRefusals) {
    auto with_tail = testkit::game_record(setup_record());
    with_tail.push_back(0);
    // 48 characters fill 3182 through 3229, and the next byte is the flag 7, so the field holds no
    // zero to end the path.
    auto unterminated = setup_record(std::string(48, 'a'));
    // The escape makes the single byte 0xE9, outside ASCII. It ends at the dot because a dot is no
    // hex digit; a letter from a to f there would be taken into the escape.
    auto accented = setup_record("Data/land.dat", "Data/Caf\xE9.dat");
    // The path is plain ASCII and properly ended, so it passes the checks on the text and is
    // refused by the asset path rules. The expected reason is taken from that parser.
    auto parent = setup_record("../land.dat");
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {with_tail, "Could not import setup: invalid or unsupported GAME configuration: TrailingBytes(1)"},
        {testkit::game_record(unterminated), "The setup landscape path has no terminator within its supported bounds"},
        {testkit::game_record(accented), "The setup session path uses unsupported non-ASCII characters"},
        {testkit::game_record(parent), "Could not import setup landscape path: " +
                                           assets::to_string(assets::AssetPath::parse("../land.dat").error())},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(preview::SetupImport::from_bytes(bytes).error().to_string(), text);
}

// Tries each kind just past its limits: the shared file size, the fixed statistics length, and the
// record count and record length of a server directory.
TEST(LegacyInspection, BoundsOfEachKind) {
    using preview::LegacyInspection;
    const std::string limit = "Legacy file exceeds the 4194304-byte inspection limit";
    for (auto kind : {LegacyKind::SessionStream, LegacyKind::StatisticsRecord, LegacyKind::ServerDirectory}) {
        // 4,194,305 is 4 MiB plus one byte. The same text for all three kinds shows that the size
        // limit does not depend on the kind.
        EXPECT_EQ(LegacyInspection::from_bytes(kind, std::vector<std::uint8_t>(4'194'305, 0)).error(), limit);
    }
    // One byte short of and one byte past the 4572 that a statistics record needs; neither is
    // padded or cut to fit.
    for (std::size_t n : {4571u, 4573u}) {
        EXPECT_TRUE(LegacyInspection::from_bytes(LegacyKind::StatisticsRecord, std::vector<std::uint8_t>(n, 0))
                        .error()
                        .starts_with("invalid legacy statistics boundary: "));
    }
    const std::vector<testkit::InternetRecordFields> two_hundred(200);
    auto servers =
        LegacyInspection::from_bytes(LegacyKind::ServerDirectory, testkit::write_internet_directory(two_hundred));
    // 200 is the highest count accepted, and the 201 below is the first one refused.
    EXPECT_EQ(std::get<preview::LegacyServers>(servers->holds).entries, 200u);
    EXPECT_EQ(
        LegacyInspection::from_bytes(LegacyKind::ServerDirectory,
                                     testkit::write_internet_directory(std::vector<testkit::InternetRecordFields>(201)))
            .error(),
        "Internet directory has 201 records; supported maximum is 200.");
    // The length is checked before the zeros mean anything: 350 bytes leave 2 over after the last
    // whole record.
    EXPECT_EQ(LegacyInspection::from_bytes(LegacyKind::ServerDirectory, std::vector<std::uint8_t>(350, 0)).error(),
              "Internet directory has a partial 2-byte final record.");
}

// A session is a GAME record followed by a stream of blocks. Trouble in the stream or in the team
// count is told in its own field and leaves the other results usable, while a bad GAME record
// fails the whole inspection.
TEST(LegacyInspection, ASessionWalksItsFramedBlocks) {
    using preview::LegacyInspection;
    auto record = setup_record();
    // One team entry in slot 0, one declared.
    record.bytes.emplace_back(1127, 1);
    // The entries start at 1128, right after the declared count at 1127, and the name lies 2 bytes
    // into its entry.
    for (auto b : text_at(1128 + 2, "Red")) record.bytes.push_back(b);
    auto session = testkit::game_record(record);
    session.insert(session.end(), {0, 0, 0, 0});  // one empty block
    auto one = LegacyInspection::from_bytes(LegacyKind::SessionStream, session);
    ASSERT_TRUE(one) << one.error();
    const auto& s = std::get<preview::LegacySession>(one->holds);
    // blocks and teams hold either a count or the text of a refusal. Naming size_t makes the
    // comparison fail if the variant holds a text, even where a count was expected.
    EXPECT_EQ(s.blocks, (std::variant<std::size_t, std::string>(std::size_t{1})));
    EXPECT_EQ(s.teams, (std::variant<std::size_t, std::string>(std::size_t{1})));
    // Counts the bytes after the GAME record, so the empty block still adds its four.
    EXPECT_EQ(s.stream_bytes, 4u);
    EXPECT_EQ(s.seed, 0x01020304u);
    EXPECT_EQ(s.flag, 7);
    EXPECT_EQ(one->bytes, session);

    // Three bytes are too few for the four that even an empty block takes. The walk reports this
    // in blocks, and teams is still counted as 0.
    auto stray = testkit::game_record(setup_record());
    stray.insert(stray.end(), {1, 2, 3});
    const auto walked =
        std::get<preview::LegacySession>(LegacyInspection::from_bytes(LegacyKind::SessionStream, stray)->holds);
    EXPECT_TRUE(std::get<std::string>(walked.blocks).starts_with("invalid or unsupported legacy session: "));
    EXPECT_EQ(walked.teams, (std::variant<std::size_t, std::string>(std::size_t{0})));

    // The list now holds two patches for 1127, first 1 and then 2. The later one has to win for
    // the declared count to be 2 against the single entry "Red".
    record.bytes.emplace_back(1127, 2);  // two declared, one present
    const auto miscounted = std::get<preview::LegacySession>(
        LegacyInspection::from_bytes(LegacyKind::SessionStream, testkit::game_record(record))->holds);
    EXPECT_EQ(std::get<std::string>(miscounted.teams), "GAME selected count disagrees with physical entries");
    // Two bytes cannot hold a GAME record, so there is no inspection to put a text into and the
    // error comes back by itself.
    EXPECT_TRUE(LegacyInspection::from_bytes(LegacyKind::SessionStream, std::vector<std::uint8_t>{'G', 'A'})
                    .error()
                    .starts_with("invalid or unsupported legacy session: invalid or unsupported GAME configuration: "));
}

// Checks the pool by size alone: empty is valid, 100 records of 412 bytes are the most, and the
// length must divide evenly. 413 bytes leave 1 over.
TEST(TeamImport, PoolShape) {
    EXPECT_TRUE(team_import::TeamImport::from_bytes({})->pool().empty());
    EXPECT_EQ(team_import::TeamImport::from_bytes(std::vector<std::uint8_t>(412 * 100, 0))->pool().size(), 41'200u);
    EXPECT_EQ(team_import::TeamImport::from_bytes(std::vector<std::uint8_t>(412 * 101, 0)).error(),
              "Team pool has 101 records; supported maximum is 100.");
    EXPECT_EQ(team_import::TeamImport::from_bytes(std::vector<std::uint8_t>(413, 0)).error(),
              "Team pool has a partial 1-byte final record.");
}

// A cue gives up to two paths: first lies in the named speech bank's folder and is empty when no
// bank is named, and second lies straight under Data/Wav/Speech. The file name keeps its letter
// case.
TEST(BankCatalogue, PreviewPathsOfACue) {
    const auto catalogue = preview::BankCatalogue::from_bytes(
        testkit::write_bank_names({{"Hello", "Hello.WAV", ""}, {"Odd", "speech.mp3", ""}}));
    ASSERT_TRUE(catalogue) << catalogue.error().to_string();
    const auto& hello = catalogue->cues[0];
    const auto plain = hello.preview_paths("").value();
    EXPECT_EQ(plain.first, std::nullopt);
    EXPECT_EQ(plain.second.text(), "Data/Wav/Speech/Hello.WAV");
    EXPECT_EQ(hello.preview_paths("English")->first->text(), "Data/Wav/Speech/English/Hello.WAV");
    // The bank must be one folder name, so a slash in it is refused and not followed into a deeper
    // folder.
    EXPECT_EQ(hello.preview_paths("English/Extra").error(), "Enter one speech bank folder name.");
    // The catalogue itself accepted this cue. The WAV ending is checked when its paths are asked
    // for, and "Hello.WAV" shows that the check ignores letter case.
    EXPECT_EQ(catalogue->cues[1].preview_paths("").error(), "Choose a speech cue with a single WAV filename.");
}

}  // namespace
}  // namespace kx::client::source
