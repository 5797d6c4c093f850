// Reading requested sprites out of an archive into the prepared resources,
// each checked once under its profile, with their "u" and "d" companions.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::hotseat_match::resources {

// A pose id and the name of its file inside the archive it is read from.
struct SpriteRequest {
    std::uint32_t id = 0;
    std::string_view file;
};
using RequestTable = std::span<const SpriteRequest>;

// Reads every requested sprite the resources do not hold yet, then their
// companions. A failure among the requests changes nothing; a failure among
// the companions keeps the requested sprites.
[[nodiscard]] std::expected<void, std::string> read_match_sprites(PreparedMatchResources& resources,
                                                                  const formats::Directory& archive,
                                                                  RequestTable requests);

// The companions of `sprites` that neither list holds yet and the archive has;
// a missing companion is skipped.
[[nodiscard]] std::expected<std::vector<PreparedSprite>, std::string> read_match_sprite_entries(
    const formats::Directory& archive, std::span<const PreparedSprite> sprites,
    std::span<const PreparedSprite> companions);

}  // namespace kx::client::hotseat_match::resources
