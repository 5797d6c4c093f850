// The match status lines and the fire presentation choice.
#include "kx/client/hotseat_match/presentation/match_status.hpp"

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_records.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::hotseat_match::presentation {

namespace {

// Compared with a weapon record's weapon_number, not with the record's index in core.weapons.
constexpr std::uint8_t kMortar = 3;
constexpr std::uint8_t kScrollCentre = 1;

// Reserves from the region's cursor down to the part's lower edge rather than the part's own
// height, so a gap above the part is counted too: with the cursor at y 100 and the edge at 140, 40
// is reserved.
void advance(ui::Ui& region, const ui::Ui& part) {
    region.reserve({part.min_rect().width(), part.min_rect().max.y - region.cursor().y});
}

void status_line(ui::Ui& region, ui::Id parent, std::string_view name, const std::string& text) {
    ui::Ui part = ui::child_region(region, ui::Id::child_str(parent, name));
    const ui::Response r = ui::Label(ui::WidgetText(text)).ui(part);
    part.ctx().edit_accessible_node(r.id, [](ui::AccessNode& n) {
        // Polite and atomic: a screen reader waits for a pause, then reads the whole line even if
        // just one number in it changed.
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
    region.reserve(part.min_rect().size());
}

// The help text goes only into the accessible description; nothing here draws it.
void fire_checkbox(ui::Ui& ui, bool& value, std::string_view text, std::string_view help) {
    const ui::Response r = ui::Checkbox(value, ui::WidgetText(text)).ui(ui);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = std::string(help); });
    // A focused box asks to be scrolled to when it has just gained focus or when either of two
    // opposite corners lies outside the clip. A focused box already in full view asks for nothing,
    // so it does not request a scroll each frame.
    if (r.has_focus() && (r.gained_focus || !(ui.clip_rect().contains(r.rect.min) && ui.clip_rect().contains(r.rect.max)))) r.scroll_to_me(kScrollCentre);
}

}  // namespace

MatchStatusCounts match_status_counts(const engine::MatchCore& core) {
    MatchStatusCounts counts;
    for (const engine::MatchProjectile& p : core.state.projectiles) {
        if (p.empty()) continue;
        ++counts.in_flight;
        if (p.part == engine::ProjectilePart::kFlame) ++counts.fire_hazards;
        // A projectile whose weapon index is negative or past the table still counts as in flight,
        // but its record must not be read, so it is never a mortar child.
        const bool profiled = p.weapon >= 0 && static_cast<std::size_t>(p.weapon) < core.weapons.size();
        if (profiled && p.child && core.weapons[static_cast<std::size_t>(p.weapon)].weapon_number == kMortar)
            ++counts.mortar_children;
    }
    // Looks at the prepared weapons, not at what is flying, so the fire choices can be offered
    // before any fire weapon is used.
    for (const engine::PreparedWeaponRecord& w : core.weapons)
        if (w.projectile && w.projectile->fire) counts.fire_source = true;
    const sim::CommonSpriteRecords& sprites = core.state.sprites;
    // Bounded by both the live count and the array's size, so a count larger than the storage
    // reads nothing past its end.
    for (std::size_t i = 0; i < sprites.count && i < sprites.records.size(); ++i)
        if (sprites.records[i].kind == engine::FireParticle::kSparkKind) ++counts.sparks;
    return counts;
}

std::optional<FirePresentationChoice> draw_match_status(ui::Ui& region, const engine::MatchCore& core) {
    const ui::Context& ctx = region.ctx();
    const std::optional<FirePresentationChoice> stored = reduce_fire_animation(ctx);
    // An immersive match draws no status but still hands back the stored choice. Returning before
    // the frame mark is set leaves this frame's drawing unclaimed.
    if (immersive_match(ctx)) return stored;
    const MatchStatusCounts counts = match_status_counts(core);
    const bool offered = counts.fire_source || counts.sparks != 0;

    // One drawing a frame.
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    bool admitted = false;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        const ui::Id key = ui::Id::from_text(kMatchStatusFrameKey);
        if (v.get_value<std::uint64_t>(key) == frame) return;
        v.insert_value<std::uint64_t>(key, frame);
        admitted = true;
    });
    // A repeated call in the same frame draws nothing and leaves the stored frame number alone.
    if (!admitted) return offered ? stored : std::nullopt;

    // The two lines side by side in one wrapping row, the fire choices side
    // by side under them, so that the status takes two rows of the page
    // rather than three. The child regions keep the identities made from
    // the given region's.
    ui::UiOptions wrapping;
    wrapping.layout = ui::UiLayout{false, true};
    ui::Ui line = region.new_child(wrapping);
    status_line(line, region.id(), "normal-projectile-status",
                fmt::format("Projectiles in flight: {} \u00b7 Mortar impact children in flight: {}", counts.in_flight,
                            counts.mortar_children));
    // Sparks can remain with no fire weapon in the table; the stored choice is then returned for
    // them, though no checkboxes are shown.
    if (!counts.fire_source) {
        advance(region, line);
        return counts.sparks != 0 ? stored : std::nullopt;
    }
    status_line(line, region.id(), "normal-fire-status",
                fmt::format("Live fire hazards: {} \u00b7 Decorative sparks: {}", counts.fire_hazards, counts.sparks));
    advance(region, line);

    FirePresentationChoice choice = stored.value_or(FirePresentationChoice{});
    ui::Ui part = ui::child_region(region, ui::Id::child_str(region.id(), "normal-fire-presentation"), std::nullopt,
                                   {.layout = ui::UiLayout{false, false}});
    fire_checkbox(part, choice.reduce_animation, "Reduce fire animation",
                  "Keep live flames visible with steady sprites; omit decorative moving sparks.");
    fire_checkbox(part, choice.reduce_effects, "Reduce fire effects",
                  "Hide decorative fire sparks; live hazards and damage stay visible.");
    advance(region, part);
    // Written on each drawing that reaches the checkboxes, changed or not, so the defaults are
    // stored too.
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { v.insert_value<FirePresentationChoice>(ui::Id::from_text(kFirePresentationKey), choice); });
    return choice;
}

}  // namespace kx::client::hotseat_match::presentation
