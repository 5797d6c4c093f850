// The preview keys record and its store: layout and version faults, key-name
// faults, the size bound, a newer stored record left alone, links refused,
// and the temporary slots.
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/settings/preview_preferences.hpp"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"

namespace kx::client::preview_preferences {
namespace {

namespace fs = std::filesystem;

// Passes the bytes with their length and without a copy, so that texts which aren't valid UTF-8
// reach the decoder unchanged.
std::expected<PreviewPreferences, RecordKind> decode(std::string_view text) {
    return PreviewPreferences::decode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
// Binary mode keeps line ends as stored, for comparison byte by byte. A file that can't be opened
// reads as empty, and a link is followed to its target.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The kind tells how far a record got. A missing final newline, an extra line or swapped lines are
// layout faults, as is a version that is no number. "01" is a number but not the exact text "1",
// so it is a version fault. Key names are judged after that.
TEST(PreviewPreferences, RecordsOutsideTheCanonicalFourLinesAreRefusedByKind) {
    EXPECT_EQ(decode("kx-preview-keys\nversion=1\nleft=Q\nright=F12\n").value(), (PreviewPreferences{"Q", "F12"}));
    const std::pair<std::string, RecordKind> cases[] = {
        {"kx-preview-keys\nversion=1\nleft=Q\nright=W", RecordKind::Layout},
        {"kx-preview-keys\nversion=1\nleft=Q\nright=W\nextra\n", RecordKind::Layout},
        {"kx-preview-keys\nversion=1\nright=W\nleft=Q\n", RecordKind::Layout},
        {"kx-preview-key\nversion=1\nleft=Q\nright=W\n", RecordKind::Layout},
        {"kx-preview-keys\nversion=x\nleft=Q\nright=W\n", RecordKind::Layout},
        {"kx-preview-keys\nversion=1\nleft=\xff\nright=W\n", RecordKind::Layout},
        {"kx-preview-keys\nversion=01\nleft=Q\nright=W\n", RecordKind::Version},
        {"kx-preview-keys\nversion=2\nleft=Q\nright=W\n", RecordKind::Version},
        {"kx-preview-keys\nversion=1\nleft=A\nright=A\n", RecordKind::SameKeys},
        {"kx-preview-keys\nversion=1\nleft=\nright=A\n", RecordKind::KeyName},
        {"kx-preview-keys\nversion=1\nleft=Page-Up\nright=A\n", RecordKind::KeyName},
        {"kx-preview-keys\nversion=1\nleft=" + std::string(33, 'A') + "\nright=B\n", RecordKind::KeyName},
        {std::string(257, 'k'), RecordKind::TooLarge},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(decode(text).error(), kind) << text;
    // With the 33-letter case above, this fixes the longest name at exactly 32 letters.
    EXPECT_TRUE(PreviewPreferences::make(std::string(32, 'A'), "B"));
    EXPECT_EQ(to_string(RecordKind::SameKeys), "Preview step keys must use different logical names");
}

TEST(PreviewPreferencesStore, SavesAtomicallyAndLoadsBack) {
    testkit::TempDir dir;
    // Making a store creates nothing on disk: the load below finds no folder and reports no record
    // rather than an error. The first save creates both missing levels.
    auto store = PreviewPreferencesStore::make(dir.path() / "a" / "storage").value();
    EXPECT_EQ(store.load().value(), std::nullopt);  // neither folder nor record yet
    ASSERT_TRUE(store.save({"J", "L"}));
    EXPECT_EQ(contents(dir.path() / "a/storage/preview-keys-v1.conf"), "kx-preview-keys\nversion=1\nleft=J\nright=L\n");
    EXPECT_EQ(store.load().value(), (PreviewPreferences{"J", "L"}));

    // Fills slots 0 to 6, so the save must take 7, and it frees that slot again when done. Slots
    // it didn't create are left in place, which is why filling 7 as well makes the next save fail
    // with the old record intact.
    for (int n = 0; n < 7; ++n) dir.write(fmt::format("a/storage/.preview-keys-v1.conf.tmp.{}", n), "x");
    ASSERT_TRUE(store.save({"Q", "W"}));  // the last free slot
    EXPECT_EQ(store.load().value(), (PreviewPreferences{"Q", "W"}));
    dir.write("a/storage/.preview-keys-v1.conf.tmp.7", "x");
    EXPECT_EQ(store.save({"A", "B"}).error().to_string(),
              "Preview storage has no free temporary slot; saved keys were retained");
    EXPECT_EQ(store.load().value(), (PreviewPreferences{"Q", "W"}));

    EXPECT_EQ(PreviewPreferencesStore::make("relative/storage").error().to_string(),
              "Preview storage requires a bounded absolute user directory");
    // The path is refused as written; it isn't first resolved to "/b".
    EXPECT_EQ(PreviewPreferencesStore::make("/a/../b").error().kind, PreferenceStoreError::Kind::InvalidDirectory);
}

TEST(PreviewPreferencesStore, ANewerRecordIsNeitherReadNorOverwritten) {
    testkit::TempDir dir;
    dir.mkdir("storage");
    const std::string newer = "kx-preview-keys\nversion=2\nleft=Q\nright=W\n";
    dir.write("storage/preview-keys-v1.conf", newer);
    auto store = PreviewPreferencesStore::make(dir.path() / "storage").value();
    EXPECT_EQ(store.load().error().to_string(), "Preview preferences use an unsupported version");
    // A save looks at the stored record before it replaces it, so a program that knows only
    // version 1 can't destroy settings of version 2.
    EXPECT_EQ(store.save({"J", "L"}).error().record, RecordKind::Version);
    EXPECT_EQ(contents(dir.path() / "storage/preview-keys-v1.conf"), newer);

    // 41 + 300 = 341 bytes, over the limit of 256. Loading reports the size, but saving must still
    // recognise the version at the start, or a newer and longer format would be taken for rubbish
    // and overwritten.
    const std::string long_newer = newer + std::string(300, '#');
    dir.write("storage/preview-keys-v1.conf", long_newer);
    EXPECT_EQ(store.load().error().to_string(), "Preview preferences exceed the 256-byte limit");
    EXPECT_EQ(store.save({"J", "L"}).error().record, RecordKind::Version);  // however long it is
    EXPECT_EQ(contents(dir.path() / "storage/preview-keys-v1.conf"), long_newer);
    dir.write("storage/preview-keys-v1.conf", std::string(257, 'k'));
    EXPECT_TRUE(store.save({"J", "L"}));  // an oversized record of no known version is replaced
}

// Load and save both check the kind of the entry itself, not of what it points to. A refused save
// must leave the target's contents and the link alike.
TEST(PreviewPreferencesStore, LinksAndOtherFilesAreNeverFollowed) {
    testkit::TempDir dir;
    dir.mkdir("storage");
    dir.write("elsewhere.conf", "kx-preview-keys\nversion=1\nleft=J\nright=L\n");
    dir.symlink("storage/preview-keys-v1.conf", dir.path() / "elsewhere.conf");
    auto store = PreviewPreferencesStore::make(dir.path() / "storage").value();
    constexpr std::string_view kRefused = "Preview storage refuses symbolic links and non-regular files";
    EXPECT_EQ(store.load().error().to_string(), kRefused);
    EXPECT_EQ(store.save({"Q", "W"}).error().to_string(), kRefused);
    EXPECT_EQ(contents(dir.path() / "elsewhere.conf"), "kx-preview-keys\nversion=1\nleft=J\nright=L\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "storage/preview-keys-v1.conf"));

    fs::remove(dir.path() / "storage/preview-keys-v1.conf");
    // Opening a FIFO to read normally waits for a writer, so a store that opened it that way
    // before checking its kind would hang here instead of failing.
    dir.fifo("storage/preview-keys-v1.conf");
    EXPECT_EQ(store.load().error().kind, PreferenceStoreError::Kind::NotRegular);
    EXPECT_EQ(store.save({"Q", "W"}).error().kind, PreferenceStoreError::Kind::NotRegular);
    fs::remove(dir.path() / "storage/preview-keys-v1.conf");
    dir.mkdir("storage/preview-keys-v1.conf");  // a folder is no record either
    EXPECT_EQ(store.save({"Q", "W"}).error().to_string(), kRefused);
    EXPECT_TRUE(fs::is_directory(dir.path() / "storage/preview-keys-v1.conf"));

    dir.mkdir("real");
    dir.symlink("linked", dir.path() / "real");
    // make accepts the linked folder, as it judges the path's form; the link is found when saving,
    // and nothing may reach the real folder behind it.
    auto linked = PreviewPreferencesStore::make(dir.path() / "linked").value();
    EXPECT_EQ(linked.save({"Q", "W"}).error().to_string(),
              "Preview storage requires a bounded absolute user directory");
    EXPECT_FALSE(fs::exists(dir.path() / "real/preview-keys-v1.conf"));
}

}  // namespace
}  // namespace kx::client::preview_preferences
