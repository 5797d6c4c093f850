// The theme catalogue: which of the 16 landscape themes (Data/LEVEL) and 5
// water colours (Data/Water) a game-data folder holds, each with its archive
// and its sidecar, under the exact text and length the index recorded; and
// every other file under those two folders. It reads only the index, never a
// file: the users read the archives and sidecars it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kx/assets/asset_error.hpp"
#include "kx/base/display.hpp"
#include "kx/formats/archive.hpp"

namespace kx::assets {

class NativeDirectory;

enum class ThemeKind : std::uint8_t { Level, Water };
std::string_view to_string(ThemeKind kind);

struct ThemeFoundFile {
    std::string text;  // as the index recorded it, in the disk's case
    std::uint64_t length;
    friend bool operator==(const ThemeFoundFile&, const ThemeFoundFile&) = default;
};

// One expected file of a theme.
struct ThemeFile {
    std::string expected_path;
    std::optional<ThemeFoundFile> found;
    std::uint64_t maximum;  // the read limit of this kind of file
};

struct ThemeVariant {
    ThemeFile archive;
    ThemeFile sidecar;
    std::string_view name;  // the theme's folder name
    ThemeKind kind;
};

struct ThemeCatalogError {
    struct UnknownVariant {
        ThemeKind kind;
        std::string name;
        friend bool operator==(const UnknownVariant&, const UnknownVariant&) = default;
    };
    struct LimitExceeded {
        std::string_view limit;  // "catalogue files", "catalogue path bytes" or "extra theme files"
        friend bool operator==(const LimitExceeded&, const LimitExceeded&) = default;
    };
    struct AllocationFailed {
        friend bool operator==(const AllocationFailed&, const AllocationFailed&) = default;
    };
    std::variant<AssetError, formats::ArchiveError, UnknownVariant, LimitExceeded, AllocationFailed> value;
    friend bool operator==(const ThemeCatalogError&, const ThemeCatalogError&) = default;
};

// The structural form, which is also what users are shown:
// Asset(...), Archive(...), UnknownVariant { kind: Level, name: "X" },
// LimitExceeded("extra theme files"), AllocationFailed.
std::string to_string(const ThemeCatalogError& error);
// "cannot catalogue terrain resources: " and the structural form, as the
// catalogue's users report any failure.
std::string catalogue_failure_text(const ThemeCatalogError& error);

// One index entry as the catalogue sees it; entries come in key order.
struct ThemeIndexEntry {
    std::string_view text;
    std::uint64_t length;
    bool directory;
};

class ThemeCatalog {
public:
    static constexpr std::size_t kVariantCount = 21;
    static constexpr std::size_t kMaxFiles = 65536;
    static constexpr std::size_t kMaxPathBytes = 4194304;
    static constexpr std::size_t kMaxExtraFiles = 256;
    static constexpr std::uint64_t kArchiveMaximum = 4194304;
    static constexpr std::uint64_t kSidecarMaximum = 4096;

    [[nodiscard]] static std::expected<ThemeCatalog, ThemeCatalogError> from_directory(
        const NativeDirectory& directory);
    [[nodiscard]] static std::expected<ThemeCatalog, ThemeCatalogError> from_entries(
        std::span<const ThemeIndexEntry> entries);

    const std::vector<ThemeVariant>& variants() const { return variants_; }
    // Files under Data/LEVEL or Data/Water that are none of the expected ones, in key order.
    const std::vector<ThemeFoundFile>& extra_files() const { return extra_files_; }
    // The variant of that kind whose folder name is exactly `name`.
    [[nodiscard]] std::expected<const ThemeVariant*, ThemeCatalogError> variant(ThemeKind kind,
                                                                                std::string_view name) const;

private:
    ThemeCatalog() = default;
    std::vector<ThemeVariant> variants_;
    std::vector<ThemeFoundFile> extra_files_;
};

}  // namespace kx::assets

template <>
inline constexpr bool kx::base::enable_display<kx::assets::ThemeCatalogError> = true;
