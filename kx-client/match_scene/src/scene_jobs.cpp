// The scene key, the airborne lookup and the failure texts that the scene
// jobs and discovery share.
#include "kx/client/match_scene/scene_jobs.hpp"

#include <fmt/format.h>

#include "kx/base/ascii.hpp"

namespace kx::client::match_scene {

// Each of the three names is hashed once up front, so an entry in another bucket is passed over
// without a string compare. Equal hashes do not prove equal names, so length and letters are
// checked too. The first match in archive order keeps its slot, later duplicates are ignored, and
// a name that is not found leaves its slot empty.
std::array<std::optional<formats::ArchiveEntry>, 3> find_flying_sprites(const formats::Directory& archive) {
    std::array<std::uint32_t, 3> buckets{};
    for (std::size_t slot = 0; slot < kAirborneEntries.size(); ++slot)
        buckets[slot] = formats::archive_name_hash(kAirborneEntries[slot]);
    std::array<std::optional<formats::ArchiveEntry>, 3> found;
    for (const formats::ArchiveEntry& entry : archive.entries())
        for (std::size_t slot = 0; slot < kAirborneEntries.size(); ++slot)
            if (!found[slot] && entry.bucket == buckets[slot] && entry.name.size() == kAirborneEntries[slot].size() &&
                base::equal_ignoring_ascii_case(entry.name, kAirborneEntries[slot]))
                found[slot] = entry;
    return found;
}

std::string quoted_entry_name(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", b);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string scene_preparation_error_text(std::string_view landscape, std::string_view entry, std::string_view archive,
                                         std::string_view scene_error) {
    return fmt::format("Could not prepare terrain {} and kelbo {} from {}: {}", landscape, quoted_entry_name(entry),
                       archive, scene_error);
}

[[nodiscard]] std::expected<SceneKey, formats::ArchiveError> scene_key(const std::array<std::uint8_t, 32>& landscape,
                                                                       const std::array<std::uint8_t, 32>& archive,
                                                                       std::string_view entry) {
    // The limit counts bytes, not characters, and a name of exactly kSceneEntryMaxBytes still
    // passes.
    if (entry.empty() || entry.size() > kSceneEntryMaxBytes)
        return std::unexpected(formats::ArchiveError::of(formats::ArchiveError::Kind::InvalidName, 0));
    // Lowering the ASCII letters gives names that differ only in case the same key.
    return SceneKey{base::ascii_lower(entry), landscape, archive, kSceneKeyVersion};
}

}  // namespace kx::client::match_scene
