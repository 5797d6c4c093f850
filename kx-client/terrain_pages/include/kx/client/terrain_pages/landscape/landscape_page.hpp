// The terrain window's Preview tab, laid out like the original landscape
// dialog: the object code, theme and object amount of the landscape being
// edited, Generate, the appearance preview and the landscape below it.
// Every change of a control goes into the current document at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
struct MenuPanel;
}  // namespace kx::client::frontend
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

inline constexpr std::string_view kObjectCodeRefusal =
    "Object code must contain one to eight hexadecimal digits. Previous objects retained.";
inline constexpr std::uint32_t kGenerateControl = 1047;

// One to eight hexadecimal digits (either case) and nothing else.
std::optional<std::uint32_t> parse_object_code_hex(std::string_view text);

// The page over template 143's layout in the window's region.
void landscape_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                    const frontend::Layout& layout);

}  // namespace kx::client::terrain_pages
