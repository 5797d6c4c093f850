// The one reader of the original frontend executables (32-bit Windows PE
// images): the headers, the section table mapping image addresses to file
// bytes, and the resource directory tree, with a bound on every count and
// size. Direct lookups follow only the path to one resource; walks validate
// every directory of one resource type against a budget. Results borrow the
// caller's file bytes; nothing is copied and nothing is ever run.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kx/client/frontend_menu/resource_reads.hpp"

namespace kx::client::frontend_menu::pe {

inline constexpr std::size_t kMaxFileBytes = 16'777'216;
inline constexpr std::uint32_t kMaxResourceBytes = 8'388'608;
inline constexpr std::uint16_t kMaxSections = 96;
inline constexpr std::uint32_t kMaxDirectoryEntries = 4'096;
inline constexpr std::uint32_t kWalkMaxEntries = 65'536;
inline constexpr std::uint32_t kWalkMaxNameUnits = 65'536;
inline constexpr std::uint64_t kWalkMaxPayload = 8'388'608;
inline constexpr std::uint32_t kUnitBufferRva = 0x118440;

inline constexpr std::uint16_t kEnglishUk = 2057;
inline constexpr std::uint16_t kEnglishUs = 1033;

inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeDialog = 5;
inline constexpr std::uint16_t kTypeStringTable = 6;
inline constexpr std::uint16_t kTypeIconGroup = 14;

inline constexpr std::string_view kDialogPrecedes = "Frontend dialog precedes resources.";
inline constexpr std::string_view kBitmapPrecedes = "Menu bitmap precedes resources.";
inline constexpr std::string_view kIconPrecedes = "Frontend icon precedes its resource section.";
inline constexpr std::string_view kTextPrecedes = "Frontend text precedes resources.";
inline constexpr std::string_view kResourcePrecedes = "Frontend resource precedes its resource section.";

class PeImage {
public:
    [[nodiscard]] static std::expected<PeImage, std::string> parse(Bytes file);

    // The file bytes holding the image range [rva, rva + size).
    [[nodiscard]] std::expected<Bytes, std::string> map_rva_range(std::uint32_t rva, std::uint32_t size) const;
    // The 8 bytes at image address 0x118440, or none when no section holds it.
    [[nodiscard]] std::expected<std::optional<Bytes>, std::string> unit_buffer_extent() const;

    Bytes file;
    Bytes resources;
    std::size_t section_table = 0;
    std::uint16_t section_count = 0;
    std::uint32_t resource_rva = 0;
};

// An id and a name are never equal, even when the name spells the number.
struct ResourceKey {
    std::variant<std::uint16_t, std::string> value;  // the name as UTF-8
    static ResourceKey id(std::uint16_t number) { return {number}; }
    static ResourceKey name(std::string text) { return {std::move(text)}; }
    bool is_name() const { return value.index() == 1; }
    friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
    friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
};

struct LanguageResource {
    Bytes data;
    std::uint16_t name = 0;
    std::uint16_t language = 0;
};

struct WalkBudget {
    std::uint32_t entries = 0;
    std::uint32_t name_units = 0;
    std::uint64_t payload = 0;
};

enum class Child : std::uint8_t { Leaf, Directory };

using Found = std::expected<std::optional<Bytes>, std::string>;

// Direct lookups.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> find_resource_entry(Bytes resources,
                                                                                           std::uint32_t directory,
                                                                                           std::uint32_t id,
                                                                                           Child want);
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> first_language_leaf(Bytes resources,
                                                                                           std::uint32_t directory);
[[nodiscard]] std::expected<Bytes, std::string> resource_leaf_bytes(const PeImage& image, std::uint32_t leaf,
                                                                    std::string_view precedes);
[[nodiscard]] Found read_numbered_resource(const PeImage& image, std::uint32_t type_directory, std::uint16_t name,
                                           std::uint16_t language, std::string_view precedes);
[[nodiscard]] Found read_menu_bitmap(const PeImage& image, std::uint16_t name);
// A custom type named by its UTF-16LE bytes, in LANGID 2057.
[[nodiscard]] Found read_named_type_resource(const PeImage& image, Bytes type_name, std::uint16_t name);
[[nodiscard]] Found resource_data_range(const PeImage& image, std::uint16_t type, std::uint16_t name,
                                        std::optional<std::uint16_t> language);
// A numbered resource of a numbered type: absent when the type or the name
// is missing, an error when the name lacks the language.
[[nodiscard]] Found read_typed_resource(const PeImage& image, std::uint16_t type, std::uint16_t name,
                                        std::uint16_t language, std::string_view precedes);

// Walks.
using DirectoryEntries = std::vector<std::pair<ResourceKey, std::uint32_t>>;
[[nodiscard]] std::expected<DirectoryEntries, std::string> read_resource_directory(Bytes resources,
                                                                                   std::uint32_t directory, Child want,
                                                                                   std::span<const std::uint32_t> above,
                                                                                   WalkBudget& budget);
[[nodiscard]] std::expected<std::vector<LanguageResource>, std::string> collect_language_resources(
    const PeImage& image, const ResourceKey& type);
[[nodiscard]] std::expected<std::vector<LanguageResource>, std::string> read_string_table_blocks(const PeImage& image);

// The UTF-16LE bytes of an ASCII type name such as "WAVE".
std::vector<std::uint8_t> type_name_bytes(std::string_view ascii);

}  // namespace kx::client::frontend_menu::pe
