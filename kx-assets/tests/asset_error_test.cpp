/*
 * Pins the texts and fields of asset errors, which other code and users see word for word. One
 * test runs a table of errors through the display text, the structural text and fmt formatting.
 * The other builds errors from errno values and checks their category, their message and how long
 * or undecodable paths are rendered. A change of wording in the library has to be made here as
 * well.
 */
#include "kx/assets/asset_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"

namespace kx::assets {
namespace {

using K = AssetError::Kind;

TEST(AssetError, DisplayAndStructuralTexts) {
    // One error with both of its expected renderings: the sentence for people and the form that
    // names each field.
    struct Case {
        AssetError error;
        std::string display;
        std::string structural;
    };
    // Quotes inside a path are escaped in both renderings, as the last row shows with x"y. The
    // size row uses 11 bytes against a limit of 10, the smallest excess.
    const std::vector<Case> cases = {
        {AssetError::invalid_path("a//b", PathProblem::EmptyComponent), "Invalid asset path \"a//b\": EmptyComponent",
         "InvalidPath { path: \"a//b\", problem: EmptyComponent }"},
        {AssetError::with_path(K::Missing, "Data/Gfx/Gfx.dir"),
         "Missing asset \"Data/Gfx/Gfx.dir\"; check the selected data folder",
         "Missing { path: \"Data/Gfx/Gfx.dir\" }"},
        {AssetError::with_path(K::NotAFile, "Data"), "Asset path \"Data\" is a directory",
         "NotAFile { path: \"Data\" }"},
        {AssetError::with_path(K::NotADirectory, "/tmp/x"), "Selected asset root \"/tmp/x\" is not a directory",
         "NotADirectory { path: \"/tmp/x\" }"},
        {AssetError::with_path(K::Symlink, "Data/l"),
         "Asset path \"Data/l\" contains a symlink; supply regular data files", "Symlink { path: \"Data/l\" }"},
        {AssetError::with_path(K::UnsupportedEntry, "p"),
         "Asset entry \"p\" is not a supported regular file or directory", "UnsupportedEntry { path: \"p\" }"},
        {AssetError::case_collision("GFX.DIR", "Gfx.dir"),
         "Ambiguous asset names \"GFX.DIR\" and \"Gfx.dir\"; retain only one case-insensitive path",
         "CaseCollision { first: \"GFX.DIR\", second: \"Gfx.dir\" }"},
        {AssetError::with_path(K::SourceChanged, "asset root"),
         "Asset source changed at \"asset root\"; rebuild the directory index",
         "SourceChanged { path: \"asset root\" }"},
        {AssetError::file_too_large("a.wav", 11, 10), "Asset \"a.wav\" has 11 bytes, exceeding the 10-byte read limit",
         "FileTooLarge { path: \"a.wav\", bytes: 11, maximum: 10 }"},
        {AssetError::index_limit("entry count", "a/b"), "Asset index exceeds entry count at \"a/b\"",
         "IndexLimit { limit: \"entry count\", path: \"a/b\" }"},
        {AssetError::invalid_limits("stream bytes"), "Asset source limit stream bytes exceeds the supported hard bound",
         "InvalidLimits(\"stream bytes\")"},
        {AssetError::allocation_failed(), "Could not allocate bounded asset storage", "AllocationFailed"},
        {AssetError::io("x\"y", IoKind::NotFound, "No such file or directory (os error 2)"),
         "Could not read asset path \"x\\\"y\": No such file or directory (os error 2)",
         "Io { path: \"x\\\"y\", kind: NotFound, message: \"No such file or directory (os error 2)\" }"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_string(c.error), c.display);
        EXPECT_EQ(debug_form(c.error), c.structural);
        // Formatting through fmt must give the display text, not the structural one.
        EXPECT_EQ(fmt::format("{}", c.error), c.display);
    }
}

// Covers the way from an errno value to an error: the path is shortened, the number becomes a
// category, and the message carries the system's text with the number.
TEST(AssetError, SystemErrorsAreCutAndCategorised) {
    const std::string long_name(200, 'n');
    auto e = native::io_error(long_name, ENOENT);
    EXPECT_EQ(e.kind, K::Io);
    // Of 200 characters the first 160 are kept, with no mark to show the cut.
    EXPECT_EQ(e.path, std::string(160, 'n'));
    EXPECT_EQ(e.io_kind, IoKind::NotFound);
    EXPECT_EQ(e.message, "No such file or directory (os error 2)");
    EXPECT_EQ(native::io_error("p", EACCES).io_kind, IoKind::PermissionDenied);
    EXPECT_EQ(native::io_error("p", EINVAL).io_kind, IoKind::InvalidInput);
    // The byte 0xFF is never valid in UTF-8, so it becomes the replacement character U+FFFD, three
    // bytes long, while the text around it stays.
    EXPECT_EQ(native::path_hint(std::filesystem::path("/tmp/\xFF"
                                                      "x")),
              "/tmp/\xEF\xBF\xBDx");
    // The same bound of 160 holds when the text is made directly, and a shorter text passes
    // unchanged.
    EXPECT_EQ(asset_path_text(std::string(200, 'a')).size(), 160u);
    EXPECT_EQ(asset_path_text("short"), "short");
}

}  // namespace
}  // namespace kx::assets
