// The lobby's Landscape panel: the picture of the Setup's landscape in a
// dark box with its caption, built once per Setup digest (on a worker for
// the host, by the shell's check of the received Setup for a joiner), and
// the host's link to the Play setup screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/online/lobby/panel_acts.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online::lobby {

inline constexpr std::string_view kBuildingLandscapeText = "Building the landscape…";
inline constexpr std::string_view kLandscapeTextureName = "online-lobby-landscape";

struct LandscapeCaption {
    std::string title;
    std::optional<std::string> detail;
    friend bool operator==(const LandscapeCaption&, const LandscapeCaption&) = default;
};
// Where the Setup's landscape comes from; none: no Setup yet.
LandscapeCaption landscape_caption(const network_lobby::NetworkSetup* setup);
// The part of a path after its last '/' or '\'.
std::string_view landscape_file_name(std::string_view path);
// The picture box's height in a content rectangle of width w and height h.
float landscape_box_height(float w, float h, float u, bool host);

// The digest that keys the picture: SHA-256 of the Setup's encoding, none
// when it cannot be encoded. Computed once a frame.
std::optional<menu::SetupDigest> landscape_setup_digest(const network_lobby::NetworkSetup& setup);

// What the panel shows in its box this frame.
enum class LandscapeShown : std::uint8_t { Nothing, Building, Picture };
// Finds the picture of the Setup (none: no Setup), keeping the cache and the
// worker in `state`; a host starts at most one worker at a time.
LandscapeShown find_landscape_picture(OnlineShell& shell, const ui::Context& ctx, menu::LandscapePreviewState& state,
                                      const network_lobby::NetworkSetup* setup, bool host);
// Stores the worker's image as the cached texture of `digest`, releasing
// the one it replaces; the image is shared, not copied, so the frame that
// takes it stays short.
const ui::TextureHandle& upload_landscape_preview(const ui::Context& ctx, menu::LandscapePreviewState& state,
                                                  const menu::SetupDigest& digest,
                                                  std::shared_ptr<const ui::ColorImage> image);

void landscape_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content, const game_lobby::LobbyView& view,
                     std::vector<PanelAct>& acts);

}  // namespace kx::client::online::lobby
