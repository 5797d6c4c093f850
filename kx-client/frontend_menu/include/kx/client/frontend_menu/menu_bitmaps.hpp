// The frontend's indexed bitmaps and icons: for each kind of image the exact
// form it is accepted in (a profile) and its decoding into RGBA pixels, top
// row first. A bitmap that differs in size, depth, compression or palette
// from its profile is refused, never converted.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/resource_reads.hpp"

namespace kx::client::frontend_menu {

// One decoded image: width x height x 4 bytes (red, green, blue, alpha not
// premultiplied), rows from the top.
struct MenuImage {
    std::vector<std::uint8_t> pixels;
    std::uint16_t id = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const MenuImage&, const MenuImage&) = default;
};

struct IndexedLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 8;  // 4 or 8
    bool top_down = false;
    std::optional<std::uint32_t> key;  // blue + 256 x green + 65,536 x red becomes transparent
};

// The RGBA pixels of packed indices, or none for a row or an index beyond its data.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_indexed(Bytes palette, Bytes pixels,
                                                                      const IndexedLayout& layout);

[[nodiscard]] std::expected<MenuImage, std::string> menu_bitmap(std::uint16_t id, std::uint16_t width,
                                                                std::uint16_t height, Bytes body);
[[nodiscard]] std::expected<MenuImage, std::string> results_bitmap(std::uint16_t id, std::uint16_t width,
                                                                   std::uint16_t height, Bytes body);
[[nodiscard]] std::expected<MenuImage, std::string> multiplayer_bitmap(std::uint16_t id, std::uint16_t width,
                                                                       std::uint16_t height, std::uint16_t depth,
                                                                       Bytes body);
[[nodiscard]] std::expected<MenuImage, std::string> video_preview(std::uint16_t id, Bytes body);
[[nodiscard]] std::expected<MenuImage, std::string> statistics_background_profile(Bytes body);
[[nodiscard]] std::expected<MenuImage, std::string> mission_failure_background_profile(Bytes body);
[[nodiscard]] std::expected<std::array<MenuImage, 2>, std::string> missions_button_faces_profile(Bytes group);

struct IconHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // the icon's, half the stored height field
    std::uint16_t bits = 0;
    std::uint32_t palette = 0;
};
[[nodiscard]] std::expected<IconHeader, std::string> icon_header(Bytes icon);
[[nodiscard]] std::expected<MenuImage, std::string> icon_face(std::uint16_t group, std::uint16_t width,
                                                              std::uint16_t height, Bytes icon);
[[nodiscard]] std::expected<MenuImage, std::string> setup_strip(Bytes strip);

inline constexpr std::array<std::uint16_t, 6> kVideoPreviewIds{275, 278, 281, 282, 283, 284};

}  // namespace kx::client::frontend_menu
