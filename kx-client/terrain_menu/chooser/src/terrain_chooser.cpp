// The overlay runs on the main thread once a frame; only the mission reader
// runs elsewhere, and it shares nothing with the shell but its channel.
#include "kx/client/terrain_menu/chooser/terrain_chooser.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/play_terrain.hpp"
#include "kx/client/menu/terrain_choice_card.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_work/family/family_retention.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_menu {

namespace {

using menu::ChooserPick;
using menu::MissionTerrainCard;
using menu::MissionTerrainReading;
using menu::TerrainCardView;

// Pushed to the frame's cues when a pick is accepted; refuse_pick pushes the other cue value
// instead.
constexpr std::uint8_t kPickCueConfirm = 1;
constexpr std::uint8_t kPickCueRefuse = 6;
constexpr std::uint8_t kTabRandom = 0;
constexpr std::uint8_t kTabClassic = 1;
constexpr std::uint8_t kTabMissions = 2;
// The two follow-up values passed to commit_terrain_drafts when the centre card is used as it
// stands: the first when the terrain setup editor is the open page, the second elsewhere.
constexpr std::uint8_t kPickFollowUpApply = 1;
constexpr std::uint8_t kPickFollowUpKeep = 4;
constexpr std::size_t kMissionChannelSlots = 64;  // every mission's message fits: none is dropped
constexpr float kPictureAspect = 0.3625f;         // 696 / 1920

// A picture of `width` × `height` RGBA pixels fit for a card, checked.
std::optional<ui::ColorImage> card_image(const std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t height,
                                         std::uint64_t max_side) {
    // Both sides are held to the texture limit before the sizes are multiplied. The byte count
    // must match exactly: a 4 × 2 picture needs 32 bytes, and one byte fewer yields no image.
    if (width == 0 || height == 0 || width > max_side || height > max_side || rgba.size() != width * height * 4)
        return std::nullopt;
    return ui::ColorImage::from_rgba_unmultiplied({width, height}, rgba);
}

// Two absent folders count as the same and one absent folder never matches a present one. The
// value test comes first, so the paths are dereferenced only when both exist.
bool same_folder(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The panel's family when it belongs to the data folder in use.
const desktop::ChooserCards* current_family(const ChooserContext& c) {
    const auto& family = c.shell.terrain.family;
    // A family made for another data folder is treated as no family, so its cards are not listed
    // after the folder changes.
    if (!family || !same_folder(family->folder_path, c.shell.data_folder)) return nullptr;
    return &*family;
}

const char* type_word(const menu::TerrainPreviewRecord& record) { return record.cavern ? "Cavern" : "Open"; }

// A card as the terrain's preview record shows it: its picture, the printable
// text code as the title (else `fallback`), the type and the canonical code,
// or "drawn" for a drawing.
TerrainCardView record_card(const menu::TerrainPreviewRecord& record, std::string fallback, bool enabled) {
    TerrainCardView view;
    // Without a texture the view keeps its default picture; the title and subtitle are still
    // filled in.
    if (record.texture) view.picture = menu::SizedTexture{*record.texture, record.size};
    view.title = record.text_code.value_or(std::move(fallback));
    view.subtitle = record.drawn ? fmt::format("{} \u00b7 drawn", type_word(record))
                                 : fmt::format("{} \u00b7 {}", type_word(record), record.canonical_code);
    view.enabled = enabled;
    return view;
}

// Pairs the handle with its own dimensions, narrowed to the 32 bits a card picture stores.
menu::SizedTexture sized(const ui::TextureHandle& texture) {
    const ui::ImageSize size = texture.size();
    return {texture, {static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)}};
}

// The complete preview of the editor's terrain while it is rendered as it
// stands: the landscape the "Current terrain" card uses and the match plays,
// where the family's centre keeps the thumbnail its start library or saved
// family came with (and an imported landscape leaves it as it was).
std::optional<menu::SizedTexture> current_landscape_picture(const desktop::TerrainPanel& t) {
    const desktop::InstalledTerrainPreview& preview = t.preview;
    const auto& current = t.editor.current;
    // A document that needs an update no longer matches its rendered landscape, so the preview is
    // refused even though its texture still exists.
    if (!preview.installed || !preview.texture || !preview.landscape || !current || current->needs_update)
        return std::nullopt;
    const desktop::TerrainBytes& shown = preview.landscape;
    // Shared bytes pass on the pointer test alone. Separate buffers are compared by content, so an
    // equal copy still counts as the current landscape, and the longer comparison is skipped in
    // the common shared case.
    if (shown != current->landscape && *shown != *current->landscape) return std::nullopt;
    return sized(*preview.texture);
}

// Card 0 is the family's centre, titled "Current terrain" unless it has a text code; the others
// fall back to "Variation n". The family is dereferenced unchecked, so call this only after
// current_family has returned one.
TerrainCardView family_card(const desktop::TerrainPanel& t, std::size_t n, bool enabled) {
    const desktop::ChooserCard& card = t.family->cards[n];
    // The live preview is tried for the centre alone. When it does not match the document, the
    // card's stored texture is used, and without that the card has no picture.
    std::optional<menu::SizedTexture> picture = n == 0 ? current_landscape_picture(t) : std::nullopt;
    if (!picture && card.texture) picture = sized(*card.texture);
    TerrainCardView view =
        record_card(menu::terrain_preview_record(std::move(picture), card.draft, card.label),
                    n == 0 ? std::string("Current terrain") : fmt::format("Variation {}", n), enabled);
    view.current = n == 0;
    return view;
}

// Uploads the start library's pictures once per family source, so the per-frame call normally
// returns at the first test. The caller must have checked that start_choices is set, since it is
// dereferenced here.
void rebuild_classic_pictures(menu::TerrainChooserState& state, const desktop::ChooserCards& family,
                              const ui::Context& ctx) {
    if (state.classic_source && *state.classic_source == family.source) return;
    state.classic_pictures = {};  // the old textures are dropped
    const std::uint64_t max_side = ctx.max_texture_side();
    for (std::size_t n = 0; n < 5; ++n) {
        const auto& picture = (*family.start_choices)[n].preview.picture;
        // A missing or malformed picture leaves its slot empty and the loop goes on, so the
        // remaining pictures keep the index of their card.
        if (!picture) continue;
        auto image = card_image(picture->pixels, picture->width, picture->height, max_side);
        if (!image) continue;
        state.classic_pictures[n].texture = menu::upload_texture_image(
            ctx, fmt::format("menu-terrain-classic-{}", n + 1), std::move(*image), ui::TextureOptions::nearest());
        state.classic_pictures[n].size = {picture->width, picture->height};
    }
    // Recorded even when some pictures were skipped: those are not tried again until the source
    // changes.
    state.classic_source = family.source;
}

// What a grid cell shows, together with the kind that tells activate how to handle a press on it.
struct Card {
    TerrainCardView view;
    enum class Kind : std::uint8_t { Draw, Family, ClassicLoader, Classic, Mission } kind = Kind::Draw;
};

// Builds the current tab's list anew on each call. A card's position in it is the index activate
// receives, so the order here and the index arithmetic there must change together.
std::vector<Card> build_cards(ChooserContext& c) {
    std::vector<Card> cards;
    const bool enabled = !c.busy;
    const desktop::ChooserCards* family = current_family(c);
    const ui::Context& ctx = c.frame.ui.ctx();
    switch (c.state.tab) {
        case kTabRandom: {
            TerrainCardView draw;
            draw.picture = menu::MenuArtPicture{"238"};
            draw.title = "Draw your own";
            draw.subtitle = "Opens the terrain editor";
            // Draw takes position 0, which moves the family's cards up by one: card n of the
            // family sits at position n + 1. Its view is not tied to the busy state as the family
            // cards are.
            cards.push_back({draw, Card::Kind::Draw});
            if (family) {
                for (std::size_t n = 0; n < 5; ++n)
                    cards.push_back({family_card(c.shell.terrain, n, enabled), Card::Kind::Family});
            } else if (!c.state.restore_tried && !c.busy) {
                // Set before the request so that later frames do not repeat it. While a job is
                // running the flag stays clear, and the attempt is made on a later frame of this
                // tab.
                c.state.restore_tried = true;
                desktop::load_initial_terrain_choices(c.shell.terrain_jobs());
            }
            break;
        }
        case kTabClassic:
            // A family can exist without start choices, for example when it did not come with a
            // library; the tab then offers the single loader card.
            if (family && family->start_choices) {
                rebuild_classic_pictures(c.state, *family, ctx);
                for (std::size_t n = 0; n < 5; ++n) {
                    std::optional<menu::SizedTexture> picture;
                    if (const auto& made = c.state.classic_pictures[n]; made.texture)
                        picture = menu::SizedTexture{*made.texture, made.size};
                    const desktop::ChooserCard& entry = family->cards[n];
                    cards.push_back(
                        {record_card(menu::terrain_preview_record(std::move(picture), entry.draft, entry.label),
                                     fmt::format("Classic terrain {}", n + 1), enabled),
                         Card::Kind::Classic});
                }
            } else {
                // Stands alone at position 0 until the library is there; the five classic cards
                // then take its place.
                TerrainCardView loader;
                loader.picture = menu::MenuArtPicture{"239"};
                loader.title = "Load the classic terrains";
                loader.subtitle = "Also resets the random choices";
                loader.enabled = enabled;
                cards.push_back({loader, Card::Kind::ClassicLoader});
            }
            break;
        default:
            // No reading gives an empty grid. While one runs, the list grows as
            // drain_mission_terrains appends entries.
            if (const MissionTerrainReading* reading = c.shell.menu.terrain_page.missions.reading.get())
                for (const MissionTerrainCard& m : reading->entries) {
                    std::optional<menu::SizedTexture> picture;
                    if (m.texture) picture = menu::SizedTexture{*m.texture, m.size};
                    // A mission's landscape has no text code, and its card reads "drawn" either way.
                    const menu::TerrainPreviewRecord record =
                        menu::terrain_preview_record(std::move(picture), m.terrain, {});
                    TerrainCardView view = record_card(record, fmt::format("Mission {}", m.mission), enabled);
                    // Replaces the subtitle from record_card, which would print a canonical code
                    // for a mission that has no drawing.
                    view.subtitle = fmt::format("{} \u00b7 drawn", type_word(record));
                    cards.push_back({view, Card::Kind::Mission});
                }
            break;
    }
    return cards;
}

// Gives both signs of a refusal, the cue and a notice under the common title; it changes no
// terrain state.
void refuse_pick(menu::MenuFrame& frame, std::string detail) {
    frame.cues.push_back(kPickCueRefuse);
    menu::show_menu_notice(frame, std::string(kCantUseTerrain), std::move(detail));
}

// After a request: refused when it left nothing pending, else the card is
// remembered as picked.
void after_request(ChooserContext& c, std::size_t i, std::optional<std::string> refusal) {
    const desktop::TerrainPanel& t = c.shell.terrain;
    // The panel's pending list tells whether the request was taken up. If it is empty, the reason
    // shown is the caller's text, or else the notice the panel holds.
    if (t.pending.empty()) return refuse_pick(c.frame, refusal.value_or(t.notice));
    c.frame.cues.push_back(kPickCueConfirm);
    c.state.picked = ChooserPick{c.state.tab, i};
    // Taken after the request, so it identifies the document the panel holds at that moment; with
    // no document the array is filled with zeros.
    c.state.picked_identity = t.editor.current ? t.editor.current->identity() : std::array<std::uint8_t, 32>{};
}

// Returns 1 for the drawing card, and for an already rendered current terrain when pick_and_use is
// off. Every other path returns 0, including refusals, which are reported through cues and
// notices.
int activate(ChooserContext& c, const Card& card, std::size_t i) {
    desktop::TerrainPanel& t = c.shell.terrain;
    const desktop::TerrainJobs jobs = c.shell.terrain_jobs();
    switch (card.kind) {
        case Card::Kind::Draw: c.frame.cues.push_back(kPickCueConfirm); return 1;
        case Card::Kind::Family:
            // Position 1 is the family's centre, because Draw holds position 0. When it is already
            // rendered there is nothing to prepare, so it skips the variation request below.
            if (i == 1 && c.has_document && c.rendered) {
                c.frame.cues.push_back(kPickCueConfirm);
                if (!c.state.pick_and_use) return 1;
                // Tests the page as well as the editor kind, so a terrain kind left over while
                // another page is open does not select the apply follow-up.
                const bool over_setup = c.shell.page() == shell::ShellPage::SetupEditor &&
                                        c.shell.shell.editor_kind == shell::EditorKind::Terrain;
                desktop::commit_terrain_drafts(jobs, over_setup ? kPickFollowUpApply : kPickFollowUpKeep);
                // Records the centre card as the one to use. This path bypasses after_request, so
                // picked is left as it was.
                c.state.use_requested = ChooserPick{kTabRandom, 1};
                return 0;
            }
            // Removes the shift caused by the Draw card: position 2 asks for variation 1. The
            // centre arrives here as 0 when it has no rendered document.
            desktop::choose_terrain_variation(jobs, i - 1);
            after_request(c, i, std::nullopt);
            return 0;
        case Card::Kind::ClassicLoader:
            c.frame.cues.push_back(kPickCueConfirm);
            // Does not go through after_request: the loader is not a terrain, so no card is
            // remembered as picked.
            desktop::import_start_terrain_library(jobs);
            return 0;
        case Card::Kind::Classic: {
            // Reads the panel's family directly instead of through current_family, which returns
            // null for a missing family and for a foreign folder alike. Here the two cases need
            // different messages.
            const auto& family = t.family;
            std::optional<std::string> refusal;
            if (!family || !family->start_choices)
                refusal = std::string(kLoadStartLibraryFirst);
            else if (!same_folder(family->folder_path, c.shell.data_folder))
                refusal = std::string(kOtherFolderLibrary);
            else if (i > 4)
                refusal = std::string(kChooseOriginalTerrain);
            if (refusal) {
                refuse_pick(c.frame, *refusal);
                return 0;
            }
            // Works on its own draft, not on a reference into the family's cards. The label counts
            // from one, so position 0 is labelled 1.
            const desktop::TerrainDraft chosen = menu::clone_named_entry(family->cards[i]);
            menu::start_terrain_preparation(
                c.shell, chosen, {menu::TerrainPreparationLabel::Kind::Original, static_cast<std::uint32_t>(i + 1)});
            after_request(c, i, std::nullopt);
            return 0;
        }
        case Card::Kind::Mission: {
            const MissionTerrainReading* reading = c.shell.menu.terrain_page.missions.reading.get();
            // The reading is looked up again by position, so a missing list or an index past its
            // end is ignored without a cue or notice.
            if (reading == nullptr || i >= reading->entries.size()) return 0;
            const MissionTerrainCard& m = reading->entries[i];
            // This label counts from zero, unlike the classic one: mission 7 is passed as 6.
            menu::start_terrain_preparation(
                c.shell, m.terrain,
                {menu::TerrainPreparationLabel::Kind::Mission, static_cast<std::uint32_t>(m.mission - 1)});
            after_request(c, i, std::nullopt);
            return 0;
        }
    }
    return 0;
}

}  // namespace

// Fills rows from left to right. Card 4 lies in column 1, row 1, one card and one gap from the
// left and top edges. Scrolling is not included; the caller subtracts it.
ui::Rect ChooserGrid::card(std::size_t i) const {
    const float col = static_cast<float>(i % 3);
    const float row = static_cast<float>(i / 3);
    return ui::Rect::from_min_size({left + col * (card_width + gap), top + row * (card_height + gap)},
                                   {card_width, card_height});
}

// Sizes cards by whichever is tighter, the width of three columns or the height of the rows. Six
// cards in 1000 × 500 with u = 10 give two rows: the height would allow 215 / 0.3625 ≈ 593, the
// width (1000 − 20) / 3 ≈ 326.7, so the width decides.
ChooserGrid chooser_grid(std::size_t cards, ui::Rect area, float u) {
    ChooserGrid g;
    // Rounds up, so 4 cards take 2 rows and 0 cards take none.
    g.rows = (cards + 2) / 3;
    g.columns = std::min<std::size_t>(cards, 3);
    g.gap = u;
    const float w = area.width();
    const float h = area.height();
    // At least one row, so an empty grid does not divide by zero.
    const float rows = static_cast<float>(std::max<std::size_t>(g.rows, 1));
    // Takes the gaps and the 3u text strip off a row's share of the height, then turns the picture
    // height left into a width. The clamp stops many rows from giving a negative width.
    const float by_height = std::max((h - (rows - 1.0f) * u) / rows - 3.0f * u, 0.0f) / kPictureAspect;
    // Three columns are assumed even for one or two cards, so a short list does not get larger
    // cards. The 4u floor wins over the height limit, and the grid may then be taller than the
    // area.
    g.card_width = std::max(std::min((w - 2.0f * u) / 3.0f, by_height), 4.0f * u);
    g.picture_height = kPictureAspect * g.card_width;
    g.card_height = g.picture_height + 3.0f * u;
    const float columns = static_cast<float>(g.columns);
    // The inner clamp keeps an empty grid from counting a gap of minus one.
    const float grid_width = columns * g.card_width + std::max(columns - 1.0f, 0.0f) * u;
    g.height =
        g.rows == 0 ? 0.0f : static_cast<float>(g.rows) * g.card_height + (static_cast<float>(g.rows) - 1.0f) * u;
    g.left = area.min.x + 0.5f * (w - grid_width);
    // A grid taller than the area starts at its top edge instead of being centred above it, which
    // the scroll offset relies on.
    g.top = area.min.y + std::max(0.0f, 0.5f * (h - g.height));
    return g;
}

// Starts a reader for `folder` unless the list already holds a finished or running reading of it,
// so it can be called every frame. Folders are compared by shared pointer: a directory object
// opened again counts as a new folder.
void mission_terrains(menu::MissionTerrainList& list, std::shared_ptr<const assets::NativeDirectory> folder,
                      const live::ThreadStarter& start) {
    if (list.reading && list.reading->folder == folder && (list.reading->complete || list.reading->receiver)) return;
    auto reading = std::make_shared<MissionTerrainReading>();
    reading->folder = folder;
    list.reading = reading;  // the old one's receiver goes with it: its thread stops at its next send
    if (!folder) return;
    auto [sender, receiver] = base::bounded_channel<missions::MissionTerrainMessage>(kMissionChannelSlots);
    // The thread body must be copyable to fit in a std::function, so it holds the sender through a
    // shared pointer instead of by value.
    auto box = std::make_shared<base::BoundedSender<missions::MissionTerrainMessage>>(std::move(sender));
    auto started = start(std::string(kMissionThreadName), [box, folder]() mutable {
        // Moves the sender into the body's own scope, so it is destroyed when the reading ends
        // even if the callable lives on. That closes the channel, which the drain takes as
        // completion.
        base::BoundedSender<missions::MissionTerrainMessage> out = std::move(*box);
        box.reset();
        missions::load_mission_terrains(folder,
                                        [&out](missions::MissionTerrainMessage m) { return out.send(std::move(m)); });
    });
    // A failed start is marked complete, so the next frame does not try again for the same folder.
    // Its error becomes the status text, as no entries exist.
    if (!started) {
        reading->error = std::move(started.error());
        reading->complete = true;
        return;
    }
    // Set only after a successful start, so a present receiver means a reading is in progress.
    reading->receiver.emplace(std::move(receiver));
}

// Takes every queued message without waiting and returns true while the sender may still deliver
// more. Textures are uploaded here, on the caller's thread, because the reader sends plain pixels.
bool drain_mission_terrains(menu::MissionTerrainList& list, const ui::Context& ctx) {
    MissionTerrainReading* reading = list.reading.get();
    if (reading == nullptr || !reading->receiver) return false;
    const std::uint64_t max_side = ctx.max_texture_side();
    while (true) {
        std::optional<missions::MissionTerrainMessage> message;
        switch (reading->receiver->try_receive(message)) {
            case base::ReceiveState::Empty: return true;
            case base::ReceiveState::Disconnected:
                // Disconnected is the normal end. Dropping the receiver makes later calls return
                // at the first test, and the entries stay.
                reading->receiver.reset();
                reading->complete = true;
                return false;
            case base::ReceiveState::Received: break;
        }
        if (!message->entry) {
            // Keeps the first error and reads on, so one damaged mission does not hide the rest.
            if (!reading->error) reading->error = std::move(message->entry.error());
            continue;
        }
        const missions::MissionTerrainEntry& entry = *message->entry;
        MissionTerrainCard card;
        card.mission = message->mission;
        card.terrain = mission_terrain_draft(entry.request);
        card.cavern = card.terrain.settings.cavern;
        // A picture that is missing or fails its check leaves the card without a texture; the card
        // is still added and can be picked.
        if (const auto& picture = entry.preview.picture)
            if (auto image = card_image(picture->pixels, picture->width, picture->height, max_side)) {
                card.texture = menu::upload_texture_image(ctx, fmt::format("menu-terrain-mission-{}", card.mission),
                                                          std::move(*image), ui::TextureOptions::nearest());
                card.size = {picture->width, picture->height};
            }
        reading->entries.push_back(std::move(card));
    }
}

// The caller passes the number of entries, so missions that failed to load are not counted as
// read.
std::string mission_progress_text(std::size_t read) {
    return fmt::format("Reading mission landscapes\u2026 {} of {}", read, kMissionCount);
}

// Copies a generation request into a draft, the form that start_terrain_preparation takes and the
// cards describe.
desktop::TerrainDraft mission_terrain_draft(const terrain::GenerationRequest& r) {
    desktop::TerrainDraft d;
    terrain_editor::TerrainSettings& s = d.settings;
    s.theme = r.theme;
    s.water = r.water;
    s.shape = r.shape_seed;
    s.object_code = r.object_seed;
    s.roughness_first = r.short_roughness;
    s.roughness_second = r.long_roughness;
    s.object_amount = r.object_amount;
    s.drawing_mode = r.drawing != nullptr;
    // With a drawing its own flag decides. Without one the type is the lowest bit of the shape
    // seed: seed 5 is a cavern, seed 4 is open.
    s.cavern = r.drawing ? r.drawing_cavern != 0 : (r.shape_seed & 1u) != 0;
    d.drawing = r.drawing;
    // Follows the type just worked out, so it must be set after the cavern flag.
    d.preference = s.cavern ? 2 : 1;
    return d;
}

// Runs one frame in a fixed order: tabs, mission reading, status, cards, scrolling. Messages are
// drained before the cards are built, so a mission read by now appears in this frame. The result
// is what activate returned, or 0.
int terrain_menu_chooser(ChooserContext& c) {
    menu::MenuFrame& frame = c.frame;
    const ui::Context& ctx = frame.ui.ctx();
    const float u = frame.u;

    // The tab row on the inner rectangle's top edge.
    static constexpr std::array<std::string_view, 3> kTabs{"Random", "Classic", "Missions"};
    // An out-of-range stored tab falls back to the last one, so kTabs is not indexed past its end.
    std::size_t tab = std::min<std::size_t>(c.state.tab, 2);
    // The scroll offset is shared by the tabs, so a change of tab starts again from the top.
    if (menu::menu_tab_bar(frame, ui::Id::child_str(ui::Id::from_text("menu-terrain-browser"), "tabs"), kTabs, tab,
                           c.inner.center().x, c.inner.min.y))
        c.state.grid.offset = 0.0f;
    c.state.tab = static_cast<std::uint8_t>(tab);

    // The mission landscapes, read once per data folder.
    menu::MissionTerrainList& missions = c.shell.menu.terrain_page.missions;
    if (c.state.tab == kTabMissions) mission_terrains(missions, c.shell.data_directory, c.start);
    // Drained on whichever tab is open, so a reading begun on the missions tab goes on after the
    // player leaves it. The delayed repaint picks up new messages without any input.
    if (drain_mission_terrains(missions, ctx)) ctx.request_repaint_after(ui::Duration{0, 50'000'000});

    // The status line.
    std::string status;
    // A running job's notice comes first on every tab. A reading error shows only when the
    // finished list is empty; with some missions loaded, the cards speak for themselves.
    if (c.busy) {
        status = c.shell.terrain.notice;
    } else if (c.state.tab == kTabMissions) {
        const MissionTerrainReading* reading = missions.reading.get();
        if (!c.shell.data_directory)
            status = std::string(kNoMissionFolder);
        else if (reading && !reading->complete)
            status = mission_progress_text(reading->entries.size());
        else if (reading && reading->entries.empty() && reading->error)
            status = *reading->error;
    }
    if (!status.empty()) menu::editor_value_note(frame.ui, c.status, status, c.busy, u / 16.0f);

    // The grid.
    const std::vector<Card> cards = build_cards(c);
    const ChooserGrid grid = chooser_grid(cards.size(), c.cards, u);
    const float offset = menu::menu_scroll_offset(c.state.grid, frame, c.cards);
    const ui::Id grid_id = ui::Id::child_str(ui::Id::from_text("menu-terrain-browser"), "grid");
    const menu::MenuArt& art = c.shell.menu.art;
    int result = 0;
    // Lets at most one card act per frame, so a second activation cannot replace the first one's
    // request or result.
    bool acted = false;
    menu::MenuFocus& focus = frame.focus;
    // Uses the navigation's own flag when there is one, otherwise the general record that focus
    // moved.
    const bool navigated = focus.navigation != nullptr ? focus.navigation->navigated : focus.focus_moved;
    std::optional<ui::Rect> wanted;  // a focused card out of view, to scroll to
    for (std::size_t i = 0; i < cards.size(); ++i) {
        ui::Rect rect = grid.card(i);
        rect = ui::Rect::from_min_size({rect.min.x, rect.min.y - offset}, rect.size());
        const ui::Id id = ui::Id::with(grid_id, std::uint64_t{i});
        // Both corners must lie inside the view, so a card cut by its edge is handled as out of
        // view and is not drawn.
        if (!c.cards.contains(rect.min) || !c.cards.contains(rect.max)) {
            // Out of view: named for the screen reader, and in the focus
            // list when near the view or focused, so the keys scroll to it.
            menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button,
                                       cards[i].view.title + ". " + cards[i].view.subtitle, cards[i].view.enabled);
            // Not drawn, so not shown: the screen reader finds it but does
            // not point at where it would lie beyond the view.
            ctx.edit_accessible_node(id, [](ui::AccessNode& n) { n.offscreen = true; });
            const float pitch = grid.card_height + grid.gap;
            // Near means within one card and gap of the view, which puts the next row in the focus
            // list for the keys to reach.
            const bool near = rect.max.y > c.cards.min.y - pitch && rect.min.y < c.cards.max.y + pitch;
            if (near || focus.current == id) {
                focus.list.push_back({id, rect, focus.order, menu::kFocusButton});
                if (focus.navigation != nullptr)
                    focus.navigation->items.push_back({id, rect, focus.order, menu::kFocusButton});
            }
            // True just on the frame when navigation brings the focus here. Without that limit, a
            // focused card would pull the view back whenever the player scrolled away from it.
            if (focus.current == id && focus.previous != id && navigated) wanted = rect;
            continue;
        }
        // The picked position counts only on its own tab and while a job runs, so the same index
        // on another tab is not marked.
        const bool preparing =
            c.busy && c.state.picked && c.state.picked->tab == c.state.tab && c.state.picked->index == i;
        const menu::MenuInteraction inter = menu::terrain_choice_card(
            frame, art, ui::Id::with(grid_id, std::uint64_t{i}), rect, cards[i].view, preparing);
        if (inter.activated && !acted && cards[i].view.enabled) {
            acted = true;
            result = activate(c, cards[i], i);
        }
    }
    if (wanted) {
        const float margin = 0.4f * u;
        // Adding the offset back turns the on-screen edges into positions within the whole grid,
        // the terms in which the offset is kept.
        const float top = wanted->min.y - c.cards.min.y + offset;
        const float bottom = wanted->max.y - c.cards.min.y + offset;
        float next = c.state.grid.offset;
        // Moves no further than needed. With a 500-high view at offset 0 and u = 10, a card
        // spanning 600 to 748 gives 748 + 4 − 500 = 252.
        if (top - margin < next)
            next = top - margin;
        else if (bottom + margin > next + c.cards.height())
            next = bottom + margin - c.cards.height();
        // The margin could push past either end, so the result is held between 0 and the hidden
        // height, which is 0 when the grid fits.
        c.state.grid.offset = std::clamp(next, 0.0f, std::max(grid.height - c.cards.height(), 0.0f));
        // The cards of this frame were placed with the old offset, so another frame is needed to
        // show the new one.
        ctx.request_repaint();
    }
    menu::menu_scroll_bar(c.state.grid, frame.ui.painter(), c.cards, u, grid.height);
    return result;
}

}  // namespace kx::client::terrain_menu
