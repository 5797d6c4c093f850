// The setup record page's actions beyond drawing: a finished setup record
// import applied to the local setup, the store of "setup-profile.kx", the
// profile assembled from the applied setup in the record's field order, and
// the save and restore jobs. The restored profile comes back through the
// data jobs' poll (apply_restored_profile).
#include <cmath>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/setup/last_setup.hpp"

namespace kx::client::desktop {
namespace {

// Which data-source texts the profile's named texts carry.
struct ProfileTexts {
    // The positions here pair up with UserProfile::asset_paths, so entry k of one is read from or
    // written to entry k of the other.
    std::string GameFileNames::*asset_paths[profile_store::kProfileAssetPaths];
    std::string GameFileNames::*game_setup_source;
    std::string GameFileNames::*team_pool_source;
    std::string GameFileNames::*option_scheme_source;
    std::string GameFileNames::*weapon_scheme_source;
    std::string GameFileNames::*extra_text;
};
// One table drives both assemble_setup_profile and restore_profile_texts, so a text saved from a
// field returns to that same field. The order of the six paths is the order in which the profile
// holds them; reordering them here would send the texts of an already saved profile to other
// fields.
constexpr ProfileTexts kProfileTexts{
    {&GameFileNames::cue_catalogue, &GameFileNames::scene_terrain, &GameFileNames::scene_archive,
     &GameFileNames::scene_entry, &GameFileNames::session, &GameFileNames::result},
    &GameFileNames::setup_record,
    &GameFileNames::team_pool,
    &GameFileNames::option_scheme,
    &GameFileNames::weapon_scheme,
    &GameFileNames::server_directory,
};

// The store, the save job and the restore job take their file description from here, so they agree
// on name, size limit and header.
content::LibraryFile profile_file() {
    return {profile_store::kProfileFileName, profile_store::kProfileMaxBytes,
            content::LibraryHeader{profile_store::kProfileMagic, profile_store::kProfileVersion},
            "User storage is unavailable. Setup is retained for this run."};
}

// Sizes that check_profile_savable counts for an applied weapon scheme and game record; the team
// pool and the option bytes are counted by their own size instead.
constexpr std::size_t kWeaponSchemeBytes = 5'344;
constexpr std::size_t kGameRecordBytes = 3'284;

}  // namespace

// The steps that can refuse come first. When the shell rejects the record, its error becomes the
// notice and the function returns before the team slots, terrain name, scene preview, label and
// saved record are touched.
void DesktopShell::apply_setup_import(const source::inspection::Setup& setup) {
    if (!local_setup_shown()) {
        data_notice = "Setup import finished outside Setup. Previous setup retained.";
        return;
    }
    if (!setup.import) return;
    const preview::SetupImport& record = *setup.import;
    if (auto imported = shell.import_game_choices(record.record); !imported) {
        data_notice = imported.error();
        return;
    }
    // Reads the selectors as they stand after the import, so it has to follow import_game_choices.
    adopt_team_slots(shell.team_selectors);
    // The retained scene is compared by parsed path key, not by its raw text. With no scene, or a
    // key that does not parse, this stays empty, differs from the record's key and so the preview
    // is dropped below.
    std::optional<std::string> loaded_key;
    if (scene_preview.key) {
        if (auto loaded = assets::AssetPath::parse(*scene_preview.key)) loaded_key = loaded->key();
    }
    file_names.scene_terrain = record.landscape_path.text();
    if (loaded_key != record.landscape_path.key()) scene_preview = RetainedScene{};
    game_setup_label =
        fmt::format("{} ({} bytes): verified seed {}, terrain {}. Session filename (read only): {}.", setup.path,
                    setup.length, record.seed, record.landscape_path.text(), record.session_path.text());
    // Kept for assemble_setup_profile, which stores it as the profile's game setup, and for
    // check_profile_savable, which counts its bytes.
    saved_game_setup = record.record;
    data_notice = "Setup record imported. Match validation is pending.";
}

// A negative selector means no team in that slot: a selection starting 2, -1 gives slot 0 the
// value 2 and leaves slot 1 empty. The loop runs over the slots, so there must be no more of them
// than the six selectors.
void DesktopShell::adopt_team_slots(std::span<const std::int32_t, 6> selection) {
    for (std::size_t k = 0; k < selected_team_slots.size(); ++k) {
        const std::int32_t n = selection[k];
        selected_team_slots[k] = n < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(n));
    }
}

// Reverses just the text part of assemble_setup_profile; the data folder, seed, notes, choices and
// schemes of the profile are not applied here.
void DesktopShell::restore_profile_texts(const UserProfile& profile) {
    for (std::size_t k = 0; k < profile.asset_paths.size(); ++k)
        file_names.*kProfileTexts.asset_paths[k] = profile.asset_paths[k];
    file_names.*kProfileTexts.game_setup_source = profile.game_setup_source;
    file_names.*kProfileTexts.team_pool_source = profile.team_pool_source;
    file_names.*kProfileTexts.option_scheme_source = profile.option_scheme_source;
    file_names.*kProfileTexts.weapon_scheme_source = profile.weapon_scheme_source;
    file_names.*kProfileTexts.extra_text = profile.extra_text;
}

UserProfile DesktopShell::assemble_setup_profile() const {
    UserProfile p;
    if (data_folder) p.data_folder = data_folder->string();
    for (std::size_t k = 0; k < p.asset_paths.size(); ++k) p.asset_paths[k] = file_names.*kProfileTexts.asset_paths[k];
    p.game_setup_source = file_names.*kProfileTexts.game_setup_source;
    p.team_pool_source = file_names.*kProfileTexts.team_pool_source;
    p.option_scheme_source = file_names.*kProfileTexts.option_scheme_source;
    p.weapon_scheme_source = file_names.*kProfileTexts.weapon_scheme_source;
    // The seed travels as decimal text. Without a requested seed the profile's field keeps its
    // default, which keeps "none requested" apart from a requested 0.
    if (const auto seed = shell.state.draft.requested_seed) p.seed = std::to_string(*seed);
    p.notes = shell.notes;
    p.extra_text = file_names.*kProfileTexts.extra_text;
    p.team_selection = shell.team_selectors;
    // The scale is stored in hundredths. Rounding matters because 1.15 times 100 lands just below
    // 115 in binary floating point, and plain truncation would store 114.
    const double scale = std::round(static_cast<double>(setup_percentage) * 100.0);
    // Clamped before the cast, since converting a floating value outside the 16-bit range is
    // undefined: a percentage of 700 gives 70000 and is stored as 65535, a negative one as 0.
    p.scale = scale < 0 ? 0 : static_cast<std::uint16_t>(std::min(scale, 65'535.0));
    p.setup_mode = setup_byte_option;
    p.choices = setup_choices;
    p.team_pool = shell.team_pool;
    p.option_scheme = shell.option_bytes;
    p.weapon_scheme = shell.weapon_scheme;
    p.game_setup = saved_game_setup;
    return p;
}

std::expected<std::shared_ptr<ContentStore>, std::string> DesktopShell::open_user_content_store() {
    return content::open_library_store(library_storage(*this), profile_file());
}

// Run by ProfileSave::start before the worker gets the profile, so a refusal leaves no save under
// way.
std::expected<void, std::string> DesktopShell::check_profile_savable() const {
    if (!data_folder) return std::unexpected(std::string("Choose a data folder before saving a setup profile."));
    // Content that is not applied adds nothing. With just a weapon scheme and a game record the
    // sum is 5344 + 3284 = 8628 bytes.
    std::size_t applied = 0;
    if (shell.team_pool) applied += shell.team_pool->size();
    if (shell.option_bytes) applied += shell.option_bytes->size();
    if (shell.weapon_scheme) applied += kWeaponSchemeBytes;
    if (saved_game_setup) applied += kGameRecordBytes;
    if (applied > profile_store::kProfileStoredFilesMaxBytes)
        return std::unexpected(std::string("Applied content exceeds the one-MiB profile limit."));
    // The folder goes into the profile as text, while a native path may hold bytes that are not
    // UTF-8.
    if (!base::utf8_valid(data_folder->string()))
        return std::unexpected(std::string("Data folder is not a supported UTF-8 path."));
    return {};
}

namespace {

// The profile's two jobs encode, decode and prepare on the job thread, so
// they start jobs of their own on the library pattern.
struct ProfileSave {
    // Borrowed, not owned, and dereferenced by start even when a record is given, so it must be
    // set and outlive the start of the job.
    const DesktopShell* from = nullptr;
    // A setup assembled earlier; none: the setup as it is now.
    std::shared_ptr<const profile_store::UserProfile> record;
    content::LibraryFile file() const { return profile_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        if (auto ok = from->check_profile_savable(); !ok) return ok;
        // The worker receives its own copy of the profile; a shared record stays unchanged for its
        // other holders.
        return worker.save_profile(std::move(store), record ? *record : from->assemble_setup_profile());
    }
    void started(DesktopShell& shell) { shell.data_notice = "Saving applied setup profile…"; }
};

struct ProfileRestore {
    content::LibraryFile file() const { return profile_file(); }
    std::expected<void, std::string> start(source::SourceWorker& worker, std::shared_ptr<ContentStore> store) {
        return worker.restore_profile(std::move(store));
    }
    void started(DesktopShell& shell) { shell.data_notice = "Restoring saved setup profile…"; }
};

}  // namespace

// A null record makes the job assemble the setup at the moment it starts. A failed start is
// reported through the data notice.
void DesktopShell::save_setup_profile() {
    if (auto started = content::start_library_job(*this, ProfileSave{this, nullptr}); !started)
        data_notice = started.error();
}

// Hands a failed start back to the caller instead of writing the notice itself. A null record
// saves the current setup.
std::expected<void, std::string> save_setup_profile_record(DesktopShell& shell,
                                                           std::shared_ptr<const profile_store::UserProfile> record) {
    return content::start_library_job(shell, ProfileSave{&shell, std::move(record)});
}

void DesktopShell::restore_saved_setup() {
    if (auto started = content::start_library_job(*this, ProfileRestore{}); !started) data_notice = started.error();
}

}  // namespace kx::client::desktop
