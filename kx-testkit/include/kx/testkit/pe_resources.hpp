// Writes the resources of a PE32 program file as Windows lays them out: the
// three-level resource directory (types, names, languages) with named types
// first, the name strings, the data entries and the data, in one section;
// and the resource formats the frontend reads: device-independent bitmaps,
// icons and icon groups, string-table blocks and classic dialog templates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/testkit/pe_image.hpp"

namespace kx::testkit {

struct PeResource {
    std::variant<std::uint16_t, std::u16string> type;  // a number or a name such as u"WAVE"
    std::uint16_t name = 0;
    std::uint16_t language = 2057;
    std::vector<std::uint8_t> data;
    std::uint32_t reserved = 0;  // the data entry's last word
};

// The resource section for a section placed at `section_rva`.
std::vector<std::uint8_t> resource_section(std::span<const PeResource> resources, std::uint32_t section_rva);
// A program file with one section (at 0x1000 unless given) holding the resources, and the
// resource directory's data-directory entry pointing at it.
inline constexpr std::uint32_t kResourceSectionRva = 0x1000;
inline constexpr std::uint32_t kResourceSectionFileOffset = 0x400;
PeSpec resource_program(std::span<const PeResource> resources, std::uint32_t section_rva = kResourceSectionRva);

using Rgb = std::array<std::uint8_t, 3>;

// A bitmap's information header, palette and rows. `indices` are one per
// pixel, top row first; rows are stored bottom-up unless `top_down`.
struct DibSpec {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 8;  // 1, 4 or 8
    bool top_down = false;
    std::vector<Rgb> palette;  // written in full; colours used as given
    std::uint32_t colours_used = 0;
    std::vector<std::uint8_t> indices;
    std::optional<std::uint32_t> image_size;  // default: the pixel rows' size
};
std::vector<std::uint8_t> write_dib(const DibSpec& spec);
// A flat `width` x `height` 8-bit bitmap of 256 colours with a diagonal
// band, the colour indices chosen by `seed`.
std::vector<std::uint8_t> sample_bitmap(std::uint32_t width, std::uint32_t height, std::uint8_t seed,
                                        std::uint16_t bits = 8);
// The same band over pale paper tones only: an 8-bit backdrop on which the
// pages' black, pure red and pure blue inks all read (every palette entry
// has a relative luminance of at least 0.8).
std::vector<std::uint8_t> sample_paper_bitmap(std::uint32_t width, std::uint32_t height);

// An icon image: the bitmap (height field twice the height), then the AND
// mask, one bit a pixel, top row first in `mask` (true = transparent).
std::vector<std::uint8_t> write_icon(const DibSpec& colour, const std::vector<bool>& mask);

struct IconGroupEntry {
    std::uint8_t width = 0, height = 0, colours = 0, reserved = 0;
    std::uint16_t planes = 1, bits = 4;
    std::uint32_t bytes = 0;
    std::uint16_t icon = 0;
};
std::vector<std::uint8_t> write_icon_group(std::span<const IconGroupEntry> entries);

// One string-table block: 16 counted UTF-16LE entries.
std::vector<std::uint8_t> write_string_block(const std::array<std::u16string, 16>& entries);

struct DialogControlSpec {
    std::uint32_t style = 0x50000000;  // visible child
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 10, height = 10;
    std::uint16_t id = 0xFFFF;
    std::variant<std::uint16_t, std::u16string> control_class = std::uint16_t{0x0082};  // static
    std::optional<std::u16string> text = std::u16string();                              // none: an ordinal 0
};
struct DialogSpec {
    std::uint32_t style = 0x80C800C0;  // popup, caption, system menu, font
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 200, height = 100;
    std::u16string caption;
    std::uint16_t point_size = 8;
    std::u16string face = u"MS Sans Serif";
    std::vector<DialogControlSpec> controls;
};
// The classic form (DLGTEMPLATE with its items).
std::vector<std::uint8_t> write_dialog(const DialogSpec& spec);

}  // namespace kx::testkit
