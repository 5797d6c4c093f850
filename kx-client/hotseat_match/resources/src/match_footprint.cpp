// Cutting footprints out of Masks.IMG and growing their rings.
#include "kx/client/hotseat_match/resources/match_footprint.hpp"

#include "kx/base/expected.hpp"
#include "kx/formats/image.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Every side of a ring grows by this much, so a 20x8 footprint gets a 30x18 ring.
constexpr std::uint32_t kRingMargin = 5;
constexpr std::uint32_t kRingLimit = 65526;  // a ring of this size or more no longer fits 16 bits

std::string img_error(formats::ImageRecordError::Kind kind, std::size_t value) {
    formats::ImageRecordError e;
    e.kind = kind;
    e.value = value;
    return e.to_string();
}

}  // namespace

sim::MonoMask MatchFootprint::mask() const {
    sim::MaskLayout layout;
    layout.clip = bounds;
    layout.stride = static_cast<std::size_t>(stride);
    layout.storage_length = static_cast<std::size_t>(byte_length);
    layout.width = width;
    layout.height = height;
    return sim::MonoMask{bits, layout};
}

// Stores one bit per pixel, lowest bit first within a byte, with rows stride bytes apart. With
// stride 4, pixel (10, 2) lands in byte 2 * 4 + 1 = 9 under the mask 1 << 2. Points outside bounds
// are dropped, so a caller need not clip its own coordinates.
void MatchFootprint::set(std::int32_t x, std::int32_t y) {
    if (x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1) return;
    const std::uint64_t at = static_cast<std::uint64_t>(y) * stride + static_cast<std::uint64_t>(x) / 8;
    if (at < bits.size()) bits[at] |= static_cast<std::uint8_t>(1u << (x % 8));
}

[[nodiscard]] std::expected<MatchFootprint, std::string> blank_footprint(std::uint16_t width, std::uint16_t height) {
    // Rows are padded to whole groups of four bytes: width 32 gives 4 bytes, width 33 needs 5 and
    // is rounded up to 8.
    const std::uint64_t stride = 4 * (((width + 7u) / 8u + 3u) / 4u);
    if (width == 0 || height == 0) return fail(to_string(sim::MaskError{sim::MaskError::Kind::EmptyDimensions}));
    const std::uint64_t length = stride * height;
    // The 64-bit length is checked before the buffer is assigned, so an oversized request fails
    // without allocating.
    if (length > kFootprintMaxBytes) return fail(to_string(sim::MaskError{sim::MaskError::Kind::TooLarge}));
    MatchFootprint f;
    f.bits.assign(static_cast<std::size_t>(length), 0);
    f.bounds = {0, 0, width, height};
    f.stride = stride;
    f.byte_length = length;
    f.width = width;
    f.height = height;
    return f;
}

// Turns the cut's half-open rectangle, x0 to x1 and y0 to y1, into a footprint with its own origin
// at (0, 0). The image record must fill the input exactly, and any leftover bytes are an error.
[[nodiscard]] std::expected<AnchoredFootprint, std::string> read_masks_img(std::span<const std::uint8_t> bytes,
                                                                           const FootprintCut& cut) {
    using Kind = formats::ImageRecordError::Kind;
    if (bytes.size() > formats::kImageRecordMaxBytes) return fail(img_error(Kind::RecordTooLarge, bytes.size()));
    const auto parsed = formats::ImageRecord::parse_prefix(bytes);
    if (!parsed) return fail(parsed.error().to_string());
    const auto& [image, rest] = *parsed;
    if (!rest.empty()) return fail(img_error(Kind::TrailingBytes, rest.size()));
    // The order tests keep the subtractions below from going negative, and the size tests keep
    // each lookup inside the image. A cut with equal edges passes here and is refused by
    // blank_footprint as empty.
    if (!image.eight_bit || image.width < cut.x1 || image.height < cut.y1 || cut.x1 < cut.x0 || cut.y1 < cut.y0)
        return fail("Masks.IMG does not contain the supported match footprints.");
    auto footprint =
        blank_footprint(static_cast<std::uint16_t>(cut.x1 - cut.x0), static_cast<std::uint16_t>(cut.y1 - cut.y0));
    if (!footprint) return std::unexpected(footprint.error());
    for (std::uint16_t i = 0; i < footprint->height; ++i)
        for (std::uint16_t j = 0; j < footprint->width; ++j) {
            const auto index =
                image.index_at(static_cast<std::uint16_t>(cut.x0 + j), static_cast<std::uint16_t>(cut.y0 + i));
            // Any nonzero palette index counts as solid; index 0 or a failed lookup leaves the bit
            // clear.
            if (index && *index != 0) footprint->set(j, i);
        }
    // The offsets run from the anchor to the footprint's top left corner: x0 = 100 with anchor_x =
    // 110 gives dx = -10.
    return AnchoredFootprint{std::move(*footprint), cut.x0 - cut.anchor_x, cut.y0 - cut.anchor_y};
}

// Dilates the footprint: every set pixel stamps an 11x11 square, so the ring also covers the
// footprint itself.
[[nodiscard]] std::expected<AnchoredFootprint, std::string> build_footprint_masks(const AnchoredFootprint& source) {
    const MatchFootprint& s = source.footprint;
    // Tested before the margins are added, since the cast to 16 bits would wrap: 65525 + 10 =
    // 65535 still fits, 65526 + 10 would become 0.
    if (s.width >= kRingLimit) return fail("Terrain holder width overflow.");
    if (s.height >= kRingLimit) return fail("Terrain holder height overflow.");
    auto ring = blank_footprint(static_cast<std::uint16_t>(s.width + 2 * kRingMargin),
                                static_cast<std::uint16_t>(s.height + 2 * kRingMargin));
    if (!ring) return std::unexpected(ring.error());
    for (std::int32_t y = s.bounds.y0; y < s.bounds.y1; ++y)
        for (std::int32_t x = s.bounds.x0; x < s.bounds.x1; ++x) {
            if (!s.get(x, y)) continue;
            // Source pixel x sits at x + 5 in the ring, so writing x to x + 10 is centred on it
            // and never needs a negative coordinate.
            for (std::int32_t j = 0; j <= 2 * static_cast<std::int32_t>(kRingMargin); ++j)
                for (std::int32_t i = 0; i <= 2 * static_cast<std::int32_t>(kRingMargin); ++i) ring->set(x + i, y + j);
        }
    // Moving the origin back by the margin keeps both shapes aligned. With dx = -10, source pixel
    // 3 lies at -7; in the ring it is pixel 8 with dx = -15, again -7.
    return AnchoredFootprint{std::move(*ring), source.dx - static_cast<std::int32_t>(kRingMargin),
                             source.dy - static_cast<std::int32_t>(kRingMargin)};
}

// Both lists follow the order of cuts, so rings[i] belongs to footprints[i]. The first failure
// discards the whole set, and no cuts give an empty one.
[[nodiscard]] std::expected<FootprintSet, std::string> cut_footprint_set(std::span<const std::uint8_t> masks_img,
                                                                         std::span<const FootprintCut> cuts) {
    FootprintSet set;
    for (const FootprintCut& cut : cuts) {
        auto f = read_masks_img(masks_img, cut);
        if (!f) return std::unexpected(f.error());
        set.footprints.push_back(std::move(*f));
    }
    for (const AnchoredFootprint& f : set.footprints) {
        auto ring = build_footprint_masks(f);
        if (!ring) return std::unexpected(ring.error());
        set.rings.push_back(std::move(*ring));
    }
    return set;
}

}  // namespace kx::client::hotseat_match::resources
