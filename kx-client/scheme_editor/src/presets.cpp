// The original defaults and supplied presets of the scheme editors.
#include "kx/client/scheme_editor/presets.hpp"

#include <algorithm>

#include "kx/client/content/option_editor.hpp"
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::scheme_editor {

namespace {

// Number of leading bytes that original_defaults keeps from the open weapon draft.
constexpr std::size_t kWeaponHeaderBytes = 24;

// Opens an editor on the bytes, replacing the stored one only after they parse. On failure the
// storage is unchanged and the parser's error is returned.
std::expected<void, std::string> new_weapon_editor(content::SchemeStorage& schemes,
                                                   std::span<const std::uint8_t> bytes) {
    auto editor = weapon_editor::WeaponEditor::from_bytes(bytes);
    if (!editor) return std::unexpected(std::move(editor.error()));
    schemes.weapons = std::move(*editor);
    return {};
}

std::expected<void, std::string> new_option_editor(content::SchemeStorage& schemes,
                                                   std::span<const std::uint8_t> bytes) {
    auto editor = content::OptionEditor::from_bytes(bytes);
    if (!editor) return std::unexpected(std::move(editor.error()));
    schemes.options = std::move(*editor);
    return {};
}

}  // namespace

// Puts the defaults into the open editor, or opens a new editor on them when there is none. Weapon
// defaults come from the caller and may be absent, which is an error; options defaults come from
// the formats library.
std::expected<void, std::string> original_defaults(content::SchemeStorage& schemes, shell::EditorKind kind,
                                                   const std::optional<std::vector<std::uint8_t>>& weapon_defaults) {
    if (kind == shell::EditorKind::Weapons) {
        if (!weapon_defaults) return std::unexpected(std::string(kNoWeaponDefaults));
        // The defaults are checked as a whole image first, with or without an editor.
        auto checked = weapon_editor::WeaponEditor::from_bytes(*weapon_defaults);
        if (!checked) return std::unexpected(std::move(checked.error()));
        if (!schemes.weapons) {
            schemes.weapons = std::move(*checked);
            return {};
        }
        // Bytes 0 to 23 come from the current draft and the rest from the defaults, so resetting
        // the weapons keeps the draft's own header. The merged image then goes through preset on
        // the existing editor instead of replacing that editor.
        std::vector<std::uint8_t> merged(weapon_defaults->begin(), weapon_defaults->end());
        const weapon_editor::WeaponDraft& draft = schemes.weapons->draft();
        std::copy_n(draft.begin(), kWeaponHeaderBytes, merged.begin());
        return schemes.weapons->preset(merged);
    }
    if (schemes.options) return schemes.options->frontend_defaults();
    const auto defaults = formats::ImportedOptions::frontend_defaults();
    if (!defaults) return std::unexpected(formats::to_string(defaults.error()));
    return new_option_editor(schemes, defaults->bytes());
}

// An open editor takes the bytes through its own preset step; a new one is created just when that
// kind has none. Either way the error comes back as text for the notice.
std::expected<void, std::string> apply_supplied_preset(content::SchemeStorage& schemes, shell::EditorKind kind,
                                                       std::span<const std::uint8_t> bytes) {
    if (kind == shell::EditorKind::Weapons)
        return schemes.weapons ? schemes.weapons->preset(bytes) : new_weapon_editor(schemes, bytes);
    return schemes.options ? schemes.options->preset(bytes) : new_option_editor(schemes, bytes);
}

}  // namespace kx::client::scheme_editor
