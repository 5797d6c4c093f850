// Finds the installed fonts the interface draws with: a bounded breadth-first
// walk over well-known font folders that records files by lower-cased name,
// then a choice from fixed priority lists. Each face set is discovered once per
// process, on first use, and kept until exit; nothing here reports failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kx/ui/font/loaded_face.hpp"

namespace kx::ui {

class FontFamily;

inline constexpr std::uint64_t kMaxFontFileBytes = 16'777'216;
inline constexpr std::uint32_t kMaxFontWalkEntries = 19'999;
inline constexpr std::uint32_t kMaxFontWalkDepth = 4;
inline constexpr std::size_t kMaxOtherFontFiles = 32;

using FacePtr = std::shared_ptr<const LoadedFace>;

// Either all four faces or none (no proportional upright face was found).
struct InterfaceFaceSet {
    FacePtr proportional;
    FacePtr monospace;
    FacePtr proportional_italic;
    FacePtr monospace_italic;
    bool empty() const { return proportional == nullptr; }
};

struct MenuFaceSet {
    FacePtr display;
    FacePtr body;
};

enum class MenuFont : std::uint8_t { Display, Body };
// The named family "menu:display" or "menu:body".
FontFamily menu_font_id(MenuFont font);

// The font folders in search order; `env` reads a variable (HOME, LOCALAPPDATA, WINDIR).
std::vector<std::filesystem::path> font_folders(const std::function<std::optional<std::string>(const char*)>& env);

// Reads and parses one file: a regular file of at most 16 MiB, else none.
FacePtr load_font_file(const std::filesystem::path& path);

// The walk and choice over the given folders, without the process-wide cache.
InterfaceFaceSet discover_interface_faces(std::span<const std::filesystem::path> folders);
MenuFaceSet discover_menu_faces(std::span<const std::filesystem::path> folders);

// The process-wide sets, discovered on first use from the environment's folders.
const InterfaceFaceSet& interface_faces();
const MenuFaceSet& menu_faces();

// Frontend family texts ("kx-frontend/...") are resolved by the frontend-face
// module, which registers its lookup here once; until then they give none.
using FrontendFaceLookup = std::function<FacePtr(std::string_view family, bool italic)>;
void set_frontend_face_lookup(FrontendFaceLookup lookup);

// Face lookup by family: Proportional/Monospace from the interface set, the
// two menu families with the other menu face as fallback, frontend families
// through the registered lookup; every other name gives none.
FacePtr face_for_family(const FontFamily& family, bool italic);
FacePtr face_for_family(const FontFamily& family, bool italic, const InterfaceFaceSet& ui, const MenuFaceSet& menu);

}  // namespace kx::ui
