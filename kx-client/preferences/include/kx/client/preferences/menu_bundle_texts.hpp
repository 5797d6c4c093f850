// The original frontend's texts as the shell's own dialogs read them: the
// cached menu bundle's string table and dialog templates when one is loaded,
// else the language resources' catalogue; an entry that is missing or empty
// falls back to the built-in text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kx::client::desktop {

struct MenuBundleTexts {
    std::optional<std::map<std::uint16_t, std::string>> bundle;    // the menu bundle's language table
    std::optional<std::map<std::uint16_t, std::string>> language;  // the language catalogue
    std::set<std::uint16_t> dialogs;                               // dialog templates the menu bundle holds

    std::string text(std::uint16_t id, std::string_view built_in) const;
};

}  // namespace kx::client::desktop
