// The original game's team files (".st1") of the game-data folder, found in
// its file index for the team files page to offer as legacy teams: a bounded
// walk in index order, the ".st1" ending compared with A–Z lowered only.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kx/assets/native.hpp"

namespace kx::client::team_editor {

inline constexpr std::size_t kLegacyTeamFileBound = 128;

struct LegacyTeamListing {
    assets::NativeDirectory::Entries::const_iterator at;
    assets::NativeDirectory::Entries::const_iterator end;
    std::size_t bound = kLegacyTeamFileBound;  // names it may still return

    explicit LegacyTeamListing(const assets::NativeDirectory::Entries& entries,
                               std::size_t names = kLegacyTeamFileBound)
        : at(entries.begin()), end(entries.end()), bound(names) {}
};

// The next file of the listing whose name ends in ".st1", in its own letter
// case; each call uses up one name of the bound first.
std::optional<std::string> find_legacy_team_file(LegacyTeamListing& listing);
// Every name the page offers: the listing run until it ends.
std::vector<std::string> legacy_team_files(const assets::NativeDirectory::Entries& entries);

}  // namespace kx::client::team_editor
