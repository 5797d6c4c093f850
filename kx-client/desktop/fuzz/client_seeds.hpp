// The seed writers of kx-client's modules, by module folder, which the
// client's seed program (seeds.cpp here) runs in turn. Each writes its
// targets' folders under the corpus root and ends the program with status 1
// when a seed cannot be made.
#pragma once

#include <filesystem>

namespace kx::client::fuzz_seeds {

void write_user_library_seeds(const std::filesystem::path& corpus);     // profile_store/fuzz
void write_legacy_file_seeds(const std::filesystem::path& corpus);      // legacy_inspection/fuzz
void write_weapon_document_seeds(const std::filesystem::path& corpus);  // weapon_editor/fuzz
void write_mission_bundle_seeds(const std::filesystem::path& corpus);   // missions/fuzz
void write_preview_seeds(const std::filesystem::path& corpus);          // preview/fuzz
void write_saved_terrain_seeds(const std::filesystem::path& corpus);    // terrain_editor/fuzz
void write_terrain_library_seeds(const std::filesystem::path& corpus);  // terrain_editor/fuzz
void write_terrain_family_seeds(const std::filesystem::path& corpus);   // terrain_editor/fuzz
void write_match_seed_seeds(const std::filesystem::path& corpus);       // setup/fuzz
void write_menu_art_seeds(const std::filesystem::path& corpus);         // menu_art/fuzz
void write_controls_file_seeds(const std::filesystem::path& corpus);    // controls_input/fuzz
void write_original_text_seeds(const std::filesystem::path& corpus);    // results/fuzz

}  // namespace kx::client::fuzz_seeds
