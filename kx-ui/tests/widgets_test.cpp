/*
 * Checks the size, painting, input and accessibility data of the button family, labels, images and
 * the bevel, and when a button's laid-out text is kept between frames. Most tests draw a small
 * page through the frame harness, then pick shapes of one kind from the output; the index of a
 * shape is its paint order. Responses are written to variables outside the draw function, so after
 * a run they describe the latest frame. Tests that depend on earlier frames draw the page under
 * the same id again, so that each widget keeps its identity.
 */
#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/paint/fixed_fonts.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/image.hpp"
#include "kx/ui/widgets/label.hpp"

#include "context/state.hpp"
#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;
using testing::shapes_of;

// A laid-out text of an exact size, so widget sizes do not depend on a font.
std::shared_ptr<const Galley> galley(float w, float h, float ink_left = 0.0f, std::string text = "text") {
    auto g = std::make_shared<Galley>();
    g->rect = Rect{{0, 0}, {w, h}};
    // A negative ink_left makes the glyphs stick out to the left of the layout rectangle, as an
    // overhanging letter does.
    g->ink_rect = Rect{{ink_left, 0}, {w, h}};
    // The huge wrap width means a single row. The job is needed because widgets read the text back
    // from it for their accessibility data.
    g->job = std::make_shared<const LayoutJob>(LayoutJob::simple(std::move(text), FontId{}, Color32::kWhite, 1e9f));
    return g;
}

// The fixed id makes automatic widget ids repeat from frame to frame, and also between two regions
// made from one context.
Ui region(const Context& ctx, bool disabled = false) {
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {640, 480}};
    o.disabled = disabled;
    return Ui::create(ctx, Id::make("page"), o);
}

TEST(ButtonSize, PlainSmallAndMinimum) {
    const Context ctx;
    Ui ui = region(ctx);
    // Padding is 6 points left and right and 4 above and below: 40 + 12 = 52 and 14 + 8 = 22. The
    // small button below keeps only 3 and 1, giving 46x16.
    EXPECT_EQ(Button(WidgetText::from_galley(galley(40, 14))).ui(ui).rect.size(), (Vec2{52, 22}));
    Button small(WidgetText::from_galley(galley(40, 14)));
    small.small = true;
    EXPECT_EQ(std::move(small).ui(ui).rect.size(), (Vec2{46, 16}));
    Button big(WidgetText::from_galley(galley(40, 14)));
    big.min_size = {100, 30};
    const Response r = std::move(big).ui(ui);
    EXPECT_EQ(r.rect.size(), (Vec2{100, 30}));
    bool checked = false;
    // The checkbox adds 18 points to the width of its text and 4 to the height.
    EXPECT_EQ(Checkbox(checked, WidgetText::from_galley(galley(30, 14))).ui(ui).rect.size(), (Vec2{48, 18}));
}

TEST(ButtonSize, TextStartsAtLeftPadding) {
    FrameHarness h;
    Rect rect;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        Button b(WidgetText::from_galley(galley(40, 14)));
        b.min_size = {100, 30};
        rect = std::move(b).ui(ui).rect;
    });
    const auto texts = shapes_of<Shape::Text>(out);
    ASSERT_EQ(texts.size(), 1u);
    // The spare width stays on the right and the text is not centred across, but it is centred
    // vertically. Half of its height is 7, so in a button 30 high it starts 15 - 7 = 8 below the
    // top.
    EXPECT_EQ(texts[0]->pos, (Pos2{rect.min.x + 6, rect.center().y - 7}));
}

TEST(ButtonSize, LongWordBreaksInsideItself) {
    const Context ctx;
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {60, 480}};
    Ui ui = Ui::create(ctx, Id::make("narrow"), o);
    // 20 characters of 8.4 points at the 14-point button font, in a 48-point budget.
    const Response r = Button(WidgetText("abcdefghijklmnopqrst")).ui(ui);
    // The whole word needs 20 * 8.4 = 168 points. At most five characters, 42 points, fit in a row
    // of 48, so the word has to be split although it has no space to break at. A single row would
    // be 22 high.
    EXPECT_LE(r.rect.width(), 60.0f);
    EXPECT_GT(r.rect.height(), 22.0f);
}

TEST(Button, ExplicitIdStillAdvancesAutoCount) {
    const Context ctx;
    // Both regions have the same id, so their automatic ids match as long as their counts do. The
    // button named by hand in one and the automatic one in the other must advance the count
    // equally, or the labels drawn after them would differ. Otherwise naming one widget would
    // change the identity of all that follow it.
    Ui a = region(ctx);
    Ui b = region(ctx);
    Button named(WidgetText("x"));
    named.id = Id::make("named");
    EXPECT_EQ(std::move(named).ui(a).id, Id::make("named"));
    Button(WidgetText("x")).ui(b);
    EXPECT_EQ(Label(WidgetText("y")).ui(a).id, Label(WidgetText("y")).ui(b).id);
}

TEST(Button, SelectedPaintsSelectionFillAndTextColour) {
    FrameHarness h;
    const FrameOutput out = h.run({testing::move_to({5, 5})}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        Button b(WidgetText::from_galley(galley(40, 14)));
        b.selected = true;
        b.toggle = true;
        std::move(b).ui(ui);
    });
    const auto rects = shapes_of<Shape::Rect>(out);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->fill, Color32::from_rgb(0, 70, 130));
    EXPECT_EQ(shapes_of<Shape::Text>(out)[0]->color, Color32::from_rgb(255, 255, 255));
}

TEST(Button, FocusedByTabPaintsRingWithHoveredVisuals) {
    FrameHarness h;
    auto style = std::make_shared<Style>();
    // Colours found nowhere else in the test, so the fill and the ring can be traced to these two
    // style entries.
    style->hovered.bg_fill = Color32::from_rgb(1, 2, 3);
    style->selection_stroke = {1.0f, Color32::from_rgb(9, 9, 9)};
    h.ctx.set_style(style);
    auto draw = [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        Button(WidgetText("ok")).ui(ui);
    };
    // This frame makes the button known, so that Tab in the next one has something to focus. No
    // pointer event is ever sent: the hovered look comes from the focus alone.
    h.run({}, draw);
    const FrameOutput out = h.run({Event::key(Key::Tab, true)}, draw);
    const auto rects = shapes_of<Shape::Rect>(out);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0]->fill, Color32::from_rgb(1, 2, 3));
    // The ring is painted after the face and lies 1 point inside it on every side. It has no fill,
    // or it would cover the face.
    EXPECT_EQ(rects[1]->rect, (Rect{rects[0]->rect.min + Vec2{1, 1}, rects[0]->rect.max - Vec2{1, 1}}));
    EXPECT_EQ(rects[1]->stroke, style->selection_stroke);
    EXPECT_TRUE(rects[1]->fill.is_transparent());
}

TEST(Button, ClickByPointerAndByEnterRegistersClickedEvent) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    auto draw = [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        r = Button(WidgetText("Go")).ui(ui);
    };
    h.run({testing::move_to({5, 5})}, draw);
    // A press and a release within the same frame still count as a click; the frame before only
    // brings the pointer over the button.
    FrameOutput out = h.run({testing::press({5, 5}), testing::release({5, 5})}, draw);
    EXPECT_TRUE(r.clicked);
    // The press also gave it focus.
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0].kind, OutputEvent::Kind::Clicked);
    EXPECT_EQ(out.events[0].info.label, "Go");
    EXPECT_EQ(out.events[1].kind, OutputEvent::Kind::FocusGained);
    const AccessNode* node = out.accessibility_update->find(r.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, Role::Button);
    EXPECT_EQ(node->label, "Go");
    EXPECT_FALSE(node->toggled);
    // No pointer event comes with the key, so this click can only be due to the focus.
    out = h.run({Event::key(Key::Enter, true)}, draw);  // focused by the press
    EXPECT_TRUE(r.clicked);
}

TEST(Checkbox, ClickFlipsValueShowsMarkAndReportsChanged) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    // The checkbox works on this variable itself, so the value survives from frame to frame here
    // and not in the widget.
    bool checked = false;
    Response r;
    auto draw = [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        r = Checkbox(checked, WidgetText("Sound")).ui(ui);
    };
    FrameOutput out = h.run({testing::move_to({5, 5})}, draw);
    EXPECT_TRUE(shapes_of<Shape::LineSegment>(out).size() == 8u);  // the bevel only
    out = h.run({testing::press({5, 5}), testing::release({5, 5})}, draw);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(r.changed);
    const auto lines = shapes_of<Shape::LineSegment>(out);
    // The mark is already painted in the frame of the click, so the value is flipped before
    // painting. Its strokes follow the eight lines of the bevel, at indices 8 and 9.
    ASSERT_EQ(lines.size(), 10u);  // the bevel and the two strokes of the mark
    EXPECT_EQ(lines[8]->stroke, (Stroke{2.0f, Color32::kBlack}));
    const AccessNode* node = out.accessibility_update->find(r.id);
    EXPECT_EQ(node->role, Role::CheckBox);
    EXPECT_EQ(node->toggled, true);
    std::vector<OutputEvent> clicks;
    // The press also moves the focus, which adds an event of its own, so only clicks are
    // collected. The click has to report the new value, not the one before it.
    for (const auto& e : out.events) {
        if (e.kind == OutputEvent::Kind::Clicked) clicks.push_back(e);
    }
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].info.widget_type, WidgetType::Checkbox);
    EXPECT_EQ(clicks[0].info.selected, true);
    // No click: nothing changes and the mark stays.
    out = h.run({}, draw);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(shapes_of<Shape::LineSegment>(out).size(), 10u);
}

TEST(Checkbox, DisabledShowsGreyFaceAndCannotBeClicked) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    bool checked = true;
    Response r;
    auto draw = [&](const Context& ctx, int) {
        // The whole region is disabled, not the checkbox itself; the widget takes the state over
        // from its region.
        Ui ui = region(ctx, true);
        r = Checkbox(checked, WidgetText("Sound")).ui(ui);
    };
    h.run({testing::move_to({5, 5})}, draw);
    const FrameOutput out = h.run({testing::press({5, 5}), testing::release({5, 5})}, draw);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(r.interactive);
    EXPECT_FALSE(r.clicked);
    EXPECT_EQ(shapes_of<Shape::Rect>(out)[0]->fill, Color32::from_rgb(245, 245, 245));
    const auto lines = shapes_of<Shape::LineSegment>(out);
    // The mark of a checked box is still drawn when disabled, only in grey, so the value stays
    // readable.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8]->stroke.color, Color32::from_rgb(166, 166, 166));
    EXPECT_TRUE(out.accessibility_update->find(r.id)->disabled);
}

TEST(RadioButton, ClickReportsButChangesNothing) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    auto draw = [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        // The value is passed as a plain constant, so the button has nothing to flip. Choosing the
        // new option after a click is up to the caller, and changed stays false.
        r = RadioButton(false, WidgetText("One")).ui(ui);
    };
    h.run({testing::move_to({5, 5})}, draw);
    const FrameOutput out = h.run({testing::press({5, 5}), testing::release({5, 5})}, draw);
    EXPECT_TRUE(r.clicked);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(shapes_of<Shape::Circle>(out).size(), 3u);  // face and two rings, no dot
    const AccessNode* node = out.accessibility_update->find(r.id);
    EXPECT_EQ(node->role, Role::RadioButton);
    EXPECT_EQ(node->toggled, false);
    const FrameOutput on = h.run({}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        RadioButton(true, WidgetText("One")).ui(ui);
    });
    const auto circles = shapes_of<Shape::Circle>(on);
    // The dot is the fourth circle, painted on top of the face and the two rings.
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_EQ(circles[3]->radius, 2.0f);
    EXPECT_EQ(circles[3]->fill, Color32::kBlack);
}

TEST(Button, ArrowIndicatorPointsDownWhenOpenAndRightWhenClosed) {
    FrameHarness h;
    std::vector<Rect> rects;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        for (bool open : {true, false}) {
            Button b(WidgetText::from_galley(galley(40, 14)));
            b.indicator = Indicator::Arrow;
            b.indicator_state = open;
            rects.push_back(std::move(b).ui(ui).rect);
        }
    });
    // Padding (6, 4), icon 14 + gap 4: 40 + 18 + 12 wide, 14 + 8 high.
    EXPECT_EQ(rects[0].size(), (Vec2{70, 22}));
    const auto paths = shapes_of<Shape::Path>(out);
    ASSERT_EQ(paths.size(), 2u);
    // The icon's square: its left edge is the padding of 6, its right edge 6 + 14 = 20, and it is
    // centred vertically on the button. The first button is 22 high, so the square runs from y 4
    // to 18 and the open arrow has its corners at (8, 8), (18, 8) and (13, 15).
    const float l = 6, t = rects[0].center().y - 7, r = 20, b = t + 14;
    EXPECT_EQ(paths[0]->points, (std::vector<Pos2>{{l + 2, t + 4}, {r - 2, t + 4}, {(l + r) / 2, b - 3}}));
    EXPECT_TRUE(paths[0]->closed);
    EXPECT_EQ(paths[0]->fill, Color32::kWhite);
    // The second button starts at 22 + 4 = 26, so its square runs from 30 to 44 and the tip of the
    // closed arrow is at (17, 37).
    const float t2 = rects[1].center().y - 7, b2 = t2 + 14;
    EXPECT_EQ(paths[1]->points, (std::vector<Pos2>{{l + 4, t2 + 2}, {r - 3, (t2 + b2) / 2}, {l + 4, b2 - 2}}));
}

TEST(Button, KeepsItsLabelAcrossFramesUntilTextColourWidthOrFontsChange) {
    // The fixed fonts lay out a fresh galley on every request, so the same
    // galley again means the label was kept.
    FrameHarness h;
    struct Frame {
        const char* text;
        std::optional<Color32> colour;
        float width;
        bool new_fonts;
        bool kept;  // the previous frame's galley again
    };
    // Each row differs from the one before in at most one thing, so a new galley can have only one
    // cause. A narrower region forces a new layout even though the text would fit in both widths.
    const Frame frames[] = {
        {"Play", {}, 640, false, false},
        {"Play", {}, 640, false, true},
        {"Stop", {}, 640, false, false},
        {"Stop", Color32::kBlack, 640, false, false},
        {"Stop", Color32::kBlack, 640, false, true},
        {"Stop", Color32::kBlack, 300, false, false},
        {"Stop", Color32::kBlack, 300, true, false},
        {"Stop", Color32::kBlack, 300, false, true},
    };
    // Holding the last galley keeps its memory from being reused, so equal pointers really mean
    // the same object and not a new one at an old address.
    std::shared_ptr<const Galley> previous;
    float advance = 0.6f;  // the fixed fonts' default
    for (const Frame& f : frames) {
        if (f.new_fonts) advance = 0.5f;
        if (f.new_fonts) h.ctx.set_fonts(std::make_shared<const FixedFonts>(FixedFonts::Metrics{0.5f, 0.8f, 1.0f}));
        const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
            UiOptions o;
            o.max_rect = Rect{{0, 0}, {f.width, 480}};
            Ui ui = Ui::create(ctx, Id::make("page"), o);
            WidgetText text(f.text);
            text.colour = f.colour;
            Button(std::move(text)).ui(ui);
        });
        const auto texts = shapes_of<Shape::Text>(out);
        ASSERT_EQ(texts.size(), 1u) << f.text;
        const std::shared_ptr<const Galley>& g = texts[0]->galley;
        EXPECT_EQ(g->text(), f.text);
        EXPECT_EQ(g == previous, f.kept) << f.text << " " << f.width;
        // Both words have four letters: 0.6 * 14 * 4 = 33.6 points at first, and 0.5 * 14 * 4 = 28
        // once the fonts are replaced. A label kept wrongly across that change would still show
        // the old width.
        EXPECT_FLOAT_EQ(g->size().x, advance * 14.0f * 4) << f.text;
        if (f.colour) {
            // The colour is stored in the layout job itself, which is why another colour needs a
            // new galley.
            EXPECT_EQ(g->job->sections.at(0).format.color, *f.colour);
        }
        previous = g;
    }
}

// A kept label is used again only for the very same text: texts of 1 to 20
// bytes, changed in their first, middle or last byte (or not at all), each
// show their own text.
TEST(Button, KeptLabelHoldsOnlyForTheSameTextOfAnyLength) {
    FrameHarness h;
    std::shared_ptr<const Galley> previous;
    for (std::size_t length = 1; length <= 20; ++length) {
        const std::string base(length, 'a');
        // The last position lies past the end and stands for no change. For very short texts some
        // positions coincide: length 1 tries byte 0 three times, which does no harm.
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1, length}) {
            std::string text = base;
            if (at < length) text[at] = 'b';
            // The base text is shown before each variant, so the kept label always faces a text of
            // the same length that differs in one byte at most.
            for (const bool changed : {false, true}) {
                const std::string& shown = changed ? text : base;
                const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
                    Ui ui = Ui::create(ctx, Id::make("page"));
                    Button(WidgetText(shown)).ui(ui);
                });
                const auto texts = shapes_of<Shape::Text>(out);
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0]->galley->text(), shown) << length << " " << at;
                // The unchanged text (at == length) keeps the galley it showed.
                if (changed && at == length) {
                    EXPECT_EQ(texts[0]->galley, previous) << length;
                }
                previous = texts[0]->galley;
            }
        }
    }
}

// Buttons one after another in regions of different styles, or with a size
// of their own, each lay their label out in their own font.
TEST(Button, LabelFontFollowsEachRegionsStyleAndTheLabelsSize) {
    FrameHarness h;
    const std::shared_ptr<const Style> plain = std::make_shared<const Style>();
    struct Case {
        bool large_style;
        std::optional<float> size;
        float font_size;
    };
    // An own size wins over the style, as in the third case. The repeated cases switch between the
    // styles, so a button that took over the font of the one before it would show the wrong width.
    const Case cases[] = {{false, {}, 14}, {true, {}, 20}, {true, 10.0f, 10}, {true, {}, 20}, {false, {}, 14},
                          {false, 12.0f, 12}};
    for (int frame = 0; frame < 2; ++frame) {
        // The large style is a new one, four points larger, in the second frame.
        auto large = std::make_shared<Style>();
        large->text_styles[TextStyle::Kind::Button] = FontId::proportional(20.0f + 4.0f * static_cast<float>(frame));
        const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
            Ui ui = region(ctx);
            for (const Case& c : cases) {
                ui.set_style(c.large_style ? std::shared_ptr<const Style>(large) : plain);
                // An own size grows in the second frame: the label kept
                // from the first no longer fits.
                WidgetText text("Hi");
                if (c.size) text.size = *c.size + static_cast<float>(frame);
                Button(std::move(text)).ui(ui);
            }
        });
        const auto texts = shapes_of<Shape::Text>(out);
        ASSERT_EQ(texts.size(), std::size(cases));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // An own size is looked at first, because it hides the growth of the large style. In
            // the second frame the third case goes from 10 to 11, the second from 20 to 24, and
            // the plain style stays at 14.
            const float grown = cases[i].size ? 1.0f : cases[i].large_style ? 4.0f : 0.0f;
            const float font_size = cases[i].font_size + grown * static_cast<float>(frame);
            // Two letters at 0.6 of the font size each: size 14 gives 16.8 points.
            EXPECT_FLOAT_EQ(texts[i]->galley->size().x, 0.6f * font_size * 2) << frame << " " << i;
        }
    }
}

TEST(Button, KeptLabelsOfWidgetsNoLongerShownAreDropped) {
    FrameHarness h;
    // The frame state is held only for this one expression, so it is free again before the next
    // frame runs.
    const auto kept = [&] { return lock_frame(h.ctx.state())->kept_labels.size(); };
    const auto frame = [&](int buttons) {
        h.run({}, [&](const Context& ctx, int) {
            Ui ui = region(ctx);
            for (int i = 0; i < buttons; ++i) Button(WidgetText("b" + std::to_string(i))).ui(ui);
        });
    };
    frame(5);
    EXPECT_EQ(kept(), 5u);
    // The two buttons left have the same ids and texts as before, so their labels stay in use
    // while the other three are no longer shown.
    for (int i = 0; i < 40; ++i) frame(2);  // passes a sweep
    EXPECT_EQ(kept(), 2u);
}

// A label that changes every frame leaves a galley behind each time: the
// shapes of an output kept from long before still show theirs, and what holds
// the galleys stays bounded.
TEST(Button, GalleysOfChangedLabelsLiveOnWhileShownAndDoNotPileUp) {
    FrameHarness h;
    const auto frame = [&](int n) {
        return h.run({}, [&](const Context& ctx, int) {
            Ui ui = region(ctx);
            Button(WidgetText("count " + std::to_string(n))).ui(ui);
            Button(WidgetText("still")).ui(ui);
        });
    };
    // This output is held over all the later frames. Its text shapes must keep their galleys
    // usable even though the first label is replaced in each of them.
    const FrameOutput first = frame(0);
    for (int n = 1; n < 300; ++n) frame(n);
    const auto texts = shapes_of<Shape::Text>(first);
    ASSERT_EQ(texts.size(), 2u);
    for (const Shape::Text* text : texts) EXPECT_GT(text->galley->size().x, 0.0f);
    auto fs = lock_frame(h.ctx.state());
    ASSERT_TRUE(fs->label_holder);
    // With the labels of the two buttons kept, the limit is 2 * 2 + 64 = 68, far below the 300
    // different counts drawn. The limit follows the number of kept labels, not the number of
    // frames.
    EXPECT_LE(fs->label_holder->galleys.size(), 2 * fs->kept_labels.size() + 64);
}

TEST(Label, ShiftsGlyphsLeftOfLayoutRectOntoReservedEdgeAndRegistersValue) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        r = Label(WidgetText::from_galley(galley(40, 14, -2.0f, "Hello"))).ui(ui);
    });
    // The ink runs from -2 to 40, so the label reserves 42 points although the layout is 40 wide.
    // The text is painted at x 2, which puts its leftmost ink exactly on the reserved edge at 0.
    EXPECT_EQ(r.rect, (Rect{{0, 0}, {42, 14}}));
    EXPECT_EQ(shapes_of<Shape::Text>(out)[0]->pos, (Pos2{2, 0}));
    const AccessNode* node = out.accessibility_update->find(r.id);
    EXPECT_EQ(node->role, Role::StaticText);
    // Static text gives its content as the value and leaves the label unset, unlike a button, and
    // it offers no actions.
    EXPECT_EQ(node->value, "Hello");
    EXPECT_FALSE(node->label);
    EXPECT_EQ(node->actions, 0);
}

TEST(Label, WrapsAtAvailableWidth) {
    const Context ctx;
    UiOptions o;
    o.max_rect = Rect{{0, 0}, {100, 480}};
    Ui ui = Ui::create(ctx, Id::make("narrow"), o);
    const Response r = Label(WidgetText("one two three four five")).ui(ui);
    // Here the words can break at spaces. The text has to grow downwards instead of running past
    // the region.
    EXPECT_LE(r.rect.width(), 100.0f);
    EXPECT_GT(r.rect.height(), 14.0f);
}

TEST(Image, ZeroSizeStillRegistered) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    Response r;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        Ui ui = region(ctx);
        r = Image(TextureId::managed(3), {0, 0}).ui(ui);
    });
    EXPECT_EQ(r.rect.size(), (Vec2{0, 0}));
    const AccessNode* node = out.accessibility_update->find(r.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, Role::Image);
    EXPECT_EQ(node->label, "Image");
    const auto meshes = shapes_of<Shape::Mesh>(out);
    // Even with no area the image emits its mesh with the texture, and the accessibility node
    // above gets a default label.
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->mesh->texture_id, TextureId::managed(3));
}

TEST(Bevel, RaisedAndSunkenColoursInPaintOrder) {
    FrameHarness h;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        const Ui ui = region(ctx);
        paint_widget_bevel(ui.painter(), Rect{{0, 0}, {10, 10}}, false);
    });
    const auto lines = shapes_of<Shape::LineSegment>(out);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0]->points[0], (Pos2{0.5f, 9.5f}));
    EXPECT_EQ(lines[0]->points[1], (Pos2{0.5f, 0.5f}));
    // Four outer lines come first, two light and then two dark, followed by four inner ones in the
    // same order.
    const Color32 expected[] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {106, 106, 106, 255}, {106, 106, 106, 255},
                                {227, 227, 227, 255}, {227, 227, 227, 255}, {166, 166, 166, 255}, {166, 166, 166, 255}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lines[i]->stroke.color, expected[i]) << i;
    // The inner lines repeat the outer path one point further in: (0.5, 9.5) becomes (1.5, 8.5).
    EXPECT_EQ(lines[4]->points[0], (Pos2{1.5f, 8.5f}));
}

}  // namespace
}  // namespace kx::ui
