// A shell over the test folder "game", drawn through the frontend frame on
// Home with the original menu artwork, for the pages that read the folder's
// About document (Credits and the client guide).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "sound_rig.hpp"

namespace kx::client::frontend::testing {

// The sample folder's About document.
inline std::string sample_about() {
    for (const auto& file : testkit::sample_data_files())
        if (file.path == "Data/About.rtf") return std::string(file.bytes.begin(), file.bytes.end());
    return {};
}

struct AboutFolderRig {
    std::unique_ptr<desktop::testing::SoundRig> sound;
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1000, 700}};

    // `about` becomes "Data/About.rtf" (none: no such file); without `folder`
    // the shell has no data folder; `name` is the base table's string 3500.
    explicit AboutFolderRig(std::optional<std::string> about, bool folder = true,
                            std::optional<std::string> name = std::nullopt) {
        sound = std::make_unique<desktop::testing::SoundRig>();
        if (about) sound->dir.write("game/Data/About.rtf", *about);
        sound->adopt("game");
        if (!folder) shell().data_directory.reset();
        shell().frontend.pages = std::make_shared<FramePages>();
        shell().settings.artwork_attempted = true;
        sound->ctx.set_accessibility_active(true);
        frame();
        frontend_menu::MenuAssets assets;
        assets.images = {{std::vector<std::uint8_t>(16, 0), 227, 2, 2}};
        if (name) assets.base_table = frontend_menu::BaseTable{{3500, *name}};
        install_menu_panel(shell(), sound->ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                           "ready");
    }
    desktop::DesktopShell& shell() { return *sound->shell; }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = sound->ctx.run_ui(std::move(raw), [&](ui::Ui& u) { draw_frontend_frame(shell(), u); });
    }
};

}  // namespace kx::client::frontend::testing
