// A headless shell with the running program's modern pages, on a data folder
// that holds one theme, whose frames go through the frontend router: what the
// menu benchmarks measure one frame of.
#pragma once

#include <memory>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop::testing {

struct ModernMenuFrames {
    Rig rig;
    testkit::TempDir storage;
    DesktopShell shell{std::nullopt, rig.environment(storage.path(), {}, {})};
    testkit::TempDir folder;
    ui::Context ctx;
    double time = 10.0;

    ModernMenuFrames() {
        shell.frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
        shell.data_job_running = false;
        folder.write("Data/Level/Snow/Level.dir", "x");
        shell.data_directory = *assets::NativeDirectory::open(folder.path(), assets::kSourceWorkerLimits);
    }
    // One 60 Hz frame of the window.
    ui::FrameOutput frame() {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        time += 1.0 / 60.0;
        return ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(shell, u); });
    }
};

}  // namespace kx::client::desktop::testing
