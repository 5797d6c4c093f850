// A shell on the hotseat setup with a source worker whose jobs run only when
// a test says so, one setup page drawn per frame and read through its
// accessibility tree: the rig the setup pages' tests share.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop::testing {

struct SetupPageRig {
    using Page = std::function<void(DesktopShell&, ui::Ui&)>;

    Rig rig;
    std::unique_ptr<DesktopShell> shell = std::make_unique<DesktopShell>(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    source::worker_testing::ManualSpawner spawner;
    testkit::TempDir dir;
    ui::Context ctx;
    ui::FrameOutput last;

    // The page and the height of the view it is drawn in.
    SetupPageRig(Page page, float height) : page_(std::move(page)), height_(height) {
        ctx.set_accessibility_active(true);
        shell->source_worker = source::SourceWorker(spawner.spawner());
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = {{0, 0}, {900, height_}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { page_(*shell, u); });
    }
    // A control by its name first, else a text by what it reads.
    const ui::AccessNode* node(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text) return &n;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.value == text) return &n;
        return nullptr;
    }
    ui::Pos2 centre(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        EXPECT_TRUE(n && n->bounds) << label;
        if (!n || !n->bounds) return {};
        return {static_cast<float>(n->bounds->left + 4), static_cast<float>(n->bounds->top + 4)};
    }
    void click_at(ui::Pos2 p) {
        frame({ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(p, ui::PointerButton::Primary, false)});
    }
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n && n->bounds) << label;
        click_at(centre(label));
    }

private:
    Page page_;
    float height_;
};

}  // namespace kx::client::desktop::testing
