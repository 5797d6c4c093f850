// The terrain pages' Preview and Generate: the landscape code the user typed
// (or an empty original-text code drawn from a copy of the frontend random
// stream) becomes checked settings, the editor hands out a request identity
// that remembers the code, and the source worker prepares the landscape.
// Nothing but the pending operation and the editor's request changes until
// the result is accepted; the random stream advances only then.
#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::desktop {

namespace {

namespace te = terrain_editor;
using Kind = TerrainOperationKind;

constexpr std::string_view kPreparingText = "Preparing terrain preview… Setup remains unchanged until Apply.";

bool original_text_profile(te::TerrainCodeProfile profile) {
    return profile == te::TerrainCodeProfile::OriginalText || profile == te::TerrainCodeProfile::Windows1252Text;
}

// An empty original-text code: the current document's drawn code when the
// drafts still show it (and the render is not a fresh one), else new draws.
[[nodiscard]] std::expected<te::TerrainCodeProvenance, std::string> blank_code(const TerrainPanel& t,
                                                                               std::int32_t render_kind,
                                                                               std::uint32_t& random_state) {
    const TerrainPanel& panel = t;
    const auto& current = t.editor.current;
    if (render_kind != terrain::kKindLandscape && current && current->provenance) {
        const te::TerrainCodeProvenance& code = *current->provenance;
        if (code.is_resolved_blank() && code.profile == panel.code_profile && code.shape == panel.draft.shape &&
            code.roughness == te::RoughnessPair{panel.draft.roughness_first, panel.draft.roughness_second})
            return code;
    }
    return te::TerrainCodeProvenance::with_frontend_random(panel.code_profile, "", random_state);
}

// The kind to record in the resulting document.
std::optional<std::uint8_t> recorded_preference(const TerrainPanel& t, const te::TerrainSettings& settings,
                                                std::int32_t render_kind) {
    const std::uint8_t by_kind = settings.cavern ? 2 : 1;
    std::optional<std::uint8_t> out;
    if (render_kind == terrain::kKindLandscape) out = by_kind;
    const auto& current = t.editor.current;
    if (current && current->settings.cavern == settings.cavern) {
        if (current->preference)
            out = static_cast<std::uint8_t>(*current->preference);
        else if (render_kind != terrain::kKindLandscape)
            out.reset();
    } else if (current) {
        out = by_kind;
    }
    return out;
}

// The setup's own supplied code typed again under a text profile.
bool supplied_code_repeated(const TerrainPanel& t) {
    return t.code_profile != te::TerrainCodeProfile::Decimal && t.supplied_code &&
           *t.supplied_code == t.landscape_code_text;
}

// Instead of a job: the hidden themes are listed from now on and the first
// theme becomes the terrain's, its geometry kept.
void show_supplied_themes(const TerrainJobs& jobs) {
    TerrainPanel& t = jobs.terrain;
    t.show_hidden_themes = true;
    if (t.editor.current) {
        refresh_terrain_drafts(t);
    } else {
        t.landscape_code_text = t.draft.canonical_code();
        t.code_profile = te::TerrainCodeProfile::Canonical;
    }
    const std::vector<std::string> themes = terrain_theme_choices(jobs.data_directory, true, true);
    if (!themes.empty()) {
        t.draft.theme = themes.front();
        if (t.editor.current) {
            if (auto edited = t.editor.edit_settings(t.draft); !edited) {
                t.notice = edited.error();
                return;
            }
        }
    }
    t.notice = "Additional supplied terrain themes are available. The current geometry is retained.";
}

}  // namespace

void start_terrain_generation(const TerrainJobs& jobs, std::int32_t render_kind, std::uint8_t follow_up) {
    TerrainPanel& t = jobs.terrain;
    if (!jobs.source_worker.idle()) {
        t.notice = std::string(kTerrainBusyText);
        return;
    }
    if (supplied_code_repeated(t)) return show_supplied_themes(jobs);
    const TerrainPanel& panel = t;
    auto refuse = [&](std::string text) {
        t.editor.clear_request();
        t.notice = std::move(text);
    };

    // Settings from the typed code, or from an empty original-text code.
    std::uint32_t random_state = t.random_state;
    std::optional<te::TerrainCodeProvenance> drawn;
    te::TerrainSettings settings;
    if (original_text_profile(panel.code_profile) && panel.landscape_code_text.empty()) {
        auto code = blank_code(t, render_kind, random_state);
        if (!code) return refuse(code.error());
        settings = panel.draft;
        settings.shape = code->shape;
        settings.roughness_first = code->roughness->first;
        settings.roughness_second = code->roughness->second;
        auto object_code = te::parse_code(panel.object_code_decimal);
        if (!object_code) return refuse(object_code.error());
        settings.object_code = *object_code;
        if (auto valid = settings.validate(); !valid) return refuse(valid.error());
        drawn = std::move(*code);
    } else {
        auto parsed = te::parse_terrain_code_input(panel.draft, panel.landscape_code_text, panel.code_profile,
                                                   panel.object_code_decimal,
                                                   t.editor.current ? t.editor.current->provenance : std::nullopt);
        if (!parsed) return refuse(parsed.error());
        settings = std::move(*parsed);
    }

    // The render kind, and the drawing a drawn terrain is sent with.
    const std::int32_t kind = render_kind == -1 ? (settings.drawing_mode ? terrain::kKindDrawing : 0) : render_kind;
    TerrainDraft draft;
    if (kind == terrain::kKindLandscape) settings.drawing_mode = false;
    if (kind == terrain::kKindDrawing) {
        if (!t.editor.current) return refuse("Choose or import a drawing first.");
        draft.drawing = std::make_shared<const terrain::MonoImage>(t.editor.current->drawing_image());
    }
    if (!jobs.data_directory) return refuse(std::string(kNoFolderText));

    // The request identity, remembering the code the terrain comes from.
    auto key = drawn ? t.editor.begin_generation()
                     : t.editor.begin_profile_code_generation(panel.code_profile, panel.landscape_code_text);
    if (!key) return refuse(key.error());
    if (drawn) t.editor.pending_code = te::PendingCode{*key, std::move(*drawn)};

    draft.settings = settings;
    const std::int32_t request_kind = kind == terrain::kKindDrawing ? terrain::kKindLandscape : kind;
    if (auto started = jobs.source_worker.generate_terrain(jobs.data_directory,
                                                           generation_request(draft, request_kind, key->identity));
        !started)
        return refuse(started.error());

    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    PendingTerrainOperation op;
    op.kind = Kind::Generation;
    op.request = {*key, jobs.data_directory, jobs.data_folder};
    op.follow_up = follow_up;
    const auto preference = recorded_preference(t, settings, kind);
    op.preference_flag = preference.has_value();
    op.preference_value = preference.value_or(0);
    op.random_changed = random_state != t.random_state ? 1 : 0;
    op.random_state = random_state;
    op.draft = std::move(draft);
    t.pending = std::move(op);
    t.notice = std::string(kPreparingText);
}

}  // namespace kx::client::desktop
