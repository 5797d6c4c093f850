// The resources of a synthetic original frontend program ("frontend.exe"):
// the 22 menu bitmaps, the default weapon scheme, the four frontend samples
// and the multiplayer click, string tables in English (United Kingdom) and
// German, every dialog template group (the mission dialogs in both
// languages), the editor icons with their setup strip, the Missions button
// faces, the mission-failure background, the startup labels (the reserved
// landscape code "TARVOLD-SAMPLE"), the random names and, in a data section
// of their own, the readout units "px" and "m" and the table of three CD
// titles. The larger optional artwork
// (results, multiplayer, video previews, statistics and credits
// backgrounds) is left out to keep the sample small.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/testkit/pe_resources.hpp"

namespace kx::testkit {

inline constexpr std::uint16_t kGermanLangid = 1031;

// What a test leaves out of the sample program. Without the terrain
// window's bitmap (227) the terrain editor shows as the hub's column page.
inline constexpr std::uint16_t kTerrainWindowBitmapId = 227;
struct FrontendSampleOptions {
    bool terrain_window_bitmap = true;
};

std::vector<PeResource> frontend_program_resources();
std::vector<PeResource> frontend_program_resources(const FrontendSampleOptions& options);
// The text of string id `id` in the sample's tables of `language`.
std::u16string frontend_sample_text(std::uint16_t language, std::uint16_t id);
// A weapon dialog laying out every weapon field: each numeric field's label,
// input below it and readout, the two others' label and input side by side.
DialogSpec weapon_dialog(std::uint16_t number);
// The program: the resources in a section at 0x200000, the readout units at
// 0x118440 in a section at 0x118400.
std::vector<std::uint8_t> frontend_program();
std::vector<std::uint8_t> frontend_program(std::span<const PeResource> resources);
std::vector<std::uint8_t> frontend_program(const FrontendSampleOptions& options);
// The sample's CD titles, in table order.
std::vector<std::string> frontend_sample_cd_titles();
// The program with its CD title table at 0x116280 in a section at 0x116200
// pointing at `strings`, each written as given (a test adds the terminator),
// then a zero address; no such section for none. `image_base` is the
// header's and the one the addresses assume.
std::vector<std::uint8_t> frontend_program(std::span<const PeResource> resources,
                                           const std::optional<std::vector<std::vector<std::uint8_t>>>& strings,
                                           std::uint32_t image_base = 0x400000);
std::vector<std::uint8_t> sample_startup_labels(std::string_view reserved_code);

}  // namespace kx::testkit
