// The setup's records of the schemes it holds: a chosen original scheme
// file once its import reached the setup, and the schemes of the last
// battle setup selected again while it is restored. Each record names the
// content the setup draft held then, so a later change of the setup's
// scheme (an applied edit) is told apart from the file.
#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::desktop {
namespace {

constexpr std::string_view kSelectedImported = "Selected scheme imported. Other setup choices retained.";
constexpr std::string_view kLastOptions = "Your last option scheme is selected.";
constexpr std::string_view kLastWeapons = "Your last weapon scheme is selected.";

std::size_t record_slot(bool weapons) { return weapons ? 1 : 0; }

}  // namespace

void DesktopShell::keep_imported_setup_scheme(bool weapons, std::string_view file_name) {
    const std::optional<std::uint64_t>& source = weapons ? shell.state.draft.weapons : shell.state.draft.options;
    if (!source) return;
    setup_scheme_records[record_slot(weapons)] = SetupSchemeRecord{*source, std::string(file_name)};
    // The chosen file no longer waits: it is the setup's scheme now.
    setup::accept_scheme_load(*this, weapons ? setup::kWeaponSchemeKind : setup::kOptionSchemeKind, file_name);
    setup_notice = std::string(kSelectedImported);
}

std::string DesktopShell::setup_scheme_name(bool weapons, setup::SchemeNameForm form) const {
    const std::optional<std::uint64_t>& chosen = weapons ? shell.state.draft.weapons : shell.state.draft.options;
    const std::optional<SetupSchemeRecord>& record = setup_scheme_records[record_slot(weapons)];
    std::optional<setup::RecordedSchemeFile> file;
    if (record) file = setup::RecordedSchemeFile{record->source, record->name};
    return setup::scheme_display_name(chosen, file, form);
}

std::optional<std::string> DesktopShell::restore_last_scheme(bool weapons, std::optional<std::string_view> name,
                                                             std::span<const std::uint8_t> bytes) {
    if (!weapons) {
        if (auto parsed = formats::ImportedOptions::parse(bytes); !parsed) return formats::to_string(parsed.error());
        if (auto imported = shell.import_options(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); !imported)
            return std::move(imported.error());
    } else if (auto imported = shell.import_weapons(bytes); !imported) {
        return std::move(imported.error());
    }
    const std::optional<std::uint64_t>& source = weapons ? shell.state.draft.weapons : shell.state.draft.options;
    if (source) setup_scheme_records[record_slot(weapons)] = SetupSchemeRecord{*source, std::string(name.value_or(""))};
    if (name && !name->empty()) (weapons ? file_names.weapon_scheme : file_names.option_scheme) = std::string(*name);
    if (!weapons) {
        options_label = std::string(kLastOptions);
        return std::nullopt;
    }
    // The weapon editor starts from the restored scheme, when it is a whole one.
    schemes.weapons.reset();
    if (auto editor = weapon_editor::WeaponEditor::from_bytes(bytes)) schemes.weapons = std::move(*editor);
    weapons_label = std::string(kLastWeapons);
    return std::nullopt;
}

}  // namespace kx::client::desktop
