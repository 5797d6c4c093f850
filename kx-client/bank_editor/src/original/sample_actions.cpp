// The samples page's enabling rules.
#include "kx/client/bank_editor/original/sample_actions.hpp"

#include "kx/client/bank_editor/original/sample_rows.hpp"

namespace kx::client::bank_editor {

// Works out which of the samples page's buttons are enabled from the selection, the busy state and
// the catalogue, changing nothing.
SampleButtons sample_buttons(const bank_library::BankPanel& panel, bool busy, bool catalogue) {
    const bank_library::UserBank* bank = panel.selected();
    // A sound index past the end counts as no sound, which also guards the restore_enabled call.
    const bool phrase = bank && panel.selected_sound < bank->phrases.size();
    SampleButtons b;
    b.save_as = (bank || catalogue) && !busy;
    b.delete_bank = bank && !busy;
    // The second action ignores busy, so it stays enabled during a job.
    b.actions = {phrase && !busy, phrase, phrase && !busy,
                 phrase && !busy && restore_enabled(*bank, panel.selected_sound), !busy};
    return b;
}

}  // namespace kx::client::bank_editor
