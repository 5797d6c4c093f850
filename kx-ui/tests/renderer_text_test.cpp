// Text shapes through the renderer: tiles become TextTile textures drawn as
// white-tinted rectangles, split the draw batching, and age out with their textures.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "recording_gpu.hpp"
#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

std::shared_ptr<const LoadedFace> dejavu() {
    static const auto face = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }();
    return face;
}

TEST(RendererText, TextShapesDrawAsTilesBetweenOtherDraws) {
    gpu::recording::Gpu gpu;
    RendererOptions options{[] { return dejavu(); }};
    auto r = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Bgra8Unorm, options);
    ASSERT_TRUE(r.has_value());
    (*r)->set_text_fonts(test::fake_resolver());
    LayoutCache cache;
    TextEngine engine(test::fake_resolver(), &cache);
    const auto galley = engine.layout("ab", FontId::proportional(10.0f), Color32::kWhite, 1000.0f);
    const Rect screen{{0, 0}, {100, 100}};
    const std::vector<ClippedShape> shapes = {
        {screen, Shape::rect_filled({{0, 0}, {10, 10}}, {}, Color32::kWhite)},
        {screen, Shape::Text{{20, 20}, galley, Color32::kWhite, std::nullopt}},
        {screen, Shape::rect_filled({{0, 0}, {10, 10}}, {}, Color32::kWhite)},
    };
    (*r)->update_buffers(shapes, {100, 100, 1.0f});
    const auto& draws = (*r)->draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].key, TextureKey::text_tile(0));
    EXPECT_EQ(draws[1].end - draws[1].first, 6u);
    const Renderer::TextureEntry* tile = (*r)->entry(TextureKey::text_tile(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->width, 12u);  // 10 points of text, one pixel margin each side
    EXPECT_EQ(tile->options.magnification, TextureFilter::Linear);
    // The tile's corner vertex is white-tinted and placed at pos + tile ÷ p.
    const GpuVertex& v = (*r)->vertices()[draws[1].first];
    EXPECT_EQ(v.color, Color32::kWhite);
    EXPECT_FLOAT_EQ(v.x, 19.0f / 100.0f * 2.0f - 1.0f);

    // Unused for more than 600 frames: the tile and its texture go.
    for (int i = 0; i < 600; ++i) (*r)->update_buffers({}, {100, 100, 1.0f});
    EXPECT_NE((*r)->entry(TextureKey::text_tile(0)), nullptr);
    (*r)->update_buffers({}, {100, 100, 1.0f});
    EXPECT_EQ((*r)->entry(TextureKey::text_tile(0)), nullptr);
    EXPECT_EQ((*r)->text_tiles().cache().size(), 0u);
}

}  // namespace
}  // namespace kx::ui
