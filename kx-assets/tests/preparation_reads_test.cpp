/*
 * Checks the cache that PreparationReads puts in front of an AssetSource, mostly with a fake
 * source that counts the reads reaching it. A file or a Missing answer is kept under the folded
 * path, and the number of paths and the total bytes are both bounded. The collected record can be
 * taken out and used to seed another instance, which then answers without the source. The last
 * tests use real directories to show that verify reports a cached outcome that no longer holds.
 */
#include "kx/assets/preparation_reads.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::assets {
namespace {

using K = AssetError::Kind;
using testkit::TempDir;

// Serves files of a chosen size by name; "missing*" are Missing, "dir*" NotAFile.
class FakeSource final : public AssetSource {
public:
    std::expected<AssetBytes, AssetError> read(std::string_view path) const override {
        ++calls;
        const std::string p(path);
        // The prefix test is case-sensitive, so "MISSING.bin" would be served as a file if it ever
        // got here. A test relies on that to prove the answer came from the cache.
        if (p.starts_with("missing")) return std::unexpected(AssetError::with_path(K::Missing, p));
        if (p.starts_with("dir")) return std::unexpected(AssetError::with_path(K::NotAFile, p));
        return AssetBytes{p, size, std::vector<std::uint8_t>(size, 7)};
    }
    // Mutable because read is const in the interface; the tests compare this count to tell a
    // cached answer from a new read.
    mutable int calls = 0;
    // Tests change this between reads to choose how many bytes the next uncached file adds.
    std::size_t size = 3;
};

TEST(PreparationReads, CachesSuccessesAndMissingByKey) {
    auto fake = std::make_shared<FakeSource>();
    PreparationReads reads(fake);
    auto first = reads.read("Data\\A.bin");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "Data/A.bin");
    // The whole result is compared, path included, so the second spelling gets back the path
    // stored by the first read.
    EXPECT_EQ(reads.read("data/a.BIN").value(), *first);
    EXPECT_EQ(fake->calls, 1);

    EXPECT_EQ(reads.read("missing.bin").error().kind, K::Missing);
    EXPECT_EQ(reads.read("MISSING.bin").error().kind, K::Missing);
    EXPECT_EQ(fake->calls, 2);

    EXPECT_EQ(reads.read("dir").error().kind, K::NotAFile);
    EXPECT_EQ(reads.read("dir").error().kind, K::NotAFile);
    EXPECT_EQ(fake->calls, 4);  // not cached

    // An invalid path is refused before the source is asked, so the count stays at 4.
    EXPECT_EQ(reads.read("a//b").error().kind, K::InvalidPath);
    EXPECT_EQ(fake->calls, 4);
    // The two entries are A.bin and missing.bin; the folder and the invalid path left none. Only
    // A.bin adds bytes.
    EXPECT_EQ(reads.cached_paths(), 2u);
    EXPECT_EQ(reads.cached_bytes(), 3u);
}

TEST(PreparationReads, BoundsPathsAndBytes) {
    auto fake = std::make_shared<FakeSource>();
    // Empty files keep the byte total at zero, so only the path bound can refuse a read here.
    fake->size = 0;
    PreparationReads reads(fake);
    for (std::size_t i = 0; i < kPreparationCacheMaxPaths; ++i) ASSERT_TRUE(reads.read(fmt::format("f{}", i)));
    EXPECT_EQ(reads.read("one-more").error(), AssetError::index_limit("match preparation cache", "one-more"));
    EXPECT_EQ(reads.read("f0").value().path, "f0");  // cached paths still served

    auto sized = std::make_shared<FakeSource>();
    // One file fills the whole byte budget, so a single further byte is already too many, with
    // only one path cached.
    sized->size = kPreparationCacheMaxBytes;
    PreparationReads bytes(sized);
    ASSERT_TRUE(bytes.read("whole"));
    sized->size = 1;
    EXPECT_EQ(bytes.read("extra").error(), AssetError::index_limit("match preparation cache", "extra"));
    // The same refusal comes back when the read is repeated.
    EXPECT_EQ(to_string(bytes.read("extra").error()), "Asset index exceeds match preparation cache at \"extra\"");
}

TEST(PreparationReads, BoundsAtTheirValueAndOnePast) {
    auto fake = std::make_shared<FakeSource>();
    fake->size = kPreparationCacheMaxBytes - 10;
    PreparationReads reads(fake);
    ASSERT_TRUE(reads.read("big"));
    fake->size = 11;  // one past the bound
    EXPECT_EQ(reads.read("over").error(), AssetError::index_limit("match preparation cache", "over"));
    // A refused read must not count its bytes, or the 10-byte file that follows would no longer
    // fit.
    EXPECT_EQ(reads.cached_bytes(), kPreparationCacheMaxBytes - 10);
    fake->size = 10;  // exactly at it
    ASSERT_TRUE(reads.read("at"));
    EXPECT_EQ(reads.cached_bytes(), kPreparationCacheMaxBytes);
    // Missing files add no bytes, only an entry.
    EXPECT_EQ(reads.read("missing.bin").error().kind, K::Missing);
    // The entries are "big", "at" and the missing file; "over" was refused and left nothing. The
    // missing file is recorded even with the byte budget full.
    EXPECT_EQ(reads.cached_paths(), 3u);
}

TEST(PreparationReads, SeededRecordAnswersWithoutTheInnerSource) {
    auto fake = std::make_shared<FakeSource>();
    PreparationRecord record;
    {
        PreparationReads first(fake);
        ASSERT_TRUE(first.read("Data/A.bin"));
        ASSERT_FALSE(first.read("missing.bin"));
        // Taking the record empties the cache it came from, totals included. The record then
        // outlives that instance, which ends with this block.
        record = first.take_record();
        EXPECT_EQ(first.cached_paths(), 0u);
        EXPECT_EQ(first.cached_bytes(), 0u);
    }
    ASSERT_EQ(record.entries.size(), 2u);
    EXPECT_EQ(record.bytes, 3u);
    EXPECT_EQ(fake->calls, 2);

    PreparationReads again(fake, std::move(record));
    EXPECT_EQ(again.read("DATA/a.bin").value().bytes, std::vector<std::uint8_t>(3, 7));
    EXPECT_EQ(again.read("Missing.bin").error().kind, K::Missing);
    // Both answers came from the seeded record, under spellings other than those first read, so
    // the source still counts only the two original reads.
    EXPECT_EQ(fake->calls, 2);
    EXPECT_EQ(again.cached_bytes(), 3u);
}

TEST(PreparationReads, SeededTotalsNearTheLimitsOfTheirWidth) {
    auto fake = std::make_shared<FakeSource>();
    fake->size = 2;
    // Adding 2 to UINT64_MAX - 1 would wrap to 0 and look well within the limit. The sum must be
    // checked for overflow first, which has its own error.
    PreparationReads overflow(fake, PreparationRecord{{}, UINT64_MAX - 1});
    EXPECT_EQ(to_string(overflow.read("a").error()), "Could not allocate bounded asset storage");
    EXPECT_EQ(overflow.cached_paths(), 0u);
    EXPECT_EQ(overflow.cached_bytes(), UINT64_MAX - 1);

    // The total starts 5 bytes over the bound but is far from overflowing, so this is the ordinary
    // limit error.
    PreparationReads over(fake, PreparationRecord{{}, kPreparationCacheMaxBytes + 5});
    EXPECT_EQ(over.read("a").error(), AssetError::index_limit("match preparation cache", "a"));
}

TEST(PreparationReads, VerifyChecksEveryCachedOutcome) {
    TempDir dir;
    dir.write("Data/a.bin", "abc");
    // The folder exists but is empty, so the missing file below is recorded against a known
    // parent.
    dir.mkdir("Data/Sub");
    auto idx = NativeDirectory::open(dir.path(), kSourceWorkerLimits).value();
    {
        PreparationReads reads(idx);
        ASSERT_TRUE(reads.read("data/a.bin"));
        ASSERT_EQ(reads.read("Data/Sub/new.bin").error().kind, K::Missing);
        EXPECT_EQ(reads.verify(*idx), std::nullopt);
    }
    {
        PreparationReads reads(idx);
        ASSERT_TRUE(reads.read("data/a.bin"));
        // The content stays the same; a new modification time alone counts as a change. The
        // message gives the name as it is on disk, not as it was requested.
        dir.set_mtime("Data/a.bin", 99, 0);
        EXPECT_EQ(reads.verify(*idx), "Asset source changed at \"Data/a.bin\"; rebuild the directory index");
    }
}

TEST(PreparationReads, MissingThatAppearsStopsThePreparation) {
    // A fake directory view is not possible, so the case where the path now
    // validates is shown with a fresh index that holds the file.
    TempDir dir;
    dir.mkdir("Data");
    auto before = NativeDirectory::open(dir.path(), kSourceWorkerLimits).value();
    PreparationReads reads(before);
    ASSERT_EQ(reads.read("Data/new.bin").error().kind, K::Missing);
    // The file differs from the requested name in case only, so it still matches the cached
    // Missing. The message keeps the requested spelling.
    dir.write("Data/New.bin", "x");
    // Has to be opened after the write, so that this index contains the new file.
    auto after = NativeDirectory::open(dir.path(), kSourceWorkerLimits).value();
    EXPECT_EQ(reads.verify(*after), "Match resource Data/new.bin changed during preparation.");
    // Against the old index, the folder's change is reported with its text.
    EXPECT_EQ(reads.verify(*before), "Asset source changed at \"Data\"; rebuild the directory index");
}

}  // namespace
}  // namespace kx::assets
