// Settling the match friction.
#include "kx/client/hotseat_match/preparation/terrain_friction.hpp"

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/expected.hpp"
#include "kx/formats/theme_sidecar.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

// Settles the friction byte from the first source that applies: the rules when word 8 is set, the
// default when there is no level archive, otherwise the FRICTION.TXT beside the theme's archive.
// The sidecar's path is derived first, then the read is checked for size and consistency before
// its bytes are parsed.
constexpr std::string_view kLevelArchive = "Level.dir";
constexpr std::string_view kFrictionFile = "/FRICTION.TXT";

// "<folder of the level archive>/FRICTION.TXT".
[[nodiscard]] std::expected<std::string, std::string> friction_path(const assets::AssetPath& level) {
    const std::string_view text = level.text();
    const std::size_t slash = text.rfind('/');
    // A slash at position 0 leaves an empty folder name, so "/Level.dir" is refused like a bare
    // file name.
    if (slash == std::string_view::npos || slash == 0) return fail("Selected terrain archive has no theme directory.");
    // Case is ignored in the file name only for the comparison; the folder is kept as spelled, so
    // "A/B/LEVEL.DIR" gives "A/B/FRICTION.TXT".
    if (!base::equal_ignoring_ascii_case(text.substr(slash + 1), kLevelArchive))
        return fail("Selected terrain archive is not a Level.dir resource.");
    return std::string(text.substr(0, slash)) + std::string(kFrictionFile);
}

}  // namespace

[[nodiscard]] std::expected<std::uint8_t, std::string> settle_friction(const assets::AssetSource& reads,
                                                                       const resources::PreparedMatchResources& r,
                                                                       const formats::RuleConfiguration& rules,
                                                                       std::uint8_t default_friction) {
    if (rules.word(8) != 0) return rules.game_friction_byte(default_friction);
    // Tested before the level archive, so a failed theme lookup is reported even where the default
    // would have applied.
    if (!r.theme_archive_paths) return fail(r.theme_archive_paths.error());
    if (!r.level_archive_path) return default_friction;
    const auto path = friction_path(r.theme_archive_paths->first);
    if (!path) return fail(path.error());
    const auto read = reads.read(*path);
    if (!read) {
        // Only an absent file has a substitute value; other read errors stop the preparation.
        if (read.error().kind == assets::AssetError::Kind::Missing) return kMissingFrictionFile;
        return fail(fmt::format("Selected terrain friction {}: {}", *path, to_string(read.error())));
    }
    if (read->bytes.size() > formats::theme_sidecar::kMaxBytes || read->length > formats::theme_sidecar::kMaxBytes)
        return fail(fmt::format("Selected terrain friction {} exceeds the {}-byte sidecar limit.", *path,
                                formats::theme_sidecar::kMaxBytes));
    // The bytes must belong to the requested path and match the reported length, otherwise a
    // partial or different file would be parsed.
    if (!base::equal_ignoring_ascii_case(read->path, *path) || read->length != read->bytes.size())
        return fail(fmt::format("Selected terrain friction {} changed during preparation.", *path));
    const auto friction = formats::theme_sidecar::parse_friction(read->bytes);
    if (!friction) return fail(fmt::format("Selected terrain friction {}: {}", *path, to_string(friction.error())));
    return static_cast<std::uint8_t>(friction->friction);
}

}  // namespace kx::client::hotseat_match::preparation
