// The environment queue: task checks, the task entries, the immediate
// terrain and water, and the retained queue.
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/presentation/team_draw.hpp"
#include "kx/client/hotseat_match/presentation/replay_border.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/world_packets.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation::environment::queue {
namespace {

using engine::DrawTaskVisit;
using engine::RegistryEntity;

constexpr std::string_view kTwiceText = "The normal draw task identity was visited twice.";
constexpr std::string_view kOmittedText = "The normal task traversal omits a committed draw owner.";

// For an entity visit, value is the category, a the index and b the serial word. An actor has no
// serial, so b is dropped. Any category besides actor and projectile is taken as a grave, and
// draw_identity_live then tests whether that grave is present.
DrawIdentity identity_of(const DrawTaskVisit& v) {
    switch (v.value) {
        case RegistryEntity::kActor: return DrawIdentity::actor(static_cast<std::uint8_t>(v.a));
        case RegistryEntity::kProjectile: return DrawIdentity::projectile(static_cast<std::uint16_t>(v.a), v.b);
        default: return {RegistryEntity::kGrave, static_cast<std::uint16_t>(v.a), v.b};
    }
}

// The way back to a registry key, needed to look up an owner's registration and its draw rank from
// a draw identity.
RegistryEntity entity_of(const DrawIdentity& d) {
    switch (d.tag) {
        case DrawIdentity::kActor: return RegistryEntity::actor(static_cast<std::uint8_t>(d.index));
        case DrawIdentity::kProjectile: return RegistryEntity::projectile(d.index, d.word);
        default: return RegistryEntity::grave(d.index, d.word);
    }
}

// Used when check_draw_tasks walks the registry itself and has to test each registered key as a
// draw owner.
DrawIdentity identity_of(const RegistryEntity& e) {
    switch (e.category) {
        case RegistryEntity::kActor: return DrawIdentity::actor(e.id);
        case RegistryEntity::kProjectile: return DrawIdentity::projectile(e.index, e.serial);
        default: return {DrawIdentity::kGrave, e.index, e.serial};
    }
}

// A slot number alone is not enough, because slots are reused: if slot 5 now holds order 12, a
// visit that carries order 9 gets null. State 255 marks a free slot. The bounds test has to come
// first, as the other two index the table.
const engine::SceneChild* scene_child(const engine::MatchCore& core, std::uint64_t c, std::uint64_t identity) {
    const auto& children = core.state.environment.scene_tasks.children;
    if (c >= children.size() || children[c].state == 255 || children[c].order != identity) return nullptr;
    return &children[c];
}

// Drops the fraction but stays in 16.16 form: 0x00018000 becomes 0x00010000, and -1 becomes
// -65536, so negative values round down too.
std::int32_t whole(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u); }

// Immediate is built inside the paint call when no queue was handed in; Retained is built ahead by
// build_retained_queue. Only Retained comes with a request, so code that reads the request must
// test the build first.
enum class Build : std::uint8_t { Immediate, Retained };

// Adds what one actor, projectile or grave contributes: its ranked body, fuse text, projectile
// indicator and, for a retained actor, the overlay. An error stops the sequence and leaves earlier
// entries in out, which the caller then discards.
[[nodiscard]] std::expected<void, std::string> physical_owner(const engine::MatchCore& core,
                                                              const MatchPresentation* presentation,
                                                              const DrawIdentity& d, Build build,
                                                              const RetainedQueueRequest* request, WorldQueue& out) {
    static const engine::ProjectileSide side;
    auto key = engine::collect_draw_ranks(core, core.common_registry, entity_of(d), side);
    if (!key) return std::unexpected(std::move(key.error()));
    // There are two levels of result: an error ends the build, while an empty key just means no
    // ranked body, and the fuse and indicator steps still run.
    if (*key) {
        const engine::DrawKey& k = **key;
        push_entry(out, {d,
                         packet::RankedBody{k.category, k.index, k.flag, k.sprite, k.value, k.x, k.y},
                         static_cast<std::int32_t>(k.depth)});
    }
    if (auto fuse = world_queue::fuse_text(core, d, out); !fuse) return fuse;
    if (auto arrow = world_queue::projectile_indicator(core, d, out); !arrow) return arrow;
    if (build == Build::Retained && d.tag == DrawIdentity::kActor) {
        // Remembers where the overlay's entries begin, so the loop below stamps the actor's
        // identity on those alone. If out holds 7 entries and the overlay adds 2, entries 7 and 8
        // are stamped.
        const std::size_t first = out.size();
        if (auto overlay =
                world_queue::actor_overlay(core, nullptr, d.index, request->counter, request->label_detail, out);
            !overlay)
            return overlay;
        for (std::size_t i = first; i < out.size(); ++i) out[i].identity = d;
    }
    (void)presentation;
    return {};
}

[[nodiscard]] std::expected<void, std::string> scene_task(const engine::MatchCore& core,
                                                          const MatchPresentation* presentation,
                                                          const DrawTaskVisit& v, Build build, WorldQueue& out) {
    // Moving text is tried first in both builds, so such a child never needs a prepared admission.
    // An empty result means a valid child that is not moving text.
    auto moving = moving_text_packet(core, presentation->team_fonts, v.value, v.a, presentation->moving_text_height);
    if (!moving) return std::unexpected(std::move(moving.error()));
    if (*moving) {
        push_entry(out, std::move(**moving));
        return {};
    }
    if (build == Build::Retained) {
        const auto& admissions = presentation->scene_admissions;
        // Slot and identity must both match, otherwise an admission prepared for an earlier
        // occupant of the slot would be drawn for the present one.
        const auto it = std::find_if(admissions.begin(), admissions.end(), [&](const SceneChildAdmission& a) {
            return a.child == v.value && a.identity == v.a;
        });
        if (it == admissions.end()) return fail("The retained scene child has no matching prepared draw admission.");
        // An admission without a draw is a valid answer and adds nothing. That differs from a
        // missing admission, which is an error.
        if (it->draw)
            push_entry(out, {DrawIdentity{}, packet::PreparedDraw{it->draw->variant, it->draw->layer, it->draw->size},
                             it->draw->rank});
        return {};
    }
    const engine::SceneChild* child = scene_child(core, v.value, v.a);
    if (child == nullptr) return fail("The fallback scene child has a stale committed identity.");
    // The immediate build takes the sprite straight from the child, with its position cut to whole
    // pixels, and gives all such children one fixed rank.
    push_entry(out, {DrawIdentity{},
                     packet::EffectSprite{static_cast<std::uint32_t>(child->sprite), child->zero,
                                          whole(child->emission[0]), whole(child->emission[1])},
                     kSceneChildSpriteRank});
    return {};
}

// Steps 3 to 7 of both queues: root rows, the tasks' entries, admission and
// the rank order.
[[nodiscard]] std::expected<WorldQueue, std::string> task_queue(const engine::MatchCore& core,
                                                                const MatchPresentation* presentation, Build build,
                                                                const RootRowParameters& root,
                                                                const RetainedQueueRequest* request) {
    auto rows = root_health_rows(core, root);
    if (!rows) return std::unexpected(std::move(rows.error()));
    auto tasks = engine::observe_draw_tasks(core);
    if (!tasks) return std::unexpected(std::move(tasks.error()));
    // The whole task list is checked before any task is turned into entries, so the switch below
    // can rely on team numbers, owner indices and scene identities being in range.
    if (auto checked = check_draw_tasks(core, *tasks); !checked) return std::unexpected(std::move(checked.error()));
    WorldQueue entries;
    for (const DrawTaskVisit& v : *tasks) {
        // Starts as success, so the cases that cannot fail may leave it alone.
        std::expected<void, std::string> added;
        switch (v.kind) {
            case DrawTaskVisit::kMarkerTeams:
                // Prepared scene draws exist for the retained build alone; the immediate path has
                // already painted terrain and plain water directly.
                if (build == Build::Retained)
                    for (const ScenePreparedDraw& d : presentation->scene_draws)
                        push_entry(entries, {DrawIdentity{}, packet::PreparedDraw{d.variant, d.layer, d.size}, d.rank});
                break;
            case DrawTaskVisit::kTeamHeader: {
                // The build is tested first because request is null in the immediate build.
                if (build == Build::Immediate || request->team_draw)
                    team_draw::team_target_packets(*presentation, core, v.value, entries);
                auto banner = engine::observe_pre_action_banner(core, v.value);
                if (!banner) return std::unexpected(std::move(banner.error()));
                // A banner value of 0 means there is none for this team, so no entry is added.
                if (banner->value != 0) push_entry(entries, {DrawIdentity{}, packet::Banner{v.value}, 0});
                break;
            }
            case DrawTaskVisit::kMarkerEnd: added = common_sprite_packets(core, entries); break;
            case DrawTaskVisit::kEntity:
                added = physical_owner(core, presentation, identity_of(v), build, request, entries);
                break;
            case DrawTaskVisit::kScene: added = scene_task(core, presentation, v, build, entries); break;
            default: break;
        }
        if (!added) return std::unexpected(std::move(added.error()));
    }
    // The root rows head the merged list and the task entries follow in traversal order.
    // order_queue runs once over the whole list, so rows and entries are ranked against each
    // other.
    WorldQueue queue = std::move(*rows);
    queue.reserve(queue.size() + entries.size());
    for (WorldDrawEntry& e : entries) queue.push_back(std::move(e));
    order_queue(queue);
    return queue;
}

}  // namespace

std::expected<WorldQueue, std::string> root_health_rows(const engine::MatchCore& core, const RootRowParameters& root) {
    // At most six places are accepted, each holding a team number from 1 to 6 or 0 for an empty
    // place.
    if (root.teams.size() > 6 || std::any_of(root.teams.begin(), root.teams.end(), [](auto t) { return t > 6; }))
        return fail("The common root health rows exceed the checked physical team domain.");
    WorldQueue rows;
    const auto row = [&](std::uint32_t kind, std::uint32_t value, std::uint64_t index, std::int32_t rank) {
        rows.push_back({DrawIdentity{}, packet::RootRow{kind, value, index}, rank});
    };
    // The status rows need both the flag and a nonzero count. The extra row depends on them and
    // never appears by itself.
    if (root.status && root.status_count != 0) {
        row(0, 0, 0, 1);
        row(1, 0, 0, 0);
        if (root.extra_status) row(2, 0, 0, 0);
    }
    // The root HUD's own queue counts as a queued announcement too.
    const engine::RootHud& hud = core.state.root_hud;
    // Unequal indices mean something is waiting. One row is added however many wait, and it
    // carries the read index.
    if (root.announcement != 0 || hud.write_index != hud.read_index)
        row(kAnnouncementRow, hud.display_state, hud.read_index, 0);
    for (const packet::ReplayBorder& piece : root.border) {
        // The selected frame is not kept: the selection is made here so that a bad phase fails
        // while the rows are built. The piece itself goes into the row.
        auto frame =
            select_replay_sprite_phase(root.replay_art, piece.phase[0], static_cast<std::int32_t>(piece.phase[1]));
        if (!frame) return std::unexpected(std::move(frame.error()));
        rows.push_back({DrawIdentity{}, piece, static_cast<std::int32_t>(piece.rank)});
    }
    for (std::size_t i = 0; i < root.teams.size(); ++i) {
        // Empty places are skipped without closing the gap, so rank follows the place and not the
        // count: teams {2, 0, 3} get ranks 13 and 9. The last of six places gets 3, still above
        // the status rows' 1 and 0.
        if (root.teams[i] == 0) continue;
        row(4, root.teams[i], i, 13 - 2 * static_cast<std::int32_t>(i));
        row(5, root.teams[i], i, 13 - 2 * static_cast<std::int32_t>(i));
    }
    return rows;
}

// Has three outcomes: an error for a stale child, an empty optional for a child in another state
// than 2, and a finished entry otherwise. scene_task relies on the middle one to go on to its
// sprite handling.
std::expected<std::optional<WorldDrawEntry>, std::string> moving_text_packet(const engine::MatchCore& core,
                                                                             const TeamFonts& fonts, std::uint64_t c,
                                                                             std::uint64_t identity,
                                                                             std::optional<std::int32_t> height_word) {
    const engine::SceneChild* child = scene_child(core, c, identity);
    if (child == nullptr) return fail("The moving-text draw has a stale committed identity.");
    if (child->state != 2) return std::nullopt;
    packet::MovingText text;
    text.font = static_cast<std::uint8_t>(child->font);
    text.child = static_cast<std::uint32_t>(c);
    text.identity = identity;
    // The full array is copied, bytes after the terminator included; length below counts only up
    // to the first zero, or the whole array if there is none.
    for (std::size_t i = 0; i < text.text.size(); ++i) text.text[i] = static_cast<std::uint8_t>(child->text[i]);
    std::size_t length = 0;
    while (length < text.text.size() && text.text[length] != 0) ++length;
    // The base height: an absent record's 1, else the record's height word
    // plus one, where its default word (-1) stands for a glyph row of 9.
    const std::int64_t h0 = !height_word ? 1 : *height_word == -1 ? 9 : std::int64_t{*height_word} + 1;
    // These sizes hold when the font is absent or cannot map the text. A height word of 15 gives
    // 16 rows, an absent one gives 1, and -2 would give -1 and is raised to 0.
    text.crop_width = 48;
    text.crop_height = static_cast<std::uint32_t>(std::max<std::int64_t>(h0, 0));
    if (const TeamFontEntry* font = fonts.entry(static_cast<std::uint32_t>(child->font)); font && font->font) {
        const std::string_view bytes(reinterpret_cast<const char*>(text.text.data()), length);
        if (auto run = map_font_glyphs(*font->font, bytes)) {
            // The measured text may narrow the crop but not widen it past 48: an extent of 30
            // gives 39, while 45 would give 54 and is held at 48.
            text.crop_width = static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{run->extent_width} + 9, 48));
            // The smaller of the base height and the measured height wins: with a base of 9, an
            // extent of 6 gives 7 and an extent of 12 stays at 9.
            text.crop_height =
                static_cast<std::uint32_t>(std::max<std::int64_t>(std::min(h0, std::int64_t{run->extent_height} + 1), 0));
        }
    }
    text.x = whole(child->emission[0]);
    text.y = whole(child->emission[1]);
    return WorldDrawEntry{DrawIdentity{}, text, kMovingTextRank};
}

// A live owner yields true and any other an error worded for its pool; no path yields false. The
// index is tested before the pool is read, so an arbitrary identity may be passed in.
std::expected<bool, std::string> draw_identity_live(const engine::MatchCore& core, const DrawIdentity& d) {
    switch (d.tag) {
        case DrawIdentity::kActor:
            if (d.index >= sim::kActorSlots || core.actors->slots[d.index].empty())
                return fail("The actor draw identity is no longer live.");
            return true;
        case DrawIdentity::kProjectile: {
            const auto& table = core.state.projectiles;
            // The serial must match too, since a new projectile can occupy the slot that an old
            // identity still names.
            if (d.index >= table.size() || table[d.index].empty() || table[d.index].serial != d.word)
                return fail("The projectile draw identity is no longer live.");
            // The engine registers every live projectile (flames, strike
            // carriers and hidden bodies among them) and draws each through
            // its rank record.
            return true;
        }
        default:
            // Graves carry no serial, so a nonzero word marks an identity that was not made for a
            // grave.
            if (d.index >= core.state.graves.size() || d.word != 0 || !core.state.graves[d.index].present())
                return fail("The grave draw identity is no longer live.");
            return true;
    }
}

std::expected<void, std::string> common_sprite_packets(const engine::MatchCore& core, WorldQueue& queue) {
    const sim::CommonSpriteRecords& records = core.state.sprites;
    // The loop is bounded by the array as well as by the stored count, so a count that is too
    // large cannot read past the records.
    for (std::size_t i = 0; i < records.count && i < records.records.size(); ++i) {
        const sim::CommonSpriteRecord& r = records.records[i];
        if (r.reserved != 0) return fail("The common sprite packet has an unsupported draw word.");
        // The record's kind serves directly as the entry's rank. When a later record fails,
        // entries already pushed stay in the queue, and task_queue drops them with the error.
        push_entry(queue, {DrawIdentity{}, packet::EffectSprite{static_cast<std::uint32_t>(r.sprite), r.age, r.x, r.y},
                           r.kind});
    }
    return {};
}

// Establishes that the traversal visits each draw owner exactly once. The loop over the visits
// rejects stale, unregistered and repeated ones; the comparisons after it find owners that were
// left out; the last loop goes the other way and tests each registry entry for a live owner.
std::expected<void, std::string> check_draw_tasks(const engine::MatchCore& core,
                                                  std::span<const DrawTaskVisit> tasks) {
    std::array<bool, 48> actors{}, graves{};
    std::array<bool, 96> children{};
    std::array<bool, 6> teams{};
    // The projectile marks follow the pool's actual size, while the other marks have fixed sizes
    // that the index tests below have to respect.
    std::vector<bool> projectiles(core.state.projectiles.size());
    bool scene_draws = false, common = false;
    std::size_t children_seen = 0;
    for (const DrawTaskVisit& v : tasks) {
        switch (v.kind) {
            case DrawTaskVisit::kMarkerTeams:
            case DrawTaskVisit::kMarkerEnd: {
                // The two markers share one test, each with its own flag, so either may come once.
                bool& seen = v.kind == DrawTaskVisit::kMarkerTeams ? scene_draws : common;
                if (seen) return fail(kTwiceText);
                seen = true;
                break;
            }
            case DrawTaskVisit::kTeamHeader:
                // Team numbers start at 1, hence the subtraction below. The limit of 6 protects
                // the fixed array even if the core holds more teams.
                if (v.value < 1 || v.value > core.teams.size() || v.value > 6)
                    return fail("A draw TEAM prefix has no registered recipient.");
                if (teams[v.value - 1]) return fail(kTwiceText);
                teams[v.value - 1] = true;
                break;
            case DrawTaskVisit::kEntity: {
                const DrawIdentity d = identity_of(v);
                const bool registered = core.common_registry.rank(entity_of(d)).has_value();
                auto drawn = draw_identity_live(core, d);
                if (!drawn) return std::unexpected(std::move(drawn.error()));
                // A dead owner has already returned an error above, so what this catches is a live
                // owner without a registration.
                if (registered != *drawn) return fail("The draw owner and common physical registration disagree.");
                // Stays null when an actor or grave index does not fit the 48 marks, which turns
                // an overrun into an error instead of a stray write.
                bool* mark = nullptr;
                if (d.tag == DrawIdentity::kActor && d.index < 48) mark = &actors[d.index];
                if (d.tag == DrawIdentity::kGrave && d.index < 48) mark = &graves[d.index];
                if (d.tag == DrawIdentity::kProjectile) {
                    if (d.index >= projectiles.size()) return fail("The normal draw task identity is outside its owner pool.");
                    if (projectiles[d.index]) return fail(kTwiceText);
                    projectiles[d.index] = true;
                    break;
                }
                if (mark == nullptr) return fail("The normal draw task identity is outside its owner pool.");
                if (*mark) return fail(kTwiceText);
                *mark = true;
                break;
            }
            case DrawTaskVisit::kScene:
                // The bound is tested first because the last test indexes the marks with the same
                // value.
                if (v.value >= 96 || scene_child(core, v.value, v.a) == nullptr || children[v.value])
                    return fail("The scene task visit is stale or duplicated.");
                children[v.value] = true;
                ++children_seen;
                break;
            default: break;
        }
    }
    bool complete = scene_draws && common;
    // Equality works both ways: with four teams, places 0 to 3 must have been visited and places 4
    // and 5 must not. A header beyond the team count fails just like a missing one.
    for (std::size_t t = 0; t < 6; ++t) complete = complete && teams[t] == (t < core.team_count);
    for (std::size_t s = 0; s < 48; ++s) complete = complete && actors[s] == !core.actors->slots[s].empty();
    for (std::size_t i = 0; i < projectiles.size(); ++i)
        complete = complete && projectiles[i] == !core.state.projectiles[i].empty();
    for (std::size_t g = 0; g < 48; ++g) complete = complete && graves[g] == core.state.graves[g].present();
    const auto& table = core.state.environment.scene_tasks.children;
    // Comparing counts is enough here, because each counted visit was already shown to name an
    // occupied slot and no slot was counted twice.
    const auto occupied = static_cast<std::size_t>(
        std::count_if(table.begin(), table.end(), [](const engine::SceneChild& c) { return c.state != 255; }));
    complete = complete && children_seen == occupied;
    if (!complete) return fail(kOmittedText);
    for (std::size_t slot = 0; slot < core.common_registry.slot_count(); ++slot) {
        const auto& entry = core.common_registry.entry(static_cast<std::uint16_t>(slot));
        if (!entry) continue;
        // A registered key whose owner has gone surfaces here as an error, even though no task
        // visited it.
        auto drawn = draw_identity_live(core, identity_of(entry->key));
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        if (!*drawn) return fail("A nonphysical draw owner has a common registry ID.");
    }
    return {};
}

std::expected<WorldQueue, std::string> build_retained_queue(const engine::MatchCore& core,
                                                            const MatchPresentation& presentation,
                                                            const RetainedQueueRequest& request) {
    // Passing the request's address meets the rule that a retained build has both a presentation
    // and a request.
    return task_queue(core, &presentation, Build::Retained, request.root, &request);
}

void paint_plain_water(const ui::Painter& painter, ui::Pos2 origin, float scale, std::uint16_t terrain_width,
                       std::int32_t waterline) {
    const ui::Rect clip = painter.clip_rect();
    // With an origin of 10, a scale of 2 and a waterline of 100, the surface lies at 210; in a
    // clip from 0 to 300 the water fills 210 to 300.
    const float y = origin.y + scale * static_cast<float>(waterline);
    const float x0 = std::max(origin.x, clip.min.x);
    const float x1 = std::min(origin.x + scale * static_cast<float>(terrain_width), clip.max.x);
    // Nothing is drawn when the terrain is outside the clip sideways or the waterline is below it.
    // The negated comparison also rejects a NaN width.
    if (!(x1 > x0) || y > clip.max.y) return;
    // The fill runs to the bottom of the clip and not to the terrain's lower edge, so water also
    // shows below the world.
    painter.rect_filled(ui::Rect{{x0, std::max(y, clip.min.y)}, {x1, clip.max.y}}, {}, kPlainWater);
    // When the waterline is above the clip the view is all water, and a surface line would not
    // belong in it.
    if (clip.min.y <= y) painter.line_segment({x0, y}, {x1, y}, {1.5f, ui::Color32::kWhite});
}

std::expected<void, std::string> paint_environment_queue(MatchPresentation& p, ui::Ui& region,
                                                         std::optional<WorldQueue> retained,
                                                         const FrameWorldView& view, const RootRowParameters& root) {
    // A retained queue already holds the root rows from its request, so root is not consulted on
    // this path, and no terrain or plain water is painted here.
    if (retained) return paint_world_queue(p, region, std::move(*retained), view, QueueMode::Retained);
    const engine::MatchCore& core = *view.core;
    const ViewTransform& v = view.view;
    // Paint order is depth order: terrain first, plain water over it, the queue last. Without a
    // texture the terrain is skipped and the rest still goes on.
    if (p.frame.terrain_texture.handle)
        view.painter.image(p.frame.terrain_texture.handle->id(),
                           ui::Rect::from_min_size(v.translation, {v.scale * static_cast<float>(p.terrain_width),
                                                                   v.scale * static_cast<float>(p.terrain_height)}),
                           ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}}, ui::Color32::kWhite);
    paint_plain_water(view.painter, v.translation, v.scale, p.terrain_width,
                      static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWaterline]));
    auto queue = task_queue(core, &p, Build::Immediate, root, nullptr);
    if (!queue) return std::unexpected(std::move(queue.error()));
    return paint_world_queue(p, region, std::move(*queue), view, QueueMode::Immediate);
}

}  // namespace kx::client::hotseat_match::presentation::environment::queue

namespace kx::client::hotseat_match::presentation::environment::scene {

ui::Painter scene_painter(const ThemeScene& scene, const ui::Painter& painter, ui::Rect world_on_screen) {
    ui::Painter clipped = painter.with_clip_rect(world_on_screen);
    // Kinds 1 and 2 get no black background here; any other kind has the world area filled before
    // its layers go on. The returned painter keeps the clip to the world.
    if (scene.scene_kind != 1 && scene.scene_kind != 2)
        clipped.rect_filled(world_on_screen, {}, ui::Color32::from_rgb(0, 0, 0));
    return clipped;
}

// Variants 0 to 3 are handled here and return nothing. Any other variant is not painted but
// returned as a request, which the caller has to carry out. A disabled view, another reference
// form or an index past the layers also returns nothing.
std::optional<environment_sprites::EffectRequest> paint_scene_layer(ThemeScene& scene,
                                                                    std::span<const SceneLayer> layers,
                                                                    const SceneView& view, const ui::Painter& painter,
                                                                    SceneLayerRef ref) {
    if (!view.enabled || ref.form != 0 || ref.index >= layers.size()) return std::nullopt;
    const SceneLayer& layer = layers[ref.index];
    const ScreenView screen{view.origin, view.width, view.height, view.scale};
    // Turns 16.16 world positions into screen points and keeps the fraction: x 98304 is 1.5, which
    // at scale 2 and origin 10 lands on 13.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return ui::Pos2{view.origin.x + view.scale * static_cast<float>(x / 65536.0),
                        view.origin.y + view.scale * static_cast<float>(y / 65536.0)};
    };
    switch (layer.variant) {
        case 0: {
            // The clamps keep the unsigned arithmetic below within a byte: full light gives 255
            // and full fade takes away exactly x, so the subtraction cannot wrap.
            const auto light = static_cast<std::uint32_t>(std::clamp(scene.light_level, 0, 65536));
            const auto fade = static_cast<std::uint32_t>(std::clamp(scene.fade_level, 0, 65536));
            std::array<std::uint8_t, 3> c = layer.rgb;
            // Modes 0 and 255 paint the layer's colour untouched. The other modes fade, and mode 2
            // is lightened before that.
            if (layer.colour_mode != 0 && layer.colour_mode != 255) {
                for (std::uint8_t& v : c) {
                    std::uint32_t x = v;
                    // With v 100 and light and fade both 32768, 155 * 32768 / 65536 adds 77 to
                    // give 177; the fade then takes 89 and leaves 88.
                    if (layer.colour_mode == 2) x += (255 - x) * light / 65536;
                    // Adding 65535 rounds the removed part up, so even a fade of 1 lowers a
                    // nonzero channel by 1, while a fade of 0 changes nothing.
                    x -= (x * fade + 65535) / 65536;
                    v = static_cast<std::uint8_t>(x);
                }
            }
            painter.rect_filled(ui::Rect{at(layer.rect[0], layer.rect[1]), at(layer.rect[2], layer.rect[3])}, {},
                                ui::Color32::from_rgb(c[0], c[1], c[2]));
            return std::nullopt;
        }
        case 1:
            if (scene.gradient) paint_sky_gradient(painter, screen, static_cast<std::int32_t>(layer.gradient), *scene.gradient);
            return std::nullopt;
        case 2:
            if (scene.debris) paint_debris_particle(painter, screen, layer.x, layer.y, layer.phase, *scene.debris);
            return std::nullopt;
        case 3: {
            // A nonzero selector picks the back frames, zero the water frames. Missing frames or a
            // band outside the list paint nothing, without an error.
            auto& frames = layer.selector != 0 ? scene.back : scene.water;
            if (frames && layer.band < scene.frame.bands.size())
                paint_plain_band(painter, screen, *frames, scene.frame.bands[layer.band]);
            return std::nullopt;
        }
        // The origin and scale travel with the request, so the sprite can be placed in the same
        // view as the layers painted here.
        default: return environment_sprites::EffectRequest{view.origin, view.scale, layer.x, layer.y, layer.sprite,
                                                           layer.phase};
    }
}

}  // namespace kx::client::hotseat_match::presentation::environment::scene
