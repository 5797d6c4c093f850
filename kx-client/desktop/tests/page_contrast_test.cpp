// Every text a page draws is readable: each page the window can show is run
// as the window runs it, its frame is drawn on the software Vulkan device
// with the system faces the window uses, and the contrast of each text's
// pixels against what lies under them is measured. The frame is drawn twice,
// with and without its texts, so a text's background is what the page drew
// there, whatever the colour; its strongest pixels are the glyphs' cores.
#include <cmath>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kx/client/desktop/settings_calls.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/gpu/vulkan.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "settings_rig.hpp"

namespace kx::client::desktop {
namespace {

using testing::SettingsRig;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 2400;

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

    // The rig laid out with the faces the window's renderer draws.
    static void window_fonts(SettingsRig& r) {
        r.ctx.set_fonts(std::make_shared<ui::TextEngine>());
        r.screen = ui::Rect{{0, 0}, {static_cast<float>(kWidth), static_cast<float>(kHeight)}};
    }

    std::vector<std::uint8_t> draw(const ui::FrameOutput& out, const std::vector<ui::ClippedShape>& shapes) {
        for (const auto& [id, deltas] : out.textures_delta.set)
            for (const ui::ImageDelta& d : deltas) renderer_->update_texture_encoded(id, d);
        auto target = device_->create_texture({"page contrast target", kWidth, kHeight,
                                               ui::gpu::TextureFormat::Rgba8Unorm,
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
        const std::vector<std::uint8_t> with_text = draw(out, out.shapes);
        const std::vector<std::uint8_t> bare = draw(out, without);
        std::vector<MeasuredText> found;
        for (const ui::ClippedShape& s : out.shapes) {
            const auto* t = s.shape.get_if<ui::Shape::Text>();
            if (t == nullptr || !t->galley) continue;
            const std::string text(t->galley->text());
            if (text.find_first_not_of(" \t\n") == std::string::npos) continue;
            const ui::Rect g = t->galley->rect.translate(ui::Vec2{t->pos.x, t->pos.y});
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
            found.push_back(std::move(m));
        }
        return found;
    }

    void expect_readable(const ui::FrameOutput& out, double least, const std::string& page) {
        const std::vector<MeasuredText> texts = measure(out);
        EXPECT_GE(texts.size(), 3u) << page << ": the page drew its texts";
        for (const MeasuredText& t : texts)
            EXPECT_GE(t.contrast, least) << page << ": \"" << t.text << "\" at " << t.contrast << " to 1";
    }

    std::vector<std::string> messages_;
    std::shared_ptr<ui::gpu::Instance> instance_;
    std::shared_ptr<ui::gpu::Device> device_;
    std::shared_ptr<ui::gpu::Queue> queue_;
    std::unique_ptr<ui::Renderer> renderer_;
};

TEST_F(PageContrast, EveryPageDrawsItsTextsReadably) {
    {
        SettingsRig home;
        window_fonts(home);
        home.shell->shell.page = ShellPage::Home;
        home.frame();
        expect_readable(home.frame(), 4.5, "home");
    }
    for (const std::uint8_t tab : {kAudioLevelsTab, kDisplayTab, kMusicOrderTab, kDataTab}) {
        SettingsRig classic;
        window_fonts(classic);
        classic.shell->settings.window_page = tab;
        classic.frame();
        expect_readable(classic.frame(), 4.5, "classic settings tab " + std::to_string(tab));
    }
    // The modern page, with a row focused by the keyboard, plain and in high contrast.
    for (const bool high : {false, true}) {
        SettingsRig modern(true, true);
        window_fonts(modern);
        modern.shell->comfort.contrast = high;
        modern.frame();
        modern.frame({ui::Event::key(ui::Key::ArrowDown, true)});
        expect_readable(modern.frame(), high ? 7.0 : 4.5, high ? "modern settings, high contrast" : "modern settings");
    }
}

}  // namespace
}  // namespace kx::client::desktop
