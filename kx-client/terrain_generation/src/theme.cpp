// Theme archive loading: members, object index and settings, images into the
// shared palette, mirrored twins, and the final checks.
#include "kx/client/terrain_generation/theme.hpp"

#include <limits>

#include <kx/assets/path.hpp>
#include <kx/base/expected.hpp>
#include <kx/base/utf8.hpp>
#include <kx/render/indexed.hpp>
#include <kx/terrain/job.hpp>

namespace kx::client::terrain_generation {
namespace {

// Tests the six ASCII whitespace bytes directly, so the result does not depend on the locale.
bool is_space(std::uint8_t b) { return b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == ' '; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Reads and bounds the archive; the directory is parsed by the caller so that
// it can borrow from the returned bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_archive(const assets::AssetSource& source,
                                                                                 std::string_view theme_directory) {
    // The path is built and checked first, so a bad theme directory is refused without reading
    // from the source.
    auto path = theme::archive_path(theme_directory);
    if (!path) return fail(path.error());
    auto read = source.read(*path);
    if (!read) return fail(assets::to_string(read.error()));
    if (read->bytes.size() > kThemeArchiveMaxBytes) return fail("Terrain theme archive exceeds 16 MiB.");
    return std::move(read->bytes);
}

// Draws the image back into itself mirrored left to right.
[[nodiscard]] std::expected<void, std::string> mirror(terrain::IndexedPlane& plane) {
    // The draw reads from this copy because the target writes into the plane's own pixels; reading
    // and writing one buffer would pick up pixels already mirrored.
    const std::vector<std::uint8_t> copy = plane.pixels;
    // The draw skips zero pixels, so old values must be cleared first. A row 5 0 0 should become 0
    // 0 5, but without the clearing its first 5 would remain and give 5 0 5.
    std::fill(plane.pixels.begin(), plane.pixels.end(), 0);
    const auto drawing_error = [](const render::IndexedRenderError& e) {
        return fail("invalid or unsupported indexed drawing request: " + render::to_string(e));
    };
    auto source = render::IndexedSource::create(copy, plane.width, plane.height, plane.width);
    if (!source) return drawing_error(source.error());
    auto target = render::IndexedTarget::create(plane.pixels, plane.width, plane.height, plane.width,
                                                {0, 0, plane.width, plane.height});
    if (!target) return drawing_error(target.error());
    auto drawn =
        render::indexed::draw_indexed_zero_skip(*target, *source, {0, 0, plane.width, plane.height, 0, 0, true});
    if (!drawn) return drawing_error(drawn.error());
    return {};
}

}  // namespace

namespace theme {

// Finds a member by name, ignoring ASCII case, and returns the first match. The payload is a view,
// so the archive bytes behind the directory must stay alive while it is used.
[[nodiscard]] std::expected<formats::Bytes, std::string> entry(const formats::Directory& directory,
                                                               std::string_view name) {
    const std::uint32_t hash = formats::archive_name_hash(name);
    for (const formats::ArchiveEntry& e : directory.entries()) {
        // The hash and length rule out most entries cheaply; the full comparison is still needed,
        // because different names can share a hash.
        if (e.bucket != hash || e.name.size() != name.size()) continue;
        if (std::equal(e.name.begin(), e.name.end(), name.begin(), [](char a, char b) { return fold(a) == fold(b); }))
            return e.payload;
    }
    return fail(fmt::format("Terrain theme is missing {}.", name));
}

// Reads six signed decimals and stops after the sixth, so later text is ignored. Whitespace
// between them is optional where a sign separates the numbers: "1-2" reads as 1 and -2.
[[nodiscard]] std::expected<std::array<std::int32_t, 6>, std::string> object_words(formats::Bytes bytes) {
    if (bytes.size() > kObjectSettingsMaxBytes) return fail("Terrain object settings exceed 256 bytes.");
    std::array<std::int32_t, 6> words{};
    std::size_t pos = 0;
    for (std::int32_t& word : words) {
        while (pos < bytes.size() && is_space(bytes[pos])) ++pos;
        bool negative = false;
        if (pos < bytes.size() && (bytes[pos] == '+' || bytes[pos] == '-')) negative = bytes[pos++] == '-';
        const std::size_t digits = pos;
        std::uint64_t magnitude = 0;
        bool too_big = false;
        while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
            magnitude = magnitude * 10 + (bytes[pos++] - '0');
            // Once past the limit, the magnitude is pinned just above it, so the next
            // multiplication stays small and a long run of digits cannot wrap the 64-bit value.
            // too_big stays set for the rest of the number.
            if (magnitude > 2'147'483'648ull) too_big = true, magnitude = 2'147'483'649ull;
        }
        // Catches a lone sign, a letter and input that ends early, since none of them advances
        // past a digit.
        if (pos == digits) return fail("Terrain object needs six signed decimal settings.");
        // The negative side reaches one further: -2147483648 is accepted and 2147483648 is
        // refused.
        if (too_big || magnitude > (negative ? 2'147'483'648ull : 2'147'483'647ull))
            return fail("Terrain object has an invalid signed setting.");
        // Negated in 64 bits, because a magnitude of 2147483648 has no positive 32-bit form.
        word = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                                  : static_cast<std::int64_t>(magnitude));
    }
    // load_theme uses the first word as the weight and the last as the side. The range check here
    // is what lets it narrow the side to eight bits without loss.
    if (words[0] < 0 || words[5] < 0 || words[5] > 3)
        return fail("Terrain object settings are outside the supported profile.");
    return words;
}

// Collects names separated by whitespace up to a lone "!". Duplicates are kept and the order is
// preserved, which sets the order of the theme's objects.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> object_index(formats::Bytes bytes) {
    if (bytes.size() > kObjectIndexMaxBytes) return fail("Terrain object index exceeds 4096 bytes.");
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (true) {
        while (pos < bytes.size() && is_space(bytes[pos])) ++pos;
        if (pos == bytes.size()) break;
        const std::size_t start = pos;
        while (pos < bytes.size() && !is_space(bytes[pos])) ++pos;
        const std::string token(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                bytes.begin() + static_cast<std::ptrdiff_t>(pos));
        // Tested before the count limit, so a full list may still be followed by its terminator.
        // Text after it is not read, and a token such as "!tree" is an ordinary name.
        if (token == "!") return names;
        if (token.size() > kObjectNameMaxBytes || names.size() >= kObjectIndexMaxNames)
            return fail("Terrain object index exceeds the supported name/count bounds.");
        if (!base::utf8_valid(token)) return fail("Terrain object index has an unsupported name.");
        if (auto parsed = assets::AssetPath::parse(token); !parsed) return fail(assets::to_string(parsed.error()));
        names.push_back(token);
    }
    // A list that runs to the end of the bytes without "!" is accepted only when it holds exactly
    // the maximum number of names.
    if (names.size() != kObjectIndexMaxNames) return fail("Terrain object index is missing its terminator.");
    return names;
}

// Parses the directory only to validate it and then builds the result from the caller's own
// spelling. "Data/Level/Forest/" gives "Data/Level/Forest/Level.dir", with the trailing slash
// trimmed so that it is not doubled.
[[nodiscard]] std::expected<std::string, std::string> archive_path(std::string_view theme_directory) {
    if (auto parsed = assets::AssetPath::parse(theme_directory); !parsed)
        return fail(assets::to_string(parsed.error()));
    std::string_view trimmed = theme_directory;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    return fmt::format("{}/Level.dir", trimmed);
}

}  // namespace theme

// Decodes one member into slots of the shared palette and adds its pixels to decoded_total. Both
// carry over between calls, so a caller must pass the same pair for the images of one theme.
[[nodiscard]] std::expected<terrain::IndexedPlane, std::string> decode_theme_image(formats::Bytes member,
                                                                                   LandgenPalette& palette,
                                                                                   std::uint64_t& decoded_total,
                                                                                   const std::atomic<bool>* cancel) {
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    auto record = formats::ImageRecord::parse(member);
    if (!record) return fail(record.error().to_string());
    const std::uint64_t pixels = std::uint64_t{record->width} * record->height;
    if (!record->eight_bit || pixels > terrain::kThemeImageMaxPixels)
        return fail("Terrain theme requires bounded indexed images.");
    // Compares against the remaining room instead of adding first, since the sum itself could
    // wrap.
    if (decoded_total > std::numeric_limits<std::uint64_t>::max() - pixels) return fail("Terrain theme size overflow.");
    decoded_total += pixels;
    // The budget is charged before decoding, so an image that would exceed it is refused before
    // its slots are built.
    if (decoded_total > kThemeDecodedMaxPixels) return fail("Decoded terrain theme exceeds 16 MiB.");
    auto slots = palette.decode(*record);
    if (!slots) return fail(slots.error());
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    // An empty image passes the size limits above with zero pixels and is refused here, as is a
    // slot count that would not fill the plane.
    if (record->width == 0 || record->height == 0 || slots->size() != pixels)
        return fail(terrain::terrain_error_text(terrain::TerrainError::InvalidImage));
    return terrain::IndexedPlane{std::move(*slots), record->width, record->height};
}

// Loads the six fixed images, then the objects named by the index, and validates the assembled
// theme last. The first failure ends the load, so the caller gets a complete theme or an error
// text.
[[nodiscard]] std::expected<LoadedTheme, std::string> load_theme(const assets::AssetSource& source,
                                                                 std::string_view theme_directory,
                                                                 const std::atomic<bool>* cancel) {
    LoadedTheme loaded;
    auto archive = read_archive(source, theme_directory);
    if (!archive) return fail(archive.error());
    loaded.archive = std::move(*archive);
    // The directory borrows from loaded.archive, so the bytes are moved to their final place
    // before parsing and must not change while members are still being looked up.
    auto directory = formats::Directory::parse(loaded.archive);
    if (!directory) return fail(formats::to_string(directory.error()));

    // The palette and total live outside the lambda so that the images share one set of colours
    // and one pixel budget.
    LandgenPalette palette;
    std::uint64_t total = 0;
    const auto image = [&](std::string_view name) -> std::expected<terrain::IndexedPlane, std::string> {
        auto member = theme::entry(*directory, name);
        if (!member) return fail(member.error());
        return decode_theme_image(*member, palette, total, cancel);
    };
    terrain::Theme& t = loaded.theme;
    // Paired by position with the names below; a change to one array needs the same change in the
    // other.
    terrain::IndexedPlane* fixed[] = {&t.land_texture, &t.soil, &t.grass, &t.bridge_left, &t.bridge, &t.bridge_right};
    const char* names[] = {"text.img", "soil.img", "grass.img", "bridge-l.img", "bridge.img", "bridge-r.img"};
    for (std::size_t i = 0; i < 6; ++i) {
        auto plane = image(names[i]);
        if (!plane) return fail(plane.error());
        *fixed[i] = std::move(*plane);
    }

    auto index_member = theme::entry(*directory, "index.txt");
    if (!index_member) return fail(index_member.error());
    auto index = theme::object_index(*index_member);
    if (!index) return fail(index.error());
    for (const std::string& name : *index) {
        // Adds the plain object and then its mirrored twin, side by side. The image is decoded
        // again for the twin, so a 100 × 50 object uses 10,000 pixels of the budget.
        for (bool mirrored : {false, true}) {
            auto settings_member = theme::entry(*directory, name + ".inf");
            if (!settings_member) return fail(settings_member.error());
            auto words = theme::object_words(*settings_member);
            if (!words) return fail(words.error());
            auto plane = image(name + ".img");
            if (!plane) return fail(plane.error());
            terrain::Object object;
            object.image = std::move(*plane);
            object.weight = (*words)[0];
            object.overwrite = (*words)[1];
            object.material = (*words)[2] != 0;
            object.collision = (*words)[3] != 0;
            object.reserve_cells = (*words)[4] != 0;
            object.side = static_cast<std::uint8_t>((*words)[5]);
            if (mirrored) {
                if (auto m = mirror(object.image); !m) return fail(m.error());
                // Flipping the lowest bit swaps side 0 with 1, as the mirrored image now faces the
                // other way. Sides above kSideRight keep their value.
                if (object.side <= terrain::kSideRight) object.side ^= 1;
            }
            t.objects.push_back(std::move(object));
        }
    }

    // Read after the last image, since decoding may still change the palette until then.
    auto colors = palette.colors();
    if (!colors) return fail(colors.error());
    loaded.colors = *colors;
    if (auto v = t.validate(); !v) return fail(terrain::terrain_error_text(v.error()));
    return loaded;
}

// Hashes the raw archive bytes, but only after the whole theme has loaded, so an unusable archive
// gets no identity. The null flag means that this load cannot be cancelled.
[[nodiscard]] std::expected<base::Sha256Digest, std::string> theme_identity(const assets::AssetSource& source,
                                                                            std::string_view theme_directory) {
    auto loaded = load_theme(source, theme_directory, nullptr);
    if (!loaded) return fail(loaded.error());
    return base::Sha256::digest(loaded->archive);
}

// Reads just the land texture, without the index or the objects, so it can succeed for a theme
// that load_theme would refuse.
[[nodiscard]] std::expected<indexed_preview::IndexedPreview, std::string> theme_land_texture(
    const assets::AssetSource& source, std::string_view theme_directory) {
    // Held until the function returns, because the directory and the member are views into these
    // bytes.
    auto archive = read_archive(source, theme_directory);
    if (!archive) return fail(archive.error());
    auto directory = formats::Directory::parse(*archive);
    if (!directory) return fail(formats::to_string(directory.error()));
    auto member = theme::entry(*directory, "text.img");
    if (!member) return fail(member.error());
    auto record = formats::ImageRecord::parse(*member);
    if (!record) return fail(record.error().to_string());
    if (record->width != 256 || record->height != 256) return fail("Terrain theme land texture must be 256 × 256.");
    auto preview = indexed_preview::decode_indexed_preview(*record);
    if (!preview) return fail(preview.error().to_string());
    return std::move(*preview);
}

}  // namespace kx::client::terrain_generation
