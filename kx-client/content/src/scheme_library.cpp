// The scheme library's codec and model. Every byte of a stored library is
// outside input: lengths are checked before they are read, the checksum
// before any record, and each copy passes the same checks a new copy does.
#include "kx/client/content/scheme_library.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <unicode/uchar.h>

#include "kx/assets/path.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/content/option_editor.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::client::content {
namespace {

constexpr std::string_view kNameRule =
    "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.";
// The header is the magic, then the version at byte 8 and the copy count at byte 12; records begin
// at byte 16. Encode writes no padding after the magic, so these offsets hold only while the magic
// is 8 bytes long.
constexpr std::size_t kHeaderBytes = 16;
// One byte of kind, one of name length, two of flags and four of payload length. A copy named
// "abc" with 131 payload bytes takes 8 + 3 + 131 = 142 bytes, and a library holding just that copy
// takes 16 + 142 + 32 = 190.
constexpr std::size_t kRecordHeaderBytes = 8;
constexpr std::size_t kChecksumBytes = 32;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// An ASCII letter, digit, "_" or "-", or a non-ASCII letter or digit.
bool allowed(char32_t c) {
    // The cast matters because isalnum takes an int that must fit an unsigned char, and the range
    // test above it guarantees that.
    if (c < 0x80) return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == U'_' || c == U'-';
    const auto cp = static_cast<UChar32>(c);
    if (u_isUAlphabetic(cp)) return true;
    const auto type = static_cast<UCharCategory>(u_charType(cp));
    // The number categories let in characters such as "²", which are not alphabetic, while signs
    // such as "€" are refused.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Compares keys rather than spellings, so two names that AssetPath reduces to one key count as the
// same copy. The kind is tested first: an option scheme and a weapon scheme may share a name.
bool same_name(const SchemeCopy& a, SchemeKind kind, const std::string& key) {
    if (a.kind != kind) return false;
    auto other = check_copy_name(a.name);
    return other && *other == key;
}

}  // namespace

// Option bytes go through the editor's own entry check, so whatever passes here can also be opened
// for editing. That check is about form, and a profile the frontend does not support still passes.
std::expected<void, std::string> validate(SchemeKind kind, std::span<const std::uint8_t> bytes) {
    if (kind == SchemeKind::Options) {
        auto editor = OptionEditor::from_bytes(bytes);
        if (!editor) return std::unexpected(std::move(editor.error()));
        return {};
    }
    auto scheme = formats::WeaponScheme::parse(bytes);
    if (!scheme) return std::unexpected(formats::to_string(scheme.error()));
    return {};
}

// Returns the lookup key, not the name; callers that only want the check drop it. The name is
// limited twice, in UTF-8 bytes and in Windows-1252 characters, because the two differ: "é" is two
// bytes but one character.
std::expected<std::string, std::string> check_copy_name(std::string_view name) {
    if (name.empty() || name.size() > kSchemeNameBytes) return fail(kNameRule);
    auto encoded = formats::encode_windows1252(name);
    if (!encoded) return std::unexpected("User-copy names use Windows-1252: " + formats::to_string(encoded.error()));
    if (encoded->size() > kSchemeNameCharacters) return fail(kNameRule);
    // The position is advanced by utf8_next itself, which is why the loop has no step of its own.
    for (std::size_t pos = 0; pos < name.size();) {
        if (!allowed(base::utf8_next(name, pos))) return fail(kNameRule);
    }
    auto path = assets::AssetPath::parse(name);
    if (!path) return std::unexpected(assets::to_string(path.error()));
    return path->key();
}

std::expected<SchemeCopy, std::string> SchemeCopy::make(std::string name, SchemeKind kind,
                                                        std::vector<std::uint8_t> payload) {
    if (auto checked = check_copy_name(name); !checked) return std::unexpected(std::move(checked.error()));
    if (auto ok = validate(kind, payload); !ok) return std::unexpected(std::move(ok.error()));
    return SchemeCopy{std::move(name), std::move(payload), kind};
}

// A name that breaks the rules can't belong to a stored copy, so it gives null like a missing one.
// The result points into the copies list and is valid only until that list changes.
const SchemeCopy* SchemeLibrary::find(SchemeKind kind, std::string_view name) const {
    auto key = check_copy_name(name);
    if (!key) return nullptr;
    for (const SchemeCopy& c : copies)
        if (same_name(c, kind, *key)) return &c;
    return nullptr;
}

std::expected<SchemeLibrary, std::string> SchemeLibrary::decode(std::span<const std::uint8_t> bytes) {
    // The size is tested before the magic is compared, so a short input is never read past its
    // end. The minimum must cover the 16 byte header and the 32 byte checksum, or the subtraction
    // that finds the end of the records would wrap.
    if (bytes.size() < kSchemeLibraryMinBytes || bytes.size() > kSchemeLibraryBytes ||
        std::memcmp(bytes.data(), kSchemeLibraryMagic.data(), kSchemeLibraryMagic.size()) != 0)
        return fail("Invalid or oversized native scheme library; previous schemes retained.");
    if (base::load_u32le(bytes.data() + 8) != kSchemeLibraryVersion)
        return fail("Unsupported native scheme library version");
    const std::uint32_t count = base::load_u32le(bytes.data() + 12);
    // The count is limited before it is used to reserve memory.
    if (count > kSchemeCopies) return fail("Counted oversized scheme library");
    const std::size_t end = bytes.size() - kChecksumBytes;
    const base::Sha256Digest sum = base::Sha256::digest(bytes.first(end));
    // The checksum covers everything before it, header included, so a changed count or version is
    // caught as well as a changed record.
    if (!std::equal(sum.begin(), sum.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end)))
        return fail("Scheme library checksum failed");

    SchemeLibrary library;
    library.copies.reserve(count);
    std::vector<std::pair<SchemeKind, std::string>> keys;
    std::size_t at = kHeaderBytes;
    for (std::uint32_t n = 0; n < count; ++n) {
        // The read position never passes the end, so this subtraction can't wrap. Comparing what
        // is left with what is needed, here and for the name and payload, also avoids adding an
        // untrusted length to the position.
        if (end - at < kRecordHeaderBytes) return fail("Truncated scheme record header");
        const std::uint8_t kind = bytes[at];
        const std::size_t name_bytes = bytes[at + 1];
        const std::uint16_t flags = base::load_u16le(bytes.data() + at + 2);
        const std::uint32_t payload_bytes = base::load_u32le(bytes.data() + at + 4);
        // This must come before the cast to SchemeKind further down, so that only the two known
        // values reach the enum.
        if (kind != 1 && kind != 2) return fail("Unknown native scheme kind");
        if (flags != 0) return fail("Unsupported scheme record flags");
        if (name_bytes == 0 || name_bytes > kSchemeNameBytes || payload_bytes > kSchemePayloadBytes)
            return fail("Counted oversized scheme record");
        at += kRecordHeaderBytes;
        if (end - at < name_bytes) return fail("Truncated scheme name");
        std::string name(reinterpret_cast<const char*>(bytes.data() + at), name_bytes);
        if (!base::utf8_valid(name)) return fail("Invalid scheme name encoding");
        at += name_bytes;
        if (end - at < payload_bytes) return fail("Truncated scheme payload");
        std::vector<std::uint8_t> payload(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(at + payload_bytes));
        at += payload_bytes;
        auto copy = SchemeCopy::make(std::move(name), static_cast<SchemeKind>(kind), std::move(payload));
        if (!copy) return std::unexpected(std::move(copy.error()));
        // The value call can't fail here, as make has just accepted this very name.
        auto key = std::pair{copy->kind, check_copy_name(copy->name).value()};
        // Keys are paired with the kind, as in same_name, so the same name is a duplicate only
        // within one kind.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return fail("Duplicate scheme name");
        keys.push_back(std::move(key));
        library.copies.push_back(std::move(*copy));
    }
    // The records must fill the space up to the checksum exactly; a count that is too low shows up
    // here as leftover bytes.
    if (at != end) return fail("Trailing native scheme data");
    return library;
}

// Writes the layout that decode reads. Each copy is checked again because its fields are open to
// change after make. Duplicates are not looked for here: put replaces by name, and decode refuses
// them.
std::expected<std::vector<std::uint8_t>, std::string> SchemeLibrary::encode(const SchemeLibrary& library) {
    if (library.copies.size() > kSchemeCopies) return fail("Too many scheme records");
    std::vector<std::uint8_t> out(kSchemeLibraryMagic.begin(), kSchemeLibraryMagic.end());
    base::put_u32le(out, kSchemeLibraryVersion);
    base::put_u32le(out, static_cast<std::uint32_t>(library.copies.size()));
    for (const SchemeCopy& c : library.copies) {
        if (auto name = check_copy_name(c.name); !name) return std::unexpected(std::move(name.error()));
        if (auto ok = validate(c.kind, c.payload); !ok) return std::unexpected(std::move(ok.error()));
        // The checksum is counted in advance, so the finished file stays within the limit even
        // though its last 32 bytes are added after the loop.
        if (out.size() + kRecordHeaderBytes + c.name.size() + c.payload.size() + kChecksumBytes > kSchemeLibraryBytes)
            return fail("Scheme library exceeds 1 MiB");
        out.push_back(static_cast<std::uint8_t>(c.kind));
        out.push_back(static_cast<std::uint8_t>(c.name.size()));
        // These two zero bytes are the flags field, which decode requires to be zero.
        out.push_back(0);
        out.push_back(0);
        base::put_u32le(out, static_cast<std::uint32_t>(c.payload.size()));
        out.insert(out.end(), c.name.begin(), c.name.end());
        out.insert(out.end(), c.payload.begin(), c.payload.end());
    }
    const base::Sha256Digest sum = base::Sha256::digest(out);
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

// Works on a copy of the library and returns it, leaving the given one as it was. The key is taken
// before the scheme is moved into the list, since the search still needs it.
std::expected<SchemeLibrary, std::string> SchemeLibrary::put(const SchemeLibrary& library, SchemeCopy copy) {
    auto key = check_copy_name(copy.name);
    if (!key) return std::unexpected(std::move(key.error()));
    SchemeLibrary next = library;
    auto same = std::find_if(next.copies.begin(), next.copies.end(),
                             [&](const SchemeCopy& c) { return same_name(c, copy.kind, *key); });
    // A copy with the same kind and key is replaced where it stands, which keeps the order and
    // works even when the library is full. Only a new name needs a free place.
    if (same != next.copies.end()) {
        *same = std::move(copy);
    } else if (next.copies.size() >= kSchemeCopies) {
        return fail(kSchemeLibraryFullText);
    } else {
        next.copies.push_back(std::move(copy));
    }
    // The encoded bytes are thrown away; the call is made for its checks, so a library that put
    // returns is known to be within the size limit and to hold valid copies.
    if (auto encoded = encode(next); !encoded) return std::unexpected(std::move(encoded.error()));
    return next;
}

// The allowed characters include no dot or path separator, so the result is a single file name
// with one extension: "duel" becomes "duel.opt" for options and "duel.wep" for weapons.
std::expected<std::string, std::string> legacy_file_name(std::string_view name, SchemeKind kind) {
    if (auto checked = check_copy_name(name); !checked) return std::unexpected(std::move(checked.error()));
    return std::string(name) + (kind == SchemeKind::Options ? ".opt" : ".wep");
}

// Name and payload are checked before the store is made, so a copy that would be refused never
// gets a store of its own.
std::expected<profile_store::ContentStore, std::string> SchemeLibrary::legacy_store(
    std::filesystem::path folder, std::vector<std::filesystem::path> original_roots, const SchemeCopy& copy) {
    auto file = legacy_file_name(copy.name, copy.kind);
    if (!file) return std::unexpected(std::move(file.error()));
    if (auto ok = validate(copy.kind, copy.payload); !ok) return std::unexpected(std::move(ok.error()));
    return profile_store::ContentStore::make(std::move(folder), std::move(original_roots), *file, kSchemePayloadBytes);
}

}  // namespace kx::client::content
