// The frame around the original-look hub: the hub's notice, the title and
// hint, the current hub section in a scrolled area and the bottom row with
// the section's back control and "Exit". The sections draw themselves.
#pragma once

#include <cstdint>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::results {

namespace hub_section {
inline constexpr std::uint8_t kFrontPage = 0;
inline constexpr std::uint8_t kScenePreview = 3;
inline constexpr std::uint8_t kTerrainBrowser = 10;
inline constexpr std::uint8_t kTerrainEditor = 11;
inline constexpr std::uint8_t kOther = 1;
// Its picture canvas takes the wheel itself (Alt zooms), so no scroll area
// holds it.
inline constexpr std::uint8_t kResourceViewer = 8;
}  // namespace hub_section
// The sub-mode in which the terrain pages' back control claims the focus.
inline constexpr std::uint8_t kBackFocusSubMode = 2;

struct HubSection {
    std::uint8_t section = hub_section::kFrontPage;
    std::uint8_t sub_mode = 0;
};
// The section the shell's page names.
HubSection hub_section_of(const desktop::DesktopShell& shell);

void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region);
void hub_host_page(desktop::DesktopShell& shell, ui::Ui& region, HubSection section);

}  // namespace kx::client::results
