// "gameplay-controls.conf": the saved game controls. The writer always writes
// version 5; the reader accepts versions 1 to 5 and refuses the whole file on
// the first broken rule, so no partial set is ever used. Also the apply that
// validates an edited set, puts it in force and saves it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

inline constexpr UserFileSpec kGameControlsFile{"gameplay-controls.conf", "kx-gameplay-controls", "Control", "settings",
                                                4096};
inline constexpr std::uint32_t kGameControlsVersion = 5;

// The version-5 text of a set.
std::string game_controls_text(const GameControls& set);
// A set from the file's bytes, or the text of the rule they break.
[[nodiscard]] std::expected<GameControls, std::string> parse_game_controls(std::span<const std::uint8_t> bytes);

// Validates the set and writes it into the storage folder; a file a newer
// version wrote is kept. Nothing is written when anything fails.
[[nodiscard]] std::expected<void, std::string> save_game_controls(const std::filesystem::path& folder,
                                                                  const GameControls& set);

// The saved set, when the folder holds one: none when there is no file,
// otherwise the set or the reason it is refused.
[[nodiscard]] std::optional<std::expected<GameControls, std::string>> read_saved_controls(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> game_data_roots);

// Validates the edited set, applies it and saves it, setting the controls
// status. A refused set returns the edits to the applied set and its text.
std::optional<std::string> apply_game_controls(const ControlsShell& shell);

}  // namespace kx::client::desktop
