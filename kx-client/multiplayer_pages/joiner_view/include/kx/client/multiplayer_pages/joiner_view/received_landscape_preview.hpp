// The small picture of the host's landscape as this machine rebuilt it from
// its own game data, shown by the Host Setup view and the between-round
// page. Each frame it hands the Setup to the shell's check, turns a finished
// rebuild into one texture per Setup digest (shared by every page that draws
// it) and paints it; until a rebuild of this very Setup exists it shows an
// empty black box. Changing the game-data folder drops the picture and the
// check.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::network_lobby {
struct NetworkSetup;
}

namespace kx::client::multiplayer_pages::joiner_view {

using SetupDigest = std::array<std::uint8_t, 32>;

// The landscape the last finished check rebuilt, with the digest of the
// Setup it was rebuilt from; the pixels are shared with the check's result.
struct RebuiltLandscape {
    SetupDigest digest{};
    std::uint32_t width = 0, height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;  // width × height × 4
};

// The preview's cache, kept in the shell's multiplayer state beside the check.
struct ReceivedLandscapeCache {
    std::optional<ui::TextureHandle> texture;
    SetupDigest texture_digest{};
    const void* data_folder_seen = nullptr;  // the game-data folder index, by identity
};

// What the preview reads and asks of the shell.
struct ReceivedLandscapeSource {
    ReceivedLandscapeCache& cache;
    const void* data_folder = nullptr;  // the current game-data folder index, or none
    // Forgets the rebuilt image, abandons the running check and clears its message.
    std::function<void()> forget_check{};
    // Starts the check of the Setup for its digest, or collects its result.
    std::function<void(const network_lobby::NetworkSetup&, const SetupDigest&)> check{};
    std::function<std::optional<RebuiltLandscape>()> rebuilt{};
    // Frontend string 371, the description of a control that shows a Setup.
    std::optional<std::string> help{};
};

inline constexpr const char* kReceivedLandscapeTexture = "received-network-landscape";

void received_landscape_preview(ReceivedLandscapeSource& source, ui::Ui& ui, ui::Rect rect,
                                const network_lobby::NetworkSetup* setup);

}  // namespace kx::client::multiplayer_pages::joiner_view
