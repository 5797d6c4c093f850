// The shared replay's two views of the host's Setup.
#include "kx/client/network_lobby/shared_replay_setup.hpp"

#include <utility>

#include "kx/assets/asset_source.hpp"
#include "kx/base/check.hpp"

namespace kx::client::network_lobby {

// Holds one game-data folder and turns the bytes of a Setup into a pass-or-fail answer or a
// prepared start. Both paths decode the bytes afresh, keep nothing between calls, and hand errors
// on as text.
LocalSetupFormat::LocalSetupFormat(std::shared_ptr<const assets::AssetSource> data) : data_(std::move(data)) {
    KX_CHECK(data_ != nullptr, "a replay's Setup is prepared on a game-data folder");
}

std::expected<void, std::string> LocalSetupFormat::decode(std::span<const std::uint8_t> bytes) const {
    auto setup = NetworkSetup::decode(bytes);
    if (!setup) return std::unexpected(std::move(setup.error()));
    return {};
}

std::expected<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>, std::string>
LocalSetupFormat::prepare_start(std::span<const std::uint8_t> bytes) const {
    auto setup = NetworkSetup::decode(bytes);
    if (!setup) return std::unexpected(std::move(setup.error()));
    // Reached once decoding has succeeded; the constructor's check on data_ is what makes this
    // dereference valid.
    auto world = setup->prepare_start(*data_);
    if (!world) return std::unexpected(std::move(world.error()));
    return std::move(world->start);
}

}  // namespace kx::client::network_lobby
