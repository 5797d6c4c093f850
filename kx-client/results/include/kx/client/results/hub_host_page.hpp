// The frame around the original-look hub: the hub's notice, the title and
// hint, the current hub section in a scrolled area and the bottom row with
// the section's back control and "Exit". The sections draw themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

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
// What the page takes of the shell: the hub's notice, whether a confirmation
// (a scheme editor's question or the exit dialog) is open, whether a data
// folder is in use, and the router's sections and the shell's operations
// it hands work to (`desktop/results_calls.hpp`: `hub_host`, which also
// gives the section the shell's page names, `hub_section_of`).
struct HubHost {
    const std::optional<std::string>& page_notice;
    bool confirmation_open = false;
    bool data_folder = false;
    std::function<void(ui::Ui&)> scene_preview_screen;
    std::function<void(ui::Ui&, bool)> hub_page;  // without game data
    std::function<void()> go_back;
    std::function<void()> close_editor_or_confirm;
    std::function<void(const ui::Context&)> open_exit_confirmation;
};

void hub_host_page(HubHost& host, ui::Ui& region, HubSection section);

}  // namespace kx::client::results
