// The match status lines: the counts, the once-a-frame guard, the immersive
// view and the fire presentation choice handed back in the frame it changes.
#include "kx/client/hotseat_match/presentation/match_status.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/weapons/fire_records.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Makes a projectile in state 1, which the counts take as in flight. The weapon argument is an
// index into core.weapons, not a weapon_number: index 0 leads to the profile numbered 3.
engine::MatchProjectile flying(std::int32_t weapon, bool child, engine::ProjectilePart part = {}) {
    engine::MatchProjectile p;
    p.state = 1;
    p.weapon = weapon;
    p.child = child;
    p.part = part;
    return p;
}

// A match core with two weapon profiles, and a UI context that lives across frames, so typed
// values stored in one frame are seen in the next. The helpers count and find read the
// accessibility nodes of the latest frame, so frame must have run before either is called.
struct Status {
    engine::MatchCore core;
    ui::Context ctx;
    ui::FrameOutput last;
    Status() {
        // Without this the frames need not carry an accessibility update, which count and find
        // dereference unchecked.
        ctx.set_accessibility_active(true);
        core.weapons.resize(2);
        core.weapons[0].weapon_number = 3;  // Mortar
        core.weapons[1].weapon_number = 1;
        // Four projectiles in flight: a Mortar child, a Mortar projectile that is no child, a
        // child of the other weapon, and a child whose index 7 has no profile. The default one at
        // the end is idle and must not be counted.
        core.state.projectiles = {flying(0, true), flying(0, false), flying(1, true), flying(7, true),
                                  engine::MatchProjectile{}};
    }
    // Sets up fire on both sides: weapon 1 gets a descriptor marked as fire, and a flying flame
    // part of that weapon joins the projectiles. The status then offers its boxes.
    void make_fire() {
        core.weapons[1].projectile = engine::ProjectileDescriptor{};
        core.weapons[1].projectile->fire = true;
        core.state.projectiles.push_back(flying(1, false, engine::ProjectilePart::kFlame));
    }
    // Writes the kind into the first unused record and advances the count in the same step; the
    // other fields of the record stay as they were.
    void spark() {
        core.state.sprites.records[core.state.sprites.count++].kind = engine::FireParticle::kSparkKind;
    }
    // One frame with `calls` draws; the choices each returned.
    std::vector<std::optional<FirePresentationChoice>> frame(int calls = 1, std::vector<ui::Event> events = {}) {
        std::vector<std::optional<FirePresentationChoice>> out;
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {800, 600}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [](const ui::Context&) {}, [&](ui::Ui& u) {
            for (int i = 0; i < calls; ++i) out.push_back(draw_match_status(u, core));
        });
        return out;
    }
    // A text may stand in a node's label or in its value. A node that has it in both counts once.
    std::size_t count(std::string_view text) const {
        std::size_t n = 0;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) ++n;
        return n;
    }
    // The pointer leads into last, so it must not be used after the next call of frame, which
    // replaces that output.
    const ui::AccessNode* find(std::string_view text) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == text || node.value == text) return &node;
        return nullptr;
    }
};

TEST(MatchStatus, CountsTheSlotsInFlightAndOnlyProfiledMortarChildren) {
    Status s;
    const MatchStatusCounts c = match_status_counts(s.core);
    // The projectile with index 7 is in flight like the others; only the Mortar count needs a
    // profile.
    EXPECT_EQ(c.in_flight, 4u);
    EXPECT_EQ(c.mortar_children, 1u);  // index 7 lies outside the profile table
    EXPECT_FALSE(c.fire_source);
}

TEST(MatchStatus, WithoutFireOnlyTheProjectileLineDrawsOnceAFrame) {
    Status s;
    EXPECT_EQ(s.frame(2), (std::vector<std::optional<FirePresentationChoice>>{std::nullopt, std::nullopt}));
    const char* line = "Projectiles in flight: 4 · Mortar impact children in flight: 1";
    EXPECT_EQ(s.count(line), 1u);
    EXPECT_EQ(s.find(line)->live, ui::Live::Polite);
    EXPECT_EQ(s.find("Reduce fire effects"), nullptr);
    // Sparks alone hand back the (default) choice without offering the boxes.
    s.spark();
    EXPECT_EQ(s.frame(), (std::vector<std::optional<FirePresentationChoice>>{std::nullopt}));
    // The choice is stored straight under its key, since no box is on offer that could be ticked.
    s.ctx.with_typed_values([](ui::TypedValues& v) {
        v.insert_value(ui::Id::from_text(kFirePresentationKey), FirePresentationChoice{true, false});
    });
    // The second draw adds no line but must still return the choice, or a caller drawing twice
    // would lose it.
    EXPECT_EQ(s.frame(2), (std::vector<std::optional<FirePresentationChoice>>{FirePresentationChoice{true, false},
                                                                               FirePresentationChoice{true, false}}));
    EXPECT_EQ(s.find("Reduce fire effects"), nullptr);
}

TEST(MatchStatus, TheImmersiveViewDrawsNothingAndHandsBackTheStoredChoice) {
    Status s;
    s.ctx.with_typed_values([](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(kImmersiveMatchKey), true); });
    EXPECT_EQ(s.frame(), (std::vector<std::optional<FirePresentationChoice>>{std::nullopt}));
    s.ctx.with_typed_values([](ui::TypedValues& v) {
        v.insert_value(ui::Id::from_text(kFirePresentationKey), FirePresentationChoice{false, true});
    });
    // The choice comes back although this core holds neither fire nor sparks.
    EXPECT_EQ(s.frame(), (std::vector<std::optional<FirePresentationChoice>>{FirePresentationChoice{false, true}}));
    EXPECT_EQ(s.count("Projectiles in flight: 4 · Mortar impact children in flight: 1"), 0u);
}

TEST(MatchStatus, AFireBoxTickedTakesEffectInTheSameFrame) {
    Status s;
    s.make_fire();
    s.spark();
    // This first frame also lays out the box, whose bounds the click below needs. Nothing is
    // ticked yet, so the default choice comes back.
    EXPECT_EQ(s.frame(), (std::vector<std::optional<FirePresentationChoice>>{FirePresentationChoice{}}));
    EXPECT_NE(s.find("Live fire hazards: 1 · Decorative sparks: 1"), nullptr);
    const ui::AccessNode* box = s.find("Reduce fire effects");
    ASSERT_TRUE(box && box->bounds);
    EXPECT_EQ(box->description, "Hide decorative fire sparks; live hazards and damage stay visible.");
    const ui::Pos2 p{static_cast<float>((box->bounds->left + box->bounds->right) / 2),
                     static_cast<float>((box->bounds->top + box->bounds->bottom) / 2)};
    // Move, press and release at the box's centre all arrive in one frame. The first draw handles
    // the click, and the second must already return the changed choice.
    const auto ticked = s.frame(2, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                                    ui::Event::button(p, ui::PointerButton::Primary, false)});
    EXPECT_EQ(ticked, (std::vector<std::optional<FirePresentationChoice>>{FirePresentationChoice{false, true},
                                                                           FirePresentationChoice{false, true}}));
    // Read from the context after the frame, which shows that the click was stored as well as
    // returned.
    EXPECT_EQ(reduce_fire_animation(s.ctx), (FirePresentationChoice{false, true}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
