// The small page operations and the push buttons: the packed press state,
// control help by the frontend-string rule, WAV names, the exact button
// rectangle; the pressed look while Space is held and the picture buttons.
#include "kx/client/frontend_kit/push_buttons.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/widgets/button.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using menu::testing::page_region;
using menu::testing::shapes_of;
using menu::testing::texts_of;
using ui::testing::move_to;

const ui::Id kButton = ui::Id::make("button");
// The rectangle is 80 × 24 points. The tests aim the pointer at (20, 20) to be inside it and at
// (300, 300) to be outside, so moving or shrinking it changes what those events hit.
const ui::Rect kRect{{10, 10}, {90, 34}};

TEST(PressState, PackedFlagsAndNoneWhenDisabled) {
    ui::testing::FrameHarness h;
    std::uint32_t word = 0;
    // Each call runs one frame on the same harness, so the pointer position, held keys and focus
    // carry over from one call to the next. The order of the calls below is therefore part of the
    // test.
    const auto frame = [&](std::vector<ui::Event> events, bool enabled) {
        h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            if (!enabled) ui.set_enabled(false);
            word = frontend_ui::key_press_state(ui.interact(kRect, kButton, ui::Sense::clickable())).packed();
        });
    };
    frame({move_to({20, 20})}, true);
    // Each flag takes one byte: the lowest is enabled, then hovered, pressed and focused at the
    // top. Enabled plus hovered is 0x01 + 0x0100 = 0x0101.
    EXPECT_EQ(word, 0x0000'0101u);  // enabled, hovered
    frame({move_to({20, 20})}, false);
    // The pointer is still over the rectangle here, yet a disabled control packs to zero as a
    // whole; it does not merely lose its enabled byte.
    EXPECT_EQ(word, 0u);
    // The Space key goes to whichever widget has the focus, so the focus must be set before the
    // frame that carries the key.
    h.ctx.set_focus(kButton);
    frame({move_to({300, 300}), ui::Event::key(ui::Key::Space, true)}, true);
    EXPECT_EQ(word, 0x0101'0001u);  // enabled, pressed, focused; not hovered
    frame({ui::Event::key(ui::Key::Space, false)}, true);
    // Letting go of Space clears the pressed byte alone: 0x0101'0001 becomes 0x0100'0001. The
    // focus stays, and the pointer has not come back.
    EXPECT_EQ(word, 0x0100'0001u);
}

// With a language chosen, 3501 is read from the language but 3500 still comes from the base table.
// Both tables hold both ids with different texts, so each case shows which table answered.
TEST(ControlHelp, TheFrontendStringRule) {
    MenuPanel panel;
    frontend_menu::MenuAssets assets;
    assets.base_table = frontend_menu::BaseTable{{3500, "Base 3500"}, {3501, "Base 3501"}};
    panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
    auto language = std::make_shared<language::LanguageDocument>();
    // The document is marked in use throughout; the cases switch the language on and off through
    // the panel's pointer, where null means that no language is chosen.
    language->in_use = true;
    language->catalog.strings = {{3500, "Language 3500"}, {3501, "Language 3501"}, {3502, ""}};

    struct Case {
        bool language_chosen;
        std::uint16_t id;
        std::string help;
    };
    // An empty language string gives no help, and neither does an id that is missing from the base
    // table, such as 4000. Neither case is an error.
    const std::vector<Case> cases{
        {false, 3501, "Base 3501"}, {true, 3500, "Base 3500"}, {true, 3501, "Language 3501"},
        {true, 3502, ""},  // empty in the language: none
        {false, 4000, ""},
    };
    for (const Case& c : cases) {
        panel.language = c.language_chosen ? language : nullptr;
        ui::testing::FrameHarness h;
        // This has to be on before the frame runs, because the description is read afterwards from
        // the access tree in that frame's output.
        h.ctx.set_accessibility_active(true);
        std::optional<ui::ContextHelp> help;
        const auto out = h.run({move_to({20, 20})}, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            const ui::Response r = ui.interact(kRect, kButton, ui::Sense::clickable());
            // The widget is registered under the same id that control_help gets through the
            // response, so the node looked up below is the one that carries the description.
            ctx.register_widget(kButton, kRect, ui::WidgetInfo::labelled(ui::WidgetType::Button, true, "OK"));
            frontend_ui::control_help(panel, ui, r, c.id);
            // The help is copied out within the frame, right after control_help has published it
            // in the context's typed values.
            ctx.with_typed_values([&](ui::TypedValues& v) { help = ui::read_context_help(v, context_help_key()); });
        });
        // A help entry must exist even when there is no text to show: its text is then empty,
        // rather than the entry being absent.
        ASSERT_TRUE(help) << c.id;
        EXPECT_EQ(help->text, c.help) << c.id;
        const ui::AccessNode* node = out.accessibility_update->find(kButton);
        // A missing description and an empty one both count as no help here, unlike the context
        // help above, which must be present.
        EXPECT_EQ(node->description.value_or(""), c.help) << c.id;
    }
}

TEST(WavEntries, NamesInAnyCaseButNoFolders) {
    // The flag marks a folder, which is why \"clips.wav\" is passed over. The dot is required, so
    // \"wav\" fails, but nothing need stand before it, so \".wav\" passes.
    const std::vector<FolderEntry> entries{
        {"Notes.txt", false}, {"SHOUT.WAV", false}, {"clips.wav", true},
        {".wav", false},      {"wav", false},       {"a.Wav", false},
    };
    // The listing keeps its own position: each call goes on after the last match and skips entries
    // that do not fit, so the names come out in listing order.
    FolderListing listing{entries};
    std::vector<std::string> found;
    while (auto name = is_wav_file_entry(listing)) found.push_back(*name);
    EXPECT_EQ(found, (std::vector<std::string>{"SHOUT.WAV", ".wav", "a.Wav"}));
    // Asking again after the end still finds nothing; the listing does not start over.
    EXPECT_FALSE(is_wav_file_entry(listing));
}

TEST(PlaceButton, OccupiesExactlyItsRectangleUnderTheNextAutomaticId) {
    ui::testing::FrameHarness h;
    ui::Response r;
    ui::Id expected = ui::Id::from_value(1);
    std::uint64_t counted = 0;
    h.run({}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        ui.reserve({100, 40});  // wherever the layout would go next
        // The id and the widget count are both read just before the button is placed. A widget
        // added in between would shift the automatic id and raise the count.
        expected = ui.next_auto_id();
        const std::uint64_t before = ui.widget_count();
        r = place_button(ui, {{200, 100}, {260, 130}}, ui::Button(ui::WidgetText("Go")));
        counted = ui.widget_count() - before;
    });
    EXPECT_EQ(r.rect, (ui::Rect{{200, 100}, {260, 130}}));
    EXPECT_EQ(counted, 1u);
    // The button does not take the automatic id itself, but that id combined with index 0. Code
    // that looks the button up by id needs the combined one.
    EXPECT_EQ(ui::Id::with(expected, std::uint64_t{0}), r.id);
}

// The pressed look is measured by the caption, which moves one point to the right while the button
// is down. The first frame gives both the resting position and the id that takes the focus.
TEST(PushButton, HeldSpaceShowsItPressedUntilReleased) {
    ui::testing::FrameHarness h;
    ui::Response r;
    const auto frame = [&](std::vector<ui::Event> events, bool enabled = true) {
        return h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            r = original_push_button(ui, kRect, "ok", "OK", enabled, false);
        });
    };
    const float raised = texts_of(frame({})).at(0).pos.x;
    h.ctx.set_focus(r.id);
    EXPECT_EQ(texts_of(frame({ui::Event::key(ui::Key::Space, true)})).at(0).pos.x, raised + 1);
    // No event arrives in this frame, so the look has to come from the key's held state and not
    // from the press event.
    EXPECT_EQ(texts_of(frame({})).at(0).pos.x, raised + 1);  // still held
    EXPECT_EQ(texts_of(frame({ui::Event::key(ui::Key::Space, false)})).at(0).pos.x, raised);

    // Disabled: embossed, unfocusable, no click.
    const auto out = frame({move_to({20, 20}), ui::testing::press({20, 20}), ui::testing::release({20, 20})}, false);
    EXPECT_FALSE(r.clicked);
    // The embossed caption is painted twice, so a disabled button yields two text shapes where an
    // enabled one yields one.
    EXPECT_EQ(texts_of(out).size(), 2u);
    // The default face when the region has none of its own.
    EXPECT_EQ(texts_of(frame({})).at(0).size, frontend_ui::system_font().font.size);
}

// The setup's help line is a push button 487 × 46 points: a hint wider than it
// wraps onto centred lines inside it instead of losing both ends to the clip;
// a button one line high keeps its caption on one line.
TEST(PushButton, ACaptionTooWideWrapsInsideATallButton) {
    ui::testing::FrameHarness h;
    std::string hint = "Choose";
    // The hint is 6 + 24 × 7 = 174 characters long, with a space before each added word where a
    // line can break.
    for (int i = 0; i < 24; ++i) hint += " revivo";
    const auto frame = [&](ui::Rect rect, std::string caption, bool enabled = true) {
        return h.run({}, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            (void)original_push_button(ui, rect, "help", caption, enabled, false);
        });
    };
    const ui::Rect help{{100, 100}, {587, 146}};
    // Both states are tried because the disabled caption is painted as more than one text, and
    // every copy has to wrap and stay inside the button.
    for (const bool enabled : {true, false}) {
        const ui::FrameOutput out = frame(help, hint, enabled);
        const auto texts = shapes_of<ui::Shape::Text>(out);
        ASSERT_FALSE(texts.empty()) << enabled;
        for (const auto* t : texts) {
            EXPECT_GE(t->galley->rows.size(), 2u) << enabled;
            EXPECT_GE(t->pos.x, help.min.x) << enabled;
            EXPECT_LE(t->pos.x + t->galley->rect.width(), help.max.x) << enabled;
            EXPECT_GE(t->pos.y, help.min.y) << enabled;
            // The lower edge has one point of slack; the other three edges are held exactly.
            EXPECT_LE(t->pos.y + t->galley->rect.height(), help.max.y + 1.0f) << enabled;
        }
    }
    // Wrapping needs both a caption that is too wide and a button tall enough for more lines. The
    // 24 point high rectangle has the long hint but no height for it, and the tall button has the
    // height but a short caption.
    for (const auto& [rect, caption] : {std::pair{kRect, hint}, std::pair{help, std::string("OK")}}) {
        const ui::FrameOutput out = frame(rect, caption);
        const auto texts = shapes_of<ui::Shape::Text>(out);
        ASSERT_EQ(texts.size(), 1u) << caption;
        EXPECT_EQ(texts[0]->galley->rows.size(), 1u) << caption;
    }
}

TEST(ClassicButton, ClassicFacesAndTheFocusFrame) {
    ui::testing::FrameHarness h;
    ui::Response r;
    bool enabled_after = false;
    const auto frame = [&](bool enabled, std::vector<ui::Event> events = {}) {
        return h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            frontend_ui::apply_classic_style(ui);
            r = frontend_ui::classic_button(ui, "Apply", enabled);
            enabled_after = ui.enabled();
        });
    };
    // The face is taken to be the first rectangle painted. Anything painted before it in the
    // region would break this.
    const auto face = [](const ui::FrameOutput& out) { return shapes_of<ui::Shape::Rect>(out).at(0)->fill; };
    EXPECT_EQ(face(frame(true)), (ui::Color32{245, 245, 245, 255}));
    // The pointer position comes from the rectangle that the previous frame laid out, so a frame
    // must have run before this one.
    EXPECT_EQ(face(frame(true, {move_to(r.rect.center())})), (ui::Color32{212, 212, 212, 255}));
    // A disabled face has the same grey as a hovered one, so the colour alone does not prove the
    // state; the response is checked as well.
    EXPECT_EQ(face(frame(false)), (ui::Color32{212, 212, 212, 255}));
    EXPECT_FALSE(r.interactive);
    EXPECT_TRUE(enabled_after);  // the region's own state comes back
    h.ctx.set_focus(r.id);
    EXPECT_GT(shapes_of<ui::Shape::Rect>(frame(true, {move_to({600, 400})})).size(), 1u);  // face and dots
}

struct PictureRig {
    // The harness is declared before the panel, so it is destroyed after it, and the panel's
    // texture handles are released while the context still exists.
    ui::testing::FrameHarness h;
    MenuPanel panel;
    ui::Response r;
    ui::FrameOutput out;
    PictureRig() {
        for (std::uint16_t id : {1, 2, 3})
            panel.menu_images.emplace(
                id, h.ctx.add_named_texture("picture-" + std::to_string(id), ui::ColorImage({2, 2}, {}), {}));
    }
    // Runs one frame and returns the textures of the painted meshes in paint order. The response
    // and the whole output stay in the rig, so a test can also look at the focus rectangles or the
    // click.
    std::vector<ui::TextureId> pictures(ButtonPictures ids, bool enabled, std::vector<ui::Event> events = {}) {
        out = h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            r = frontend_ui::image_button(ui, panel, kRect, {{12, 12}, {40, 30}}, ids, "Play", enabled, false);
        });
        std::vector<ui::TextureId> shown;
        for (const auto* m : shapes_of<ui::Shape::Mesh>(out)) shown.push_back(m->mesh->texture_id);
        return shown;
    }
    ui::TextureId texture(std::uint16_t id) const { return panel.menu_images.at(id).id(); }
};

TEST(ImageButton, PicturesForEachState) {
    PictureRig rig;
    // The three ids are the normal, the highlighted and the disabled picture, in that order.
    const ButtonPictures ids{1, 2, 3};
    EXPECT_EQ(rig.pictures(ids, true), std::vector<ui::TextureId>{rig.texture(1)});
    EXPECT_EQ(rig.pictures(ids, true, {move_to({20, 20})}), std::vector<ui::TextureId>{rig.texture(2)});
    // The pointer still rests on the button from the frame before, so the disabled picture wins
    // over the highlighted one.
    EXPECT_EQ(rig.pictures(ids, false), std::vector<ui::TextureId>{rig.texture(3)});
    // Focused, pointer elsewhere: the highlighted picture and the focus dots.
    rig.h.ctx.set_focus(rig.r.id);
    EXPECT_EQ(rig.pictures(ids, true, {move_to({300, 300})}), std::vector<ui::TextureId>{rig.texture(2)});
    EXPECT_FALSE(shapes_of<ui::Shape::Rect>(rig.out).empty());
    // Pictures the panel lacks: only the focus rectangle, and the button still works.
    EXPECT_TRUE(rig.pictures({7, 8, 9}, true).empty());
    EXPECT_FALSE(shapes_of<ui::Shape::Rect>(rig.out).empty());
    // Enter reaches the button because it kept the focus set above: its id does not depend on the
    // picture ids. The press of the key is enough for a click.
    rig.pictures({7, 8, 9}, true, {ui::Event::key(ui::Key::Enter, true)});
    EXPECT_TRUE(rig.r.clicked);
}

}  // namespace
}  // namespace kx::client::frontend
