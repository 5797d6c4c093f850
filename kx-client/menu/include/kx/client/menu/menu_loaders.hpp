// The frame's side of what the modern menu builds from the game-data folder:
// the diorama's theme chosen and its loader started whenever the folder
// changes, the menu sounds' loader restarted with it, the title music
// started once per folder, and the backdrop (black, the scene, the tint of
// the inner screens and the vignette).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
class Painter;
struct Mesh;
}  // namespace kx::ui
namespace kx::client::menu_art {
class Diorama;
struct ThemeChoice;
struct DioramaLoad;
}  // namespace kx::client::menu_art
namespace kx::client::menu {

struct MenuShell;

namespace scene {
struct DioramaState;
}

inline constexpr std::string_view kNoThemes = "no Data/LEVEL themes in the data folder";
inline constexpr std::uint64_t kMenuMusicLimit = 268'435'456;  // bytes
inline constexpr std::uint8_t kTitleTrack = 3;
// The themes a diorama prefers, in this order.
inline constexpr std::array<std::string_view, 6> kPreferredThemes{"cheese", "pirate",       "snow",
                                                                  "hell",   "construction", "medieval"};
inline constexpr std::size_t kVignetteColumns = 17;
inline constexpr std::size_t kVignetteRows = 11;

struct MenuDiorama {
    MenuDiorama();
    ~MenuDiorama();
    std::shared_ptr<const assets::NativeDirectory> source;
    std::uint64_t generation = 0;
    std::vector<menu_art::ThemeChoice> themes;
    std::optional<std::string> theme;  // the chosen theme's key
    std::optional<std::string> error;
    std::uint32_t random_state = 0;
    bool live = true;
    ui::Vec2 parallax;  // −1 … 1 per axis
    std::unique_ptr<menu_art::Diorama> loader;
    std::shared_ptr<const menu_art::DioramaLoad> scene;  // the loader's last message
    // The live scene drawn behind the menu (`draw_diorama`).
    std::unique_ptr<scene::DioramaState> view;
};

// What the frame driver keeps of its own: the loaders' state and the
// focus record the pages' widgets join each frame.
struct MenuLoaders {
    MenuDiorama diorama;
    MenuFocus page_focus;
    std::shared_ptr<const assets::NativeDirectory> audio_source;
    bool audio_started = false;  // the audio loader was given a folder once
    bool music_started = false;
};

// The diorama follows the folder: on a change (by identity) the scene is
// dropped, the themes listed, a theme chosen (the old one kept when the new
// folder has it) and its load started. True when the folder changed.
bool set_diorama_source(MenuDiorama& diorama, std::shared_ptr<const assets::NativeDirectory> folder);
// The theme for a list: the previous key when listed, else one of the
// preferred themes the list holds drawn by `draw`, else the first theme.
std::optional<std::string> choose_menu_theme(const std::vector<menu_art::ThemeChoice>& themes,
                                             const std::optional<std::string>& previous, std::uint32_t draw);
// The diorama's finished load, taken when it has arrived; true when one did.
bool poll_diorama(MenuDiorama& diorama);
// Counts a member of the data folder that its reader refused as damaged in
// the folder's health, restates the health sentence of the data notice and
// reports the member's sentence once.
void note_damaged_data(MenuShell& shell, source::data_health::DamagedMember member);
// The damaged members of the diorama's last load (its theme's and its
// graphics archive's) and a theme archive refused whole, each noted; an
// archive refused whole is reported even when the folder check counted it.
void note_diorama_damage(MenuShell& shell, const menu_art::DioramaLoad& load);
// The chosen terrain changed: the running load is retired (not waited for)
// and the theme whose folder is exactly `level_dir` (byte for byte) starts
// loading. Without a data folder or such a theme nothing starts; a thread
// that cannot start leaves its text as the diorama's error.
void start_menu_diorama(MenuDiorama& diorama, std::string_view level_dir);

// The audio loader restarted for a new folder; the music may start again.
void set_menu_audio_source(MenuShell& shell, MenuLoaders& loaders);
// Every frame: the diorama and the audio follow the shell's data folder.
void frame_menu_loaders(MenuShell& shell);
// Starts the title music once per folder, when the output is open and the
// shell is not on its results; an unreadable, empty or oversized file stays
// silent until the folder changes. An empty file, or one whose decoder
// refuses its bytes, is noted as damaged.
void start_menu_music(MenuShell& shell);

// The vignette's alpha at the grid vertex (i of 16, j of 10).
std::uint8_t vignette_alpha(std::size_t i, std::size_t j);
// The 17 × 11 vertices over the rectangle, 16 × 10 quads of two triangles,
// less the triangles clear at every corner.
ui::Mesh vignette_mesh(ui::Rect rect);
// The pointer's parallax: its offset from the centre over half the size,
// clamped per axis; zero without a pointer over the window or when the
// last input was not the pointer.
ui::Vec2 pointer_parallax(ui::Rect rect, std::optional<ui::Pos2> pointer, bool pointer_input);

}  // namespace kx::client::menu
