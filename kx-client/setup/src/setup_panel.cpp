// The supplied scheme lists, built once from the game-data index.
#include "kx/client/setup/setup_panel.hpp"

#include <algorithm>
#include <string_view>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"

namespace kx::client::setup {

namespace {

// Builds the two supplied scheme lists in one pass over the asset index, keeping files whose
// lower-cased path has the right folder and extension. The indexed flag stops further passes until
// forget_index empties both lists and clears it.
bool supplied_in(std::string_view lower, std::string_view folder, std::string_view extension) {
    return lower.size() > 7 && lower.starts_with(folder) && lower.ends_with(extension);
}

void sort_by_lower_case(std::vector<std::string>& paths) {
    // Stable, so paths that differ only in letter case stay in index order.
    std::ranges::stable_sort(
        paths, [](const std::string& a, const std::string& b) { return base::ascii_lower(a) < base::ascii_lower(b); });
}

}  // namespace

void SetupPanel::index_paths(const assets::NativeDirectory* index) {
    // A null index leaves indexed false, so a later call with a real index still fills the lists.
    if (!index || indexed) return;
    option_scheme_paths.clear();
    weapon_scheme_paths.clear();
    for (const auto& [key, entry] : index->entries()) {
        if (entry.is_directory()) continue;
        // Only the comparison uses lower case; the stored path keeps its own spelling.
        const std::string lower = base::ascii_lower(entry.text);
        if (supplied_in(lower, "options/", ".opt"))
            option_scheme_paths.emplace_back(entry.text);
        else if (supplied_in(lower, "weapons/", ".wep"))
            weapon_scheme_paths.emplace_back(entry.text);
    }
    sort_by_lower_case(option_scheme_paths);
    sort_by_lower_case(weapon_scheme_paths);
    indexed = true;
}

void SetupPanel::forget_index() {
    option_scheme_paths.clear();
    weapon_scheme_paths.clear();
    indexed = false;
}

}  // namespace kx::client::setup
