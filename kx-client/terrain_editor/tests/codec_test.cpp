// The saved terrain record: round trips with every kind of code, the size
// bound, the checksum before any field, older versions, and each field's
// refusal, written as the record's own layout puts it.
#include "kx/client/terrain_editor/codec.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

using testing::landscape_bytes;
using testing::landscape_document;
using testing::valid_settings;

// The record's fields as plain values, written in the record's layout, so
// that a test can write exactly the bytes that show a fault.
struct RecordSpec {
    // The defaults make up a version 3 record that decodes as it stands, so a test has to set only
    // the field it means to spoil.
    std::uint32_t version = 3;
    std::uint32_t shape = 0;
    std::uint32_t object_code = 0;
    std::uint8_t amount = 100;
    std::uint8_t first = 50;
    std::uint8_t second = 50;
    std::uint8_t kind = 0;
    std::uint32_t border = 0;
    std::string theme = "Data/LEVEL/CHEESE";
    std::string water = "Data/Water/Purple";
    // An unset length stands for the real size of the bytes. Setting one changes only the prefix
    // and leaves the bytes alone, which lets a record claim more or less than it holds.
    std::optional<std::uint16_t> theme_length;
    std::vector<std::uint8_t> landscape = *landscape_bytes();
    std::optional<std::uint32_t> landscape_length;
    std::vector<std::uint8_t> drawing = std::vector<std::uint8_t>(kDrawingBytes, 0x33);
    std::optional<std::uint32_t> drawing_length;
    // Code and preference are raw bytes, tag first, so a test can write an unknown tag, a cut-off
    // field or, with an empty vector, no field at all.
    std::vector<std::uint8_t> code = {0};
    std::vector<std::uint8_t> preference = {0};
    std::vector<std::uint8_t> extra;
};

// Lays the fields out in stored order without checking them, then appends the SHA-256 of what it
// wrote. Because the digest is taken over the faulty bytes, the checksum matches even in a bad
// record, and decoding gets as far as the field under test.
std::vector<std::uint8_t> write(const RecordSpec& r) {
    std::vector<std::uint8_t> out(kTerrainRecordMagic.begin(), kTerrainRecordMagic.end());
    base::put_u32le(out, r.version);
    base::put_u32le(out, r.shape);
    base::put_u32le(out, r.object_code);
    // After the 8-byte magic and three 32-bit numbers, these single bytes sit at offsets 20 to 23:
    // kind is at 23 and border starts at 24.
    for (std::uint8_t b : {r.amount, r.first, r.second, r.kind}) base::put_u8(out, b);
    base::put_u32le(out, r.border);
    base::put_u16le(out, r.theme_length.value_or(static_cast<std::uint16_t>(r.theme.size())));
    out.insert(out.end(), r.theme.begin(), r.theme.end());
    base::put_u16le(out, static_cast<std::uint16_t>(r.water.size()));
    out.insert(out.end(), r.water.begin(), r.water.end());
    base::put_u32le(out, r.landscape_length.value_or(static_cast<std::uint32_t>(r.landscape.size())));
    base::put_bytes(out, r.landscape);
    base::put_u32le(out, r.drawing_length.value_or(static_cast<std::uint32_t>(r.drawing.size())));
    base::put_bytes(out, r.drawing);
    // A version 1 record ends after the drawing, version 2 adds the code and version 3 the
    // preference. Because the comparisons are >=, a spec with version 4 is written with both
    // fields and one with version 0 with neither.
    if (r.version >= 2) base::put_bytes(out, r.code);
    if (r.version >= 3) base::put_bytes(out, r.preference);
    base::put_bytes(out, r.extra);
    // The digest is worked out before put_bytes appends to the same vector, so it covers the body
    // and not itself.
    base::put_bytes(out, base::Sha256::digest(out));
    return out;
}

// Builds a code field that carries text: the tag, a 16-bit little-endian length, then the bytes
// with no terminator. text_code(1, "7") gives 01 01 00 37. The text is not checked, so bad UTF-8
// or an overlong string goes through unchanged.
std::vector<std::uint8_t> text_code(std::uint8_t tag, std::string_view text) {
    std::vector<std::uint8_t> out{tag};
    base::put_u16le(out, static_cast<std::uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TEST(TerrainSave, RoundTripsEveryKindOfCodeAndPreference) {
    std::uint32_t state = 0;
    // The shape and roughness of a blank code come out of this call, starting from state 0. The
    // drawn settings below copy them instead of fixing numbers, so that settings and code agree
    // whatever was picked.
    const auto blank = *TerrainCodeProvenance::with_frontend_random(TerrainCodeProfile::Windows1252Text, "", state);
    struct Case {
        const char* name;
        std::optional<TerrainCodeProvenance> code;
        TerrainSettings settings;
        std::optional<GenerationPreference> preference;
    };
    // Code 7 is shape 6 with the lowest bit set for the cavern (6 | 1 = 7), so shape 6 and the
    // cavern flag have to be set together to match it.
    TerrainSettings cavern = valid_settings();
    cavern.shape = 6;
    cavern.cavern = true;
    cavern.drawing_mode = true;
    // Four different bytes, so a byte order that differs between writing and reading would show.
    cavern.object_code = 0xFEDCBA98;
    TerrainSettings drawn = valid_settings();
    drawn.shape = blank.shape;
    drawn.roughness_first = blank.roughness->first;
    drawn.roughness_second = blank.roughness->second;
    TerrainSettings hashed = valid_settings();
    // This has to be the shape that the text "abc" parses to, because a code and a shape that
    // disagree are refused.
    hashed.shape = 0x6782;
    const std::vector<Case> cases = {
        {"no code", std::nullopt, valid_settings(), std::nullopt},
        {"decimal through the cavern bit", *TerrainCodeProvenance::parse("7"), cavern, GenerationPreference::Cavern},
        {"canonical", *TerrainCodeProvenance::parse_canonical("000000003232"), valid_settings(),
         GenerationPreference::Random},
        {"original text", *TerrainCodeProvenance::parse_text("abc"), hashed, std::nullopt},
        {"resolved blank", blank, drawn, GenerationPreference::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is dereferenced at once, so the settings of a case must already agree with
        // its code. The preference is a plain field and is set afterwards.
        TerrainDocument d = *landscape_document(0, c.settings).with_code_provenance(c.code);
        d.preference = c.preference;
        (*std::const_pointer_cast<std::vector<std::uint8_t>>(d.drawing))[5] = 0xA5;  // the stored drawing, not the mask
        auto bytes = TerrainSave::encode(d);
        ASSERT_TRUE(bytes) << bytes.error();
        auto back = TerrainSave::decode(*bytes);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, d);
    }
    // A resolved blank code is stored as tag 6, its shape and its two values.
    TerrainDocument d = *landscape_document(0, drawn).with_code_provenance(blank);
    const auto bytes = *TerrainSave::encode(d);
    // Counted back from the end: 32 bytes of checksum, one byte for the unset preference, and
    // seven for the code (tag, four of shape, two of roughness). Counting from the front would
    // need the sizes of the names and the landscape.
    const std::size_t code_at = bytes.size() - 32 - 1 - 7;
    EXPECT_EQ(bytes[code_at], 6);
    EXPECT_EQ(base::load_u32le(&bytes[code_at + 1]), blank.shape);
    EXPECT_EQ(bytes[code_at + 5], blank.roughness->first);
    EXPECT_EQ(bytes[code_at + 6], blank.roughness->second);
    EXPECT_EQ(base::load_u32le(&bytes[8]), 3u);
}

TEST(TerrainSave, EncodingRefusesWhatNoRecordCanHold) {
    TerrainDocument d = landscape_document();
    // The code is assigned straight to the field and not through with_code_provenance, so the
    // refusal has to come from encode itself.
    TerrainCodeProvenance seven = *TerrainCodeProvenance::parse("7");
    d.provenance = seven;  // shape 0, open: the code names a cavern
    EXPECT_EQ(TerrainSave::encode(d).error(),
              "Saved terrain source code and shape disagree. Previous terrain retained.");
    // Shape 0 matches the document this time, which leaves the empty text under the Canonical
    // profile as the thing refused.
    d.provenance = TerrainCodeProvenance{"", 0, RoughnessPair{50, 50}, TerrainCodeProfile::Canonical};
    EXPECT_EQ(TerrainSave::encode(d).error(), "Invalid blank terrain code profile.");
    // Clearing the code here, and restoring the amount further down, keeps one fault in the
    // document at a time; an earlier refusal could otherwise hide the next.
    d.provenance.reset();
    d.settings.object_amount = 101;
    EXPECT_EQ(TerrainSave::encode(d).error(), "Terrain amount and roughness must be between 0 and 100.");
    d.settings.object_amount = 100;
    // The landscape alone fills the 8 MiB, so the fields around it push the record over the limit.
    d.landscape = std::make_shared<std::vector<std::uint8_t>>(kTerrainRecordMaxBytes);
    EXPECT_EQ(TerrainSave::encode(d).error(), "Saved terrain exceeds eight MiB.");
}

TEST(TerrainSave, TheSizeBoundComesBeforeTheChecksumAndTheChecksumBeforeEveryField) {
    const std::string bound = "Saved terrain is truncated or exceeds eight MiB.";
    const std::string checksum = "Saved terrain checksum does not match. Previous terrain retained.";
    // A record of exactly 8 MiB passes the size check (and then fails its checksum).
    EXPECT_EQ(TerrainSave::decode(std::vector<std::uint8_t>(kTerrainRecordMaxBytes)).error(), checksum);
    EXPECT_EQ(TerrainSave::decode(std::vector<std::uint8_t>(kTerrainRecordMaxBytes + 1)).error(), bound);
    // At the lower end, 167,112 zero bytes pass the size check and reach the checksum, while one
    // byte less is refused for its size.
    EXPECT_EQ(TerrainSave::decode(std::vector<std::uint8_t>(kTerrainRecordMinBytes)).error(), checksum);
    EXPECT_EQ(TerrainSave::decode(std::vector<std::uint8_t>(kTerrainRecordMinBytes - 1)).error(), bound);

    const auto good = write({});
    ASSERT_TRUE(TerrainSave::decode(good)) << TerrainSave::decode(good).error();
    // The offsets hit the magic, the version, the kind, the middle of the record and the last byte
    // before the checksum. A changed version gives the checksum message and not the version one,
    // which shows that the digest is compared first.
    for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{23}, good.size() / 2, good.size() - 33}) {
        auto flipped = good;
        flipped[at] ^= 0x40;
        EXPECT_EQ(TerrainSave::decode(flipped).error(), checksum) << at;
    }
}

TEST(TerrainSave, TheBodyStepsAreTheRecordLessItsChecksum) {
    TerrainDocument d = landscape_document();
    d.preference = GenerationPreference::Cavern;
    const auto record = *TerrainSave::encode(d);
    const auto body = *TerrainSave::encode_body(d);
    ASSERT_EQ(body.size() + 32, record.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), record.begin()));
    EXPECT_EQ(*TerrainSave::decode_body(body), *TerrainSave::decode(record));
    // The body's length bound is the record's less the trailer.
    const std::string bound = "Saved terrain is truncated or exceeds eight MiB.";
    // The body limits are 32 lower than the record's, so minimum - 33 is one byte short and
    // maximum - 31 one byte too long. At minimum - 32 the zeros pass the length check and, with no
    // checksum in the way, are refused for their version.
    EXPECT_EQ(TerrainSave::decode_body(std::vector<std::uint8_t>(kTerrainRecordMinBytes - 33)).error(), bound);
    EXPECT_EQ(TerrainSave::decode_body(std::vector<std::uint8_t>(kTerrainRecordMaxBytes - 31)).error(), bound);
    EXPECT_EQ(TerrainSave::decode_body(std::vector<std::uint8_t>(kTerrainRecordMinBytes - 32)).error(),
              "Unsupported saved terrain version.");
}

TEST(TerrainSave, OlderVersionsAndEachFieldsRefusal) {
    RecordSpec v1;
    v1.version = 1;
    RecordSpec v2;
    v2.version = 2;
    // The closing 3232 is the roughness pair in hexadecimal, 50 and 50, and the zeros before it go
    // with shape 0, so this code agrees with the default spec.
    v2.code = text_code(2, "000000003232");
    for (const RecordSpec& r : {v1, v2}) {
        auto d = TerrainSave::decode(write(r));
        ASSERT_TRUE(d) << d.error();
        // Neither version stores a preference, so it must come back unset. Provenance is present
        // only where version 2 stored a code.
        EXPECT_FALSE(d->preference);
        EXPECT_EQ(*d->drawing, r.drawing);
        EXPECT_EQ(d->provenance.has_value(), r.version == 2);
    }
    // The smallest well-formed record, one-byte names and no landscape, fails
    // only on its empty landscape; below it, a record of the size bound's
    // 167,112 bytes with a good checksum is merely truncated.
    RecordSpec smallest = v1;
    // A name of length 0 is refused, so one byte is the least a name can take. The total is 28
    // fixed bytes + 3 + 3 for the names + 4 + 4 for the lengths + 167,040 + 32 = 167,114.
    smallest.theme = "a";
    smallest.water = "b";
    smallest.landscape.clear();
    const auto small_bytes = write(smallest);
    EXPECT_EQ(small_bytes.size(), kTerrainRecordMinBytes + 2);
    EXPECT_TRUE(TerrainSave::decode(small_bytes).error().starts_with("invalid or unsupported LND container: "));
    // Two bytes come off the drawing to make up for the two name bytes, while the prefix still
    // claims the full 167,040. The size check and the checksum pass, and the reader runs out
    // inside the drawing.
    smallest.drawing.resize(kDrawingBytes - 2);
    smallest.drawing_length = kDrawingBytes;
    const auto short_bytes = write(smallest);
    EXPECT_EQ(short_bytes.size(), kTerrainRecordMinBytes);
    EXPECT_EQ(TerrainSave::decode(short_bytes).error(), "Saved terrain is truncated.");

    struct Case {
        const char* name;
        std::function<void(RecordSpec&)> change;
        std::string message;
    };
    // Two landscape cases differ only in the claimed length: 6,000,000 is under the limit of
    // 6,291,456, so it is refused for running off the end, while limit + 1 is refused for its
    // size. Code 000000003233 asks for roughness 50 and 51 against the stored 50 and 50.
    const std::vector<Case> cases = {
        {"version 4", [](RecordSpec& r) { r.version = 4; }, "Unsupported saved terrain version."},
        {"version 0", [](RecordSpec& r) { r.version = 0; }, "Unsupported saved terrain version."},
        {"kind 4", [](RecordSpec& r) { r.kind = 4; }, "Unsupported terrain kind or drawing mode."},
        {"theme length 0", [](RecordSpec& r) { r.theme_length = 0; }, "Saved terrain resource name is invalid."},
        {"theme length 256", [](RecordSpec& r) { r.theme_length = 256; }, "Saved terrain resource name is invalid."},
        {"theme not UTF-8", [](RecordSpec& r) { r.theme = "Data/\xFF"; }, "Saved terrain resource name is not UTF-8."},
        {"amount 101", [](RecordSpec& r) { r.amount = 101; },
         "Terrain amount and roughness must be between 0 and 100."},
        {"landscape over six MiB", [](RecordSpec& r) { r.landscape_length = kLandscapeMaxBytes + 1; },
         "Saved landscape exceeds six MiB."},
        {"landscape past the end", [](RecordSpec& r) { r.landscape_length = 6'000'000; },
         "Saved terrain is truncated."},
        {"drawing 167,041", [](RecordSpec& r) { r.drawing_length = kDrawingBytes + 1; },
         "Saved terrain drawing dimensions do not match."},
        {"code tag 7", [](RecordSpec& r) { r.code = {7}; }, "Unsupported saved terrain code provenance."},
        {"code text over 4096", [](RecordSpec& r) { r.code = text_code(1, std::string(4097, '1')); },
         "Saved terrain source code exceeds the metadata limit."},
        {"code text not UTF-8", [](RecordSpec& r) { r.code = text_code(3, "\xC3"); },
         "Saved terrain source code is not UTF-8."},
        {"code text refused by its parser", [](RecordSpec& r) { r.code = text_code(2, "0000"); },
         "A canonical terrain code contains exactly twelve hexadecimal characters."},
        {"blank code out of range", [](RecordSpec& r) { r.code = {5, 1, 0, 0, 0, 0, 0}; },
         "Invalid resolved blank landscape code. Previous terrain retained."},
        {"canonical code disagreeing in roughness", [](RecordSpec& r) { r.code = text_code(2, "000000003233"); },
         "Terrain source code and prepared shape disagree. Previous terrain retained."},
        {"preference tag 2", [](RecordSpec& r) { r.preference = {2}; },
         "Unsupported saved terrain generation preference."},
        {"preference missing", [](RecordSpec& r) { r.preference = {}; }, "Saved terrain is truncated."},
        {"trailing byte", [](RecordSpec& r) { r.extra = {0}; }, "Saved terrain has unexpected trailing data."},
        {"border disagrees", [](RecordSpec& r) { r.border = 1; },
         "Terrain settings and stored border scalar disagree. Previous terrain retained."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spec for each case keeps one change from leaking into the next.
        RecordSpec r;
        c.change(r);
        const auto record = write(r);
        auto decoded = TerrainSave::decode(record);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), c.message);
        // The body step alone refuses the same way.
        EXPECT_EQ(TerrainSave::decode_body(std::span(record).first(record.size() - 32)).error(), c.message);
    }
    // The decimal code 7 agrees with shape 6 and the cavern bit.
    RecordSpec cavern;
    cavern.shape = 6;
    cavern.kind = 1;
    cavern.code = text_code(1, "7");
    auto decoded = TerrainSave::decode(write(cavern));
    ASSERT_TRUE(decoded) << decoded.error();
    // The provenance keeps 7, cavern bit included, although the record's shape field holds 6.
    EXPECT_EQ(decoded->provenance->shape, 7u);
    // Without the cavern bit, shape 6 no longer amounts to code 7, so the same text is now
    // refused.
    cavern.kind = 0;
    EXPECT_EQ(TerrainSave::decode(write(cavern)).error(),
              "Terrain source code and prepared shape disagree. Previous terrain retained.");
}

}  // namespace
}  // namespace kx::client::terrain_editor
