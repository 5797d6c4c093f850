// The frontend's interface texts from the string tables of an original
// executable: the English (United Kingdom) base table that the menu bundle
// carries as raw blocks, and a catalogue of one chosen language with its own
// cache record. Every text is bounded in UTF-16 units and UTF-8 bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/pe.hpp"

namespace kx::client::frontend_menu {

// String id to non-empty text: the English (United Kingdom) blocks 1 to 355.
using BaseTable = std::map<std::uint16_t, std::string>;

inline constexpr std::uint16_t kTextBlocksTag = 0x7FFF;
inline constexpr std::uint16_t kMaxTextBlock = 355;
inline constexpr std::size_t kTextSectionBound = 65'536;
inline constexpr std::size_t kBundleBound = 4'016'924;

[[nodiscard]] std::expected<void, std::string> parse_text_block(std::uint16_t block, Bytes bytes, BaseTable& table);
// Appends the text-block section when the executable has any of blocks 1 to 355.
[[nodiscard]] std::expected<void, std::string> write_text_blocks(const pe::PeImage& image,
                                                                 std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<BaseTable, std::string> read_text_blocks(Bytes body);

}  // namespace kx::client::frontend_menu

namespace kx::client::frontend_menu::languages {

inline constexpr std::size_t kMaxLabelUnits = 4'096;
inline constexpr std::size_t kUtf16Measure = 2'097'152;
inline constexpr std::size_t kUtf8Total = 3'145'728;
inline constexpr std::size_t kRecordBound = 4'194'304;
inline constexpr std::size_t kMaxEntries = 65'536;
inline constexpr std::size_t kMaxEntryBytes = 12'288;

struct LanguageCatalog {
    std::vector<std::uint16_t> languages;          // ascending
    std::map<std::uint16_t, std::string> strings;  // empty entries included
    std::uint16_t language = 0;

    [[nodiscard]] static std::expected<LanguageCatalog, std::string> from_pe(Bytes image, std::uint16_t language);
    // The catalogue record's size once the invariants hold.
    [[nodiscard]] std::expected<std::size_t, std::string> cache_size() const;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode() const;
    [[nodiscard]] static std::expected<LanguageCatalog, std::string> decode(Bytes record);

    friend bool operator==(const LanguageCatalog&, const LanguageCatalog&) = default;
};

// The UTF-16 units of one label, within 4,096 and without NUL.
[[nodiscard]] std::expected<std::size_t, std::string> check_language_label(std::string_view text);
std::vector<std::uint16_t> frontend_language_ids(std::vector<pe::LanguageResource> resources);

}  // namespace kx::client::frontend_menu::languages
