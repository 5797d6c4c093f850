// The headless shell as the program runs it, on the generated sample data
// folder with the original-look menus and the real services, stores, source
// worker and SDL audio on its "dummy" driver: Settings plays a frontend
// sample, then Help's Read supplied notes shows the folder's About document.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/platform/sdl_audio.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "shell_fakes.hpp"

namespace kx::client::frontend {
namespace {

using namespace std::chrono_literals;

std::string sample_string(std::uint16_t id) {
    const std::u16string text = testkit::frontend_sample_text(2057, id);
    return {text.begin(), text.end()};
}

struct ProgramRig {
    testkit::TempDir dir;
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    ui::FrameOutput last;
    double time = 1.0;

    ProgramRig() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_TRUE(testkit::write_sample_data(dir.path() / "sample").has_value());
        dir.mkdir("storage");
        start();
    }
    // A start of the program over the same folders; the previous one ends first.
    void start() {
        shell.reset();
        ctx = ui::Context();
        desktop::ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.services = std::make_shared<desktop::ShellServices>();
        env.stores = std::make_shared<desktop::ShellStores>();
        env.now = nullptr;
        env.audio_backend = [] { return platform::sdl_audio_backend(); };
        shell = std::make_unique<desktop::DesktopShell>((dir.path() / "sample").string(), std::move(env));
        shell->menu.modern_menus = false;
        ctx.set_accessibility_active(true);
    }

    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        raw.time = time;
        time += 0.05;
        raw.events = std::move(events);
        last = desktop::testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    // Frames until `done` holds (at most about ten seconds).
    bool frames_until(const std::function<bool()>& done) {
        for (int i = 0; i < 5000; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    const ui::AccessNode* node(std::string_view text, bool prefix = false) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text || (prefix && ((n.label && n.label->starts_with(text)) || (n.value && n.value->starts_with(text))))) return &n;
        return nullptr;
    }
    void click(std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n && n->bounds) << label;
        ASSERT_FALSE(n->disabled) << label;
        const ui::Pos2 at{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                          static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
};

TEST(OriginalLookPath, SettingsPlaysASampleAndHelpReadsTheSuppliedNotes) {
    ProgramRig r;
    // The folder is indexed, its menu artwork imported and the output opened.
    ASSERT_TRUE(r.frames_until([&] {
        return r.shell->frontend.panel.installed() && r.shell->source_worker.idle() && r.node("Settings") &&
               r.shell->audio_output == desktop::AudioOutputState::Ready;
    })) << r.shell->data_notice << " / " << r.shell->artwork_notice << " / " << r.shell->audio_output_notice;

    ASSERT_NO_FATAL_FAILURE(r.click("Settings"));
    ASSERT_TRUE(r.frames_until([&] { return r.node(sample_string(2130)) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(r.click(sample_string(2130)));  // Audio options
    ASSERT_TRUE(r.frames_until([&] {
        const ui::AccessNode* play = r.node(sample_string(2028));
        return play && !play->disabled;
    })) << r.shell->settings.sample_status << " / worker idle " << r.shell->source_worker.idle();
    ASSERT_NO_FATAL_FAILURE(r.click(sample_string(2028)));  // Play samples
    EXPECT_EQ(r.shell->settings.sample_playback, desktop::SamplePlayback::Once) << r.shell->settings.sample_status;
    EXPECT_EQ(r.shell->settings.sample_status, "Playing frontend sample.");
    EXPECT_FALSE(r.shell->audio_host.voices.empty());

    // Back on Home the sample player is released.
    r.frame({ui::Event::key(ui::Key::Escape, true), ui::Event::key(ui::Key::Escape, false)});
    ASSERT_TRUE(r.frames_until([&] { return r.node("Help") != nullptr; }));
    EXPECT_EQ(r.shell->settings.sample_playback, desktop::SamplePlayback::Idle);

    ASSERT_NO_FATAL_FAILURE(r.click("Help"));
    ASSERT_TRUE(r.frames_until([&] { return r.node("Read supplied notes") && !r.node("Read supplied notes")->disabled; }));
    // The window settles at its content's height before the click.
    for (int i = 0; i < 3; ++i) r.frame();
    ASSERT_NO_FATAL_FAILURE(r.click("Read supplied notes"));
    EXPECT_TRUE(r.shell->frontend.home.about_open);
    // The sample's menu lacks the Credits artwork (bitmap 249), so the status
    // goes on with the artwork sentence.
    ASSERT_TRUE(r.frames_until([&] { return r.node("Supplied About document loaded.", true) != nullptr; }))
        << r.shell->about_notice;
    EXPECT_EQ(r.shell->about_notice, "Supplied About document loaded.");
    const ui::AccessNode* text = r.node("Supplied About text");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->value.value_or("").find("Tarvold sample data"), std::string::npos);
    EXPECT_TRUE(r.node("Back to Help"));
}

// A later start on the same storage folder: the menu artwork comes back, and
// the saved setup that the local setup restores (read with a fresh index of
// the same folder) leaves it in place, so the original setup page is drawn.
TEST(OriginalLookPath, ALaterStartKeepsItsArtworkThroughTheSavedSetup) {
    ProgramRig r;
    const auto home_ready = [&] {
        return r.shell->frontend.panel.installed() && r.shell->source_worker.idle() && r.node("Play") != nullptr;
    };
    ASSERT_TRUE(r.frames_until(home_ready)) << r.shell->artwork_notice;
    ASSERT_NO_FATAL_FAILURE(r.click("Play"));
    ASSERT_TRUE(r.frames_until([&] { return r.node("Start match") && r.shell->source_worker.idle(); }))
        << r.shell->data_notice;
    r.shell->save_setup_profile();  // as the setup record page's "Save setup profile" does
    ASSERT_TRUE(r.frames_until([&] { return r.shell->data_notice == "Applied setup profile saved atomically."; }))
        << r.shell->data_notice;

    r.start();
    ASSERT_TRUE(r.frames_until(home_ready)) << r.shell->artwork_notice;
    const std::string notice = r.shell->artwork_notice;
    ASSERT_NO_FATAL_FAILURE(r.click("Play"));
    ASSERT_TRUE(r.frames_until([&] {
        return r.shell->data_notice == "Saved setup profile restored. Original files remain unchanged.";
    })) << r.shell->data_notice;
    for (int i = 0; i < 5; ++i) r.frame();
    EXPECT_TRUE(r.shell->frontend.panel.menu_images.contains(248));
    EXPECT_EQ(r.shell->artwork_notice, notice);
    EXPECT_TRUE(r.node("Start match")) << "the original setup page is not drawn";
}

}  // namespace
}  // namespace kx::client::frontend
