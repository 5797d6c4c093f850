// The play page's terrain section: the terrain as the page describes it, the
// choices the page hands over (another theme, open or cavern, a new random
// landscape) and how they become terrain jobs, the check that the selected
// terrain can be regenerated and the regeneration itself (which the
// original-look setup page uses too), and the preparation of a terrain the
// terrain browser chose. No choice changes the setup directly: each starts a
// job on the source worker, and the setup's landscape changes only when the
// job's result is adopted. Until then the previous landscape stays.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/menu_kit/play_menu_state.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::menu {

struct MenuShell;

struct MenuFrame;

inline constexpr std::string_view kOriginalLandscapePath = "Data/land.dat";
inline constexpr std::string_view kStartLibraryPath = "Levels/start.dat";
inline constexpr std::string_view kCantMakeTerrain = "Can't make terrain";
inline constexpr std::string_view kMenuTerrainPreparing =
    "Preparing terrain… Previous landscape retained until it is ready.";

// A terrain's type preference as the page shows it.
enum class TerrainType : std::uint8_t { None = 0, Open = 1, Cavern = 2 };

// The terrain as the play page describes it, built each frame.
struct PlayTerrainInfo {
    std::optional<std::string> code;  // the text code, else the canonical code
    std::optional<std::string> theme;
    std::optional<std::string> water;
    TerrainType type = TerrainType::None;
    bool drawn = false;
    bool preparing = false;  // a terrain preparation of the setup is under way
    friend bool operator==(const PlayTerrainInfo&, const PlayTerrainInfo&) = default;
};

// The terrain browser's record of one terrain's preview: what a card shows.
struct TerrainPreviewRecord {
    std::optional<ui::TextureHandle> texture;
    std::array<std::uint32_t, 2> size{};  // the texture's pixels; zero without one
    std::string canonical_code;
    std::optional<std::string> text_code;  // the original text, only when every byte is printable ASCII
    TerrainType type = TerrainType::None;  // the type preference
    bool cavern = false;
    bool drawn = false;
};

// The texture a browser card shows, with its size in pixels.
struct SizedTexture {
    ui::TextureHandle texture;
    std::array<std::uint32_t, 2> size{};
};

// What the terrain browser prepares: an original terrain by its number, or
// a mission's terrain by its index (0 for the first mission).
struct TerrainPreparationLabel {
    enum class Kind : std::uint8_t { Original = 0, Mission = 1 };
    Kind kind = Kind::Original;
    std::uint32_t number = 0;
};

// "Choose original data in Settings first."
std::string_view no_data_folder_error();

// The page hands over a choice: refused without a data folder; a theme
// choice switches the diorama to that theme at once; the choice replaces any
// choice still waiting and is applied at once when the worker is free.
void set_play_terrain_choice(MenuShell& shell, MenuFrame& frame, PlayTerrainChoice choice);

// Every frame on the play page: when the described theme changed, the
// diorama follows it (looked up among the menu's themes by its last path
// component, ignoring ASCII case), and the theme is remembered.
void follow_play_terrain_theme(MenuShell& shell);

// Every frame on the play page: a waiting choice becomes a terrain job once
// the worker is idle and no preparation runs; a failure is the notice "Can't
// make terrain" with its text, and the setup stays as it was.
void apply_pending_terrain_choice(MenuShell& shell, MenuFrame& frame);

// The terrain as the play page describes it: the settings being prepared
// while a preparation of the setup runs, else the adopted generated terrain,
// else nothing.
PlayTerrainInfo play_terrain_info(const MenuShell& shell);

// Whether the terrain pages' preview pictures the terrain the setup plays:
// the adopted terrain the setup uses, or the data-folder landscape it names
// as imported into the editor. The editor's own terrain, kept by a page not
// opened over the setup, is not the setup's until it is adopted.
bool preview_shows_setup_terrain(const MenuShell& shell);

// The adopted generated terrain's settings, when the setup uses it, it was
// adopted from the data folder in use and it is not a drawing.
std::optional<terrain_editor::TerrainSettings> adopted_terrain_settings(const MenuShell& shell);

// Whether the setup's terrain can be regenerated now.
bool check_data_folder_terrain(const MenuShell& shell);

// Regenerates the setup's terrain: the original landscape and a terrain from
// the start library through the start library read again, a generated one
// from its own settings. The error is the refusal's text.
[[nodiscard]] std::expected<void, std::string> regenerate_menu_terrain(MenuShell& shell, std::uint32_t clock_word);

// The terrain browser's preparation of an original or mission terrain for
// the setup; its outcome is the terrain editor's status.
void start_terrain_preparation(MenuShell& shell, const desktop::TerrainDraft& chosen, TerrainPreparationLabel label);

// The browser's preview record of a terrain's settings and its texture;
// `original_text` is the terrain's landscape text as raw bytes (empty for
// none), kept as the text code only when not empty and every byte is in
// 32–126.
TerrainPreviewRecord terrain_preview_record(std::optional<SizedTexture> texture, const desktop::TerrainDraft& terrain,
                                            std::string_view original_text);

// A copy of a chooser card's terrain: theme and water, shape values, type
// preference and drawing.
desktop::TerrainDraft clone_named_entry(const desktop::ChooserCard& entry);

}  // namespace kx::client::menu
