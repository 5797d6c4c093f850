// The user's chosen frontend language as data: the catalogue of one language
// of the supplied frontend executable, that language's mission dialogs, the
// data folder it came from and a digest of the executable, cached in user
// storage as "language.kxlang". Labels the catalogue lacks fall back to the
// program's own text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/languages.hpp"

namespace kx::client::frontend_menu {
struct MenuAssets;
}

namespace kx::client::desktop {
class ContentStore;
}

namespace kx::client::language {

inline constexpr std::string_view kCacheFileName = "language.kxlang";
inline constexpr std::uint64_t kCacheBound = 4'259'840;
inline constexpr std::size_t kMaxSourceRootBytes = 4'096;
inline constexpr std::size_t kDialogGroupBound = 32'792;
inline constexpr std::array<std::uint16_t, 4> kMissionDialogs{2141, 2142, 2144, 2145};

struct LanguageDocument {
    std::string source_root;  // the absolute game-data folder, UTF-8
    frontend_menu::languages::LanguageCatalog catalog;
    std::array<std::uint8_t, 32> frontend_digest{};
    std::map<std::uint16_t, std::pair<std::vector<std::uint8_t>, frontend_menu::DialogTemplate>> dialogs;
    bool in_use = false;

    [[nodiscard]] static std::expected<LanguageDocument, std::string> import(frontend_menu::Bytes image,
                                                                             std::string_view source_root,
                                                                             std::optional<std::uint16_t> language);
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode() const;
    [[nodiscard]] static std::expected<LanguageDocument, std::string> decode(frontend_menu::Bytes file);
    // The store of "language.kxlang" in the storage folder, which must lie
    // outside the source root.
    [[nodiscard]] static std::expected<std::shared_ptr<desktop::ContentStore>, std::string> cache_store(
        const std::filesystem::path& storage, std::string_view source_root);

    friend bool operator==(const LanguageDocument&, const LanguageDocument&) = default;
};

[[nodiscard]] std::expected<void, std::string> check_source_root(std::string_view root);
using DialogGroup = std::map<std::uint16_t, std::pair<std::vector<std::uint8_t>, frontend_menu::DialogTemplate>>;
[[nodiscard]] std::expected<DialogGroup, std::string> parse_dialog_group(frontend_menu::Bytes group, bool record_form);

// A numbered frontend text: the base table's, or the applied document's
// while it is in use (3500 always from the base table). None sends the
// caller to its own text.
std::optional<std::string> frontend_string(const frontend_menu::MenuAssets* assets, const LanguageDocument* document,
                                           std::uint16_t id);

}  // namespace kx::client::language
