// Original announcements on the 640 × 480 screen and the diagnostic slot.
#include "kx/client/hotseat_match/presentation/announcements.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/ui/accessibility.hpp"

#include "glyph_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Fonts for the selectors 17 and 23 (slots 9 and 15).
std::shared_ptr<resources::MatchUiArt> art(bool initial = true) {
    // With initial false, slot 15 stays empty while slot 9 is filled, which lets a test miss font
    // 23 alone. The heights 12 and 10 differ so that a measured box tells which font it came from.
    auto a = std::make_shared<resources::MatchUiArt>();
    a->clock_fonts[9] = std::shared_ptr<const formats::BitmapFont>(testing::glyph_font(12));
    if (initial) a->clock_fonts[15] = std::shared_ptr<const formats::BitmapFont>(testing::glyph_font(10));
    return a;
}

// What one paint left behind: its result, an accessibility node with a nonempty value and bounds
// if there was one, and the glyph rectangles.
struct Shown {
    std::expected<void, std::string> result;
    std::optional<ui::AccessNode> node;
    std::vector<ui::Rect> glyphs;
};

// Paints one announcement in a fresh fixture, so no state passes between calls. A width of 0
// stands for the surface's own width; a surface with a NaN edge needs an explicit width, because
// converting NaN to an integer is undefined.
Shown show(const OriginalAnnouncement& a, ui::Rect surface, const resources::MatchUiArt* hud,
           std::uint32_t width = 0) {
    testing::WorldFixture f;
    f.ctx.set_accessibility_active(true);
    Shown out;
    f.pass([&](ui::Ui& ui) {
        out.result = paint_original_announcement(
            ui, surface, width ? width : static_cast<std::uint32_t>(surface.width()), a, hud, {0, 0});
    });
    out.glyphs = f.glyph_rects();
    if (f.output.accessibility_update)
        for (const auto& [id, node] : f.output.accessibility_update->nodes)
            if (node.value && !node.value->empty() && node.bounds) out.node = node;
    return out;
}

// The default selector 17 reads font slot 9, which art() always fills.
OriginalAnnouncement queued(std::string text, std::uint8_t selector = 17) {
    OriginalAnnouncement a;
    a.text = std::move(text);
    a.identity_text = "original-queued-announcement";
    a.alternative_label = "Game announcement";
    a.max_width = 480;
    a.selector = selector;
    return a;
}

TEST(Announcement, CentredOnTheOriginalScreenWhateverTheSurface) {
    const auto hud = art();
    // The first surface is lower than 480 and the second starts away from the origin. Centres are
    // 400 and 1100, so the left edges must be 392 and 1092.
    for (const ui::Rect surface : {ui::Rect{{0, 0}, {800, 300}}, ui::Rect{{100, 50}, {2100, 1000}}}) {
        const Shown s = show(queued("AB"), surface, hud.get());
        ASSERT_TRUE(s.result) << s.result.error();
        ASSERT_TRUE(s.node);
        EXPECT_EQ(s.node->value, "AB");
        const double cx = (surface.min.x + surface.max.x) / 2;
        // The box is 7 + 9 = 16 wide and 13 high, its half sizes rounded down.
        EXPECT_DOUBLE_EQ(s.node->bounds->left, cx - 8);
        // Height is measured from the surface's top edge, not from its middle: the tops are 235
        // and 285 for the two surfaces.
        EXPECT_DOUBLE_EQ(s.node->bounds->top, surface.min.y + 240 - 5);
        EXPECT_DOUBLE_EQ(s.node->bounds->bottom, surface.min.y + 240 - 5 + 11);  // font 23 height + 1
    }
    // A negative offset rounds down: −1.5 is −2.
    OriginalAnnouncement moved = queued("AB");
    // The offset is in 1/65536 points: −98304 / 65536 = −1.5, which becomes −2 and puts the top at
    // 233.
    moved.y_offset = -98304;
    const Shown m = show(moved, ui::Rect{{0, 0}, {800, 600}}, hud.get());
    EXPECT_DOUBLE_EQ(m.node->bounds->top, 240 - 2 - 5);
}

TEST(Announcement, LabelsAndRefusals) {
    const auto hud = art();
    const ui::Rect surface{{0, 0}, {640, 480}};
    // The byte 0xE9 is outside ASCII, so the node carries the alternative label instead of the
    // text. An override label, when set, takes the place of that alternative.
    EXPECT_EQ(show(queued("A\xe9"), surface, hud.get()).node->value, "Game announcement");
    OriginalAnnouncement labelled = queued("A\xe9");
    labelled.override_label = "Red : get ready";
    EXPECT_EQ(show(labelled, surface, hud.get()).node->value, "Red : get ready");

    struct Case {
        ui::Rect surface;
        std::uint32_t width;
        std::uint8_t selector;
        bool initial;
        std::string_view error;
    };
    // The width of 5000 is refused although its surface is sound. With slot 15 empty, selector 17
    // still fails even though its own font is there, because font 23 is needed as well.
    const Case cases[] = {
        {ui::Rect{{0, 0}, {640, 0}}, 640, 17, true, kAnnouncementSurfaceText},
        {ui::Rect{{0, 0}, {NAN, 480}}, 640, 17, true, kAnnouncementSurfaceText},
        {surface, 5000, 17, true, kAnnouncementSurfaceText},
        {surface, 640, 17, false, kAnnouncementFont23Text},
        {surface, 640, 12, true, kAnnouncementFontText},
        {surface, 640, 18, true, kAnnouncementFontText},  // no font prepared
        {surface, 640, 3, true, kAnnouncementFontText},
    };
    for (const Case& c : cases) {
        const auto a = art(c.initial);
        const Shown s = show(queued("AB", c.selector), c.surface, a.get(), c.width);
        ASSERT_FALSE(s.result);
        EXPECT_EQ(s.result.error(), c.error);
        EXPECT_TRUE(s.glyphs.empty());
    }
    // Missing art altogether is reported as a missing font 23.
    EXPECT_EQ(show(queued("AB"), surface, nullptr).result.error(), kAnnouncementFont23Text);
}

TEST(AnnouncementDiagnostic, FirstFailureKeptAndCutByCharacters) {
    ui::Context ctx;
    EXPECT_FALSE(read_announcement_diagnostic(ctx));
    // The slot keeps its first message until it is cleared, so a later failure cannot hide the
    // earlier one.
    record_announcement_diagnostic(ctx, "First.");
    record_announcement_diagnostic(ctx, "Second.");
    EXPECT_EQ(read_announcement_diagnostic(ctx), "First.");
    clear_announcement_diagnostic(ctx);
    EXPECT_FALSE(read_announcement_diagnostic(ctx));
    std::string long_text;
    // Each é takes two bytes, making 800 in all. The 640 bytes kept are 320 whole characters, so
    // the cut does not split one.
    for (int i = 0; i < 400; ++i) long_text += "\xc3\xa9";  // é
    record_announcement_diagnostic(ctx, long_text);
    EXPECT_EQ(read_announcement_diagnostic(ctx), long_text.substr(0, 640));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation

#include "kx/client/hotseat_match/engine/core/root_hud.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// The fixed words 3 and 9 are the numbers that appear as "3s" and "+9" in the longest expected
// text. Team 2 makes the count depend on flags[1].
engine::RootCaption composed(std::uint32_t form, std::uint32_t weapon, std::int32_t count, std::uint32_t bounce,
                             std::uint32_t extra_flags) {
    engine::RootCaption r;
    r.tag = 0;
    r.team = 2;
    r.words = {form, 3, extra_flags, 9, weapon, static_cast<std::uint32_t>(count), bounce};
    return r;
}

TEST(QueuedAnnouncement, TextsFromRecordsAndCaptionTemplates) {
    CaptionBlock c;
    c.templates = {"!%s", " x%d", " %d%s", " %s%s", " %s%d"};
    c.texts = {"low", "high", "s", "!", "+"};
    c.weapon_names = {"Grenade", std::string(33, 'W')};
    std::array<bool, 6> flags{true, true, true, true, true, true};
    struct Case {
        engine::RootCaption record;
        std::optional<std::string> text;
    };
    engine::RootCaption stored;
    stored.tag = 0;
    stored.words[0] = engine::RootCaption::kTextKind;
    stored.text[0] = 'H';
    stored.text[1] = 'i';
    engine::RootCaption empty = stored;
    empty.tag = engine::RootCaption::kEmpty;
    engine::RootCaption bound = stored;
    bound.tag = 1;
    bound.team = 7;
    // The longest case joins all five templates: "!Grenade", " x4", " 3s" for form 1, " high!" for
    // bounce 1 and " +9" for the extra flag. Bounce 0 picks "low" and bounce 2 adds no such part;
    // a count of 0 or −1 adds no " x".
    const Case cases[] = {
        {stored, "Hi"},
        {empty, std::nullopt},
        {bound, std::nullopt},
        {composed(0, 0, 0, 2, 0), "Grenade"},  // the leading "!" is dropped
        {composed(1, 0, 4, 1, 1), "Grenade x4 3s high! +9"},
        {composed(0, 0, -1, 0, 0), "Grenade low!"},
        {composed(0, 5, 0, 2, 0), std::nullopt},  // past the weapon names
    };
    for (const Case& k : cases) {
        // Success with an empty optional means there is nothing to show, which is distinct from an
        // error. That is why the checks below dereference twice to reach the text.
        auto t = announcement_text(k.record, &c, flags);
        ASSERT_TRUE(t) << t.error();
        EXPECT_EQ(*t, k.text);
    }
    // A composed record without a caption block yields no text and no error.
    EXPECT_EQ(*announcement_text(composed(0, 0, 0, 2, 0), nullptr, flags), std::nullopt);
    // Weapon 1 exists but its name has 33 bytes, which is an error, unlike an index past the list.
    EXPECT_EQ(announcement_text(composed(0, 1, 0, 2, 0), &c, flags).error(), kWeaponNameBoundText);
    // A team whose flag is clear shows no count.
    flags[1] = false;
    EXPECT_EQ(**announcement_text(composed(0, 0, 4, 2, 0), &c, flags), "Grenade");
    // A template failure ends the composition with its text.
    c.templates[0] = "%d";
    EXPECT_FALSE(announcement_text(composed(0, 0, 0, 2, 0), &c, flags));
    // Composed texts are cut to 80 bytes.
    c.templates[0] = std::string(50, 'a') + "%s";
    c.templates[3] = std::string(30, 'b') + "%s%s";
    auto cut = announcement_text(composed(0, 0, 0, 0, 0), &c, flags);
    ASSERT_TRUE(cut) << cut.error();
    // 50 bytes of "a" and 7 of "Grenade" leave 80 − 57 = 23 for the "b" run, so "low!" is lost
    // entirely.
    EXPECT_EQ(**cut, std::string(50, 'a') + "Grenade" + std::string(23, 'b'));
}

TEST(PreActionBanner, TextFontAndLabel) {
    // The time is in thousandths and rounds up: 2001 gives 3, while exactly 2000 gives 2.
    EXPECT_EQ(*banner_text("Red", 2001, "sec"), "Red : 3 sec");
    EXPECT_EQ(*banner_text("Red", 2000, "sec"), "Red : 2 sec");
    // "Red : 1 " takes 8 bytes, so a unit of 505 makes 513 and is refused, while 504 makes 512 and
    // still fits.
    EXPECT_EQ(banner_text("Red", 1, std::string(505, 's')).error(), kBannerBoundText);  // 513 bytes
    EXPECT_TRUE(banner_text("Red", 1, std::string(504, 's')));
    // Team 3 alternates between role 23 and its own role 19, changing at 25 and back at 50. With
    // the last argument true, 25 gives 23 as well.
    EXPECT_EQ(banner_font_role(3, 0, false), 23);
    EXPECT_EQ(banner_font_role(3, 25, false), 19);
    EXPECT_EQ(banner_font_role(3, 49, false), 19);
    EXPECT_EQ(banner_font_role(3, 50, false), 23);
    EXPECT_EQ(banner_font_role(3, 25, true), 23);
    EXPECT_EQ(banner_label("Red : 3 sec"), "Red : get ready");
    EXPECT_EQ(banner_label("Ro\xe9 : 3 sec"), "Pre-action countdown");
    // The setter takes no context, so the value is put back to false for tests that run later in
    // the same process.
    set_reduce_flashing_setting(true);
    EXPECT_TRUE(reduce_flashing_setting());
    set_reduce_flashing_setting(false);
}

TEST(QueuedAnnouncement, AnEngineAnnouncementBecomesItsWidgetThroughTheQueue) {
    testing::WorldFixture f;
    f.p.hud_art = art();
    f.ctx.set_accessibility_active(true);
    engine::RootHud& hud = f.core.state.root_hud;
    engine::queue_text_announcement(hud, "AB", 17);
    hud.display_state = 2;
    // 65536 is a slide of 1.0, the fully slid-in position that the expected top relies on.
    f.core.state.controller.caption.slide = 65536;
    auto paint = [&] {
        std::expected<void, std::string> out;
        f.pass([&](ui::Ui& ui) {
            // Since the first message is kept, each frame has to clear the slot, or an old failure
            // would be read as this frame's.
            clear_announcement_diagnostic(ui.ctx());
            auto queue = environment::queue::root_health_rows(f.core, {});
            // A failed assertion here returns from this inner lambda only, and out would then
            // still read as a success.
            ASSERT_TRUE(queue);
            FrameWorldView view = f.view(ui);
            view.viewport = ui::Rect{{0, 0}, {640, 480}};
            out = paint_world_queue(f.p, ui, std::move(*queue), view, QueueMode::Immediate);
        });
        return out;
    };
    ASSERT_TRUE(paint());
    bool found = false;
    for (const auto& [id, node] : f.output.accessibility_update->nodes)
        if (node.value == "AB" && node.bounds) {
            found = true;
            EXPECT_DOUBLE_EQ(node.bounds->top, 240 - 224 - 5);  // slid fully in: 24 - 248 points
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(read_announcement_diagnostic(f.ctx));

    // A refused role goes to the diagnostic and the frame goes on.
    hud.captions[hud.read_index].style = 16;
    ASSERT_TRUE(paint());
    EXPECT_EQ(read_announcement_diagnostic(f.ctx), kAnnouncementSelectorText);
    // While the display word is 0 nothing is painted.
    hud.display_state = 0;
    // The valid style is put back so that the missing glyphs can be due to the display word alone.
    hud.captions[hud.read_index].style = 17;
    ASSERT_TRUE(paint());
    EXPECT_TRUE(f.glyph_rects().empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
