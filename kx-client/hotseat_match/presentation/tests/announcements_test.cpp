// Original announcements on the 640 × 480 screen and the diagnostic slot.
#include "kx/client/hotseat_match/presentation/announcements.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/ui/accessibility.hpp"

#include "glyph_fixture.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Fonts for the selectors 17 and 23 (slots 9 and 15).
std::shared_ptr<resources::MatchUiArt> art(bool initial = true) {
    auto a = std::make_shared<resources::MatchUiArt>();
    a->clock_fonts[9] = std::shared_ptr<const formats::BitmapFont>(testing::glyph_font(12));
    if (initial) a->clock_fonts[15] = std::shared_ptr<const formats::BitmapFont>(testing::glyph_font(10));
    return a;
}

struct Shown {
    std::expected<void, std::string> result;
    std::optional<ui::AccessNode> node;
    std::vector<ui::Rect> glyphs;
};

Shown show(const OriginalAnnouncement& a, ui::Rect surface, const resources::MatchUiArt* hud,
           std::uint32_t width = 0) {
    testing::WorldFixture f;
    f.ctx.set_accessibility_active(true);
    Shown out;
    f.pass([&](ui::Ui& ui) {
        out.result = paint_original_announcement(
            ui, surface, width ? width : static_cast<std::uint32_t>(surface.width()), a, hud, {0, 0});
    });
    out.glyphs = f.rects_of("original-font-glyph");
    if (f.output.accessibility_update)
        for (const auto& [id, node] : f.output.accessibility_update->nodes)
            if (node.value && !node.value->empty() && node.bounds) out.node = node;
    return out;
}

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
    for (const ui::Rect surface : {ui::Rect{{0, 0}, {800, 300}}, ui::Rect{{100, 50}, {2100, 1000}}}) {
        const Shown s = show(queued("AB"), surface, hud.get());
        ASSERT_TRUE(s.result) << s.result.error();
        ASSERT_TRUE(s.node);
        EXPECT_EQ(s.node->value, "AB");
        const double cx = (surface.min.x + surface.max.x) / 2;
        // The box is 7 + 9 = 16 wide and 13 high, its half sizes rounded down.
        EXPECT_DOUBLE_EQ(s.node->bounds->left, cx - 8);
        EXPECT_DOUBLE_EQ(s.node->bounds->top, surface.min.y + 240 - 5);
        EXPECT_DOUBLE_EQ(s.node->bounds->bottom, surface.min.y + 240 - 5 + 11);  // font 23 height + 1
    }
    // A negative offset rounds down: −1.5 is −2.
    OriginalAnnouncement moved = queued("AB");
    moved.y_offset = -98304;
    const Shown m = show(moved, ui::Rect{{0, 0}, {800, 600}}, hud.get());
    EXPECT_DOUBLE_EQ(m.node->bounds->top, 240 - 2 - 5);
}

TEST(Announcement, LabelsAndRefusals) {
    const auto hud = art();
    const ui::Rect surface{{0, 0}, {640, 480}};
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
    EXPECT_EQ(show(queued("AB"), surface, nullptr).result.error(), kAnnouncementFont23Text);
}

TEST(AnnouncementDiagnostic, FirstFailureKeptAndCutByCharacters) {
    ui::Context ctx;
    EXPECT_FALSE(read_announcement_diagnostic(ctx));
    record_announcement_diagnostic(ctx, "First.");
    record_announcement_diagnostic(ctx, "Second.");
    EXPECT_EQ(read_announcement_diagnostic(ctx), "First.");
    clear_announcement_diagnostic(ctx);
    EXPECT_FALSE(read_announcement_diagnostic(ctx));
    std::string long_text;
    for (int i = 0; i < 400; ++i) long_text += "\xc3\xa9";  // é
    record_announcement_diagnostic(ctx, long_text);
    EXPECT_EQ(read_announcement_diagnostic(ctx), long_text.substr(0, 640));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
