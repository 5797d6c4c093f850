// The resource viewer's picture through the shell's own frame: an image of
// the sample data folder read by the source worker, then dragged, fitted
// again and switched between the two modes, with the texture's sampling
// following the camera.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using ui::Event;
using ui::PointerButton;

constexpr ui::Modifiers kAlt{true, false, false, false, false};

struct PreviewWindow {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 800, 760, false, false, false};
    ui::FrameOutput last;

    PreviewWindow() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
        ctx.set_accessibility_active(true);
    }

    // The sample folder's land texture of one theme (256 × 256), read and
    // decoded by the worker's preview job and handed to the shell.
    void load_sample_picture() {
        ASSERT_TRUE(testkit::write_sample_data(dir.path() / "data"));
        auto folder = assets::NativeDirectory::open(dir.path() / "data", assets::kSourceWorkerLimits);
        ASSERT_TRUE(folder);
        ASSERT_TRUE(shell->source_worker.preview(*folder, {"Data/LEVEL/ART/LEVEL.DIR", "text.img", 0},
                                                 source::resource_preview_decoder()));
        testing::wait_for_job(*shell, ctx);
        ASSERT_EQ(shell->data_notice, "Resource loaded.");
    }

    void frame(std::vector<Event> events = {}, ui::Modifiers modifiers = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 760}};  // the viewer under the hub's title and hint
        raw.events = std::move(events);
        raw.modifiers = modifiers;
        last = testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }

    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    }
    void click(std::string_view label) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        frame({Event::accessibility(n->first, ui::action::kClick)});
    }

    viewer::ViewerCamera& camera() { return *shell->resource_preview.camera; }
    ui::TextureId texture() const { return shell->resource_preview.texture->id(); }
    ui::TextureOptions live_options() const { return ctx.textures()->read()->meta(texture())->options; }
    // The sampling patches this frame sent for the picture (the first frame
    // also carries the whole picture's upload).
    std::size_t patches() const {
        const auto it = last.textures_delta.set.find(texture());
        if (it == last.textures_delta.set.end()) return 0;
        return static_cast<std::size_t>(
            std::count_if(it->second.begin(), it->second.end(), [](const ui::ImageDelta& d) { return d.pos; }));
    }
};

constexpr ui::TextureOptions kSharp{ui::TextureFilter::Sharp, ui::TextureFilter::Sharp,
                                    ui::TextureWrapMode::ClampToEdge};
constexpr ui::TextureOptions kLinear{ui::TextureFilter::Linear, ui::TextureFilter::Linear,
                                     ui::TextureWrapMode::ClampToEdge};

TEST(ResourcePreview, DragFitAndModeThroughTheShellFrame) {
    PreviewWindow w;
    w.load_sample_picture();
    ASSERT_TRUE(w.shell->resource_preview.camera);
    EXPECT_EQ(w.camera().image_width, 256u);
    EXPECT_EQ(w.live_options(), kSharp);  // uploaded as Classic asks

    w.shell->shell.page = shell::ShellPage::ResourceViewer;
    w.frame();
    const auto canvas = w.node("Resource image preview; arrow keys pan");
    ASSERT_TRUE(canvas);
    const ui::AccessBounds b = *canvas->second.bounds;
    EXPECT_EQ(w.camera().viewport.width(), b.right - b.left);  // the canvas's real size
    EXPECT_EQ(w.camera().viewport.height(), b.bottom - b.top);
    const viewer::ImageRect fitted = w.camera().image_rect();
    EXPECT_EQ(w.patches(), 0u);

    // Alt+wheel zooms in (e⁴ times the fitted scale, held at the cap of 16),
    // then a drag moves the image with the pointer.
    const ui::Pos2 centre{static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
    w.frame({Event::pointer_moved(centre), Event{ui::Event::MouseWheel{{0, 800}, ui::WheelUnit::Point, 0, kAlt}}},
            kAlt);
    ASSERT_TRUE(w.camera().pixel_scale);
    EXPECT_EQ(w.camera().effective_scale(), 16.0);
    const viewer::ViewPoint before = w.camera().source_center();
    w.frame({Event::pointer_moved(centre), Event::button(centre, PointerButton::Primary, true)});
    w.frame({Event::pointer_moved({centre.x - 42, centre.y - 28})});
    w.frame({Event::button({centre.x - 42, centre.y - 28}, PointerButton::Primary, false)});
    EXPECT_NEAR(w.camera().source_center().x, before.x + 42.0 / 16, 1e-9);
    EXPECT_NEAR(w.camera().source_center().y, before.y + 28.0 / 16, 1e-9);

    w.click("Fit image");
    EXPECT_FALSE(w.camera().pixel_scale);
    EXPECT_EQ(w.camera().image_rect(), fitted);

    // Fitted in Adaptive the scale is fractional: the filter turns linear
    // once, and a steady frame submits nothing.
    w.click("Adaptive (sharp)");
    EXPECT_EQ(w.shell->resource_preview.saved_mode, viewer::ViewerMode::Adaptive);
    const double s = w.camera().effective_scale();
    EXPECT_NE(s, std::round(s));
    EXPECT_EQ(w.patches(), 1u);
    EXPECT_EQ(w.live_options(), kLinear);
    w.frame();
    EXPECT_EQ(w.patches(), 0u);
    w.click("Classic (nearest)");
    EXPECT_EQ(w.patches(), 1u);
    EXPECT_EQ(w.live_options(), kSharp);
}

}  // namespace
}  // namespace kx::client::desktop
