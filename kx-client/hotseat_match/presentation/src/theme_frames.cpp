// The three frame sources of theme sprites: ordinary theme frames, ordinary
// palette sidecar frames and packed palette frames.
#include "kx/client/hotseat_match/presentation/theme_frames.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/palette.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/formats/sprite_decode.hpp"
#include "kx/formats/sprite_frame.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

constexpr const char* kOrdinaryCaption = "Selected ordinary theme sprite";
constexpr const char* kPackedCaption = "Selected packed scene sprite";
// Index 0 is clear, so a byte index leaves at most 255 colours to map.
constexpr std::size_t kMaxMapping = 255;
constexpr const char* kUnresolvedDeviceText = "A packed frame uses an unresolved nonzero device color.";
// The class of every device index.
constexpr std::array<std::uint8_t, 256> kClassOf = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = environment::palette_class(static_cast<std::uint8_t>(v));
    return table;
}();

// Builds the formats error only for its text, so a mapping refused here reads the same as one
// refused there.
std::string remap_error_text(std::size_t entries) {
    formats::PaletteRemapError e;
    e.kind = formats::PaletteRemapError::Kind::TooManyMappings;
    e.entries = entries;
    return e.to_string();
}

std::string unresolved_global_text(std::uint8_t index) {
    return fmt::format("Selected theme uses unresolved global color index {}; no RGB substitute was installed.", index);
}

// The message for each of the four FrameBudget checks, so ordinary and packed sprites can share
// the checks and still report in their own words.
struct FrameTexts {
    const char* side;
    const char* pixels;
    const char* bytes;
    const char* sidecar;
};
constexpr FrameTexts kOrdinaryTexts{"An ordinary theme frame exceeds the normal sprite dimension bound.",
                                    "Ordinary theme frame expansion exceeds the normal pixel bound.",
                                    "Ordinary theme frames exceed the bounded decoded cache.",
                                    "Ordinary palette frames exceed the bounded sidecar cache."};
constexpr FrameTexts kPackedTexts{"A packed frame exceeds the normal sprite dimension bound.",
                                  "Packed frame expansion exceeds the normal pixel bound.",
                                  "Packed frames exceed the bounded decoded cache.",
                                  "Packed palette frames exceed the bounded sidecar cache."};

// The running checks over the frame rectangles, before anything is decoded.
class FrameBudget {
public:
    // An empty pixel budget turns the sidecar check off. The texts are held by reference and must
    // outlive the budget, as the two constants above do.
    FrameBudget(const FrameTexts& texts, std::uint64_t bytes, std::optional<std::uint64_t> pixels)
        : texts_(texts), byte_budget_(bytes), pixel_budget_(pixels) {}

    // Side and pixel bounds apply to the single frame, byte and sidecar budgets to the running
    // totals: a 100 by 50 frame adds 5000 pixels and 20000 RGBA bytes. Callers pass positive sizes
    // only, since a negative one would become huge in the unsigned cast.
    [[nodiscard]] std::expected<void, std::string> add(std::int64_t width, std::int64_t height) {
        if (width > kThemeFrameMaxSide || height > kThemeFrameMaxSide) return fail(texts_.side);
        const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (count > kThemeFrameMaxPixels) return fail(texts_.pixels);
        // The totals are raised before they are tested, so a budget that has failed once is spent;
        // its callers return at once.
        bytes_ += 4 * count;
        if (bytes_ > byte_budget_) return fail(texts_.bytes);
        pixels_ += count;
        if (pixel_budget_ && pixels_ > *pixel_budget_) return fail(texts_.sidecar);
        return {};
    }

private:
    const FrameTexts& texts_;
    std::uint64_t byte_budget_;
    std::optional<std::uint64_t> pixel_budget_;
    std::uint64_t bytes_ = 0, pixels_ = 0;
};

// Fills in all but the pixels. An empty frame still records its phase, index and count, and leaves
// size and centre at their defaults. The narrowing to 16 bits relies on the selection's size
// having passed the checks before.
DecodedFrame frame_record(const char* caption, std::int32_t phase, std::int32_t width, std::int32_t height,
                          std::int32_t anchor_x, std::int32_t anchor_y, std::uint16_t index,
                          std::uint16_t frame_count) {
    DecodedFrame f;
    f.description = caption;
    f.phase = static_cast<std::uint32_t>(phase);
    f.frame_index = index;
    f.frame_count = frame_count;
    if (width > 0 && height > 0) {
        f.width = f.frame_width = static_cast<std::uint16_t>(width);
        f.height = f.frame_height = static_cast<std::uint16_t>(height);
        f.center_x = anchor_x;
        f.center_y = anchor_y;
    }
    return f;
}

// Each layout frame's selection at its phase, which must be that frame,
// written over `out`.
[[nodiscard]] std::expected<void, std::string> walk_phases(const formats::SpriteLayout& layout,
                                                           std::span<const std::int32_t> phases,
                                                           const char* wrong_frame,
                                                           std::vector<formats::FrameSelection>& out) {
    // Clearing keeps the capacity, so a reader that is reopened for one sprite after another can
    // reuse the same storage.
    out.clear();
    out.reserve(phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const auto selection = formats::sprite_select::select_frame(layout, phases[i]);
        if (!selection) return fail(sprite_phase_error_text(selection.error()));
        // Selecting by phase must land on the frame the phase was computed for. Later code relies
        // on this when it uses a selection's index to look up its phase.
        if (selection->index != i) return fail(wrong_frame);
        out.push_back(*selection);
    }
    return {};
}

[[nodiscard]] std::expected<std::vector<formats::FrameSelection>, std::string> walk_phases(
    const formats::SpriteLayout& layout, std::span<const std::int32_t> phases, const char* wrong_frame) {
    std::vector<formats::FrameSelection> out;
    if (auto ok = walk_phases(layout, phases, wrong_frame, out); !ok) return std::unexpected(std::move(ok.error()));
    return out;
}

// Local slots of a sprite's own palette over 1 to 255, in palette order.
[[nodiscard]] std::expected<std::pair<formats::PaletteRegistry, std::vector<std::uint8_t>>, std::string> local_palette(
    formats::Bytes palette) {
    // Slot 0 is left out of the range because a pixel of 0 means transparent.
    auto registry = formats::PaletteRegistry::create(1, 255);
    if (!registry) return fail(registry.error().to_string());
    std::vector<std::uint8_t> slots;
    // Whole triples only: a palette of 10 bytes yields three colours and its last byte is ignored.
    // Element k / 3 of slots is the slot of that palette colour.
    for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
        const auto slot = registry->register_color({palette[k], palette[k + 1], palette[k + 2]});
        if (!slot) return fail("The ordinary theme palette cannot be retained.");
        slots.push_back(*slot);
    }
    return std::pair{std::move(*registry), std::move(slots)};
}

// Theme yields RGBA alone, through the sprite's own palette when it has no native group. Sidecar
// colours through the global table and adds a class for each pixel.
enum class OrdinaryMode : std::uint8_t { Theme, Sidecar };

// Two fields depend on others: Sidecar mode needs pixel_budget, and a native_group needs a
// sidecar, because both are dereferenced without a test. The two public functions that build
// requests keep to this.
struct OrdinaryRequest {
    OrdinaryMode mode;
    std::uint64_t byte_budget;
    std::optional<std::uint64_t> pixel_budget;
    const PaletteSidecar* sidecar;
    std::optional<std::uint8_t> native_group;  // the shared palette context
};

// Works from the frame descriptors alone, so an oversized sprite is refused before its pixels are
// mapped or any RGBA is allocated.
[[nodiscard]] std::expected<void, std::string> check_ordinary_frames(const formats::SpriteLayout& layout,
                                                                     const OrdinaryRequest& request) {
    FrameBudget budget(kOrdinaryTexts, request.byte_budget, request.pixel_budget);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::size_t k = 0; k < layout.frame_count; ++k) {
        const auto d = formats::read_frame_descriptor(layout.frame_table, k);
        const std::int64_t w = std::int64_t{d.right} - d.left, h = std::int64_t{d.bottom} - d.top;
        // Empty or inverted rectangles cost no budget and claim no pixel bytes.
        if (w <= 0 || h <= 0) continue;
        if (auto ok = budget.add(w, h); !ok) return ok;
        // One byte a pixel, as a half-open range: a 10 by 4 frame at 100 covers 100 up to 140, so
        // a next frame at 140 passes and one at 139 overlaps.
        ranges.emplace_back(d.location, d.location + static_cast<std::uint64_t>(w * h));
    }
    // Frames drawn through their own palette each need pixels of their own.
    if (request.mode == OrdinaryMode::Theme && !request.native_group) {
        // Once sorted by start, any overlap shows up between some pair of neighbours, so one pass
        // is enough.
        std::ranges::sort(ranges);
        for (std::size_t k = 1; k < ranges.size(); ++k)
            if (ranges[k].first < ranges[k - 1].second)
                return fail("Overlapping ordinary theme frames require the original shared palette context.");
    }
    return {};
}

// Turns one mapped frame into RGBA. Pixels of 0 keep the zero fill and stay transparent black, and
// any other pixel must find a colour or the frame fails.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> colour_ordinary(
    const formats::ThemeFrame& frame, const OrdinaryRequest& request, const formats::PaletteRegistry& local) {
    const auto w = static_cast<std::size_t>(frame.width), h = static_cast<std::size_t>(frame.height);
    // The width rounded down to a multiple of four. At width 10 this is 8, so columns 8 and 9 are
    // looked up as global indices even when the rest of the row uses the sprite's own palette.
    const std::size_t compact = w & ~std::size_t{3};
    // With a native group the mapping already produced global slots, so the local registry no
    // longer describes the pixels.
    const bool global_only = request.mode == OrdinaryMode::Sidecar || request.native_group;
    std::vector<std::uint8_t> rgba(w * h * 4, 0);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t v = frame.pixels[y * w + x];
            if (v == 0) continue;
            std::uint8_t* out = rgba.data() + 4 * (y * w + x);
            if (global_only || x >= compact) {
                // The sidecar's global colour, read in place: no result to
                // build for every pixel.
                if (!request.sidecar || !request.sidecar->globals[v]) return fail(unresolved_global_text(v));
                const Rgb& c = *request.sidecar->globals[v];
                out[0] = c.red;
                out[1] = c.green;
                out[2] = c.blue;
            } else {
                // Without a group the pixels hold the slots that local_palette gave out, so this
                // registry turns them back into colours.
                const auto& slot = local.slots()[v];
                if (!slot.used) return fail("Unbound ordinary theme global color.");
                out[0] = static_cast<std::uint8_t>(slot.color.red);
                out[1] = static_cast<std::uint8_t>(slot.color.green);
                out[2] = static_cast<std::uint8_t>(slot.color.blue);
            }
            out[3] = 255;
        }
    return rgba;
}

// Parses, checks the budgets, maps the stored pixels to slots, then colours frame by frame. The
// result has one entry for each layout frame, in layout order.
[[nodiscard]] std::expected<std::vector<PaletteFrame>, std::string> ordinary_frames(std::span<const std::uint8_t> bytes,
                                                                                    formats::SpriteProfile profile,
                                                                                    const OrdinaryRequest& request) {
    const auto sprite = formats::OrdinaryThemeSprite::parse_with_profile(bytes, profile);
    if (!sprite) return fail(sprite.error().to_string());
    const formats::SpriteLayout& layout = sprite->layout;
    if (auto checked = check_ordinary_frames(layout, request); !checked) return std::unexpected(checked.error());

    // Built even when a native group replaces its slots below, so a palette that cannot be
    // registered fails the sprite either way.
    auto local = local_palette(sprite->envelope.palette);
    if (!local) return std::unexpected(local.error());
    std::vector<std::uint8_t> mapping = local->second;
    if (request.native_group) {
        // The group's slots take the place of the local ones as a whole; the two kinds are not
        // mixed in one mapping.
        auto mapped =
            environment::apply_palette_transform(*request.sidecar, *request.native_group, sprite->envelope.palette);
        if (!mapped) return std::unexpected(mapped.error());
        mapping = std::move(*mapped);
    }
    if (mapping.size() > kMaxMapping) return fail(remap_error_text(mapping.size()));
    const auto pixels = sprite->mapped(mapping);
    if (!pixels) return fail(pixels.error().to_string());

    // The walk proves that selection i is frame i, which is what makes the phase look-up by
    // s.index in the loop valid.
    const auto selections = walk_phases(layout, layout_frame_phases(layout.flags, layout.frame_count),
                                        "The ordinary theme phase cannot address its checked frame.");
    if (!selections) return std::unexpected(selections.error());
    const auto phases = layout_frame_phases(layout.flags, layout.frame_count);
    std::vector<PaletteFrame> out;
    for (const formats::FrameSelection& s : *selections) {
        const std::int32_t phase = phases[s.index];
        PaletteFrame f{frame_record(kOrdinaryCaption, phase, s.width, s.height, s.anchor_x, s.anchor_y, s.index,
                                    layout.frame_count),
                       std::nullopt};
        // Empty frames skip decoding but are still appended, so positions in the result keep
        // matching frame indices.
        if (s.width > 0 && s.height > 0) {
            const auto frame = pixels->frame(phase);
            if (!frame) return fail(frame.error().to_string());
            auto rgba = colour_ordinary(*frame, request, local->first);
            if (!rgba) return std::unexpected(rgba.error());
            f.frame.pixels = std::move(*rgba);
            if (request.mode == OrdinaryMode::Sidecar) {
                // A fresh cache for this one frame, whose last entry is then moved out as the
                // frame's classes. The budget given here bounds the single frame, since the
                // running total was checked before.
                palette_pixels::PalettePixelCache cache;
                if (auto ok =
                        palette_pixels::classify_indices(cache, frame->pixels, f.frame.pixels, *request.pixel_budget);
                    !ok)
                    return std::unexpected(ok.error());
                f.classes = std::move(cache.back());
                if (!f.classes) return fail("The ordinary palette sidecar lost its prepared frame.");
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

std::string sprite_phase_error_text(const formats::SelectionError& error) {
    return "unsupported SPR phase selection: " + formats::debug_form(error);
}

// Gives each frame the smallest 16.16 phase that reaches it, i * 65536 / d rounded up. Three
// frames give 0, 21846 and 43691. Played back and forth, d is 5 and they give 0, 13108 and 26215.
void layout_frame_phases(std::uint16_t flags, std::uint16_t frame_count, std::vector<std::int32_t>& phases) {
    const std::uint64_t n = frame_count;
    // With no frames d is useless, being 0 or wrapped, but the loop does not run and nothing is
    // divided by it.
    const std::uint64_t d = (flags & formats::kSpriteFlagBackAndForth) != 0 ? 2 * n - 1 : n;
    phases.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) phases[i] = static_cast<std::int32_t>((i * 65536 + d - 1) / d);
}

// For callers with no vector to reuse.
std::vector<std::int32_t> layout_frame_phases(std::uint16_t flags, std::uint16_t frame_count) {
    std::vector<std::int32_t> phases;
    layout_frame_phases(flags, frame_count, phases);
    return phases;
}

// Passes on only the inner text of a failed check.
std::expected<sprite_preview::CheckedSprite, std::string> checked_sprite(std::span<const std::uint8_t> bytes,
                                                                         formats::SpriteProfile profile) {
    auto checked = sprite_preview::check_sprite(bytes, profile);
    if (!checked) return fail(std::move(checked.error().inner));
    return std::move(*checked);
}

// A null sidecar and a number without a registered group are treated alike: the sprite is coloured
// through its own palette. No pixel budget is set, so only the side, pixel and byte bounds apply.
std::expected<std::vector<DecodedFrame>, std::string> ordinary_theme_frames(std::span<const std::uint8_t> bytes,
                                                                            formats::SpriteProfile profile,
                                                                            std::uint32_t number,
                                                                            const PaletteSidecar* sidecar,
                                                                            std::uint64_t byte_budget) {
    const OrdinaryRequest request{OrdinaryMode::Theme, byte_budget, std::nullopt, sidecar,
                                  sidecar ? sidecar->native_group(number) : std::nullopt};
    auto frames = ordinary_frames(bytes, profile, request);
    if (!frames) return fail(fmt::format("Ordinary atlas resource {}: {}", number, frames.error()));
    std::vector<DecodedFrame> out;
    out.reserve(frames->size());
    for (PaletteFrame& f : *frames) out.push_back(std::move(f.frame));
    return out;
}

// Here a missing group is an error rather than a reason to use the sprite's own palette, because
// the classes are taken from global slots.
std::expected<std::vector<PaletteFrame>, std::string> ordinary_palette_frames(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar) {
    const auto group = sidecar.native_group(number);
    if (!group) return fail("The ordinary palette sidecar requires its actual registered resource group.");
    const OrdinaryRequest request{OrdinaryMode::Sidecar, byte_budget, pixel_budget, &sidecar, group};
    auto frames = ordinary_frames(bytes, profile, request);
    if (!frames)
        return fail(
            fmt::format("Ordinary palette atlas resource {}, native group {}: {}", number, *group, frames.error()));
    return frames;
}

namespace {

// The checks of packed_device_rows, for a caller that reads the rows where
// they lie.
[[nodiscard]] std::expected<void, std::string> check_device_rows(std::span<const std::uint8_t> rows, std::size_t stride,
                                                                 std::size_t width, std::size_t row_count) {
    // Must come first: with a row count of 0 the subtraction below would wrap.
    if (width < 1 || width > stride || row_count < 1)
        return fail("Packed frame device rows have invalid dimensions or stride.");
    // The last row needs its width but not its padding: width 10, stride 16 and 3 rows need 10 +
    // 32 = 42 bytes, not 48.
    const std::uint64_t span = width + std::uint64_t{stride} * (row_count - 1);
    if (span > rows.size()) return fail("Packed frame device rows exceed their checked span.");
    if (std::uint64_t{width} * row_count > kThemeFrameMaxPixels)
        return fail("Packed frame device rows exceed the normal pixel bound.");
    return {};
}

}  // namespace

// Copies the rows without their padding, so row y starts at y * width in the result.
std::expected<std::vector<std::uint8_t>, std::string> packed_device_rows(std::span<const std::uint8_t> rows,
                                                                         std::size_t stride, std::size_t width,
                                                                         std::size_t row_count) {
    if (auto ok = check_device_rows(rows, stride, width, row_count); !ok) return std::unexpected(ok.error());
    std::vector<std::uint8_t> out;
    try {
        // Reserving the full size inside the try turns a lack of memory into an error text, and
        // the inserts below then need no further allocation.
        out.reserve(width * row_count);
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve bounded packed device rows.");
    }
    for (std::size_t y = 0; y < row_count; ++y)
        out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * stride),
                   rows.begin() + static_cast<std::ptrdiff_t>(y * stride + width));
    return out;
}

namespace {

// Whether any of `bytes` is marked in `marks`; four independent lanes, so
// that no look-up waits for the one before it.
bool uses_any(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, 256>& marks) {
    // The lanes are only joined at the end, so the whole span is read even when the first byte is
    // marked.
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    // Ten bytes take two rounds for positions 0 to 7, and the tail loop reads 8 and 9.
    for (; i + 4 <= bytes.size(); i += 4) {
        a |= marks[p[i]];
        b |= marks[p[i + 1]];
        c |= marks[p[i + 2]];
        d |= marks[p[i + 3]];
    }
    for (; i < bytes.size(); ++i) a |= marks[p[i]];
    return (a | b | c | d) != 0;
}

}  // namespace

// Each frame's rows as the reader gives them, coloured and classed.
std::expected<std::vector<PaletteFrame>, std::string> packed_palette_frames(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar) {
    // Opening checks the sizes and budgets of all frames, so the loop below allocates only for
    // frames within the bounds.
    auto reader = PackedFrameReader::open(bytes, profile, number, byte_budget, pixel_budget, sidecar);
    if (!reader) return std::unexpected(std::move(reader.error()));
    const auto selections = reader->selections();
    const auto phases = reader->phases();
    std::vector<PaletteFrame> out;
    try {
        out.reserve(selections.size());
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve the bounded packed frame list.");
    }
    // Each device index's RGBA bytes in memory order (index 0 transparent
    // black) in the low half, its class above them, and a mark above that
    // for a nonzero index the sidecar leaves unresolved: one look-up a pixel.
    constexpr int kClassShift = 32;
    // Bit 40 is the first one above the class byte, which fills bits 32 to 39.
    constexpr std::uint64_t kUnresolved = std::uint64_t{1} << 40;
    std::array<std::uint64_t, 256> device{};
    for (std::size_t v = 0; v < 256; ++v) {
        std::uint64_t entry = std::uint64_t{kClassOf[v]} << kClassShift;
        if (reader->unresolved()[v]) {
            entry |= kUnresolved;
        } else if (v != 0) {
            const Rgb c = *sidecar.globals[v];
            const std::uint8_t px[4] = {c.red, c.green, c.blue, 255};
            std::uint32_t colour;
            // Copying bytes in here and out again in the pixel loop keeps the order red, green,
            // blue, alpha whatever the byte order of the host.
            std::memcpy(&colour, px, 4);
            entry |= colour;
        }
        device[v] = entry;
    }
    const std::uint16_t frame_count = reader->layout().frame_count;
    for (const formats::FrameSelection& s : selections) {
        PaletteFrame f{frame_record(kPackedCaption, phases[s.index], s.width, s.height, s.anchor_x, s.anchor_y,
                                    s.index, frame_count),
                       std::nullopt};
        if (s.width > 0 && s.height > 0) {
            // The reader is told not to search for unresolved colours, because the pixel loop
            // finds them itself from the marks in the table.
            const auto rows = reader->read(s.index, false);
            if (!rows) return std::unexpected(rows.error());
            const std::size_t width = static_cast<std::size_t>(s.width);
            const std::size_t height = static_cast<std::size_t>(s.height);
            const std::size_t n = width * height;
            std::vector<std::uint8_t> rgba;
            try {
                rgba.assign(n * 4, 0);
            } catch (const std::bad_alloc&) {
                return fail("Could not reserve bounded packed frame RGBA.");
            }
            // Colours and classes in one pass over the rows where they lie;
            // an unresolved colour fails the frame before its classes do.
            std::vector<std::uint8_t> class_plane(n);
            // Gathers the marks of the whole frame, so one test after the loop replaces a branch
            // at each pixel.
            std::uint64_t seen = 0;
            for (std::size_t y = 0, i = 0; y < height; ++y) {
                // The source steps by the stride while i runs on without gaps, so row padding
                // never reaches the result.
                const std::uint8_t* row = rows->data + y * rows->stride;
                for (std::size_t x = 0; x < width; ++x, ++i) {
                    const std::uint64_t entry = device[row[x]];
                    seen |= entry;
                    const auto c = static_cast<std::uint32_t>(entry);
                    std::memcpy(rgba.data() + 4 * i, &c, 4);
                    class_plane[i] = static_cast<std::uint8_t>(entry >> kClassShift);
                }
            }
            if ((seen & kUnresolved) != 0) return fail(kUnresolvedDeviceText);
            f.frame.pixels = std::move(rgba);
            f.classes = std::move(class_plane);
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Goes through reopen on an empty reader, so a first opening and a later one pass the same checks.
std::expected<PackedFrameReader, std::string> PackedFrameReader::open(
    std::span<const std::uint8_t> bytes, formats::SpriteProfile profile, std::uint32_t number,
    std::uint64_t byte_budget, std::uint64_t pixel_budget, const PaletteSidecar& sidecar,
    PaletteTransforms* transforms, const sprite_preview::CheckedSprite* checked) {
    PackedFrameReader reader;
    if (auto ok = reader.reopen(bytes, profile, number, byte_budget, pixel_budget, sidecar, transforms, checked); !ok)
        return std::unexpected(std::move(ok.error()));
    return reader;
}

// Points an existing reader at another sprite, keeping its vectors and decoder for reuse. After a
// failure the selections are empty, and the reader can be reopened.
std::expected<void, std::string> PackedFrameReader::reopen(std::span<const std::uint8_t> bytes,
                                                           formats::SpriteProfile profile, std::uint32_t number,
                                                           std::uint64_t byte_budget, std::uint64_t pixel_budget,
                                                           const PaletteSidecar& sidecar, PaletteTransforms* transforms,
                                                           const sprite_preview::CheckedSprite* checked) {
    auto ok = load(bytes, profile, number, byte_budget, pixel_budget, sidecar, transforms, checked);
    // A refused sprite leaves no frames to read, and marks nothing.
    if (!ok) {
        phases_.clear();
        selections_.clear();
        unresolved_.fill(0);
    }
    return ok;
}

// Checks in a fixed order: profile, group, sprite, phases, budgets, mapping, decoder. The first
// failure returns. With transforms, group look-ups and mappings are kept between sprites; without
// them they are worked out here.
std::expected<void, std::string> PackedFrameReader::load(std::span<const std::uint8_t> bytes,
                                                         formats::SpriteProfile profile, std::uint32_t number,
                                                         std::uint64_t byte_budget, std::uint64_t pixel_budget,
                                                         const PaletteSidecar& sidecar, PaletteTransforms* transforms,
                                                         const sprite_preview::CheckedSprite* checked) {
    // The state of the sprite before goes first, so that no early return can leave its selections
    // behind.
    phases_.clear();
    selections_.clear();
    reaches_unresolved_ = false;
    if (static_cast<std::uint8_t>(profile) > 2)
        return fail("Packed palette frames require a checked packed sprite profile.");
    const auto group = transforms ? transforms->native_group(sidecar, number) : sidecar.native_group(number);
    if (!group) return fail("Packed palette frames require the actual registered resource group.");
    // Holds the checked sprite when the caller brought none. It is declared outside the branch
    // because checked goes on pointing into it until the end of the call.
    std::optional<sprite_preview::CheckedSprite> own;
    if (!checked) {
        auto made = checked_sprite(bytes, profile);
        if (!made) return std::unexpected(made.error());
        checked = &own.emplace(std::move(*made));
    }
    // The reader keeps a layout of its own, since the checked sprite may end with this call.
    layout_ = checked->layout;
    pixel_budget_ = pixel_budget;
    const formats::SpriteLayout& layout = layout_;
    // A sprite without frames succeeds here with empty selections, before any budget, palette or
    // decoder work.
    if (layout.frame_count == 0) {
        unresolved_.fill(0);
        return {};
    }

    layout_frame_phases(layout.flags, layout.frame_count, phases_);
    if (auto ok =
            walk_phases(layout, phases_, "The packed sprite phase cannot address its checked frame.", selections_);
        !ok)
        return ok;
    // Charges all frames together although read decodes them one at a time, so a caller that keeps
    // the whole sprite stays within the budgets too.
    FrameBudget budget(kPackedTexts, byte_budget, pixel_budget);
    for (const formats::FrameSelection& s : selections_)
        if (s.width > 0 && s.height > 0)
            if (auto ok = budget.add(s.width, s.height); !ok) return ok;

    // Backs the mapping when there are no transforms. The mapping itself is only a view, either of
    // this vector or of slots kept in the transforms.
    std::vector<std::uint8_t> own_mapping;
    std::expected<std::span<const std::uint8_t>, std::string> mapping = std::span<const std::uint8_t>{};
    if (transforms) {
        mapping = transforms->kept_slots(sidecar, *group, checked->envelope.palette);
    } else if (auto made = environment::apply_palette_transform(sidecar, *group, checked->envelope.palette); made) {
        own_mapping = std::move(*made);
        mapping = std::span<const std::uint8_t>(own_mapping);
    } else {
        mapping = std::unexpected(std::move(made.error()));
    }
    // Failures of both sources meet here, so the message names resource, profile and group either
    // way.
    if (!mapping)
        return fail(fmt::format("Packed atlas resource {}, profile {}, native group {}: {}", number,
                                static_cast<unsigned>(profile), *group, mapping.error()));
    if (mapping->size() > kMaxMapping) return fail(remap_error_text(mapping->size()));
    // A decoder left from an earlier sprite is reset in place; only the first successful load has
    // to create one.
    if (decoder_) {
        if (auto ok = decoder_->reset(layout, *mapping); !ok) return fail(ok.error().to_string());
    } else {
        auto decoder = formats::SpriteDecoder::create(layout, *mapping);
        if (!decoder) return fail(decoder.error().to_string());
        decoder_.emplace(std::move(*decoder));
    }
    // Both branches set the same marks: nonzero indices with no global colour. The transforms keep
    // the table for a sidecar instead of rebuilding it for each sprite.
    if (transforms)
        unresolved_ = transforms->unresolved(sidecar);
    else
        for (std::size_t v = 0; v < 256; ++v) unresolved_[v] = v != 0 && !sidecar.globals[v];
    // The decoder writes a frame's device indices through the mapping, so
    // they are 0 or slots of it: only a mapping that reaches an unresolved
    // slot has frames to search for one.
    reaches_unresolved_ =
        transforms ? transforms->reaches_unresolved(sidecar, *mapping) : uses_any(*mapping, unresolved_);
    return {};
}

// Needs a successful open and a k below the number of selections; neither is tested. An empty
// frame is refused by the row check, so callers skip those. The rows returned are a view, not a
// copy, and packed_palette_frames uses them up before its next read.
std::expected<DeviceRows, std::string> PackedFrameReader::read(std::size_t k, bool check_unresolved) {
    // The selection opening made at the frame's phase.
    const formats::FrameSelection& s = selections_[k];
    const auto frame = formats::sprite_frame::decode_selected(*decoder_, s);
    if (!frame) return fail(frame.error().to_string());
    const std::size_t width = static_cast<std::size_t>(s.width);
    const std::size_t height = static_cast<std::size_t>(s.height);
    // Comes before the search below, which cuts a subspan out of each row and needs the extent to
    // be proven.
    if (auto ok = check_device_rows(frame->pixels, frame->stride, width, height); !ok)
        return std::unexpected(ok.error());
    // Searches only the visible width of each row, so padding bytes cannot fail a frame. A caller
    // that passes false has to look for unresolved indices itself.
    if (check_unresolved && reaches_unresolved_)
        for (std::size_t y = 0; y < height; ++y)
            if (uses_any(frame->pixels.subspan(y * frame->stride, width), unresolved_))
                return fail(kUnresolvedDeviceText);
    // The indexed pixels' own checks; the colours hold only the binary
    // alpha they ask for.
    if (width * height > pixel_budget_) return fail("Palette group pixels exceed the bounded sidecar cache.");
    return DeviceRows{frame->pixels.data(), frame->stride};
}

// Looks for an earlier transform with the same sidecar address, group and palette bytes, and
// computes one only when there is none. As sidecars are told apart by address, one must stay in
// place and unchanged while these transforms serve it. Failures are not kept, so a repeated bad
// request is worked out again.
std::expected<std::span<const std::uint8_t>, std::string> PaletteTransforms::kept_slots(
    const PaletteSidecar& sidecar, std::uint32_t group, std::span<const std::uint8_t> palette) {
    for (const Done& d : done_)
        if (d.sidecar == &sidecar && d.group == group && std::ranges::equal(d.palette, palette)) return d.slots;
    auto slots = environment::apply_palette_transform(sidecar, group, palette);
    if (!slots) return std::unexpected(std::move(slots.error()));
    // The last field is the answer for reaches_unresolved, left empty until someone asks.
    done_.push_back({&sidecar, group, {palette.begin(), palette.end()}, std::move(*slots), std::nullopt});
    return done_.back().slots;
}

// Prepares the number table and the unresolved marks for one sidecar. Repeated calls with the same
// one return at once; alternating between two rebuilds both tables at each change.
void PaletteTransforms::index(const PaletteSidecar& sidecar) {
    if (indexed_ == &sidecar) return;
    by_number_.clear();
    by_number_.reserve(sidecar.sprites.size());
    // Packs the sprite number above its list position: number 5 at position 3 becomes 5 * 2^32 +
    // 3. Sorting these orders by number first, then by position.
    for (std::size_t k = 0; k < sidecar.sprites.size(); ++k)
        by_number_.push_back(std::uint64_t{sidecar.sprites[k].number} << 32 | k);
    // Equal numbers stay in list order, so the first of them is the one a
    // walk of the list meets first.
    std::ranges::sort(by_number_);
    unresolved_.fill(0);
    for (std::size_t v = 1; v < 256; ++v) unresolved_[v] = !sidecar.globals[v];
    indexed_ = &sidecar;
}

// Finds a sprite's group by binary search, or nothing when the number is not listed.
std::optional<std::uint8_t> PaletteTransforms::native_group(const PaletteSidecar& sidecar, std::uint32_t number) {
    index(sidecar);
    // A search key with a zero low half comes before or at the first entry of that number, so
    // duplicates resolve to the earliest in the list.
    const auto found = std::ranges::lower_bound(by_number_, std::uint64_t{number} << 32);
    if (found == by_number_.end() || *found >> 32 != number) return std::nullopt;
    // The low half of the entry is the position in the sidecar's own list.
    return sidecar.sprites[*found & 0xFFFF'FFFF].native_group;
}

// The reference is to a member that the next call for another sidecar overwrites; load copies the
// table for that reason.
const std::array<std::uint8_t, 256>& PaletteTransforms::unresolved(const PaletteSidecar& sidecar) {
    index(sidecar);
    return unresolved_;
}

// Recognises kept slots by their address and length, not by their content, so only a span that
// came from kept_slots gets the remembered answer. Any other span is scanned afresh.
bool PaletteTransforms::reaches_unresolved(const PaletteSidecar& sidecar, std::span<const std::uint8_t> kept) {
    for (Done& d : done_)
        if (d.sidecar == &sidecar && d.slots.data() == kept.data() && d.slots.size() == kept.size()) {
            // The scan runs once for a kept mapping, however many sprites share it.
            if (!d.reaches) d.reaches = uses_any(d.slots, unresolved(sidecar));
            return *d.reaches;
        }
    return uses_any(kept, unresolved(sidecar));
}

// Tabulates class and colour for each device index. Index 0 and indices without a global colour
// still get their class, but keep the default colour and alpha.
std::array<environment::PaletteEntry, 256> device_palette_entries(const PaletteSidecar& sidecar) {
    std::array<environment::PaletteEntry, 256> out{};
    for (std::size_t v = 0; v < 256; ++v) {
        out[v].palette_class = kClassOf[v];
        if (v != 0 && sidecar.globals[v]) {
            const Rgb c = *sidecar.globals[v];
            out[v].red = c.red, out[v].green = c.green, out[v].blue = c.blue, out[v].alpha = 255;
        }
    }
    return out;
}

}  // namespace kx::client::hotseat_match::presentation
