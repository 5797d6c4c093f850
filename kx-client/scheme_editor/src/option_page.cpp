// The option page, one frame: the template's size reserved, the seven group
// frames, then each word in index order with its caption, its control and,
// for a slider, its readout; an edit made this frame goes to the option
// editor as one word.
#include "kx/client/scheme_editor/option_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/option_words.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/scheme_window.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::scheme_editor {

namespace {

// These 7 bytes open the record and the 4-byte words follow directly, so word n starts at byte 7 +
// 4n.
constexpr std::string_view kSignature = "OPTFILE";
constexpr std::string_view kUnavailable = ": unavailable in this profile";
constexpr float kChoiceHeight = 23.0f;
constexpr ui::Color32 kTitlePatch{245, 245, 245, 255};

// Looked up again each frame. Without a bundle, its dialogs or this template the result is empty,
// and the layout is then built without one.
std::optional<frontend_menu::DialogTemplate> option_template(const frontend::MenuPanel& menu) {
    if (!menu.bundle || !menu.bundle->dialogs) return std::nullopt;
    const auto it = menu.bundle->dialogs->find(kOptionPageTemplate);
    if (it == menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// A group's frame: its rectangle with the top 6 points lower, inset by 1;
// the title over a patch that hides the frame line behind it.
void group_frame(ui::Ui& page, const frontend::Layout& layout, const frontend::MenuPanel& menu,
                 const OptionGroup& group) {
    // The group's id finds its place in the template; the frame passed along is the built-in place
    // to fall back on.
    const ui::Rect rect = frontend::dialog_control_rect(layout, group.id, group.frame);
    // For a rectangle from y 100 to 200 the frame runs from 107 to 199: 6 down at the top, then 1
    // in on every side. The space gained at the top makes room for the upper half of the title.
    const ui::Rect frame = ui::Rect::from_min_max({rect.min.x, rect.min.y + 6.0f}, rect.max).shrink(1.0f);
    frontend::paint_classic_bevel(page.painter(), frame, true, std::nullopt);
    const std::string title = option_group_title(menu, group);
    const ui::FontId font = frontend::frontend_ui::frontend_font(page);
    const ui::Pos2 anchor{rect.min.x + 7.0f, rect.min.y + 6.0f};
    // The title is measured first because the patch must fit it: 3 points wider on each side and
    // centred on the anchor's height.
    const ui::Vec2 size = page.ctx().fonts()->layout_no_wrap(title, font, ui::Color32::kBlack)->rect.size();
    // The order of painting matters: the patch must cover the bevel's line, and the text must come
    // after the patch.
    page.painter().rect_filled(
        ui::Rect::from_min_size({anchor.x - 3.0f, anchor.y - size.y / 2.0f}, {size.x + 6.0f, size.y}), {}, kTitlePatch);
    (void)frontend::paint_text_no_wrap(page.painter(), anchor, {0, true}, title, font, ui::Color32::kBlack);
}

// What a control did this frame: its response, and the value it set.
struct ControlResult {
    ui::Response response;
    // Set only when the new value differs from the one the frame began with, so an idle control
    // causes no edit.
    std::optional<std::int32_t> changed;
};

// Writes the typed number into the caller's variable. Callers pass a copy and compare it with the
// original afterwards.
ui::Response number_field(ui::Ui& page, ui::Rect rect, ui::Id id, std::string label, std::int32_t& value) {
    ui::Ui field = ui::child_region(page, id, rect, {.clip = true});
    ui::NumericField<std::int32_t> entry(value);
    entry.label = std::move(label);
    return ui::numeric_field(field, std::move(entry));
}

// The slider over its range with the readout beside it; a value outside the
// range (a custom value of a loaded scheme) is a number field instead.
ControlResult slider(const SchemeEditorView& view, ui::Ui& page, const frontend::Layout& layout, const OptionWord& word,
                     const std::string& caption, std::int32_t value) {
    ControlResult result;
    const ui::Rect rect = frontend::dialog_control_rect(layout, word.control, word.control_rect);
    // The bar works on a copy, so the value tested and shown further down is still the one the
    // draft holds.
    std::int32_t edited = value;
    {
        ui::Ui bar =
            ui::child_region(page, ui::Id::with_number("original-option-slider", word.word), rect, {.clip = true});
        ui::Trackbar trackbar(edited, word.minimum, word.maximum);
        // Keeps the bar's value between minimum and maximum. A custom value outside the range is
        // therefore edited in the number field, which has no such limit set here.
        trackbar.clamp = true;
        result.response = ui::trackbar(bar, std::move(trackbar));
        // The caption stands above the bar; the screen reader hears it as the bar's name.
        page.ctx().edit_accessible_node(result.response.id, [&](ui::AccessNode& node) { node.label = caption; });
        if (result.response.changed && edited != value) result.changed = edited;
    }
    // The readout's control id is the slider's plus one. Its rectangle is read without a test, so
    // every Slider row in the word table must give one.
    const ui::Rect readout = frontend::dialog_control_rect(layout, word.control + 1u, *word.readout_rect);
    const ui::Id readout_id = ui::Id::with_number("original-option-value", word.word);
    // Shows the value from the start of the frame; a drag made just now is read back from the
    // draft on the next one.
    if (value >= word.minimum && value <= word.maximum) {
        ui::Ui label = ui::child_region(page, readout_id, readout, {.clip = true});
        (void)frontend::frontend_ui::default_font_label_owned(label, readout,
                                                              option_readout_text(view.menu, word.control, value));
        return result;
    }
    std::int32_t typed = value;
    const ui::Response field = number_field(page, readout, readout_id, caption + " value", typed);
    // option_word does the registering, help and focus work for the bar only, so this second
    // control has to do its own.
    layout.register_control(word.control + 1u, field);
    original_control_help(page, field, view.menu, word.control);
    keep_focus_visible(page, field, view.page.option_focus);
    // Runs after the bar's check, so a typed number wins if both changed in one frame.
    if (field.changed && typed != value) result.changed = typed;
    return result;
}

// A check box for 0 and 1; any other value is a number field.
ControlResult toggle(const SchemeEditorView& view, ui::Ui& page, const frontend::Layout& layout, const OptionWord& word,
                     std::int32_t value) {
    ControlResult result;
    const ui::Rect rect = frontend::dialog_control_rect(layout, word.control, word.control_rect);
    const ui::Id id = ui::Id::with_number("original-option-toggle", word.word);
    // A check box can show only 0 and 1. A value such as 2 would look ticked or clear and lose its
    // number, so it gets a field.
    if (value == 0 || value == 1) {
        bool checked = value == 1;
        ui::Ui box = ui::child_region(page, id, rect, {.clip = true});
        result.response = ui::Checkbox(checked, ui::WidgetText(option_check_caption(view.menu, word))).ui(box);
        if (result.response.changed) result.changed = checked ? 1 : 0;
        return result;
    }
    const std::string caption = option_label(view.menu, word);
    // Caption and field share the control's rectangle: a width of 171 gives the caption 85 and the
    // field the other 86.
    const float half = std::floor(rect.width() / 2.0f);
    (void)frontend::frontend_ui::default_font_label_owned(
        page, ui::Rect::from_min_size(rect.min, {half, rect.height()}), caption);
    std::int32_t typed = value;
    result.response = number_field(page, ui::Rect::from_min_max({rect.min.x + half, rect.min.y}, rect.max), id,
                                   caption + " value", typed);
    if (result.response.changed && typed != value) result.changed = typed;
    return result;
}

// The choice field: the current value's text, a row per named value.
ControlResult choice(const SchemeEditorView& view, ui::Ui& page, const frontend::Layout& layout, const OptionWord& word,
                     const std::string& caption, std::int32_t value) {
    ControlResult result;
    ui::Rect rect = frontend::dialog_control_rect(layout, word.control, word.control_rect);
    // The template's own height for the control is ignored; its top, left and width are kept.
    rect.max.y = rect.min.y + kChoiceHeight;
    const std::string text = option_choice_text(word.word, value);
    // Starts as the current value, so closing the list without a choice, or choosing the current
    // row, reports no change.
    std::int32_t picked = value;
    ui::Ui field = ui::child_region(page, std::nullopt, rect);
    const ui::DropdownResponse dropdown = ui::choice_dropdown(
        field, ui::Id::with_number("original-option-choice", word.control), ui::WidgetText(text),
        [&](ui::Ui& rows) {
            // Values without a name get no row. If the current value is a custom one, no row is
            // highlighted and the field shows its number.
            for (std::int32_t v = word.minimum; v <= word.maximum; ++v) {
                const auto name = option_choice_name(word.word, v);
                if (!name) continue;
                if (ui::choice_dropdown_row(rows, v == value, ui::WidgetText(*name)).clicked && v != value) picked = v;
            }
        },
        rect.width());
    result.response = dropdown.field;
    // The dropdown is given only the value's text, so the caption and the value are set here for
    // screen readers.
    page.ctx().edit_accessible_node(result.response.id, [&](ui::AccessNode& node) {
        node.label = caption;
        node.value = text;
    });
    if (picked != value) result.changed = picked;
    (void)view;
    return result;
}

// Stands in the control's place when the word can't be read. Nothing is registered or focusable,
// since there is no value to edit.
void unavailable(ui::Ui& page, const frontend::Layout& layout, const SchemeEditorView& view, const OptionWord& word) {
    const ui::Rect rect = frontend::dialog_control_rect(layout, word.control, word.control_rect);
    (void)frontend::frontend_ui::default_font_label_owned(page, rect,
                                                          option_label(view.menu, word) + std::string(kUnavailable));
}

void option_word(const SchemeEditorView& view, ui::Ui& page, const frontend::Layout& layout, const OptionWord& word,
                 bool idle) {
    // Empty without an open draft, or when the record is too short for this word or isn't
    // recognised.
    const std::optional<std::int32_t> value =
        view.schemes.options ? option_word_value(view.schemes.options->draft(), word.word) : std::nullopt;
    if (!value) return unavailable(page, layout, view, word);
    const std::string caption = option_label(view.menu, word);
    // Toggles have no caption rectangle; their text is part of the check box.
    if (word.caption_rect) {
        const ui::Rect rect = frontend::dialog_control_rect(layout, word.caption, *word.caption_rect);
        (void)frontend::frontend_ui::default_font_label_owned(page, rect, caption);
    }
    // All words share one page, so its state is saved and put back. Setting it to true afterwards
    // would enable a page its caller had disabled.
    const bool was_enabled = page.enabled();
    if (!idle) page.set_enabled(false);
    ControlResult result;
    switch (word.kind) {
        case OptionControl::Slider: result = slider(view, page, layout, word, caption, *value); break;
        case OptionControl::Toggle: result = toggle(view, page, layout, word, *value); break;
        case OptionControl::Choice: result = choice(view, page, layout, word, caption, *value); break;
    }
    page.set_enabled(was_enabled);
    original_control_help(page, result.response, view.menu, word.control);
    frontend::paint_original_focus_frame(page, result.response, ui::Color32::kBlack, true);
    layout.register_control(word.control, result.response);
    keep_focus_visible(page, result.response, view.page.option_focus);
    if (!result.changed) return;
    // The draft is known to exist here, because the value was read from it. The edit goes in as a
    // span of one word, and a refusal ends up in the notice.
    const content::OptionWordEdit edit{word.word, *result.changed};
    if (auto edited = view.schemes.options->edit({&edit, 1}); !edited) view.schemes.notice = std::move(edited.error());
}

// A template smaller than the controls it leaves to their built-in places
// would let the scroll area cut them off: the page is made as large as
// everything placed on it.
void reserve_placed_controls(ui::Ui& page, const frontend::Layout& layout) {
    // Starting at the origin keeps the reserved size from going negative, whatever the rectangles
    // are.
    ui::Pos2 far = layout.origin();
    const auto cover = [&](ui::Rect r) {
        far.x = std::max(far.x, r.max.x);
        far.y = std::max(far.y, r.max.y);
    };
    for (const OptionGroup& group : option_groups())
        cover(frontend::dialog_control_rect(layout, group.id, group.frame));
    for (const OptionWord& word : option_word_table())
        cover(frontend::dialog_control_rect(layout, word.control, word.control_rect));
    // The cursor goes back to the origin first, so the reserved area starts there and not wherever
    // the layout left off.
    page.set_cursor(layout.origin());
    (void)page.reserve(far - layout.origin());
}

}  // namespace

// Reads one word from a raw record. The size is tested before the signature is compared, so the
// comparison can't run past a short buffer.
std::optional<std::int32_t> option_word_value(const std::vector<std::uint8_t>& record, std::size_t word) {
    if (record.size() != 131 && record.size() != 135) return std::nullopt;
    if (std::memcmp(record.data(), kSignature.data(), kSignature.size()) != 0) return std::nullopt;
    const std::size_t at = kSignature.size() + 4 * word;
    // A record of 131 bytes holds words 0 to 30 and one of 135 also word 31. That word starts at
    // byte 131, so the shorter record gives no value for it.
    if (at + 4 > record.size()) return std::nullopt;
    // Lowest byte first. The bytes are widened to unsigned before shifting so the top one can't
    // overflow a signed int; four FF bytes become -1 after the cast.
    const std::uint32_t raw = std::uint32_t{record[at]} | std::uint32_t{record[at + 1]} << 8 |
                              std::uint32_t{record[at + 2]} << 16 | std::uint32_t{record[at + 3]} << 24;
    return static_cast<std::int32_t>(raw);
}

// Called for each control after it is drawn. It notes the focused one in the memory, and gives
// focus back to the remembered one when it turns up again.
void keep_focus_visible(const ui::Ui& ui, const ui::Response& response, FocusMemory& memory) {
    if (response.has_focus()) memory.last_focused = response.id;
    // Focus is restored only if nothing else holds it and the control can take input. The request
    // is then cleared, so it works once and can't pull focus back later.
    if (memory.restore == response.id && response.interactive && !ui.ctx().focused()) {
        response.request_focus();
        memory.restore.reset();
        response.scroll_to_me(1);
        return;
    }
    // Scrolls only when a corner of the focused control lies outside the visible part, so a
    // control in full view doesn't move the page.
    const ui::Rect visible = ui.clip_rect();
    if (response.has_focus() && !(visible.contains(response.rect.min) && visible.contains(response.rect.max)))
        response.scroll_to_me(1);
}

// Fonts and style come first because the group titles are measured with them. The frames are drawn
// before the words so the controls lie on top, and the page size is settled last.
void option_fields_page(const SchemeEditorView& view, ui::Ui& page) {
    frontend::Layout layout(option_template(view.menu), kOptionPageWidth, kOptionPageHeight, page);
    frontend::original_template_fonts(page, layout.dialog() ? layout.dialog()->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(page);
    for (const OptionGroup& group : option_groups()) group_frame(page, layout, view.menu, group);
    const bool idle = view.worker_idle();
    for (const OptionWord& word : option_word_table()) option_word(view, page, layout, word, idle);
    layout.finish(page);
    reserve_placed_controls(page, layout);
}

}  // namespace kx::client::scheme_editor
