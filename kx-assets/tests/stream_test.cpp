/*
 * Exercises the two ways to get file contents out of a NativeDirectory: reading a whole file at
 * once, and opening an AssetStream that reads and seeks within the indexed length. Both compare
 * the file with what was recorded when the directory was opened, so the tests open the index first
 * and then alter files to provoke SourceChanged. The fixture supplies a 10-byte file and an empty
 * one for the stream tests. The final test opens many streams on several threads from one shared
 * index.
 */
#include "kx/assets/stream.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"

namespace kx::assets {
namespace {

using K = AssetError::Kind;
using testkit::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(AssetRead, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    dir.write("Data/empty.bin", "");
    dir.write("Data/Ten.bin", "0123456789");
    dir.write("Data/eleven.bin", "0123456789A");
    // The last value is the read limit for one file, 10 bytes here: Ten.bin is exactly at it and
    // eleven.bin one past it.
    auto idx = NativeDirectory::open(dir.path(), {100, 1000, 4, 10}).value();

    auto empty = idx->read("data/EMPTY.bin");
    ASSERT_TRUE(empty);
    // The returned path has the spelling found on disk, whatever case or separators the request
    // used.
    EXPECT_EQ(empty->path, "Data/empty.bin");
    EXPECT_EQ(empty->length, 0u);
    EXPECT_TRUE(empty->bytes.empty());

    auto ten = idx->read("Data\\ten.bin");
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->path, "Data/Ten.bin");
    EXPECT_EQ(ten->bytes, bytes_of("0123456789"));

    const auto eleven = idx->read("Data/eleven.bin");
    ASSERT_FALSE(eleven);
    const AssetError big = eleven.error();
    EXPECT_EQ(big, AssetError::file_too_large("Data/eleven.bin", 11, 10));
    EXPECT_EQ(to_string(big), "Asset \"Data/eleven.bin\" has 11 bytes, exceeding the 10-byte read limit");

    EXPECT_EQ(idx->read("Data").error().kind, K::NotAFile);
    EXPECT_EQ(idx->read("Data/none").error().kind, K::Missing);
    EXPECT_EQ(idx->read("../x").error().kind, K::InvalidPath);
}

TEST(AssetRead, AppendOrTruncateAfterIndexingIsAChange) {
    TempDir dir;
    dir.write("a.bin", "abcdef");
    dir.write("b.bin", "abcdef");
    auto idx = NativeDirectory::open(dir.path(), kSourceWorkerLimits).value();
    // The index is not refreshed, so the file is now longer than its recorded length. The
    // truncated file below covers the opposite case.
    dir.append("a.bin", "g");
    EXPECT_EQ(idx->read("a.bin").error(), AssetError::with_path(K::SourceChanged, "a.bin"));
    dir.truncate("b.bin", 3);
    EXPECT_EQ(idx->read("b.bin").error(), AssetError::with_path(K::SourceChanged, "b.bin"));
}

TEST(AssetRead, SharedBytes) {
    TempDir dir;
    dir.write("a.bin", "abc");
    auto idx = NativeDirectory::open(dir.path(), kSourceWorkerLimits).value();
    auto shared = read_shared_asset(idx, "A.BIN");
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, bytes_of("abc"));
    // For a missing file the result is a null pointer, so the caller gets no AssetError to tell
    // why.
    EXPECT_EQ(read_shared_asset(idx, "missing.bin"), nullptr);
}

class AssetStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("Data/Wav/a.wav", "0123456789");
        dir_.write("Data/Wav/empty.wav", "");
        // Opened after the files are written, because the index describes them as they are at this
        // point.
        idx_ = NativeDirectory::open(dir_.path(), kSourceWorkerLimits).value();
    }
    AssetStream open(std::string_view path = "Data/Wav/a.wav") {
        return idx_->open_stream(path, kStreamMaxBytes).value();
    }

    // Declared before the index so that it is destroyed after it: members go in reverse order.
    TempDir dir_;
    std::shared_ptr<const NativeDirectory> idx_;
};

TEST_F(AssetStreamTest, OpenChecksLimits) {
    // Zero and one past the maximum are errors in the limit itself, reported without naming the
    // file.
    for (std::uint64_t maximum : {std::uint64_t{0}, kStreamMaxBytes + 1}) {
        EXPECT_EQ(idx_->open_stream("Data/Wav/a.wav", maximum).error(), AssetError::invalid_limits("stream bytes"));
    }
    EXPECT_TRUE(idx_->open_stream("Data/Wav/a.wav", kStreamMaxBytes));
    EXPECT_TRUE(idx_->open_stream("Data/Wav/a.wav", 10));
    // The maximum is compared with the indexed length when the stream is opened: 10 is enough for
    // this file and 9 is not.
    EXPECT_EQ(idx_->open_stream("Data/Wav/a.wav", 9).error(), AssetError::file_too_large("Data/Wav/a.wav", 10, 9));
    EXPECT_EQ(idx_->open_stream("Data/Wav/b.wav", 9).error().kind, K::Missing);
}

TEST_F(AssetStreamTest, ReadsAndSeeksWithinTheIndexedLength) {
    AssetStream s = open();
    EXPECT_EQ(s.path(), "Data/Wav/a.wav");
    EXPECT_EQ(s.length(), 10u);
    std::vector<std::uint8_t> buf(4);
    EXPECT_EQ(s.read(buf).value(), 4u);
    EXPECT_EQ(buf, bytes_of("0123"));
    EXPECT_EQ(s.seek(SeekFrom::end(-2)).value(), 8u);
    // Two bytes remain after position 8, so the read is short. The next one returns 0, which marks
    // the end and is not an error.
    EXPECT_EQ(s.read(buf).value(), 2u);
    EXPECT_EQ(s.read(buf).value(), 0u);

    EXPECT_EQ(s.seek(SeekFrom::start(10)).value(), 10u);  // exactly the end is allowed
    EXPECT_EQ(s.read(buf).value(), 0u);

    const StreamError out_of_range{
        IoKind::InvalidInput,
        AssetError::io("Data/Wav/a.wav", IoKind::InvalidInput, "Stream seek must stay within indexed file length")};
    EXPECT_EQ(s.seek(SeekFrom::start(11)).error(), out_of_range);
    EXPECT_EQ(s.seek(SeekFrom::end(1)).error(), out_of_range);
    // Refused seeks leave the position where the last successful one put it.
    EXPECT_EQ(s.position(), 10u);
    ASSERT_TRUE(s.rewind());
    EXPECT_EQ(s.seek(SeekFrom::current(-1)).error(), out_of_range);
    // The extremes catch careless arithmetic: INT64_MIN cannot be negated in 64 bits, and the
    // length plus INT64_MAX does not fit a signed 64-bit value. Both must end as the ordinary
    // range error.
    EXPECT_EQ(s.seek(SeekFrom::current(INT64_MIN)).error(), out_of_range);
    EXPECT_EQ(s.seek(SeekFrom::end(INT64_MAX)).error(), out_of_range);
    EXPECT_EQ(s.position(), 0u);
    EXPECT_EQ(to_string(out_of_range),
              "Could not read asset path \"Data/Wav/a.wav\": Stream seek must stay within indexed file length");

    ASSERT_TRUE(s.seek_relative(3));
    EXPECT_EQ(s.stream_length().value(), 10u);
    // Asking for the length must not move the position.
    EXPECT_EQ(s.position(), 3u);
    // The non-zero fill shows that the call itself clears the rest of the buffer. From position 3
    // there are 7 bytes left, so index 6 holds the last one, '9', and index 7 must be 0.
    std::vector<std::uint8_t> big(16, 0xEE);
    EXPECT_EQ(s.read_zero_filled(big).value(), 7u);
    EXPECT_EQ(big[6], '9');
    EXPECT_EQ(big[7], 0);
    // Refused seeks and reads at the end do not count as a change of the file.
    EXPECT_FALSE(s.changed());

    AssetStream e = open("Data/Wav/empty.wav");
    EXPECT_EQ(e.read(buf).value(), 0u);
}

TEST_F(AssetStreamTest, ChangeLatches) {
    AssetStream s = open();
    std::vector<std::uint8_t> buf(2);
    ASSERT_TRUE(s.read(buf));
    dir_.set_mtime("Data/Wav/a.wav", 123, 0);
    // The same error is expected from each later call: an InvalidData stream error wrapping the
    // SourceChanged asset error.
    const StreamError changed{IoKind::InvalidData, AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav")};
    EXPECT_EQ(s.read(buf).error(), changed);
    EXPECT_TRUE(s.changed());
    // Once a change is seen, seeking fails too, even to a position that is in range.
    EXPECT_EQ(s.seek(SeekFrom::start(0)).error(), changed);
    // Putting the file back does not revive the stream.
    const auto& fp = s.fingerprint();
    ASSERT_TRUE(fp.modified);
    dir_.set_mtime("Data/Wav/a.wav", fp.modified->seconds, fp.modified->nanoseconds);
    EXPECT_EQ(s.read(buf).error(), changed);
    EXPECT_EQ(to_string(changed), "Asset source changed at \"Data/Wav/a.wav\"; rebuild the directory index");

    AssetStream t = open("Data/Wav/empty.wav");
    // The stream has nothing left to read, yet the read must report the change rather than return
    // 0 as it would at a normal end.
    dir_.append("Data/Wav/empty.wav", "x");
    EXPECT_EQ(t.read(buf).error().error.kind, K::SourceChanged);

    // Opening after the change fails at once.
    EXPECT_EQ(idx_->open_stream("Data/Wav/a.wav", 100).error(),
              AssetError::with_path(K::SourceChanged, "Data/Wav/a.wav"));
}

TEST_F(AssetStreamTest, StreamsOnThreadsShareTheIndex) {
    std::vector<std::jthread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Each round has its own stream and buffer; the threads share only the index and
                // the counter.
                auto s = idx_->open_stream("Data/Wav/a.wav", 100);
                std::vector<std::uint8_t> buf(10);
                // A failed read becomes 0 through value_or, so any failure just leaves the count
                // short of 4 * 20 = 80.
                if (s && s->read(buf).value_or(0) == 10 && idx_->read("Data/Wav/a.wav")) ++ok;
            }
        });
    }
    // Destroying a jthread joins it, so all increments are done before the counter is read.
    threads.clear();
    EXPECT_EQ(ok.load(), 80);
}

}  // namespace
}  // namespace kx::assets
