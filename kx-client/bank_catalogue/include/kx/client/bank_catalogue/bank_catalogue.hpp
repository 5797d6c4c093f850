// The speech cue catalogue of the game data ("Data/Wav/names.wdb"): per cue a
// name, the WAV filename each speech bank folder holds for it, and a short
// description, within fixed bounds.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/display.hpp"
#include "kx/formats/bank_names.hpp"

namespace kx::client::preview {

inline constexpr std::size_t kCatalogueMaxBytes = 65'536;
inline constexpr std::size_t kCatalogueMaxCues = 256;

struct BankCatalogueError {
    enum class Kind : std::uint8_t { FileTooLarge, TooManyCues, UnreadableRecords, BadWavReference, Allocation };
    Kind kind = Kind::FileTooLarge;
    std::uint64_t count = 0;  // bytes, cues, the cue's position, or bytes asked for
    std::optional<formats::BankNamesError> records;
    std::optional<assets::AssetError> path;

    static BankCatalogueError counted(Kind kind, std::uint64_t count) {
        return {kind, count, std::nullopt, std::nullopt};
    }
    std::string to_string() const;
};

struct BankCue {
    std::string name;
    assets::AssetPath wav;
    std::string cue_description;

    // The cue's WAV in the named speech bank folder (none for an empty folder
    // text, the default bank) and in the default bank; callers play the first
    // and fall back to the second.
    [[nodiscard]] std::expected<std::pair<std::optional<assets::AssetPath>, assets::AssetPath>, std::string>
    preview_paths(std::string_view folder) const;
};

struct BankCatalogue {
    std::vector<std::uint8_t> bytes;
    std::vector<BankCue> cues;

    [[nodiscard]] static std::expected<BankCatalogue, BankCatalogueError> from_bytes(
        std::span<const std::uint8_t> bytes);
};

}  // namespace kx::client::preview

template <>
inline constexpr bool kx::base::enable_display<kx::client::preview::BankCatalogueError> = true;
