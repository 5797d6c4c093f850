// The original CD's music titles: taken from the frontend executable's table
// of C-string addresses at image address 0x116280, kept in the menu bundle as
// section 0x7FF8 (a count byte, then length-prefixed Windows-1252 titles) and
// read back from it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/resource_reads.hpp"

namespace kx::client::frontend_menu {

namespace pe {
class PeImage;
}

inline constexpr std::uint16_t kCdTitlesTag = 0x7FF8;
inline constexpr std::uint32_t kCdTitleTableRva = 0x116280;
inline constexpr std::uint32_t kCdImageBase = 0x400000;

struct CdTitlesRead {
    std::vector<std::string> titles;  // UTF-8
    std::size_t next = 0;             // the position after the record
};

// A title of 1 to 63 printable Windows-1252 bytes that is not blank; the
// text decoded and untrimmed.
[[nodiscard]] std::expected<std::string, std::string> check_cd_title(Bytes bytes);
// Appends the section, or nothing when no section holds the table.
[[nodiscard]] std::expected<void, std::string> write_cd_titles(const pe::PeImage& image,
                                                               std::vector<std::uint8_t>& bundle);
// None, position unmoved, when the record at `position` is not the section.
[[nodiscard]] std::expected<std::optional<CdTitlesRead>, std::string> read_cd_titles(Bytes bundle,
                                                                                     std::size_t position);

}  // namespace kx::client::frontend_menu
