// The modern terrain page's rules that need no frame: the shown name of a
// theme or water folder, the size row's steps, the saved-terrain name rule,
// the bitmap path the file dialog may hand back, the controller prompts of
// each situation, a decimal code's type bit and the page's layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::client::terrain_menu {

inline constexpr std::string_view kSaveNameRule = "Use 1–32 letters or digits; spaces may follow the first character.";
inline constexpr std::string_view kLibraryNotReady = "The saved terrain library is not available yet.";
inline constexpr std::string_view kWaitForOperation = "Wait for the current terrain operation first.";
inline constexpr std::string_view kUnusablePath = "That file's path cannot be used.";

// `first` upper-cased and `rest` lower-cased, with full Unicode case mapping.
std::string capitalize_word(std::string_view first, std::string_view rest);
// "Data/LEVEL/CHEESE" → "Cheese": the last path component without leading
// "-", "_" as spaces, capitalised.
std::string terrain_display_name(std::string_view folder);

// The size row's steps of five, clamped to 1–100.
std::int32_t step_brush_size(std::int32_t size, bool up);

// The trimmed name when it is 1–32 bytes of an ASCII letter or digit and
// then letters, digits or spaces; none otherwise.
std::optional<std::string> checked_save_name(std::string_view draft);

// The folder and file name of a picked bitmap: only a path with a parent
// folder and an ordinary last component, both valid UTF-8.
struct ImportPath {
    std::string folder;
    std::string name;
};
std::optional<ImportPath> accepted_import_path(const std::filesystem::path& path);

// The page's situation for its controller prompts.
enum class PromptSituation : std::uint8_t { Page, KeyboardPaint, Dialog, Overlay };
std::vector<std::pair<std::uint8_t, std::string_view>> terrain_menu_prompts(PromptSituation situation);

// A decimal shape code rewritten for the type (bit 0 set = cavern); none
// when the text is not a decimal shape code.
std::optional<std::string> code_with_type(std::string_view decimal_code, bool cavern);

// The page's rectangles for the page rectangle and the menu's unit.
struct TerrainMenuLayout {
    ui::Rect theme, water, kind, code, load, canvas_band, tool, shape, size, fresh, browse, import, status, saved, name,
        save, cancel, use;
};
TerrainMenuLayout terrain_menu_layout(ui::Rect page, float u);

}  // namespace kx::client::terrain_menu
