// The bounded search for legacy team files in the game-data folder's index.
#include "kx/client/team_editor/legacy_team_files.hpp"

#include <algorithm>
#include <string_view>

namespace kx::client::team_editor {

namespace {

// Folds just A to Z and leaves other bytes alone, so the result does not depend on the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test comes first because the subtraction below would wrap for a name shorter than
// four characters. "TEAMS.ST1" matches, and so does ".st1" alone.
bool ends_in_st1(std::string_view name) {
    constexpr std::string_view kEnding = ".st1";
    if (name.size() < kEnding.size()) return false;
    return std::ranges::equal(name.substr(name.size() - kEnding.size()), kEnding,
                              [](char a, char b) { return ascii_lower(a) == b; });
}

}  // namespace

// The bound counts calls, not entries looked at: a bound of 2 allows two searches, however many
// other entries each one passes over.
std::optional<std::string> find_legacy_team_file(LegacyTeamListing& listing) {
    if (listing.bound == 0) return std::nullopt;
    --listing.bound;
    for (; listing.at != listing.end; ++listing.at) {
        const assets::IndexEntry& entry = listing.at->second;
        if (entry.is_directory() || !ends_in_st1(entry.text)) continue;
        std::string name(entry.text);
        // Step past the match before returning, or the next call would find the same file again.
        ++listing.at;
        return name;
    }
    return std::nullopt;
}

std::vector<std::string> legacy_team_files(const assets::NativeDirectory::Entries& entries) {
    LegacyTeamListing listing(entries);
    std::vector<std::string> names;
    while (auto name = find_legacy_team_file(listing)) names.push_back(std::move(*name));
    return names;
}

}  // namespace kx::client::team_editor
