// The panel of one weapon row's raw words: the row chooser cannot leave the
// 38 rows, every word is listed with its caption, the raw words show their
// 32 bits in hexadecimal, and a stored slider word outside its range is
// shown as it is, not clamped, until the user edits it.
#include <gtest/gtest.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/testkit/wepfile.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::scheme_editor {
namespace {

// Draws the raw word panel alone, without a shell around it. The rig owns the state that view()
// hands to the panel, so what the panel changes, such as the selected row, can be read back from
// the rig. Each frame() replaces last, and with it the nodes that named() points into.
struct RawRowsRig {
    content::SchemeStorage schemes;
    bool options_question = false, weapons_question = false;
    SchemePageState page;
    frontend::MenuPanel menu;
    bool idle = true;
    ui::Context ctx;
    ui::FrameOutput last;

    explicit RawRowsRig(const testkit::WepFile& scheme) {
        schemes.weapons = weapon_editor::WeaponEditor::from_bytes(testkit::wepfile(scheme)).value();
        ctx.set_accessibility_active(true);
    }
    // Built anew for each frame. worker_idle captures this, so a view must not outlive its rig.
    // The other callbacks stay empty because drawing these words needs none of them.
    SchemeEditorView view() {
        return SchemeEditorView{.schemes = schemes,
                                .options_question = options_question,
                                .weapons_question = weapons_question,
                                .page = page,
                                .menu = menu,
                                .worker_idle = [this] { return idle; },
                                .shown_editor = {},
                                .from_setup = {},
                                .apply_option_edits = {},
                                .apply_weapon_edits = {},
                                .go_back = {},
                                .focus_card = {},
                                .supplied_schemes = {},
                                .read_supplied = {},
                                .frontend_cue = {},
                                .request_save = {},
                                .confirm_save = {},
                                .delete_copy = {},
                                .cancel_job = {},
                                .game_data_open = {},
                                .load_library = {},
                                .load_legacy = {},
                                .request_legacy_save = {},
                                .storage_folder = {}};
    }
    void frame() {
        ui::RawInput raw;
        // The screen is 4000 high so that the long list of words has room without scrolling.
        raw.screen_rect = ui::Rect{{0, 0}, {800, 4000}};
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { raw_weapon_row_words(view(), u); });
    }
    // Needs a frame() first, since it reads the last accessibility update. Asking for a numeric
    // value passes over a plain text with the same label, and nullptr means that no such field was
    // drawn.
    const ui::AccessNode* named(std::string_view label) const {
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label && node.numeric_value) return &node;
        return nullptr;
    }
};

TEST(RawWeaponRows, ListsEveryWordAndKeepsStoredValues) {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    scheme.rows[37][3] = -1;    // every bit of a check-box word
    scheme.rows[37][34] = 300;  // Bounce value, 0..90
    // Eight different digits show both the digit order and the capital letters of the hexadecimal
    // form.
    scheme.rows[37][4] = 0x1234abcd;
    RawRowsRig r(scheme);
    // Row 200 does not exist. Drawing has to bring the choice back to row 37, which is the row
    // holding the special words set above.
    r.page.selected_weapon_row = 200;
    r.frame();
    EXPECT_EQ(r.page.selected_weapon_row, 37) << "the chooser stays on the 38 rows";
    ASSERT_TRUE(r.last.accessibility_update);
    // Raw words read as eight hexadecimal digits, so -1 gives FFFFFFFF and 5 is padded to
    // 00000005. Slider words read as decimal numbers, so 300 stays 300 although the range ends at
    // 90.
    for (const auto& [label, value] :
         std::vector<std::pair<std::string, std::string>>{{"Unknown checkbox word3 (raw bits)", "FFFFFFFF"},
                                                          {"Unknown checkbox word14 (raw bits)", "00000005"},
                                                          {"Unclassified raw word4", "1234ABCD"},
                                                          {"Bounce value", "300"},
                                                          {"Initial stock", "5"}}) {
        const ui::AccessNode* node = r.named(label);
        ASSERT_NE(node, nullptr) << label;
        EXPECT_EQ(node->value, value) << label;
    }
    EXPECT_EQ(weapon_word(r.schemes.weapons->draft(), 37, 34), 300) << "shown, not clamped";
    // Showing a word outside its range must not count as an edit, or merely opening the panel
    // would leave unapplied changes.
    EXPECT_FALSE(r.schemes.weapons->changed());
}

}  // namespace
}  // namespace kx::client::scheme_editor
