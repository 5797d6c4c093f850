// LND files as match terrains: the collision mask and the archive paths.
#include "kx/client/terrain_source/terrain_source.hpp"

#include <new>

#include <kx/formats/legacy_text.hpp>
#include <kx/sim/mono_mask.hpp>
#include <kx/sim/rule_errors.hpp>

namespace kx::client::terrain_source {
namespace {

using Kind = TerrainSourceError::Kind;

// The meaning of a to d depends on the kind: to_string reads them as sizes, limits or a directory
// index, so the argument order here must match the message there.
std::unexpected<TerrainSourceError> fail(Kind kind, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
                                         std::uint64_t d = 0, std::string inner = {}) {
    TerrainSourceError e;
    e.kind = kind;
    e.a = a, e.b = b, e.c = c, e.d = d;
    e.inner = std::move(inner);
    return std::unexpected(std::move(e));
}

// Keeps the asset error itself rather than its text; to_string formats it together with the index.
std::unexpected<TerrainSourceError> unresolvable(std::uint64_t index, assets::AssetError error) {
    TerrainSourceError e;
    e.kind = Kind::DirectoryUnresolvable;
    e.a = index;
    e.asset = std::move(error);
    return std::unexpected(std::move(e));
}

// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
bool ascii_equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Turns a stored directory into an archive path. A path with a drive letter is cut down to its
// last three parts, data/level/x or data/water/x, since the rest belongs to another machine's
// layout; other paths are kept whole. Index 0 stands for the level directory and 1 for the water
// directory, both here and in the error messages.
std::expected<assets::AssetPath, TerrainSourceError> resolve_archive(formats::Bytes stored, std::uint64_t index,
                                                                     std::string_view file_name) {
    auto text = formats::decode_windows1252(stored);
    if (!text) return fail(Kind::DirectoryEncoding, index);
    std::string directory = *text;
    // Needs a letter, a colon and a slash: "C:\Data" counts as a drive path, while "C:Data" takes
    // the other branch and is parsed as it stands.
    const bool drive = directory.size() >= 3 &&
                       ((directory[0] >= 'A' && directory[0] <= 'Z') || (directory[0] >= 'a' && directory[0] <= 'z')) &&
                       directory[1] == ':' && (directory[2] == '\\' || directory[2] == '/');
    if (drive) {
        auto parsed = assets::AssetPath::parse(std::string_view(directory).substr(3));
        if (!parsed) return unresolvable(index, parsed.error());
        const std::string& p = parsed->text();
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        // The parts are views into the text held by parsed, so parsed must outlive them. The piece
        // after the last slash is pushed before the loop ends, so a text without slashes gives one
        // part.
        while (true) {
            const std::size_t slash = p.find('/', start);
            parts.push_back(std::string_view(p).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        const std::string_view expected = index == 0 ? "level" : "water";
        if (parts.size() < 3 || parts.back().empty() || !ascii_equal_folded(parts[parts.size() - 2], expected) ||
            !ascii_equal_folded(parts[parts.size() - 3], "data"))
            return fail(Kind::LegacyNamespace, index);
        // The 11 covers "data/level/" or "data/water/", which are equally long. For
        // "Games/Data/Level/Forest" the tail is 6 + 11 = 17, which leaves "Data/Level/Forest" in
        // its stored letter case. The checks above guarantee that the text is at least this long.
        const std::size_t tail = parts.back().size() + 11;
        auto reparsed = assets::AssetPath::parse(std::string_view(p).substr(p.size() - tail));
        if (!reparsed) return unresolvable(index, reparsed.error());
        directory = reparsed->text();
    } else {
        auto parsed = assets::AssetPath::parse(directory);
        if (!parsed) return unresolvable(index, parsed.error());
        directory = parsed->text();
    }
    auto archive = assets::AssetPath::parse(directory + "/" + std::string(file_name));
    if (!archive) return unresolvable(index, archive.error());
    return *archive;
}

}  // namespace

std::string TerrainSourceError::to_string() const {
    switch (kind) {
        case Kind::Record: return "Could not read terrain: " + inner;
        case Kind::OverlapNotMono:
            return "Terrain overlap plane requires monochrome rows; found Indexed8.";
        case Kind::AxisTooLarge:
            return fmt::format("Terrain plane is {} × {}; each axis is limited to {}.", a, b, kPlaneMaxSide);
        case Kind::TooManyPixels: return fmt::format("Terrain plane has {} pixels; the limit is {}.", a, kPlaneMaxPixels);
        case Kind::DimensionsDiffer:
            return fmt::format(
                "Terrain plane dimensions ({}, {}) differ from header ({}, {}); this profile requires matching "
                "dimensions.",
                a, b, c, d);
        case Kind::RowsNotImportable: return "Could not import terrain rows: " + inner;
        case Kind::RowsTooLarge: return fmt::format("Terrain rows need {} bytes; the limit is {}.", a, kRowsMaxBytes);
        case Kind::AllocationFailed:
            return fmt::format("Could not reserve {} bytes for terrain. Close other resources and retry.", a);
        case Kind::StorageExceeded: return "Terrain dimensions exceed supported storage.";
        case Kind::DirectoryEncoding:
            return fmt::format("Terrain archive directory {} is outside the supported Windows-1252 profile.", a);
        case Kind::LegacyNamespace:
            return fmt::format(
                "Legacy terrain directory {} does not end in its supported data/level or data/water namespace.", a);
        case Kind::DirectoryUnresolvable:
            return fmt::format("Could not resolve terrain archive directory {}: {}", a, assets::to_string(asset));
    }
    // Reached only when kind holds a value that no case names.
    return {};
}

// Checks the plane's format, limits and agreement with the header before reserving memory, so a
// refused record costs no mask storage. The order also decides which error is reported when
// several apply.
std::expected<TerrainSource, TerrainSourceError> TerrainSource::parse(formats::Bytes bytes) {
    if (bytes.size() > formats::kLandscapeRecordMaxBytes) {
        formats::LandscapeError e;
        e.kind = formats::LandscapeError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(Kind::Record, 0, 0, 0, 0, e.to_string());
    }
    auto record = formats::LandscapeRecord::parse(bytes);
    if (!record) return fail(Kind::Record, 0, 0, 0, 0, record.error().to_string());
    // The second image is the overlap plane, from which the collision mask is built.
    const formats::ImageRecord& plane = record->images[1];
    if (plane.eight_bit) return fail(Kind::OverlapNotMono);
    const std::uint32_t w = plane.width, h = plane.height;
    if (w > kPlaneMaxSide || h > kPlaneMaxSide) return fail(Kind::AxisTooLarge, w, h);
    // Widened before multiplying, because a 32-bit product could wrap and slip under the limit.
    if (std::uint64_t{w} * h > kPlaneMaxPixels) return fail(Kind::TooManyPixels, std::uint64_t{w} * h);
    if (w != record->width || h != record->height) return fail(Kind::DimensionsDiffer, w, h, record->width, record->height);
    // The header already matches the plane here, so it has a zero side as well. The text is that
    // of the mask's own error for empty dimensions.
    if (w == 0 || h == 0)
        return fail(Kind::RowsNotImportable, 0, 0, 0, 0, sim::to_string(sim::MaskError{sim::MaskError::Kind::EmptyDimensions}));
    // Rounds the row up to whole bytes, then to a multiple of four. A width of 13 takes 2 bytes
    // and gets a stride of 4; 1920 takes 240 and stays at 240.
    const std::uint64_t stride = ((std::uint64_t{w} + 7) / 8 + 3) / 4 * 4;
    if (stride * h > kRowsMaxBytes) return fail(Kind::RowsTooLarge, stride * h);
    TerrainSource source;
    // Running out of memory becomes an ordinary error that carries the byte count, instead of an
    // exception leaving the parser.
    try {
        source.mask_.assign(stride * h, 0);
    } catch (const std::bad_alloc&) {
        return fail(Kind::AllocationFailed, stride * h);
    }
    // The packed layout is only a starting point: stride and storage length are replaced by the
    // padded values, which must agree with the size of mask_.
    sim::MaskLayout layout = sim::MaskLayout::packed(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    layout.stride = stride;
    layout.storage_length = stride * h;
    auto imported = sim::MonoMaskMut::import_packed_rows(layout, source.mask_, plane.pixels);
    if (!imported) return fail(Kind::RowsNotImportable, 0, 0, 0, 0, sim::to_string(imported.error()));
    // Set after the import has succeeded; the earlier returns discard the local source, so a
    // half-filled one does not reach the caller.
    source.row_stride_ = stride;
    source.width_ = static_cast<std::uint16_t>(w);
    source.height_ = static_cast<std::uint16_t>(h);
    source.record_ = *record;
    return source;
}

// Resolves the level directory first, so its error is the one reported when both are bad.
std::expected<std::pair<assets::AssetPath, assets::AssetPath>, TerrainSourceError> TerrainSource::archive_paths() const {
    auto level = resolve_archive(record_.name0, 0, "Level.dir");
    if (!level) return std::unexpected(level.error());
    auto water = resolve_archive(record_.name1, 1, "Water.dir");
    if (!water) return std::unexpected(water.error());
    return std::pair{*level, *water};
}

}  // namespace kx::client::terrain_source
