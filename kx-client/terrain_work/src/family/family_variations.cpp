// The terrain family's variations, type change and refresh.
#include "kx/client/terrain_work/family/family_variations.hpp"

#include <utility>

#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/terrain/output.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::desktop {
namespace {

namespace tg = terrain_generation;

// Starts and advances the generation jobs that replace cards of the terrain family: picking an
// outer variation, changing the terrain type and refreshing the variations. Each starter runs the
// shared refusal tests, works on copies of the cards and the random state, begins an editor
// request and hands a job to the source worker. A type change or refresh is a chain:
// terrain_family_refresh sends one thumbnail job, refresh_terrain_thumbnail stores its result and
// calls it again. The FamilyRefresh object carries the state between these steps, and the panel's
// family keeps its old cards until the commit.
constexpr std::string_view kChooseDataText = "Choose original data first.";
// Four bytes a pixel; refresh_terrain_thumbnail accepts a picture of exactly this many bytes.
constexpr std::size_t kRefreshThumbnailBytes = std::size_t{kThumbnailWidth} * kThumbnailHeight * 4;  // 37,120

// What each starter says when a shared test refuses it.
struct FamilyRefusals {
    std::string_view busy;
    std::string_view no_family;
    std::string_view other_folder;
};

constexpr FamilyRefusals kChooseRefusals{"Finish the current terrain operation before choosing another variation.",
                                         "Load the terrain choices first.",
                                         "Reload terrain choices for the selected data folder."};
constexpr FamilyRefusals kTypeRefusals{"Finish the terrain operation before changing its type.",
                                       "Load terrain choices first.", "Reload choices for the selected data folder."};
constexpr FamilyRefusals kRefreshRefusals{"Finish the current terrain operation before refreshing variations.",
                                          "Load terrain choices first.",
                                          "Reload terrain choices for the selected data folder."};

// A closed terrain editor counts as busy too, so it gives the same text as a running job.
bool family_busy(const TerrainJobs& jobs) {
    return !jobs.terrain_editor_open() || !jobs.source_worker.idle() || !jobs.terrain.pending.empty();
}

// Both absent, or the same path component by component.
bool family_folder_current(const TerrainJobs& jobs) {
    // Needs a family: family_refusal tests for one before it calls this.
    const auto& own = jobs.terrain.family->folder_path;
    return own.has_value() == jobs.data_folder.has_value() && (!own || *own == *jobs.data_folder);
}

// The family's own tests after the busy one; `between` runs the starter's own
// test between the busy test and the family's.
template <typename Between>
std::optional<std::string> family_refusal(const TerrainJobs& jobs, const FamilyRefusals& texts, Between between) {
    // The order matters. The folder test dereferences the family, so the test for a missing one
    // must come before it. An empty result means the starter may go on.
    if (family_busy(jobs)) return std::string(texts.busy);
    if (auto own = between()) return own;
    if (!jobs.terrain.family) return std::string(texts.no_family);
    if (!family_folder_current(jobs)) return std::string(texts.other_folder);
    return std::nullopt;
}

// A card the family draws anew: its top border is its cavern flag and it
// has no label; the drawing and the terrain type stay.
ChooserCard redrawn_card(const TerrainJobs& jobs, const ChooserCard& card, std::uint32_t clock_word,
                         std::uint32_t& random_state) {
    ChooserCard out = card;
    // The random state is advanced in place. Callers pass a local copy, so a refusal further on
    // leaves the panel's own state as it was.
    out.draft = jobs.pages->regenerated_with_preference(card.draft, clock_word, card.draft.preference, random_state);
    out.draft.drawing = card.draft.drawing;
    out.draft.preference = card.draft.preference;
    out.draft.settings.drawing_mode = card.draft.settings.drawing_mode;
    // Computed from the regenerated settings, so it must follow the regeneration: a cavern gets
    // border 1, open terrain 0.
    out.draft.settings.border = out.draft.settings.cavern ? 1u : 0u;
    out.label.clear();
    return out;
}

// A refused job after the request began: the editor waits no more.
std::unexpected<std::string> drop_family_request(const TerrainJobs& jobs, std::string text) {
    jobs.terrain.editor.clear_request();
    return std::unexpected(std::move(text));
}

// Starts one job for one card and parks the request in the pending operation, where it waits for
// the result. The panel's pending operation and notice change only after the worker has accepted
// the job.
std::expected<void, std::string> send_family_job(const TerrainJobs& jobs, const ui::Context& ctx,
                                                 std::shared_ptr<FamilyRefresh> request, std::size_t card,
                                                 std::int32_t kind) {
    // A reference into the request, so it may be used only before the request is moved into the
    // operation below.
    const TerrainDraft& draft = request->cards[card].draft;
    terrain::GenerationRequest job = generation_request(draft, kind, request->request.key.identity);
    // A thumbnail is rendered without a drawing, while a landscape job for a drawn centre keeps
    // it.
    if (kind == kThumbnailRender) job.drawing.reset();
    if (auto started = jobs.source_worker.generate_terrain(request->request.folder, std::move(job)); !started)
        return drop_family_request(jobs, std::move(started.error()));
    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    PendingTerrainOperation op;
    op.kind = TerrainOperationKind::FamilyRefresh;
    // Copied out before the next line moves the request away.
    op.request = request->request;
    op.refresh = std::move(request);
    jobs.terrain.pending = std::move(op);
    jobs.terrain.notice = std::string(kFamilyRefreshingText);
    ctx.request_repaint();
    return {};
}

// The end of a refresh without a centre stage: the new theme and water go to the editor, the cards
// and the panel's draft, and the cards replace the family's.
std::expected<void, std::string> commit_family_refresh(const TerrainJobs& jobs, FamilyRefresh& request) {
    TerrainPanel& t = jobs.terrain;
    t.editor.clear_request();
    // The editor's current settings are the base when there are any, otherwise those of the centre
    // card. Only theme and water are overwritten.
    terrain_editor::TerrainSettings scalars =
        t.editor.current ? t.editor.current->settings : request.cards[0].draft.settings;
    scalars.theme = request.theme;
    scalars.water = request.water;
    if (t.editor.current) {
        // The editor is asked before anything else is changed. If it refuses, the draft, family
        // and random state keep their values, and success is returned so that the notice set here
        // is not replaced by a caller's error.
        if (auto edited = t.editor.edit_settings(scalars); !edited) {
            t.notice = std::move(edited.error());
            return {};  // the refresh is dropped, the family stays
        }
    }
    for (ChooserCard& card : request.cards) {
        card.draft.settings.theme = request.theme;
        card.draft.settings.water = request.water;
    }
    // The family may be gone by the time the last thumbnail arrives; the new cards are then
    // dropped.
    if (t.family) {
        t.family->cards = std::move(request.cards);
        t.family->start_choices.reset();
    }
    t.draft = std::move(scalars);
    t.random_state = request.random_state;
    t.family_changed = true;
    t.notice = std::string(kFamilyRefreshedText);
    return {};
}

}  // namespace

// Index 0 is the centre card and goes straight to the setup. For 1 to 4 the chosen card is
// generated as a landscape, and a redrawn draft that will take its place travels in the same
// request.
void choose_terrain_variation(const TerrainJobs& jobs, std::size_t index) {
    TerrainPanel& t = jobs.terrain;
    if (index == 0) return use_family_centre_for_setup(jobs);
    auto clock = jobs.clock_word();
    if (!clock) {
        t.notice = std::move(clock.error());
        return;
    }
    if (auto refused = family_refusal(jobs, kChooseRefusals, [&]() -> std::optional<std::string> {
            // This test keeps the access to cards[index] below in range; 0 has already left the
            // function.
            if (index > 4) return std::string("Choose one of the four outer terrain variations.");
            return std::nullopt;
        })) {
        t.notice = std::move(*refused);
        return;
    }
    // A copy, so that the draft's theme and water do not reach the family's own card if a later
    // step refuses.
    ChooserCard chosen = t.family->cards[index];
    chosen.draft.settings.theme = t.draft.theme;
    chosen.draft.settings.water = t.draft.water;
    if (auto valid = chosen.draft.settings.validate(); !valid) {
        t.notice = std::move(valid.error());
        return;
    }
    // Advanced on a copy and carried in the request, so a start that fails uses up no random draws
    // of the panel.
    std::uint32_t random_state = t.random_state;
    ChooserCard replacement = redrawn_card(jobs, chosen, *clock, random_state);
    if (!jobs.data_directory) {
        t.notice = std::string(kChooseDataText);
        return;
    }
    // From here the editor waits for this key, so a failed start must go through
    // drop_family_request, which ends the wait.
    auto key = t.editor.begin_generation();
    if (!key) {
        t.notice = std::move(key.error());
        return;
    }
    if (auto started = jobs.source_worker.generate_terrain(
            jobs.data_directory, generation_request(chosen.draft, terrain::kKindLandscape, key->identity));
        !started) {
        t.notice = drop_family_request(jobs, std::move(started.error())).error();
        return;
    }
    jobs.source_worker.request_fingerprint = jobs.setup_fingerprint();
    jobs.data_job_running = true;
    auto request = std::make_shared<VariationRequest>();
    // Two drafts travel together: the selected one, which the job generates, and the replacement,
    // which has only been computed so far.
    request->selected = index;
    request->selected_texture = chosen.texture;
    request->selected_draft = chosen.draft;
    request->selected_label = chosen.label;
    request->replacement_draft = std::move(replacement.draft);
    request->random_state = random_state;
    request->request = {*key, jobs.data_directory, jobs.data_folder};
    request->preference = chosen.draft.preference;
    PendingTerrainOperation op;
    op.kind = TerrainOperationKind::Variations;
    op.request = request->request;
    op.variations = std::move(request);
    t.pending = std::move(op);
    t.notice = std::string(kVariationPreparingText);
    jobs.request_frontend_cue(24);
}

// Gives all five cards the new type, then renders silhouettes for those without a drawing and
// generates the centre as a landscape. Success means that the first job has started, or that
// nothing had to be done.
std::expected<void, std::string> change_terrain_type(const TerrainJobs& jobs, const ui::Context& ctx,
                                                     std::uint8_t type) {
    TerrainPanel& t = jobs.terrain;
    if (auto refused = family_refusal(jobs, kTypeRefusals, [&]() -> std::optional<std::string> {
            if (type > 2) return std::string("Choose Random, Open or Cavern terrain.");
            return std::nullopt;
        }))
        return std::unexpected(std::move(*refused));
    // Only the centre card is compared; if it already has the type, no request is begun.
    if (t.family->cards[0].draft.preference == type) return {};
    auto request = std::make_shared<FamilyRefresh>();
    request->cards = t.family->cards;
    request->theme = t.draft.theme;
    request->water = t.draft.water;
    std::uint32_t random_state = t.random_state;
    // For Random, each card takes one draw in this order. It differs from the rendering order set
    // below, and changing it would give the cards other results from the same random state.
    for (std::size_t i : {0u, 4u, 3u, 2u, 1u}) {
        ChooserCard& card = request->cards[i];
        card.draft.preference = type;
        card.draft.settings.theme = t.draft.theme;
        card.draft.settings.water = t.draft.water;
        bool cavern = type == 2;
        if (type == 0) {
            terrain_editor::frontend_random_draw(random_state);
            // Random takes bit 16 of the state after the draw: 0x00020000 gives 0 and a cavern,
            // 0x00010000 gives 1 and open terrain. Types 1 and 2 make no draw.
            cavern = (random_state >> 16 & 1u) == 0;
        }
        card.draft.settings.cavern = cavern;
        card.draft.settings.border = cavern ? 1u : 0u;
    }
    if (!jobs.data_directory) return std::unexpected(std::string(kChooseDataText));
    auto key = t.editor.begin_generation();
    if (!key) return std::unexpected(std::move(key.error()));
    request->request = {*key, jobs.data_directory, jobs.data_folder};
    request->order = {1, 4, 0, 3, 2};
    request->random_state = random_state;
    // Makes the chain end with a landscape job for the centre instead of the commit.
    request->centre_stage = true;
    if (auto advanced = terrain_family_refresh(jobs, ctx, std::move(request)); !advanced)
        return drop_family_request(jobs, std::move(advanced.error()));
    jobs.request_frontend_cue(24);
    return {};
}

// Redraws the four outer cards and picks another theme and water. The centre keeps its own draft
// here and gets only the new theme and water when the refresh is committed.
void refresh_terrain_variations(const TerrainJobs& jobs, const ui::Context& ctx) {
    TerrainPanel& t = jobs.terrain;
    std::array<std::uint32_t, 4> words{};
    // One clock word for each outer card, all read before any other work, so a failing clock stops
    // the refresh with nothing begun.
    for (std::uint32_t& word : words) {
        auto clock = jobs.clock_word();
        if (!clock) {
            t.notice = std::move(clock.error());
            return;
        }
        word = *clock;
    }
    if (auto refused = family_refusal(jobs, kRefreshRefusals, [] { return std::optional<std::string>(); })) {
        t.notice = std::move(*refused);
        return;
    }
    auto request = std::make_shared<FamilyRefresh>();
    request->cards = t.family->cards;
    const std::vector<std::string> themes = terrain_resource_choices(jobs.data_directory, "Level.dir");
    const std::vector<std::string> waters = terrain_resource_choices(jobs.data_directory, "Water.dir");
    // With fewer than two entries there is no other theme or water to change to.
    if (themes.size() < 2 || waters.size() < 2) {
        t.notice = std::string(kTooFewResourcesText);
        return;
    }
    if (!jobs.data_directory) {
        t.notice = std::string(kChooseDataText);
        return;
    }
    std::uint32_t random_state = t.random_state;
    const std::array<std::size_t, 4> order{1, 4, 3, 2};
    // words[n] belongs to the card at order[n], so the second word goes to card 4. The random
    // state runs on from card to card and then into the theme and water picks, so moving a step
    // changes what the later ones get.
    for (std::size_t n = 0; n < order.size(); ++n)
        request->cards[order[n]] = redrawn_card(jobs, request->cards[order[n]], words[n], random_state);
    request->theme = pick_other_resource(themes, t.draft.theme, random_state);
    // A hidden theme is not drawn again: the current one stays, so a refresh can leave the theme
    // unchanged while the water still changes.
    if (!t.show_hidden_themes && is_hidden_theme_name(last_path_component(request->theme)))
        request->theme = t.draft.theme;
    request->water = pick_other_resource(waters, t.draft.water, random_state);
    auto key = t.editor.begin_generation();
    if (!key) {
        t.notice = std::move(key.error());
        return;
    }
    request->request = {*key, jobs.data_directory, jobs.data_folder};
    request->order = {1, 4, 3, 2};
    request->random_state = random_state;
    if (auto advanced = terrain_family_refresh(jobs, ctx, std::move(request)); !advanced) {
        t.notice = drop_family_request(jobs, std::move(advanced.error())).error();
        return;
    }
    jobs.request_frontend_cue(25);
}

// Moves the chain on by one step: it starts the next job needed and returns, or finishes when none
// is left. With order 1, 4, 0, 3, 2 and a drawing on card 4, the thumbnail jobs go to 1, 0, 3 and
// 2, and the landscape of card 0 follows if centre_stage is set.
std::expected<void, std::string> terrain_family_refresh(const TerrainJobs& jobs, const ui::Context& ctx,
                                                        std::shared_ptr<FamilyRefresh> request) {
    FamilyRefresh& r = *request;
    while (r.position < r.order.size()) {
        const std::size_t card = r.order[r.position];
        // The position is not advanced here. It stays on the card being rendered, so that
        // refresh_terrain_thumbnail knows where the result belongs.
        if (card < kFamilySlots && !r.cards[card].draft.drawing)
            return send_family_job(jobs, ctx, std::move(request), card, kThumbnailRender);
        ++r.position;  // a drawn card needs no silhouette
    }
    if (r.centre_stage) {
        // Set while the request is still held here, as the next line moves it away.
        r.centre_started = true;
        return send_family_job(jobs, ctx, std::move(request), 0, terrain::kKindLandscape);
    }
    return commit_family_refresh(jobs, r);
}

// Takes the result of a thumbnail job, stores it in the card the request is waiting on and starts
// the next step. An error is returned before the card or the position has changed.
std::expected<void, std::string> TerrainPages::refresh_terrain_thumbnail(const TerrainJobs& jobs,
                                                                         const ui::Context& ctx,
                                                                         const tg::GeneratedTerrain& result,
                                                                         std::shared_ptr<FamilyRefresh> request) {
    // These tests also guard the indexing below: the position must lie within the order and the
    // card number within the family. A result of another kind, such as a landscape, is refused.
    if (!request || !result.output || result.output->kind != kThumbnailRender ||
        request->position >= request->order.size() || request->order[request->position] >= kFamilySlots)
        return std::unexpected(std::string(kVariationNotProduced));
    ChooserCard& card = request->cards[request->order[request->position]];
    if (!result.preview.picture) return std::unexpected(std::string(kVariationNoPreview));
    const preview::Picture& picture = *result.preview.picture;
    const std::uint64_t limit = texture_size_limit(ctx);
    if (picture.width != kThumbnailWidth || picture.height != kThumbnailHeight ||
        picture.pixels.size() != kRefreshThumbnailBytes || limit < kThumbnailWidth)
        return std::unexpected(std::string(kThumbnailUnshowable));
    // The card belongs to the request, so the panel goes on showing the old family until the
    // commit. The mask is also what a later save stores as the card's picture.
    card.mask = std::make_shared<const terrain::MonoImage>(result.output->collision);
    card.texture = ctx.add_named_texture(
        fmt::format("terrain-refresh-{}-{}", request->request.key.identity, request->order[request->position]),
        ui::ColorImage::from_rgba_unmultiplied({picture.width, picture.height}, picture.pixels),
        ui::TextureOptions::linear());
    // Only now, because the texture name above still needs the current card's number. Without this
    // step the same card would be rendered again.
    ++request->position;
    return terrain_family_refresh(jobs, ctx, std::move(request));
}

// The setup asked for the initial choices: the centre of the start library
// just installed goes to its terrain preparation.
void TerrainPages::run_terrain_chooser_step(const TerrainJobs& jobs) {
    // Without a family the request stays set, so a later call can still serve it. It is cleared
    // before the centre is used, so one request is served once.
    if (!jobs.terrain.initial_choices_requested || !jobs.terrain.family) return;
    jobs.terrain.initial_choices_requested = false;
    use_family_centre_for_setup(jobs);
}

}  // namespace kx::client::desktop
