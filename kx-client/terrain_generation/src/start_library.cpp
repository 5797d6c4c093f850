// The start-terrain library: catalogue resolution, settings, pictures and identity.
#include "kx/client/terrain_generation/start_library.hpp"

#include <algorithm>

#include <kx/assets/theme_catalog.hpp>
#include <kx/base/bytes.hpp>
#include <kx/base/expected.hpp>
#include <kx/formats/legacy_terrain.hpp>
#include <kx/terrain/job.hpp>

#include "kx/client/terrain_generation/codec.hpp"
#include "kx/client/terrain_generation/theme.hpp"

namespace kx::client::terrain_generation {
namespace {

// Turns a start-terrain library into exactly five choices, each with its directories, packed
// settings, picture and chooser preview, and computes a SHA-256 identity for the set. The asset
// directory is first reduced to lists of theme and water names, against which the names in each
// record are resolved. Pictures are then checked, brought to the bit order of the mono images and
// counted against a memory limit. The cancel flag is polled along the way, and a cancellation or a
// single bad record fails the whole import, so no partial library is returned.
struct Alias {
    assets::ThemeKind kind;
    std::string_view name;
    std::string_view alias;
};
// Names are compared case-sensitively, so the second spelling needs an entry of its own. The kind
// is part of the key: Yellow gains its lower-case form for water only.
constexpr Alias kAliases[] = {
    {assets::ThemeKind::Level, "HELL", "Hell"},           {assets::ThemeKind::Level, "SNOW", "Snow"},
    {assets::ThemeKind::Level, "TIME", "Time"},           {assets::ThemeKind::Level, "GULF", "Gulf"},
    {assets::ThemeKind::Level, "CHEESE", "Cheese"},       {assets::ThemeKind::Level, "SPORTS", "Sports"},
    {assets::ThemeKind::Level, "PIRATE", "Pirate"},       {assets::ThemeKind::Level, "MEDIEVAL", "Medieval"},
    {assets::ThemeKind::Level, "MANHATTAN", "Manhattan"}, {assets::ThemeKind::Level, "CONSTRUCTION", "Construction"},
    {assets::ThemeKind::Water, "Yellow", "yellow"},
};

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80.
std::uint8_t reverse_bits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

std::string text_of(formats::Bytes bytes) { return std::string(bytes.begin(), bytes.end()); }

// The word is read as signed before clamping, so 0xFFFFFFFF counts as -1 and gives 0, not 100; 250
// gives 100.
std::uint32_t clamp_percent(std::uint32_t word) {
    const auto v = static_cast<std::int32_t>(word);
    return static_cast<std::uint32_t>(std::clamp(v, 0, 100));
}

// The length prefix keeps neighbouring strings apart in the hash: "ab" then "c" differs from "a"
// then "bc".
void put_sized(std::vector<std::uint8_t>& out, const std::string& text) {
    base::put_u32le(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// Accepts two sizes only, with rows packed without padding: 20 × 58 = 1,160 bytes for the
// thumbnail and 240 × 696 = 167,040 for the full image. Each byte is reversed because these rows
// keep the leftmost pixel in the high bit, while the mono images here are read from the low bit
// up.
[[nodiscard]] std::expected<terrain::MonoImage, std::string> decode_start_terrain_image(
    std::uint16_t width, std::uint16_t height, formats::Bytes rows, const std::atomic<bool>* cancel) {
    const bool thumbnail = width == 160 && height == 58;
    const bool full = width == 1920 && height == 696;
    const std::size_t stride = (std::size_t{width} + 7) / 8;
    if ((!thumbnail && !full) || rows.size() != stride * height)
        return fail("Frontend terrain graphic has invalid dimensions or rows.");
    std::vector<std::uint8_t> bits(rows.size());
    for (std::size_t y = 0; y < height; ++y) {
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        for (std::size_t i = 0; i < stride; ++i) bits[y * stride + i] = reverse_bits(rows[y * stride + i]);
    }
    auto image = terrain::MonoImage::create(width, height, std::move(bits));
    if (!image) return fail(terrain::terrain_error_text(image.error()));
    return std::move(*image);
}

namespace start_library {

// Returns the directory of the one entry whose name matches exactly. The name must have 1 to 254
// bytes, all of them nonzero ASCII.
[[nodiscard]] std::expected<std::string, std::string> exact_directory(const std::vector<CatalogueEntry>& list,
                                                                      std::string_view name) {
    if (name.empty() || name.size() > 254 ||
        std::any_of(name.begin(), name.end(), [](char c) { return c == 0 || static_cast<unsigned char>(c) > 0x7F; }))
        return fail("Starting terrain requires a bounded ASCII catalogue name.");
    // This spelling is accepted as another form of Manhattan, which the list holds as an alias.
    if (name == "Manhatan") name = "Manhattan";
    const CatalogueEntry* found = nullptr;
    for (const CatalogueEntry& e : list) {
        if (e.name != name) continue;
        // The scan goes on after the first hit to find duplicates. A second entry is refused even
        // if it has the same directory.
        if (found) return fail("Starting terrain's catalogue name is ambiguous.");
        found = &e;
    }
    if (!found) return fail("Starting terrain's exact catalogue name is unavailable.");
    return found->directory;
}

// Builds the two name lists, adding an alias entry with the same directory directly after the name
// it belongs to.
[[nodiscard]] std::expected<Catalogue, std::string> catalogue_lists(const assets::NativeDirectory& directory,
                                                                    const std::atomic<bool>* cancel) {
    auto catalog = assets::ThemeCatalog::from_directory(directory);
    if (!catalog) return fail(assets::catalogue_failure_text(catalog.error()));
    Catalogue out;
    for (const assets::ThemeVariant& v : catalog->variants()) {
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        // A variant with no archive or an oversized one is left out silently. It becomes an error
        // only when a record asks for its name.
        if (!v.archive.found || v.archive.found->length > kThemeArchiveMaxBytes) continue;
        const std::string& path = v.archive.found->text;
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return fail("Catalogue archive has no containing directory.");
        std::vector<CatalogueEntry>& list = v.kind == assets::ThemeKind::Level ? out.themes : out.waters;
        // Keeps the part before the last slash, so "a/b/c" gives "a/b".
        const std::string dir = path.substr(0, slash);
        list.push_back({std::string(v.name), dir});
        for (const Alias& a : kAliases)
            if (a.kind == v.kind && a.name == v.name) list.push_back({std::string(a.alias), dir});
    }
    return out;
}

[[nodiscard]] std::expected<Imported, std::string> import_library(const assets::NativeDirectory& directory,
                                                                  formats::Bytes file,
                                                                  const std::atomic<bool>* cancel) {
    auto library = formats::StartTerrainLibrary::parse(file);
    if (!library) return fail(formats::to_string(library.error()));
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
    auto lists = catalogue_lists(directory, cancel);
    if (!lists) return fail(lists.error());

    std::vector<StartTerrainChoice> choices;
    std::uint64_t retained = 0;
    for (const formats::LegacyTerrainRecord& record : library->records) {
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        auto theme = exact_directory(lists->themes, text_of(record.names[3]));
        if (!theme) return fail(theme.error());
        auto water = exact_directory(lists->waters, text_of(record.names[4]));
        if (!water) return fail(water.error());
        if (auto v = codec::validate_names(*theme, *water); !v) return fail(v.error());
        // Unlike the two percentages packed below, this word is rejected when out of range, not
        // clamped. The signed cast makes 0xFFFFFFFF fail as -1.
        const auto amount = static_cast<std::int32_t>(record.generator_words[4]);
        if (amount < 0 || amount > 100)
            return fail("Starting terrain object amount is outside the supported 0–100 range.");

        std::expected<terrain::MonoImage, std::string> picture = fail("");
        // A seeded record brings a thumbnail whose size is fixed at 160 × 58; an embedded mask
        // states its own size, which the decoder then checks.
        if (const auto* thumb = std::get_if<formats::SeededThumbnail>(&record.graphic)) {
            const auto rows = thumb->thumbnail.decode();
            picture = decode_start_terrain_image(160, 58, rows, cancel);
        } else {
            const auto& mask = std::get<formats::EmbeddedMask>(record.graphic);
            picture = decode_start_terrain_image(mask.width, mask.height, mask.packed, cancel);
        }
        if (!picture) return fail(picture.error());
        auto shared = std::make_shared<const terrain::MonoImage>(std::move(*picture));
        // Counts the packed bits plus four bytes per pixel. A full image adds 167,040 + 5,345,280
        // = 5,512,320 bytes, a thumbnail 1,160 + 37,120 = 38,280.
        retained += shared->bits().size() + std::uint64_t{shared->width()} * shared->height() * 4;
        if (retained > kStartLibraryRetainedMaxBytes)
            return fail("Starting terrain library exceeds its retained image limit.");
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        auto preview = chooser_preview(*shared, cancel);
        if (!preview) return fail(preview.error());

        StartTerrainChoice choice;
        choice.theme_directory = std::move(*theme);
        choice.water_directory = std::move(*water);
        // One byte each for word 2, word 3 and the amount, from the lowest up, with bit 24 set
        // when the second mode is 2. The values 50, 30 and 20 with that mode give 0x01141E32. The
        // limit of 100 keeps each value inside its byte.
        choice.settings = clamp_percent(record.generator_words[2]) | clamp_percent(record.generator_words[3]) << 8 |
                          static_cast<std::uint32_t>(amount) << 16 | (record.modes[1] == 2 ? 1u << 24 : 0u);
        choice.word1 = record.generator_words[0];
        choice.word2 = record.generator_words[1];
        choice.header = record.modes;
        choice.picture = std::move(shared);
        choice.preview = std::move(*preview);
        choices.push_back(std::move(choice));
    }
    // The move into the five-element array below relies on this: more choices would write past its
    // end, and fewer would leave default ones.
    if (choices.size() != 5) return fail("Starting terrain library must contain exactly five choices.");

    // The digest covers the fixed header, the file and the resolved directories, in this order.
    // Changing a header byte or the order changes the identity of every library.
    base::Sha256 hash;
    std::vector<std::uint8_t> header;
    const std::string_view tag = "kx-start-library-v1";
    header.insert(header.end(), tag.begin(), tag.end());
    header.push_back(0);
    for (int i = 0; i < 3; ++i) base::put_u32le(header, 1);
    header.insert(header.end(), {0, 160, 255, 255, 102, 60, 0, 255});
    hash.update(header);
    hash.update(file);
    // Hashing the directories gives the same file another identity when its names resolve
    // elsewhere. It has to happen before the choices are moved into the array.
    std::vector<std::uint8_t> dirs;
    for (const StartTerrainChoice& c : choices) {
        put_sized(dirs, c.theme_directory);
        put_sized(dirs, c.water_directory);
    }
    hash.update(dirs);
    if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());

    auto array = std::make_shared<std::array<StartTerrainChoice, 5>>();
    std::move(choices.begin(), choices.end(), array->begin());
    return Imported{std::move(array), hash.finish()};
}

}  // namespace start_library

}  // namespace kx::client::terrain_generation
