// The original game's in-match messages, read as data out of its program file
// "davove2.exe" (a PE32 image for x86) at fixed addresses: the root HUD's
// caption groups and kill messages, the weapon names, and the status texts
// and formats. Every step is checked so that an unfamiliar file is refused
// rather than misread. The file is only ever read as bytes.
//
// None of these texts is ever a format string of a formatting library: the
// walkers below copy literal bytes and insert names and arguments verbatim.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/assets/asset_source.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::string_view kCaptionProgramFile = "davove2.exe";
inline constexpr std::uint64_t kCaptionSourceMaxBytes = 16'777'216;
inline constexpr std::uint32_t kCaptionImageBase = 0x400000;
inline constexpr std::uint64_t kCaptionSelectionMaxBytes = 16'384;
inline constexpr std::size_t kCaptionGroups = 21;
inline constexpr std::size_t kCaptionWeaponNames = 49;
inline constexpr std::size_t kCaptionStatusTexts = 13;

// Where each caption group's pointer array lies and how many texts it holds.
// Groups 5 to 19 are the kill messages for 1 to 15 kills; 20 the activations.
struct CaptionGroupSource {
    std::uint32_t va;
    std::uint32_t count;
};
inline constexpr std::array<CaptionGroupSource, kCaptionGroups> kCaptionGroupSources{{
    {0x47F4D0, 10}, {0x47F500, 5}, {0x47F518, 6}, {0x47F538, 6}, {0x47F388, 10}, {0x47F558, 18}, {0x47F5A8, 11},
    {0x47F5D8, 9},  {0x47F600, 5}, {0x47F618, 6}, {0x47F638, 8}, {0x47F660, 6},  {0x47F680, 6},  {0x47F6A0, 8},
    {0x47F6C8, 4},  {0x47F6E0, 6}, {0x47F700, 4}, {0x47F718, 3}, {0x47F728, 5},  {0x47F740, 5},  {0x47F3B8, 17},
}};
inline constexpr std::uint32_t kCaptionKillTableVa = 0x47F8E0;  // the VAs of groups 5 to 19
inline constexpr std::uint32_t kCaptionWeaponNameZeroVa = 0x4797CC;
// The pointers to weapon names 1 to 48, in weapon order.
inline constexpr std::array<std::uint32_t, 48> kCaptionWeaponNamePointers{
    0x47F818, 0x47F81C, 0x47F820, 0x47F8C8, 0x47F824, 0x47F828, 0x47F82C, 0x47F834, 0x47F83C, 0x47F840,
    0x47F844, 0x47F848, 0x47F84C, 0x47F850, 0x47F854, 0x47F88C, 0x47F858, 0x47F85C, 0x47F8B0, 0x47F8C4,
    0x47F870, 0x47F874, 0x47F878, 0x47F87C, 0x47F8CC, 0x47F884, 0x47F880, 0x47F888, 0x47F894, 0x47F898,
    0x47F8A4, 0x47F890, 0x47F8A8, 0x47F830, 0x47F8C0, 0x47F8AC, 0x47F838, 0x47F860, 0x47F864, 0x47F868,
    0x47F8B8, 0x47F8BC, 0x47F8B4, 0x47F86C, 0x47F8A0, 0x47F89C, 0x47F8D0, 0x47F8D4};

// A status text or format: read at the VA, or through the pointer stored
// there; a format carries its argument contract ('s' a text, 'd' a number).
struct StatusSource {
    std::uint32_t va;
    bool pointer;
    std::string_view contract;  // empty for a plain text
};
inline constexpr std::array<StatusSource, kCaptionStatusTexts> kStatusSources{{
    {0x478AC8, false, "s"},
    {0x478AC0, false, "d"},
    {0x478AB8, false, "ds"},
    {0x478AA8, false, "ss"},
    {0x478A9C, false, "sd"},
    {0x478AB4, false, ""},
    {0x478AB0, false, ""},
    {0x47F2E4, true, ""},
    {0x47F2DC, true, ""},
    {0x47F2E0, true, ""},
    {0x4709E0, false, "ds"},
    {0x4709DC, false, "d"},
    {0x47F8D8, true, ""},
}};

// Owned Windows-1252 byte strings without their terminators.
struct OriginalCaptions {
    std::array<std::vector<std::string>, kCaptionGroups> groups;
    std::array<std::string, kCaptionWeaponNames> weapon_names;  // by weapon identifier
    std::array<std::string, kCaptionStatusTexts> status;        // in the order of kStatusSources
    friend bool operator==(const OriginalCaptions&, const OriginalCaptions&) = default;
};

// The file-backed sections of a checked program image.
struct CaptionImage {
    struct Section {
        std::uint32_t raw_pointer = 0;
        std::uint32_t raw_size = 0;
        std::uint32_t virtual_address = 0;  // relative to the image base
    };
    std::span<const std::uint8_t> bytes;
    std::vector<Section> sections;
};

// The PE checks of a program file's bytes.
[[nodiscard]] std::expected<CaptionImage, std::string> parse_caption_image(std::span<const std::uint8_t> bytes);
// The file bytes from `va` to the end of its section, at most `max` of them.
[[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> locate_caption_section(
    const CaptionImage& image, std::uint32_t va, std::uint32_t max);

// The bounded reads the caption reader makes, one primitive a read. The
// selection cursor counts the program bytes taken for captions so far; no
// read takes it past 16 KiB, and a failed read leaves it as it was. Every
// offset sum is checked: one that would wrap fails with
// "Original caption offset overflows." (`caption_truncated_error`).
inline constexpr std::uint32_t kStatusNameReadBytes = 33;   // 32 name bytes and the NUL
inline constexpr std::uint32_t kStatusTextReadBytes = 129;  // 128 text bytes and the NUL
std::string caption_truncated_error();
// cursor + 4, for one more 32-bit caption pointer.
[[nodiscard]] std::expected<std::uint32_t, std::string> advance_caption_selection(std::uint32_t cursor);
// The name at `va` without its terminator, at most 32 bytes.
[[nodiscard]] std::expected<std::string, std::string> read_status_name(const CaptionImage& image, std::uint32_t va,
                                                                       std::uint32_t& cursor);
// The printable status text at `va`, at most 128 bytes before its terminator.
[[nodiscard]] std::expected<std::string, std::string> read_actor_status_text(const CaptionImage& image,
                                                                             std::uint32_t va, std::uint32_t& cursor);
// The status text the 32-bit pointer at `pointer_va` leads to.
[[nodiscard]] std::expected<std::string, std::string> read_status_text_at(const CaptionImage& image,
                                                                          std::uint32_t pointer_va,
                                                                          std::uint32_t& cursor);
// The status format at `va`, its directives checked against `contract`
// ('s' a text, 'd' a number, in order; "%%" takes none).
[[nodiscard]] std::expected<std::string, std::string> read_status_format(const CaptionImage& image, std::uint32_t va,
                                                                         std::uint32_t& cursor,
                                                                         std::string_view contract);
// Little-endian scalars and sub-slices of caption data.
[[nodiscard]] std::expected<std::uint16_t, std::string> read_caption_u16(std::span<const std::uint8_t> data,
                                                                         std::uint32_t offset);
[[nodiscard]] std::expected<std::uint32_t, std::string> read_caption_dword(std::span<const std::uint8_t> data,
                                                                           std::uint32_t offset);
[[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> caption_range(
    std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t length);

// None when the data folder has no program file.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, std::string> read_original_captions(
    const assets::AssetSource& reads);

// The text of a root HUD caption: kinds 0 to 4 their groups, 5 the kill
// message for `kill_count`, any other the activation message; the variant is
// `selector` modulo the group's size; "%s" takes `name` (up to its first
// NUL). None without captions.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
    const std::optional<OriginalCaptions>& captions, std::uint8_t kind, std::uint8_t kill_count, std::uint8_t selector,
    std::optional<std::span<const std::uint8_t>> name);

using StatusArgument = std::variant<std::uint32_t, std::string_view>;
// Appends `format` with "%d" and "%s" filled from `arguments` in order.
[[nodiscard]] std::expected<void, std::string> format_actor_status(std::string& out, std::string_view format,
                                                                   std::span<const StatusArgument> arguments);

}  // namespace kx::client::hotseat_match::resources
