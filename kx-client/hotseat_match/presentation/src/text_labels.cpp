// Host-text labels and the indexed image key.
#include "kx/client/hotseat_match/presentation/text_labels.hpp"

#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"

namespace kx::client::hotseat_match::presentation {

// Lays the text out first because centring needs its size: a 100 by 20 label centred on (50, 50)
// starts at (0, 40). The size is copied before the galley is moved into the painter.
ui::Rect paint_text_label(const ui::Painter& painter, std::string text, ui::FontId font, ui::Color32 colour,
                          ui::Pos2 centre) {
    auto galley = painter.ctx().fonts()->layout_no_wrap(std::move(text), font, colour);
    const ui::Vec2 size = galley->size();
    const ui::Rect rect = ui::Rect::from_min_size({centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, size);
    painter.galley(rect.min, std::move(galley), colour);
    return rect;
}

// FNV-1a over pixels, palette and size, in that order. With the size included, equal pixels shaped
// 2 by 8 and 4 by 4 feed different bytes. The shifts take the low byte first on any host.
std::uint64_t indexed_image_key(std::span<const std::uint8_t> pixels, std::span<const ui::Color32, 256> palette,
                                std::int64_t width, std::int64_t height) {
    std::uint64_t h = 14695981039346656037ull;
    const auto add = [&](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (std::uint8_t p : pixels) add(p);
    for (const ui::Color32& c : palette) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    for (const std::int64_t v : {width, height})
        for (int i = 0; i < 8; ++i) add(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return h;
}

}  // namespace kx::client::hotseat_match::presentation
