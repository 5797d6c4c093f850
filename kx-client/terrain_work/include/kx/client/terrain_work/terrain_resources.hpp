// The themes and water sets of the game data as the terrain pages and the
// setup offer them: the folders of the data folder's index that hold a
// "Level.dir" or "Water.dir" archive, at most 64, sorted and free of
// duplicates; the hidden themes (a last component beginning with "-"); and
// the pick of another folder from such a list on the frontend random stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"

namespace kx::client::desktop {

inline constexpr std::size_t kResourceChoicesMax = 64;
// The draws `pick_other_resource` makes before it gives up and keeps the current path.
inline constexpr std::size_t kResourcePickDraws = 64;

// A walk over the index's entries in key order, yielding the folders that
// hold the requested archive. `remaining` bounds the matches still wanted.
struct ResourceFolderWalk {
    assets::NativeDirectory::Entries::const_iterator next;
    assets::NativeDirectory::Entries::const_iterator end;
    std::size_t remaining = kResourceChoicesMax;
    assets::AssetPath requested;
};

// The next folder holding the requested archive, or none when the walk is done.
std::optional<assets::AssetPath> resource_folder_matches(ResourceFolderWalk& walk);

// The folders sorted by their case-folded keys (stable), neighbours with
// equal keys reduced to the first, as their texts.
std::vector<std::string> sorted_resource_folders(std::vector<assets::AssetPath> folders);

// The folders holding `archive` ("Level.dir" or "Water.dir", compared by the
// case-folded key), as written in the index; empty without a data folder or
// for a name that is not an asset path.
std::vector<std::string> terrain_resource_choices(const std::shared_ptr<const assets::NativeDirectory>& data_directory,
                                                  std::string_view archive);

// The theme folders; hidden themes only when asked for or shown for the run.
std::vector<std::string> terrain_theme_choices(const std::shared_ptr<const assets::NativeDirectory>& data_directory,
                                               bool include_hidden, bool show_hidden_themes);

// A folder name (raw bytes, decoded as lossy UTF-8) that begins with "-".
bool is_hidden_theme_name(std::string_view name);
// The last path component of a folder path ("" when it ends in a slash).
std::string_view last_path_component(std::string_view path);

// Another entry than `current` (ASCII letters folded, no other folding),
// drawn from `random_state`, which is stored only with a hit. After
// kResourcePickDraws misses the state stays and `current` is returned.
std::string pick_other_resource(const std::vector<std::string>& entries, std::string_view current,
                                std::uint32_t& random_state);

}  // namespace kx::client::desktop
