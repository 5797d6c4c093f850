// Seeds of the terrain editor's targets. The saved terrain: a complete record
// with a canonical code and a preference, one with a resolved blank code and
// one without a code, each written by the record's own writer over a testkit
// landscape and cut to its fields, for the saved-terrain target around the
// whole landscape and for the terrain record target around none or a cut
// one. The named
// terrain library and the terrain family: files laid out field by field
// (the library's entries around such records' small inputs, without the
// file's checksum),
// each checked to read back;
// for the library entries target, libraries around small stand-in records.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_editor/codec.hpp"
#include "kx/client/terrain_editor/family.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/testkit/seed_corpus.hpp"

#include "../tests/terrain_fixtures.hpp"
#include "client_seeds.hpp"
#include "library_checks.hpp"
#include "terrain_record.hpp"

namespace kx::client::fuzz_seeds {

namespace {

std::vector<std::uint8_t> record_of(const terrain_editor::TerrainDocument& d) {
    auto bytes = terrain_editor::TerrainSave::encode(d);
    if (!bytes) {
        std::fprintf(stderr, "terrain library seed: %s\n", bytes.error().c_str());
        std::exit(1);
    }
    return std::move(*bytes);
}

void seal(std::vector<std::uint8_t>& body) { base::put_bytes(body, base::Sha256::digest(body)); }

// Magic, version, count, then each entry's name and record in the order
// given, and the checksum unless `sealed` is false.
std::vector<std::uint8_t> library_file(
    const std::vector<std::pair<std::string_view, const std::vector<std::uint8_t>*>>& entries, bool sealed = true) {
    std::vector<std::uint8_t> out(terrain_editor::kTerrainLibraryMagic.begin(),
                                  terrain_editor::kTerrainLibraryMagic.end());
    base::put_u32le(out, 1);
    base::put_u16le(out, static_cast<std::uint16_t>(entries.size()));
    for (const auto& [name, record] : entries) {
        base::put_u8(out, static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        base::put_u32le(out, static_cast<std::uint32_t>(record->size()));
        out.insert(out.end(), record->begin(), record->end());
    }
    if (sealed) seal(out);
    return out;
}

struct Card {
    std::uint32_t shape = 0x00003232;
    std::uint32_t object_code = 77;
    std::uint32_t border = 0;
    std::uint8_t cavern = 0;
    std::uint8_t amount = 40;
    std::uint8_t rough_first = 50;
    std::uint8_t rough_second = 60;
    std::uint8_t preference = 0;
    std::string_view theme = "Data/LEVEL/CHEESE";
    std::string_view water = "Data/Water/Purple";
    std::string_view label;
    bool drawing = false;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> picture;  // width, height
};

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    base::put_u8(out, static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void put_image(std::vector<std::uint8_t>& out, std::uint16_t width, std::uint16_t height, std::uint8_t fill) {
    base::put_u8(out, 1);
    base::put_u16le(out, width);
    base::put_u16le(out, height);
    out.insert(out.end(), std::size_t{height} * ((std::size_t{width} + 7) / 8), fill);
}

// Magic, version and the five card records, each field as laid out.
std::vector<std::uint8_t> family_file(const std::vector<Card>& cards) {
    std::vector<std::uint8_t> out(terrain_editor::kTerrainFamilyMagic.begin(),
                                  terrain_editor::kTerrainFamilyMagic.end());
    base::put_u32le(out, 1);
    for (const Card& c : cards) {
        base::put_u32le(out, c.shape);
        base::put_u32le(out, c.object_code);
        base::put_u32le(out, c.border);
        for (const std::uint8_t b : {c.cavern, c.amount, c.rough_first, c.rough_second, c.preference})
            base::put_u8(out, b);
        put_text(out, c.theme);
        put_text(out, c.water);
        put_text(out, c.label);
        if (c.drawing)
            put_image(out, 1920, 696, 0x3C);
        else
            base::put_u8(out, 0);
        if (c.picture)
            put_image(out, c.picture->first, c.picture->second, 0xA5);
        else
            base::put_u8(out, 0);
    }
    seal(out);
    return out;
}

template <typename Decode>
void write_checked(const std::filesystem::path& dir, const char* name, const std::vector<std::uint8_t>& bytes,
                   Decode decode) {
    if (auto read = decode(bytes); !read) {
        std::fprintf(stderr, "%s seed %s: %s\n", dir.filename().c_str(), name, read.error().c_str());
        std::exit(1);
    }
    testkit::write_seed(dir, name, bytes);
}

}  // namespace

namespace {

// The length of `d`'s record head: magic, version, settings and both names.
std::size_t head_bytes(const terrain_editor::TerrainDocument& d) {
    return 28 + 2 + d.settings.theme.size() + 2 + d.settings.water.size();
}

[[noreturn]] void no_cut(const char* name) {
    std::fprintf(stderr, "terrain record seed %s: the record has no landscape and drawing to cut\n", name);
    std::exit(1);
}

// The terrain-record target's inputs cut out of a whole record: the head up
// to the water name, the tail after the drawing.
void write_record_cut(const std::filesystem::path& dir, const char* name, const terrain_editor::TerrainDocument& d,
                      terrain_editor::fuzz_record::LandscapePick landscape, bool damaged = false) {
    auto input = terrain_editor::fuzz_record::cut(record_of(d), head_bytes(d), landscape);
    if (!input) no_cut(name);
    if (damaged) (*input)[1] |= 2;
    testkit::write_seed(dir, name, *input);
}

// The saved-terrain target's input for `d`'s fields around the whole fixture
// landscape, checked to decode.
std::vector<std::uint8_t> whole_cut(const char* name, const terrain_editor::TerrainDocument& d) {
    const auto input = terrain_editor::fuzz_record::cut_whole(record_of(d), head_bytes(d));
    if (!input) no_cut(name);
    std::vector<std::uint8_t> body;
    terrain_editor::fuzz_record::compose_whole(*input, body);
    if (auto decoded = terrain_editor::TerrainSave::decode_body(body); !decoded) {
        std::fprintf(stderr, "saved terrain seed %s: %s\n", name, decoded.error().c_str());
        std::exit(1);
    }
    return *input;
}

void write_whole_cut(const std::filesystem::path& dir, const char* name, const terrain_editor::TerrainDocument& d) {
    testkit::write_seed(dir, name, whole_cut(name, d));
}

}  // namespace

void write_saved_terrain_seeds(const std::filesystem::path& corpus) {
    namespace te = terrain_editor;
    namespace fr = te::fuzz_record;
    const auto dir = corpus / "saved-terrain";
    const auto fields = corpus / "terrain-record";
    te::TerrainDocument coded = *te::testing::landscape_document().with_code_provenance(
        *te::TerrainCodeProvenance::parse_canonical("000000003232"));
    coded.preference = te::GenerationPreference::Cavern;
    write_whole_cut(dir, "canonical", coded);
    write_record_cut(fields, "canonical", coded, fr::LandscapePick::None);
    write_record_cut(fields, "canonical-cut-landscape", coded, fr::LandscapePick::Cut);
    write_record_cut(fields, "canonical-damaged-checksum", coded, fr::LandscapePick::None, true);

    std::uint32_t state = 1;
    const auto blank =
        *te::TerrainCodeProvenance::with_frontend_random(te::TerrainCodeProfile::OriginalText, "", state);
    te::TerrainSettings drawn = te::testing::valid_settings();
    drawn.shape = blank.shape;
    drawn.roughness_first = blank.roughness->first;
    drawn.roughness_second = blank.roughness->second;
    const auto blank_document = *te::testing::landscape_document(1, drawn).with_code_provenance(blank);
    write_whole_cut(dir, "blank-code", blank_document);
    write_record_cut(fields, "blank-code", blank_document, fr::LandscapePick::None);
    write_record_cut(fields, "uncoded", te::testing::landscape_document(), fr::LandscapePick::None);
    write_whole_cut(dir, "uncoded", te::testing::landscape_document());

    // A code of each profile's form as typed.
    const auto codes = corpus / "terrain-codes";
    testkit::write_seed(codes, "decimal", "1234567");
    testkit::write_seed(codes, "canonical", "000000003232");
    testkit::write_seed(codes, "text", "Hello Kelbo");
    testkit::write_seed(codes, "windows-1252", "Caf\xE9 \x80");
}

void write_terrain_library_seeds(const std::filesystem::path& corpus) {
    namespace te = terrain_editor;
    const auto dir = corpus / "terrain-library";
    // Without the file's checksum, as the target reads them.
    const auto decode = [](const std::vector<std::uint8_t>& b) {
        return te::Library::decode_body(b, te::fuzz_library::composed_terrain_check);
    };
    const std::vector<std::uint8_t> first = whole_cut("first entry", te::testing::landscape_document(0));
    te::TerrainDocument cavern = te::testing::landscape_document(0);
    cavern.preference = te::GenerationPreference::Cavern;
    const std::vector<std::uint8_t> second = whole_cut("second entry", cavern);
    write_checked(dir, "empty.kxterrains", library_file({}, false), decode);
    write_checked(dir, "one.kxterrains", library_file({{"9 lives", &first}}, false), decode);
    // Stored out of name order; the reader sorts them.
    write_checked(dir, "two-unsorted.kxterrains", library_file({{"beta", &second}, {"Alpha ", &first}}, false),
                  decode);

    // The entries target's libraries, around stand-in records.
    const auto entries = corpus / "terrain-library-entries";
    const auto stand_in = [](const std::vector<std::uint8_t>& b) {
        return te::Library::decode(b, te::fuzz_library::stand_in_record_check);
    };
    const auto record = [](std::size_t size) {
        std::vector<std::uint8_t> r(size, 0x5A);
        r.front() = te::fuzz_library::kStandInRecordMark;
        return r;
    };
    const std::vector<std::uint8_t> small = record(40), tiny = record(1), refused(40, 0x5A);
    write_checked(entries, "empty.kxterrains", library_file({}), stand_in);
    write_checked(entries, "three-unsorted.kxterrains",
                  library_file({{"gamma", &small}, {"Beta 2", &tiny}, {"alpha", &small}}), stand_in);
    write_checked(entries, "sorted.kxterrains", library_file({{"a", &tiny}, {"B", &small}, {"c 1", &tiny}}), stand_in);
    // Refused: a name held twice beyond case, and a record after an accepted one.
    testkit::write_seed(entries, "duplicate.kxterrains", library_file({{"Hill", &small}, {"hill", &tiny}}));
    testkit::write_seed(entries, "refused-record.kxterrains", library_file({{"one", &small}, {"two", &refused}}));
}

void write_terrain_family_seeds(const std::filesystem::path& corpus) {
    namespace te = terrain_editor;
    const auto dir = corpus / "terrain-family";
    const auto decode = [](const std::vector<std::uint8_t>& b) { return te::decode_terrain_family(b); };
    write_checked(dir, "plain.kxfamily", family_file(std::vector<Card>(5)), decode);
    std::vector<Card> mixed(5);
    mixed[0].label = "Centre";
    mixed[1].cavern = 1;
    mixed[1].preference = 2;
    mixed[1].picture = {{160, 58}};
    mixed[2].preference = 1;
    mixed[2].theme = "A";
    mixed[2].water = "B";
    mixed[3].picture = {{160, 58}};
    mixed[4].label = std::string_view("\xC3\xA9t\xC3\xA9");
    write_checked(dir, "thumbnails.kxfamily", family_file(mixed), decode);
    std::vector<Card> drawn(5);
    drawn[0].drawing = true;
    drawn[0].picture = {{1920, 696}};
    write_checked(dir, "drawing.kxfamily", family_file(drawn), decode);
}

}  // namespace kx::client::fuzz_seeds
