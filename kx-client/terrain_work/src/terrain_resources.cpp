// Resource lists from the data folder's index: one bounded walk, a stable
// sort by the case-folded key, neighbours with equal keys reduced to the
// first.
#include "kx/client/terrain_work/terrain_resources.hpp"

#include <algorithm>

#include "kx/base/utf8.hpp"
#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::client::desktop {

// Resumes where the last call stopped and returns the next matching folder, or nothing at the end
// of the index or of the allowance. walk.remaining counts matches, not visited entries, so skipped
// entries cost none of it.
std::optional<assets::AssetPath> resource_folder_matches(ResourceFolderWalk& walk) {
    // Taking lower case as the folded form, "level.dir" has 9 characters and "data/gold/level.dir"
    // has 19, so the character at 19 - 9 - 1 = 9 must be the slash. "data/mylevel.dir" ends the
    // same way but has a "y" there and is skipped.
    const std::string& wanted = walk.requested.key();
    while (walk.remaining > 0 && walk.next != walk.end) {
        const auto& [key, entry] = *walk.next++;
        if (entry.is_directory()) continue;
        // The index key is the path's case-folded form: an entry whose key
        // does not end in "/{name}" cannot match, and costs no parse.
        if (key.size() <= wanted.size() || !key.ends_with(wanted) || key[key.size() - wanted.size() - 1] != '/')
            continue;
        // The folder is cut from the entry's text and not from the key, so the result keeps the
        // spelling in the index.
        const std::string_view text = entry.text;
        const std::size_t slash = text.rfind('/');
        if (slash == std::string_view::npos) continue;
        auto name = assets::AssetPath::parse(text.substr(slash + 1));
        if (!name || name->key() != walk.requested.key()) continue;
        auto folder = assets::AssetPath::parse(text.substr(0, slash));
        if (!folder) continue;
        --walk.remaining;
        return std::move(*folder);
    }
    return std::nullopt;
}

// The sort puts equal keys side by side, which unique needs. Being stable, it keeps them in the
// order found, so the spelling met first in the index is the one that survives.
std::vector<std::string> sorted_resource_folders(std::vector<assets::AssetPath> found) {
    std::ranges::stable_sort(found, [](const assets::AssetPath& a, const assets::AssetPath& b) {
        return a.key() < b.key();
    });
    const auto duplicates = std::ranges::unique(found, [](const assets::AssetPath& a, const assets::AssetPath& b) {
        return a.key() == b.key();
    });
    found.erase(duplicates.begin(), duplicates.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (assets::AssetPath& folder : found) out.push_back(std::move(folder).into_text_and_key().first);
    return out;
}

// A name that does not parse or a missing index gives an empty list, not an error. The walk holds
// iterators into the index, so the directory must stay alive until the loop ends.
std::vector<std::string> terrain_resource_choices(const std::shared_ptr<const assets::NativeDirectory>& data_directory,
                                                  std::string_view archive) {
    auto requested = assets::AssetPath::parse(archive);
    if (!requested || !data_directory) return {};
    const auto& entries = data_directory->entries();
    ResourceFolderWalk walk{entries.begin(), entries.end(), kResourceChoicesMax, std::move(*requested)};
    std::vector<assets::AssetPath> found;
    while (auto folder = resource_folder_matches(walk)) found.push_back(std::move(*folder));
    return sorted_resource_folders(std::move(found));
}

// Either flag switches the filter off. Otherwise a theme is judged by its last path component, so
// "Data/-Old" is left out while "-Data/Old" stays.
std::vector<std::string> terrain_theme_choices(const std::shared_ptr<const assets::NativeDirectory>& data_directory,
                                               bool include_hidden, bool show_hidden_themes) {
    std::vector<std::string> themes = terrain_resource_choices(data_directory, "Level.dir");
    if (themes.empty() || include_hidden || show_hidden_themes) return themes;
    std::erase_if(themes, [](const std::string& t) { return is_hidden_theme_name(last_path_component(t)); });
    return themes;
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty view. The
// result points into the argument.
std::string_view last_path_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A replacement character is never "-", so the first decoded character decides.
bool is_hidden_theme_name(std::string_view name) {
    if (name.empty()) return false;
    std::size_t pos = 0;
    return base::utf8_next(name, pos) == U'-';
}

namespace {

// Folds only A to Z; other bytes must match exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

// Draws until an entry differs from the current one, at most kResourcePickDraws times. The draws
// work on a copy of the state, which is written back only with a successful pick. If the list is
// empty or holds nothing but the current entry, the current name is returned and the caller's
// state has not moved.
std::string pick_other_resource(const std::vector<std::string>& entries, std::string_view current,
                                std::uint32_t& random_state) {
    if (entries.empty()) return std::string(current);
    std::uint32_t state = random_state;
    for (std::size_t draw = 0; draw < kResourcePickDraws; ++draw) {
        const std::uint32_t r = terrain_editor::frontend_random_draw(state);
        // The remainder maps the draw to an index: 17 with five entries picks index 2.
        const std::string& entry = entries[r % entries.size()];
        if (!same_ignoring_ascii_case(entry, current)) {
            random_state = state;
            return entry;
        }
    }
    return std::string(current);
}

}  // namespace kx::client::desktop
