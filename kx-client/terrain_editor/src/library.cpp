// The named terrain library file: magic, version, a count, the entries (a
// name and a saved terrain record each) and the SHA-256 of everything before
// it. Every length is checked against what is left before it is read, and
// every record is decoded while the file is read, so one bad record refuses
// the whole library.
#include "kx/client/terrain_editor/library.hpp"

#include <algorithm>
#include <cstring>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/terrain_editor/codec.hpp"

namespace kx::client::terrain_editor {

namespace {

// Holds the naming rules for saved terrains and stores a list of named records as one checksummed
// file. Names are compared without regard to ASCII case everywhere: in lookup, in the duplicate
// test while reading and in the final sort. Reading passes from the size and checksum tests to
// decode_body, which hands each record to a check function before keeping its bytes. Records stay
// encoded in memory; the default check decodes each one only to learn whether it can be read.
constexpr std::size_t kLibraryChecksumBytes = 32;
constexpr std::size_t kLibraryMaxBody = kTerrainLibraryMaxBytes - kLibraryChecksumBytes;  // 33,554,400

// Copies the text into an owned string, so one return statement serves functions with different
// result types.
std::unexpected<std::string> refuse_library(std::string_view text) { return std::unexpected(std::string(text)); }

// The decoded document is dropped at once; only success or the decoder's message is kept.
std::expected<void, std::string> check_saved_terrain(std::span<const std::uint8_t> record) {
    if (auto document = TerrainSave::decode(record); !document) return std::unexpected(std::move(document.error()));
    return {};
}

// Changes only A to Z and ignores the locale, so names compare the same on every system.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The first character must be a letter or digit, and later ones may also be spaces. "Map 2"
// passes, while " Map" and "Map-2" do not. The empty test must stay ahead of front(), which needs
// at least one character.
bool valid_terrain_name(std::string_view name) {
    if (name.empty() || name.size() > kTerrainNameMaxBytes || !alnum(name.front())) return false;
    return std::ranges::all_of(name.substr(1), [](char c) { return alnum(c) || c == ' '; });
}

// "CAVE" and "cave" are the same name. Spaces count, so "Cave" and "Cave " are different.
bool same_terrain_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
}

// Compares character by character in lower case, and a name that is a prefix of another comes
// first. Digits are not read as numbers: "Map 10" sorts before "map 2" because '1' is less than
// '2'. Names that same_terrain_name calls equal are not less in either direction.
bool terrain_name_less(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool library_has_name(std::span<const LibraryEntry> entries, std::string_view name) {
    return find_terrain_entry(entries, name) != nullptr;
}

// Scans in order and returns the first match, or null if there is none. The pointer refers to the
// caller's entries and lasts only as long as they stay in place.
const LibraryEntry* find_terrain_entry(std::span<const LibraryEntry> entries, std::string_view name) {
    for (const LibraryEntry& entry : entries)
        if (same_terrain_name(entry.name, name)) return &entry;
    return nullptr;
}

std::expected<std::vector<std::uint8_t>, std::string> Library::encode(std::span<const LibraryEntry> entries) {
    auto out = encode_body(entries);
    if (!out) return out;
    const base::Sha256Digest sum = base::Sha256::digest(*out);
    out->insert(out->end(), sum.begin(), sum.end());
    return out;
}

// Entries are written in the order given, without sorting. Each adds 1 byte, the name, 4 bytes and
// the record: a 5-byte name with a 1,000-byte record takes 1,010.
std::expected<std::vector<std::uint8_t>, std::string> Library::encode_body(std::span<const LibraryEntry> entries) {
    std::vector<std::uint8_t> out(kTerrainLibraryMagic.begin(), kTerrainLibraryMagic.end());
    base::put_u32le(out, kTerrainLibraryVersion);
    base::put_u16le(out, static_cast<std::uint16_t>(entries.size()));
    for (const LibraryEntry& entry : entries) {
        // The record pointer is dereferenced without a test, so every entry must have one.
        const std::vector<std::uint8_t>& record = *entry.record;
        // Checked before the copy so that an oversized library is never built.
        if (out.size() + 1 + entry.name.size() + 4 + record.size() > kLibraryMaxBody)
            return refuse_library("The user terrain library exceeds 32 MiB.");
        base::put_u8(out, static_cast<std::uint8_t>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        base::put_u32le(out, static_cast<std::uint32_t>(record.size()));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::expected<Library, std::string> Library::decode(std::span<const std::uint8_t> bytes) {
    return decode(bytes, check_saved_terrain);
}

// The check is called once for each entry in file order, and its error text is returned unchanged,
// so a caller can replace the full decoding with another test.
std::expected<Library, std::string> Library::decode(std::span<const std::uint8_t> bytes, LibraryRecordCheck check) {
    if (bytes.size() < kTerrainLibraryMinBytes || bytes.size() > kTerrainLibraryMaxBytes)
        return refuse_library("The terrain library is truncated or exceeds 32 MiB.");
    const auto body = bytes.first(bytes.size() - kLibraryChecksumBytes);
    const base::Sha256Digest sum = base::Sha256::digest(body);
    if (std::memcmp(sum.data(), bytes.data() + body.size(), kLibraryChecksumBytes) != 0)
        return refuse_library("The terrain library checksum is invalid.");
    return decode_body(body, check);
}

std::expected<Library, std::string> Library::decode_body(std::span<const std::uint8_t> body, LibraryRecordCheck check) {
    if (body.size() < kTerrainLibraryMinBytes - kLibraryChecksumBytes || body.size() > kLibraryMaxBody)
        return refuse_library("The terrain library is truncated or exceeds 32 MiB.");
    if (std::memcmp(body.data(), kTerrainLibraryMagic.data(), kTerrainLibraryMagic.size()) != 0 ||
        base::load_u32le(body.data() + 8) != kTerrainLibraryVersion)
        return refuse_library("The terrain library format is unsupported; saved data was retained.");
    // The count follows 8 bytes of magic and 4 of version, and the entries begin after its 2
    // bytes, at offset 14.
    const std::uint16_t count = base::load_u16le(body.data() + 12);
    if (count > kTerrainLibraryMaxEntries) return refuse_library("The terrain library contains too many entries.");

    Library library;
    library.entries.reserve(count);
    std::size_t pos = 14;
    // pos moves forward only after left() has covered the step, so it never passes the end and the
    // subtraction doesn't wrap.
    const auto left = [&] { return body.size() - pos; };
    for (std::uint16_t i = 0; i < count; ++i) {
        if (left() < 1) return refuse_library("The terrain library contains a truncated entry.");
        const std::size_t name_length = body[pos++];
        if (left() < name_length) return refuse_library("The terrain library contains a truncated entry.");
        std::string name(reinterpret_cast<const char*>(body.data() + pos), name_length);
        pos += name_length;
        if (!base::utf8_valid(name)) return refuse_library("Invalid terrain name.");
        // Only entries already read are searched, which is enough to catch a pair at its second
        // member. "Hill" followed by "HILL" is refused.
        if (!valid_terrain_name(name) || library_has_name(library.entries, name))
            return refuse_library("The terrain library has an invalid or duplicate name.");
        if (left() < 4) return refuse_library("The terrain library contains a truncated entry.");
        const std::uint32_t record_length = base::load_u32le(body.data() + pos);
        pos += 4;
        if (left() < record_length) return refuse_library("The terrain library contains a truncated entry.");
        const auto record = body.subspan(pos, record_length);
        pos += record_length;
        // Runs before the entry is added, on a view into the body; the bytes are copied into a
        // vector of their own only once the record is accepted.
        if (auto checked = check(record); !checked) return std::unexpected(std::move(checked.error()));
        library.entries.push_back(
            {std::move(name), std::make_shared<const std::vector<std::uint8_t>>(record.begin(), record.end())});
    }
    if (left() != 0) return refuse_library("The terrain library has trailing bytes.");
    // The result is in name order whatever order the file had. Duplicates were refused above, so
    // no two names tie.
    std::ranges::stable_sort(library.entries, terrain_name_less, &LibraryEntry::name);
    return library;
}

}  // namespace kx::client::terrain_editor
