// The pieces the scene preparation jobs and game-data discovery share: the
// airborne sprites looked up by their stored name hash, the scene key, and
// the texts of a failed preparation.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/match_scene/scene_key.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::match_scene {

inline constexpr std::string_view kWalkEntry = "data\\spr\\wwalk.spr";
inline constexpr std::string_view kMasksEntry = "data\\img\\masks.img";
inline constexpr std::array<std::string_view, 3> kAirborneEntries = {"data\\spr\\wflydn.spr", "data\\spr\\wland1.spr",
                                                                     "data\\spr\\wland2.spr"};
inline constexpr std::size_t kSceneEntryMaxBytes = 255;

// The three airborne entries in slot order, each present or absent; the
// stored bucket and the length are compared before the name.
std::array<std::optional<formats::ArchiveEntry>, 3> find_flying_sprites(const formats::Directory& archive);

// The entry name in double quotes, backslashes doubled, control characters escaped.
std::string quoted_entry_name(std::string_view name);

// "Could not prepare terrain {} and kelbo {} from {}: {}".
std::string scene_preparation_error_text(std::string_view landscape, std::string_view entry, std::string_view archive,
                                         std::string_view scene_error);

// The key of a scene from the two digests and the entry name; a name that is
// empty or longer than 255 bytes is an archive-name error.
[[nodiscard]] std::expected<SceneKey, formats::ArchiveError> scene_key(const std::array<std::uint8_t, 32>& landscape,
                                                                       const std::array<std::uint8_t, 32>& archive,
                                                                       std::string_view entry);

}  // namespace kx::client::match_scene
