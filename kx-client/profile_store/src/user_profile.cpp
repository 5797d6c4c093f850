// The play-setup profile's field check and the shell it restores: a fresh
// hotseat setup with the stored GAME setup, team pool and selection, option
// and weapon schemes, seed and notes applied through the shell's own imports,
// so a restored setup passes exactly the checks a hand-made one does.
#include "kx/client/profile_store/user_profile.hpp"

#include <algorithm>
#include <ranges>

#include "kx/assets/path.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::profile_store {
namespace {


// The whole counted length is searched, so a zero byte inside a text is found: the three bytes
// "a\0b" are caught, where a C string would end at the "a".
bool has_zero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Absolute, and no component steps out of the folder it names.
bool plain_absolute_folder(std::string_view folder) {
    // The empty test has to come first, since front() on an empty view is undefined.
    if (folder.empty() || folder.front() != '/') return false;
    // "/games/../d2" splits into "", "games", ".." and "d2" and is refused at the third part. Only
    // an exact ".." counts, so "..." passes, and so do empty parts from doubled or trailing
    // slashes.
    for (const auto part : folder | std::views::split('/')) {
        if (std::string_view(part.begin(), part.end()) == "..") return false;
    }
    return true;
}

// Decimal digits after at most one leading "+", within 32 bits.
bool valid_seed(std::string_view seed) {
    // One sign is dropped: "+7" goes on as "7", while "++7" still starts with a plus and fails the
    // digit test. A lone "+" becomes empty and is refused.
    if (seed.starts_with('+')) seed.remove_prefix(1);
    if (seed.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : seed) {
        if (c < '0' || c > '9') return false;
        // The bound is tested after each digit, so value is at most 0xFFFFFFFF before the next
        // multiplication and cannot overflow 64 bits. 4294967295 passes; 4294967296 fails on its
        // last digit. Leading zeros are harmless: "007" is 7.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFF'FFFFu) return false;
    }
    return true;
}

std::size_t stored_bytes(const UserProfile& p) {
    std::size_t total = 0;
    for (const StoredFile* f : {&p.team_pool, &p.option_scheme, &p.weapon_scheme, &p.game_setup}) {
        if (*f) total += (*f)->size();
    }
    return total;
}

// Paths 2 to 11 of the file: the six asset paths and the four sources.
std::array<const std::string*, 10> path_texts(const UserProfile& p) {
    // The pointers refer into the profile passed in, so the array must not outlive it.
    return {&p.asset_paths[0],       &p.asset_paths[1],      &p.asset_paths[2],    &p.asset_paths[3],
            &p.asset_paths[4],       &p.asset_paths[5],      &p.game_setup_source, &p.team_pool_source,
            &p.option_scheme_source, &p.weapon_scheme_source};
}

}  // namespace

// Tests the fields alone, without building a shell. The first failing test decides the message, so
// reordering the tests changes what a user reads for a profile with several faults.
std::expected<void, std::string> UserProfile::check_fields(const UserProfile& p) {
    if (stored_bytes(p) > kProfileStoredFilesMaxBytes) return kx::fail("Saved content exceeds the one-MiB limit.");
    if (p.data_folder.size() > kProfilePathMaxBytes || has_zero(p.data_folder) ||
        !plain_absolute_folder(p.data_folder)) {
        return kx::fail(kInvalidFieldsText);
    }
    const auto paths = path_texts(p);
    if (std::ranges::any_of(paths,
                            [](const std::string* t) { return t->size() > kProfilePathMaxBytes || has_zero(*t); }))
        return kx::fail(kInvalidFieldsText);
    // Every text is UTF-8, as the decoder requires: a profile the decoder
    // would refuse is never written.
    if (!base::utf8_valid(p.data_folder) || !base::utf8_valid(p.seed) || !base::utf8_valid(p.notes) ||
        !base::utf8_valid(p.extra_text) ||
        std::ranges::any_of(paths, [](const std::string* t) { return !base::utf8_valid(*t); })) {
        return kx::fail(kInvalidFieldsText);
    }
    // Notes are bounded in characters, not bytes, so 512 two-byte letters fit although they take
    // 1024 bytes. The count comes after the UTF-8 test above.
    if (base::utf8_length(p.notes) > kProfileNotesMaxCharacters || has_zero(p.notes)) return kx::fail(kInvalidFieldsText);
    if (p.extra_text.size() > kProfileShortTextMaxBytes || has_zero(p.extra_text)) return kx::fail(kInvalidFieldsText);
    if (p.setup_mode > 3 || p.asset_paths[3].size() > kProfileShortTextMaxBytes ||
        p.seed.size() > kProfileSeedMaxBytes || p.scale < 100 || p.scale > 200) {
        return kx::fail(kInvalidFieldsText);
    }
    const auto& c = p.choices;
    // The first six choices run from 0 to 8, c[6] from 0 to 6 and c[8] from 1 to 5. c[7] takes any
    // byte value.
    if (std::any_of(c.begin(), c.begin() + 6, [](std::uint8_t b) { return b > 8; }) || c[6] > 6 || c[8] < 1 ||
        c[8] > 5) {
        return kx::fail(kInvalidFieldsText);
    }
    // -1 marks an unused place. Only the lower bound is tested here; prepare_shell hands the
    // numbers to import_teams together with the pool.
    if (std::ranges::any_of(p.team_selection, [](std::int32_t n) { return n < -1; })) return kx::fail(kInvalidFieldsText);
    if (!p.seed.empty() && !valid_seed(p.seed)) return kx::fail("Saved setup has an invalid seed.");
    for (const std::string* text : paths) {
        // An empty text means no path was stored and is skipped; any other must parse, and a
        // refusal carries the parser's own text.
        if (text->empty()) continue;
        if (auto parsed = assets::AssetPath::parse(*text); !parsed)
            return std::unexpected(assets::to_string(parsed.error()));
    }
    return {};
}

// The cheap field tests run first, so oversized stored files are refused before an importer sees
// them. The shell built afterwards is only a trial and is dropped.
std::expected<void, std::string> UserProfile::validate(const UserProfile& profile) {
    if (auto ok = check_fields(profile); !ok) return ok;
    if (auto prepared = prepare_shell(profile); !prepared) return std::unexpected(prepared.error());
    return {};
}

// Works on a new local shell and returns it only when each step has succeeded, so a failure leaves
// the caller with an error text and no half-restored setup.
std::expected<shell::Shell, std::string> UserProfile::prepare_shell(const UserProfile& p) {
    shell::Shell s;
    constexpr shell::Destination kLocalPlay = 0;
    if (auto r = s.enter(kLocalPlay); !r) return std::unexpected(shell::shell_error_string(r.error()));
    if (auto r = s.hotseat(); !r) return std::unexpected(shell::shell_error_string(r.error()));

    if (p.game_setup) {
        // The parsed value is only tested; the import below receives the raw stored bytes.
        if (auto parsed = preview::SetupImport::from_bytes(*p.game_setup); !parsed) {
            return std::unexpected(parsed.error().to_string());
        }
        if (auto r = s.import_game_choices(*p.game_setup); !r) return std::unexpected(r.error());
    }
    if (!p.team_pool) {
        // Without a pool a team number has nothing to refer to, so each of the six places must be
        // -1.
        if (std::ranges::any_of(p.team_selection, [](std::int32_t n) { return n != -1; }))
            return kx::fail(kTeamsWithoutPoolText);
    } else {
        if (auto parsed = team_import::TeamImport::from_bytes(*p.team_pool); !parsed) {
            return std::unexpected(parsed.error());
        }
        if (auto r = s.import_teams(*p.team_pool, p.team_selection); !r) return std::unexpected(r.error());
    }
    if (p.option_scheme) {
        if (auto parsed = formats::ImportedOptions::parse(*p.option_scheme); !parsed) {
            return std::unexpected(formats::to_string(parsed.error()));
        }
        if (auto r = s.import_options(*p.option_scheme); !r) return std::unexpected(r.error());
    }
    if (p.weapon_scheme) {
        if (auto r = s.import_weapons(*p.weapon_scheme); !r) return std::unexpected(r.error());
    }
    // Runs for an empty seed too. The stored text is passed on as it is, and the shell turns "007"
    // into the number 7.
    if (auto r = s.edit_seed(p.seed); !r) return std::unexpected(r.error());
    s.edit_notes(p.notes);
    return s;
}

}  // namespace kx::client::profile_store
