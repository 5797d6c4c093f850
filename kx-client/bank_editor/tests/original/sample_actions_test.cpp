// The samples page's enabling rules over a table of panels: no bank (with
// and without a catalogue), a phrase past the end, a busy worker, and
// Restore for a default and a replaced sound.
#include "kx/client/bank_editor/original/sample_actions.hpp"

#include <gtest/gtest.h>

#include "bank_fixtures.hpp"

namespace kx::client::bank_editor {
namespace {

using namespace bank_library::testing_banks;

TEST(SampleButtons, FollowTheSelectionTheWorkerAndTheSound) {
    bank_library::BankLibrary l;
    l.banks = {bank_of(1, "Mine", {"A.wav", "B.wav"})};
    l.banks[0].sounds[bank_library::PhraseKey::of(bank_library::SoundCategory::Speech, "A.wav")] =
        bank_library::OriginalSound{path("Data/Wav/Speech/A.wav")};  // its default file
    l.next_identity = 2;
    bank_library::BankPanel panel;
    panel.editor = bank_library::VariVedide(l);

    struct Case {
        const char* what;
        bool select;
        std::size_t phrase;
        bool busy, catalogue;
        bool save_as, remove;
        std::array<bool, 5> actions;  // Play, Stop, Set, Restore, Finish
    };
    for (const Case& c : {
             Case{"no bank", false, 0, false, false, false, false, {false, false, false, false, true}},
             Case{"no bank, catalogue", false, 0, false, true, true, false, {false, false, false, false, true}},
             Case{"default sound", true, 0, false, false, true, true, {true, true, true, false, true}},
             Case{"English sound", true, 1, false, false, true, true, {true, true, true, true, true}},
             Case{"busy", true, 1, true, true, false, false, {false, true, false, false, false}},
         }) {
        panel.select(c.select, 1, c.phrase);
        const SampleButtons b = sample_buttons(panel, c.busy, c.catalogue);
        EXPECT_EQ(b.save_as, c.save_as) << c.what;
        EXPECT_EQ(b.delete_bank, c.remove) << c.what;
        EXPECT_EQ(b.actions, c.actions) << c.what;
    }
    panel.select(true, 1, 1);
    panel.selected_sound = 5;  // a phrase past the end
    EXPECT_EQ(sample_buttons(panel, false, false).actions, (std::array<bool, 5>{false, false, false, false, true}));
}

}  // namespace
}  // namespace kx::client::bank_editor
