// Recolouring the scene by palette range without going back to indices at
// draw time: every prepared picture keeps one palette class per pixel beside
// its RGBA pixels (0 for index 0 and 250 to 255, 1 for 1 to 105, 2 for 106
// to 137, 3 for 138 to 249) and becomes a palette image of at most 4,096
// distinct (class, colour) entries that the GPU expands. A recolour then
// changes palette entries by class only. Here: the class rule, the checks on
// class planes, the palette image builder, the transform of a picture's own
// palette into a scene palette group, and the shading by class.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {

namespace environment {

inline constexpr std::uint64_t kPaletteImageMaxBytes = 33'554'432;  // RGBA bytes, inclusive
inline constexpr std::size_t kPaletteImageMaxEntries = 4096;
inline constexpr std::int32_t kLevelOne = 65536;  // 1.0 in 16.16

constexpr std::uint8_t palette_class(std::uint8_t index) {
    return index == 0 || index >= 250 ? 0 : index <= 105 ? 1 : index <= 137 ? 2 : 3;
}

struct PaletteEntry {
    std::uint8_t palette_class = 0;
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A picture as palette positions over shared entries, 16 bits each, or 8
// where the image is built from indices; never changed once built, so a
// later presentation shares it without copying.
struct PaletteImage {
    std::shared_ptr<const ui::IndexedPixels> pixels;
    std::shared_ptr<const std::vector<PaletteEntry>> palette;
};

// The pixel count against its bound, the RGBA length and the binary alpha.
[[nodiscard]] std::expected<void, std::string> check_palette_group_pixels(std::uint64_t pixel_count,
                                                                          std::span<const std::uint8_t> rgba,
                                                                          std::uint64_t bound);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> classify_palette_pixels(
    std::span<const std::uint8_t> indices, std::span<const std::uint8_t> rgba, std::uint64_t bound);

[[nodiscard]] std::expected<std::shared_ptr<const PaletteImage>, std::string> palette_image(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
    std::span<const std::uint8_t> classes);

// The picture indexed_palette_image can write on the same pass: its RGBA and
// its classes, of four bytes and one byte per index.
struct IndexedPicture {
    std::span<std::uint8_t> rgba;
    std::span<std::uint8_t> classes;
};

// A table of 256 entries prepared once for the indexed images made over it:
// each index's colour and class in one word, and a number the indices of
// equal entries share and no other index has.
class IndexedTable {
public:
    explicit IndexedTable(std::span<const PaletteEntry, 256> table);

    [[nodiscard]] const std::array<PaletteEntry, 256>& entries() const { return entries_; }
    // The colour's four bytes as they lie in memory in the low half, the
    // class in bits 48 to 55 and a mark in the top byte.
    [[nodiscard]] const std::array<std::uint64_t, 256>& words() const { return words_; }
    [[nodiscard]] const std::array<std::uint8_t, 256>& equal_group() const { return equal_group_; }
    [[nodiscard]] bool binary_alpha() const { return binary_alpha_; }

private:
    std::array<PaletteEntry, 256> entries_;
    std::array<std::uint64_t, 256> words_;
    std::array<std::uint8_t, 256> equal_group_;
    bool binary_alpha_ = true;
};

// The vector lanes indexed_palette_image may write with: the widest the
// processor has, at most 32 bytes, or 16 bytes, which every x86-64
// processor has. All write the same bytes.
enum class IndexedLanes : std::uint8_t { Widest, Wide, Narrow };

// The palette image of a picture held as 8-bit indices into `table`: the
// same positions and palette palette_image makes of the table's colours and
// classes laid out by the indices, and the same error where it fails, but
// looked up once per index rather than once per pixel. Where the table's
// alpha is binary throughout, the image has at most 256 entries and holds
// its positions in 8 bits. With `picture`, those colours
// and classes are also written there, whether or not the image is made.
[[nodiscard]] std::expected<std::shared_ptr<const PaletteImage>, std::string> indexed_palette_image(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices, const IndexedTable& table,
    const IndexedPicture* picture = nullptr, IndexedLanes lanes = IndexedLanes::Widest);

// Where indexed_palette_image_in keeps an image's plane and palette, for a
// caller that holds them in an allocation it already makes rather than in
// one of their own.
struct IndexedImageStore {
    ui::IndexedPixels plane;
    std::vector<PaletteEntry> palette;
};

// The working copy of a table's words that indexed_palette_image_in marks
// with each index's position as it meets the index, kept between images
// over the same table: each image puts back only the words it marked, where
// a copy of its own would cost a copy of the whole table an image. For one
// image at a time; the table must outlive it.
class IndexedWords {
public:
    explicit IndexedWords(const IndexedTable& table);

    [[nodiscard]] const IndexedTable& table() const { return *table_; }

private:
    friend std::expected<PaletteImage, std::string> indexed_palette_image_in(
        IndexedImageStore&, const std::shared_ptr<const void>&, std::uint32_t, std::uint32_t,
        std::span<const std::uint8_t>, const IndexedTable&, const IndexedPicture*, IndexedLanes, IndexedWords*);

    const IndexedTable* table_;
    std::array<std::uint64_t, 256> entry_of_;     // as the table's words between images
    std::array<std::uint16_t, 256> position_of_;  // by equal group, 0xFFFF between images
};

// indexed_palette_image with the plane and palette it makes kept in
// `store`, which `owner` keeps alive: the image's two pointers share
// `owner`, and the image itself is the caller's to hold. An image the
// indexed form cannot make (palette_image makes it) holds its own. With
// `words`, made over `table`, those words are worked on in place of a copy.
[[nodiscard]] std::expected<PaletteImage, std::string> indexed_palette_image_in(
    IndexedImageStore& store, const std::shared_ptr<const void>& owner, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> indices, const IndexedTable& table, const IndexedPicture* picture = nullptr,
    IndexedLanes lanes = IndexedLanes::Widest, IndexedWords* words = nullptr);

// The group slot of each RGB triple of `palette`, in palette order: the first
// registered slot of the group, in registration order, with that colour.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> apply_palette_transform(
    const PaletteSidecar& sidecar, std::uint32_t group, std::span<const std::uint8_t> palette);

// Darkens every class but 0 by `darken` and whitens class 2 by `brighten`
// first; both levels are 16.16 and clamped to 0 .. 1.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> shade_palette_pixels(
    std::int32_t darken, std::int32_t brighten, std::span<const std::uint8_t> rgba,
    std::span<const std::uint8_t> classes);

}  // namespace environment

namespace palette_pixels {

// The class planes of a sprite's frames, in frame order; none for a frame
// that has no pixels.
using PalettePixelCache = std::vector<std::optional<std::vector<std::uint8_t>>>;

[[nodiscard]] std::expected<void, std::string> classify_indices(PalettePixelCache& cache,
                                                                std::span<const std::uint8_t> indices,
                                                                std::span<const std::uint8_t> rgba,
                                                                std::uint64_t bound);

}  // namespace palette_pixels

}  // namespace kx::client::hotseat_match::presentation
