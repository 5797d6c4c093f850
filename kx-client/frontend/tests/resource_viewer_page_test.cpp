// The resource viewer page through the shell's own frame, on the sample data
// folder: the request fields and what they clear, the listing drop-down, the
// slot, Load and Cancel, the description and the Pan buttons.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using ui::Event;

using RequestData = decltype(ui::AccessibilityRequest::data);

constexpr std::string_view kFileField = "Relative filename";
constexpr std::string_view kEntryField = "Archive entry";
constexpr std::string_view kSlotField = "LND image slot (stored order)";

struct ViewerWindow {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 900, 700, false, false, false};
    ui::FrameOutput last;

    // With the program's own services, so that the frame polls the jobs itself.
    explicit ViewerWindow(bool with_data = true) {
        dir.mkdir("storage");
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.services = std::make_shared<desktop::ShellServices>();
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        shell->frontend.pages = std::make_shared<FramePages>();
        ctx.set_accessibility_active(true);
        // The shell's own search for a data folder ends first, so that its
        // outcome does not meet the folder set here.
        finish_job();
        if (with_data) {
            EXPECT_TRUE(testkit::write_sample_data(dir.path() / "data"));
            shell->data_directory =
                assets::NativeDirectory::open(dir.path() / "data", assets::kSourceWorkerLimits).value();
            shell->data_folder = dir.path() / "data";
        }
        shell->shell.page = shell::ShellPage::ResourceViewer;
    }

    void frame(std::vector<Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {900, 700}};
        raw.events = std::move(events);
        last = desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    std::optional<std::pair<ui::Id, ui::AccessNode>> node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    }
    // A control by its label, or a label by its text.
    bool shows(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return true;
        return false;
    }
    bool enabled(std::string_view label) const {
        const auto n = node(label);
        return n && !n->second.disabled;
    }
    void act(std::string_view label, std::uint32_t action, RequestData data = {}) {
        const auto n = node(label);
        ASSERT_TRUE(n) << label;
        frame({Event{Event::AccessibilityAction{{n->first, action, std::move(data)}}}});
    }
    void click(std::string_view label) { act(label, ui::action::kClick); }
    void type(std::string_view field, std::string text) { act(field, ui::action::kSetValue, std::move(text)); }
    // Frames until the worker has stayed idle for a whole frame, its results
    // applied (at most five seconds): the frame may start jobs of its own,
    // such as the frontend's resources once a folder is set.
    void finish_job() {
        for (int i = 0; i < 5000; ++i) {
            frame();
            if (shell->source_worker.idle()) {
                frame();
                if (shell->source_worker.idle()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void load(std::string file, std::string entry) {
        // Load stays disabled while another job (such as the frontend's own) runs.
        finish_job();
        ASSERT_TRUE(enabled("Load resource"));
        type(kFileField, std::move(file));
        if (!entry.empty()) type(kEntryField, std::move(entry));
        click("Load resource");
        finish_job();
    }
    bool resource_texture_exists() const {
        const auto textures = ctx.textures()->read();
        for (const auto& [id, options] : textures->live_options())
            if (textures->meta(id)->name == "resource-preview") return true;
        return false;
    }
};

// From the library to the page, then the sample's sprite archive and one of
// its IMG entries: the description and the picture's texture arrive.
TEST(ResourceViewerPage, LibraryToPictureOnTheSampleFolder) {
    ViewerWindow w;
    w.shell->shell.page = shell::ShellPage::Home;
    ASSERT_TRUE(w.shell->shell.enter(2));  // the library
    w.frame();
    w.click("Resource viewer");
    w.frame();
    ASSERT_EQ(w.shell->page(), shell::ShellPage::ResourceViewer);
    EXPECT_TRUE(w.shows("Data folder: " + (w.dir.path() / "data").string()));
    EXPECT_FALSE(w.shows("Resource image preview; arrow keys pan"));

    w.load("Data/Gfx/Gfx.dir", "data\\img\\windl.img");
    EXPECT_EQ(w.shell->data_notice, "Resource loaded.");
    EXPECT_FALSE(w.shell->resource_preview.text.empty());
    EXPECT_TRUE(w.shows(w.shell->resource_preview.text));
    EXPECT_TRUE(w.resource_texture_exists());
    EXPECT_TRUE(w.shows("Resource image preview; arrow keys pan"));
    EXPECT_TRUE(w.shows("Fit image"));
}

// A DIR archive without an entry is listed: the drop-down and its count line
// show; picking a row sets the entry; editing the entry keeps the listing,
// while one typed character in the filename clears it with the slot.
TEST(ResourceViewerPage, ListingDropDownAndWhatTheFilenameClears) {
    ViewerWindow w;
    w.load("Data/Gfx/Gfx.dir", "");
    const auto& inputs = w.shell->resource_viewer;
    ASSERT_FALSE(inputs.listed_entries.empty()) << w.shell->data_notice;
    // The sample's sprite archive holds more than the 256 entries a listing keeps.
    EXPECT_EQ(inputs.listed_entries.size(), 256u);
    EXPECT_GT(inputs.entry_total, 256u);
    EXPECT_TRUE(w.shows(fmt::format("Showing {} of {} entries. You can type another exact entry name.",
                                    inputs.listed_entries.size(), inputs.entry_total)));
    EXPECT_TRUE(w.shows("Select entry"));
    // No picture was loaded: only the description follows the separator.
    EXPECT_FALSE(w.shows("Pan"));

    w.click("Select entry");
    const std::string second = inputs.listed_entries[1];
    w.click(second);
    EXPECT_EQ(inputs.archive_entry, second);
    w.type(kEntryField, "data\\img\\windr.img");
    EXPECT_EQ(inputs.archive_entry, "data\\img\\windr.img");
    EXPECT_FALSE(inputs.listed_entries.empty());

    w.shell->resource_viewer.choice = 2;
    w.shell->resource_viewer.slot_count = 4;
    w.frame();
    EXPECT_TRUE(w.shows("4 slots"));
    w.type(kFileField, "Data/Gfx/Gfx.dirx");
    EXPECT_TRUE(inputs.archive_entry.empty());
    EXPECT_TRUE(inputs.listed_entries.empty());
    EXPECT_EQ(inputs.entry_total, 0u);
    EXPECT_EQ(inputs.choice, 0u);
    EXPECT_EQ(inputs.slot_count, 0u);
    w.frame();
    EXPECT_FALSE(w.shows("Select entry"));
    EXPECT_FALSE(w.shows("4 slots"));
}

// The slot field keeps 0 to 3; an LND reports its slot count.
TEST(ResourceViewerPage, SlotRangeAndLandscapeSlotCount) {
    ViewerWindow w;
    w.finish_job();  // the frontend's own jobs end first
    w.act(kSlotField, ui::action::kSetValue, 9.0);
    EXPECT_EQ(w.shell->resource_viewer.choice, 3u);
    w.act(kSlotField, ui::action::kSetValue, 1.0);
    EXPECT_EQ(w.shell->resource_viewer.choice, 1u);
    EXPECT_FALSE(w.shows("4 slots"));
    w.load("Data/land.dat", "");
    EXPECT_EQ(w.shell->data_notice, "Resource loaded.");
    EXPECT_EQ(w.shell->resource_viewer.slot_count, 4u);
    EXPECT_TRUE(w.shows("4 slots"));
}

// While a job runs every input is disabled and Cancel shows; a refused
// start leaves its text in the status line; without a folder the page says
// so and Load stays disabled.
TEST(ResourceViewerPage, RunningRefusedAndNoFolder) {
    {
        ViewerWindow w;
        w.finish_job();  // the frontend's own jobs end first
        w.type(kFileField, "Data/Gfx/Gfx.dir");
        // A worker whose job never finishes by itself: a long-running job started by hand.
        std::atomic<bool> release{false};
        ASSERT_TRUE(
            w.shell->source_worker.start_context([&](const source::JobContext& c) -> std::optional<source::JobResult> {
                while (!release.load() && !c.cancelled->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return source::JobResult{std::string("Resource preview cancelled.")};
            }));
        w.shell->note_job_started();  // the job answers the inputs of now
        w.frame();
        EXPECT_FALSE(w.enabled(kFileField));
        EXPECT_FALSE(w.enabled(kEntryField));
        EXPECT_FALSE(w.enabled(kSlotField));
        EXPECT_FALSE(w.enabled("Load resource"));
        EXPECT_TRUE(w.shows("◌"));
        w.click("Cancel loading");
        EXPECT_TRUE(w.shell->source_worker.cancel_requested());
        w.finish_job();
        EXPECT_FALSE(w.shows("Cancel loading"));
        EXPECT_TRUE(w.enabled("Load resource"));
        // Cancel after the job has ended does nothing.
        w.shell->source_worker.cancel();
        EXPECT_FALSE(w.shell->source_worker.cancel_requested());
        release = true;
    }
    {
        ViewerWindow w;
        w.finish_job();
        source::worker_testing::ManualSpawner spawner;
        *spawner.refuse = "Resource temporarily unavailable (os error 11)";
        w.shell->source_worker = source::SourceWorker(spawner.spawner());
        w.frame();
        w.type(kFileField, "Data/Gfx/Gfx.dir");
        w.click("Load resource");
        EXPECT_EQ(w.shell->data_notice,
                  "Could not start data inspection: Resource temporarily unavailable (os error 11)");
        EXPECT_TRUE(w.shell->source_worker.idle());
        w.frame();
        EXPECT_TRUE(w.shows(w.shell->data_notice));
    }
    {
        ViewerWindow w(false);
        w.frame();
        EXPECT_TRUE(w.shows("Choose a game-data folder in Settings first."));
        EXPECT_FALSE(w.enabled("Load resource"));
        EXPECT_FALSE(w.shows("Fit image"));  // no description: no camera controls
    }
}

// "Left" twice moves the picture 64 points right, then the view is clamped
// to the picture; "Right" and the vertical pair move the other ways.
TEST(ResourceViewerPage, PanButtonsMoveAndClamp) {
    ViewerWindow w;
    w.load("Data/LEVEL/ART/LEVEL.DIR", "text.img");
    ASSERT_TRUE(w.shell->resource_preview.camera) << w.shell->data_notice;
    viewer::ViewerCamera& camera = *w.shell->resource_preview.camera;
    camera.set_pixel_scale(8.0);  // far larger than the canvas: room to pan
    w.frame();
    const viewer::ViewPoint start = camera.offset;
    w.click("Left");
    w.click("Left");
    EXPECT_DOUBLE_EQ(camera.offset.x, start.x + 64.0);
    w.click("Up");
    EXPECT_DOUBLE_EQ(camera.offset.y, start.y + 32.0);
    w.click("Down");
    w.click("Down");
    EXPECT_DOUBLE_EQ(camera.offset.y, start.y - 32.0);
    // Far past the picture's edge the clamp stops it.
    for (int i = 0; i < 200; ++i) {
        camera.offset.x -= 32.0;
        camera.clamp_view();
    }
    const double edge = camera.offset.x;
    w.click("Right");
    EXPECT_DOUBLE_EQ(camera.offset.x, edge);
}

}  // namespace
}  // namespace kx::client::frontend
