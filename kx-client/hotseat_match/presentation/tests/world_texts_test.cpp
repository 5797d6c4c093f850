// The replay border pieces, the girder preview, moving texts and the world
// texts' glyph path, through world paint.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/replay_border.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/ui/paint/texture.hpp"

#include "glyph_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

sprite_preview::SpritePreview frame_of(std::uint16_t w, std::uint16_t h, std::int32_t cx = 0, std::int32_t cy = 0) {
    sprite_preview::SpritePreview f;
    f.width = w;
    f.height = h;
    f.center_x = cx;
    f.center_y = cy;
    // Four bytes a pixel, all of the same value, so that the tests can tell frames apart by size
    // and not by content.
    f.pixels.assign(std::size_t{w} * h * 4, 200);
    f.pixels[3] = 0;  // one transparent pixel
    return f;
}

// The sign 602 with `n` frames numbered by their width, and border parts.
std::shared_ptr<resources::MatchUiArt> sign_art(std::uint16_t n, std::uint16_t flags) {
    auto a = std::make_shared<resources::MatchUiArt>();
    resources::ReplayFrames sign;
    // Frame k is k + 1 pixels wide, so a test can read from a returned frame's width which one was
    // chosen.
    for (std::uint16_t k = 0; k < n; ++k) sign.frames.push_back(frame_of(static_cast<std::uint16_t>(k + 1), 1));
    sign.frame_count = n;
    sign.flags = flags;
    a->replay = std::move(sign);
    // Places 0 to 4 hold the border pieces numbered 9 to 13. The hot spot is the middle of the 64
    // by 32 frame, which the rectangle checks count on.
    for (std::size_t k = 0; k < 5; ++k) a->replay_border[k] = resources::ArtSprite{frame_of(64, 32, 32, 16), {}};
    return a;
}

// Counts the textures sent in the latest pass only. Zero therefore means that the pass reused what
// had been uploaded before.
std::size_t uploads(const testing::WorldFixture& f) { return f.output.textures_delta.set.size(); }

TEST(ReplayBorder, SignFramesFollowThePhaseAndItsFlags) {
    struct Case {
        std::uint16_t flags;
        std::int32_t phase;
        int frame;  // index + 1; 0 for nothing
    };
    // The cases below hold plain pointers into these three, so the shared pointers must stay alive
    // until the loop ends.
    const auto forth_and_back = sign_art(4, 2), plain = sign_art(4, 0), wrapping = sign_art(4, 1);
    // Forth and back over four frames makes seven steps. Phase 65,535 falls on step 6, which folds
    // to index 7 - 6 = 1, a frame two pixels wide. Plain frames clamp -5 and 70,000 to the ends,
    // and the wrapping kind takes 65,536 back to the first frame.
    for (const auto& [a, c] : std::vector<std::pair<const resources::MatchUiArt*, Case>>{
             {forth_and_back.get(), {2, 0, 1}},
             {forth_and_back.get(), {2, 32768, 4}},
             {forth_and_back.get(), {2, 65535, 2}},
             {plain.get(), {0, 65535, 4}},
             {plain.get(), {0, -5, 1}},
             {plain.get(), {0, 70000, 4}},
             {wrapping.get(), {1, 65536, 1}},
         }) {
        auto f = select_replay_sprite_phase(a, kReplaySignNumber, c.phase);
        ASSERT_TRUE(f.has_value());
        ASSERT_NE(*f, nullptr);
        EXPECT_EQ((*f)->width, c.frame) << c.flags << " " << c.phase;
    }
    // Absent art and a sign without frames both succeed with a null frame, meaning nothing to
    // draw. A number outside the sign and pieces 9 to 13, such as 8 or 14, is an error instead.
    EXPECT_EQ(select_replay_sprite_phase(nullptr, kReplaySignNumber, 0).value(), nullptr);
    EXPECT_EQ(select_replay_sprite_phase(sign_art(0, 0).get(), kReplaySignNumber, 0).value(), nullptr);
    EXPECT_EQ(select_replay_sprite_phase(plain.get(), 14, 0).error(), kReplayRegistrationText);
    EXPECT_EQ(select_replay_sprite_phase(plain.get(), 8, 0).error(), kReplayRegistrationText);
    EXPECT_EQ((*select_replay_sprite_phase(plain.get(), 13, 0))->width, 64);
    resources::MatchUiArt missing;
    // This place holds the text of a load failure where a sprite would be. The piece is then left
    // out without an error, so one broken image does not stop the replay from being drawn.
    missing.replay_border[1] = std::string("data\\spr\\tvbottom.spr: broken");
    EXPECT_EQ(select_replay_sprite_phase(&missing, 10, 0).value(), nullptr);
}

// Offsets count from the middle of a 640 by 480 layout, in steps of 1/65,536 pixel. Edge pieces
// scale by sx and sy separately, while the others take the single scale s.
TEST(ReplayBorder, EdgesStretchWithTheScreenAndOtherPiecesKeepTheirProportions) {
    const auto f = frame_of(64, 32, 32, 16);
    const ui::Rect wide{{100, 50}, {100 + 1280, 50 + 480}};  // sx 2, sy 1, s 1
    // Edge piece 9 at offset (0, -80): left 320 - 32 = 288, top 240 - 80 - 16 = 144.
    EXPECT_EQ(replay_border_rect(wide, 9, 0, -80 * 65536, f), (ui::Rect{{100 + 576, 50 + 144}, {100 + 704, 50 + 176}}));
    // Piece 13 right of centre keeps its size and its distance from the right edge.
    const ui::Rect r = replay_border_rect(wide, 13, 200 * 65536, -200 * 65536, f);
    EXPECT_EQ(r.width(), 64);
    EXPECT_EQ(r.height(), 32);
    // The piece's centre is at 320 + 200 = 520 in the layout, 120 from the right edge, and it
    // keeps those 120 pixels on the wider screen: 1,380 - 120 = 1,260.
    EXPECT_FLOAT_EQ(r.center().x, 100 + 1280 - (640 - 520));
    EXPECT_FLOAT_EQ(r.center().y, 50 + 40);
}

TEST(ReplayBorder, PiecesOfTheFrameArePaintedAndAStillFrameUploadsNothing) {
    testing::WorldFixture f;
    f.p.hud_art = sign_art(2, 1);
    const auto pieces = replay_border_pieces(65536, 0);
    ASSERT_TRUE(pieces.has_value());
    environment::queue::RootRowParameters root;
    // This is a plain pointer into art that the fixture owns, so the fixture's art must not be
    // replaced while the rows are in use.
    root.replay_art = f.p.hud_art.get();
    for (std::size_t k = 0; k < pieces->size(); ++k)
        root.border.push_back({k, (*pieces)[k].rank, {(*pieces)[k].number, static_cast<std::uint32_t>((*pieces)[k].phase)}});
    std::expected<void, std::string> out;
    const auto paint = [&](std::int32_t fade) {
        f.pass([&](ui::Ui& ui) {
            FrameWorldView view = f.view(ui);
            // The view only points at the pieces, which therefore have to outlive each pass.
            view.border = &*pieces;
            view.fade = fade;
            auto rows = environment::queue::root_health_rows(f.core, root);
            ASSERT_TRUE(rows.has_value()) << rows.error();
            out = paint_world_queue(f.p, ui, std::move(*rows), view, QueueMode::Immediate);
        });
    };
    paint(0);
    ASSERT_TRUE(out.has_value()) << out.error();
    // Six uploads are the five border pieces and the sign, each under a texture name of its own.
    EXPECT_EQ(uploads(f), 6u);
    for (std::uint32_t n : {9u, 10u, 11u, 12u, 13u, 602u})
        EXPECT_EQ(f.rects_of(fmt::format("original-tv-border-{}", n)).size(), 1u) << n;
    paint(0);
    EXPECT_EQ(uploads(f), 0u);
    paint(32768);  // a fade replaces the pixels of every piece
    EXPECT_EQ(uploads(f), 6u);
    root.border.push_back({0, 0, {14, 0}});
    // Piece 14 is refused while the rows are being built, before the painter sees them.
    f.pass([&](ui::Ui&) { EXPECT_EQ(environment::queue::root_health_rows(f.core, root).error(), kReplayRegistrationText); });
}

struct GirderFixture : testing::WorldFixture {
    explicit GirderFixture(std::int32_t w = 4, std::int32_t h = 2, std::uint8_t index = 7) {
        core.girders.emplace();
        engine::GirderImage& g = (*core.girders)[3];
        g.width = w;
        g.height = h;
        g.indices.assign(static_cast<std::size_t>(w * h), index);
        // One pixel of each image is colour 0, which the table does not register. A preview that
        // paints therefore also shows that colour 0 is let through.
        g.indices[0] = 0;
        GirderColourTable table;
        table.registered[7] = true;
        // The table stores three bytes a colour, so colour 7 starts at 7 × 3 = 21 and this sets
        // its red.
        table.rgb[21] = 200;
        p.girder_colours = table;
    }
    // Paints a single preview of girder 3 at scale 2 and hands back the painter's result, so a
    // test can look at the error or at the shapes of that pass.
    std::expected<void, std::string> paint(std::int32_t fade = 0) {
        std::expected<void, std::string> out;
        pass([&](ui::Ui& ui) {
            FrameWorldView v = view(ui, 2.0f);
            v.fade = fade;
            out = paint_world_queue(p, ui, {{DrawIdentity{}, packet::GirderPreview{3, testing::px(50), testing::px(40)}, 0}},
                                    v, QueueMode::Immediate);
        });
        return out;
    }
};

TEST(GirderPreview, IsCentredOnTheAimAndUploadedOnceWhileItsImageHolds) {
    GirderFixture f;
    ASSERT_TRUE(f.paint().has_value());
    // The 4 by 2 image becomes 8 by 4 on screen, centred on (50, 40) × 2 = (100, 80).
    EXPECT_EQ(f.rects_of(kGirderPreviewName), (std::vector<ui::Rect>{ui::Rect{{96, 78}, {104, 82}}}));
    EXPECT_EQ(uploads(f), 1u);
    ASSERT_TRUE(f.paint().has_value());
    EXPECT_EQ(uploads(f), 0u);
    ASSERT_TRUE(f.paint(65536).has_value());  // black now: another image
    EXPECT_EQ(uploads(f), 1u);
}

TEST(GirderPreview, ExtentsAndColours) {
    // 512 by 512 is still accepted and one more column is not. An image whose index count differs
    // from width × height gets the same error, as the fixture with one index removed shows.
    EXPECT_TRUE(GirderFixture(512, 512).paint().has_value());
    EXPECT_EQ(GirderFixture(513, 512).paint().error(), "Girder preview exceeds its checked image extent.");
    EXPECT_TRUE(GirderFixture(4, 2, 0).paint().has_value());  // colour 0 only needs no colour
    // Colour 8 is neither 0 nor registered, so the preview is refused and not drawn with a made-up
    // colour.
    EXPECT_EQ(GirderFixture(4, 2, 8).paint().error(), "Girder preview has no registered colour.");
    GirderFixture bad_size;
    (*bad_size.core.girders)[3].indices.pop_back();
    EXPECT_EQ(bad_size.paint().error(), "Girder preview exceeds its checked image extent.");
    GirderFixture no_colours;
    no_colours.p.girder_colours.reset();
    // Having no colour table at all is not an error; the preview is simply not drawn.
    ASSERT_TRUE(no_colours.paint().has_value());
    EXPECT_TRUE(no_colours.rects_of(kGirderPreviewName).empty());
}

// A damage text child in slot 4 of team 1's font role.
struct MovingFixture : testing::WorldFixture {
    MovingFixture() {
        engine::SceneChild& c = core.state.environment.scene_tasks.children[4];
        c.state = 2;
        // This order has to match the one in the task attached below, and it comes back as the
        // packet's identity.
        c.order = 77;
        c.font = 9;
        c.emission = {testing::px(100), testing::px(60), 0, 0};
        const std::string text = "ABBA";
        // The text is copied into a fixed array without a terminator; the four letters fill only
        // its beginning.
        std::copy(text.begin(), text.end(), c.text.begin());
        EXPECT_TRUE(engine::attach_scene_task(core.state.draw_tasks,
                                              std::vector{engine::TaskOperation::scene(4, 4, 77)}));
    }
    // Lists the host text of the latest pass. Text drawn with a team font makes no such shape, so
    // an empty list means that the glyph path was taken.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.push_back(std::string(t->galley->text()));
        return out;
    }
};

TEST(MovingText, TheChildsPacketIsCroppedToItsGlyphRun) {
    MovingFixture f;
    auto font = testing::glyph_font(7);
    f.p.team_fonts.entries[0] = TeamFontEntry{font};
    auto queue = environment::queue::build_retained_queue(f.core, f.p, {});
    ASSERT_TRUE(queue.has_value()) << queue.error();
    const packet::MovingText* m = nullptr;
    // The pointer kept here leads into the queue's own storage, so the queue must stay alive and
    // unchanged while the packet is checked.
    for (const WorldDrawEntry& e : *queue)
        if (const auto* t = std::get_if<packet::MovingText>(&e.packet)) m = t;
    ASSERT_NE(m, nullptr);
    // "ABBA": 4 + 3 + 3 + 4 = 14 pixels of pen, font height 7, h0 9.
    EXPECT_EQ(m->crop_width, 14u + 9u);
    // The crop is one row taller than the font height of 7.
    EXPECT_EQ(m->crop_height, 8u);
    EXPECT_EQ(m->child, 4u);
    EXPECT_EQ(m->identity, 77u);
    EXPECT_EQ(m->x, testing::px(100));
}

TEST(MovingText, PaintsItsGlyphsFallsBackToHostTextAndRefusesStaleOrCroppedPackets) {
    MovingFixture f;
    // The packet names its child by slot 4 and identity 77, the values the fixture gave that
    // child. The empty last field is the one that the cropped case below changes.
    packet::MovingText m{9, 4, 77, 48, 9, testing::px(100), testing::px(60), {'A', 'B'}, {}};
    std::expected<void, std::string> out;
    const auto paint = [&](const packet::MovingText& t) {
        f.pass([&](ui::Ui& ui) {
            out = paint_world_queue(f.p, ui, {{DrawIdentity{}, t, 0}}, f.view(ui), QueueMode::Immediate);
        });
    };
    paint(m);  // no team font: host text
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(f.texts(), std::vector<std::string>{"AB"});
    // Font role 9 looks in entry 0. The same packet now goes through glyphs, so only the font
    // decides between the two paths.
    f.p.team_fonts.entries[0] = TeamFontEntry{testing::glyph_font(7)};
    paint(m);
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_TRUE(f.texts().empty());
    packet::MovingText sixteen = m;
    // This fills all sixteen places, so the text has no terminator and has to end at the size of
    // the array.
    sixteen.text.fill(0x81);  // undefined in the code page, and no glyph
    paint(sixteen);
    ASSERT_TRUE(out.has_value()) << out.error();
    ASSERT_EQ(f.texts().size(), 1u);
    // The replacement character takes three bytes in UTF-8, which makes 48 bytes for sixteen.
    EXPECT_EQ(f.texts()[0].size(), 16u * 3u);  // sixteen replacement characters
    packet::MovingText cropped = m;
    cropped.reserved[2] = 1;
    paint(cropped);
    EXPECT_EQ(out.error(), "The moving-text bitmap exceeds its original mode-zero crop profile.");
    packet::MovingText stale = m;
    // The slot still holds a child, but with identity 77. A packet made for another occupant of
    // the slot is refused and does not show its text.
    stale.identity = 78;
    paint(stale);
    EXPECT_EQ(out.error(), "The admitted moving-text bitmap cache has a stale recipient.");
}

TEST(WorldText, TeamFontGlyphsOrHostText) {
    testing::WorldFixture f;
    std::expected<void, std::string> out;
    const auto paint = [&](std::uint8_t role, std::string text, float scale) {
        f.pass([&](ui::Ui& ui) {
            out = paint_world_queue(f.p, ui, {{DrawIdentity{}, packet::WorldText{role, testing::px(10), testing::px(10), text}, 0}},
                                    f.view(ui, scale), QueueMode::Immediate);
        });
        std::vector<std::string> texts;
        for (const auto& s : f.output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>()) texts.push_back(std::string(t->galley->text()));
        return texts;
    };
    // Role 15 looks in entry 6, so role 9, which looks in entry 0, still has no font here. Each
    // fallback below is a success and not an error.
    f.p.team_fonts.entries[6] = TeamFontEntry{testing::glyph_font(7)};
    EXPECT_TRUE(paint(15, "AB", 1.0f).empty());
    EXPECT_EQ(paint(9, "AB", 1.0f), std::vector<std::string>{"AB"});       // role without a font
    EXPECT_EQ(paint(15, "Z", 1.0f), std::vector<std::string>{"Z"});        // the font cannot map it
    EXPECT_EQ(paint(15, "AB", 0.0f), std::vector<std::string>{"AB"});      // no usable scale
    EXPECT_EQ(paint(15, "\xE9", 1.0f), std::vector<std::string>{"\xC3\xA9"});  // é, decoded for the host font
    EXPECT_TRUE(out.has_value());
}

TEST(HealthNotice, TheNumberFollowsTheActorInTheTeamFontOrHostText) {
    testing::WorldFixture f;
    f.team(1);
    f.kelbo(2, 300, 300);
    // The number shown is read from this slot when the notice is painted; the packet carries only
    // the slot and a point.
    f.core.controls.slots[2].health_notice = 30;
    f.ctx.set_accessibility_active(true);
    std::expected<void, std::string> out;
    const auto paint = [&](std::uint64_t slot, double fraction = 1.0) {
        f.pass([&](ui::Ui& ui) {
            FrameWorldView view = f.view(ui);
            view.interpolation = fraction;
            out = paint_world_queue(
                f.p, ui, {{DrawIdentity::actor(2), packet::HealthNotice{slot, testing::px(300), testing::px(258)}, 0}},
                view, QueueMode::Retained);
        });
        std::vector<std::pair<std::string, ui::Rect>> texts;
        for (const auto& s : f.output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>())
                texts.emplace_back(std::string(t->galley->text()), ui::Rect::from_min_size(t->pos, t->galley->size()));
        return texts;
    };
    // No team font: host text centred on the packet's point.
    const auto host = paint(2);
    ASSERT_TRUE(out.has_value()) << out.error();
    ASSERT_EQ(host.size(), 1u);
    EXPECT_EQ(host[0].first, "30");
    EXPECT_NEAR(host[0].second.center().x, 300.0f, 0.5f);
    EXPECT_NEAR(host[0].second.center().y, 258.0f, 0.5f);

    // Between ticks the notice is where the actor is: half way from 290.
    f.p.motion.records.push_back(
        {{transforms::BodyTag::Actor, 2, 0}, {testing::px(300), testing::px(300)}, {testing::px(290), testing::px(300)},
         {testing::px(300), testing::px(300)}});
    // The actor moves from 290 to 300, so half way it is five pixels behind, and the notice moves
    // back with it from 300 to 295.
    const auto between = paint(2, 0.5);
    ASSERT_EQ(between.size(), 1u);
    EXPECT_NEAR(between[0].second.center().x, 295.0f, 0.5f);
    f.p.motion.records.clear();

    // The team's font draws the digits; a font that cannot map them falls
    // back to host text.
    auto font = testing::glyph_font();
    f.p.team_fonts.entries[0] = TeamFontEntry{font};
    // The font is present but maps neither digit, so the whole number falls back to host text.
    EXPECT_EQ(paint(2).size(), 1u);
    // The font object is shared with the entry set above, so mapping the digits now takes effect
    // without setting the entry again.
    font->char_map['3'] = 1;
    font->char_map['0'] = 2;
    EXPECT_TRUE(paint(2).empty());
    ASSERT_TRUE(out.has_value()) << out.error();
    // One rectangle for each digit of 30.
    EXPECT_EQ(f.glyph_rects().size(), 2u);

    // Slot 5 holds no kelbo, and slot 48 gets the same answer. The draw identity still names actor
    // 2, so it is the packet's own slot that is checked.
    paint(5);
    EXPECT_EQ(out.error(), "The admitted health notice has no actor.");
    paint(48);
    EXPECT_EQ(out.error(), "The admitted health notice has no actor.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
