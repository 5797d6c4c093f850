// The setup fingerprint: SHA-256 over the inputs a background job's result
// depends on. A job whose inputs changed while it ran is cancelled.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kx::client::shell {
class Shell;
}
namespace kx::client::hotseat_match::configuration {
struct SupportedMatchOptions;
}

namespace kx::client::setup {

// The twenty inputs, as the shell keeps them.
struct FingerprintInputs {
    const kx::client::shell::Shell& shell;  // the page, the draft, the notes and the seed text
    const std::string& data_folder_input;
    // The resource viewer's fields.
    const std::string& viewer_file_name;
    const std::string& viewer_archive_entry;
    std::uint64_t viewer_choice = 0;
    // The file-name fields.
    const std::string& scene_terrain;
    const std::string& scene_archive;
    const std::string& scene_entry;
    const std::string& cue_catalogue;
    const std::string& setup_record;
    const std::string& team_pool;
    const std::string& option_scheme;
    const std::string& weapon_scheme;
    const std::string& bank_source_folder;
    // Where the scene preview puts its kelbo.
    std::uint16_t scene_anchor_x = 0;
    std::uint16_t scene_anchor_y = 0;
    float text_scale = 1.0f;
    const hotseat_match::configuration::SupportedMatchOptions& match_options;
};

std::array<std::uint8_t, 32> setup_fingerprint(const FingerprintInputs& inputs);

}  // namespace kx::client::setup
