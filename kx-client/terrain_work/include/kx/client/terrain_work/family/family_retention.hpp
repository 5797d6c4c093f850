// The terrain family kept across restarts: the save of the five cards to
// "terrain-family-v1.kxfamily", the once-a-run restore that otherwise falls
// back to the game data's start terrains, and the installation of a restored
// family into the panel.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ui {
class Context;
}

namespace kx::client::desktop {

struct TerrainJobs;
struct ChooserCards;
class TerrainPreparation;

inline constexpr std::string_view kFamilyKeptForRunSuffix = " Landscape choices remain available for this run.";
inline constexpr std::string_view kNoFamilyToRetainText = "No landscape choices to retain.";
inline constexpr std::string_view kFamilyOtherFolderText = "The terrain family belongs to another data folder.";
inline constexpr std::string_view kFamilyRestoringText = "Restoring the five saved landscape choices…";
inline constexpr std::string_view kFamilyRestoredText =
    "Five saved landscape choices restored. Setup is unchanged until Apply.";
inline constexpr std::string_view kFamilyNotPreparedText = "Terrain family was not prepared by its current request.";
inline constexpr std::string_view kFamilyChangedText = "Terrain family changed after preparation.";

// Starts the family's save job; false when none started (busy, or refused:
// the notice then says why and the automatic saves stop for the run).
bool save_terrain_family(const TerrainJobs& jobs);

// The kept family the first time in a run, the start terrains afterwards or
// when the restore cannot start.
void load_initial_terrain_choices(const TerrainJobs& jobs);

// What the restore job's completion hands over.
struct RetainedFamilyInstall {
    std::optional<std::filesystem::path> folder;  // the data folder when the restore started
    const std::optional<std::vector<std::uint8_t>>& bytes;
    std::shared_ptr<TerrainPreparation> slot;
    const ui::Context& ctx;
    bool& family_changed;
    std::optional<ChooserCards>& family;
};

// True once installed, false when there was no kept family.
[[nodiscard]] std::expected<bool, std::string> install_retained_family(const RetainedFamilyInstall& install);

}  // namespace kx::client::desktop
