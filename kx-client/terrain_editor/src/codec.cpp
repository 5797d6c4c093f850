// The saved terrain record, versions 1 to 3: settings, the prepared
// landscape, the drawing, the typed code (version 2) and the generation
// preference (version 3), closed by the SHA-256 of everything before it.
#include "kx/client/terrain_editor/codec.hpp"

#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"

#include "record_reader.hpp"

namespace kx::client::terrain_editor {

namespace {

// Converts a TerrainDocument to one flat little-endian record and back. Encoding validates the
// settings, prepares the code section, sizes the whole body, then writes the fields; the checksum
// is computed over that finished body and appended. Decoding runs the other way: size, checksum,
// then the fields in exactly the order they were written, with one Reader carrying the position
// through the helper functions. Failures come back as text in the expected result, and the first
// one ends the work, so a caller gets a complete document or none.
constexpr std::size_t kRecordChecksumBytes = 32;
constexpr std::size_t kTerrainRecordMaxBody = kTerrainRecordMaxBytes - kRecordChecksumBytes;  // 8,388,576
constexpr std::uint8_t kBlankOriginalTag = 5;
constexpr std::uint8_t kBlankWindows1252Tag = 6;


// Gives a view of the text's own storage, not a copy, so the text has to outlive the returned
// span.
std::span<const std::uint8_t> record_bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

using Reader = detail::RecordReader;

constexpr std::string_view kTruncated = "Saved terrain is truncated.";

// Reads a two-byte length and then that many bytes. Length 0 is refused, so a record can't carry
// an empty theme or water name, and 255 is the longest accepted although the field could hold
// 65,535.
[[nodiscard]] std::expected<std::string, std::string> read_name(Reader& in) {
    std::uint16_t length = 0;
    if (!in.u16(length)) return kx::fail(kTruncated);
    if (length < 1 || length > 255) return kx::fail("Saved terrain resource name is invalid.");
    std::span<const std::uint8_t> bytes;
    if (!in.take(length, bytes)) return kx::fail(kTruncated);
    std::string name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!base::utf8_valid(name)) return kx::fail("Saved terrain resource name is not UTF-8.");
    return name;
}

// The tag selects the layout that follows. An empty optional is a success meaning no code was
// saved; a failure is the error side of the expected.
[[nodiscard]] std::expected<std::optional<TerrainCodeProvenance>, std::string> read_code(Reader& in) {
    std::uint8_t tag = 0;
    if (!in.u8(tag)) return kx::fail(kTruncated);
    if (tag == 0) return std::optional<TerrainCodeProvenance>{};
    // Tags 1 to 4 are the profile's numeric value plus one, because 0 is taken by "no code". Tag
    // 3, for example, gives profile value 2. code_section adds the one that is subtracted here, so
    // the two must change together.
    if (tag >= 1 && tag <= 4) {
        std::uint16_t length = 0;
        if (!in.u16(length)) return kx::fail(kTruncated);
        if (length > kCodeTextMaxBytes) return kx::fail("Saved terrain source code exceeds the metadata limit.");
        std::span<const std::uint8_t> bytes;
        if (!in.take(length, bytes)) return kx::fail(kTruncated);
        const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!base::utf8_valid(text)) return kx::fail("Saved terrain source code is not UTF-8.");
        // The text is parsed again under its saved profile instead of trusting stored results, so
        // only code that still parses is accepted.
        auto code = TerrainCodeProvenance::parse_as(static_cast<TerrainCodeProfile>(tag - 1), text);
        if (!code) return std::unexpected(std::move(code).error());
        return std::optional<TerrainCodeProvenance>(std::move(*code));
    }
    // Blank code has no text to parse, so its shape and roughness pair are stored outright. These
    // tags are followed by six bytes: four for the shape and one for each roughness value.
    if (tag == kBlankOriginalTag || tag == kBlankWindows1252Tag) {
        std::uint32_t shape = 0;
        RoughnessPair roughness;
        if (!in.u32(shape) || !in.u8(roughness.first) || !in.u8(roughness.second)) return kx::fail(kTruncated);
        auto code = TerrainCodeProvenance::resolved_blank(
            tag == kBlankOriginalTag ? TerrainCodeProfile::OriginalText : TerrainCodeProfile::Windows1252Text, shape,
            roughness);
        if (!code) return std::unexpected(std::move(code).error());
        return std::optional<TerrainCodeProvenance>(std::move(*code));
    }
    return kx::fail("Unsupported saved terrain code provenance.");
}

// The code section's bytes, checked against the settings.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> code_section(const TerrainDocument& document) {
    std::vector<std::uint8_t> out;
    if (!document.provenance) {
        base::put_u8(out, 0);
        return out;
    }
    const TerrainCodeProvenance& code = *document.provenance;
    // Code that contradicts the settings is refused here, before any output exists. The size limit
    // is tested in the same place because the length is narrowed to 16 bits below.
    if (!code.agrees_with(document.settings) || code.text.size() > kCodeTextMaxBytes)
        return kx::fail("Saved terrain source code and shape disagree. Previous terrain retained.");
    if (!code.text.empty()) {
        base::put_u8(out, static_cast<std::uint8_t>(static_cast<std::uint8_t>(code.profile) + 1));
        base::put_u16le(out, static_cast<std::uint16_t>(code.text.size()));
        base::put_bytes(out, record_bytes_of(code.text));
        return out;
    }
    // Only these two profiles have a blank form, since read_code knows only two blank tags.
    // Another profile with empty text is an error.
    if (code.profile == TerrainCodeProfile::OriginalText)
        base::put_u8(out, kBlankOriginalTag);
    else if (code.profile == TerrainCodeProfile::Windows1252Text)
        base::put_u8(out, kBlankWindows1252Tag);
    else
        return kx::fail("Invalid blank terrain code profile.");
    base::put_u32le(out, code.shape);
    if (!code.roughness) return kx::fail("Blank terrain code has no roughness.");
    base::put_u8(out, code.roughness->first);
    base::put_u8(out, code.roughness->second);
    return out;
}

}  // namespace

// The digest is taken before anything is appended, so it covers the body alone; decode hashes the
// same range.
std::expected<std::vector<std::uint8_t>, std::string> TerrainSave::encode(const TerrainDocument& document) {
    auto out = encode_body(document);
    if (!out) return out;
    const base::Sha256Digest checksum = base::Sha256::digest(*out);
    base::put_bytes(*out, checksum);
    return out;
}

// Writes everything but the checksum. The landscape and drawing pointers are dereferenced without
// a test, so both must be set.
std::expected<std::vector<std::uint8_t>, std::string> TerrainSave::encode_body(const TerrainDocument& document) {
    const TerrainSettings& s = document.settings;
    if (auto valid = s.validate(); !valid) return std::unexpected(std::move(valid).error());
    auto code = code_section(document);
    if (!code) return std::unexpected(std::move(code).error());
    const std::size_t landscape = document.landscape->size();
    const std::size_t drawing = document.drawing->size();
    // The whole length is known before anything is written: an oversized
    // document is refused before a buffer of its size is made.
    const std::size_t body = 32 + s.theme.size() + s.water.size() + 4 + landscape + 4 + drawing + code->size() +
                             (document.preference ? 2 : 1);
    // Landscape and drawing are also tested singly, so a sum that wrapped around could not slip
    // under the limit. Passing this also means both lengths fit their 32-bit fields.
    if (landscape > kTerrainRecordMaxBody || drawing > kTerrainRecordMaxBody || body > kTerrainRecordMaxBody)
        return kx::fail("Saved terrain exceeds eight MiB.");

    std::vector<std::uint8_t> out;
    out.reserve(landscape + 168'064);
    base::put_bytes(out, record_bytes_of(kTerrainRecordMagic));
    // The code and preference sections below are written for every document, so this constant has
    // to name a version whose layout has both; in decode_body that is 3.
    base::put_u32le(out, kTerrainRecordVersion);
    base::put_u32le(out, s.shape);
    base::put_u32le(out, s.object_code);
    base::put_u8(out, s.object_amount);
    base::put_u8(out, s.roughness_first);
    base::put_u8(out, s.roughness_second);
    // Bit 0 is the cavern flag and bit 1 the drawing mode, so a cavern with drawing mode is saved
    // as 3.
    base::put_u8(out, static_cast<std::uint8_t>((s.cavern ? 1 : 0) | (s.drawing_mode ? 2 : 0)));
    base::put_u32le(out, s.border);
    base::put_u16le(out, static_cast<std::uint16_t>(s.theme.size()));
    base::put_bytes(out, record_bytes_of(s.theme));
    base::put_u16le(out, static_cast<std::uint16_t>(s.water.size()));
    base::put_bytes(out, record_bytes_of(s.water));
    base::put_u32le(out, static_cast<std::uint32_t>(landscape));
    base::put_bytes(out, *document.landscape);
    base::put_u32le(out, static_cast<std::uint32_t>(drawing));
    base::put_bytes(out, *document.drawing);
    base::put_bytes(out, *code);
    if (document.preference) {
        base::put_u8(out, 1);
        base::put_u8(out, static_cast<std::uint8_t>(*document.preference));
    } else {
        base::put_u8(out, 0);
    }
    return out;
}

// The size is tested first because the subtraction below would wrap for input shorter than the
// checksum. No field is interpreted until the digest matches.
std::expected<TerrainDocument, std::string> TerrainSave::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTerrainRecordMinBytes || bytes.size() > kTerrainRecordMaxBytes)
        return kx::fail("Saved terrain is truncated or exceeds eight MiB.");
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - kRecordChecksumBytes);
    const base::Sha256Digest checksum = base::Sha256::digest(body);
    if (std::memcmp(checksum.data(), bytes.data() + body.size(), kRecordChecksumBytes) != 0)
        return kx::fail("Saved terrain checksum does not match. Previous terrain retained.");
    return decode_body(body);
}

// Reads a body whose checksum is already removed. It repeats the size limits, less 32 bytes,
// because it can be called without decode.
std::expected<TerrainDocument, std::string> TerrainSave::decode_body(std::span<const std::uint8_t> body) {
    if (body.size() < kTerrainRecordMinBytes - kRecordChecksumBytes || body.size() > kTerrainRecordMaxBody)
        return kx::fail("Saved terrain is truncated or exceeds eight MiB.");
    Reader in(body);
    std::span<const std::uint8_t> magic;
    std::uint32_t version = 0;
    (void)in.take(kTerrainRecordMagic.size(), magic);
    (void)in.u32(version);
    // The version starts at 0, so one that could not be read falls outside 1 to 3 and is refused
    // here too.
    if (!std::equal(magic.begin(), magic.end(), kTerrainRecordMagic.begin()) || version < 1 || version > 3)
        return kx::fail("Unsupported saved terrain version.");

    TerrainSettings s;
    std::uint8_t kind = 0;
    if (!in.u32(s.shape) || !in.u32(s.object_code) || !in.u8(s.object_amount) || !in.u8(s.roughness_first) ||
        !in.u8(s.roughness_second) || !in.u8(kind) || !in.u32(s.border))
        return kx::fail(kTruncated);
    // Two flag bits give the values 0 to 3; anything higher has a bit this reader doesn't know.
    if (kind > 3) return kx::fail("Unsupported terrain kind or drawing mode.");
    s.cavern = (kind & 1) != 0;
    s.drawing_mode = (kind & 2) != 0;
    auto theme = read_name(in);
    if (!theme) return std::unexpected(std::move(theme).error());
    auto water = read_name(in);
    if (!water) return std::unexpected(std::move(water).error());
    s.theme = std::move(*theme);
    s.water = std::move(*water);
    if (auto valid = s.validate(); !valid) return std::unexpected(std::move(valid).error());

    std::uint32_t landscape_length = 0;
    if (!in.u32(landscape_length)) return kx::fail(kTruncated);
    // The landscape has its own limit, tested before the bytes are taken. The span then only
    // points into the body; no copy is made at this step.
    if (landscape_length > kLandscapeMaxBytes) return kx::fail("Saved landscape exceeds six MiB.");
    std::span<const std::uint8_t> landscape;
    if (!in.take(landscape_length, landscape)) return kx::fail(kTruncated);
    std::uint32_t drawing_length = 0;
    if (!in.u32(drawing_length)) return kx::fail(kTruncated);
    // The drawing must have exactly this size, not merely fit: terrain_editor_mask_texture reads
    // kDrawingBytes bytes from it without looking at its length.
    if (drawing_length != kDrawingBytes) return kx::fail("Saved terrain drawing dimensions do not match.");
    std::span<const std::uint8_t> drawing;
    if (!in.take(drawing_length, drawing)) return kx::fail(kTruncated);

    // Version 1 leaves both optionals empty and version 2 fills only the code. Older records
    // therefore load without these parts.
    std::optional<TerrainCodeProvenance> code;
    if (version >= 2) {
        auto read = read_code(in);
        if (!read) return std::unexpected(std::move(read).error());
        code = std::move(*read);
    }
    std::optional<GenerationPreference> preference;
    if (version >= 3) {
        std::uint8_t tag = 0;
        if (!in.u8(tag)) return kx::fail(kTruncated);
        if (tag > 1) return kx::fail("Unsupported saved terrain generation preference.");
        if (tag == 1) {
            std::uint8_t value = 0;
            if (!in.u8(value)) return kx::fail(kTruncated);
            preference = static_cast<GenerationPreference>(value);
        }
    }
    // Catches sections the version doesn't have, such as a version 1 record followed by a code
    // section.
    if (!in.at_end()) return kx::fail("Saved terrain has unexpected trailing data.");

    // The document is built from the landscape first, then gets the saved drawing, and only then
    // the code. The preference goes on the document that with_code_provenance returns, since that
    // is the one handed to the caller.
    auto document = TerrainDocument::from_landscape(share_copy(landscape), s);
    if (!document) return std::unexpected(std::move(document).error());
    document->drawing = share_copy(drawing);
    auto coded = document->with_code_provenance(std::move(code));
    if (!coded) return std::unexpected(std::move(coded).error());
    coded->preference = preference;
    return std::move(*coded);
}

}  // namespace kx::client::terrain_editor
