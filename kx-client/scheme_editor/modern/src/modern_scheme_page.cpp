// The modern scheme page, one frame: a stale operation dropped, a parked
// save taken, the library asked for once, the facts of the open editor, the
// title card and the body, the choice list, the unapplied-changes or delete
// question or the replace question, then the action the body answered with.
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu/workshop_page.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/menu_kit/workshop_state.hpp"
#include "kx/client/scheme_editor/navigation.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/option_words.hpp"
#include "kx/client/scheme_editor/presets.hpp"
#include "kx/client/scheme_editor/save_dialogs.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::scheme_editor::modern {

namespace {

using content::SchemeKind;

// The menu's requests the page queues: leaving the list, a refusal, a
// question or list opening, and a finished save.
constexpr std::uint8_t kListClosedCue = 2;
constexpr std::uint8_t kRefuseCue = 6;
constexpr std::uint8_t kOpenCue = 7;
constexpr std::uint8_t kSavedCue = 9;
// Counted in characters, not bytes: the text field gets it as its limit and save() tests the
// trimmed name against it through characters().
constexpr std::size_t kNameLimit = 20;
// Id of the frontend string that save() shows when a weapon scheme's name is reserved; an English
// sentence stands in when the menu has no such string.
constexpr std::uint16_t kReservedNameText = 157;

// Any editor kind other than Weapons is treated as Options, so a further kind added to the shell
// would open the options page here.
SchemeKind kind_of(shell::EditorKind kind) {
    return kind == shell::EditorKind::Weapons ? SchemeKind::Weapons : SchemeKind::Options;
}
shell::EditorKind editor_kind_of(SchemeKind kind) {
    return kind == SchemeKind::Weapons ? shell::EditorKind::Weapons : shell::EditorKind::Options;
}

// An empty result means that there is no draft to compare or apply. apply() takes the bytes before
// committing, while saved_check() and current_scheme_name() match them against the library's
// payloads.
std::optional<std::vector<std::uint8_t>> draft_bytes(const content::SchemeStorage& schemes, SchemeKind kind) {
    return content::open_scheme_bytes(schemes, kind);
}

// The bottom is raised to the top when the page is too short, which gives an area of no height
// instead of an inverted one: top 100 with bottom 80 becomes 100 to 100.
ui::Rect rows_of(ui::Rect r, float top, float bottom) {
    return ui::Rect::from_min_max({r.min.x, top}, {r.max.x, std::max(top, bottom)});
}

std::string trimmed(std::string_view text) {
    // The cast matters for UTF-8 names: std::isspace is undefined for a negative value, which a
    // plain char can hold for bytes from 0x80 up.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The characters of UTF-8 text: bytes that start one.
std::size_t characters(std::string_view text) {
    // Continuation bytes have the top bits 10, so masking them with 0xC0 gives 0x80 and they are
    // skipped. The two bytes 0xC3 0xA9 count as one character: the first masks to 0xC0, the second
    // to 0x80.
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The option word's row control: its slider, toggle or choice, a note for
// a value its control cannot show, and absent for a word the draft lacks.
menu::SchemeValueControl option_control(const ModernSchemeView& view, const OptionWord& word, bool present,
                                        std::int32_t value) {
    const std::string label = option_label(view.editor.menu, word);
    // Tested before the value is looked at, because option_groups_area() passes 0 as a filler when
    // the draft has no such word; a toggle would otherwise show that filler as off.
    if (!present) return menu::SchemeAbsent{label};
    switch (word.kind) {
        case OptionControl::Slider:
            return menu::SchemeSlider{label, option_readout_text(view.editor.menu, word.control, value), word.minimum,
                                      word.maximum, value};
        case OptionControl::Toggle:
            // Only 0 and 1 map onto the two states. A draft holding 2 gets a note reading "2", so
            // the odd value stays visible and is not silently turned into on or off.
            if (value == 0 || value == 1) return menu::SchemeToggle{label, value == 1};
            return menu::SchemeNote{label, fmt::format("{}", value)};
        case OptionControl::Choice: {
            // The shown text comes from the current value itself, separately from the list below,
            // so the field has a text of its own even when the value is not among the options
            // offered.
            menu::SchemeChoice choice{label, option_choice_text(word.word, value), value, {}};
            // Both ends are included. A value in the range without a name is left out of the list,
            // so the user cannot pick it.
            for (std::int32_t v = word.minimum; v <= word.maximum; ++v)
                if (auto name = option_choice_name(word.word, v)) choice.options.push_back({v, std::string(*name)});
            return choice;
        }
    }
    // Reached only if the word's kind is none of the three enumerators handled above.
    return menu::SchemeAbsent{label};
}

// The rows of one scrolled panel. A row wholly in view is drawn; a row
// within a pitch beyond either edge, and the focused row while it is not
// wholly in view, only joins the focus list, so that the keys and pads can
// move onto it while nothing hidden is drawn or read out. A row the keys or
// a pad move onto outside the view is scrolled fully into it with a margin
// once the content's height is known; the pointer, a pick from a list and
// the page's own focus requests scroll nothing.
class ScrolledRows {
public:
    // The offset must be the one the rows were laid out with in this frame, since finish() uses it
    // to turn screen positions back into content positions. The pitch is the distance from one
    // row's top to the next.
    ScrolledRows(menu::MenuFrame& frame, ui::Rect viewport, float offset, float pitch)
        : frame_(frame), viewport_(viewport), offset_(offset), pitch_(pitch) {}
    // Two opposite corners are enough for an upright rectangle. A row cut by an edge counts as not
    // shown, so the callers neither draw it nor take input from it.
    bool shown(ui::Rect row) const { return viewport_.contains(row.min) && viewport_.contains(row.max); }
    // A row not shown joins the focus list when it is near the view or focused.
    void join(ui::Rect row, ui::Id id) {
        menu::MenuFocus& focus = frame_.focus;
        // With a view from 100 to 300 and a pitch of 20, a row from 85 to 95 is near because 95 is
        // greater than 80, while a row from 50 to 60 is not and joins only if it has the focus.
        const bool near = row.max.y > viewport_.min.y - pitch_ && row.min.y < viewport_.max.y + pitch_;
        if (!near && focus.current != id) return;
        focus.list.push_back({id, row, focus.order, menu::kFocusButton});
        // The frame may carry a separate navigation record; the row has to stand in both lists, or
        // movement worked out from that record would not find it.
        if (focus.navigation != nullptr) focus.navigation->items.push_back({id, row, focus.order, menu::kFocusButton});
        // The row is remembered only in the frame in which the focus arrives on it. Without the
        // test against the previous focus, a focused row outside the view would pull the panel
        // back in later frames, and the user could not scroll away from it.
        if (focus.current == id && focus.previous != id && navigated()) wanted_ = std::pair{id, row};
    }
    // To be called after the last row, since join() sets the wanted row during the loop and the
    // content's height is known only then. It does nothing when no hidden row gained the focus, or
    // when the focus has moved on since that row joined.
    void finish(menu::MenuScroll& scroll, float content) {
        if (!wanted_ || frame_.focus.current != wanted_->first) return;
        const ui::Rect row = wanted_->second;
        const float margin = 0.4f * frame_.u;
        // Position within the content, independent of scrolling. With the view's top at 100 and an
        // offset of 50, a row laid out at 90 lies at 90 - 100 + 50 = 40.
        const float top = row.min.y - viewport_.min.y + offset_;
        const float bottom = row.max.y - viewport_.min.y + offset_;
        float next = scroll.offset;
        // The smallest move that shows the row with its margin. With a margin of 8, a row starting
        // at 40 under an offset of 50 gives 32; in a view 200 high at offset 0, a row ending at
        // 250 gives 250 + 8 - 200 = 58.
        if (top - margin < next)
            next = top - margin;
        else if (bottom + margin > next + viewport_.height())
            next = bottom + margin - viewport_.height();
        // The margin can push the first row's target below zero and the last row's past the end.
        // The inner max keeps the upper bound from going negative when the content is shorter than
        // the view, as std::clamp needs its bounds in order.
        next = std::clamp(next, 0.0f, std::max(content - viewport_.height(), 0.0f));
        // Leaving here when nothing changes avoids asking for a repaint that would show the same
        // picture.
        if (next == scroll.offset) return;
        scroll.offset = next;
        // This frame's rows were already placed with the old offset, so another frame is needed to
        // show them at the new one.
        frame_.ui.ctx().request_repaint();
    }

private:
    // The focus moved by the keys or a pad this frame.
    bool navigated() const {
        return frame_.focus.navigation != nullptr ? frame_.focus.navigation->navigated : frame_.focus.focus_moved;
    }
    // Held by reference, so the helper must not outlive the frame it was made for; both areas keep
    // it as a local.
    menu::MenuFrame& frame_;
    ui::Rect viewport_;
    float offset_, pitch_;
    std::optional<std::pair<ui::Id, ui::Rect>> wanted_;
};

}  // namespace

// Turns a control id back into a word number. Success is also returned when nothing was edited, so
// the caller cannot tell an ignored id from an accepted edit.
std::expected<void, std::string> edit_weapon_field(weapon_editor::WeaponEditor& editor, std::uint8_t row,
                                                   std::uint16_t control, std::int32_t value) {
    constexpr std::uint16_t kFirst = 5001, kLast = 5171, kStep = 5;
    // The accepted ids are 5001, 5006 and so on up to 5171, which give the words 0 to 34. An id
    // between two steps, such as 5003, is ignored; without the remainder test the division would
    // round it down to a neighbouring word.
    if (control < kFirst || control > kLast || (control - kFirst) % kStep != 0) return {};
    const auto word = static_cast<std::uint8_t>((control - kFirst) / kStep);
    if (word == 4) return {};  // no field edits word 4
    // These are the ids 5016 and 5071. Their edit is addressed by word number, and the value is
    // handed on as it came, without a check here.
    if (word == 3 || word == 14) {
        // The span passed on the next line points at this local, so the edit has to stay alive
        // until edit_words returns.
        const weapon_editor::WordEdit edit{row, word, value};
        return editor.edit_words({&edit, 1});
    }
    return editor.edit_control(row, control, value);
}

namespace {

// The seven groups in two columns, titled, their rows below; the edits of
// the frame go to the editor once every row is drawn.
void option_groups_area(const ModernSchemeView& view, menu::MenuFrame& frame, const SchemeBodyInput& in,
                        bool editable) {
    const float u = frame.u;
    menu::SchemePageState& state = view.state;
    // One offset moves both columns together, and it is read before any row is placed.
    const float offset = menu::menu_scroll_offset(state.groups, frame, in.editor);
    const float gap = 1.2f * u;
    // With u at 10 and an area 612 wide, the gap takes 12 and each column gets 300.
    const float column = (in.editor.width() - gap) / 2.0f;
    // Each column has its own running position, already shifted up by the scroll offset, so groups
    // of different lengths do not push down those in the other column.
    std::array<float, 2> y{in.editor.min.y - offset, in.editor.min.y - offset};
    // Null without an open options editor; the words then read as missing and their rows are drawn
    // as absent.
    const auto* draft = view.editor.schemes.options ? &view.editor.schemes.options->draft() : nullptr;
    ScrolledRows rows(frame, in.editor, offset, 2.3f * u);
    // Collected instead of applied at once, so that the rows of one frame all read the same draft
    // and the editor is not changed while the draft pointer is in use.
    std::vector<content::OptionWordEdit> edits;
    for (const OptionGroup& group : option_groups()) {
        const std::size_t c = group.number <= 3 ? 0 : 1;  // groups 1 to 3 on the left
        const float x = in.editor.min.x + static_cast<float>(c) * (column + gap);
        const ui::Rect title = ui::Rect::from_min_size({x, y[c]}, {column, 1.5f * u});
        if (rows.shown(title)) {
            const std::string caption = option_group_title(view.editor.menu, group);
            menu::paint_menu_caps(frame.ui.painter(), caption, menu::kInk, title.min, u);
            menu::register_menu_widget(frame.ui, ui::Id::with(in.page, "group", group.number), title,
                                       ui::WidgetType::Label, caption, true);
        }
        // Advanced whether or not the title was drawn. Skipping it for hidden titles would shift
        // the rows below and falsify the content height.
        y[c] += 1.5f * u;
        for (const std::uint8_t w : option_group_words(group.number)) {
            const OptionWord& word = option_word_table()[w];
            const ui::Rect rect = ui::Rect::from_min_size({x, y[c]}, {column, 2.0f * u});
            // The row is 2.0 units high and the step 2.3, which leaves a gap of 0.3. The step has
            // to agree with the pitch given to ScrolledRows, and it comes before the early
            // continue so that hidden rows still take up their place.
            y[c] += 2.3f * u;
            const ui::Id id = ui::Id::with(in.page, "option", std::uint16_t{w});
            if (!rows.shown(rect)) {
                rows.join(rect, id);
                continue;
            }
            // No value means that the draft lacks this word, which differs from a stored 0: the
            // row is drawn as absent and cannot be edited.
            const std::optional<std::int32_t> read = draft ? option_word_value(*draft, w) : std::nullopt;
            const bool present = read.has_value();
            const std::int32_t value = read.value_or(0);
            const auto row = menu::scheme_value_row(frame, id, rect, option_control(view, word, present, value),
                                                    editable && present);
            // A control may report a change yet end on the value it began with; comparing the two
            // keeps such a change from reaching the editor.
            if (row.changed && present && row.value != value) edits.push_back({w, row.value});
        }
        y[c] += 0.7f * u;
    }
    // The running positions contain the negative offset, so it is added back. With the area's top
    // at 100, an offset of 50 and the longer column ending at 650, the height is 650 + 50 - 100 =
    // 600, which does not change as the panel scrolls.
    const float content = std::max(y[0], y[1]) + offset - in.editor.min.y;
    // Comes before the scroll bar because it may change the offset in the scroll state that the
    // bar is given.
    rows.finish(state.groups, content);
    menu::menu_scroll_bar(state.groups, frame.ui.painter(), in.editor, u, content);
    // Edits gathered while a job runs are dropped and not kept for later.
    if (!view.editor.worker_idle() || !view.editor.schemes.options) return;
    // Edits go in one at a time, so a refused one does not hold back the others. If several are
    // refused, the notice shows the last reason.
    for (const content::OptionWordEdit& edit : edits)
        if (auto done = view.editor.schemes.options->edit({&edit, 1}); !done)
            view.editor.schemes.notice = std::move(done.error());
}

// Null when the menu has no bundle, the bundle no dialogs, or the dialogs no entry for this
// weapon; weapon_area() accepts all three. The pointer leads into the bundle's own map, so it is
// for use within the frame and not for keeping.
const frontend_menu::DialogTemplate* weapon_template_of(const frontend::MenuPanel& menu, std::uint8_t row) {
    if (!menu.bundle || !menu.bundle->dialogs) return nullptr;
    const auto it = menu.bundle->dialogs->find(kWeaponTemplateBase + row);
    return it == menu.bundle->dialogs->end() ? nullptr : &it->second;
}

// The weapon list on the left, the chosen weapon's name and its fields
// beside it; the edits of the frame go to the editor once all are drawn.
void weapon_area(const ModernSchemeView& view, menu::MenuFrame& frame, const SchemeBodyInput& in, bool editable) {
    const float u = frame.u;
    menu::SchemePageState& state = view.state;
    const ui::Rect list =
        ui::Rect::from_min_size(in.editor.min, {std::min(12.0f * u, in.editor.width()), in.editor.height()});
    const float list_offset = menu::menu_scroll_offset(state.weapon_list, frame, list);
    // The same number that finds a weapon's dialog template also serves as the id of its name
    // among the frontend strings; the built-in row name is the fallback.
    const auto weapon_name = [&](std::uint8_t r) {
        return view.editor.menu.frontend_string(static_cast<std::uint16_t>(kWeaponTemplateBase + r))
            .value_or(formats::weapon_row_name(r));
    };
    ScrolledRows list_rows(frame, list, list_offset, 2.0f * u);
    for (std::uint8_t r = 0; r < kWeaponRows; ++r) {
        const ui::Rect rect = ui::Rect::from_min_size({list.min.x, list.min.y - list_offset + r * 2.0f * u},
                                                      {list.width() - 0.6f * u, 1.85f * u});
        const ui::Id id = ui::Id::with(in.page, "weapon", r);
        if (!list_rows.shown(rect)) {
            list_rows.join(rect, id);
            continue;
        }
        const bool selected = state.weapon_row == r;
        const auto row = menu::menu_marked_row(frame, id, rect, weapon_name(r), selected, selected);
        // Picking the weapon that is already chosen leaves its fields scrolled where they were.
        if (row.activated && state.weapon_row != r) {
            state.weapon_row = r;
            state.fields.offset = 0.0f;  // a new weapon's fields from their top
        }
    }
    // The height comes from the number of weapons and not from a running position, so the 2.0 here
    // must stay equal to the row step used in the loop.
    list_rows.finish(state.weapon_list, kWeaponRows * 2.0f * u);
    menu::menu_scroll_bar(state.weapon_list, frame.ui.painter(), list, u, kWeaponRows * 2.0f * u);

    // Checked only after the list is drawn, so without a weapons draft the list still works and
    // just the heading and fields are missing.
    weapon_editor::WeaponEditor* editor = view.editor.schemes.weapons ? &*view.editor.schemes.weapons : nullptr;
    if (!editor) return;
    // Read after the list loop, so a weapon picked in this frame already shows its own fields. The
    // clamp keeps a stored row past the end from being used to read the draft.
    const std::uint8_t r = std::min<std::uint8_t>(state.weapon_row, kWeaponRows - 1);
    const float left = list.max.x + 1.6f * u;
    if (left < in.editor.max.x) {
        const std::string heading = weapon_name(r);
        const menu::MenuTextStyle style = menu::MenuTextStyle::heading();
        const float room = in.editor.max.x - left;
        // The heading shrinks by one at a time until it fits or the size is 8 or less: from 24 it
        // tries 23, 22 and so on. A very long name may therefore still run past the edge at the
        // smallest size.
        float size = 1.5f * u;
        while (size > 8.0f && menu::measure_menu_text(frame.ui.ctx(), heading, style, size).x > room) size -= 1.0f;
        const ui::Vec2 shown = menu::paint_menu_text(frame.ui.painter(), heading, style, left, in.editor.min.y, size);
        menu::register_menu_widget(frame.ui, ui::Id::with(in.page, "weapon-heading"),
                                   ui::Rect::from_min_size({left, in.editor.min.y}, shown), ui::WidgetType::Label,
                                   heading, true);
    }
    // The min and max keep the rectangle from turning inside out when the area is lower than the
    // heading or too narrow to leave room beside the list.
    const ui::Rect fields = ui::Rect::from_min_max({left, std::min(in.editor.max.y, in.editor.min.y + 2.4f * u)},
                                                   {std::max(left, in.editor.max.x), in.editor.max.y});
    // Read after the list has handled a pick, so the offset that a new weapon resets to 0 is the
    // one used here.
    const float offset = menu::menu_scroll_offset(state.fields, frame, fields);
    float y = fields.min.y - offset;
    const frontend_menu::DialogTemplate* dialog = weapon_template_of(view.editor.menu, r);
    // A check box shows on or off only where the weapon's template draws
    // a two-state box (or there is no template).
    const auto two_state = [&](std::uint16_t control) {
        // Without a template nothing contradicts a plain on/off box, so the value alone decides.
        // With one, a control missing from its states does not count as a two-state box.
        if (!dialog) return true;
        const auto it = dialog->check_states.find(control);
        return it != dialog->check_states.end() && it->second == 2;
    };
    std::vector<std::pair<std::uint16_t, std::int32_t>> edits;
    ScrolledRows field_rows(frame, fields, offset, 2.4f * u);
    for (const std::uint8_t w : weapon_field_words(r, dialog)) {
        const WeaponFieldControl* entry = weapon_field_control(w);
        // A word without an input control is skipped before the position advances, so it leaves no
        // empty row.
        if (!entry) continue;
        const ui::Rect rect = ui::Rect::from_min_size({fields.min.x, y}, {fields.width() - 0.6f * u, 2.1f * u});
        y += 2.4f * u;
        // The weapon's row is part of the id, so the same field of two weapons is two widgets, and
        // focus or input state tied to one does not pass to the other.
        const ui::Id id = ui::Id::with(in.page, "weapon-field", r, entry->input_control);
        if (!field_rows.shown(rect)) {
            field_rows.join(rect, id);
            continue;
        }
        const std::int32_t value = weapon_word(editor->draft(), r, w);
        const std::string caption = view.editor.menu.frontend_string(entry->caption_control)
                                        .value_or(std::string(WEAPON_FIELD_CAPTIONS[entry->caption_index]));
        menu::SchemeValueControl control = menu::SchemeAbsent{caption};
        // A field that is no check box becomes a slider whatever its value. A check box needs both
        // a value of 0 or 1 and a two-state template; otherwise its bits are shown in hexadecimal,
        // so 5 reads 0x00000005 and -1 reads 0xffffffff.
        if (!entry->check_box)
            control = menu::SchemeSlider{
                caption, weapon_control_value_text(view.editor.menu, entry->input_control, value),
                static_cast<std::int32_t>(entry->minimum), static_cast<std::int32_t>(entry->maximum), value};
        else if ((value == 0 || value == 1) && two_state(entry->input_control))
            control = menu::SchemeToggle{caption, value == 1};
        else  // raw bits a box cannot show
            control = menu::SchemeNote{caption, fmt::format("0x{:08x}", static_cast<std::uint32_t>(value))};
        const auto row = menu::scheme_value_row(frame, id, rect, control, editable);
        if (row.changed && row.value != value) edits.emplace_back(entry->input_control, row.value);
    }
    // The same sum as for the option groups, with a single column: the last position with the
    // scroll offset taken out.
    field_rows.finish(state.fields, y + offset - fields.min.y);
    menu::menu_scroll_bar(state.fields, frame.ui.painter(), fields, u, y + offset - fields.min.y);
    // As with the options, edits made while a job runs are dropped. The others go to the weapon
    // whose fields were drawn, since r is fixed for the whole frame.
    if (!view.editor.worker_idle()) return;
    for (const auto& [control, value] : edits)
        if (auto done = edit_weapon_field(*editor, r, control, value); !done)
            view.editor.schemes.notice = std::move(done.error());
}

void pick(const ModernSchemeView& view, SchemeKind kind, const SchemeChoice& choice) {
    menu::SchemePageState& state = view.state;
    // A saved copy needs no remembered label, because current_scheme_name() finds its name by
    // comparing bytes. Defaults and supplied files are not in that comparison, so their label is
    // kept for the Scheme field.
    state.remembered_label = choice.kind == 1 ? std::nullopt : std::optional(choice.label);
    content::SchemeStorage& schemes = view.editor.schemes;
    const shell::EditorKind editor_kind = editor_kind_of(kind);
    // While a job runs the draft is left alone; the list still closes below.
    if (view.editor.worker_idle()) {
        if (choice.kind == 1) {
            const content::SchemeCopy* copy = nullptr;
            if (schemes.library)
                for (const content::SchemeCopy& c : schemes.library->copies)
                    if (c.kind == kind && c.name == choice.key) copy = &c;
            if (copy) {
                // Payload and name are copied out first because the next call may change the
                // storage that the found copy lives in.
                std::vector<std::uint8_t> bytes = copy->payload;
                const std::string name = copy->name;
                if (auto done = apply_supplied_preset(schemes, editor_kind, bytes); done) {
                    // Recorded only once the draft has taken the bytes. current_scheme_name() uses
                    // the record to prefer this copy over another with the same contents.
                    schemes.selection = content::SchemeSelection{name, kind, std::move(bytes)};
                    schemes.notice = fmt::format("{} selected.", name);
                } else {
                    schemes.notice = std::move(done.error());
                }
            }
        } else if (choice.kind == 2) {
            // The file is read by a job, so the draft does not change here. An empty result leaves
            // the notice and the flag as they are; otherwise the flag is set only if the read
            // began, and a refusal's text becomes the notice.
            if (view.editor.read_supplied)
                if (const auto started = view.editor.read_supplied(editor_kind, choice.key)) {
                    schemes.replace_on_read = started->has_value();
                    schemes.notice = *started ? std::string("Loading the scheme…") : started->error();
                }
        } else {
            // Only weapons take default bytes from outside; for options, or without the callback,
            // original_defaults() is called with none.
            const auto defaults =
                kind == SchemeKind::Weapons && view.weapon_defaults ? view.weapon_defaults() : std::nullopt;
            const auto done = original_defaults(schemes, editor_kind, defaults);
            schemes.notice = done ? std::string("Original defaults selected.") : done.error();
        }
    }
    // Done for any choice, whether or not it could be loaded. The options or the weapon fields
    // then start from their top, while the weapon list keeps its place.
    state.picker_open = false;
    (kind == SchemeKind::Options ? state.groups : state.fields).offset = 0.0f;
}

// The common way out for Cancel, Discard and a back press without changes. The page's open
// questions and rows are closed first, so that none of them is still open when the page is next
// shown.
void leave(const ModernSchemeView& view) {
    view.state.asking = false;
    view.state.delete_name.reset();
    view.state.picker_open = false;
    view.state.save_as_open = false;
    // Asked before the drafts are discarded, so that discarding cannot influence which way the
    // page leaves.
    const bool from_setup = view.editor.from_setup();
    discard_scheme_drafts(view.editor);
    if (from_setup)
        view.editor.go_back();
    else if (view.leave_workshop)
        view.leave_workshop();
}

void apply(const ModernSchemeView& view, SchemeKind kind) {
    const shell::EditorKind editor_kind = editor_kind_of(kind);
    // Asked twice, before and after applying. The editor no longer being shown is taken as the
    // sign that the apply went through, as the apply calls' results are not looked at here.
    const auto on_workshop_editor = [&] {
        return !view.editor.from_setup() && view.editor.shown_editor && view.editor.shown_editor() == editor_kind;
    };
    const bool from_workshop = on_workshop_editor();
    // Taken before applying, since the draft may be gone afterwards and remember_applied needs its
    // bytes.
    const auto bytes = draft_bytes(view.editor.schemes, kind);
    view.state.asking = false;
    kind == SchemeKind::Options ? apply_options(view.editor) : apply_weapons(view.editor);
    if (!from_workshop || on_workshop_editor() || !bytes) return;  // from Play, or refused: the notice says why
    content::SchemeStorage& schemes = view.editor.schemes;
    // Set first and replaced just below if the scheme could not be kept. That failure does not
    // undo the apply: the scheme still holds for this run and the page is left as usual.
    schemes.notice = "Applied. Your next battles use this scheme.";
    if (view.remember_applied)
        if (auto kept = view.remember_applied(kind, *bytes); !kept)
            schemes.notice = fmt::format("Selected for this run; not saved: {}", kept.error());
    view.state.picker_open = false;
    view.state.save_as_open = false;
    if (view.leave_workshop) view.leave_workshop();
}

// Checks the name and starts a save; it does not finish one. The outcome shows up in a later
// frame, when saved_check() finds the copy in the library.
void save(const ModernSchemeView& view, menu::MenuFrame& frame, SchemeKind kind) {
    content::SchemeStorage& schemes = view.editor.schemes;
    // A reference to the text the name field edits, so writing the trimmed name back also changes
    // what the user sees.
    std::string& name = schemes.scheme_copy_name;
    const std::string clean = trimmed(name);
    // Shows the reason and queues the refusal cue. It returns nothing, which lets the checks below
    // refuse and leave in one statement.
    const auto refuse = [&](std::string detail) {
        menu::show_menu_notice(frame, "Can't save", std::move(detail));
        frame.cues.push_back(kRefuseCue);
    };
    // Both limits apply to the trimmed name: a name of blanks counts as empty, and blanks at the
    // ends do not use up any of the twenty characters.
    if (clean.empty() || characters(clean) > kNameLimit)
        return refuse("Enter a scheme name of one to twenty characters.");
    // Written back before the next two calls, which are handed no name of their own and so depend
    // on the one in the storage.
    name = clean;
    if (kind == SchemeKind::Weapons && scheme_name_reserved(view.editor, shell::EditorKind::Weapons)) {
        // Armed again: the original look's message stays hidden and the
        // next refusal plays its cue again.
        schemes.scheme_name_cue_played = false;
        return refuse(view.editor.menu.frontend_string(kReservedNameText)
                          .value_or("Choose a different name for the saved user scheme."));
    }
    if (!view.editor.request_save) return;
    if (auto asked = view.editor.request_save(editor_kind_of(kind)); !asked) return refuse(std::move(asked.error()));
    // Set only once the request was accepted. Until it is cleared, the Save button stays disabled
    // and saved_check() keeps watching for the copy.
    view.state.saving_name = name;
}

// A save is done once its copy stands in the library with the draft's
// bytes; the name is kept while a job runs or Replace waits for its answer.
void saved_check(const ModernSchemeView& view, menu::MenuFrame& frame, SchemeKind kind) {
    menu::SchemePageState& state = view.state;
    const content::SchemeStorage& schemes = view.editor.schemes;
    // Leaves the name in place for a later frame while any of these holds.
    if (!state.saving_name || !view.editor.worker_idle() || schemes.pending_replace) return;
    // Taken out before the outcome is known, so the check runs once per save. A save that failed
    // is not announced, and the Save button can be used again.
    const std::string name = *std::exchange(state.saving_name, std::nullopt);
    const auto bytes = draft_bytes(schemes, kind);
    if (schemes.pending.kind != content::SchemeOperation::Kind::None || schemes.save_waiting_for_library ||
        !schemes.library || !bytes)
        return;
    for (const content::SchemeCopy& copy : schemes.library->copies) {
        // Names are compared without regard to ASCII case, so "Pro" finds a copy called "pro". The
        // payload must match too, or an older copy of that name would pass for a finished save.
        if (copy.kind != kind || base::ascii_lower(copy.name) != base::ascii_lower(name) || copy.payload != *bytes)
            continue;
        state.save_as_open = false;
        menu::show_menu_notice(frame, "Scheme saved", name);
        frame.cues.push_back(kSavedCue);
        return;
    }
}

}  // namespace

std::vector<SchemeChoice> scheme_choices(const ModernSchemeView& view, SchemeKind kind,
                                         std::span<const std::string> supplied) {
    // With the copies A and B and one supplied file, the list reads A, B, Default, then the file's
    // path.
    std::vector<SchemeChoice> out;
    if (view.editor.schemes.library)
        for (const content::SchemeCopy& copy : view.editor.schemes.library->copies)
            if (copy.kind == kind) out.push_back({1, copy.name, copy.name, true});
    // The callback existing is not enough: it is called to see whether it yields bytes, so the
    // weapons entry appears only when there is something to load.
    if (kind == SchemeKind::Options || (view.weapon_defaults && view.weapon_defaults()))
        out.push_back({0, "", "Default", true});
    for (const std::string& path : supplied) out.push_back({2, path, path, true});
    return out;
}

std::optional<std::string> current_scheme_name(const content::SchemeStorage& schemes, SchemeKind kind) {
    const auto bytes = draft_bytes(schemes, kind);
    if (!bytes || !schemes.library) return std::nullopt;
    const std::vector<content::SchemeCopy>& copies = schemes.library->copies;
    // Decides between copies with equal contents: if A and B hold the same bytes and B was picked,
    // B is named. The picked name must still be in the library with those bytes, so a deleted or
    // overwritten copy is not named.
    if (const auto& picked = schemes.selection; picked && picked->kind == kind && picked->bytes == *bytes)
        for (const content::SchemeCopy& copy : copies)
            if (copy.kind == kind && copy.name == picked->name && copy.payload == *bytes) return copy.name;
    // Also names a draft that reached a copy's bytes some other way, for instance by undoing edits
    // or loading a file with the same contents.
    for (const content::SchemeCopy& copy : copies)
        if (copy.kind == kind && copy.payload == *bytes) return copy.name;
    return std::nullopt;
}

// A matching saved copy wins even over a changed draft. After picking "Default" the field reads
// "Default"; the first edit that matches no copy turns it into "Custom".
std::string scheme_field_text(const std::optional<std::string>& current, bool has_draft, bool dirty,
                              const std::optional<std::string>& remembered) {
    if (current) return *current;
    if (!has_draft) return "Choose a scheme";
    if (dirty || !remembered) return "Custom";
    return *remembered;
}

std::optional<SchemePageAction> scheme_page_body(const ModernSchemeView& view, menu::MenuFrame& frame,
                                                 const SchemeBodyInput& in) {
    const float u = frame.u;
    // Holds one answer for the frame. If two controls were activated together, the one drawn later
    // would win.
    std::optional<SchemePageAction> action;
    const bool idle = !in.busy;
    // Top bar: the Scheme field, Undo, Redo and, for a saved copy, Delete.
    const ui::Rect bar = in.top_bar;
    const ui::Vec2 caption =
        menu::paint_menu_text(frame.ui.painter(), "Scheme", menu::MenuTextStyle{}, bar.min.x, bar.min.y, 0.78f * u);
    menu::register_menu_widget(frame.ui, ui::Id::with(in.page, "caption"), ui::Rect::from_min_size(bar.min, caption),
                               ui::WidgetType::Label, "Scheme", true);
    const std::string current = scheme_field_text(in.current_name, in.has_draft, in.dirty, view.state.remembered_label);
    // The buttons start 15.6 units from the right edge and the field ends at 16.4, which leaves a
    // gap of 0.8. The max keeps the field from having a negative width on a narrow page.
    const ui::Rect field = ui::Rect::from_min_max({bar.min.x, bar.min.y + 1.2f * u},
                                                  {std::max(bar.min.x, bar.max.x - 16.4f * u), bar.max.y});
    if (menu::menu_choice_field(frame, ui::Id::with(in.page, "picker"), field, "Scheme", current, idle).activated) {
        frame.cues.push_back(kOpenCue);
        action = SchemePageAction::OpenPicker;
    }
    // The first argument is the distance from the bar's right edge to the button's left side. Undo
    // runs from 15.6 to 11.0, Redo from 10.6 to 6.0 and Delete from 5.6 to 0, so the gaps are 0.4
    // units.
    const auto button = [&](float left, float width) {
        return ui::Rect::from_min_max({bar.max.x - left, bar.min.y + 1.3f * u},
                                      {bar.max.x - left + width, bar.max.y - 0.1f * u});
    };
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "undo"), button(15.6f * u, 4.6f * u), "Undo", 3,
                              idle && in.can_undo)
            .activated)
        action = SchemePageAction::Undo;
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "redo"), button(10.6f * u, 4.6f * u), "Redo", 3,
                              idle && in.can_redo)
            .activated)
        action = SchemePageAction::Redo;
    // The name is tested first, so without a matching saved copy the button is not drawn at all,
    // whereas Undo and Redo stay visible but disabled.
    if (in.current_name &&
        menu::menu_option_row(frame, ui::Id::with(in.page, "delete"), button(5.6f * u, 5.6f * u), "Delete", 5, idle)
            .activated)
        action = SchemePageAction::Confirm;

    // Fields, Save and Apply share this condition: there is a draft, and no job is running that
    // could replace it.
    const bool editable = in.has_draft && idle;
    if (!in.has_draft) {
        const std::string_view text = in.busy ? "Loading…" : "Choose a scheme to begin.";
        const menu::MenuTextStyle style = menu::MenuTextStyle::body(menu::kInk);
        const ui::Vec2 size = menu::measure_menu_text(frame.ui.ctx(), text, style, 1.1f * u);
        const ui::Pos2 at{in.editor.center().x - size.x / 2.0f, in.editor.center().y - size.y / 2.0f};
        (void)menu::paint_menu_text(frame.ui.painter(), text, style, at.x, at.y, 1.1f * u);
    } else if (in.kind == SchemeKind::Options) {
        option_groups_area(view, frame, in, editable);
    } else {
        weapon_area(view, frame, in, editable);
    }

    // The height is tested as well because saved_check() may close the row after save_as_open was
    // copied into the input. The row laid out afterwards then has no height, and the name field
    // disappears in that same frame.
    if (in.save_as_open && in.name_row.height() > 0.0f) {
        const ui::Rect row = in.name_row;
        (void)menu::paint_menu_text(frame.ui.painter(), "Name", menu::MenuTextStyle{}, row.min.x, row.min.y, 0.78f * u);
        std::string& name = view.editor.schemes.scheme_copy_name;
        // Of the 11 units kept free, 0.8 are the gap and 10 the Save button. The field grows to 22
        // units at most and shrinks to nothing on a narrow page.
        const float width = std::max(0.0f, std::min(row.width() - 11.0f * u, 22.0f * u));
        const ui::Rect edit = ui::Rect::from_min_size({row.min.x, row.min.y + 1.1f * u}, {width, 2.4f * u});
        (void)menu::menu_text_edit(frame, ui::Id::with(in.page, "name"), edit, name, "Scheme name", kNameLimit, false);
        const ui::Rect go =
            ui::Rect::from_min_size({edit.max.x + 0.8f * u, edit.min.y - 0.1f * u}, {10.0f * u, 2.6f * u});
        // Disabled while an earlier save is still awaited, so a second request cannot overwrite
        // the name that saved_check() is looking for.
        if (menu::menu_option_row(frame, ui::Id::with(in.page, "save"), go, "Save scheme", 0,
                                  editable && !view.state.saving_name)
                .activated)
            action = SchemePageAction::Save;
    }
    menu::editor_value_note(frame.ui, in.status, view.editor.schemes.notice, in.busy, u);

    // Bottom bar: Save as…, Cancel and Apply.
    const ui::Rect bottom = in.bottom_bar;
    // Both arguments are distances from the right edge. Cancel spans 17.8 to 9.3 and Apply 8.5 to
    // 0, so both are 8.5 units wide with 0.8 between them.
    const auto from_right = [&](float left, float right) {
        return ui::Rect::from_min_max({bottom.max.x - left, bottom.min.y}, {bottom.max.x - right, bottom.max.y});
    };
    const ui::Rect save_as_rect = ui::Rect::from_min_size(bottom.min, {9.0f * u, bottom.height()});
    // Needs a draft but not an idle worker, since it only opens or closes the name row; the Save
    // button inside has the stricter test.
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "save-as"), save_as_rect, "Save as…", 2, in.has_draft)
            .activated)
        action = SchemePageAction::ToggleSaveAs;
    // Stays enabled without a draft and during a job, so the user can leave at any time.
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "cancel"), from_right(17.8f * u, 9.3f * u), "Cancel", 2,
                              true)
            .activated)
        action = SchemePageAction::Back;
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "apply"), from_right(8.5f * u, 0.0f), "Apply", 0, editable)
            .activated)
        action = SchemePageAction::Apply;
    return action;
}

void modern_scheme_page(const ModernSchemeView& view, menu::MenuFrame& frame, ui::Rect content,
                        shell::EditorKind editor_kind) {
    const SchemeKind kind = kind_of(editor_kind);
    menu::SchemePageState& state = view.state;
    content::SchemeStorage& schemes = view.editor.schemes;
    // An operation whose job ended without its result is dropped; a save
    // parked until the library was read is checked now, or dropped when the
    // library did not come; the library is asked for once.
    (void)content::drop_stale_scheme_operation(schemes, view.editor.worker_idle());
    // Comes after the stale operation is dropped and before the library is asked for, so a save
    // parked for a library that did not arrive is settled first and does not carry over to the new
    // request.
    if (view.editor.worker_idle() && schemes.save_waiting_for_library) {
        // Emptied before the check, so that one parked request is looked at once and not again in
        // the next frame.
        const content::SchemeSaveRequest request = *std::exchange(schemes.save_waiting_for_library, std::nullopt);
        if (schemes.library && view.check_save)
            if (auto checked = view.check_save(request); !checked) schemes.notice = std::move(checked.error());
    }
    // A missing storage_available callback counts as storage being there. While it answers no, the
    // request is not marked as made, so the library is still asked for once storage appears.
    if (!schemes.library && !state.library_requested && view.editor.worker_idle() &&
        (!view.storage_available || view.storage_available())) {
        state.library_requested = true;  // a failed load is not retried every frame
        content::start_scheme_library_load(view.storage);
    }
    // Read after the library request, so that a job started just above can already count as
    // running in this frame.
    const bool busy = !view.editor.worker_idle();
    const bool weapons = kind == SchemeKind::Weapons;
    SchemeBodyInput in;
    in.kind = kind;
    // The byte keeps the widgets of the weapons page and the options page apart, though both pages
    // use the same names for their controls.
    in.page = ui::Id::from_text_and_byte("workshop-scheme", weapons ? 0 : 1);
    in.has_draft = weapons ? schemes.weapons.has_value() : schemes.options.has_value();
    in.can_undo = weapons ? schemes.weapons && !schemes.weapons->undo_drafts().empty()
                          : schemes.options && !schemes.options->undo_drafts().empty();
    in.can_redo = weapons ? schemes.weapons && !schemes.weapons->redo_drafts().empty()
                          : schemes.options && !schemes.options->redo_drafts().empty();
    in.dirty = content::scheme_draft_changed(schemes, kind);
    in.busy = busy;
    in.current_name = current_scheme_name(schemes, kind);
    in.save_as_open = state.save_as_open;
    frame.prompts = {menu::Prompt{0, "Select"}, menu::Prompt{1, "Close"}};
    // Runs before the layout below, which reads state.save_as_open again, so a finished save
    // closes the name row in this frame.
    saved_check(view, frame, kind);

    bool back_request = false;
    // The back press is taken only when no list or question is open, as those need it for
    // themselves. Clearing the flag keeps it from being handled a second time later in the frame.
    if (!state.picker_open && !state.asking && !state.delete_name && !schemes.pending_replace && frame.focus.back) {
        back_request = true;
        frame.focus.back = false;
    }

    const float u = frame.u;
    const ui::Rect card =
        menu::paint_menu_title_card(frame, content, content.size(), weapons ? "Weapons" : "Options", std::nullopt, 0.0);
    const float x0 = card.min.x, y0 = card.min.y, x1 = card.max.x, y1 = card.max.y;
    const float name_top = y1 - 8.7f * u;
    in.top_bar = ui::Rect::from_min_max({x0, y0}, {x1, y0 + 3.8f * u});
    // When closed, the row shrinks to no height at its lower edge, and the editor area, which ends
    // 0.6 units above the row's top, grows by 3.2 units.
    in.name_row = state.save_as_open ? ui::Rect::from_min_max({x0, name_top}, {x1, y1 - 5.5f * u})
                                     : ui::Rect::from_min_max({x0, y1 - 5.5f * u}, {x1, y1 - 5.5f * u});
    in.editor =
        rows_of(ui::Rect::from_min_max({x0, y0}, {x1 - 0.9f * u, y1}), y0 + 4.6f * u, in.name_row.min.y - 0.6f * u);
    in.status = ui::Rect::from_min_max({x0, y1 - 5.1f * u}, {x1, y1 - 3.3f * u});
    in.bottom_bar = ui::Rect::from_min_max({x0, y1 - 2.8f * u}, {x1, y1});

    std::optional<SchemePageAction> action;
    {
        // Lives only for this block, so it covers the body but is gone before the list or question
        // is drawn below.
        const menu::PageUnderModal under_list(frame);
        action = scheme_page_body(view, frame, in);
    }
    // Delete asks about the copy the draft is; the page's own question
    // (unapplied changes) names none.
    std::optional<std::string> confirm_name = action == SchemePageAction::Confirm ? in.current_name : std::nullopt;

    // At most one list or question is drawn per frame. The picker comes first; a waiting Replace
    // question holds back the other two, whose flags stay set until it is answered.
    if (state.picker_open) {
        const std::vector<std::string> supplied =
            view.editor.supplied_schemes ? view.editor.supplied_schemes(editor_kind) : std::vector<std::string>{};
        const std::vector<SchemeChoice> choices = scheme_choices(view, kind, supplied);
        // The mark goes by label: the saved copy's name if the draft matches one, otherwise the
        // last picked default or file.
        const std::optional<std::string> marked = in.current_name ? in.current_name : state.remembered_label;
        std::vector<menu::MenuListEntry> entries;
        for (const SchemeChoice& c : choices) entries.push_back({c.label, c.available, marked == c.label});
        const menu::ListOutcome outcome =
            menu::menu_dropdown_list(frame, ui::Id::with(in.page, "picker-list"), in.top_bar, entries, state.picker,
                                     "Apply or cancel your changes before loading a game file");
        if (outcome.kind == menu::ListOutcome::Kind::Dismissed) {
            frame.cues.push_back(kListClosedCue);
            state.picker_open = false;
        }
        // The index refers to the list built in this frame, and the bounds test guards the lookup
        // should the outcome not fit it.
        if (outcome.kind == menu::ListOutcome::Kind::Chosen && outcome.index < choices.size())
            pick(view, kind, choices[outcome.index]);
    } else if (!schemes.pending_replace && state.asking) {
        const std::array<menu::ModalButton, 3> buttons{{{"Apply", 1}, {"Discard", 0}, {"Keep editing", 0}}};
        const menu::ModalDecision decision =
            menu::menu_modal_card(frame, ui::Id::with(in.page, "ask"), "Unapplied changes",
                                  "Apply them for your next battles, discard them, or keep editing.", buttons, 2);
        if (decision.decided) {
            // Any of the three answers closes the question. "Keep editing" sets no action, so the
            // page simply goes on.
            state.asking = false;
            if (decision.index == 0) action = SchemePageAction::Apply;
            if (decision.index == 1) action = SchemePageAction::Back;
        }
    } else if (!schemes.pending_replace && state.delete_name) {
        // Copied because the reset below destroys the stored name before delete_copy and the
        // notice are done with it.
        const std::string name = *state.delete_name;
        const std::uint8_t answer =
            menu::confirm_delete_saved(frame, ui::Id::with(in.page, "ask"), "scheme", "schemes", name);
        if (answer != menu::kDeleteUndecided) state.delete_name.reset();
        if (answer == menu::kDeleteConfirmed && view.editor.delete_copy) {
            if (auto started = view.editor.delete_copy(editor_kind, name))
                schemes.notice = "Deleting the saved scheme…";
            else
                schemes.notice = std::move(started.error());
        }
    } else if (schemes.pending_replace) {
        const std::array<menu::ModalButton, 2> buttons{{{"Replace", 1}, {"Keep it", 0}}};
        const menu::ModalDecision decision = menu::menu_modal_card(
            frame, ui::Id::with(in.page, "overwrite"), "Replace scheme?",
            fmt::format("A saved scheme is already called {}.", schemes.pending_replace->name), buttons, 1);
        if (decision.decided && decision.index == 0) {
            // Taken out before confirming, so the question is closed whatever the answer. The
            // saving name stays set, which lets saved_check() report the replaced copy once it is
            // in the library.
            const content::SchemeSaveRequest request = *std::exchange(schemes.pending_replace, std::nullopt);
            if (view.editor.confirm_save)
                if (auto confirmed = view.editor.confirm_save(request); !confirmed)
                    schemes.notice = std::move(confirmed.error());
        } else if (decision.decided) {
            schemes.pending_replace.reset();
            // No save will follow, so the wait ends here; otherwise the Save button would stay
            // disabled until saved_check() cleared the name.
            state.saving_name.reset();
        }
    }
    // A control or answer from this frame goes before the back press. Confirm set here carries no
    // name, because confirm_name was taken earlier, so it leads to the unapplied-changes question
    // and not to Delete.
    if (!action && back_request) action = in.dirty ? SchemePageAction::Confirm : SchemePageAction::Back;
    if (!action) return;
    switch (*action) {
        case SchemePageAction::OpenPicker:
            state.picker_open = true;
            // A fresh list state, so nothing is left over from the last time it was open. The list
            // itself appears in the next frame, as this frame's overlays are already done.
            state.picker = {};
            break;
        case SchemePageAction::Undo:
        case SchemePageAction::Redo:
            // Tested again at the point of change, so that a draft is not stepped back or forward
            // while a job runs.
            if (busy) break;
            if (weapons && schemes.weapons)
                *action == SchemePageAction::Undo ? schemes.weapons->undo() : schemes.weapons->redo();
            if (!weapons && schemes.options)
                *action == SchemePageAction::Undo ? schemes.options->undo() : schemes.options->redo();
            break;
        case SchemePageAction::Confirm:
            // A name means that Delete was pressed on a saved copy; without one the question is
            // about unapplied changes.
            if (confirm_name)
                state.delete_name = std::move(confirm_name);
            else
                state.asking = true;
            frame.cues.push_back(kOpenCue);
            break;
        case SchemePageAction::ToggleSaveAs:
            state.save_as_open = !state.save_as_open;
            if (!state.save_as_open) break;
            // Offers the matching copy's name for saving over it. Without a match, the name typed
            // earlier stays in the field.
            if (in.current_name) schemes.scheme_copy_name = *in.current_name;
            // The id must be built just as scheme_page_body() builds it for the name field. That
            // field is first drawn in the next frame, and the focus is already waiting for it.
            menu::move_menu_focus(frame.focus, ui::Id::with(in.page, "name"));
            break;
        case SchemePageAction::Save: save(view, frame, kind); break;
        case SchemePageAction::Apply: apply(view, kind); break;
        case SchemePageAction::Back: leave(view); break;
    }
}

}  // namespace kx::client::scheme_editor::modern
