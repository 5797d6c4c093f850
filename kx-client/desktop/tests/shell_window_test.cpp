// The real window: the native host runs desktop::run's options with the shell
// creator under X on the software Vulkan device with the validation layer on,
// presents frames and closes. Without a display the test starts its own Xvfb.
// The second case is what the run command does without a folder of the
// user's: the shell starts on the generated sample folder and indexes it.
// The window publishes its accessibility tree on a private AT-SPI bus. Once
// the folder is indexed, a sample match is started and drawn in the window
// through the frontend router; the terrain texture its frames made is then
// drawn off screen on the window's device and read back.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/desktop/run.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/virtual_display.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/native/sdl_platform.hpp"
#include "kx/ui/viewport_command.hpp"

#include "accessibility_desktop.hpp"
#include "hotseat_fixture.hpp"

namespace kx::client::desktop {
namespace {

// Forwards to the shell and closes the window after at least four frames,
// once `done` holds, or at the frame limit; `step` runs after each logic pass.
class ClosingApp final : public ui::native::App {
public:
    using Step = std::function<void(const ui::Context&, const ui::native::WindowState&)>;
    ClosingApp(std::unique_ptr<ui::native::App> shell, std::function<bool()> done, int limit, Step step = {})
        : shell_(std::move(shell)), done_(std::move(done)), limit_(limit), step_(std::move(step)) {}
    void raw_input_hook(const ui::Context& ctx, ui::RawInput& raw) override {
        raw.events.insert(raw.events.end(), inject.begin(), inject.end());
        inject.clear();
        shell_->raw_input_hook(ctx, raw);
    }
    void logic(const ui::Context& ctx, const ui::native::WindowState& ws) override {
        shell_->logic(ctx, ws);
        if (step_) step_(ctx, ws);
        ctx.request_repaint();
        ++frames;
        if (closing) return;
        if ((frames >= 4 && done_()) || frames >= limit_) {
            closing = true;
            ctx.send_viewport_cmd({ui::ViewportCommand::Close{}});
        }
    }
    void ui(ui::Ui& ui, const ui::native::WindowState& ws) override { shell_->ui(ui, ws); }
    int frames = 0;
    std::vector<ui::Event> inject;  // added to the next frame's input
    bool closing = false;

private:
    std::unique_ptr<ui::native::App> shell_;
    std::function<bool()> done_;
    int limit_;
    Step step_;
};

std::shared_ptr<const ui::LoadedFace> some_face() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return ui::LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

const hotseat_match::presentation::MatchPresentation* drawn_match(const DesktopShell& shell) {
    if (!shell.active_match) return nullptr;
    const auto* local = local_match_of(shell.active_match->runtime.get());
    if (local == nullptr || local->runtime() == nullptr) return nullptr;
    const auto* prepared =
        dynamic_cast<const hotseat_match::runtime::PreparedPresentation*>(&local->runtime()->drawn_presentation());
    return prepared ? &prepared->record() : nullptr;
}

// The terrain texture as the window's frames left it, one target pixel per
// `kStep` terrain pixels (odd, so each pixel centre falls on a texel centre),
// drawn on the window's own device.
struct TerrainReadBack {
    static constexpr std::uint32_t kStep = 15;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string failure;

    void take(const ui::Context& ctx, const ui::native::WindowState& ws, const ui::TextureHandle& terrain,
              std::uint32_t terrain_width, std::uint32_t terrain_height) {
        width = terrain_width / kStep;
        height = terrain_height / kStep;
        auto made = ui::Renderer::create(ws.render_state->device, ws.render_state->queue,
                                         ui::gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
        if (!made) {
            failure = made.error();
            return;
        }
        ui::ImageData image;
        {
            const auto textures = ctx.textures()->read();
            const ui::RetainedImage* retained = textures->retained(terrain.id());
            if (retained == nullptr) {
                failure = "the terrain texture is not live";
                return;
            }
            image = retained->image;
        }
        ui::Renderer& r = **made;
        r.update_texture_encoded(ui::TextureId::managed(1), {image, std::nullopt, ui::TextureOptions::nearest()});
        ui::Mesh mesh;
        mesh.texture_id = ui::TextureId::managed(1);
        const ui::Pos2 uv_max{static_cast<float>(width * kStep) / static_cast<float>(terrain_width),
                              static_cast<float>(height * kStep) / static_cast<float>(terrain_height)};
        mesh.add_rect_with_uv({{0, 0}, {static_cast<float>(width), static_cast<float>(height)}}, {{0, 0}, uv_max},
                              ui::Color32::kWhite);
        const std::vector<ui::ClippedShape> shapes{{{{0, 0}, {10000, 10000}}, ui::Shape::mesh(std::move(mesh))}};
        auto& device = ws.render_state->device;
        auto target = device->create_texture({"terrain read-back", width, height, ui::gpu::TextureFormat::Rgba8Unorm,
                                              ui::gpu::usage::kRenderAttachment | ui::gpu::usage::kCopySrc});
        r.flush_indexed();
        r.update_buffers(shapes, {width, height, 1.0f});
        auto encoder = device->create_command_encoder("");
        {
            auto pass = encoder->begin_render_pass({"terrain read-back", target->create_view(), {0, 0, 0, 1}});
            r.render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<ui::gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        ws.render_state->queue->submit(std::move(buffers));
        pixels = ws.render_state->queue->read_texture(target);
    }
};

// The event loop exists once per process, so one window covers both: the
// stored window size and the start on the sample folder.
TEST(ShellWindow, TheHostRunsTheShellOnTheSampleFolderAndPresentsWithoutValidationMessages) {
    testkit::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "no display and Xvfb could not start";
    testkit::VirtualDisplay::preload_vulkan_libraries();
    testkit::TempDir home;
    const auto sample = home.path() / "sample-data";
    ASSERT_TRUE(testkit::write_sample_data(sample).has_value());
    home.write(".local/share/tarvold/window-v1.conf",
               "tarvold-window\nversion=1\nwidth=800\nheight=600\nmaximized=0\n");

    ui::native::AccessibilityDesktop accessibility;
    ASSERT_TRUE(accessibility.ok()) << "the AT-SPI launcher did not come up (at-spi2-core)";
    std::atomic<bool> read{false};
    std::string published;
    std::jthread reader([&] {
        published = ui::native::published_window_name(accessibility.accessibility_bus());
        read = true;
    });

    std::vector<std::string> messages;
    auto platform = ui::native::create_sdl_platform(
        "tarvold", {true, [&](const std::string& m) { messages.push_back(m); }, "", accessibility.session()});
    ASSERT_TRUE(platform.has_value()) << platform.error();

    const WindowOptions options = window_options_for(user_storage_dir_from(home.path().string(), std::nullopt));
    EXPECT_EQ(options.width, 800.0);
    ClosingApp* closing = nullptr;
    DesktopShell* shell = nullptr;
    bool started_indexing = false;
    // Once the index is in, the modern menu shows the title, and a key
    // press moves it on. Then the match: started, drawn for a few frames.
    // Between the two, a switch of the settings screen is toggled by the
    // pointer and must reach the saved menu record.
    enum class MatchPhase { Title, Settings, Waiting, Preparing, Drawing, Done } phase = MatchPhase::Title;
    int settings_frames = 0;
    bool settings_clicked = false;
    int clicked_at = 0;
    std::string saved_menu;
    const auto menu_record = home.path() / ".local/share/tarvold/menu-v1.conf";
    std::vector<std::uint8_t> menu_screens;  // the drawn-screen marker, each change
    int title_frames = 0;
    std::string match_failure;
    int drawn_frames = 0;
    TerrainReadBack read_back;
    std::vector<std::uint8_t> terrain_picture;
    std::uint32_t terrain_width = 0, terrain_height = 0;
    const hotseat_match::preparation::Hotseat hotseat;
    const auto match_step = [&](const ui::Context& ctx, const ui::native::WindowState& ws) {
        const std::uint8_t drawn = shell->frontend.drawn_screen;
        if (phase == MatchPhase::Title && drawn != frontend::kNoScreenDrawn &&
            (menu_screens.empty() || menu_screens.back() != drawn))
            menu_screens.push_back(drawn);
        switch (phase) {
            case MatchPhase::Title:
                if (shell->data_job_running) return;
                // The marker holds the screen the previous frame drew.
                if (drawn == static_cast<std::uint8_t>(menu::Screen::Opening) && closing->inject.empty()) {
                    closing->inject = {ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)};
                } else if (drawn != static_cast<std::uint8_t>(menu::Screen::Opening) && !menu_screens.empty() &&
                           std::find(menu_screens.begin(), menu_screens.end(),
                                     static_cast<std::uint8_t>(menu::Screen::Opening)) != menu_screens.end()) {
                    phase = MatchPhase::Settings;
                }
                if (++title_frames > 600) phase = MatchPhase::Settings;
                return;
            case MatchPhase::Settings: {
                if (++settings_frames == 1) {
                    shell->settings.screen.tab = 1;  // Display
                    shell->menu.stack = {menu::Screen::Hub, menu::Screen::Settings};
                    return;
                }
                if (settings_frames > 300 || (settings_clicked && settings_frames > clicked_at + 3)) {
                    std::ifstream in(menu_record);
                    saved_menu.assign(std::istreambuf_iterator<char>(in), {});
                    shell->menu.stack = {menu::Screen::Hub};
                    phase = MatchPhase::Waiting;
                    return;
                }
                if (settings_clicked || drawn != static_cast<std::uint8_t>(menu::Screen::Settings) ||
                    !shell->menu.loaders)
                    return;
                const auto& list = shell->menu.loaders->page_focus.list;
                const auto live = std::find_if(list.begin(), list.end(), [](const menu::MenuFocusEntry& e) {
                    return e.id == ui::Id::from_text("menu-settings-live");
                });
                if (live == list.end()) return;
                const ui::Pos2 c = live->rect.center();
                closing->inject = {ui::Event::pointer_moved(c), ui::Event::button(c, ui::PointerButton::Primary, true),
                                   ui::Event::button(c, ui::PointerButton::Primary, false)};
                settings_clicked = true;
                clicked_at = settings_frames;
                return;
            }
            case MatchPhase::Waiting: {
                if (shell->data_job_running || !read) return;
                hotseat_match::preparation::WorkerInputs in;
                in.shell = hotseat.shell();
                in.selection = hotseat.selection();
                in.options = hotseat.options;
                in.terrain_path = "Data/land.dat";
                in.sprite_archive_path = "Data/Gfx/Gfx.dir";
                in.fallback_seed = 5;
                in.default_friction = 96;
                if (auto started = shell->start_match_preparation(std::move(in), std::nullopt); !started) {
                    match_failure = started.error();
                    phase = MatchPhase::Done;
                    return;
                }
                // What setup's start does to the route.
                shell->shell.page = ShellPage::Match;
                phase = MatchPhase::Preparing;
                return;
            }
            case MatchPhase::Preparing:
                if (shell->match_preparation) return;
                if (!shell->active_match) {
                    match_failure = "no match was installed: " + shell->setup_notice;
                    phase = MatchPhase::Done;
                    return;
                }
                phase = MatchPhase::Drawing;
                return;
            case MatchPhase::Drawing: {
                if (++drawn_frames < 6) return;
                const auto* match = drawn_match(*shell);
                if (match == nullptr || !match->frame.terrain_texture.handle) {
                    match_failure = "the match drew no terrain texture";
                } else {
                    terrain_picture = match->terrain_picture;
                    terrain_width = match->terrain_width;
                    terrain_height = match->terrain_height;
                    read_back.take(ctx, ws, *match->frame.terrain_texture.handle, terrain_width, terrain_height);
                }
                phase = MatchPhase::Done;
                return;
            }
            case MatchPhase::Done: return;
        }
    };
    std::uint64_t presented = 0;
    {
        ui::native::Host host(
            "tarvold", native_window_options(options),
            [&](ui::native::CreationContext creation) -> std::expected<std::unique_ptr<ui::native::App>, std::string> {
                ShellEnvironment env;
                env.storage = home.path() / ".local/share/tarvold";
                env.home = home.path();
                auto app = create_desktop_shell(std::move(creation), sample.string(), std::move(env));
                shell = dynamic_cast<DesktopShell*>(app.get());
                if (shell != nullptr) started_indexing = shell->data_job_running;
                // The index of a few hundred files finishes well within the limit; a
                // worker that never reports keeps the window to it and fails below.
                auto wrapped = std::make_unique<ClosingApp>(
                    std::move(app),
                    [&] { return shell != nullptr && !shell->data_job_running && read && phase == MatchPhase::Done; },
                    6000,
                    [&](const ui::Context& ctx, const ui::native::WindowState& ws) {
                        if (shell != nullptr) match_step(ctx, ws);
                    });
                closing = wrapped.get();
                return wrapped;
            },
            **platform);
        auto result = ui::native::run_loop(host, **platform);
        ASSERT_TRUE(result.has_value()) << result.error();
        presented = host.presented_frames();
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(started_indexing) << shell->data_notice;
        EXPECT_FALSE(shell->data_job_running)
            << "the index of the sample folder did not finish in " << closing->frames << " frames";
        EXPECT_EQ(shell->asset_root, sample.string());
        // Every frame of the window went through the frontend router.
        EXPECT_GE(shell->frontend.passes, static_cast<std::uint64_t>(closing->frames));
        // The modern menu showed the welcome page while the folder was
        // indexed (a fast machine can finish the index before the first
        // frame), then the title, and the key press took it to onboarding.
        std::vector<std::uint8_t> after_welcome = menu_screens;
        if (!after_welcome.empty() && after_welcome.front() == 0) after_welcome.erase(after_welcome.begin());
        const std::vector<std::uint8_t> screens{1, 2};
        EXPECT_EQ(after_welcome, screens);
        // The Live background switch turned off on the settings screen is in
        // the saved menu record.
        EXPECT_TRUE(settings_clicked);
        EXPECT_NE(saved_menu.find("live=0"), std::string::npos) << saved_menu;
        EXPECT_FALSE(shell->menu.preferences.live);
        // The match was drawn through the router, and its terrain texture
        // holds the terrain's colours.
        EXPECT_EQ(phase, MatchPhase::Done);
        EXPECT_EQ(match_failure, "");
        EXPECT_EQ(read_back.failure, "");
        ASSERT_EQ(read_back.pixels.size(), std::size_t{read_back.width} * read_back.height * 4);
        std::size_t opaque = 0;
        for (std::uint32_t y = 0; y < read_back.height; ++y) {
            for (std::uint32_t x = 0; x < read_back.width; ++x) {
                const std::size_t tx = std::size_t{x} * TerrainReadBack::kStep + TerrainReadBack::kStep / 2;
                const std::size_t ty = std::size_t{y} * TerrainReadBack::kStep + TerrainReadBack::kStep / 2;
                const std::uint8_t* want = &terrain_picture[(ty * terrain_width + tx) * 4];
                const std::uint8_t* got = &read_back.pixels[(std::size_t{y} * read_back.width + x) * 4];
                if (want[3] != 255) continue;
                ++opaque;
                for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], want[c]) << x << ", " << y;
            }
        }
        EXPECT_GT(opaque, 0u);
        EXPECT_EQ(shell->window_width, 800u);
        ASSERT_TRUE(host.window_state());
        EXPECT_EQ(host.window_state()->width, 800u);
    }
    reader.join();
    EXPECT_EQ(published, "Tarvold");  // a screen reader finds the shell's window
    EXPECT_GE(presented, 4u);
    EXPECT_TRUE(messages.empty()) << messages.front();
    platform->reset();
}

}  // namespace
}  // namespace kx::client::desktop
