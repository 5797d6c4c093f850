// Cluster craters: each pass draws its disc into a word-padded scratch mask
// and visits the set scratch pixels that fall inside the landscape clip.
#include "kx/sim/cluster_crater.hpp"

#include <algorithm>
#include <array>

#include "kx/base/check.hpp"

namespace kx::sim {
namespace {

// Turns a blast strength into one or two discs and carves them into the landscape's image,
// material and collision planes. for_strength picks the disc sizes, and apply draws each disc into
// a fresh Scratch mask, which visit_scratch walks to reach the landscape pixels under it. The
// passes run core, crater, rim, and each later one reads plane bits that the earlier ones cleared,
// so their order decides the colours.
ClusterCraterSurface::Disc disc_of_level(std::int32_t v, std::uint8_t level) {
    return {v + 6, 2 * v + 23, v + 11, level};
}

// Zeroed square mask for a single pass. The view from mask() points into bank_, so it must not
// outlive the Scratch.
class Scratch {
public:
    explicit Scratch(std::int32_t size) {
        KX_CHECK(size > 0, "a crater scratch square has pixels");
        // Rows are padded to whole 32-bit words: 23 pixels take 4 bytes and 33 take 8.
        const auto stride = static_cast<std::size_t>((size + 31) / 32) * 4;
        KX_CHECK(stride * static_cast<std::size_t>(size) <= ClusterCraterSurface::kScratchBank,
                 "bounded procedural crater bank");
        layout_.width = static_cast<std::uint16_t>(size);
        layout_.height = static_cast<std::uint16_t>(size);
        layout_.stride = stride;
        layout_.storage_length = stride * static_cast<std::size_t>(size);
        layout_.clip = ClipRect{0, 0, size, size};
    }
    MonoMaskMut mask() { return MonoMaskMut{std::span(bank_).first(layout_.storage_length), layout_}; }

private:
    std::array<std::uint8_t, ClusterCraterSurface::kScratchBank> bank_{};
    MaskLayout layout_;
};

// Calls `visit(lx, ly)` for every set scratch pixel inside the landscape clip.
template <typename Visit>
void visit_scratch(MonoMaskMut scratch, const ClusterCraterSurface::Disc& disc, const ClipRect& clip, std::int32_t x,
                   std::int32_t y, Visit&& visit) {
    const MonoMask view = scratch.view();
    for (std::int32_t row = 0; row < disc.size; ++row)
        for (std::int32_t column = 0; column < disc.size; ++column) {
            if (!view.get(column, row)) continue;
            // Widened to 64 bits so that a centre near the integer limits cannot overflow before
            // the clip test, whose right and bottom edges are exclusive.
            const std::int64_t lx = static_cast<std::int64_t>(x) + column - disc.offset;
            const std::int64_t ly = static_cast<std::int64_t>(y) + row - disc.offset;
            if (lx < clip.x0 || lx >= clip.x1 || ly < clip.y0 || ly >= clip.y1) continue;
            visit(static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly));
        }
}

void set_index(CraterPlanes& planes, std::int32_t x, std::int32_t y, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(y) * planes.image_stride + static_cast<std::size_t>(x);
    if (at < planes.image.size()) planes.image[at] = index;
}

// The texture repeats every 256 pixels both ways, and the masks also fold negative coordinates
// into range: (300, 2) reads entry 2 * 256 + 44 = 556. A texture too short for the entry gives
// index 0.
std::uint8_t soil(const CraterPlanes& planes, std::int32_t x, std::int32_t y) {
    const std::size_t at = static_cast<std::size_t>(y & 255) * 256 + static_cast<std::size_t>(x & 255);
    return at < planes.texture.size() ? planes.texture[at] : 0;
}

}  // namespace

// Strength is capped at 100, and a negative one gets level 0. Strength 50 gives t = 7, then 7 *
// 1642791 >> 18 = 43 and a radius of 49; strength 100 gives t = 15, then 94 and a radius of 100,
// the most apply accepts. The products are formed in 64 bits because 100 * 30255 and its like are
// scaled before the shift.
ClusterCraterSurface ClusterCraterSurface::for_strength(std::int32_t strength) {
    const std::int64_t p = std::min<std::int32_t>(strength, 100);
    const auto t = static_cast<std::int32_t>(strength >= 0 ? p * 15 / 100 : 0);
    ClusterCraterSurface surface;
    surface.crater = disc_of_level(static_cast<std::int32_t>(static_cast<std::int64_t>(t) * 1642791 >> 18),
                                   static_cast<std::uint8_t>(t));
    if (strength >= kCoreStrength) {
        const auto a = static_cast<std::int32_t>(p * 30255 >> 18);
        const auto b = static_cast<std::int32_t>(static_cast<std::int64_t>(a) * 102695 >> 14);
        surface.core = disc_of_level(b, static_cast<std::uint8_t>(a));
        surface.has_core = true;
    }
    return surface;
}

void ClusterCraterSurface::apply(CraterPlanes& planes, std::int32_t x, std::int32_t y) const {
    KX_CHECK(crater.radius <= 100, "procedural radius is at most100");
    const ClipRect clip = planes.collision.layout.clip;
    // The core must go first: it removes material bits, so the crater pass finds none there and
    // leaves index 0 instead of painting soil.
    if (has_core) {
        Scratch scratch(core.size);
        draw_mono_disc(scratch.mask(), core.offset, core.offset, core.radius, true);
        visit_scratch(scratch.mask(), core, clip, x, y, [&](std::int32_t lx, std::int32_t ly) {
            set_index(planes, lx, ly, 0);
            planes.material.put(lx, ly, false);
        });
    }
    {
        Scratch scratch(crater.size);
        draw_mono_disc(scratch.mask(), crater.offset, crater.offset, crater.radius, true);
        visit_scratch(scratch.mask(), crater, clip, x, y, [&](std::int32_t lx, std::int32_t ly) {
            // Both planes are read before the collision bit is cleared; pixels that were already
            // empty keep their colour unless material is set.
            if (planes.material.view().get(lx, ly))
                set_index(planes, lx, ly, soil(planes, lx, ly));
            else if (planes.collision.view().get(lx, ly))
                set_index(planes, lx, ly, 0);
            planes.collision.put(lx, ly, false);
        });
    }
    Scratch scratch(crater.size);
    // Drawing the wider disc and erasing the inner one leaves a ring five pixels wide. Its outer
    // radius, v + 11, equals the centre offset, so it just fits the square of 2v + 23. Only ground
    // still solid after the crater pass takes the rim colour.
    draw_mono_disc(scratch.mask(), crater.offset, crater.offset, crater.radius + 5, true);
    draw_mono_disc(scratch.mask(), crater.offset, crater.offset, crater.radius, false);
    visit_scratch(scratch.mask(), crater, clip, x, y, [&](std::int32_t lx, std::int32_t ly) {
        if (planes.collision.view().get(lx, ly)) set_index(planes, lx, ly, planes.rim);
    });
}

}  // namespace kx::sim
