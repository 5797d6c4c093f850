// The sample folder generator: its pinned content, and what it writes.
#include "kx/testkit/sample_data.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::testkit {
namespace {

std::string hex(const base::Sha256Digest& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : d) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// The digest of the whole manifest pins every byte of every file. A
// deliberate change of the sample updates it (the manifest is printed to
// compare); any other change means the output is no longer deterministic.
TEST(SampleData, ManifestIsPinned) {
    const auto files = sample_data_files();
    const std::string manifest = sample_data_manifest(files);
    const auto* text = reinterpret_cast<const std::uint8_t*>(manifest.data());
    EXPECT_EQ(hex(base::Sha256::digest({text, manifest.size()})),
              "d58eecfd77ab7bf1c2496c6a851547f845a2c7948845e611306653fc82111bcb")
        << manifest;
    EXPECT_EQ(files.size(), 478u);
}

TEST(SampleData, FilesAreSortedUniqueRelativePathsWithinAFewMegabytes) {
    const auto files = sample_data_files();
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_FALSE(files[i].path.starts_with("/"));
        EXPECT_EQ(files[i].path.find('\\'), std::string::npos);
        if (i > 0) {
            EXPECT_LT(files[i - 1].path, files[i].path);
        }
        total += files[i].bytes.size();
    }
    EXPECT_LT(total, 8u << 20);
}

TEST(SampleData, WritesEveryFileAndRefusesAFolderInUse) {
    TempDir dir;
    const auto root = dir.path() / "sample";
    ASSERT_TRUE(write_sample_data(root));
    for (const SampleFile& f : sample_data_files()) {
        std::ifstream in(root / f.path, std::ios::binary);
        const std::vector<std::uint8_t> on_disk{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(on_disk, f.bytes) << f.path;
    }
    EXPECT_EQ(write_sample_data(root).error(), "sample data folder is not empty: " + root.string());
    dir.write("other/keep.txt", "user file");
    EXPECT_FALSE(write_sample_data(dir.path() / "other"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "other/keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other/Data"));
}

}  // namespace
}  // namespace kx::testkit
