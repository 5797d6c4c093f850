// What the shell's original-look panels ask of the running match: the match
// menu marker and the weapon palette pointer, palette text in the original
// fonts, the palette's slide, classic strike directions and the pause kept
// around the match menu.
#include <cmath>
#include <limits>

#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

// Positions in the weapon table, used to index weapons and stock; they are not weapon numbers.
constexpr std::size_t kPanelStrike = 23, kPanelGirder = 37, kPanelZivirod = 0;

// A one-frame sprite with its hot spot at (2, 3), w × 4 pixels.
void add_sprite(presentation::MatchPresentation& p, std::uint32_t number, std::uint16_t w = 6) {
    // An opaque white 8 × 6 image, four bytes a pixel, with room for the frame and a border around
    // it.
    auto atlas = std::make_shared<match_scene::SceneAtlas>();
    atlas->width = 8;
    atlas->height = 6;
    atlas->pixels.assign(std::size_t{8} * 6 * 4, 255);
    atlas->frames.push_back({1, 1, 0, 2, 3, 0, 1, w, 4});
    presentation::sprites::Sprite s;
    s.number = number;
    s.frame_count = 1;
    s.slots.push_back(0);
    presentation::sprites::Atlas a;
    a.atlas = atlas;
    s.atlases.push_back(std::move(a));
    // The index is taken before the push, when size() is still the position the new sprite will
    // get. Swapping these two lines would make each number point one past its sprite.
    p.sprite_index[number] = p.sprites.size();
    p.sprites.push_back(std::move(s));
}

// 'A' a 3 × 2 glyph in colours 1 and 2; 'Z' mapped past the glyph table.
std::shared_ptr<formats::BitmapFont> font() {
    auto f = std::make_shared<formats::BitmapFont>();
    f->height = 7;
    // The box from (0, 1) to (3, 3) is 3 wide and 2 high, so it needs exactly six pixel values,
    // row by row.
    f->glyphs.push_back({0, 1, 3, 3, {1, 2, 1, 0, 1, 2}});
    f->char_map['A'] = 1;
    f->char_map['Z'] = 9;
    // Two RGB entries, red and blue, for the two colours the glyph uses.
    f->palette = {255, 0, 0, 0, 0, 255};
    return f;
}

// A rig whose test presentation shows a record that the test fills by hand. The presentation holds
// a plain pointer to that member, so the object must stay where it is, and setting the pointer to
// null plays a match with nothing prepared.
struct Panels : Rig {
    presentation::MatchPresentation record;
    Panels() { presentation->record = &record; }
    // The rectangles of the pass's textured quads.
    template <class F>
    std::vector<ui::Rect> paint(F&& draw) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {640, 480}};
        const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) { draw(ui.painter()); });
        std::vector<ui::Rect> rects;
        // A sprite or a single glyph is a mesh of four vertices, of which 0 and 2 are opposite
        // corners. Larger meshes and other shapes are left out, so an empty result means no such
        // quad was painted.
        for (const ui::ClippedShape& s : out.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->vertices.size() == 4)
                rects.push_back(ui::Rect{m->mesh->vertices[0].pos, m->mesh->vertices[2].pos});
        return rects;
    }
};

TEST(PanelPainting, TheMenuMarkerIsItsSpriteBesideAFinitePoint) {
    Panels t;
    std::expected<bool, std::string> drawn;
    const auto marker = [&](ui::Pos2 at) {
        return t.paint([&](const ui::Painter& p) { drawn = t.rt().draw_match_menu_marker(p, at); });
    };
    EXPECT_TRUE(marker({100, 50}).empty());  // no sprite 616
    // With nothing to draw the answer is false, not an error; the comparison would also fail if an
    // error came back.
    EXPECT_EQ(drawn, false);
    add_sprite(t.record, 616);
    // The hot spot lands at (110, 60), ten pixels right of and below the point. Less its offset
    // (2, 3) the corner is (108, 57), and 6 × 4 pixels end at (114, 61).
    EXPECT_EQ(marker({100, 50}), (std::vector<ui::Rect>{ui::Rect{{108, 57}, {114, 61}}}));
    EXPECT_EQ(drawn, true);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // One bad coordinate is enough to refuse the point, and it must be caught before any vertex is
    // built from it.
    for (const ui::Pos2 at : {ui::Pos2{nan, 50}, ui::Pos2{100, inf}, ui::Pos2{-inf, -inf}}) {
        EXPECT_TRUE(marker(at).empty());
        EXPECT_EQ(drawn, false);
    }
    t.presentation->record = nullptr;
    EXPECT_TRUE(marker({100, 50}).empty());
    EXPECT_EQ(drawn, false);
}

TEST(PanelPainting, ThePalettePointerIsTheActiveTeamsWhileThePointerShows) {
    Panels t;
    std::expected<bool, std::string> drawn;
    const auto pointer = [&](ui::Pos2 at) {
        return t.paint([&](const ui::Painter& p) { drawn = t.rt().draw_weapon_palette_pointer(p, at); });
    };
    t.rt().presentation().pointer_switches.show_pointer = true;
    EXPECT_TRUE(pointer({10, 10}).empty());  // nobody's turn yet
    EXPECT_EQ(drawn, false);
    // All six team sprites are now there, so the refusal that follows is due to the missing turn
    // and not to missing art.
    for (std::uint32_t n = 616; n < 622; ++n) add_sprite(t.record, n);
    EXPECT_TRUE(pointer({10, 10}).empty());
    t.until_turn();
    const std::uint32_t team = t.core().state.turn.active_team;
    // The list and its index are cleared together, since the index holds positions in the list.
    t.record.sprites.clear();
    t.record.sprite_index.clear();
    // The sprite number is 616 + team - 1, so team 2 has 617. Just the active team's sprite is 3
    // wide, which makes a wrong choice show up in the width below.
    for (std::uint32_t n = 616; n < 622; ++n) add_sprite(t.record, n, n == 616 + team - 1 ? 3 : 6);
    const auto rects = pointer({10, 10});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].width(), 3);  // the active team's own sprite
    EXPECT_EQ(drawn, true);
    EXPECT_TRUE(pointer({std::numeric_limits<float>::quiet_NaN(), 10}).empty());
    EXPECT_EQ(drawn, false);
    // The switch alone hides the pointer: the turn and the sprites are unchanged.
    t.rt().presentation().pointer_switches.show_pointer = false;
    EXPECT_TRUE(pointer({10, 10}).empty());
    EXPECT_EQ(drawn, false);
}

TEST(PanelPainting, PaletteTextFindsItsFontChecksScaleAndRoleAndIsCentredInItsBox) {
    Panels t;
    // Team fonts start at role 9: entry 0 serves role 9 and note 1 explains why role 10 has none.
    // Role 11 gets neither, and so the general message.
    t.record.team_fonts.entries[0] = presentation::TeamFontEntry{font()};
    t.record.team_fonts.notes[1] = "Original team font palette data\\fnt\\stdblu1.fnt is unavailable: missing";
    auto art = std::make_shared<resources::MatchUiArt>();
    // An element holds either a font or the text of its load error. The explicit cast to a pointer
    // to const selects the font alternative.
    art->clock_fonts[0] = std::shared_ptr<const formats::BitmapFont>(font());  // role 1
    art->clock_fonts[12] = std::string("data\\fnt\\medyel1.fnt: broken");      // role 20
    art->clock_fonts[13] = std::shared_ptr<const formats::BitmapFont>(font());  // role 21
    t.record.hud_art = art;
    const std::vector<std::uint8_t> a{'A'};
    struct Case {
        std::uint8_t role;
        std::vector<std::uint8_t> text;
        float scale;
        std::string error;  // empty: painted
    };
    // Each row breaks one condition and leaves the rest valid, so its error text shows which check
    // answered. The smallest denormal is positive and finite and is refused all the same, so a
    // scale test of "greater than zero" would not be enough.
    const Case cases[] = {
        {9, a, 2.0f, ""},
        {21, a, 1.0f, ""},
        {10, a, 1.0f, "Original team font palette data\\fnt\\stdblu1.fnt is unavailable: missing"},
        {11, a, 1.0f, "Original palette font unavailable."},
        {16, a, 1.0f, "Original palette font unavailable."},  // no palette font for 16 to 19
        {20, a, 1.0f, "data\\fnt\\medyel1.fnt: broken"},
        {28, a, 1.0f, "Original palette font unavailable."},
        {1, a, 1.0f, "Unproved original font selector."},  // a font, but not a painting role
        {9, {'Z'}, 1.0f, "Font character map refers beyond its glyph table."},
        {9, std::vector<std::uint8_t>(513, 'A'), 1.0f, "Font text exceeds its bounded byte length."},
        {9, a, 0.0f, "The font presentation scale is invalid."},
        {9, a, -1.0f, "The font presentation scale is invalid."},
        {9, a, std::numeric_limits<float>::quiet_NaN(), "The font presentation scale is invalid."},
        {9, a, std::numeric_limits<float>::infinity(), "The font presentation scale is invalid."},
        {9, a, std::numeric_limits<float>::denorm_min(), "The font presentation scale is invalid."},
    };
    for (const Case& c : cases) {
        std::expected<float, std::string> out;
        const auto rects = t.paint([&](const ui::Painter& p) {
            out = t.rt().paint_weapon_palette_text(p, c.role, c.text, ui::Rect{{100, 200}, {300, 220}}, c.scale);
        });
        if (c.error.empty()) {
            ASSERT_TRUE(out.has_value()) << int{c.role} << ": " << out.error();
            // The pen moves 4 units for 'A', one more than the glyph's width, so scale 2 returns
            // 8.
            EXPECT_EQ(*out, 4.0f * c.scale);  // the pen after 'A'
            ASSERT_EQ(rects.size(), 1u);
            // The glyph box (0, 1)-(3, 3) of a run centred on the box's
            // origin plus half the scaled run (4 × 7).
            EXPECT_EQ(rects[0].min, (ui::Pos2{100, 200 + 1 * c.scale}));
        } else {
            ASSERT_FALSE(out.has_value()) << int{c.role};
            EXPECT_EQ(out.error(), c.error) << int{c.role};
            // A refused text leaves no quads behind, so the checks come before the painting.
            EXPECT_TRUE(rects.empty());
        }
    }
    // Without a record there are no fonts to look in, and the answer is the same text as for a
    // role without a font.
    t.presentation->record = nullptr;
    std::expected<float, std::string> out;
    t.paint([&](const ui::Painter& p) { out = t.rt().paint_weapon_palette_text(p, 9, a, {}, 1.0f); });
    EXPECT_EQ(out.error(), "Original palette font unavailable.");
}

TEST(PanelPainting, ThePaletteSlidesInAndOutOverItsTime) {
    Rig r;
    // The flag says whether the slide is moving and the number how far it is open, from 0 to
    // 65536. A palette at rest is therefore {false, 0} or {false, 65536}.
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{false, 0}));
    r.logic(Nanos(0));
    r.rt().weapon_palette_changed(true);
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{true, 0}));
    r.logic(kPaletteSlideTime / 2);
    // Half the slide time gives half of 65536.
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{true, 32768}));
    r.rt().weapon_palette_changed(true);  // no change: the slide goes on
    r.rt().weapon_palette_changed(false);  // turns back from half way
    r.logic(kPaletteSlideTime / 4);
    // The way back starts at 32768 and not at full: a quarter of the time takes off 16384 and
    // leaves 16384.
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{true, 16384}));
    r.logic(kPaletteSlideTime);
    // A full slide time is more than the rest of the way needs, so the position stops at 0 and the
    // flag drops.
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{false, 0}));
    r.rt().weapon_palette_changed(true);
    r.logic(kPaletteSlideTime * 3);
    // Three times the slide time still ends at 65536.
    EXPECT_EQ(r.rt().weapon_palette_fraction(), (PaletteSlideState{false, 65536}));
}

// The sample match in its first human turn, every delay run out.
struct PanelTurn : Rig {
    std::size_t slot = 0;
    PanelTurn() {
        until_turn();
        // Eight slots a team, both numbers counted from 1. until_turn() has to come first: with a
        // number of 0 the unsigned subtraction would wrap to a huge slot.
        slot = (core().state.turn.active_team - 1u) * 8u + core().state.turn.active_kelbo - 1u;
    }
    engine::SlotControls& s() { return core().controls.slots[slot]; }
    // Selects the weapon without giving any stock, so a test that wants it usable sets the stock
    // as well.
    void arm(std::size_t position) {
        s().current_selection = true;
        s().descriptor = static_cast<std::int32_t>(position);
    }
    // Stock belongs to the whole team: slot / 8 is the team's index, so slot 10 uses team index 1.
    // The reference lets a test write through it.
    std::int32_t& stock(std::size_t position) { return core().controls.teams[slot / 8].stock[position]; }
};

TEST(PanelPainting, AClassicDirectionNeedsAnArmedGirderOrStrikeInAnOpenAim) {
    PanelTurn t;
    EXPECT_FALSE(t.rt().classic_direction_available());  // nothing armed
    t.arm(kPanelZivirod);
    EXPECT_FALSE(t.rt().classic_direction_available());
    // The strike comes last on purpose: it stays armed and in stock for the checks that follow.
    for (const std::size_t weapon : {kPanelGirder, kPanelStrike}) {
        t.arm(weapon);
        t.stock(weapon) = 1;
        EXPECT_TRUE(t.rt().classic_direction_available()) << weapon;
    }
    // True if the change alone closes the aim and undoing it opens it again. Testing both ways
    // keeps one condition from hiding behind another left over from an earlier check.
    const auto blocked = [&](auto&& change, auto&& undo) {
        change();
        const bool available = t.rt().classic_direction_available();
        undo();
        return !available && t.rt().classic_direction_available();
    };
    EXPECT_TRUE(blocked([&] { t.stock(kPanelStrike) = 0; }, [&] { t.stock(kPanelStrike) = 1; }));
    EXPECT_TRUE(blocked([&] { t.s().shot_phase = 1; }, [&] { t.s().shot_phase = 0; }));
    EXPECT_TRUE(blocked([&] { t.s().melee.phase = 2; }, [&] { t.s().melee.phase = 0; }));
    t.rt().set_presentation_unavailable();
    EXPECT_FALSE(t.rt().classic_direction_available());  // the match is not live
    // The lost presentation above is not undone, so the remaining conditions need a fresh match.
    PanelTurn u;
    u.arm(kPanelStrike);
    u.stock(kPanelStrike) = 1;
    PresentationState& p = u.rt().presentation();
    p.strike_direction = 1;
    // The waiting choice names the armed strike by its weapon number, not by its table position.
    p.weapon_choice = u.core().weapons[kPanelStrike].weapon_number;
    EXPECT_FALSE(u.rt().classic_direction_available());  // the choice for this strike waits
    p.weapon_choice.reset();
    EXPECT_TRUE(u.rt().classic_direction_available());
    // The command is merely queued and no tick has run. Its presence is enough, because the armed
    // weapon may be another one by the time a direction would count.
    ASSERT_TRUE(u.submit(action::SelectWeapon{1}));  // a weapon change waits for the tick
    EXPECT_FALSE(u.rt().classic_direction_available());
    PanelTurn paused;
    paused.arm(kPanelStrike);
    paused.stock(kPanelStrike) = 1;
    ASSERT_TRUE(paused.rt().action(action::Pause{1}));
    EXPECT_FALSE(paused.rt().classic_direction_available());
    paused.rt().set_network_controlled(true);  // a network match is never paused locally
    EXPECT_TRUE(paused.rt().classic_direction_available());
}

TEST(MatchMenu, ClosingTwiceAFailedRuntimeANetworkMatchAndARefusal) {
    {
        Rig r;
        ASSERT_TRUE(r.rt().action(action::Pause{1}));
        ASSERT_TRUE(r.rt().match_menu_changed(true));
        EXPECT_EQ(r.rt().menu_state(), 1);  // the pause it found
        // Counted after opening, so what the menu sent on its way in does not enter into the sum
        // below.
        const std::uint64_t accepted = r.rt().accepted_count();
        ASSERT_TRUE(r.rt().match_menu_changed(false));
        // The second close finds no saved state and sends nothing. Without that it would restore
        // the pause twice.
        ASSERT_TRUE(r.rt().match_menu_changed(false));
        EXPECT_EQ(r.rt().accepted_count(), accepted + 1);  // one pause restored, once
        EXPECT_TRUE(r.rt().paused());
        EXPECT_EQ(r.rt().menu_state(), kNoMenuState);
    }
    {
        Rig r;
        r.rt().set_network_controlled(true);
        ASSERT_TRUE(r.rt().match_menu_changed(true));
        // Held keys are released even here, since the menu takes the input away, but a peer cannot
        // stop a shared match.
        EXPECT_EQ(r.rt().accepted_count(), 1u);  // the release only; no local pause
        EXPECT_FALSE(r.rt().paused());
        ASSERT_TRUE(r.rt().match_menu_changed(false));
        EXPECT_EQ(r.rt().accepted_count(), 1u);
        EXPECT_EQ(r.rt().menu_state(), kNoMenuState);
    }
    {
        Rig r;
        r.presentation->frame = std::unexpected(std::string("The frame broke."));
        r.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) { r.rt().draw(ui); });
        ASSERT_TRUE(r.rt().failure().has_value());
        // The menu must still open and close over a failed match, or the player could not leave
        // it. It records 0, not paused, and sends no commands.
        ASSERT_TRUE(r.rt().match_menu_changed(true));
        EXPECT_EQ(r.rt().menu_state(), 0);
        ASSERT_TRUE(r.rt().match_menu_changed(true));
        EXPECT_EQ(r.rt().menu_state(), 0);
        ASSERT_TRUE(r.rt().match_menu_changed(false));
        EXPECT_EQ(r.rt().menu_state(), kNoMenuState);
        EXPECT_EQ(r.rt().accepted_count(), 0u);  // a failed match takes no commands
    }
    {
        Rig r;
        // A full command queue refuses the pause after the release went in.
        for (std::uint32_t i = 0; i < kCommandCapacityUnits; ++i) ASSERT_TRUE(r.submit(action::SelectWeapon{1}));
        // Opening sends the release first and the pause second. The queue is full, yet the release
        // is let in beyond the capacity, which is the one extra in the accepted count below; the
        // pause gets the error.
        const auto opened = r.rt().match_menu_changed(true);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), "The match command capacity has been reached.");
        // No state is saved when opening fails, so a later close has nothing to restore.
        EXPECT_EQ(r.rt().menu_state(), kNoMenuState);
        EXPECT_FALSE(r.rt().paused());
        EXPECT_EQ(r.rt().accepted_count(), kCommandCapacityUnits + 1u);
    }
}

// The menu offers a draw or sudden death exactly when the request would be
// admitted now, and keeps at most 64 of its presentation effects.
TEST(MatchMenu, DrawAndSuddenDeathAnswerAsTheirRequestsAndEffectsAreBounded) {
    {
        Rig r;
        EXPECT_TRUE(r.rt().draw_request_available());
        EXPECT_TRUE(r.rt().sudden_death_request_available());
        ASSERT_TRUE(r.rt().action(action::SuddenDeath{}));
        // Sudden death can be asked for once. A draw stays possible after it, until the match is
        // decided.
        EXPECT_FALSE(r.rt().sudden_death_request_available());  // already requested
        EXPECT_TRUE(r.rt().draw_request_available());
        ASSERT_TRUE(r.rt().action(action::Draw{}));
        EXPECT_FALSE(r.rt().draw_request_available());  // decided
        EXPECT_FALSE(r.rt().action(action::Draw{}).has_value());
    }
    {
        Rig r;
        r.rt().set_network_controlled(true);
        // In a network match neither request may be made locally, so the menu offers neither.
        EXPECT_FALSE(r.rt().draw_request_available());
        EXPECT_FALSE(r.rt().sudden_death_request_available());
    }
    {
        Rig r;
        for (std::uint32_t i = 0; i < kCommandCapacityUnits; ++i) ASSERT_TRUE(r.submit(action::SelectWeapon{1}));
        // A full queue closes the offer too, and the request itself is refused in step with it.
        EXPECT_FALSE(r.rt().draw_request_available());
        EXPECT_FALSE(r.rt().action(action::Draw{}).has_value());
    }
    {
        Rig r;
        // The first field numbers the effects 0 to 69. The limit keeps the first 64, so the last
        // one held is 63; unlike the description ring, it is the newcomers that are lost.
        for (std::uint32_t i = 0; i < 70; ++i) r.rt().presentation_effect({i, 8, 65536, 65536, 0});
        ASSERT_EQ(r.rt().presentation_effects().size(), NormalHotseatRuntime::kPresentationEffectLimit);
        EXPECT_EQ(r.rt().presentation_effects().back()[0], 63u);  // the later ones dropped
        // Taking the effects hands them over and empties the list, so each is shown once.
        EXPECT_EQ(r.rt().take_presentation_effects().size(), 64u);
        EXPECT_TRUE(r.rt().presentation_effects().empty());
        // A recorded playback offers no draw and takes no effects.
        r.rt().set_recorded_playback(true);
        // The list was emptied just above, so this effect is dropped because of the playback and
        // not because of the limit.
        r.rt().presentation_effect({84, 8, 65536, 65536, 0});
        EXPECT_TRUE(r.rt().presentation_effects().empty());
        EXPECT_FALSE(r.rt().draw_request_available());
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
