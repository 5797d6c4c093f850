// The world paint loop, the placement of bodies between ticks and the
// painting of one atlas frame.
#include "kx/client/hotseat_match/presentation/world_paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/kelbo_label.hpp"
#include "kx/client/hotseat_match/presentation/pixel_lines.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/text_labels.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "world_paint_frame.hpp"

namespace kx::client::hotseat_match::presentation {
namespace world_paint {
namespace {

// Clears the low sixteen bits of a 16.16 fixed-point value, leaving it in fixed point. Working on
// the bit pattern rounds toward minus infinity on both sides of zero: 98304 (1.5) gives 65536, and
// -1 gives -65536 rather than 0.
std::int32_t whole(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u); }

void register_label_widget(const ui::Context& ctx, ui::Id id, ui::Rect rect, const std::string& text) {
    ctx.register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, text));
}
// Sets the description of a world element's accessibility node.
void world_element_accessibility(const ui::Context& ctx, ui::Id id, std::string_view text) {
    ctx.edit_accessible_node(id, [&](ui::AccessNode& node) { node.description = std::string(text); });
}

// The end of the actor's fired rope between ticks: from the previous end to
// the packet's, when the actor's first rope-line tether ends there.
std::optional<transforms::Point> rope_end(const PaintFrame& f, std::uint16_t slot, transforms::Point at) {
    for (const transforms::Tether& t : f.p.motion.tethers) {
        // The first rope-line tether of the slot decides the result; if its end differs, the
        // search stops there and the caller keeps the packet's own position.
        if (t.slot != slot || t.rope_line_flag == 0) continue;
        // The comparison uses the full fixed-point value, before any truncation, so a tether that
        // ends elsewhere never moves the point.
        if (t.current.empty() || t.current[0].empty() || t.current[0].back() != at || t.previous.empty() ||
            t.previous[0].empty())
            return std::nullopt;
        const transforms::Point q = t.previous[0].back();
        const double x0 = whole(q.x), y0 = whole(q.y), x1 = whole(at.x), y1 = whole(at.y);
        // A fraction that is NaN, infinite or above 1 means the current end. Without this a NaN
        // would reach the integer casts below, which have no defined result for it.
        double u = f.fraction;
        if (!std::isfinite(u) || u > 1.0) u = 1.0;
        // Both ends are truncated to whole pixels, but the blend between them keeps its fraction:
        // from 10.0 (655360) to 12.0 (786432) at 0.25 it gives 688128, which is 10.5.
        return transforms::Point{static_cast<std::int32_t>(x0 + (x1 - x0) * u),
                                 static_cast<std::int32_t>(y0 + (y1 - y0) * u)};
    }
    return std::nullopt;
}

// Kind 6: an atlas sprite at a world position.
[[nodiscard]] std::expected<void, std::string> paint_effect_packet(PaintFrame& f, const DrawIdentity& identity,
                                                                   packet::EffectSprite e) {
    // The sprite number is compared by its low sixteen bits. The packet was taken by value, so
    // moving it here leaves the queue's entry as it was, and it has to happen before the point is
    // mapped to the screen.
    if (f.mode == QueueMode::Retained && identity.tag == DrawIdentity::kActor && (e.sprite & 0xFFFFu) == 475)
        if (const auto end = rope_end(f, identity.index, {e.x, e.y})) {
            e.x = end->x;
            e.y = end->y;
        }
    auto at = plane_point(f.view.view, {e.x, e.y});
    if (!at) return std::unexpected(std::move(at.error()));
    const ViewTransform& v = f.view.view;
    // The request places whole pixels from the view's origin; a plane
    // point arrives as its own screen point.
    environment_sprites::EffectRequest request{v.translation, v.scale, whole(e.x), whole(e.y), e.sprite, e.phase};
    // The mapped point already contains the world position, so the request's own coordinates must
    // be zero; passing them again would apply the position twice.
    if (v.kind == 1) request = {*at, v.scale, 0, 0, e.sprite, e.phase};
    return environment_sprites::environment_effect_frame(f.view.painter, f.p.sprites, f.p.sprite_index, request);
}

// Darkens a grey by fade/65536, rounding the amount removed upward. Fade 0 keeps the grey and
// 65536 gives black; 255 at 32768 loses 128 and becomes 127. Even a fade of 1 takes one step off a
// nonzero grey.
std::uint8_t faded_grey(std::uint32_t c, std::int32_t fade) {
    // Clamping keeps the subtraction from going below zero and the product within 32 bits, at most
    // 255 * 65536 plus the rounding term.
    const auto f = static_cast<std::uint32_t>(std::clamp(fade, 0, 65536));
    return static_cast<std::uint8_t>(c - (c * f + 65535) / 65536);
}

// Which emissions a later one paints over: the squares are opaque and the
// same size, so only the last one of each pixel shows. Consecutive steps of
// a rope overlap about threefold; leaving the hidden ones out keeps the
// picture and spares the renderer. Empty (nothing skipped) when the pixels
// spread too widely for the lookup plane.
std::vector<bool> covered_later(std::span<const ClusterTrailEmission> emissions) {
    // A single square cannot be hidden, and the bounds below read the first emission, so an empty
    // list must leave here.
    if (emissions.size() < 2) return {};
    std::int32_t left = emissions[0].x, right = left, top = emissions[0].y, bottom = top;
    for (const ClusterTrailEmission& e : emissions) {
        left = std::min(left, e.x);
        right = std::max(right, e.x);
        top = std::min(top, e.y);
        bottom = std::max(bottom, e.y);
    }
    // The extents are computed in 64 bits because the difference of two 32-bit coordinates can
    // overflow. The limit is 4194304 cells, such as 2048 by 2048, which bounds the plane at 16
    // MiB.
    const std::int64_t w = std::int64_t{right} - left + 1, h = std::int64_t{bottom} - top + 1;
    constexpr std::int64_t kPlaneCells = std::int64_t{1} << 22;
    if (w * h > kPlaneCells) return {};
    // The plane holds each pixel's last emission, counted from 1.
    std::vector<std::uint32_t> last(static_cast<std::size_t>(w * h), 0);
    const auto cell = [&](const ClusterTrailEmission& e) {
        return static_cast<std::size_t>((std::int64_t{e.y} - top) * w + (std::int64_t{e.x} - left));
    };
    // Going in paint order lets later emissions overwrite earlier ones. For pixels A, B, A the
    // plane ends with 3 for A and 2 for B, so just the first emission counts as covered. The flag
    // plays no part: a later outline square hides a core one too.
    for (std::size_t i = 0; i < emissions.size(); ++i) last[cell(emissions[i])] = static_cast<std::uint32_t>(i + 1);
    std::vector<bool> covered(emissions.size());
    for (std::size_t i = 0; i < emissions.size(); ++i) covered[i] = last[cell(emissions[i])] != i + 1;
    return covered;
}

// Kind 5: a polyline drawn pixel by pixel in one mesh of squares.
[[nodiscard]] std::expected<void, std::string> paint_pixel_line(PaintFrame& f, const DrawIdentity& identity,
                                                                const packet::PixelLine& line) {
    // A copy, because interpolation and the plane mapping both rewrite the points while the packet
    // stays constant.
    transforms::PointList points = line.points;
    if (f.mode == QueueMode::Retained && identity.tag == DrawIdentity::kActor)
        points = transforms::interpolate_tether(f.p.motion.tethers, identity.index, points, f.fraction);
    const ViewTransform& v = f.view.view;
    // The mapping follows the interpolation, since the tether records hold world positions and
    // must be blended before they are projected. One point that fails to map fails the whole line.
    if (v.kind == 1)
        for (transforms::Point& q : points) {
            auto mapped = world_view_plane(v.plane, {q.x, q.y});
            if (!mapped) return std::unexpected(std::move(mapped.error()));
            q = {mapped->x, mapped->y};
        }
    // A line needs two points, and the scale is divided by below: isnormal turns away zero,
    // subnormal, infinite and NaN scales.
    if (points.size() < 2 || !std::isnormal(v.scale)) return {};
    const ui::Rect c = f.view.painter.clip_rect();
    // The painter's clip rectangle is turned back into world pixels and widened outward, so
    // squares cut by the edge are still produced. With the clip starting at 105, a translation of
    // 10 and a scale of 2, 47.5 becomes 47.
    const double left = std::floor((c.min.x - v.translation.x) / v.scale);
    const double top = std::floor((c.min.y - v.translation.y) / v.scale);
    const double right = std::ceil((c.max.x - v.translation.x) / v.scale);
    const double bottom = std::ceil((c.max.y - v.translation.y) / v.scale);
    // NaN fails both comparisons, so it is rejected along with values outside the signed 16-bit
    // range, and the casts to integer below are always defined.
    const auto in_range = [](double e) { return e >= -32768.0 && e <= 32767.0; };
    // An inverted clip, which a negative scale also produces, or one more than 16384 pixels across
    // draws nothing and is not an error.
    if (!in_range(left) || !in_range(top) || !in_range(right) || !in_range(bottom) || right < left || bottom < top ||
        right - left > 16384.0 || bottom - top > 16384.0)
        return {};
    const WorldClip clip{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                         static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    const std::uint8_t core = faded_grey(255, f.view.fade), outline = faded_grey(157, f.view.fade);
    std::vector<ClusterTrailEmission> emissions = pixel_line_emissions(clip, points);
    // The first emission with flag 2 ends the line: it and everything after it are dropped. This
    // must come before the cover test, or dropped squares could hide ones that are kept.
    if (const auto end = std::find_if(emissions.begin(), emissions.end(), [](const auto& e) { return e.flag == 2; });
        end != emissions.end())
        emissions.erase(end, emissions.end());
    const std::vector<bool> covered = covered_later(emissions);
    ui::Mesh mesh;
    mesh.vertices.reserve(emissions.size() * 4);
    mesh.indices.reserve(emissions.size() * 6);
    for (std::size_t i = 0; i < emissions.size(); ++i) {
        // An empty vector means that nothing is skipped, so it has to be tested before it is
        // indexed.
        if (!covered.empty() && covered[i]) continue;
        const ClusterTrailEmission& e = emissions[i];
        const std::uint8_t g = e.flag == 1 ? core : outline;
        mesh.add_rect_with_uv(
            ui::Rect::from_min_size({v.translation.x + v.scale * static_cast<float>(e.x),
                                     v.translation.y + v.scale * static_cast<float>(e.y)},
                                    {v.scale, v.scale}),
            ui::Rect{{0, 0}, {0, 0}}, ui::Color32::from_rgb(g, g, g));
    }
    if (!mesh.vertices.empty()) f.view.painter.add(ui::Shape::mesh(std::move(mesh)));
    return {};
}

// Kind 9: one line of a kelbo's name label, with its accessibility node.
[[nodiscard]] std::expected<void, std::string> paint_name_label(PaintFrame& f, const packet::NameLabel& label) {
    const engine::MatchCore& core = *f.view.core;
    // The range test must come first, as the slot indexes the array right after it. An error
    // returned from here also ends the painting of the rest of the queue.
    if (label.slot >= sim::kActorSlots || core.actors->slots[label.slot].empty())
        return std::unexpected(std::string("The admitted label has no live actor."));
    const sim::PreparedControl& actor = core.actors->slots[label.slot];
    // Slots run in groups of eight per team, and both numbers count from 1: slot 19 is team 3,
    // kelbo 4.
    const auto team = static_cast<std::uint32_t>(label.slot / 8 + 1), kelbo = static_cast<std::uint32_t>(label.slot % 8 + 1);
    // The record is found by its team number, not by its place in the list, so the order of the
    // teams does not matter here.
    const auto record = std::find_if(core.teams.begin(), core.teams.end(),
                                     [&](const engine::TeamRecord& r) { return r.team_number == team; });
    if (record == core.teams.end()) return std::unexpected(std::string("The admitted label has no retained team record."));
    if (actor.binding_present != 1) return std::unexpected(std::string("The admitted label has no health owner."));
    const auto summary =
        label_summary(team, team | 8, *record, kelbo, static_cast<std::int32_t>(actor.binding.health));
    if (!summary) return std::unexpected(std::string("The admitted label has no checked kelbo identity."));
    const bool computer = core.configuration.teams && (*core.configuration.teams)[team - 1].computer_controlled;
    // This check is what allows the name to be dereferenced further down, where the call is
    // repeated with the same arguments.
    if (!kelbo_raw_name(record->kelbo_names, kelbo, computer))
        return std::unexpected(std::string("The admitted kelbo label has no retained raw name."));
    // The label takes the same view shift as its actor, so it follows the body between ticks
    // instead of jumping at each one.
    auto view = actor_view(f, label.slot);
    if (!view) return std::unexpected(std::move(view.error()));
    auto at = plane_point(*view, {label.x, label.y});
    if (!at) return std::unexpected(std::move(at.error()));
    // The team's font when the role has one, host text otherwise; the
    // node says which.
    std::optional<ui::Rect> rect;
    std::string note = "The admitted original font selector is unavailable.";
    // Font numbers outside 9 to 15 are not looked up at all and go straight to host text.
    const TeamFontEntry* entry = label.font >= 9 && label.font <= 15 ? f.p.team_fonts.entry(label.font) : nullptr;
    if (entry && entry->font) {
        const std::string raw = *kelbo_raw_name(record->kelbo_names, kelbo, computer);
        const FadedLabelLimits limits =
            faded_label_limits(FadedLabelVariant::NameTag, label.line == 1, faded_label_line_height(f.p.team_fonts));
        auto faded = paint_faded_label(f.view.painter, *entry->font, label.line == 0 ? raw : summary->health,
                                       label.font, *at, 1.0f, {f.view.fade, f.view.whiteout}, limits);
        // When the glyph painting fails, its error becomes the note and the rectangle stays empty,
        // which leads to the host text below rather than to a failed queue.
        if (faded) {
            rect = *faded;
            note = "Original raw byte glyphs; world queue key and label position use retained actor state.";
        } else {
            note = std::move(faded.error());
        }
    }
    if (!rect) {
        const std::string text =
            label.line == 0 ? fmt::format("{} · Health: {}", summary->visible, summary->health) : summary->health;
        rect = paint_text_label(f.view.painter, text, host_font(f.region), ui::Color32::kWhite, *at);
    }
    // The node gives what the world view shows of the label: a label cut
    // by the view's edge has the part inside, one wholly outside none.
    const ui::Rect shown = rect->intersect(f.view.painter.clip_rect());
    if (!shown.is_positive()) return {};
    // Slot and line are both part of the id, so the lines of one label and the labels of different
    // actors get separate nodes.
    const ui::Id id = ui::Id::with(f.region.id(), std::string_view("normal-original-kelbo-label"), label.slot,
                                   std::uint64_t{label.line});
    f.region.interact_only(shown, id, ui::Sense::hover());
    register_label_widget(f.region.ctx(), id, shown, summary->accessible);
    world_element_accessibility(f.region.ctx(), id, note);
    return {};
}

// Kind 3: a prepared scene draw of a retained queue. The terrain is painted
// through the scene's clipped painter; scene layers come by index from the
// layer list the scene composer fills each frame.
[[nodiscard]] std::expected<void, std::string> paint_prepared_draw(PaintFrame& f, const packet::PreparedDraw& draw) {
    const ViewTransform& v = f.view.view;
    // The world's origin on screen, through the plane of a world view.
    auto origin = plane_point(v, {0, 0});
    if (!origin) return std::unexpected(std::move(origin.error()));
    const ui::Rect terrain = ui::Rect::from_min_size(
        *origin, {v.scale * static_cast<float>(f.p.terrain_width), v.scale * static_cast<float>(f.p.terrain_height)});
    // Variant 0 is the terrain, stretched as one whole texture over its scaled rectangle. Until
    // the texture has a handle the draw is skipped without an error.
    if (draw.variant == 0) {
        if (!f.p.frame.terrain_texture.handle) return {};
        const ui::Painter painter = environment::scene::scene_painter(f.p.scene, f.view.painter, terrain);
        painter.image(f.p.frame.terrain_texture.handle->id(), terrain, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
        return {};
    }
    if (draw.variant != 1) return {};
    // Scene layers lie in the logical viewport of the frame's world view.
    const environment::scene::SceneWorldView& w = f.p.scene.frame.world_view;
    // The layer is placed with the scene's own world view, while the resulting sprite goes to the
    // unclipped view painter, unlike the terrain.
    const environment::scene::SceneView scene{
        w.kind == 1, {static_cast<float>(w.base[0]), static_cast<float>(w.base[1])}, static_cast<float>(w.scale),
        w.width, w.height};
    const auto sprite =
        environment::scene::paint_scene_layer(f.p.scene, f.p.scene.frame.layers, scene, f.view.painter, {0, draw.layer});
    if (!sprite) return {};
    return environment_sprites::environment_effect_frame(f.view.painter, f.p.sprites, f.p.sprite_index, *sprite);
}

// Dispatches on the position of the packet's type in its variant. The case numbers and the types
// named in std::get must stay in step with the order of the alternatives; a mismatch would throw
// std::bad_variant_access.
[[nodiscard]] std::expected<void, std::string> paint_entry(PaintFrame& f, const WorldDrawEntry& entry) {
    switch (entry.packet.index()) {
        case 0:
            // Of the root rows just the announcement row paints something; the others pass through
            // as successful no-ops.
            if (std::get<packet::RootRow>(entry.packet).row != kAnnouncementRow) return {};
            return paint_queued_announcement(f);
        case 1: return paint_pre_action_banner(f, std::get<packet::Banner>(entry.packet).team);
        case 2: return paint_replay_border(f, std::get<packet::ReplayBorder>(entry.packet));
        case 3: return paint_prepared_draw(f, std::get<packet::PreparedDraw>(entry.packet));
        case 4: return paint_ranked_body(f, entry, std::get<packet::RankedBody>(entry.packet));
        case 5: return paint_pixel_line(f, entry.identity, std::get<packet::PixelLine>(entry.packet));
        case 6: return paint_effect_packet(f, entry.identity, std::get<packet::EffectSprite>(entry.packet));
        case 7: return paint_girder_preview(f, std::get<packet::GirderPreview>(entry.packet));
        case 8: return paint_health_notice(f, std::get<packet::HealthNotice>(entry.packet));
        case 9: return paint_name_label(f, std::get<packet::NameLabel>(entry.packet));
        case 10: return paint_moving_text(f, std::get<packet::MovingText>(entry.packet));
        case 11: {
            const auto& t = std::get<packet::WorldText>(entry.packet);
            // An empty identity is passed here, while the fuse text below passes the entry's own,
            // though both share one painting function.
            return paint_world_text(f, DrawIdentity{}, t.font, t.x, t.y, t.text);
        }
        case 12: {
            const auto& t = std::get<packet::FuseText>(entry.packet);
            return paint_world_text(f, entry.identity, t.font, t.x, t.y, t.text);
        }
        default: return {};
    }
}

}  // namespace

// Returns the view in which drawing at an actor's committed position lands on its interpolated
// one. Outside a retained queue, or when the actor has no motion record, the view comes back
// unchanged.
std::expected<ViewTransform, std::string> actor_view(const PaintFrame& f, std::uint64_t slot) {
    if (f.mode != QueueMode::Retained) return f.view.view;
    return shift_view_by_interpolation(
        f.view.view, interpolated_position(f.p.motion.records,
                                           {transforms::BodyTag::Actor, static_cast<std::uint16_t>(slot), 0},
                                           f.fraction));
}

// Blends the previous and current positions of the first record with this key and returns world
// pixels, together with the untouched fixed-point committed position. From pixel 100 to 104 at
// 0.25 the result is 101.
std::optional<Interpolated> interpolated_position(std::span<const transforms::MotionRecord> records,
                                                  const transforms::MotionKey& key, double fraction) {
    for (const transforms::MotionRecord& r : records) {
        if (!(r.key == key)) continue;
        const std::int64_t x0 = whole(r.previous.x), y0 = whole(r.previous.y);
        const std::int64_t x1 = whole(r.current.x), y1 = whole(r.current.y);
        double t = std::max(fraction, 0.0);
        constexpr std::int64_t kFar = std::int64_t{1} << 31;
        // A non-finite fraction, one above 1, or a jump of 32768 pixels or more on either axis
        // shows the current position at once. The differences are taken in 64 bits, so they cannot
        // overflow before this test.
        if (!std::isfinite(fraction) || t > 1.0 || std::llabs(x1 - x0) >= kFar || std::llabs(y1 - y0) >= kFar) t = 1.0;
        return Interpolated{r.committed, (static_cast<double>(x0) + static_cast<double>(x1 - x0) * t) / 65536.0,
                            (static_cast<double>(y0) + static_cast<double>(y1 - y0) * t) / 65536.0};
    }
    return std::nullopt;
}

// Moves the view instead of the body: the translation changes by the interpolated minus the
// committed position, times the scale. Committed at 100, interpolated at 98.5 and scale 2, the
// view moves by -3.
std::expected<ViewTransform, std::string> shift_view_by_interpolation(const ViewTransform& view,
                                                                      const std::optional<Interpolated>& position) {
    if (!position) return view;
    const double cx = whole(position->committed.x) / 65536.0, cy = whole(position->committed.y) / 65536.0;
    double dx = position->x - cx, dy = position->y - cy;
    if (view.kind == 1) {
        // On a plane the offset must be measured between the two mapped points, as a world offset
        // need not equal the one on the plane. The interpolated point keeps its fraction, the
        // committed one is truncated as in plane_point.
        auto a = world_view_plane(view.plane, {static_cast<std::int32_t>(std::lround(position->x * 65536.0)),
                                               static_cast<std::int32_t>(std::lround(position->y * 65536.0))});
        if (!a) return std::unexpected(std::move(a.error()));
        auto b = world_view_plane(view.plane, {whole(position->committed.x), whole(position->committed.y)});
        if (!b) return std::unexpected(std::move(b.error()));
        dx = (static_cast<double>(a->x) - b->x) / 65536.0;
        dy = (static_cast<double>(a->y) - b->y) / 65536.0;
    }
    ViewTransform out = view;
    out.translation.x += static_cast<float>(dx * view.scale);
    out.translation.y += static_cast<float>(dy * view.scale);
    return out;
}

// Maps a fixed-point world point to the screen. The input is truncated to whole pixels first, so
// 98304 (1.5) with translation 20 and scale 3 lands at 23; a fraction that arises from the plane
// mapping is kept. It can fail just for views of kind 1.
std::expected<ui::Pos2, std::string> plane_point(const ViewTransform& view, transforms::Point point) {
    WorldPoint p{whole(point.x), whole(point.y)};
    if (view.kind == 1) {
        auto mapped = world_view_plane(view.plane, p);
        if (!mapped) return std::unexpected(std::move(mapped.error()));
        p = *mapped;
    }
    return ui::Pos2{view.translation.x + static_cast<float>(p.x / 65536.0) * view.scale,
                    view.translation.y + static_cast<float>(p.y / 65536.0) * view.scale};
}

ui::Rect sprite_dest_rect(ui::Pos2 origin, float scale, const match_scene::AtlasFrame& frame, transforms::Point world,
                          bool mirrored) {
    // Truncating before the division makes it exact and keeps negative positions rounding down;
    // plain division would round them toward zero.
    const std::int64_t px = whole(world.x) / 65536, py = whole(world.y) / 65536;
    const std::int64_t w = frame.frame_width, h = frame.frame_height;
    // Mirroring keeps the frame's centre on the world point by measuring it from the right edge.
    // At pixel 100 with centre 10 and width 32, the plain frame spans 90 to 122 and the mirrored
    // one 78 to 110.
    const std::int64_t left = mirrored ? px + frame.center_x - w : px - frame.center_x;
    const std::int64_t top = py - frame.center_y;
    return ui::Rect::from_min_size(
        {origin.x + scale * static_cast<float>(left), origin.y + scale * static_cast<float>(top)},
        {scale * static_cast<float>(w), scale * static_cast<float>(h)});
}

void paint_atlas_frame(const ui::Painter& painter, sprites::Atlas& atlas, std::size_t frame, ui::Rect rect,
                       bool mirrored, std::string_view texture_name, const viewer::ViewerCamera* camera) {
    // A missing atlas or a frame number past the end paints nothing, which also guards the
    // indexing further down.
    if (!atlas.atlas || frame >= atlas.atlas->frames.size()) return;
    const match_scene::SceneAtlas& a = *atlas.atlas;
    const ui::Context& ctx = painter.ctx();
    const ui::TextureOptions options = camera ? terrain_sampling(*camera) : kSharpSampling;
    // The texture is uploaded on the first paint and its handle kept in the atlas, so the name and
    // options of that first call are the ones used; later calls reuse it.
    if (!atlas.texture.handle) {
        ui::ImageData image;
        if (atlas.device_image) {
            image = atlas.device_image;
        } else {
            // Without a device image the shaded pixels take precedence over the atlas's own.
            const std::span<const std::uint8_t> rgba =
                atlas.shaded_rgba ? std::span<const std::uint8_t>(*atlas.shaded_rgba) : a.pixels;
            image = ui::ColorImage::from_rgba_unmultiplied({a.width, a.height}, rgba);
        }
        atlas.texture.handle = upload_presentation_texture(ctx, texture_name, std::move(image), options);
        atlas.texture.options = options;
    }
    // The handle outlives the camera state it was uploaded with, so sampling is brought up to date
    // on each paint that has both a camera and a device image.
    if (camera && atlas.device_image)
        viewer::presentation::update_sampling(ctx, *atlas.texture.handle, atlas.device_image->first_pixel(), *camera);
    const match_scene::AtlasFrame& f = a.frames[frame];
    const float W = a.width, H = a.height;
    float u0 = static_cast<float>(f.x) / W, u1 = static_cast<float>(f.x + f.frame_width) / W;
    // Swapping the horizontal texture coordinates flips the picture inside an unchanged rectangle;
    // the caller must already have placed that rectangle for the mirrored frame.
    if (mirrored) std::swap(u0, u1);
    const ui::Rect uv{{u0, static_cast<float>(f.y) / H}, {u1, static_cast<float>(f.y + f.frame_height) / H}};
    painter.image(atlas.texture.handle->id(), rect, uv, ui::Color32::kWhite);
}

}  // namespace world_paint

// Paints the entries in queue order, so later ones lie over earlier ones. The first error stops
// the loop and is returned, with the entries before it already handed to the painter.
std::expected<void, std::string> paint_world_queue(MatchPresentation& presentation, ui::Ui& region, WorldQueue queue,
                                                   const FrameWorldView& view, QueueMode mode) {
    world_paint::PaintFrame frame{presentation, region, view, mode, std::max(view.interpolation, 0.0)};
    // Negative fractions become 0, but NaN is carried on, because the interpolation helpers read
    // it as the current position.
    if (std::isnan(view.interpolation)) frame.fraction = view.interpolation;
    for (const WorldDrawEntry& entry : queue)
        if (auto painted = world_paint::paint_entry(frame, entry); !painted) return painted;
    return {};
}

}  // namespace kx::client::hotseat_match::presentation
