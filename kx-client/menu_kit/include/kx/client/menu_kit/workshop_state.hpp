// What the workshop's editor pages keep in the menu state between frames:
// the sound-bank page and the option and weapon scheme page. A card chosen
// on the workshop puts them back to these defaults, so the page opens fresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "kx/client/menu_kit/menu_scroll.hpp"

namespace kx::client::menu {

// The key the bank name field was last filled for: a user bank's identity
// or an original bank's folder name.
using BankFieldKey = std::variant<std::uint64_t, std::string>;

enum class BankDialog : std::uint8_t { None, Unsaved, Delete };

struct BankPageState {
    std::string bank_name_field;
    std::optional<BankFieldKey> bank_field_key;
    std::optional<std::string> picked_wav;    // chosen, waiting to replace the phrase's sound
    std::optional<std::string> saved_notice;  // the bank name a "Speech bank saved" waits for
    BankDialog bank_dialog = BankDialog::None;
    std::string delete_name;  // the bank the delete confirmation names
    bool bank_list_open = false;
    MenuScroll bank_list;
    MenuScroll cue_scroll;
    bool catalogue_requested = false;
    bool wav_dialog_waiting = false;
    bool leave_after_bank_save = false;
};

struct SchemePageState {
    std::optional<std::string> preset_name;
    std::uint32_t tab = 0;
    float scroll = 0.0f;
    std::string status;
    // The modern scheme page: the choose-a-scheme list, the label last
    // picked from it (none for a saved copy), the unapplied-changes question,
    // the saved copy whose delete waits for its answer, the save-as row and
    // the name whose save is awaited, the weapon shown, and the scroll of
    // the option groups, weapon list and weapon fields.
    bool picker_open = false;
    bool library_requested = false;  // the scheme library's load was started once
    MenuScroll picker;
    std::optional<std::string> remembered_label;
    bool asking = false;
    std::optional<std::string> delete_name;
    bool save_as_open = false;
    std::optional<std::string> saving_name;
    std::uint8_t weapon_row = 0;
    MenuScroll groups;
    MenuScroll weapon_list;
    MenuScroll fields;
};

// Releases what the bank page holds; the page opens fresh.
void reset_bank_page_state(BankPageState& state);
// The same for the scheme page; its preset name is "Default" when `named`.
void reset_scheme_page(SchemePageState& state, bool named);

}  // namespace kx::client::menu
