// The missions menu's records and jobs: the 112-byte progress record and
// its decoder's refusals, the team library file, the starter teams, and the
// menu load and compare-before-write progress save through the worker.
#include "kx/client/missions/mission_jobs.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/setup/profile_restore.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_library/team_library.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

using team_library::TeamLibrary;
using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;
using Bytes = std::vector<std::uint8_t>;

// A progress record from its fields, checksum made over bytes 0 to 79.
Bytes record(std::uint64_t unlocked, std::uint64_t generation, std::uint8_t next, std::uint8_t flag,
             std::uint8_t receipt_mission, std::uint8_t body_byte = 0) {
    // Layout: magic at 0, unlocked bits at 8, generation at 16, next mission at 24, receipt flag
    // at 25, receipt mission at 26, zeros from 27 to 31, receipt body from 32 to 79, and the
    // SHA-256 digest in the last 32 bytes.
    Bytes r(112, 0);
    std::copy_n("KXMIS001", 8, r.begin());
    base::store_u64le(r.data() + 8, unlocked);
    base::store_u64le(r.data() + 16, generation);
    r[24] = next;
    r[25] = flag;
    r[26] = receipt_mission;
    std::fill(r.begin() + 32, r.begin() + 80, body_byte);
    // The digest is taken after the fields are set, so a record with an impossible field still
    // carries a matching checksum and the decoder has to refuse it for the field itself.
    const auto digest = base::Sha256::digest(std::span(r).first(80));
    std::copy(digest.begin(), digest.end(), r.begin() + 80);
    return r;
}

MissionProgress won_first() {
    MissionProgress p;
    // Mission n is bit n - 1, so 0b11 unlocks missions 1 and 2: the one the receipt names and the
    // one that follows.
    p.unlocked = 0b11;
    p.generation = 1;
    p.next_mission = MissionId::make(2).value();
    p.receipt = MissionReceipt{MissionId::make(1).value(), {}};
    p.receipt->body.fill(7);
    return p;
}

TEST(MissionProgress, RecordLayoutAndDecoderRefusals) {
    const auto fresh = MissionProgress{}.encode();
    // Fresh progress has no unlocked bits and no receipt, yet its next mission is 1, because 0 is
    // not a valid mission number.
    EXPECT_EQ(Bytes(fresh.begin(), fresh.end()), record(0, 0, 1, 0, 0));
    const auto won = won_first().encode();
    EXPECT_EQ(Bytes(won.begin(), won.end()), record(0b11, 1, 2, 1, 1, 7));
    EXPECT_EQ(MissionProgress::decode(won), won_first());

    EXPECT_EQ(MissionId::make(0).error(), "Select an original mission from 1 through 45.");
    EXPECT_EQ(MissionId::make(46).error(), "Select an original mission from 1 through 45.");
    EXPECT_TRUE(MissionId::make(45));

    constexpr std::string_view kCorrupt =
        "Saved mission progress is incomplete or corrupt; previous selection retained.";
    Bytes flipped = record(0, 0, 1, 0, 0);
    // Byte 30 holds no field but lies within the 80 bytes under the digest. The digest is left as
    // it was, so the change shows up as a checksum mismatch.
    flipped[30] = 1;
    Bytes short_record = record(0, 0, 1, 0, 0);
    short_record.pop_back();
    Bytes long_record = record(0, 0, 1, 0, 0);
    long_record.push_back(0);
    Bytes magic = record(0, 0, 1, 0, 0);
    magic[7] = '2';
    // Apart from the first four, the cases carry a matching checksum and reach the field checks.
    // Missions 1 to 45 use bits 0 to 44, which makes bit 45 the first unsupported one. With
    // unlocked 0b10 just mission 2 is open, so a receipt for mission 1 contradicts it.
    const struct {
        const char* name;
        Bytes bytes;
        std::string_view error;
    } cases[] = {
        {"111 bytes", short_record, kCorrupt},
        {"113 bytes", long_record, kCorrupt},
        {"magic", magic, kCorrupt},
        {"a byte under the checksum", flipped, kCorrupt},
        {"bit 45", record(std::uint64_t{1} << 45 | 1, 1, 1, 1, 1), "Saved mission progress has unsupported fields."},
        {"flag 2", record(1, 1, 1, 2, 1), "Saved mission progress has unsupported fields."},
        {"next 0", record(0, 0, 0, 0, 0), "Select an original mission from 1 through 45."},
        {"next 46", record(0, 0, 46, 0, 0), "Select an original mission from 1 through 45."},
        {"generation without receipt", record(0, 1, 1, 0, 0),
         "Saved mission progress is missing its terminal receipt."},
        {"body without receipt", record(0, 0, 1, 0, 0, 3), "Saved mission progress is missing its terminal receipt."},
        {"receipt mission 0", record(1, 1, 1, 1, 0), "Select an original mission from 1 through 45."},
        {"receipt mission locked", record(0b10, 1, 1, 1, 1),
         "Saved mission progress disagrees with its terminal receipt."},
        {"receipt at generation 0", record(1, 0, 1, 1, 1),
         "Saved mission progress disagrees with its terminal receipt."},
    };
    for (const auto& c : cases) {
        auto decoded = MissionProgress::decode(c.bytes);
        // A record that decodes by mistake yields a text that matches no expected error, so the
        // failure names the case instead of reading an absent error.
        EXPECT_EQ(decoded ? std::string("(decoded)") : decoded.error(), c.error) << c.name;
    }
}

TEST(TeamLibrary, FileVersionsAndRefusals) {
    const Bytes empty = TeamLibrary{}.encode();
    // An empty library is a 64-byte header followed by a 32-byte digest.
    EXPECT_EQ(empty.size(), 96u);
    EXPECT_EQ(TeamLibrary::decode(empty), TeamLibrary{});

    const TeamLibrary starters = TeamLibrary::starter_teams();
    const Bytes two = starters.encode();
    // Each team adds 420 bytes: an 8-byte identity and a 412-byte record. Two starters make 96 +
    // 840 = 936 bytes.
    EXPECT_EQ(two.size(), 96u + 2 * 420);
    EXPECT_EQ(TeamLibrary::decode(two), starters);

    // Version 1: no sequence and no credit digest, entries from offset 24.
    Bytes v1(two.begin(), two.begin() + 24);
    base::store_u32le(v1.data() + 8, 1);
    // Skips the 40 header bytes from 24 to 63 and leaves out the old digest, which covers the
    // version 2 layout and would not match this one.
    v1.insert(v1.end(), two.begin() + 64, two.end() - 32);
    const auto d1 = base::Sha256::digest(v1);
    v1.insert(v1.end(), d1.begin(), d1.end());
    auto from_v1 = TeamLibrary::decode(v1);
    ASSERT_TRUE(from_v1) << from_v1.error();
    EXPECT_EQ(from_v1->teams, starters.teams);
    // The older file has no sequence to read, so the decoder supplies 1.
    EXPECT_EQ(from_v1->competition_sequence, 1u);

    // Recomputes the trailing digest on a copy. Without it the identity cases would be refused for
    // their checksum and never reach the identity checks.
    auto resealed = [](Bytes b) {
        const auto d = base::Sha256::digest(std::span(b).first(b.size() - 32));
        std::copy(d.begin(), d.end(), b.end() - 32);
        return b;
    };
    Bytes count_101 = two;
    // The count is at offset 12. The digest is not renewed here, nor for version 3, so their own
    // errors show that version and count are checked before the checksum.
    base::store_u32le(count_101.data() + 12, 101);
    Bytes flipped = two;
    // Byte 100 is inside the first team's record, which runs from 72 to 483.
    flipped[100] ^= 1;
    Bytes next_is_taken = two;
    base::store_u64le(next_is_taken.data() + 16, 2);  // team 2's identity is no longer below it
    Bytes twice = two;
    // The second entry starts at 64 + 420 = 484 with its identity, so writing 1 there repeats the
    // first team's.
    base::store_u64le(twice.data() + 64 + 420, 1);
    Bytes version_3 = two;
    base::store_u32le(version_3.data() + 8, 3);
    // The 55-byte file is one byte short of a version 1 header and digest, 24 + 32 = 56.
    const struct {
        const char* name;
        Bytes bytes;
        std::string_view error;
    } cases[] = {
        {"too short", Bytes(two.begin(), two.begin() + 55),
         "Invalid or oversized native team library. Existing teams retained."},
        {"version 3", version_3, "Unsupported team library version. Existing teams retained."},
        {"count 101", count_101, "Truncated or extended team library."},
        {"a changed byte", flipped, "Team library checksum failed. Existing teams retained."},
        {"identity at next", resealed(next_is_taken), "Invalid or repeated native team identity."},
        {"identity repeated", resealed(twice), "Invalid or repeated native team identity."},
    };
    for (const auto& c : cases) {
        auto decoded = TeamLibrary::decode(c.bytes);
        EXPECT_EQ(decoded ? std::string("(decoded)") : decoded.error(), c.error) << c.name;
    }
}

TEST(TeamLibrary, StarterTeamsAreTheEditorsNewTeamsRenamed) {
    const TeamLibrary s = TeamLibrary::starter_teams();
    ASSERT_EQ(s.teams.size(), 2u);
    EXPECT_EQ(s.next_identity, 3u);
    // Reads up to the first zero byte, so it relies on the text field being zero-terminated within
    // the record.
    auto text_at = [](const team_library::TeamRecord& r, std::size_t at) {
        return std::string(reinterpret_cast<const char*>(r.data() + at));
    };
    EXPECT_EQ(s.teams[1].identity, 2u);
    EXPECT_EQ(text_at(s.teams[1].record, 2), "Player 2");
    EXPECT_EQ(text_at(s.teams[1].record, 68), "Default");
    // The eight names start at offset 104 and are 20 bytes apart, so index 7, the eighth, is at
    // 244.
    EXPECT_EQ(text_at(s.teams[1].record, 104 + 20 * 7), "P2 Kelbo 8");
    EXPECT_EQ(base::load_u32le(s.teams[0].record.data() + 384), 0u);  // human
    EXPECT_EQ(base::load_u32le(s.teams[0].record.data() + 392), 1u);
}

TEST(TeamLibrary, InsertImportLookupAndSelectorsKeepTheLibraryOnFailure) {
    TeamLibrary lib = TeamLibrary::starter_teams();
    const auto record = lib.teams[0].record;
    // The new team takes the library's next identity, which is 3 after the two starters.
    EXPECT_EQ(lib.insert(record).value(), 3u);
    EXPECT_EQ(lib.team(3).value()->record, record);
    EXPECT_EQ(lib.team(9).error(), "Choose a team first.");

    const auto pool = lib.pool_bytes();  // three records
    // An empty import succeeds without using up an identity, so the next import still starts at 4.
    EXPECT_EQ(lib.import({}).value(), std::vector<std::uint64_t>{});
    EXPECT_EQ(lib.next_identity, 4u);
    EXPECT_EQ(lib.import(pool).value(), (std::vector<std::uint64_t>{4, 5, 6}));
    // 413 bytes are one whole record and one stray byte. The whole import is refused rather than
    // keeping the complete record.
    EXPECT_EQ(lib.import(std::span(pool).first(413)).error(),
              formats::to_string(formats::TeamError::partial_record(1)));
    while (lib.teams.size() < 98) ASSERT_TRUE(lib.insert(record));
    const TeamLibrary before = lib;
    // 98 teams and three more would make 101. No part of the import is kept, although two of the
    // records would still have fitted.
    EXPECT_EQ(lib.import(pool).error(), "The team library holds at most 100 teams.");
    EXPECT_EQ(lib, before);
    TeamLibrary late = TeamLibrary::starter_teams();
    // The largest value can be the next identity but is never given to a team. Three records would
    // need it and are refused; two take max - 2 and max - 1, after which even a single insert
    // fails.
    late.next_identity = std::numeric_limits<std::uint64_t>::max() - 2;  // room for two more identities
    EXPECT_EQ(late.import(pool).error(), "Team identity space is exhausted.");
    const std::uint64_t first = late.next_identity;
    EXPECT_EQ(late.import(std::span(pool).first(824)).value(), (std::vector<std::uint64_t>{first, first + 1}));
    EXPECT_EQ(late.insert(record).error(), "Team identity space is exhausted.");

    // Selectors: positions by identity, checked as the setup's import checks them.
    const TeamLibrary starters = TeamLibrary::starter_teams();
    // Identity 2 is at position 1 and identity 1 at position 0. The skipped slot and the unlisted
    // ones become -1, up to six selectors.
    EXPECT_EQ(starters.selectors({2, std::nullopt, 1}).value(), (team_import::TeamSelectors{1, -1, 0, -1, -1, -1}));
    EXPECT_EQ(starters.selectors({7}).error(), "A selected team was deleted. Choose its replacement.");
    TeamLibrary twins = starters;
    // The identities still differ, so the refusal comes from comparing the names in the records.
    twins.teams[1].record = twins.teams[0].record;  // the same name twice
    EXPECT_EQ(twins.selectors({1, 2}).error(), "Selected team names must be distinct (original byte comparison)");
}

// Keeps the file in memory and counts writes, so a test can tell a skipped save from one that
// stored the same bytes. An empty optional stands for a file that does not exist yet.
struct CountingStore final : desktop::ContentStore {
    std::optional<Bytes> file;
    int saves = 0;
    [[nodiscard]] std::expected<std::optional<Bytes>, std::string> load() override { return file; }
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) override {
        ++saves;
        file.emplace(bytes.begin(), bytes.end());
        return {};
    }
};

TEST(MissionJobs, MenuLoadsTheLibraryOrTheStartersAndTheProgress) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto teams = std::make_shared<CountingStore>();
    auto progress = std::make_shared<CountingStore>();
    // Neither store has a file, which is not an error: the menu gets the starter teams and fresh
    // progress.
    ASSERT_TRUE(source::load_mission_menu(worker, teams, progress));
    auto menu = inspection_of<inspection::MissionMenu>(run_one(worker, s)).menu;
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->teams.size(), 2u);
    EXPECT_EQ(menu->teams[0].record, TeamLibrary::starter_teams().teams[0].record);
    EXPECT_EQ(menu->progress, MissionProgress{});

    TeamLibrary one;
    // The saved library holds the second starter's record under identity 1, so its single team
    // cannot be mistaken for the starters.
    one.teams.push_back({1, TeamLibrary::starter_teams().teams[1].record});
    // Must be above every identity in use, or the decoder refuses the file.
    one.next_identity = 2;
    teams->file = one.encode();
    const auto won = won_first().encode();
    progress->file = Bytes(won.begin(), won.end());
    ASSERT_TRUE(source::load_mission_menu(worker, teams, progress));
    menu = inspection_of<inspection::MissionMenu>(run_one(worker, s)).menu;
    ASSERT_EQ(menu->teams.size(), 1u);
    EXPECT_EQ(menu->progress, won_first());

    // Byte 40 is in the receipt body, so the checksum fails. The whole menu load then fails, where
    // a missing file would have given fresh progress.
    progress->file->at(40) ^= 1;
    ASSERT_TRUE(source::load_mission_menu(worker, teams, progress));
    EXPECT_EQ(error_of(run_one(worker, s)),
              "Saved mission progress is incomplete or corrupt; previous selection retained.");
}

TEST(MissionJobs, ProgressIsSavedOnlyOverItsBase) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto store = std::make_shared<CountingStore>();
    // With no file stored, fresh progress counts as the matching base and the save goes through.
    ASSERT_TRUE(source::save_mission_progress(worker, store, MissionProgress{}, won_first()));
    EXPECT_EQ(inspection_of<inspection::MissionProgressSaved>(run_one(worker, s)).progress, won_first());
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(MissionProgress::decode(*store->file), won_first());

    // The same save again finds its target stored and writes nothing.
    ASSERT_TRUE(source::save_mission_progress(worker, store, MissionProgress{}, won_first()));
    inspection_of<inspection::MissionProgressSaved>(run_one(worker, s));
    EXPECT_EQ(store->saves, 1);

    // A result computed from other progress is refused.
    MissionProgress later = won_first();
    later.generation = 5;
    // The store holds the first win, which is neither this save's base nor its target, so writing
    // would lose progress the result was not computed from.
    ASSERT_TRUE(source::save_mission_progress(worker, store, MissionProgress{}, later));
    EXPECT_EQ(error_of(run_one(worker, s)), "Mission progress changed since this result; reload before saving.");
    EXPECT_EQ(store->saves, 1);

    // A corrupt file is never overwritten.
    store->file->at(0) = 'X';
    // The base passed is the progress that was stored before the damage, so the refusal comes from
    // decoding the file, not from the comparison.
    ASSERT_TRUE(source::save_mission_progress(worker, store, won_first(), later));
    EXPECT_EQ(error_of(run_one(worker, s)),
              "Saved mission progress is incomplete or corrupt; previous selection retained.");
    EXPECT_EQ(store->saves, 1);
}

}  // namespace
}  // namespace kx::client::source
