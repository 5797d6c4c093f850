// The named terrain library: up to 64 saved terrain records kept under names
// of the user's own in "terrain-library-v1.kxterrains". Each entry's record is
// exactly what the saved terrain file holds, so an entry restores without the
// game data and is checked by the same decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::terrain_editor {

inline constexpr std::string_view kTerrainLibraryFile = "terrain-library-v1.kxterrains";
inline constexpr std::string_view kTerrainLibraryMagic{"KXTLIB\x1A\0", 8};
inline constexpr std::uint32_t kTerrainLibraryVersion = 1;
inline constexpr std::uint64_t kTerrainLibraryMaxBytes = 33'554'432;
inline constexpr std::size_t kTerrainLibraryMinBytes = 46;
inline constexpr std::size_t kTerrainLibraryMaxEntries = 64;
inline constexpr std::size_t kTerrainNameMaxBytes = 32;

struct LibraryEntry {
    std::string name;
    std::shared_ptr<const std::vector<std::uint8_t>> record;  // a saved terrain record, never null
};

// The check every entry's record passes while a library is read: its
// refusal refuses the library.
using LibraryRecordCheck = std::expected<void, std::string> (*)(std::span<const std::uint8_t> record);

// The entries in ascending name order.
struct Library {
    std::vector<LibraryEntry> entries;

    // The file bytes of these entries, in the order given. The caller passes
    // at most 64 entries whose names follow the name rule.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode(
        std::span<const LibraryEntry> entries);
    // Checks the whole file, decodes every record, and sorts by name.
    [[nodiscard]] static std::expected<Library, std::string> decode(std::span<const std::uint8_t> bytes);
    // The same with another record check, for a reader of the file's layout
    // alone (the fuzz target of the entries, whose records are not terrains).
    [[nodiscard]] static std::expected<Library, std::string> decode(std::span<const std::uint8_t> bytes,
                                                                    LibraryRecordCheck check);

    // The two steps around the file's checksum: the file without its
    // trailer, and the reader of such a body. A body from outside is read
    // only through decode; the fuzz targets take these to reach the entries
    // without a digest an input.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode_body(
        std::span<const LibraryEntry> entries);
    [[nodiscard]] static std::expected<Library, std::string> decode_body(std::span<const std::uint8_t> body,
                                                                         LibraryRecordCheck check);
};

// 1 to 32 bytes: an ASCII letter or digit, then letters, digits or spaces.
bool valid_terrain_name(std::string_view name);
// Equal once A to Z are mapped to lower case.
bool same_terrain_name(std::string_view a, std::string_view b);
// Name order: bytes compared with A to Z in lower case, then the shorter first.
bool terrain_name_less(std::string_view a, std::string_view b);
bool library_has_name(std::span<const LibraryEntry> entries, std::string_view name);
// The first entry in name order with the same name, or null.
const LibraryEntry* find_terrain_entry(std::span<const LibraryEntry> entries, std::string_view name);

}  // namespace kx::client::terrain_editor
