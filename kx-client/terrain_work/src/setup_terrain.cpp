// The setup's terrain jobs over the terrain work: a generation answered as
// a setup regeneration, whose complete render is adopted into the setup.
#include "kx/client/terrain_work/setup_terrain.hpp"

#include <algorithm>

#include "kx/assets/theme_catalog.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::desktop {

std::expected<TerrainFolders, std::string> terrain_folders(const assets::NativeDirectory& directory) {
    auto catalog = assets::ThemeCatalog::from_directory(directory);
    if (!catalog) return std::unexpected(assets::catalogue_failure_text(catalog.error()));
    TerrainFolders out;
    for (const assets::ThemeVariant& v : catalog->variants()) {
        if (!v.archive.found) continue;
        const std::string& path = v.archive.found->text;
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) continue;
        (v.kind == assets::ThemeKind::Level ? out.themes : out.waters).push_back(path.substr(0, slash));
    }
    return out;
}

bool setup_terrain_preparing(const TerrainPanel& terrain) {
    return terrain.regeneration_pending && !terrain.pending.empty();
}

// A finished match stays behind the shell until the next one replaces it;
// on the setup page none is running.
bool setup_terrain_idle(kx::client::shell::ShellPage page, const source::SourceWorker& source_worker,
                        bool data_job_running, bool match_preparing, const TerrainPanel& terrain) {
    return page == kx::client::shell::ShellPage::Setup && source_worker.idle() && !data_job_running &&
           !match_preparing && terrain.pending.empty() && !setup_terrain_preparing(terrain);
}

std::expected<void, std::string> generate_terrain_from_code(const TerrainJobs& jobs, TerrainDraft draft,
                                                            std::uint32_t random_state, std::string_view status) {
    TerrainPanel& t = jobs.terrain;
    // Refused before anything changes: the document and the request in flight stay.
    if (!jobs.source_worker.idle() || !t.pending.empty()) return std::unexpected(std::string(kTerrainBusyText));
    if (!jobs.data_directory) return std::unexpected(std::string(kNoFolderText));
    if (auto valid = draft.settings.validate(); !valid) return valid;
    // The landscape keeps its canonical code as the code it came from.
    auto code = terrain_editor::TerrainCodeProvenance::parse_canonical(draft.settings.canonical_code());
    if (!code) return std::unexpected(code.error());
    auto key = t.editor.begin_generation();
    if (!key) return std::unexpected(key.error());
    if (auto started = jobs.source_worker.generate_terrain(
            jobs.data_directory, generation_request(draft, terrain::kKindLandscape, key->identity));
        !started) {
        t.editor.clear_request();
        return std::unexpected(started.error());
    }
    t.editor.pending_code = terrain_editor::PendingCode{*key, std::move(*code)};
    jobs.note_job_started();
    t.regeneration_pending = true;
    t.preparing_start_library = false;
    PendingTerrainOperation op;
    op.kind = TerrainOperationKind::Generation;
    op.request = {*key, jobs.data_directory, jobs.data_folder};
    op.follow_up = static_cast<std::uint8_t>(TerrainFollowUp::PrepareForSetup);
    op.preference_flag = true;
    op.preference_value = draft.preference;
    op.random_changed = 1;
    op.random_state = random_state;
    op.draft = std::move(draft);
    t.pending = std::move(op);
    t.notice = std::string(status);
    return {};
}

}  // namespace kx::client::desktop
