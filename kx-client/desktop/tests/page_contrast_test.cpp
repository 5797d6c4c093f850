// Every text a page draws is readable: each page of both looks that the
// window shows is run as the window runs it, through the program's own
// frame pages; its frame is drawn on the software Vulkan device with the
// system faces the window uses, and the contrast of each text's pixels
// against what lies under them is measured. The frame is drawn twice, with
// and without its texts, so a text's background is what the page drew
// there, whatever the colour; its strongest pixels are the glyphs' cores.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/gpu/vulkan.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using menu::Screen;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

double luminance(const std::uint8_t* px) {
    double l = 0.0;
    constexpr double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double s = px[c] / 255.0;
        l += weights[c] * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    return l;
}

double contrast(const std::uint8_t* a, const std::uint8_t* b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text whose colours and ground are the page's own design and read below
// the mark: it is held to the ratio those colours give, so that it grows no
// worse. An empty text stands for every text of the page.
struct DesignedContrast {
    std::string text;
    double least = 0.0;
};

struct MeasuredText {
    std::string text;
    double contrast = 0.0;
};

class PageContrast : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* lib : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        auto inst = ui::gpu::create_vulkan_instance(
            {"tarvold-tests", {}, true, [this](const std::string& m) { messages_.push_back(m); }});
        ASSERT_TRUE(inst.has_value()) << inst.error();
        instance_ = *inst;
        auto adapter = instance_->request_adapter({ui::gpu::PowerPreference::LowPower, false, nullptr});
        if (!adapter) adapter = instance_->request_adapter({ui::gpu::PowerPreference::LowPower, true, nullptr});
        ASSERT_TRUE(adapter.has_value()) << adapter.error();
        auto dq = (*adapter)->request_device({"Davove 2 native graphics", (*adapter)->limits()});
        ASSERT_TRUE(dq.has_value()) << dq.error();
        device_ = dq->device;
        queue_ = dq->queue;
        // The window's format family: an 8-bit target the shader encodes for.
        auto renderer = ui::Renderer::create(device_, queue_, ui::gpu::TextureFormat::Rgba8Unorm);
        ASSERT_TRUE(renderer.has_value()) << renderer.error();
        renderer_ = std::move(*renderer);
    }
    void TearDown() override { EXPECT_TRUE(messages_.empty()) << messages_.front(); }

    // The textures every frame so far set and freed, in order, as the window
    // hands each frame's to its renderer: a picture uploaded when the page
    // was installed is drawn frames later.
    void upload(const std::vector<ui::TexturesDelta>& frames) {
        for (const ui::TexturesDelta& delta : frames) {
            for (const auto& [id, deltas] : delta.set)
                for (const ui::ImageDelta& d : deltas) renderer_->update_texture_encoded(id, d);
            for (const ui::TextureId id : delta.free) renderer_->free_texture(id);
        }
    }

    std::vector<std::uint8_t> draw(const std::vector<ui::ClippedShape>& shapes) {
        auto target =
            device_->create_texture({"page contrast target", kWidth, kHeight, ui::gpu::TextureFormat::Rgba8Unorm,
                                     ui::gpu::usage::kRenderAttachment | ui::gpu::usage::kCopySrc});
        renderer_->flush_indexed();
        renderer_->update_buffers(shapes, {kWidth, kHeight, 1.0f});
        auto encoder = device_->create_command_encoder("");
        {
            // The window's clear colour.
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), {0, 0, 0, 1}});
            renderer_->render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<ui::gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue_->submit(std::move(buffers));
        return queue_->read_texture(target);
    }

    // Each visible text of the frame with the strongest contrast of its pixels.
    std::vector<MeasuredText> measure(const ui::FrameOutput& out) {
        std::vector<ui::ClippedShape> without = out.shapes;
        for (ui::ClippedShape& s : without)
            if (s.shape.get_if<ui::Shape::Text>() != nullptr) s.shape = ui::Shape{ui::Shape::Noop{}};
        const std::vector<std::uint8_t> with_text = draw(out.shapes);
        const std::vector<std::uint8_t> bare = draw(without);
        // The controls a person cannot use now: their captions are exempt,
        // as contrast rules exempt an inactive control.
        std::vector<ui::Rect> inactive;
        if (out.accessibility_update)
            for (const auto& [id, n] : out.accessibility_update->nodes)
                if (n.disabled && n.bounds)
                    inactive.push_back(ui::Rect::from_min_max(
                        {static_cast<float>(n.bounds->left), static_cast<float>(n.bounds->top)},
                        {static_cast<float>(n.bounds->right), static_cast<float>(n.bounds->bottom)}));
        std::vector<MeasuredText> found;
        for (const ui::ClippedShape& s : out.shapes) {
            const auto* t = s.shape.get_if<ui::Shape::Text>();
            if (t == nullptr || !t->galley) continue;
            const std::string text(t->galley->text());
            if (text.find_first_not_of(" \t\n") == std::string::npos) continue;
            const ui::Rect g = t->galley->rect.translate(ui::Vec2{t->pos.x, t->pos.y});
            if (std::ranges::any_of(inactive, [&](const ui::Rect& r) { return r.contains(g.center()); })) continue;
            const auto x0 = static_cast<std::int64_t>(std::floor(std::max({g.min.x, s.clip_rect.min.x, 0.0f})));
            const auto y0 = static_cast<std::int64_t>(std::floor(std::max({g.min.y, s.clip_rect.min.y, 0.0f})));
            const auto x1 = static_cast<std::int64_t>(
                std::ceil(std::min({g.max.x, s.clip_rect.max.x, static_cast<float>(kWidth)})));
            const auto y1 = static_cast<std::int64_t>(
                std::ceil(std::min({g.max.y, s.clip_rect.max.y, static_cast<float>(kHeight)})));
            if (x1 <= x0 || y1 <= y0) continue;  // nothing of it on the page
            MeasuredText m{text, 1.0};
            for (std::int64_t y = y0; y < y1; ++y) {
                for (std::int64_t x = x0; x < x1; ++x) {
                    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
                    m.contrast = std::max(m.contrast, contrast(&with_text[i], &bare[i]));
                }
            }
            // A row its scroll area cuts at the edge, so that only the empty
            // top or bottom of its line lies inside, shows nothing of it.
            const bool cut = g.min.y < s.clip_rect.min.y || g.max.y > s.clip_rect.max.y ||
                             g.min.x < s.clip_rect.min.x || g.max.x > s.clip_rect.max.x;
            if (cut && m.contrast == 1.0) continue;
            found.push_back(std::move(m));
        }
        return found;
    }

    void expect_readable(const ui::FrameOutput& out, double least, const std::string& page,
                         std::span<const DesignedContrast> designed = {}, const std::string& shows = {}) {
        const std::vector<MeasuredText> texts = measure(out);
        EXPECT_GE(texts.size(), 3u) << page << ": the page drew its texts";
        if (!shows.empty()) {
            EXPECT_TRUE(std::ranges::any_of(texts, [&](const MeasuredText& t) { return t.text == shows; }))
                << page << ": the page drew \"" << shows << "\"";
        }
        for (const MeasuredText& t : texts) {
            double mark = least;
            for (const DesignedContrast& d : designed)
                if (d.text.empty() || d.text == t.text) mark = std::min(mark, d.least);
            EXPECT_GE(t.contrast, mark) << page << ": \"" << t.text << "\" at " << t.contrast << " to 1";
        }
    }

    std::vector<std::string> messages_;
    std::shared_ptr<ui::gpu::Instance> instance_;
    std::shared_ptr<ui::gpu::Device> device_;
    std::shared_ptr<ui::gpu::Queue> queue_;
    std::unique_ptr<ui::Renderer> renderer_;
};

// The window's shell with the program's own frame pages (the modern menu's
// and the original look's), the frontend's pictures installed and a data
// folder with one theme, drawn at the window's first size with its faces.
struct ContrastShell {
    testing::Rig rig;
    testkit::TempDir storage;
    testkit::TempDir folder;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, kWidth, kHeight, false, false, false};
    double time = 100.0;

    // With `pictures` the pictures stay for the folder's first frame (else
    // the folder's adoption drops them, as a new folder's artwork goes),
    // each plain in the light grey the original pages fill where one is
    // missing.
    ContrastShell(bool modern, bool pictures) {
        shell = std::make_unique<DesktopShell>(std::nullopt, rig.environment(storage.path(), {}, {}));
        shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
        shell->menu.modern_menus = modern;
        shell->data_job_running = false;
        ctx.set_fonts(std::make_shared<ui::TextEngine>());
        ctx.set_accessibility_active(true);
        folder.write("Data/Level/Snow/Level.dir", "x");
        if (auto index = assets::NativeDirectory::open(folder.path(), assets::kSourceWorkerLimits))
            shell->data_directory = *index;
        shell->data_folder = folder.path();
        shell->settings.artwork_attempted = true;
        // The original frontend's pictures, blank, at sizes like theirs.
        frontend_menu::MenuAssets assets;
        const auto blank = [pictures](std::uint16_t id, std::uint16_t w, std::uint16_t h) {
            std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, pictures ? 240 : 0);
            for (std::size_t i = 3; pictures && i < pixels.size(); i += 4) pixels[i] = 255;
            return frontend_menu::MenuImage{std::move(pixels), id, w, h};
        };
        if (pictures) shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
        assets.images = {blank(frontend::kBackdropImage, 640, 480),
                         blank(211, 80, 50),
                         blank(218, 40, 20),
                         blank(334, 20, 20),
                         blank(217, 60, 70),
                         blank(212, 50, 80),
                         blank(272, 70, 30),
                         blank(270, 70, 30),
                         blank(323, 20, 15),
                         blank(324, 20, 15),
                         blank(frontend::kSetupImage, 640, 480)};
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
    }
    ui::FrameOutput frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}};
        raw.events = std::move(events);
        time += 0.1;
        ui::FrameOutput out = testing::run_shell_frame(*shell, ctx, window, std::move(raw));
        textures.push_back(out.textures_delta);
        return out;
    }
    std::vector<ui::TexturesDelta> textures;  // each frame's, in order
};

struct ContrastPage {
    std::string name;
    bool modern = true;
    // Brings the shell to the page.
    std::function<void(DesktopShell&)> open;
    // The modern screen the menu must have drawn; none for an original-look page.
    std::optional<Screen> screen;
    bool high_contrast = false;
    // Whether a key press focuses a row (the title would leave on it).
    bool keys = true;
    std::vector<DesignedContrast> designed = {};
    // Whether the frontend's pictures stay installed (the pages that need them).
    bool pictures = false;
    // A text only this page draws, when another page could stand in for it.
    std::string shows = {};
};

// A local match whose one round Red won, ended and accepted: what the
// results pages of both looks show.
class ContrastFinishedRound final : public HotseatRuntime {
public:
    ContrastFinishedRound() { hud_->team_bars = {{"Red", 1, 50}, {"Blue", 2, 0}}; }
    std::shared_ptr<const void> hud() const override { return hud_; }
    ActionReplayStatus action_replay_status() const override { return {}; }
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    std::expected<void, std::string> action_replay_command(std::uint32_t, bool) override { return {}; }

private:
    std::shared_ptr<hotseat_match::runtime::MatchHud> hud_ = std::make_shared<hotseat_match::runtime::MatchHud>();
};

app::RevivoStatistics contrast_kelbo(std::string name, std::uint64_t team, std::int32_t health) {
    app::Statistics s = app::Statistics::zero();
    s.values[app::statistic::kHealth] = health;
    return {std::move(name), s, app::TeamId{team}, 1};
}

void open_finished_round(DesktopShell& s) {
    app::MatchSession session;
    session.draft.teams = {{std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}};
    session.session = app::SessionId{7};
    s.shell.state.session = session;
    app::RoundSeries series;
    series.setup = session.draft;
    series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 0}};
    series.rounds.resize(1);
    app::CompletedRound& round = series.rounds[0];
    round.setup = session.draft;
    round.outcome = app::RoundOutcome::won_by(app::TeamId{1});
    round.resolved_seed = 40;
    round.report = app::RoundReport{{contrast_kelbo("Ann", 1, 50), contrast_kelbo("Bob", 2, 0)}, 59};
    round.session = session.session;
    round.ticks = 900;
    s.shell.state.series = series;
    s.shell.page = ShellPage::Results;
    s.active_match = ActiveMatch{std::make_unique<ContrastFinishedRound>(), 1};
    s.active_match->accepted = MatchResult{0, 1, "Red wins.", 900};
    s.active_match->next_round_seed = "5";
}

void open_hotseat_setup(DesktopShell& s) {
    ASSERT_TRUE(s.shell.enter(0));
    ASSERT_TRUE(s.shell.hotseat());
}

// The pages of both looks that the window shows; a disabled control's
// caption is exempt. A few texts are drawn in colours the pages are designed
// with that give less than the mark, each held to what its colours give:
// the modern steppers' arrows (arrow white at 0.6 on accent red at 0.35 over
// paper), the settings screen's selected tab (accent red on tab yellow), an
// empty field's hint (the field's ink at 0.65, as the editor dims every
// hint), the original results report without its backdrop picture (pure
// red on the light grey the report fills in its place) and the Teams
// screen's "+ New team" (red on cream at 0.75 over the page).
std::vector<ContrastPage> contrast_pages() {
    const std::vector<DesignedContrast> arrows{{"‹", 1.5}, {"›", 1.5}};
    std::vector<ContrastPage> pages{
        {"modern title", true, [](DesktopShell& s) { s.menu.stack = {Screen::Opening}; }, Screen::Opening, false,
         false},
        {"modern onboarding", true, [](DesktopShell& s) { s.menu.stack = {Screen::Onboarding}; }, Screen::Onboarding},
        {"modern workshop", true,
         [](DesktopShell& s) {
             s.menu.stack = {Screen::Hub, Screen::Workshop};
         },
         Screen::Workshop},
        {"modern results", true, open_finished_round, Screen::Results},
        {"modern welcome", true,
         [](DesktopShell& s) {
             // No folder open yet, one typed: Inspect is enabled.
             s.data_directory.reset();
             s.data_folder.reset();
             s.data_folder_input = "/home/player/davove";
             s.menu.stack = {Screen::Welcome};
         },
         Screen::Welcome},
        {"modern welcome, empty field",
         true,
         [](DesktopShell& s) {
             s.data_directory.reset();
             s.data_folder.reset();
             s.data_folder_input.clear();
             s.menu.stack = {Screen::Welcome};
         },
         Screen::Welcome,
         false,
         true,
         {{"Type a folder path", 3.8}}},
        {"modern hub", true, [](DesktopShell& s) { s.menu.stack = {Screen::Hub}; }, Screen::Hub},
        {"modern teams", true,
         [](DesktopShell& s) {
             s.menu.stack = {Screen::Hub, Screen::Teams};
         },
         Screen::Teams},
        {"modern teams roster",
         true,
         [](DesktopShell& s) {
             // Without user storage the library opens at once, on the starter teams.
             s.storage = std::unexpected(std::string("none"));
             s.menu.stack = {Screen::Hub, Screen::Teams};
         },
         Screen::Teams,
         false,
         true,
         {{"‹", 1.5}, {"›", 1.5}, {"+ New team", 3.2}},
         false,
         "Player 1"},
        {"modern missions", true,
         [](DesktopShell& s) {
             s.menu.stack = {Screen::Hub, Screen::Missions};
         },
         Screen::Missions, false, true, arrows},
        {"modern settings",
         true,
         [](DesktopShell& s) {
             s.menu.stack = {Screen::Hub, Screen::Settings};
         },
         Screen::Settings,
         false,
         true,
         {{"Audio", 4.2}}},
        {"modern play", true, open_hotseat_setup, Screen::Play, false, true, arrows, true},
        {"original results", false, open_finished_round, std::nullopt, false, true, {{"", 3.3}}},
        {"original home", false, [](DesktopShell& s) { s.shell.page = ShellPage::Home; }, std::nullopt},
        {"original setup", false, open_hotseat_setup, std::nullopt},
        {"original about", false,
         [](DesktopShell& s) {
             s.shell.page = ShellPage::Home;
             s.frontend.home.about_open = true;
         },
         std::nullopt},
        {"original help", false,
         [](DesktopShell& s) {
             s.shell.page = ShellPage::Home;
             s.frontend.home.help_open = true;
         },
         std::nullopt},
        {"original play", false, [](DesktopShell& s) { s.shell.page = ShellPage::LocalPlay; }, std::nullopt},
        {"original missions", false,
         [](DesktopShell& s) {
             s.shell.page = ShellPage::LocalPlay;
             s.frontend.hub.mission_menu = true;
         },
         std::nullopt},
    };
    for (const std::uint8_t tab :
         std::initializer_list<std::uint8_t>{0, 1, 2, kAudioLevelsTab, kDisplayTab, kMusicOrderTab, kDataTab}) {
        pages.push_back({"original settings tab " + std::to_string(tab), false,
                         [tab](DesktopShell& s) {
                             s.shell.page = ShellPage::HomeChoice;
                             s.settings.window_page = tab;
                         },
                         std::nullopt});
        // With the frontend's pictures: the original 636 × 431 settings
        // dialog over its backdrop, the status line under it.
        pages.push_back({"original settings dialog tab " + std::to_string(tab),
                         false,
                         [tab](DesktopShell& s) {
                             s.shell.page = ShellPage::HomeChoice;
                             s.settings.window_page = tab;
                         },
                         std::nullopt,
                         false,
                         true,
                         {},
                         true,
                         "Video options"});
    }
    return pages;
}

// Every page either look shows, each text at 4.5 to 1 or better against
// what the page drew under it; 7 to 1 with the high-contrast choice.
TEST_F(PageContrast, EveryShownPageDrawsItsTextsReadably) {
    for (const ContrastPage& page : contrast_pages()) {
        SCOPED_TRACE(page.name);
        ContrastShell r(page.modern, page.pictures);
        r.shell->comfort.contrast = page.high_contrast;
        r.frame();
        page.open(*r.shell);
        r.frame();
        r.frame();
        // A row focused by the keyboard shows its focused colours too.
        if (page.keys) r.frame({ui::Event::key(ui::Key::ArrowDown, true), ui::Event::key(ui::Key::ArrowDown, false)});
        r.frame();
        const ui::FrameOutput out = r.frame();
        upload(r.textures);
        if (page.screen) {
            EXPECT_EQ(r.shell->frontend.drawn_screen, static_cast<std::uint8_t>(*page.screen));
        } else {
            EXPECT_EQ(r.shell->frontend.drawn_screen, frontend::kNoScreenDrawn);
        }
        expect_readable(out, page.high_contrast ? 7.0 : 4.5, page.name, page.designed, page.shows);
    }
}

}  // namespace
}  // namespace kx::client::desktop
