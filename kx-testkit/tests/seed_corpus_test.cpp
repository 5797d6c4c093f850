/*
 * Checks how a seed folder is chosen from the command line and how seed bytes reach disk. Files
 * are read back in binary mode and compared byte for byte, inside a temporary folder. Failures are
 * checked by exit code and message.
 */
#include "kx/testkit/seed_corpus.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"

namespace kx::testkit {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SeedCorpus, RootIsTheOneArgument) {
    char program[] = "seeds";
    char root[] = "/tmp/corpus";
    char extra[] = "more";
    char* one[] = {program, root};
    char* none[] = {program};
    char* two[] = {program, root, extra};
    // The count includes the program name, so 2 means one argument.
    EXPECT_EQ(seed_corpus_root(2, one), std::filesystem::path("/tmp/corpus"));
    EXPECT_FALSE(seed_corpus_root(1, none));
    EXPECT_FALSE(seed_corpus_root(3, two));
}

TEST(SeedCorpus, WritesSeedsIntoTheTargetFolder) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes{0, 1, 0xFF};
    write_seed(dir / "image", "three.img", bytes);
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    write_seed(dir / "image", "text.txt",
               std::string_view("a\x81"
                                "b"));
    // The length 3 is needed, since the leading zero byte would otherwise end the string at once.
    EXPECT_EQ(read_file(dir / "image/three.img"), std::string("\0\1\xFF", 3));
    EXPECT_EQ(read_file(dir / "image/text.txt"),
              "a\x81"
              "b");
}

TEST(SeedCorpusDeathTest, AFolderThatCannotBeMadeEndsTheProgram) {
    TempDir dir;
    dir.write("taken", std::string_view("a file, not a folder"));
    EXPECT_EXIT(write_seed(dir / "taken", "seed.bin", std::string_view("x")), testing::ExitedWithCode(1),
                "cannot write seed");
    EXPECT_EXIT(write_seed(dir.path(), "taken/inner", std::string_view("x")), testing::ExitedWithCode(1),
                "cannot write seed");
}

}  // namespace
}  // namespace kx::testkit
