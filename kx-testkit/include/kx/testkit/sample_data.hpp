// The sample game-data folder: a complete, small data folder of synthetic
// files in the original formats, with procedural art made for this project.
// End-to-end tests and the run command use it where no real data folder is
// given. The same bytes come out on every run and machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::testkit {

struct SampleFile {
    std::string path;  // relative, with slashes, as the original folder spells it
    std::vector<std::uint8_t> bytes;
};

// The level themes and water colours of the sample, one archive and one
// sidecar each, under "Data/LEVEL/{}/" and "Data/Water/{}/".
inline constexpr std::array<std::string_view, 16> kSampleLevelThemes{
    "-BEACH", "-DESERT", "-FARM",     "-FOREST",  "-HELL",  "ART",  "CHEESE", "CONSTRUCTION",
    "GULF",   "HELL",    "MANHATTAN", "MEDIEVAL", "PIRATE", "SNOW", "SPORTS", "TIME"};
inline constexpr std::array<std::string_view, 5> kSampleWaterColours{"Blue", "Green", "Purple", "Red", "Yellow"};

// The theme and water that "Data/land.dat" names.
inline constexpr std::string_view kSampleLandTheme = "ART";
inline constexpr std::string_view kSampleLandWater = "Blue";

inline constexpr std::size_t kSampleMissionCount = 45;
// The speech bank of the two starter teams, a folder under "Data/Wav/Speech".
inline constexpr std::string_view kSampleSpeechBank = "English";
// Frames of the walk sprite "data\spr\wwalk.spr": a full walk cycle.
inline constexpr std::uint16_t kSampleWalkFrames = 15;

// Every file of the folder, sorted by path.
std::vector<SampleFile> sample_data_files();

// One line per file, "{64 hex digits}  {path}\n", in the files' order (the
// format sha256sum reads with --check).
std::string sample_data_manifest(std::span<const SampleFile> files);

// Writes the files under `root`, creating folders as needed; `root` must not
// exist or be empty. A failure names the path that failed; files written
// before it stay.
[[nodiscard]] std::expected<void, std::string> write_sample_data(const std::filesystem::path& root);

}  // namespace kx::testkit
