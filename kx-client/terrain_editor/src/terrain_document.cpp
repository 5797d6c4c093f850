// Building terrain documents: from a drawing, or from a prepared landscape
// checked against the editor's needs and a match's, and attaching a code.
#include "kx/client/terrain_editor/terrain_document.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_editor {

namespace {

constexpr std::string_view kDrawingSize = "Imported terrain drawings must be exactly 1920×696.";

std::unexpected<std::string> refuse_document(std::string_view text) { return std::unexpected(std::string(text)); }

bool same_bytes(const SharedBytes& a, const SharedBytes& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

// Whether any byte of `row` is above `limit`, eight bytes at a time: a byte
// is above it when adding 255 - limit carries out of it, and each byte's
// carry is found from its low seven bits' sum without crossing into the next.
// The carries of a row are gathered, four words a step, and tested once.
bool any_above(std::span<const std::uint8_t> row, std::uint8_t limit) {
    constexpr std::uint64_t kLow = 0x7F7F'7F7F'7F7F'7F7F;
    constexpr std::uint64_t kHigh = 0x8080'8080'8080'8080;
    const std::uint64_t add = std::uint64_t{0x0101'0101'0101'0101} * (255u - limit);
    const auto carries = [&](std::size_t at) {
        std::uint64_t x = 0;
        std::memcpy(&x, row.data() + at, 8);
        const std::uint64_t low = (x & kLow) + (add & kLow);
        return ((x & add) | ((x | add) & low)) & kHigh;
    };
    std::uint64_t found = 0;
    std::size_t i = 0;
    for (; row.size() - i >= 32; i += 32) found |= carries(i) | carries(i + 8) | carries(i + 16) | carries(i + 24);
    for (; row.size() - i >= 8; i += 8) found |= carries(i);
    return found != 0 || std::any_of(row.begin() + static_cast<std::ptrdiff_t>(i), row.end(),
                                     [&](std::uint8_t index) { return index > limit; });
}

// The editor paints on the collision mask and shows the picture's colours:
// both must be complete 1920 × 696 planes, and every colour must exist.
[[nodiscard]] std::expected<void, std::string> check_planes(const formats::LandscapeRecord& record) {
    const formats::ImageRecord& picture = record.images[0];
    const formats::ImageRecord& mask = record.images[1];
    const bool complete = picture.eight_bit && picture.width == kDrawingWidth && picture.height == kDrawingHeight &&
                          picture.pixels.size() >= std::size_t{kDrawingWidth} * kDrawingHeight && !mask.eight_bit &&
                          mask.width == kDrawingWidth && mask.height == kDrawingHeight &&
                          mask.pixels.size() == kDrawingBytes;
    if (!complete)
        return refuse_document("The terrain editor requires a complete 1920×696 indexed landscape and mono mask.");
    // A compact palette: its first entry is index 1, and 0 is the empty
    // pixel, so the indices 0 to the entry count all have a colour.
    if (!picture.palette)
        return refuse_document("Terrain colors require a complete embedded palette. Previous terrain retained.");
    const std::uint16_t colours = picture.palette_count;
    for (std::uint16_t y = 0; y < kDrawingHeight; ++y) {
        const auto row = picture.row_at(y);
        if (!row)
            return refuse_document("The terrain editor requires a complete 1920×696 indexed landscape and mono mask.");
        if (colours < 255 && any_above(std::span(row->data(), kDrawingWidth), static_cast<std::uint8_t>(colours)))
            return refuse_document("Terrain colors require a complete embedded palette. Previous terrain retained.");
    }
    return {};
}

}  // namespace

bool operator==(const TerrainDocument& a, const TerrainDocument& b) {
    return a.settings == b.settings && a.provenance == b.provenance && a.preference == b.preference &&
           a.needs_update == b.needs_update && same_bytes(a.landscape, b.landscape) && same_bytes(a.drawing, b.drawing);
}

bool is_full_drawing(const terrain::MonoImage& image) {
    return image.width() == kDrawingWidth && image.height() == kDrawingHeight && image.bits().size() == kDrawingBytes;
}

SharedBytes share_copy(std::span<const std::uint8_t> bytes) {
    return std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

std::expected<TerrainDocument, std::string> TerrainDocument::from_drawing(const terrain::MonoImage& drawing,
                                                                          const TerrainSettings& settings) {
    KX_TRY(settings.validate());
    if (!is_full_drawing(drawing)) return refuse_document(kDrawingSize);
    TerrainDocument out;
    out.settings = settings;
    out.settings.drawing_mode = true;
    out.landscape = std::make_shared<std::vector<std::uint8_t>>();
    out.drawing = share_copy(drawing.bits());
    out.needs_update = true;
    return out;
}

std::expected<TerrainDocument, std::string> TerrainDocument::from_landscape(SharedBytes landscape,
                                                                            const TerrainSettings& settings) {
    KX_TRY(settings.validate());
    if (!landscape) landscape = std::make_shared<std::vector<std::uint8_t>>();
    if (landscape->size() > kLandscapeMaxBytes)
        return refuse_document("Terrain landscape exceeds the editor's six MiB limit.");
    // One record and nothing after it: bytes after the record are the reader's trailing-bytes error.
    auto record = formats::LandscapeRecord::parse(*landscape);
    if (!record) return std::unexpected(record.error().to_string());
    if (record->border_word != settings.border)
        return refuse_document("Terrain settings and stored border scalar disagree. Previous terrain retained.");
    KX_TRY(check_planes(*record));
    if (auto source = terrain_source::TerrainSource::parse(*landscape); !source)
        return std::unexpected(source.error().to_string());
    TerrainDocument out;
    out.settings = settings;
    out.drawing = share_copy(record->images[1].pixels);
    out.landscape = std::move(landscape);
    return out;
}

terrain::MonoImage TerrainDocument::drawing_image() const {
    return *terrain::MonoImage::create(kDrawingWidth, kDrawingHeight, *drawing);
}

std::array<std::uint8_t, 32> TerrainDocument::identity() const { return base::Sha256::digest(*landscape); }

std::expected<TerrainDocument, std::string> TerrainDocument::with_code_provenance(
    std::optional<TerrainCodeProvenance> code) const {
    if (code && !code->agrees_with(settings))
        return refuse_document("Terrain source code and prepared shape disagree. Previous terrain retained.");
    TerrainDocument out = *this;
    out.provenance = std::move(code);
    return out;
}

}  // namespace kx::client::terrain_editor
