// Whole schemes put into the option and weapon editors without editing them
// word by word: the original defaults and a supplied scheme (a saved copy or
// a file of the game data). Each leaves the editors as they were when it
// answers with a text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/shell/shell.hpp"

namespace kx::client::content {
struct SchemeStorage;
}

namespace kx::client::scheme_editor {

inline constexpr std::string_view kNoWeaponDefaults = "Original weapon defaults have not been imported yet.";

// Options: the frontend default record. Weapons: the imported original
// defaults under the draft's own 24-byte header (or as the new editor).
[[nodiscard]] std::expected<void, std::string> original_defaults(
    content::SchemeStorage& schemes, shell::EditorKind kind,
    const std::optional<std::vector<std::uint8_t>>& weapon_defaults);
// The bytes as an undoable preset of the open editor, or as a new editor.
[[nodiscard]] std::expected<void, std::string> apply_supplied_preset(content::SchemeStorage& schemes,
                                                                     shell::EditorKind kind,
                                                                     std::span<const std::uint8_t> bytes);

}  // namespace kx::client::scheme_editor
