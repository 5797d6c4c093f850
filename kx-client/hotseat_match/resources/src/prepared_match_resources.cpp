// Poses and fidgets answered from the prepared sprites.
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"

#include "sprite_file.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Returns a pointer into `list` itself, or null when no entry has the id; with duplicate ids the
// first entry wins. The pointer dies once the vector reallocates or that entry is removed.
const PreparedSprite* find_in(const std::vector<PreparedSprite>& list, std::uint32_t id) {
    const auto it = std::ranges::find(list, id, &PreparedSprite::id);
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

const PreparedSprite* PreparedMatchResources::find_sprite(std::uint32_t id) const { return find_in(sprites, id); }
const PreparedSprite* PreparedMatchResources::find_companion(std::uint32_t id) const { return find_in(companions, id); }

std::expected<PreparedPose, std::string> PreparedMatchResources::pose(std::uint32_t id, std::uint32_t tag) const {
    const PreparedSprite* sprite = find_sprite(id);
    if (!sprite) return std::unexpected(fmt::format("Match sprite {:#x} is unavailable.", id));
    return pose_of(*sprite, tag);
}

std::expected<PreparedPose, std::string> PreparedMatchResources::pose_of(const PreparedSprite& sprite,
                                                                         std::uint32_t tag) const {
    const std::uint32_t id = sprite.id;
    // The file header is checked again on each call, so a damaged sprite gives its layout error
    // here in place of a pose.
    const auto layout = check_sprite_file(sprite.bytes, found_sprite_kind(*this, id, &sprite));
    if (!layout) return std::unexpected(layout.error());
    const std::uint32_t frames = layout->frame_count;
    const bool back_and_forth = (layout->flags & formats::kSpriteFlagBackAndForth) != 0;
    // A back-and-forth sprite counts its frames forward and back with the last one taken once: 5
    // frames give 2 * 5 - 1 = 9. Zero frames must skip that sum, because 2 * 0 - 1 would wrap to
    // 0xFFFFFFFF.
    return PreparedPose{tag, id, layout->header_word,
                        static_cast<std::uint32_t>(layout->flags & formats::kSpriteFlagWrap),
                        back_and_forth && frames > 0 ? 2 * frames - 1 : frames};
}

bool PreparedMatchResources::fidgets_prepared() const {
    return std::ranges::all_of(kFidgetPoses, [this](std::uint32_t id) { return find_sprite(id) != nullptr; });
}

}  // namespace kx::client::hotseat_match::resources
