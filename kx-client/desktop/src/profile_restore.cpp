// The result handlers the job dispatch hands over whole: the restored setup
// profile (which may change the data folder first), the missions page's menu,
// the scheme editor's loads that folder adoption forgets, the team pages'
// helpers and the resource and scene preview helpers.
#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/setup/last_setup.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

// `inner` lies inside `outer` (or is it), compared name by name.
bool inside_by_components(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool same_by_components(const fs::path& a, const fs::path& b) {
    return inside_by_components(a, b) && inside_by_components(b, a);
}

}  // namespace

void DesktopShell::apply_restored_profile(const ui::Context& ctx, const UserProfile& profile,
                                          const kx::client::shell::Shell& state,
                                          std::shared_ptr<const assets::NativeDirectory> directory, bool migrated) {
    constexpr std::string_view kInsideData =
        "Profile storage must be outside original game data. Previous setup retained.";
    if (!local_setup_shown()) {
        data_notice = "Profile finished outside Setup. Previous setup retained.";
        return;
    }
    // The setup pages' restore of the last battle setup takes only a profile
    // of the folder in use.
    LastSetupTasks* last = frontend.pages ? &frontend.pages->last_setup : nullptr;
    if (last && last->stage != LastSetupTasks::Stage::ReadingProfile) last = nullptr;
    if (last && (!data_folder || !same_by_components(*data_folder, fs::path(profile.data_folder)))) {
        data_notice = "The saved setup belongs to another game-data folder. Current setup retained.";
        return;
    }
    if (profile.game_setup) {
        if (auto parsed = preview::SetupImport::from_bytes(*profile.game_setup); !parsed) {
            data_notice = parsed.error().to_string();
            return;
        }
    }
    auto store = user_storage_dir("User storage is unavailable. The setup profile was not restored.");
    if (!store) {
        data_notice = store.error();
        return;
    }
    auto resolved_store = resolve_user_config_path(*store);
    std::error_code ec;
    const fs::path resolved_data = fs::canonical(fs::path(profile.data_folder), ec);
    if (!resolved_store || ec || inside_by_components(*resolved_store, resolved_data)) {
        data_notice = std::string(kInsideData);
        return;
    }

    // Every check passed: the folder first, then the setup. Another folder
    // is adopted with the read's index; the folder in use keeps its own, so
    // that what was built from it (the menu artwork, previews, caches) is
    // not dropped as if the folder had changed.
    if (!data_folder || !same_by_components(*data_folder, fs::path(profile.data_folder))) {
        const std::uint64_t files = directory ? source::indexed_file_count(*directory) : 0;
        source::inspection::Index index{profile.data_folder, std::nullopt, directory, files};
        apply_inspection(ctx, {source::SourcePoll::Kind::Finished, source::JobResult{source::Inspection{index}}});
    }
    if (!data_directory && directory) {
        data_directory = std::move(directory);
        if (data_generation != UINT64_MAX) ++data_generation;
        setup_panel.forget_index();
    }
    shell = state;
    saved_game_setup = profile.game_setup;
    game_setup_label = profile.game_setup ? "Saved applied GAME setup restored." : "";
    adopt_team_slots(profile.team_selection);
    shell.seed_text = profile.seed;
    shell.notes = profile.notes;
    restore_profile_texts(profile);
    setup_byte_option = profile.setup_mode;
    setup_percentage = static_cast<float>(profile.scale / 100.0);
    setup_choices = profile.choices;
    retained_weapons.reset();
    options_label = "Saved option scheme restored.";
    teams_label = "Saved team pool and selection restored.";
    weapons_label = "Saved applied weapon scheme restored.";
    data_notice = migrated ? "Older setup migrated in memory. Save to commit the current format."
                           : "Saved setup profile restored. Original files remain unchanged.";
    if (!last) return;
    // The last battle's schemes are selected again under their names.
    const auto reselect = [&](bool weapons, const profile_store::StoredFile& bytes, const std::string& name) {
        if (!bytes) return;
        const std::optional<std::string_view> given =
            name.empty() ? std::nullopt : std::optional<std::string_view>(name);
        if (auto failed = restore_last_scheme(weapons, given, *bytes)) data_notice = std::move(*failed);
    };
    reselect(false, profile.option_scheme, profile.option_scheme_source);
    reselect(true, profile.weapon_scheme, profile.weapon_scheme_source);
    finish_last_setup_restore(*this, *last);
}

void DesktopShell::forget_scheme_loads() {
    SchemeEditorState& s = editors.scheme;
    s.loaded_options.reset();
    s.pending_options.reset();
    s.pending_weapons.reset();
    s.pending_option_name.reset();
    s.pending_weapon_name.reset();
    s.option_load_wait = s.weapon_load_wait = s.option_save_wait = s.weapon_save_wait = false;
    s.mode = kSchemeModeIdle;
}

void DesktopShell::import_team_pool_into_editor(std::span<const std::uint8_t> pool) {
    if (auto status = services->import_team_pool(*this, pool)) editors.team.notice = std::move(*status);
}

void DesktopShell::release_preview_cache_slot() {
    if (preview_slot.busy) return;
    preview_slot.file.reset();
}

bool indexed_preview_unchanged(const std::optional<source::IndexedPreviewState>& a,
                               const std::optional<source::IndexedPreviewState>& b) {
    return a && b && *a == *b;
}

}  // namespace kx::client::desktop
