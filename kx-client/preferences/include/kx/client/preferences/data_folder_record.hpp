// "data-folder-v1.conf": the game-data folder chosen in an earlier run, three
// lines naming one absolute folder path. The reader accepts only the bytes the
// encoder itself would write for the path it finds.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/preferences/preferences.hpp"

namespace kx::client::desktop {

inline constexpr std::size_t kDataFolderPathLimit = 4096;  // characters

// Takes the path as raw bytes: it may come from the file system.
[[nodiscard]] PreferenceResult<std::string> encode_data_folder_record(std::string_view path_bytes);

// The remembered folder path.
[[nodiscard]] PreferenceResult<std::string> decode_data_folder_record(std::span<const std::uint8_t> bytes);

// Reads and decodes the record file: nothing when it is absent.
[[nodiscard]] PreferenceResult<std::optional<std::string>> read_data_folder_record(const UserFileLocation& at);

}  // namespace kx::client::desktop
