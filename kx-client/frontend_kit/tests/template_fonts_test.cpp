// Template fonts through each window's cache (first in, first out), the
// request each template asks for, the fallback diagnostic; anchored text;
// the remembered focus; the indexed button; and the shared-bytes reader.
#include "kx/client/frontend_kit/template_fonts.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using frontend_menu::DialogFont;
using menu::testing::page_region;

// Stands in for the font lookup and records every request before it answers or fails, so the
// number of requests is the number of cache misses. The resolver it hands out keeps a pointer to
// this object and must not outlive it.
struct Counting {
    std::vector<ui::FrontendFontRequest> requests;
    bool fail = false;
    FaceResolver resolver() {
        return [this](const ui::FrontendFontRequest& r) -> FaceResolution {
            requests.push_back(r);
            if (fail) return std::unexpected(ui::FontResolutionError(ui::FontResolutionError::Kind::InvalidName));
            // The request counts in half points, so 16 gives a font of size 8. The note contains
            // the face name, which lets a test tell whose diagnostic it reads.
            return ui::FrontendFont{ui::FontId::proportional(r.size_half_points / 2.0f), r.face_name,
                                    "note " + r.face_name, false};
        };
    }
};

// Weight, italic and charset are left absent, not zero; the cache treats the two differently.
DialogFont font(std::uint16_t points, std::string face = "MS Sans Serif") {
    return {std::move(face), points, {}, {}, {}};
}

// Applies a template font in one frame and returns the font that the region's style ended up with.
// The cache lives in the harness's context, so repeated calls on one harness share it and another
// harness starts empty.
std::optional<ui::FontId> apply(ui::testing::FrameHarness& h, const std::optional<DialogFont>& f, Counting& counting) {
    std::optional<ui::FontId> styled;
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        original_template_fonts(ui, f, counting.resolver());
        styled = ui.style().override_font;
    });
    return styled;
}

TEST(TemplateFonts, EachWindowResolvesOnceAndEvictsTheOldestFirst) {
    Counting counting;
    ui::testing::FrameHarness window, other;
    EXPECT_EQ(apply(window, font(8), counting), ui::FontId::proportional(8));
    apply(window, font(8), counting);
    EXPECT_EQ(counting.requests.size(), 1u);
    apply(other, font(8), counting);  // a cache of its own
    EXPECT_EQ(counting.requests.size(), 2u);

    // Seventeen fonts: the first is gone, and a hit does not refresh an entry.
    for (std::uint16_t p = 9; p <= 24; ++p) apply(window, font(p), counting);
    apply(window, font(9), counting);
    // Sizes 9 to 24 add 16 misses to the 2 before them, and the second use of 9 is a hit, so the
    // count stops at 18. Size 24 was the seventeenth font and pushed out 8.
    EXPECT_EQ(counting.requests.size(), 18u);
    apply(window, font(8), counting);  // evicted: resolved again, evicting 9
    EXPECT_EQ(counting.requests.size(), 19u);
    apply(window, font(9), counting);
    // Bringing 8 back pushed out 9 although 9 had just been used, so 9 is a miss too and pushes
    // out 10 in turn.
    EXPECT_EQ(counting.requests.size(), 20u);
    std::optional<TemplateFontCache> cache;
    window.ctx.with_typed_values(
        [&](ui::TypedValues& v) { cache = v.get_value<TemplateFontCache>(template_font_cache_key()); });
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->size(), 16u);
    // The 16 entries are now 11 to 24, then 8, then 9: oldest at the front, newest at the back.
    EXPECT_EQ(cache->front().key.size_in_points, 11);
    EXPECT_EQ(cache->back().key.size_in_points, 9);

    // Absent and present-but-zero weights are different keys.
    DialogFont zero = font(8);
    // Size 8 without a weight is still cached at this point, so the extra request can only come
    // from the weight being present.
    zero.weight = 0;
    apply(window, zero, counting);
    EXPECT_EQ(counting.requests.size(), 21u);
}

TEST(TemplateFonts, TheRequestOfATemplate) {
    struct Case {
        std::optional<std::uint16_t> weight;
        std::optional<std::uint8_t> italic;
        std::optional<std::uint8_t> charset;
        bool bold, is_italic;
        std::uint8_t request_charset;
    };
    // Bold starts at a weight of 600, so 599 is not bold, and an absent weight is not bold either.
    // Italic must be present and nonzero, and an absent charset is sent as 0.
    for (const Case& c : {Case{600, {}, {}, true, false, 0}, Case{599, {}, 1, false, false, 0},
                          Case{{}, 1, 238, false, true, 238}, Case{700, 0, 0, true, false, 0}}) {
        DialogFont f{"Arial", 8, c.weight, c.italic, c.charset};
        const ui::FrontendFontRequest r = template_font_request(f);
        EXPECT_EQ(r.face_name, "Arial");
        // The template's size is in whole points and is doubled for the request: 8 becomes 16.
        EXPECT_EQ(r.size_half_points, 16);
        EXPECT_EQ(r.bold, c.bold);
        EXPECT_EQ(r.italic, c.is_italic);
        EXPECT_EQ(r.charset, c.request_charset);
    }
}

TEST(TemplateFonts, TheDiagnosticFollowsTheLastAppliedFont) {
    Counting counting;
    ui::testing::FrameHarness h;
    apply(h, font(8, "Tahoma"), counting);
    EXPECT_EQ(template_font_diagnostic(h.ctx), "note Tahoma");
    counting.fail = true;
    // A failed lookup still leaves a usable font. The fallback has a fixed size of 12, whatever
    // the template asked for; here it asked for 10.
    EXPECT_EQ(apply(h, font(10), counting), ui::FontId::proportional(12));
    const auto note = template_font_diagnostic(h.ctx);
    ASSERT_TRUE(note);
    EXPECT_TRUE(
        note->starts_with("Frontend MS Sans Serif 8 uses the modern frontend fallback at height 12; original "
                          "control metrics remain unverified. Resolver error: "));
    // The resolver's error is appended to the fixed text, and the bound covers the whole note
    // including that error.
    EXPECT_LE(note->size(), 512u);
    // No template font: the "System" face and its own diagnostic.
    EXPECT_EQ(apply(h, std::nullopt, counting), frontend_ui::system_face_font().font);
    // The resolver is still set to fail here, but without a template font the result is the system
    // face and its note, not the fallback.
    EXPECT_EQ(template_font_diagnostic(h.ctx), frontend_ui::system_face_font().note);
}

TEST(AnchoredText, TheAnchorSitsAtTheAlignedFraction) {
    // The rig's fonts are 0.6 × size wide per character and size high:
    // "ABCDE" at 12 is 36 × 12.
    ui::testing::FrameHarness h;
    ui::Rect right, centre, left;
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        const ui::FontId f = ui::FontId::proportional(12);
        right = paint_text_no_wrap(ui.painter(), {100, 50}, {2, true}, "ABCDE", f, ui::Color32::kBlack);
        centre = paint_text_no_wrap(ui.painter(), {100, 50}, {1, false}, "ABCDE", f, ui::Color32::kBlack);
        left = paint_text_no_wrap(ui.painter(), {100, 50}, {0, false}, "ABCDE", f, ui::Color32::kBlack);
    });
    // The first number aligns across and the flag centres vertically. Right aligned, the text
    // starts at 100 - 36 = 64; centred on y = 50 it runs from 50 - 6 = 44 to 56.
    EXPECT_EQ(right, (ui::Rect{{64, 44}, {100, 56}}));
    // Centred across, half the width lies left of the anchor: 100 - 18 = 82. Without the flag the
    // anchor is the top edge, so the text runs from 50 to 62.
    EXPECT_EQ(centre, (ui::Rect{{82, 50}, {118, 62}}));
    EXPECT_EQ(left, (ui::Rect{{100, 50}, {136, 62}}));
}

TEST(RememberedFocus, DefaultButtonRules) {
    ui::testing::FrameHarness h;
    const ui::Id other = ui::Id::make("other");
    const ui::Id defaults = ui::Id::make("default");
    // Lays out an ordinary control and the default button, each with its own enabled state. The
    // focus is restored last, after both have been seen in this frame, and only the default's
    // response is passed in.
    const auto frame = [&](bool other_enabled, bool default_enabled, bool popup) {
        h.run({}, [&](const ui::Context& ctx, int) {
            if (popup) ui::Popup::open(ctx, other);
            ui::Ui ui = page_region(ctx);
            ui.set_enabled(other_enabled);
            ui.interact({{0, 0}, {20, 20}}, other, ui::Sense::clickable());
            ui.set_enabled(default_enabled);
            const ui::Response d = ui.interact({{0, 30}, {20, 50}}, defaults, ui::Sense::clickable());
            restore_remembered_focus(ui, d);
        });
    };
    frame(true, true, true);  // a pop-up open: nothing, though nothing has focus
    EXPECT_FALSE(h.ctx.focused());
    ui::Popup::close_all(h.ctx);  // which hands the focus back to its anchor
    h.ctx.set_focus(std::nullopt);
    // With the pop-up closed and nothing focused, only the disabled state still keeps the default
    // from taking the focus.
    frame(true, false, false);  // a disabled default never takes it
    EXPECT_FALSE(h.ctx.focused());
    frame(true, true, false);  // nothing focused: the default
    EXPECT_EQ(h.ctx.focused(), defaults);
    h.ctx.set_focus(other);
    frame(true, true, false);  // an enabled control on the page keeps it
    EXPECT_EQ(h.ctx.focused(), other);
    frame(false, true, false);  // a disabled one loses it to the default
    frame(false, true, false);
    // The focus is read after two frames with the control disabled, not straight after the first.
    EXPECT_EQ(h.ctx.focused(), defaults);
}

TEST(IndexedPushButton, IdentityFromKeyAndIndexInTheSystemFace) {
    ui::testing::FrameHarness h;
    ui::Response a, b, again;
    const auto out = h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        // The key is shared by both buttons, so the index alone has to keep their ids apart.
        a = indexed_push_button(ui, {{0, 0}, {60, 20}}, "original-cd-select", 1001, "1", true);
        b = indexed_push_button(ui, {{0, 30}, {60, 50}}, "original-cd-select", 1002, "2", false);
    });
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(b.interactive);
    EXPECT_EQ(menu::testing::texts_of(out).at(0).size, frontend_ui::system_face_font().font.size);
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        again = indexed_push_button(ui, {{100, 100}, {160, 120}}, "original-cd-select", 1001, "1", true);
    });
    // The second frame draws the button at another place and without its neighbour, yet the id is
    // the same: neither position nor layout order enters into it.
    EXPECT_EQ(again.id, a.id);
}

TEST(ShareBytes, TheByteBounds) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3, 4});
    // A declared length must be from 1 up to and including the limit; these are the two values
    // just outside that range.
    for (std::uint64_t bad : {std::uint64_t{0}, kSharedBytesLimit + 1}) {
        auto refused = share_bytes(bytes, bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(platform::audio_error_text(refused.error()),
                  "Audio source exceeds the supported byte limit or is empty.");
    }
    EXPECT_EQ(bytes.use_count(), 1);  // the refused readers kept nothing
    // The limit itself is accepted although the data is only four bytes long, so the declared
    // length is not checked against the data when the reader is made.
    auto largest = share_bytes(bytes, kSharedBytesLimit);
    ASSERT_TRUE(largest);
    // Declares three of the four bytes, so the reader has to end before the data does.
    auto reader = share_bytes(bytes, 3);
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader)->length(), 3u);
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ((*reader)->read(buffer), 3u);  // within the declared length
    // The end of the data is a successful read of zero bytes, not an error.
    EXPECT_EQ((*reader)->read(buffer), 0u);
    EXPECT_EQ((*reader)->seek(assets::SeekFrom::start(1)), 1u);
    EXPECT_FALSE((*reader)->seek(assets::SeekFrom::start(4)));
    // The refused seek to 4, past the declared length of 3, left the position at 1. Bytes 2 and 3
    // are therefore still to come, and 2 lands first in the buffer.
    EXPECT_EQ((*reader)->read(buffer), 2u);
    EXPECT_EQ(buffer[0], 2);
}

}  // namespace
}  // namespace kx::client::frontend
