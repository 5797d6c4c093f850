// The match friction: the option scheme's word 8, the landscape without a
// level directory, and the theme's friction file with its limits.
#include "kx/client/hotseat_match/preparation/terrain_friction.hpp"

#include <gtest/gtest.h>

#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"

#include "test_files.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

using resources::Files;

// Every word but word 8 holds its range's default, so validation can only turn on the word under
// test.
std::vector<std::uint8_t> scheme(std::int32_t word8) {
    std::vector<std::int32_t> words;
    for (std::size_t i = 0; i < 32; ++i) words.push_back(formats::kOptionWordRanges[i].default_value);
    words[8] = word8;
    return testkit::optfile(words);
}

// The level path fills both theme_archive_paths and level_archive_path, so a test can clear or
// break one and leave the other intact. Both parse results are dereferenced unchecked: level must
// be a path that AssetPath accepts.
resources::PreparedMatchResources themed(std::string_view level) {
    resources::PreparedMatchResources r;
    auto level_path = assets::AssetPath::parse(level);
    auto water = assets::AssetPath::parse("Data/Water/Blue/Water.dir");
    r.theme_archive_paths = resources::TerrainArchivePaths{*level_path, *water};
    r.level_archive_path = *level_path;
    return r;
}

// Passes 77 as the shell's default. It differs from the 90 in the friction file and the 91 from
// word 8, so the result shows which source decided. word8 has to pass validation, because rules is
// dereferenced right after the check.
[[nodiscard]] std::expected<std::uint8_t, std::string> settle(const Files& files,
                                                              const resources::PreparedMatchResources& r,
                                                              std::int32_t word8 = 0) {
    const auto bytes = scheme(word8);
    const auto rules = formats::RuleConfiguration::validate(bytes);
    EXPECT_TRUE(rules.has_value());
    return settle_friction(files, r, *rules, 77);
}

constexpr std::string_view kFriction = "Data/Level/ART/FRICTION.TXT";

TEST(TerrainFriction, TheSchemeTheShellOrTheTheme) {
    Files files;
    // The trailing newline is part of the case: the file still has to parse as 90.
    files.files[std::string(kFriction)] = {'9', '0', '\n'};
    const auto r = themed("Data/Level/ART/Level.dir");
    // Word 8 decides without a read: 101 - 2 × 5 (5 is the word's largest value).
    EXPECT_EQ(settle(files, r, 5), 91);
    // Checked before the next call, which does read. Zero reads shows that the 90 on offer was
    // never consulted.
    EXPECT_EQ(files.reads, 0);
    EXPECT_EQ(settle(files, r), 90);
    // The friction file is looked up beside the level archive: Data/Level/ART/Level.dir leads to
    // FRICTION.TXT in the same directory.
    EXPECT_EQ(files.asked.back(), kFriction);
    // No level directory: the shell's default.
    auto plain = r;
    // Only the level path goes. The theme paths and the readable 90 stay, so 77 shows that the
    // absent level path alone selects the default.
    plain.level_archive_path.reset();
    EXPECT_EQ(settle(files, plain), 77);
    // A theme without a friction file.
    EXPECT_EQ(settle(Files{}, r), kMissingFrictionFile);
    // The paths' own resolution error ends the call.
    auto broken = r;
    // The level path is still set here, so the call gets as far as the theme paths and hands their
    // error on unchanged.
    broken.theme_archive_paths = std::unexpected(std::string("no theme"));
    EXPECT_EQ(settle(files, broken).error(), "no theme");
}

TEST(TerrainFriction, TheFrictionFileIsChecked) {
    const auto r = themed("Data/Level/ART/Level.dir");
    Files files;
    files.files[std::string(kFriction)] = std::vector<std::uint8_t>(4096, ' ');
    EXPECT_TRUE(settle(files, r).has_value()) << settle(files, r).error();  // at the limit: parsed
    // The 4097th byte. The limit is inclusive, so one blank more turns a parsed file into a
    // refused one.
    files.files[std::string(kFriction)].push_back(' ');
    EXPECT_EQ(settle(files, r).error(),
              "Selected terrain friction Data/Level/ART/FRICTION.TXT exceeds the 4096-byte sidecar limit.");
    // Twenty nines exceed the largest unsigned 64-bit value, about 1.8 × 10^19. Only the message's
    // prefix is compared below, leaving the number parser's wording open.
    const std::string huge = "99999999999999999999";
    files.files[std::string(kFriction)] = std::vector<std::uint8_t>(huge.begin(), huge.end());
    EXPECT_TRUE(settle(files, r).error().starts_with("Selected terrain friction Data/Level/ART/FRICTION.TXT: "));
    // The source is empty, yet the result is an error and not kMissingFrictionFile: the archive's
    // name is judged before a missing file can count.
    EXPECT_EQ(settle_friction(Files{}, themed("Data/Level/ART/Water.dir"),
                              *formats::RuleConfiguration::validate(scheme(0)), 0)
                  .error(),
              "Selected terrain archive is not a Level.dir resource.");
    // A bare archive name has no theme directory, whatever it is called.
    for (const char* bare : {"LEVEL.DIR", "Water.dir"})
        EXPECT_EQ(settle(Files{}, themed(bare)).error(), "Selected terrain archive has no theme directory.") << bare;
}

// A read that reports another path or another size than its contents.
struct ChangingFiles final : assets::AssetSource {
    // n is the reported length only; the contents are two bytes whatever it says.
    ChangingFiles(std::string p, std::uint64_t n) : path(std::move(p)), length(n) {}
    std::string path;
    std::uint64_t length = 0;
    // Ignores the requested path and reports the stored one, which lets a test make the answer
    // disagree with the question.
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view) const override {
        return assets::AssetBytes{path, length, {'5', '0'}};
    }
};

TEST(TerrainFriction, AChangedReadIsRefused) {
    const auto r = themed("Data/Level/ART/Level.dir");
    const auto bytes = scheme(0);
    const auto rules = formats::RuleConfiguration::validate(bytes);
    const std::string changed = "Selected terrain friction Data/Level/ART/FRICTION.TXT changed during preparation.";
    // The length agrees with the two bytes, so the path alone causes the refusal.
    EXPECT_EQ(settle_friction(ChangingFiles("Data/Level/ART/Other.txt", 2), r, *rules, 0).error(), changed);
    // Now the path agrees and the length, 3 against two bytes, does not.
    EXPECT_EQ(settle_friction(ChangingFiles(std::string(kFriction), 3), r, *rules, 0).error(), changed);
    // Letter case is no change of path: the read is accepted and its contents parse to 50.
    EXPECT_EQ(settle_friction(ChangingFiles("data/level/art/friction.txt", 2), r, *rules, 0), 50);
    // 4097 also disagrees with the two bytes, but the limit's message comes back, so the reported
    // length meets the limit before it is compared with the contents.
    EXPECT_EQ(settle_friction(ChangingFiles(std::string(kFriction), 4097), r, *rules, 0).error(),
              "Selected terrain friction Data/Level/ART/FRICTION.TXT exceeds the 4096-byte sidecar limit.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
