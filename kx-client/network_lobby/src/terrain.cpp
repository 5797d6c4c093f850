// Reading a host's terrain recipe, field by field in the order the host
// writes them.
#include "kx/client/network_lobby/terrain.hpp"

#include <algorithm>
#include <string_view>

#include "kx/base/bytes.hpp"
#include "kx/base/utf8.hpp"

namespace kx::client::network_lobby {

namespace {

std::unexpected<std::string> malformed_terrain() { return std::unexpected(std::string(kMalformedTerrain)); }

// A flag byte: 0 or 1, anything else is a malformed terrain.
std::expected<bool, std::string> flag(SetupReader& reader) {
    auto byte = reader.u8();
    if (!byte) return std::unexpected(std::move(byte.error()));
    if (*byte > 1) return malformed_terrain();
    return *byte == 1;
}

// A percentage byte. Its range is the settings' own check, after the last
// field, so that the refusal carries that check's sentence.
std::expected<std::uint8_t, std::string> percentage(SetupReader& reader) { return reader.u8(); }

// A folder name: one length byte, then that many bytes of UTF-8.
std::expected<std::string, std::string> name(SetupReader& reader) {
    auto length = reader.u8();
    if (!length) return std::unexpected(std::move(length.error()));
    auto bytes = reader.read(*length);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::string text(bytes->begin(), bytes->end());
    if (!base::utf8_valid(text)) return malformed_terrain();
    return text;
}

}  // namespace

std::expected<std::span<const std::uint8_t>, std::string> SetupReader::read(std::size_t n) {
    if (n > remaining()) return std::unexpected(std::string(kMalformedSetup));
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
}

std::expected<std::uint8_t, std::string> SetupReader::u8() {
    auto bytes = read(1);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return (*bytes)[0];
}

std::expected<std::uint32_t, std::string> SetupReader::u32() {
    auto bytes = read(4);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return base::load_u32le(bytes->data());
}

std::expected<TerrainRecipe, std::string> TerrainRecipe::decode(SetupReader& reader) {
    TerrainRecipe recipe;
    terrain_editor::TerrainSettings& s = recipe.settings;
    auto leading = reader.u32();
    if (!leading) return std::unexpected(std::move(leading.error()));
    recipe.leading = *leading;
    auto shape = reader.u32();
    if (!shape) return std::unexpected(std::move(shape.error()));
    s.shape = *shape;
    auto cavern = flag(reader);
    if (!cavern) return std::unexpected(std::move(cavern.error()));
    s.cavern = *cavern;
    auto object_code = reader.u32();
    if (!object_code) return std::unexpected(std::move(object_code.error()));
    s.object_code = *object_code;
    auto amount = percentage(reader);
    if (!amount) return std::unexpected(std::move(amount.error()));
    s.object_amount = *amount;
    auto first = percentage(reader);
    if (!first) return std::unexpected(std::move(first.error()));
    s.roughness_first = *first;
    auto second = percentage(reader);
    if (!second) return std::unexpected(std::move(second.error()));
    s.roughness_second = *second;
    auto border = reader.u32();
    if (!border) return std::unexpected(std::move(border.error()));
    s.border = *border;
    auto theme = name(reader);
    if (!theme) return std::unexpected(std::move(theme.error()));
    s.theme = std::move(*theme);
    auto water = name(reader);
    if (!water) return std::unexpected(std::move(water.error()));
    s.water = std::move(*water);
    auto identity = reader.read(kRecipeIdentityBytes);
    if (!identity) return std::unexpected(std::move(identity.error()));
    std::ranges::copy(*identity, recipe.identity.begin());
    auto drawn = flag(reader);
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    s.drawing_mode = *drawn;
    if (*drawn) {
        auto drawing = reader.read(kRecipeDrawingBytes);
        if (!drawing) return std::unexpected(std::move(drawing.error()));
        recipe.drawing.assign(drawing->begin(), drawing->end());
    }
    if (auto valid = s.validate(); !valid) return std::unexpected(std::string(kMalformedTerrain) + " " + valid.error());
    return recipe;
}

}  // namespace kx::client::network_lobby
