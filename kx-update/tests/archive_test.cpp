#include "kx/update/archive.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/testkit/zip_archive.hpp"

namespace kx::update::archive {
namespace {

using namespace std::string_view_literals;

using testkit::ZipMember;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

ZipMember file(std::string name, std::string_view text, std::uint16_t method = 0) {
    ZipMember m;
    m.name = std::move(name);
    m.data = bytes_of(text);
    m.method = method;
    return m;
}

std::string reason(const std::vector<std::uint8_t>& bytes) {
    const auto read_result = read(bytes);
    return read_result ? std::string("read") : read_result.error();
}

std::string reason(std::span<const ZipMember> members) { return reason(testkit::zip_archive(members)); }

void put32_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(ArchiveRead, UnpacksStoredAndDeflatedFilesWithTheirModesAndSkipsFolders) {
    std::vector<ZipMember> members;
    members.push_back(file("Tarvold.app/", ""));
    members.push_back(file("Tarvold.app/Contents/MacOS/kx-client", "program bytes", 8));
    members.back().mode = 0100755;
    members.push_back(file("Tarvold.app/Contents/Info.plist", "stored text"));
    members.push_back(file("setid", "x"));
    members.back().mode = 0106755;  // set-id bits and the file type are dropped
    members.push_back(file("dos", "y"));
    members.back().host = 0;
    members.back().mode = 0100755;
    members.push_back(file("no-mode", "z"));
    members.back().mode = 0;
    // Nothing others may write: the write bits of group and world are
    // dropped, and a link's 0777 is no file mode at all.
    members.push_back(file("open", "o"));
    members.back().mode = 0100777;
    members.push_back(file("shared", "s"));
    members.back().mode = 0100666;
    members.push_back(file("link", "target"));
    members.back().mode = 0120777;
    const auto entries = read(testkit::zip_archive(members));
    ASSERT_TRUE(entries) << entries.error();
    const std::vector<Entry> expected = {
        {"Tarvold.app/Contents/MacOS/kx-client", bytes_of("program bytes"), 0755},
        {"Tarvold.app/Contents/Info.plist", bytes_of("stored text"), 0644},
        {"setid", bytes_of("x"), 0755},
        {"dos", bytes_of("y"), 0644},
        {"no-mode", bytes_of("z"), 0644},
        {"open", bytes_of("o"), 0755},
        {"shared", bytes_of("s"), 0644},
        {"link", bytes_of("target"), 0644},
    };
    EXPECT_EQ(*entries, expected);
}

TEST(ArchiveRead, AnEmptyDirectoryIsAnEmptyList) {
    const auto entries = read(testkit::zip_archive({}));
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
}

TEST(ArchiveRead, HoldsSixtyFourEntriesFoldersIncludedAndRefusesSixtyFive) {
    std::vector<ZipMember> members;
    members.push_back(file("folder/", ""));
    for (int i = 1; i < 64; ++i) members.push_back(file("f" + std::to_string(i), "x"));
    const auto entries = read(testkit::zip_archive(members));
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(entries->size(), 63u);
    members.push_back(file("one-more", "x"));
    EXPECT_EQ(reason(members), "too many files");
}

TEST(ArchiveRead, FindsTheEndRecordWithinTheLongestCommentOnly) {
    const std::vector<ZipMember> members = {file("a", "x")};
    EXPECT_EQ(reason(testkit::zip_archive(members, std::string(65'535, 'c'))), "read");
    // Bytes beyond the longest comment put the record out of reach.
    auto reachable = testkit::zip_archive(members);
    reachable.resize(reachable.size() + 65'535, 'c');
    EXPECT_EQ(reason(reachable), "read");
    auto beyond = testkit::zip_archive(members);
    beyond.resize(beyond.size() + 65'536, 'c');
    EXPECT_EQ(reason(beyond), "no zip directory");
}

TEST(ArchiveRead, RefusesEachMalformedStructureWithItsReason) {
    const std::vector<ZipMember> two = {file("a", "first"), file("b", "second")};
    const testkit::ZipLayout layout = testkit::zip_layout(two);
    auto corrupt = [&](std::size_t at, std::uint8_t value) {
        auto bytes = layout.bytes;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&](std::size_t length) {
        auto bytes = layout.bytes;
        bytes.resize(length);
        return bytes;
    };
    // A comment holding the starts of a directory header and of a local
    // header, too close to the end for their fields.
    const std::string probe = std::string("PK\x01\x02", 4) + "zzzzzzzzzz" + std::string("PK\x03\x04", 4) + "zz";
    const testkit::ZipLayout probed = testkit::zip_layout(two, probe);
    const std::uint32_t comment = probed.end_offset + 22;
    auto directory_at = [&](std::uint32_t offset) {
        auto bytes = probed.bytes;
        put32_at(bytes, probed.end_offset + 16, offset);
        return bytes;
    };
    auto local_at = [&](std::size_t member, std::uint32_t offset) {
        auto bytes = probed.bytes;
        put32_at(bytes, probed.directory_offsets[member] + 42, offset);
        return bytes;
    };
    auto compressed_size = [&](std::size_t member, std::uint32_t size) {
        auto bytes = layout.bytes;
        put32_at(bytes, layout.directory_offsets[member] + 20, size);
        return bytes;
    };
    const std::vector<std::uint8_t> end_signature_only = {'P', 'K', 5, 6, 0, 0, 0, 0};
    const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
        {{}, "no zip directory"},
        {bytes_of("not an archive at all, but long enough"), "no zip directory"},
        {end_signature_only, "a truncated zip"},
        {{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "a truncated zip"},
        {directory_at(static_cast<std::uint32_t>(probed.bytes.size())), "a truncated zip"},
        {directory_at(comment), "a truncated zip"},
        {corrupt(layout.directory_offsets[1] + 2, 9), "a bad zip directory"},
        {corrupt(layout.local_offsets[1] + 3, 9), "a bad zip entry"},
        {local_at(1, static_cast<std::uint32_t>(probed.bytes.size() - 2)), "a truncated zip"},
        {local_at(1, comment + 14), "a truncated zip"},
        {local_at(1, comment), "a bad zip entry"},
        // The second file's data would run past the end.
        {compressed_size(1, 1u << 30), "a truncated zip"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(reason(bytes), expected) << bytes.size();
    // A cut anywhere inside the directory or the record never yields a list.
    for (std::size_t length = layout.directory_offsets[0]; length < layout.bytes.size(); ++length)
        EXPECT_NE(reason(cut(length)), "read") << length;
}

TEST(ArchiveRead, RefusesNamesFlagsSizesAndMethodsItCannotTrust) {
    auto one = [](ZipMember m) { return std::vector<ZipMember>{file("good", "kept"), std::move(m)}; };
    ZipMember non_utf8 = file("bad\xff", "x");
    ZipMember encrypted = file("secret", "x");
    encrypted.flags = 1;
    ZipMember stored_mismatch = file("s", "abcd");
    stored_mismatch.uncompressed_size = 5;
    ZipMember stored_short = file("s", "abcd");
    stored_short.compressed_size = 3;
    ZipMember deflate_longer = file("d", "abcdef", 8);
    deflate_longer.uncompressed_size = 5;
    ZipMember deflate_shorter = file("d", "abcdef", 8);
    deflate_shorter.uncompressed_size = 7;
    ZipMember method12 = file("m", "x", 12);
    ZipMember method14 = file("m", "x", 14);
    ZipMember garbage = file("g", "xxxxxxxx", 8);
    garbage.raw = std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF};
    ZipMember unfinished = file("u", std::string(1000, 'q'), 8);
    unfinished.raw = testkit::raw_deflate(unfinished.data);
    unfinished.raw->resize(unfinished.raw->size() / 2);
    ZipMember huge = file("h", "x");
    huge.uncompressed_size = 600u << 20;
    const std::pair<ZipMember, std::string_view> cases[] = {
        {non_utf8, "a non-UTF-8 name"},
        {encrypted, "an encrypted file"},
        {stored_mismatch, "a file of the wrong size"},
        {stored_short, "a file of the wrong size"},
        {deflate_longer, "too large"},
        {deflate_shorter, "a file of the wrong size"},
        {method12, "an unsupported compression"},
        {method14, "an unsupported compression"},
        {garbage, "bad compression"},
        {unfinished, "bad compression"},
        {huge, "too large"},
    };
    for (const auto& [member, expected] : cases) EXPECT_EQ(reason(one(member)), expected) << member.name;
}

TEST(ArchiveRead, RefusesUnsafePathsOfFilesAndFolders) {
    const std::pair<std::string_view, bool> cases[] = {
        {"a//b", false}, {"./a", false},      {"a/../b", false}, {"..", false},     {"/a", false},
        {"a\\b", false}, {"a/", false},       {"a/./b", false},  {"a/b/..", false}, {"", false},
        {"a", true},     {"a/b/c.txt", true}, {"...", true},     {".hidden", true}, {"a b/c", true},
        {"ok\0.txt"sv, false}, {"a/\0"sv, false}, {"\0"sv, false},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(check_path(name).has_value(), safe) << name;
        if (!safe) {
            EXPECT_EQ(check_path(name).error(), "an unsafe path");
        }
        // The same name as a file of an archive.
        if (!name.empty() && !name.ends_with('/')) {
            EXPECT_EQ(reason(std::vector<ZipMember>{file(std::string(name), "x")}), safe ? "read" : "an unsafe path")
                << name;
        }
    }
    // A folder is checked without its one trailing slash.
    EXPECT_EQ(reason(std::vector<ZipMember>{file("folder/", "")}), "read");
    EXPECT_EQ(reason(std::vector<ZipMember>{file("folder//", "")}), "an unsafe path");
    EXPECT_EQ(reason(std::vector<ZipMember>{file("../", "")}), "an unsafe path");
    EXPECT_EQ(reason(std::vector<ZipMember>{file("/", "")}), "an unsafe path");
}

TEST(ArchiveInflate, StopsOneByteBeyondTheDeclaredSize) {
    const std::vector<std::uint8_t> data(100'000, 'a');
    const auto stream = testkit::raw_deflate(data);
    const auto exact = inflate(stream, data.size());
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, data);
    EXPECT_EQ(inflate(stream, data.size() - 1).error(), "too large");
    EXPECT_EQ(inflate(stream, 10).error(), "too large");
    // A shorter stream than declared is handed back for the caller to judge.
    EXPECT_EQ(inflate(stream, data.size() + 5)->size(), data.size());
    EXPECT_EQ(inflate({}, 10).error(), "bad compression");
}

}  // namespace
}  // namespace kx::update::archive
