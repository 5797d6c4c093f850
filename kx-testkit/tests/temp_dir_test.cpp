/*
 * Builds a small tree in a temporary folder, checks its entry kinds and times, then checks that it
 * is gone.
 */
#include "kx/testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kx::testkit {
namespace {

TEST(TempDir, BuildsTreeAndRemovesIt) {
    // Declared outside the block so the path outlives the folder object, whose destruction is what
    // the last check observes.
    std::filesystem::path root;
    {
        TempDir dir;
        root = dir.path();
        dir.write("Data/a.txt", "abc");
        dir.symlink("Data/link", "a.txt");
        dir.fifo("Data/pipe");
        dir.set_mtime("Data/a.txt", 1000, 5);
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "Data/a.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 5);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "Data/link"));
        EXPECT_TRUE(std::filesystem::is_fifo(dir / "Data/pipe"));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace kx::testkit
