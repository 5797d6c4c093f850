// The terrain pages' one text lookup as a table, the shared button identity,
// the choice row's change rule, the text field's identity from its key alone
// and the keep-visible rule.
#include "kx/client/terrain_pages/terrain_widgets.hpp"

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_pages {
namespace {

// Each row fills a panel with only the tables it names and asks for one id, passing "Fallback" as
// the last resort. Id 3500 comes from the base table even while a language is selected. For id 20
// a selected language decides alone: a missing or empty entry gives the fallback, not the base
// text. With no language, a base entry is shown as it stands, so an empty one gives an empty
// string.
TEST(FrontendStringOr, TheBaseTableTheLanguageAndTheFallback) {
    struct Case {
        const char* name;
        bool base;                              // a base table with 3500 and 20
        std::optional<std::string> base_entry;  // id 20 in the base table
        bool language;                          // a language is selected
        std::optional<std::string> lang_entry;  // id 20 in its table
        std::uint16_t id;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"3500 with a language", true, "Base", true, "Lang", 3500, "Base 3500"},
        {"the language's entry", true, "Base", true, "Lang", 20, "Lang"},
        {"missing in the language", true, "Base", true, std::nullopt, 20, "Fallback"},
        {"empty in the language", true, "Base", true, "", 20, "Fallback"},
        {"no language: the base", true, "Base", false, std::nullopt, 20, "Base"},
        {"an empty base entry stays empty", true, "", false, std::nullopt, 20, ""},
        {"no base entry", true, std::nullopt, false, std::nullopt, 20, "Fallback"},
        {"no base table", false, std::nullopt, false, std::nullopt, 20, "Fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontend::MenuPanel panel;
        frontend_menu::MenuAssets assets;
        if (c.base) {
            // Id 3500 is put in whenever there is a base table, so "no base entry" means a table
            // without id 20, which is a different case from no table at all.
            assets.base_table = frontend_menu::BaseTable{{3500, "Base 3500"}};
            if (c.base_entry) assets.base_table->emplace(20, *c.base_entry);
        }
        // The panel holds the assets as const from here on, so the base table has to be complete
        // before this move.
        panel.bundle = std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
        if (c.language) {
            auto language = std::make_shared<language::LanguageDocument>();
            language->in_use = true;
            // The language gets its own 3500 so that the first case can tell the tables apart: a
            // lookup that asked the language first would show "Lang 3500".
            language->catalog.strings = {{3500, "Lang 3500"}};
            if (c.lang_entry) language->catalog.strings.emplace(20, *c.lang_entry);
            panel.language = language;
        }
        EXPECT_EQ(frontend_string_or(panel, c.id, "Fallback"), c.shown);
    }
}

// The context outlives the single frame, so focus, a held button and widget state carry over
// between calls, while the events passed in belong to one frame.
struct WidgetRig {
    ui::Context ctx;
    ui::FrameOutput frame(const std::function<void(ui::Ui&)>& body, std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 300}};
        raw.events = std::move(events);
        return ctx.run_ui(std::move(raw), body);
    }
};

// The identity follows the label and not the position or the enabled flag: two "Generate
// landscape" buttons in one frame get one id although the second is disabled. Code that remembers
// a button by its id depends on this.
TEST(TerrainWidgets, ButtonsWithOneLabelShareTheirIdentity) {
    WidgetRig rig;
    ui::Response a, b, c;
    rig.frame([&](ui::Ui& ui) {
        a = terrain_button(ui, "Generate landscape", true);
        b = terrain_button(ui, "Generate landscape", false);
        c = terrain_button(ui, "Use landscape", true);
        EXPECT_TRUE(ui.enabled());  // the region's own state comes back
    });
    EXPECT_EQ(a.id, b.id);
    EXPECT_NE(a.id, c.id);
    EXPECT_FALSE(b.interactive);
}

TEST(TerrainWidgets, OnlyAClickOnAnotherRowChangesTheChoice) {
    WidgetRig rig;
    std::uint8_t choice = 1;
    ui::Response first, second;
    // Both responses are overwritten each time the rows are drawn, so a check after a click reads
    // the response of the last frame.
    auto rows = [&](ui::Ui& ui) {
        first = terrain_choice_row(ui, choice, 1, "Open");
        second = terrain_choice_row(ui, choice, 2, "Cavern");
    };
    // This frame has no input; it only lays the rows out so that their centres are known before
    // the clicks.
    rig.frame(rows);
    const ui::Pos2 on_first = first.rect.center();
    const ui::Pos2 on_second = second.rect.center();
    // A click takes two frames, the press and then the release. The responses left behind are
    // those of the release frame, where a change is reported.
    auto click = [&](ui::Pos2 at) {
        rig.frame(rows, {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        rig.frame(rows, {ui::Event::button(at, ui::PointerButton::Primary, false)});
    };
    // The choice starts at 1 and the first row stands for 1, so this click picks what is already
    // chosen: the value stays and no change may be reported.
    click(on_first);
    EXPECT_EQ(choice, 1);
    EXPECT_FALSE(first.changed);
    rig.frame(rows,
              {ui::Event::pointer_moved(on_second), ui::Event::button(on_second, ui::PointerButton::Primary, true)});
    rig.frame(rows, {ui::Event::button(on_second, ui::PointerButton::Primary, false)});
    EXPECT_EQ(choice, 2);
    EXPECT_TRUE(second.changed);
}

TEST(TerrainWidgets, TheTextFieldsIdentityIsItsKeyAlone) {
    WidgetRig rig;
    std::string text = "abc";
    // The focus is set from the key before the field has ever been drawn. The field is then drawn
    // in a child region with an id of its own; if that id were mixed into the field's, the typed
    // "d" would miss it and the text would stay "abc".
    rig.ctx.set_focus(ui::Id::from_text("terrain-object-code"));
    rig.frame(
        [&](ui::Ui& ui) {
            ui::Ui inner = ui::child_region(ui, ui::Id::from_text("elsewhere"), ui.max_rect());
            terrain_text_field(inner, "Object code", "terrain-object-code", text);
        },
        {ui::Event{ui::Event::Text{"d"}}});
    EXPECT_EQ(text, "abcd");  // the focused editor is the key's, whatever the region
}

}  // namespace
}  // namespace kx::client::terrain_pages
