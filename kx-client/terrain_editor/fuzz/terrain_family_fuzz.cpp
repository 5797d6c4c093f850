// Fuzz target: the terrain family file "terrain-family-v1.kxfamily". A family
// is read whole or refused with a sentence. An accepted one has five cards
// whose settings pass their check, whose drawing mode is the drawing's
// presence, whose drawings are full size and whose pictures full size or
// thumbnails, each with exactly its rows' bytes; written out again it gives
// the very same bytes. The input is also read with its checksum recomputed
// over the mutated bytes, so that the fields behind it are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/family.hpp"

namespace {

namespace te = kx::client::terrain_editor;

bool whole(const te::FamilyImage& image) {
    return image.bits.size() == std::size_t{image.height} * ((std::size_t{image.width} + 7) / 8);
}
bool full_size(const te::FamilyImage& image) { return image.width == 1920 && image.height == 696; }
bool thumbnail(const te::FamilyImage& image) { return image.width == 160 && image.height == 58; }

void family(std::span<const std::uint8_t> bytes) {
    auto read = te::decode_terrain_family(bytes);
    if (!read) {
        KX_CHECK(!read.error().empty(), "a refused family says why");
        return;
    }
    for (std::size_t i = 0; i < read->cards.size(); ++i) {
        const te::FamilyCard& card = read->cards[i];
        KX_CHECK(card.settings.validate().has_value(), "a card's settings pass their check");
        KX_CHECK(card.settings.drawing_mode == card.drawing.has_value(), "drawing mode is the drawing's presence");
        KX_CHECK(card.label.size() <= te::kFamilyLabelMaxBytes, "a label is at most 254 bytes");
        KX_CHECK(static_cast<std::uint8_t>(card.preference) <= 2, "a preference is random, open or cavern");
        if (card.drawing) KX_CHECK(full_size(*card.drawing) && whole(*card.drawing), "a drawing is full size");
        if (const auto& picture = read->pictures[i])
            KX_CHECK((full_size(*picture) || thumbnail(*picture)) && whole(*picture),
                     "a picture is full size or a thumbnail");
    }
    auto written = te::terrain_family_encode(*read);
    KX_CHECK(written.has_value(), "a decoded family writes out");
    KX_CHECK(*written == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
             "a decoded family writes out to the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    family(input);
    if (size >= te::kTerrainFamilyMinBytes && size <= te::kTerrainFamilyMaxBytes) {
        std::vector<std::uint8_t> sealed(input.begin(), input.end());
        const auto digest = kx::base::Sha256::digest(std::span(sealed).first(sealed.size() - 32));
        std::copy(digest.begin(), digest.end(), sealed.end() - 32);
        family(sealed);
    }
    return 0;
}
