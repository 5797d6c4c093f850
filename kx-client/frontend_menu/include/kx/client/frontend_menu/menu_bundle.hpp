// The menu bundle "frontend-menu-2057.kxui": this program's own record of
// what the frontend takes from the original frontend executable, so that a
// later start needs only the bundle. The reader checks every record again
// while decoding it; the import writes it from the executable.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/frontend_menu/menu_bitmaps.hpp"
#include "kx/client/frontend_menu/random_names.hpp"
#include "kx/client/frontend_menu/startup.hpp"

namespace kx::formats {
struct OpaqueSchemeError;
}

namespace kx::client::frontend_menu {

inline constexpr std::string_view kBundleFileName = "frontend-menu-2057.kxui";
inline constexpr std::string_view kDataOnlyBundlePath = "Data/Frontend/frontend-menu-2057.kxui";
inline constexpr std::string_view kFrontendProgram = "frontend.exe";
inline constexpr std::array<std::uint8_t, 8> kBundleSignature{'K', 'X', 'M', 'E', 'N', 'U', 0x01, 0x00};

struct MenuImageSpec {
    std::uint16_t id = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
// The 22 menu images in file order; a bundle may end after the first 16.
extern const std::array<MenuImageSpec, 22> kMenuImages;
inline constexpr std::size_t kShortBundleImages = 16;

// The frontend samples (stored under their id with the high bit set) and the
// multiplayer click.
inline constexpr std::array<std::uint16_t, 4> kSampleIds{2132, 2134, 2135, 2136};
inline constexpr std::uint16_t kClickId = 322;

struct MultiplayerArtSpec {
    std::uint16_t id = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 8;
};
std::vector<MultiplayerArtSpec> multiplayer_artwork_table();  // the 76 members in order

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using WaterColour = std::array<std::uint8_t, 3>;

// The startup labels' reserved landscape code, with the section's whole body.
struct StartupLabels {
    std::string reserved_landscape_code;
    SharedBytes body;
};

struct MenuAssets {
    std::vector<MenuImage> images;  // 22, or 16 for a bundle that ends after image 16
    std::optional<std::vector<std::uint8_t>> default_weapon_scheme;
    std::map<std::uint16_t, SharedBytes> samples;  // 2132, 2134, 2135, 2136 and the click 322
    std::optional<BaseTable> base_table;
    std::optional<ReadoutUnits> readout_units;
    std::optional<DialogMap> dialogs;
    std::optional<MenuImage> credits_background;
    std::optional<StartupLabels> startup_labels;
    std::optional<std::vector<std::string>> random_names;       // Windows-1252 bytes
    std::optional<std::vector<std::string>> cd_titles;          // 1 to 9, UTF-8
    std::optional<std::vector<MenuImage>> editor_icons;         // 143, 145, 147, 244
    std::optional<std::vector<MenuImage>> results_artwork;      // 3 to 5, in member order
    std::optional<std::vector<MenuImage>> multiplayer_artwork;  // 76
    std::optional<std::vector<MenuImage>> video_previews;       // 6
    std::optional<MenuImage> statistics_background;
    std::optional<MenuImage> mission_failure_background;
    std::optional<std::array<MenuImage, 2>> missions_button_faces;
    // Not in the file: the loading job fills it, keyed by the theme folder's lookup key.
    std::map<std::string, WaterColour> terrain_colours;

    [[nodiscard]] static std::expected<MenuAssets, std::string> from_bundle(Bytes data);
    // The records of a bundle from the image after those `out` already
    // holds, read from `data` at `offset` to the end: the bundle's reading
    // resumed past images decoded before (from_bundle starts with none). On
    // a refusal `out` holds what was read before it.
    [[nodiscard]] static std::expected<void, std::string> read_from(Bytes data, std::size_t offset, MenuAssets& out);
    // The sections after a whole bundle's 22 images, from the default weapon
    // scheme to the end, read from `data` at `offset` into `out`; on a
    // refusal `out` holds what was read before it.
    [[nodiscard]] static std::expected<void, std::string> read_sections(Bytes data, std::size_t offset,
                                                                        MenuAssets& out);
    // The bundle built from the original frontend executable's resources.
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> bundle_from_pe(Bytes executable);
};

// The sample envelope: 12 to 65,536 bytes, "RIFF", "WAVE" at 8, a consistent length.
bool sample_envelope_ok(Bytes body);
// "invalid or unsupported opaque scheme: " and the error as a variant name
// with its fields, such as "UnsupportedLength { actual: 5345 }".
std::string scheme_error_text(const formats::OpaqueSchemeError& error);
inline constexpr std::string_view kSampleEnvelopeText =
    "Original frontend sample has a corrupt or unsupported WAVE envelope.";

}  // namespace kx::client::frontend_menu
