// What the original-look bank editor borrows from the game's own bank editor
// program, "Data/Wav/VariVedide.exe": its background bitmap (130), the
// dialog templates 100, 102, 131, 144 and 30721, and its string tables in
// the frontend's language (the captions) and, failing that, in English
// (United Kingdom) (the hints). Read inline in a frame, within 4 MiB, and
// again only when the game-data index or the frontend language changes; any
// flaw leaves the editor on its built-in layout, with no message.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kBankEditorProgram = "Data/Wav/VariVedide.exe";
inline constexpr std::uint64_t kBankEditorProgramMaxBytes = 4'194'304;
inline constexpr std::uint16_t kBankBackgroundBitmap = 130;
inline constexpr std::string_view kBankBackgroundTexture = "original-bank-background";
inline constexpr std::uint16_t kBankDisplayLanguage = 2057;
inline constexpr std::uint32_t kSamplesDialog = 102;
inline constexpr std::uint32_t kSoundFileTemplate = 131;
inline constexpr std::uint32_t kNewSchemeTemplate = 144;

// The background as decoded: width × height RGBA pixels, top row first.
struct BankBackground {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The bitmap resource (an information header without a file header).
[[nodiscard]] std::expected<BankBackground, std::string> decode_bank_background(std::span<const std::uint8_t> dib);

// Everything taken from the program's bytes, before the texture exists.
struct ParsedBankResources {
    BankBackground background;
    frontend_menu::DialogMap dialogs;
    std::optional<frontend_menu::languages::LanguageCatalog> selected_catalogue;
    std::optional<frontend_menu::languages::LanguageCatalog> display_catalogue;
};

// The frontend's selected language, when a language document is in use.
using BankLanguage = std::optional<std::uint16_t>;

[[nodiscard]] std::expected<ParsedBankResources, std::string> parse_bank_resources(std::span<const std::uint8_t> file,
                                                                                   BankLanguage language);

enum class BankResourceState : std::uint8_t { NotLoaded, Unavailable, Loaded };

// The cache the bank panel keeps for the run, with the key it was read for.
struct OriginalBankResources {
    BankResourceState state = BankResourceState::NotLoaded;
    // The game-data index it was read from (none: no folder was open); held,
    // so that another index never takes its address.
    std::shared_ptr<const assets::NativeDirectory> index;
    BankLanguage language;
    std::uint64_t reads = 0;  // how many times the program was read, for the tests

    std::optional<ui::TextureHandle> background;
    frontend_menu::DialogMap dialogs;
    std::optional<frontend_menu::languages::LanguageCatalog> selected_catalogue;
    std::optional<frontend_menu::languages::LanguageCatalog> display_catalogue;

    bool loaded() const { return state == BankResourceState::Loaded; }
    const frontend_menu::DialogTemplate* dialog(std::uint32_t id) const;
    // A caption string of the selected language, a hint of the display one.
    std::optional<std::string_view> caption(std::uint16_t id) const;
    std::optional<std::string_view> hint(std::uint16_t id) const;
};

// Reads the program again when the key differs from the cached one (or
// nothing was read yet); the texture is uploaded to `ctx`.
void refresh_bank_resources(OriginalBankResources& cache, const std::shared_ptr<const assets::NativeDirectory>& index,
                            BankLanguage language, const ui::Context& ctx);

}  // namespace kx::client::bank_editor
