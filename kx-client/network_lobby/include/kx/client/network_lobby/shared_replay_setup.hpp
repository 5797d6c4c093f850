// The host's Setup as the shared replay of a network match holds it: the
// replay stores the Setup's own encoding, and a check of the replay decodes
// it and prepares its match on the local game data, the way a joiner does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/runtime/shared_replay.hpp"
#include "kx/client/network_lobby/setup.hpp"

namespace kx::client::network_lobby {

// A Setup the replay of its match is captured with. (Inside the class the
// base's name is the replay's interface, so the Setup is named in full.)
class SharedReplaySetup final : public network_replay::NetworkSetup {
public:
    explicit SharedReplaySetup(const network_lobby::NetworkSetup& setup) : setup_(setup) {}
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode() const override {
        return setup_.encode();
    }

private:
    const network_lobby::NetworkSetup& setup_;
};

// The Setup of a replay read, and its match prepared, on this machine's data.
class LocalSetupFormat final : public network_replay::NetworkSetupFormat {
public:
    explicit LocalSetupFormat(std::shared_ptr<const assets::AssetSource> data);
    [[nodiscard]] std::expected<void, std::string> decode(std::span<const std::uint8_t> bytes) const override;
    [[nodiscard]] std::expected<std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart>, std::string>
    prepare_start(std::span<const std::uint8_t> setup) const override;

private:
    std::shared_ptr<const assets::AssetSource> data_;
};

}  // namespace kx::client::network_lobby
