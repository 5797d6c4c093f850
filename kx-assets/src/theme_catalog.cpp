// Matching the folder index against the fixed list of theme variants; an
// indexed file matches an expected path ignoring ASCII case only.
#include "kx/assets/theme_catalog.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"

namespace kx::assets {
namespace {

using Error = ThemeCatalogError;

// The leading hyphen is part of the folder name, so "-HELL" and "HELL" are two separate variants.
constexpr std::array<std::string_view, 16> kLevelNames{
    "-BEACH", "-DESERT", "-FARM",     "-FOREST",  "-HELL",  "ART",  "CHEESE", "CONSTRUCTION",
    "GULF",   "HELL",    "MANHATTAN", "MEDIEVAL", "PIRATE", "SNOW", "SPORTS", "TIME",
};
constexpr std::array<std::string_view, 5> kWaterNames{"Blue", "Green", "Purple", "Red", "Yellow"};

// Taking the error by value lets callers pass a braced alternative, and the result converts to
// whichever expected type they return.
std::unexpected<Error> fail_catalog(Error error) { return std::unexpected(std::move(error)); }

// Builds 21 variants, the 16 levels before the 5 waters, each with an archive and a sidecar that
// are not found yet. Running out of memory throws here; from_entries turns that into an error.
std::vector<ThemeVariant> expected_variants() {
    std::vector<ThemeVariant> variants;
    variants.reserve(ThemeCatalog::kVariantCount);
    const auto add = [&](ThemeKind kind, std::string_view folder, std::string_view name, std::string_view archive,
                         std::string_view sidecar) {
        // For "Blue" the two paths are Data/Water/Blue/Water.dir and Data/Water/Blue/colour.txt.
        // The empty optional means no indexed file has matched yet.
        variants.push_back(ThemeVariant{
            ThemeFile{fmt::format("Data/{}/{}/{}", folder, name, archive), std::nullopt, ThemeCatalog::kArchiveMaximum},
            ThemeFile{fmt::format("Data/{}/{}/{}", folder, name, sidecar), std::nullopt, ThemeCatalog::kSidecarMaximum},
            name, kind});
    };
    for (std::string_view name : kLevelNames) add(ThemeKind::Level, "LEVEL", name, "LEVEL.DIR", "FRICTION.TXT");
    for (std::string_view name : kWaterNames) add(ThemeKind::Water, "Water", name, "Water.dir", "colour.txt");
    return variants;
}

// Expects the lower-case key, not the text as indexed. Both prefixes are 11 characters long with
// their closing slash, so "data/levels/x" does not count as being under "data/level/".
bool under_theme_folders(std::string_view key) {
    return key.size() >= 11 && (key.starts_with("data/level/") || key.starts_with("data/water/"));
}

}  // namespace

std::string_view to_string(ThemeKind kind) { return kind == ThemeKind::Level ? "Level" : "Water"; }

// Tests the alternatives one after another; the last return serves whatever none of them matched.
// A new alternative needs its own branch, or it would print as AllocationFailed.
std::string to_string(const ThemeCatalogError& error) {
    if (auto* e = std::get_if<AssetError>(&error.value))
        return base::DebugForm::tuple("Asset").value(debug_form(*e)).finish();
    if (auto* e = std::get_if<formats::ArchiveError>(&error.value))
        return base::DebugForm::tuple("Archive").value(debug_form(*e)).finish();
    if (auto* e = std::get_if<Error::UnknownVariant>(&error.value)) {
        return base::DebugForm::record("UnknownVariant")
            .field("kind", to_string(e->kind))
            .field("name", base::debug_quoted(e->name))
            .finish();
    }
    if (auto* e = std::get_if<Error::LimitExceeded>(&error.value))
        return base::DebugForm::tuple("LimitExceeded").value(base::debug_quoted(e->limit)).finish();
    return "AllocationFailed";
}

std::string catalogue_failure_text(const ThemeCatalogError& error) {
    return "cannot catalogue terrain resources: " + to_string(error);
}

// Flattens the index into plain entries and leaves the matching to from_entries, which can also be
// given entries without a directory.
std::expected<ThemeCatalog, ThemeCatalogError> ThemeCatalog::from_directory(const NativeDirectory& directory) {
    std::vector<ThemeIndexEntry> entries;
    try {
        // Room for every entry is taken here, inside the try, so the loop below never has to grow
        // the vector.
        entries.reserve(directory.entries().size());
    } catch (const std::bad_alloc&) {
        return fail_catalog({Error::AllocationFailed{}});
    }
    for (const auto& [key, entry] : directory.entries())
        entries.push_back(ThemeIndexEntry{entry.text, entry.length, entry.is_directory()});
    return from_entries(entries);
}

// Sorts each file into one of three outcomes: it fills an expected slot, is listed as an extra, or
// lies outside the theme folders and is passed over. An expected file that never turns up is no
// error; its slot stays empty. The first failure drops the whole catalogue.
std::expected<ThemeCatalog, ThemeCatalogError> ThemeCatalog::from_entries(std::span<const ThemeIndexEntry> entries) {
    ThemeCatalog catalog;
    try {
        catalog.variants_ = expected_variants();
    } catch (const std::bad_alloc&) {
        return fail_catalog({Error::AllocationFailed{}});
    }
    // Runs parallel to extra_files_: the key at position i belongs to the file at position i, so
    // both must grow together.
    std::vector<std::string> extra_keys;
    std::size_t files = 0;
    std::size_t path_bytes = 0;
    for (const ThemeIndexEntry& entry : entries) {
        if (entry.directory) continue;
        // Tested before counting, so exactly kMaxFiles files pass and the next one fails.
        // Directories are not counted, but files outside the theme folders are, as are their path
        // bytes.
        if (files == kMaxFiles) return fail_catalog({Error::LimitExceeded{"catalogue files"}});
        ++files;
        path_bytes += entry.text.size();
        if (path_bytes > kMaxPathBytes) return fail_catalog({Error::LimitExceeded{"catalogue path bytes"}});
        auto path = AssetPath::parse(entry.text);
        if (!path) return fail_catalog({path.error()});
        // Comes after parsing, so an invalid path anywhere in the entries fails the catalogue,
        // even outside the theme folders.
        if (!under_theme_folders(path->key())) continue;

        ThemeFile* match = nullptr;
        for (auto& variant : catalog.variants_) {
            for (ThemeFile* file : {&variant.archive, &variant.sidecar}) {
                // "DATA/WATER/BLUE/WATER.DIR" fills the slot expecting
                // "Data/Water/Blue/Water.dir". The slot keeps the indexed spelling beside the
                // expected one.
                if (base::equal_ignoring_ascii_case(entry.text, file->expected_path)) {
                    match = file;
                    break;
                }
            }
            if (match) break;
        }
        if (match) {
            // A valid index has unique keys, so this guards only against a broken feed.
            if (match->found)
                return fail_catalog({AssetError::case_collision(match->found->text, std::string(entry.text))});
            match->found = ThemeFoundFile{std::string(entry.text), entry.length};
            continue;
        }

        // The listed texts' keys are kept rather than parsed again for every file.
        for (std::size_t i = 0; i < extra_keys.size(); ++i)
            if (extra_keys[i] == path->key())
                return fail_catalog(
                    {AssetError::case_collision(catalog.extra_files_[i].text, std::string(entry.text))});
        // The collision search above runs first, so a repeated key is reported as a collision even
        // when the list is full.
        if (catalog.extra_files_.size() == kMaxExtraFiles)
            return fail_catalog({Error::LimitExceeded{"extra theme files"}});
        try {
            catalog.extra_files_.push_back(ThemeFoundFile{std::string(entry.text), entry.length});
            extra_keys.push_back(path->key());
        } catch (const std::bad_alloc&) {
            return fail_catalog({Error::AllocationFailed{}});
        }
    }
    return catalog;
}

// The name must match exactly, unlike file paths: "Blue" is found, "blue" is not. The pointer
// leads into this catalogue and must not outlive it.
std::expected<const ThemeVariant*, ThemeCatalogError> ThemeCatalog::variant(ThemeKind kind,
                                                                            std::string_view name) const {
    for (const auto& v : variants_)
        if (v.kind == kind && v.name == name) return &v;
    return fail_catalog({Error::UnknownVariant{kind, std::string(name)}});
}

}  // namespace kx::assets
