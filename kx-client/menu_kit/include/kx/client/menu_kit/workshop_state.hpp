// What the workshop's editor pages keep in the menu state between frames:
// the sound-bank page and the option and weapon scheme page. A card chosen
// on the workshop puts them back to these defaults, so the page opens fresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::client::menu {

struct BankPageState {
    std::optional<std::string> selected_bank;
    std::optional<std::uint32_t> previewing;  // the sample being played
    float scroll = 0.0f;
    std::string import_path;
    std::string status;
};

struct SchemePageState {
    std::optional<std::string> preset_name;
    std::uint32_t tab = 0;
    float scroll = 0.0f;
    std::string status;
};

// Releases what the bank page holds; the page opens fresh.
void reset_bank_page_state(BankPageState& state);
// The same for the scheme page; its preset name is "Default" when `named`.
void reset_scheme_page(SchemePageState& state, bool named);

}  // namespace kx::client::menu
