// The data-folder prompt: the typed folder inspected or the native picker
// asked for, both taking the folder choice over from the start-up search, and
// the quick-start setups completed once the supplied weapon scheme is read.
#include <array>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kWeaponRows = 38;
constexpr std::size_t kWeaponRowBytes = 140;
constexpr std::size_t kWeaponRowsAt = 24;
constexpr std::int32_t kUnlimitedStock = 10;
// The preview preset keeps the Zivirod and the Grenade only.
constexpr std::array<std::size_t, 2> kPreviewWeaponRows{0, 2};

// Writes one 32-bit word of a weapon row, low byte first whatever the host's byte order. Row 2,
// word 1 starts at 24 + 140 * 2 + 4 * 1 = 308, and the value 10 is stored there as 10, 0, 0, 0. No
// bound is checked here, so the span must reach four bytes past that offset.
void put_word(std::span<std::uint8_t> bytes, std::size_t row, std::size_t word, std::int32_t value) {
    const std::size_t at = kWeaponRowsAt + kWeaponRowBytes * row + 4 * word;
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Every weapon gone but the two kept ones, which are unlimited and ready at once.
void apply_preview_preset(std::span<std::uint8_t> scheme) {
    // Clears word 0 of all 38 rows before the kept rows are filled in; the other order would wipe
    // the kept rows as well. Words this function does not write keep the supplied scheme's values.
    for (std::size_t row = 0; row < kWeaponRows; ++row) put_word(scheme, row, 0, 0);
    for (std::size_t row : kPreviewWeaponRows) {
        put_word(scheme, row, 0, kUnlimitedStock);
        put_word(scheme, row, 1, 0);
    }
}

}  // namespace

std::string MenuBundleTexts::text(std::uint16_t id, std::string_view built_in) const {
    // The bundle hides the language table entirely: an id that is missing or empty in the bundle
    // gives the built-in text, without a second lookup in language.
    const auto* table = bundle ? &*bundle : language ? &*language : nullptr;
    if (table) {
        auto it = table->find(id);
        if (it != table->end() && !it->second.empty()) return it->second;
    }
    return std::string(built_in);
}

// Marks the folder as the user's choice and stops a running search. The new count lets
// apply_discovery recognise an outcome that was started under an older choice.
void DesktopShell::take_over_folder_choice() {
    user_inspects = true;
    // The count stops at its maximum instead of wrapping to a value already used. From then on
    // equal counts prove nothing, so the flag makes apply_discovery drop its outcome.
    if (folder_choice_count == UINT64_MAX) {
        folder_choice_run_out = true;
    } else {
        ++folder_choice_count;
    }
    if (discovery_running || discovery_user_running) {
        services->cancel_discovery(*this);
        discovery_running = false;
        discovery_user_running = false;
        data_job_running = false;
        data_notice = "Choose your data folder, then Inspect folder.";
    }
}

void DesktopShell::inspect_data_folder() {
    // Taken over before the text is checked, so even an empty or overlong entry ends the start-up
    // search.
    take_over_folder_choice();
    const std::size_t length = base::utf8_length(data_folder_input);
    if (length == 0 || length > kFolderPathCharacters) {
        data_notice = "Enter a game-data folder path containing 1 through 4096 characters.";
        return;
    }
    record_job_start(services->index(*this, data_folder_input), "Inspecting the selected folder…");
}

void DesktopShell::prompt_data_folder(const ui::Context& ctx) {
    // One dialog at a time: a second press while a pick is pending changes nothing, not even the
    // folder choice.
    if (folder_pick_pending) return;
    take_over_folder_choice();
    std::optional<std::string> start;
    if (!data_folder_input.empty()) {
        start = data_folder_input;
    } else if (data_folder) {
        start = data_folder->string();
    }
    // The error_code form keeps a failing file system query from throwing. A typed folder that is
    // no directory leaves the dialog without a start folder; the adopted folder is not tried in
    // its place.
    std::error_code ec;
    if (start && !fs::is_directory(fs::path(*start), ec)) start.reset();
    ctx.send_viewport_cmd({ui::ViewportCommand::PickFolder{"Choose your Davove 2 folder", std::move(start)}});
    folder_pick_pending = true;
    // Keeps the line that was showing, which may be the one take_over_folder_choice has just
    // written when it stopped a search.
    data_notice_before_pick = std::exchange(data_notice, "Choose your Davove 2 folder in the dialog.");
}

// Returns true when the quick start has consumed the weapon result, including when it failed or
// its page was left; apply_weapons then stops. False leaves the result to the ordinary import.
bool DesktopShell::quick_start_presets(const source::inspection::Weapons& weapons) {
    if (!quick_start_requested) return false;
    quick_start_requested = false;
    if (page() != ShellPage::Setup) {
        quick_start_in_progress = false;
        return true;
    }
    // Works on a copy, so the preview preset does not alter the draft held by the weapons result.
    std::vector<std::uint8_t> scheme;
    if (weapons.editor) scheme.assign(weapons.editor->draft().begin(), weapons.editor->draft().end());
    // Checked before the preset writes at fixed offsets into the bytes.
    auto checked = weapon_editor::WeaponEditor::from_bytes(scheme);
    if (!checked) {
        setup_notice = checked.error();
        return true;
    }
    if (quick_start_preview) apply_preview_preset(scheme);
    if (auto imported = shell.import_weapons(scheme); !imported) {
        setup_notice = imported.error();
        return true;
    }
    // The editor's scheme is read back from what the import stored, so it includes the preset's
    // changes.
    if (shell.weapon_scheme) {
        if (auto copy = weapon_editor::WeaponEditor::from_bytes(*shell.weapon_scheme))
            schemes.weapons = std::move(*copy);
    }
    if (quick_start_preview) {
        weapon_notice = "Preview weapons: unlimited bazooka and grenade, ready immediately.";
        setup_notice = "Preview preset ready: two human teams, bazooka and grenade.";
    } else {
        weapon_notice = "Supplied Revivo weapon scheme: all stocks, delays and weapon settings retained.";
        setup_notice =
            "Ordinary hotseat setup ready. Start validates the complete selected schemes; a diagnostic retains them "
            "unchanged.";
    }
    match_notice.clear();
    return true;
}

}  // namespace kx::client::desktop
