// The saved replays as the menus offer them, where no match runs: the
// chooser over the replays folder, and the chosen file read and checked
// before anything is started for it. A file that is damaged is refused
// here with the replay's own text; only the match a replay was recorded in
// can tell a file of another data folder, so that refusal comes from the
// runtime the file is handed to.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/replay/replay_header.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::action_replay {

struct ReplayPage;

// The identity a replay file names for itself, read from its fixed header
// fields; a file too short for them names the default identity, which its
// decoding then refuses by the field that is missing.
kx::replay::ReplayHeader replay_file_header(std::span<const std::uint8_t> bytes);

// A saved replay read from the replays folder and checked as a whole.
struct SavedReplayFile {
    std::string name;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    kx::replay::ReplayHeader header;
};

// Reads `name` from the replays folder and checks it against the identity it
// names: "Could not load {name}: {text}" for a refusal of the folder, the
// file or its contents. A file that is gone refreshes the listing.
[[nodiscard]] std::expected<SavedReplayFile, std::string> read_saved_replay(const ReplayPage& page,
                                                                           const std::string& name);

// The chooser of the menus: the folder listed once, the drop-down with its
// "Load replay" while files are listed, and the last load's outcome. The
// name to load when "Load replay" was pressed.
std::optional<std::string> saved_replays_menu(const ReplayPage& page, ui::Ui& region);

}  // namespace kx::client::action_replay
