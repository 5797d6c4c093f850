// The option draft as its raw words: every word of a 131- or 135-byte record
// in a number field, whatever the option page makes of it, and the two whole
// record steps (the frontend defaults, the legacy migration).
#include <fmt/format.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/scheme_editor/open_scheme_dialog.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/option_words.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::scheme_editor {

namespace {

// Shown in place of a number field when the draft holds no value for the word.
constexpr std::string_view kAbsentWord =
    "Absent in the checked profile. Legacy word31 requires explicit migration; unknown profiles stay lossless and "
    "diagnostic.";

// The explicit id keeps a row's identity tied to its name or word number, not to its position in
// the panel.
ui::Ui raw_row(ui::Ui& ui, ui::Id id) {
    ui::UiOptions options;
    options.id = id;
    options.layout = ui::UiLayout{false, true};
    return ui.new_child(options);
}

// Draws both whole-record buttons even without an option editor, but then returns before acting on
// a click. If both report a click in one frame, the defaults win.
void whole_record_buttons(const SchemeEditorView& view, ui::Ui& ui, bool idle) {
    ui::Ui row = raw_row(ui, ui::Id::from_text("raw-option-presets"));
    const ui::Response defaults = frontend::frontend_ui::classic_button(row, "Frontend defaults preset", idle);
    keep_focus_visible(row, defaults, view.page.option_focus);
    const ui::Response migrate =
        frontend::frontend_ui::classic_button(row, "Migrate legacy options to frontend profile", idle);
    keep_focus_visible(row, migrate, view.page.option_focus);
    ui.reserve(row.min_rect().size());
    if (!view.schemes.options) return;
    // Starts out as success, so a frame without a click leaves the notice untouched.
    std::expected<void, std::string> done;
    if (defaults.clicked)
        done = view.schemes.options->frontend_defaults();
    else if (migrate.clicked)
        done = view.schemes.options->migrate_frontend();
    if (!done) view.schemes.notice = std::move(done.error());
}

// The two accepted record sizes differ by four bytes, the size of one 32-bit word. A draft of any
// other size has no word read from it.
bool holds_words(const std::vector<std::uint8_t>& draft) { return draft.size() == 131 || draft.size() == 135; }

// Draws one word and sends a change to the option editor. The editor must exist, which
// raw_option_word_panel checks before its loop.
void raw_word(const SchemeEditorView& view, ui::Ui& ui, const OptionWord& word, bool idle) {
    ui::Ui row = raw_row(ui, ui::Id::from_str_index("option-word", word.word));
    ui::Label(ui::WidgetText(std::string(word.label))).ui(row);
    const std::vector<std::uint8_t>& draft = view.schemes.options->draft();
    // A word can be missing for two reasons: the record size is not accepted, or the lookup finds
    // no value for it. Both lead to the absent text.
    std::optional<std::int32_t> held = holds_words(draft) ? option_word_value(draft, word.word) : std::nullopt;
    if (!held) {
        ui::Label(ui::WidgetText(std::string(kAbsentWord))).ui(row);
        ui.reserve(row.min_rect().size());
        return;
    }
    // The field edits this local number, so the draft changes through the editor's edit step alone
    // and a refused value leaves no trace there.
    std::int32_t value = *held;
    ui::NumericField<std::int32_t> field(value);
    field.label = std::string(word.label);
    // The row is switched off just for the number field and then restored, so the choice name
    // drawn after it is not greyed out by a busy worker.
    const bool was_enabled = row.enabled();
    if (!idle) row.set_enabled(false);
    const ui::Response r = ui::numeric_field(row, field);
    row.set_enabled(was_enabled);
    row.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.description = fmt::format(
            "OPT word {} / control 0x{:x}; verified input {}..={}. Unedited raw values stay exact; units/effects are "
            "only those recovered in OPTION_PROJECTION.",
            word.word, word.control, word.minimum, word.maximum);
    });
    keep_focus_visible(row, r, view.page.option_focus);
    // Two words also get a readable name for their value. It is looked up after the field has run,
    // so it follows a number typed in this frame.
    if (word.word == 8 || word.word == 19)
        if (const auto name = option_choice_name(word.word, value))
            ui::Label(ui::WidgetText(std::string(*name))).ui(row);
    ui.reserve(row.min_rect().size());
    // A field that reports a change but ends on the old number makes no edit: 5 retyped as 5 stops
    // here.
    if (!r.changed || value == *held) return;
    const content::OptionWordEdit edit{word.word, value};
    // The edit goes in as a list of one; a refusal is shown as the notice.
    if (auto edited = view.schemes.options->edit({&edit, 1}); !edited) view.schemes.notice = std::move(edited.error());
}

}  // namespace

// Worker state is read once, so the buttons and all the word fields agree on it within a frame.
void raw_option_word_panel(const SchemeEditorView& view, ui::Ui& ui) {
    const bool idle = view.worker_idle();
    whole_record_buttons(view, ui, idle);
    // Checked after the buttons are drawn, so they stay visible when there are no words to list.
    if (!view.schemes.options) return;
    for (const OptionWord& word : option_word_table()) raw_word(view, ui, word, idle);
}

}  // namespace kx::client::scheme_editor
