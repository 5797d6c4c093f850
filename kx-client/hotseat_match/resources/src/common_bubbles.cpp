// Reading the common bubbles out of the terrain's water archive.
#include "kx/client/hotseat_match/resources/common_bubbles.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"

#include "sprite_file.hpp"
#include "water_archive.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Adds the four bubble sprites of the terrain's water archive to the prepared resources, together
// with the profile each was decoded under. A call that finds all four in place returns at once.
// Otherwise each member is bounded, decoded, checked and compared with any sprite already held
// under its pose, and the results wait in local lists. The sprite list and profiles are changed
// only after the fourth member has passed.
constexpr std::array<std::string_view, 4> kBubbleMembers{"bubble1.spr", "bubble2.spr", "bubble3.spr", "bubble4.spr"};

// Both halves must be there for each bubble. A sprite another step registered without its profile
// still leads to a read, which then fills in the profile.
bool already_read(const PreparedMatchResources& resources) {
    for (std::uint32_t k = 0; k < kBubbleMembers.size(); ++k)
        if (resources.bubble_profiles[k] == PreparedMatchResources::kProfileUnset ||
            !resources.find_sprite(kBubbleFirstPose + k))
            return false;
    return true;
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> read_common_bubbles(
    PreparedMatchResources& resources, const assets::AssetSource& reads, std::string_view terrain_path,
    std::optional<std::span<const std::uint8_t>> preloaded) {
    if (already_read(resources)) return {};
    const auto water = read_water_archive(resources, reads, terrain_path, preloaded, "Common bubbles");
    if (!water) return std::unexpected(water.error());
    const formats::Directory archive = water->directory->view();

    // The byte limit covers the match's whole sprite list, so the count starts from what is
    // already held.
    std::uint64_t total = 0;
    for (const PreparedSprite& s : resources.sprites) total += s.bytes.size();
    std::vector<PreparedSprite> added;
    std::array<std::uint8_t, 4> profiles{};
    for (std::uint32_t k = 0; k < kBubbleMembers.size(); ++k) {
        const std::string_view member = kBubbleMembers[k];
        const std::uint32_t id = kBubbleFirstPose + k;
        const auto entry = archive.get(member);
        if (!entry)
            return std::unexpected(
                fmt::format("Common bubbles water archive {} is missing {}.", water->path.text(), member));
        const auto fail = [&](const std::string& text) {
            return std::unexpected(fmt::format("Common bubbles {}: {}", member, text));
        };
        // The size is tested before decoding, with the same error type the sprite format uses, so
        // the text matches its other errors.
        if (entry->payload.size() > formats::kSpriteRecordMaxBytes) {
            formats::SpriteError e;
            e.kind = formats::SpriteError::Kind::RecordTooLarge;
            e.value = entry->payload.size();
            return fail(e.to_string());
        }
        const auto profile = decode_theme_sprite(entry->payload);
        if (!profile) return fail(profile.error());
        const auto layout = check_sprite_file(entry->payload, *profile);
        if (!layout) return fail(layout.error());
        if (layout->frame_count == 0) return std::unexpected(fmt::format("Common bubbles {} has no frames.", member));

        // A pose may be registered already if its bytes are identical; it is then neither added
        // nor counted again. Different bytes under the same pose are an error, since one pose can
        // stand for only one sprite.
        if (const PreparedSprite* held = resources.find_sprite(id)) {
            if (!std::ranges::equal(held->bytes, entry->payload))
                return std::unexpected(
                    fmt::format("Common bubbles {}) conflicts with an existing registration.", member));
        } else {
            // Comparing with the room left avoids a wrapped sum, which could slip under the limit
            // below.
            if (entry->payload.size() > std::numeric_limits<std::uint64_t>::max() - total)
                return std::unexpected(std::string("Match sprite size overflow."));
            total += entry->payload.size();
            if (total > kMatchSpritesMaxBytes)
                return std::unexpected(std::string("Match sprites exceed the supported byte limit."));
            added.push_back({id, std::vector<std::uint8_t>(entry->payload.begin(), entry->payload.end())});
        }
        profiles[k] = static_cast<std::uint8_t>(*profile);
    }
    // Nothing below can report an error, so a failure above leaves the sprite list and the
    // profiles as they were.
    for (PreparedSprite& sprite : added) resources.sprites.push_back(std::move(sprite));
    resources.bubble_profiles = profiles;
    return {};
}

}  // namespace kx::client::hotseat_match::resources
