// The user's named copies of option and weapon schemes: the model, the codec
// of the one library file "schemes-v1.kxschemes" (magic, version, records,
// SHA-256) and the store of a single legacy user copy ("<name>.opt" or
// "<name>.wep", the bare original file).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::profile_store {
class ContentStore;
}

namespace kx::client::content {

inline constexpr std::string_view kSchemeLibraryFile = "schemes-v1.kxschemes";
inline constexpr std::string_view kSchemeLibraryMagic{"KXSCHMS\0", 8};
inline constexpr std::uint32_t kSchemeLibraryVersion = 1;
inline constexpr std::size_t kSchemeLibraryBytes = 1'048'576;
inline constexpr std::size_t kSchemeLibraryMinBytes = 48;
inline constexpr std::size_t kSchemeCopies = 128;
inline constexpr std::size_t kSchemeNameBytes = 144;
inline constexpr std::size_t kSchemeNameCharacters = 48;
inline constexpr std::size_t kSchemePayloadBytes = 5'344;
inline constexpr std::string_view kSchemeLibraryFullText = "Scheme library is full (128 user copies).";

enum class SchemeKind : std::uint8_t { Options = 1, Weapons = 2 };

// Whether the bytes are a whole scheme file of the kind, or the refusal.
[[nodiscard]] std::expected<void, std::string> validate(SchemeKind kind, std::span<const std::uint8_t> bytes);

// The user-copy name rule; the name's identity (its case-folded lookup key).
[[nodiscard]] std::expected<std::string, std::string> check_copy_name(std::string_view name);

struct SchemeCopy {
    std::string name;
    std::vector<std::uint8_t> payload;
    SchemeKind kind = SchemeKind::Options;

    // The name rule, then the payload's validation.
    [[nodiscard]] static std::expected<SchemeCopy, std::string> make(std::string name, SchemeKind kind,
                                                                     std::vector<std::uint8_t> payload);
    bool operator==(const SchemeCopy&) const = default;
};

struct SchemeLibrary {
    std::vector<SchemeCopy> copies;  // in stored order, at most 128

    [[nodiscard]] static std::expected<SchemeLibrary, std::string> decode(std::span<const std::uint8_t> bytes);
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode(const SchemeLibrary& library);
    // A new library with the copy in place of the one of its kind and name, or
    // appended; refused when full or when the result would not encode.
    [[nodiscard]] static std::expected<SchemeLibrary, std::string> put(const SchemeLibrary& library, SchemeCopy copy);
    // The store of the copy's legacy user copy file in the storage folder.
    [[nodiscard]] static std::expected<profile_store::ContentStore, std::string> legacy_store(
        std::filesystem::path folder, std::vector<std::filesystem::path> original_roots, const SchemeCopy& copy);

    // The copy of that kind whose name is the same name, or null.
    const SchemeCopy* find(SchemeKind kind, std::string_view name) const;
    bool operator==(const SchemeLibrary&) const = default;
};

// The legacy file's name: the checked name, "." and "opt" or "wep".
[[nodiscard]] std::expected<std::string, std::string> legacy_file_name(std::string_view name, SchemeKind kind);

}  // namespace kx::client::content
