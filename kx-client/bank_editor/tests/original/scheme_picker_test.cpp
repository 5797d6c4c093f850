// The bank picker through the shell's panel: its field text without a
// selection, a bank chosen from the pop-up, and picking another bank with
// valid and with refused uncommitted metadata.
#include "kx/client/bank_editor/original/scheme_picker.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/page_requests.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"

#include "bank_fixtures.hpp"
#include "sound_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;

// Draws the bank picker by itself in a small window for the pop-up test, and calls pick_scheme
// directly on the shell's view for the commit test. PickerRig keeps the library in the shell's
// panel, gives the picker a new context in each frame and stores a reported pick, which the picker
// does not apply to the panel itself. The second test skips the drawing, because its subject is
// what happens to uncommitted metadata when the bank changes.
struct PickerRig : desktop::testing::SoundRig {
    ui::FrameOutput last;
    std::optional<std::uint64_t> picked;
    PickerRig() {
        ctx.set_accessibility_active(true);
        bank_library::BankLibrary l;
        l.banks = {bank_of(1, "Mine", {"A.wav", "B.wav"}), bank_of(2, "Other", {"C.wav"})};
        l.next_identity = 3;
        panel().editor = bank_library::VariVedide(std::move(l));
    }
    bank_library::BankPanel& panel() { return shell->bank_panel; }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {600, 400}};
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            // The pick starts empty in each frame, so a value found after the call was chosen in
            // that very frame.
            SchemePickerContext c{175.0f, panel().editor, panel().selected_bank, std::nullopt};
            (void)bank_scheme_picker(u, c);
            // Copied out because the context ends with the frame; frames without a pick leave the
            // earlier one in place.
            if (c.picked) picked = c.picked;
        });
    }
    const ui::AccessNode* node(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || (!n.label && n.value == text)) return &n;
        // Null also covers a pop-up row whose pop-up is not open, so the field has to be clicked
        // before a bank name is looked up.
        return nullptr;
    }
    void click(std::string_view text) {
        frame();
        const ui::AccessNode* n = node(text);
        ASSERT_NE(n, nullptr) << text;
        const ui::AccessBounds b = *n->bounds;
        const ui::Pos2 at{static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f};
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
    }
};

TEST(SchemePicker, OffersTheBanksAndReportsThePick) {
    PickerRig r;
    r.frame();
    const ui::AccessNode* field = r.node("User bank to edit");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, kChooseUserBank);
    r.click("User bank to edit");
    r.click("Other");
    EXPECT_EQ(r.picked, 2u);
}

TEST(SchemePicker, PickingCommitsMetadataOrKeepsTheSelectionWhenRefused) {
    PickerRig r;
    r.panel().select(true, 1, 1);
    // The control character makes the description invalid, and metadata_dirty is what makes the
    // pick try to commit it.
    r.panel().phrase_description_text = "bad\x01";
    r.panel().metadata_dirty = true;
    pick_scheme(desktop::bank_storage_view(*r.shell), 2);
    // The refused commit stops the pick before anything moves: bank 1 and sound 1 stay selected
    // and the notice gives the reason.
    EXPECT_EQ(r.panel().selected_bank, 1u);
    EXPECT_EQ(r.panel().selected_sound, 1u);
    EXPECT_FALSE(r.shell->editors.bank.notice.empty());

    // The dirty flag is still set from the refused attempt, so the corrected text is committed by
    // the next pick.
    r.panel().phrase_description_text = "Fine";
    pick_scheme(desktop::bank_storage_view(*r.shell), 2);
    EXPECT_EQ(r.panel().selected_bank, 2u);
    EXPECT_EQ(r.panel().selected_sound, 0u);
    EXPECT_FALSE(r.panel().metadata_dirty);
    // The text lands in the bank and sound selected before the switch, bank 1 and index 1, not in
    // the newly picked bank 2 at index 0.
    EXPECT_EQ(r.panel().editor.working().banks[0].phrases[1].description, "Fine");
}

}  // namespace
}  // namespace kx::client::bank_editor
