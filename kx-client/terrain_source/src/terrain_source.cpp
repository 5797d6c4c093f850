// Parsing an LND landscape into the match terrain, resolving its theme's
// archive directories, and the placement keys.
#include "kx/client/terrain_source/terrain_source.hpp"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::terrain_source {
namespace {

using Kind = TerrainSourceError::Kind;

// Leaves the payload at its defaults; the caller then fills the fields that to_string reads for
// this kind.
TerrainSourceError error_of(Kind kind) {
    TerrainSourceError e;
    e.kind = kind;
    return e;
}
// For the two refusals that parse decides itself, size and trailing bytes. An error from the
// record parser is copied whole instead.
TerrainSourceError landscape_error(formats::LandscapeError::Kind kind, std::size_t value) {
    TerrainSourceError e = error_of(Kind::Landscape);
    e.landscape.kind = kind;
    e.landscape.value = value;
    return e;
}
TerrainSourceError directory_error(Kind kind, std::uint8_t archive, std::optional<assets::AssetError> asset = {}) {
    TerrainSourceError e = error_of(kind);
    e.archive = archive;
    e.asset = std::move(asset);
    return e;
}

std::string pair_text(std::uint32_t w, std::uint32_t h) { return fmt::format("({}, {})", w, h); }

// Folds A to Z alone, so the result does not depend on the locale. The sizes are compared first
// because std::equal is given no end for `b` and would read past a shorter one.
bool ascii_equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

// The separator is required: "C:art" is no drive path here and goes to the asset path parser as it
// stands. The size test must come first, since it guards the three indexes.
bool drive_prefix(std::string_view t) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return t.size() >= 3 && letter(t[0]) && t[1] == ':' && (t[2] == '\\' || t[2] == '/');
}

// A stored theme directory as an asset path: a relative path as it stands, a
// legacy drive path by its data/level or data/water tail.
[[nodiscard]] std::expected<assets::AssetPath, TerrainSourceError> resolve_archive_directory(formats::Bytes stored,
                                                                                             std::uint8_t archive) {
    // Fails on a byte without a Windows-1252 character, such as 0x81.
    const auto text = formats::decode_windows1252(stored);
    if (!text) return std::unexpected(directory_error(Kind::DirectoryEncoding, archive));
    if (!drive_prefix(*text)) {
        auto path = assets::AssetPath::parse(*text);
        if (!path) return std::unexpected(directory_error(Kind::DirectoryUnresolvable, archive, path.error()));
        return *path;
    }
    // Drops the three characters of "D:\" and parses all the rest, not just the tail kept later,
    // so a bad component is refused before the namespace is looked at. Parsing also turns
    // backslashes into the '/' that the loop below searches for.
    const auto full = assets::AssetPath::parse(std::string_view(*text).substr(3));
    if (!full) return std::unexpected(directory_error(Kind::DirectoryUnresolvable, archive, full.error()));
    const std::string_view t = full->text();
    // Filled from the end of the path: "GAMES/Data/Level/Art" gives "Art", "Level", "Data", and
    // "GAMES" is never reached.
    std::array<std::string_view, 3> last{};  // last component first
    std::size_t end = t.size();
    std::size_t found = 0;
    for (; found < 3; ++found) {
        // Searching from end - 1 steps over the slash that closed the previous round.
        const std::size_t slash = t.rfind('/', end == 0 ? std::string_view::npos : end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        last[found] = t.substr(start, end - start);
        if (slash == std::string_view::npos) {
            // The path's first component has no slash before it but still counts. "C:\level\art"
            // leaves the loop with 2 found and is refused below.
            ++found;
            break;
        }
        end = slash;
    }
    const std::string_view kind = archive == 0 ? "level" : "water";
    // The parent must match the archive asked for: a level directory under data/water is refused,
    // and so is a water directory under data/level. Case is ignored, so DATA/WATER passes.
    if (found < 3 || last[0].empty() || !ascii_equal_folded(last[1], kind) || !ascii_equal_folded(last[2], "data"))
        return std::unexpected(directory_error(Kind::LegacyNamespace, archive));
    // 11 is the length of "data/level/" and equally of "data/water/", so both kinds must keep five
    // letters. For "GAMES/Data/Level/Art" the cut is at 20 - 3 - 11 = 6, which leaves
    // "Data/Level/Art" with its stored case.
    const std::string_view tail = t.substr(t.size() - last[0].size() - 11);
    auto path = assets::AssetPath::parse(tail);
    if (!path) return std::unexpected(directory_error(Kind::DirectoryUnresolvable, archive, path.error()));
    return *path;
}

[[nodiscard]] std::expected<assets::AssetPath, TerrainSourceError> archive_path(formats::Bytes stored,
                                                                                std::uint8_t archive) {
    const auto directory = resolve_archive_directory(stored, archive);
    if (!directory) return std::unexpected(directory.error());
    const std::string_view file = archive == 0 ? "Level.dir" : "Water.dir";
    std::string joined;
    try {
        // The join adds one slash, so this is more than enough and the appends below do not
        // allocate. A failed allocation therefore surfaces here, where it becomes an error value
        // instead of an exception.
        joined.reserve(directory->text().size() + file.size() + 10);
    } catch (const std::bad_alloc&) {
        TerrainSourceError e = error_of(Kind::AllocationFailed);
        e.count = directory->text().size() + file.size() + 10;
        return std::unexpected(e);
    }
    joined.append(directory->text()).append("/").append(file);
    // The joined text is checked again as a whole, because only the directory has been through the
    // parser so far.
    auto path = assets::AssetPath::parse(joined);
    if (!path) return std::unexpected(directory_error(Kind::DirectoryUnresolvable, archive, path.error()));
    return *path;
}

// Shared by the import in parse and by both views of OwnedTerrain, so that they agree on how the
// bits are stored. The clip covers the whole plane; the views then replace it with their own.
sim::MaskLayout layout_of(std::uint64_t stride, std::uint64_t length, std::uint16_t w, std::uint16_t h) {
    sim::MaskLayout layout;
    layout.clip = {0, 0, w, h};
    layout.stride = static_cast<std::size_t>(stride);
    layout.storage_length = static_cast<std::size_t>(length);
    layout.width = w;
    layout.height = h;
    return layout;
}

}  // namespace

std::string TerrainSourceError::to_string() const {
    switch (kind) {
        case Kind::Landscape:
        case Kind::LandscapeSecond: return fmt::format("Could not read terrain: {}", landscape.to_string());
        case Kind::OverlapNotMonochrome: return "Terrain overlap plane requires monochrome rows; found Indexed8.";
        case Kind::AxisTooLarge:
            return fmt::format("Terrain plane is {} × {}; each axis is limited to {}.", width, height,
                               kTerrainAxisLimit);
        case Kind::TooManyPixels:
            return fmt::format("Terrain plane has {} pixels; the limit is {}.", count, kTerrainPixelLimit);
        case Kind::PlaneHeaderMismatch:
            return fmt::format(
                "Terrain plane dimensions {} differ from header {}; this profile requires matching dimensions.",
                pair_text(width, height), pair_text(header_width, header_height));
        case Kind::RowsNotImportable: return fmt::format("Could not import terrain rows: {}", sim::to_string(mask));
        case Kind::RowsTooLarge:
            return fmt::format("Terrain rows need {} bytes; the limit is {}.", count, kTerrainRowBytesLimit);
        case Kind::AllocationFailed:
            return fmt::format("Could not reserve {} bytes for terrain. Close other resources and retry.", count);
        case Kind::StorageExceeded: return "Terrain dimensions exceed supported storage.";
        case Kind::DirectoryEncoding:
            return fmt::format("Terrain archive directory {} is outside the supported Windows-1252 profile.", archive);
        case Kind::LegacyNamespace:
            return fmt::format(
                "Legacy terrain directory {} does not end in its supported data/level or data/water namespace.",
                archive);
        case Kind::DirectoryUnresolvable:
            return fmt::format("Could not resolve terrain archive directory {}: {}", archive,
                               asset ? assets::to_string(*asset) : std::string());
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new kind without a text.
    KX_UNREACHABLE("every terrain source error has a text");
}

// The order of the checks decides which error a landscape with several faults reports, and the
// tests pin it. The mask is allocated only once its dimensions have been bounded and matched with
// the header.
std::expected<TerrainSource, TerrainSourceError> TerrainSource::parse(std::span<const std::uint8_t> bytes) {
    using LK = formats::LandscapeError::Kind;
    if (bytes.size() > formats::kLandscapeRecordMaxBytes)
        return std::unexpected(landscape_error(LK::RecordTooLarge, bytes.size()));
    auto parsed = formats::LandscapeRecord::parse_prefix(bytes);
    if (!parsed) {
        TerrainSourceError e = error_of(Kind::Landscape);
        e.landscape = parsed.error();
        return std::unexpected(e);
    }
    // Bound by reference: `plane` below points into this record, and the record itself is moved
    // into the source at the end.
    auto& [record, rest] = *parsed;
    // The parser stops at the end of the record and hands back what follows; a whole file must
    // leave nothing.
    if (!rest.empty()) return std::unexpected(landscape_error(LK::TrailingBytes, rest.size()));

    const formats::ImageRecord& plane = record.images[1];
    if (plane.eight_bit) return std::unexpected(error_of(Kind::OverlapNotMonochrome));
    const std::uint16_t w = plane.width;
    const std::uint16_t h = plane.height;
    if (w > kTerrainAxisLimit || h > kTerrainAxisLimit) {
        TerrainSourceError e = error_of(Kind::AxisTooLarge);
        e.width = w, e.height = h;
        return std::unexpected(e);
    }
    // Two axes within their limit can still be too much together: 4096 × 1024 is exactly the limit
    // of 4194304, while 4096 × 1025 gives 4198400 and is refused.
    const std::uint64_t pixels = std::uint64_t{w} * h;
    if (pixels > kTerrainPixelLimit) {
        TerrainSourceError e = error_of(Kind::TooManyPixels);
        e.count = pixels;
        return std::unexpected(e);
    }
    if (w != record.width || h != record.height) {
        TerrainSourceError e = error_of(Kind::PlaneHeaderMismatch);
        e.width = w, e.height = h, e.header_width = record.width, e.header_height = record.height;
        return std::unexpected(e);
    }
    // Gets here only when the header has the same zero; otherwise the mismatch above is reported.
    if (w == 0 || h == 0) {
        TerrainSourceError e = error_of(Kind::RowsNotImportable);
        e.mask = sim::MaskError{sim::MaskError::Kind::EmptyDimensions};
        return std::unexpected(e);
    }
    // Rounds the bits up to whole bytes, then the bytes up to a multiple of four. A width of 1920
    // gives 240 and stays 240; a width of 37 gives 5 and becomes 8.
    const std::uint64_t stride = ((w + 7u) / 8u + 3u) / 4u * 4u;
    const std::uint64_t length = stride * h;
    if (length > kTerrainRowBytesLimit) {
        TerrainSourceError e = error_of(Kind::RowsTooLarge);
        e.count = length;
        return std::unexpected(e);
    }
    std::vector<std::uint8_t> mask;
    try {
        mask.assign(static_cast<std::size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        TerrainSourceError e = error_of(Kind::AllocationFailed);
        e.count = length;
        return std::unexpected(e);
    }
    // Writes through a view into `mask`, which must already have its full length. On failure the
    // vector is simply dropped.
    const auto imported = sim::MonoMaskMut::import_packed_rows(layout_of(stride, length, w, h), mask, plane.pixels);
    if (!imported) {
        TerrainSourceError e = error_of(Kind::RowsNotImportable);
        e.mask = imported.error();
        return std::unexpected(e);
    }
    // The record may be moved only now, since `plane` refers into it until the import is done.
    return TerrainSource(std::move(mask), stride, w, h, std::move(record));
}

// Resolved on request and not by parse, so a landscape with unusable theme directories still
// parses. The level directory goes first, and a bad water directory is reported only when the
// level one resolves.
std::expected<std::pair<assets::AssetPath, assets::AssetPath>, TerrainSourceError> TerrainSource::archive_paths()
    const {
    auto level = archive_path(record_.name0, 0);
    if (!level) return std::unexpected(level.error());
    auto water = archive_path(record_.name1, 1);
    if (!water) return std::unexpected(water.error());
    return std::pair{std::move(*level), std::move(*water)};
}

// Walks placements0 and then placements1, searching the keys taken so far for each entry. Zero is
// a valid key, from the entry (0, 0), so `count` alone tells which slots are in use.
PlacementKeys TerrainSource::placement_keys() const {
    PlacementKeys out;
    for (const formats::PlacementList* list : {&record_.placements0, &record_.placements1})
        for (std::size_t i = 0; i < list->count; ++i) {
            const auto [x, y] = list->at(i);
            const std::uint32_t key = (x << 16) + y;  // wraps as 32-bit arithmetic
            const auto used = std::span(out.keys).first(static_cast<std::size_t>(out.count));
            // With 64 keys taken, further entries are dropped without an error. This test also
            // keeps the write below inside the array.
            if (out.count == PlacementKeys::kCapacity || std::ranges::find(used, key) != used.end()) continue;
            out.keys[out.count++] = key;
        }
    return out;
}

// Reads the placements from the record, so the file bytes must still be alive during this call;
// the result no longer needs them. The source is left without its mask.
OwnedTerrain TerrainSource::into_owned() && {
    OwnedTerrain t;
    t.placement_keys = placement_keys();
    // Must be read before the move, which empties the vector.
    t.byte_length = mask_.size();
    t.mask_bits = std::move(mask_);
    t.clip = clip();
    t.row_stride = row_stride_;
    t.width = width_;
    t.height = height_;
    t.roof = record_.border_word;
    return t;
}

sim::MonoMask OwnedTerrain::mask() const {
    sim::MaskLayout layout = layout_of(row_stride, byte_length, width, height);
    layout.clip = clip;
    return sim::MonoMask{mask_bits, layout};
}

// Writes through the view land in mask_bits, so the view must not outlive the terrain or a change
// of that vector's size.
sim::MonoMaskMut OwnedTerrain::mask_mut() {
    sim::MaskLayout layout = layout_of(row_stride, byte_length, width, height);
    layout.clip = clip;
    return sim::MonoMaskMut{mask_bits, layout};
}

// The third flag is the top side, and any nonzero roof sets it. For 1920 × 696 all sides give the
// interior (8, 8, 1912, 688), and a roof alone gives (0, 8, 1920, 696). The `clip` field keeps its
// value, so callers must use the returned rectangle.
sim::ClipRect OwnedTerrain::prepare_borders(bool all_sides) {
    if (all_sides) return sim::apply_borders(mask_mut(), true, true, true, true);
    return sim::apply_borders(mask_mut(), false, false, roof != 0, false);
}

// Runs the full parse, mask import included, and drops the result. The archive directories are not
// resolved, so a file can pass here and still fail in archive_paths.
std::optional<std::string> check_landscape_file(std::span<const std::uint8_t> bytes) {
    const auto source = TerrainSource::parse(bytes);
    if (!source) return source.error().to_string();
    return std::nullopt;
}

}  // namespace kx::client::terrain_source
