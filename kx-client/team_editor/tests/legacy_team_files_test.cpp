// The legacy team file search: the ".st1" ending with A–Z lowered only,
// folders skipped, names kept in their own case, and the bound of 128 names
// taken in index order.
#include "kx/client/team_editor/legacy_team_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kx::client::team_editor {
namespace {

// The entry's text borrows the key's bytes, which stay where the map put them.
void add(assets::NativeDirectory::Entries& entries, std::string text, bool folder = false) {
    assets::IndexEntry entry;
    entry.fingerprint.is_directory = folder;
    const auto it = entries.emplace(std::move(text), entry).first;
    it->second.text = it->first;
}

TEST(LegacyTeamFiles, TheEndingIsComparedWithAsciiLettersLoweredAndFoldersSkipped) {
    assets::NativeDirectory::Entries entries;
    for (const char* name : {"TEAM.ST1", "Teams/team.st1", "Team.St1", "team.st1x", "team.st", "x.\xC3\x9FT1"})
        add(entries, name);
    add(entries, "old.st1", true);
    const std::vector<std::string> found = legacy_team_files(entries);
    EXPECT_EQ(found, (std::vector<std::string>{"TEAM.ST1", "Team.St1", "Teams/team.st1"}));
}

TEST(LegacyTeamFiles, AtMost128NamesAreOfferedInIndexOrder) {
    assets::NativeDirectory::Entries entries;
    for (int i = 0; i < 130; ++i) add(entries, fmt::format("t{:03}.st1", i));
    const std::vector<std::string> found = legacy_team_files(entries);
    ASSERT_EQ(found.size(), kLegacyTeamFileBound);
    EXPECT_EQ(found.front(), "t000.st1");
    EXPECT_EQ(found.back(), "t127.st1");

    LegacyTeamListing listing(entries, 1);
    EXPECT_EQ(find_legacy_team_file(listing), "t000.st1");
    EXPECT_FALSE(find_legacy_team_file(listing)) << "the bound is used up";
}

}  // namespace
}  // namespace kx::client::team_editor
