// The modern scheme page, one frame: the facts of the open editor, the
// title card and the body, the choice list or the unapplied-changes
// question, then the action the body answered with.
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu/workshop_page.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/menu_kit/workshop_state.hpp"
#include "kx/client/scheme_editor/navigation.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/option_words.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::scheme_editor::modern {

namespace {

using content::SchemeKind;

constexpr std::uint8_t kRefuseCue = 6;
constexpr std::size_t kNameLimit = 20;

SchemeKind kind_of(shell::EditorKind kind) {
    return kind == shell::EditorKind::Weapons ? SchemeKind::Weapons : SchemeKind::Options;
}

std::optional<std::vector<std::uint8_t>> draft_bytes(const content::SchemeStorage& schemes, SchemeKind kind) {
    return content::open_scheme_bytes(schemes, kind);
}

ui::Rect rows_of(ui::Rect r, float top, float bottom) {
    return ui::Rect::from_min_max({r.min.x, top}, {r.max.x, std::max(top, bottom)});
}

std::string trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The characters of UTF-8 text: bytes that start one.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The option word's row control: its slider, toggle or choice, a note for
// a value its control cannot show, and absent for a word the draft lacks.
menu::SchemeValueControl option_control(const ModernSchemeView& view, const OptionWord& word,
                                        const std::optional<std::int32_t>& value) {
    const std::string label = option_label(view.editor.menu, word);
    if (!value) return menu::SchemeAbsent{label};
    switch (word.kind) {
        case OptionControl::Slider:
            return menu::SchemeSlider{label, option_readout_text(view.editor.menu, word.control, *value), word.minimum,
                                      word.maximum, *value};
        case OptionControl::Toggle:
            if (*value == 0 || *value == 1) return menu::SchemeToggle{label, *value == 1};
            return menu::SchemeNote{label, fmt::format("{} (raw)", *value)};
        case OptionControl::Choice: {
            menu::SchemeChoice choice{label, option_choice_text(word.word, *value), *value, {}};
            for (std::int32_t v = word.minimum; v <= word.maximum; ++v)
                if (auto name = option_choice_name(word.word, v)) choice.options.push_back({v, std::string(*name)});
            return choice;
        }
    }
    return menu::SchemeAbsent{label};
}

void option_groups_area(const ModernSchemeView& view, menu::MenuFrame& frame, const SchemeBodyInput& in,
                        bool editable) {
    const float u = frame.u;
    menu::SchemePageState& state = view.state;
    const float offset = menu::menu_scroll_offset(state.groups, frame, in.editor);
    const float gap = 0.6f * u;
    const float column = (in.editor.width() - gap) / 2.0f;
    const float row_height = 2.6f * u;
    std::array<float, 2> y{in.editor.min.y - offset, in.editor.min.y - offset};
    const auto* draft = view.editor.schemes.options ? &view.editor.schemes.options->draft() : nullptr;
    for (const OptionGroup& group : option_groups()) {
        const std::size_t c = group.number <= 3 ? 0 : 1;
        const float x = in.editor.min.x + static_cast<float>(c) * (column + gap);
        const ui::Rect title = ui::Rect::from_min_size({x, y[c]}, {column, 1.8f * u});
        if (in.editor.contains(title.min) && in.editor.contains(title.max))
            menu::editor_value_note(frame.ui, title, option_group_title(view.editor.menu, group), false, u);
        y[c] += 2.0f * u;
        for (const std::uint8_t w : option_group_words(group.number)) {
            const OptionWord& word = option_word_table()[w];
            const ui::Rect rect = ui::Rect::from_min_size({x, y[c]}, {column, row_height - 0.2f * u});
            y[c] += row_height;
            if (!(in.editor.contains(rect.min) && in.editor.contains(rect.max))) continue;
            const std::optional<std::int32_t> value = draft ? option_word_value(*draft, w) : std::nullopt;
            const bool present = value.has_value();
            const std::int32_t current = value.value_or(0);
            const auto row = menu::scheme_value_row(frame, ui::Id::with(in.page, "option", w), rect,
                                                    option_control(view, word, value), editable && present);
            if (!row.changed || !present || row.value == current) continue;
            const content::OptionWordEdit edit{w, row.value};
            if (auto done = view.editor.schemes.options->edit({&edit, 1}); !done)
                view.editor.schemes.notice = std::move(done.error());
        }
    }
    const float content = std::max(y[0], y[1]) + offset - in.editor.min.y;
    menu::menu_scroll_bar(state.groups, frame.ui.painter(), in.editor, u, content);
}

const frontend_menu::DialogTemplate* weapon_template_of(const frontend::MenuPanel& menu, std::uint8_t row) {
    if (!menu.bundle || !menu.bundle->dialogs) return nullptr;
    const auto it = menu.bundle->dialogs->find(kWeaponTemplateBase + row);
    return it == menu.bundle->dialogs->end() ? nullptr : &it->second;
}

void weapon_area(const ModernSchemeView& view, menu::MenuFrame& frame, const SchemeBodyInput& in, bool editable) {
    const float u = frame.u;
    menu::SchemePageState& state = view.state;
    const float list_width = std::min(14.0f * u, in.editor.width() * 0.35f);
    const ui::Rect list = ui::Rect::from_min_size(in.editor.min, {list_width, in.editor.height()});
    const ui::Rect fields = ui::Rect::from_min_max({list.max.x + 0.8f * u, in.editor.min.y}, in.editor.max);
    const float row_height = 2.0f * u;
    const float list_offset = menu::menu_scroll_offset(state.weapon_list, frame, list);
    for (std::uint8_t r = 0; r < kWeaponRows; ++r) {
        const ui::Rect rect = ui::Rect::from_min_size({list.min.x, list.min.y - list_offset + r * row_height},
                                                      {list_width - 0.6f * u, row_height - 0.2f * u});
        if (!(list.contains(rect.min) && list.contains(rect.max))) continue;
        const std::string name = view.editor.menu.frontend_string(static_cast<std::uint16_t>(kWeaponTemplateBase + r))
                                     .value_or(formats::weapon_row_name(r));
        const auto row =
            menu::menu_marked_row(frame, ui::Id::with(in.page, "weapon", r), rect, name, true, state.weapon_row == r);
        if (row.activated && state.weapon_row != r) {
            state.weapon_row = r;
            state.fields.offset = 0.0f;  // a new weapon's fields from their top
        }
    }
    menu::menu_scroll_bar(state.weapon_list, frame.ui.painter(), list, u, kWeaponRows * row_height);

    weapon_editor::WeaponEditor* editor = view.editor.schemes.weapons ? &*view.editor.schemes.weapons : nullptr;
    if (!editor) return;
    const std::uint8_t r = std::min<std::uint8_t>(state.weapon_row, kWeaponRows - 1);
    const float offset = menu::menu_scroll_offset(state.fields, frame, fields);
    const float height = 2.6f * u;
    float y = fields.min.y - offset;
    for (const std::uint8_t w : weapon_field_words(r, weapon_template_of(view.editor.menu, r))) {
        const WeaponFieldControl* entry = weapon_field_control(w);
        if (!entry) continue;
        const ui::Rect rect =
            ui::Rect::from_min_size({fields.min.x, y}, {fields.width() - 0.6f * u, height - 0.2f * u});
        y += height;
        if (!(fields.contains(rect.min) && fields.contains(rect.max))) continue;
        const std::int32_t value = weapon_word(editor->draft(), r, w);
        const std::string caption = view.editor.menu.frontend_string(entry->caption_control)
                                        .value_or(std::string(WEAPON_FIELD_CAPTIONS[entry->caption_index]));
        menu::SchemeValueControl control = menu::SchemeAbsent{caption};
        if (!entry->check_box)
            control = menu::SchemeSlider{
                caption, weapon_control_value_text(view.editor.menu, entry->input_control, value),
                static_cast<std::int32_t>(entry->minimum), static_cast<std::int32_t>(entry->maximum), value};
        else if (value == 0 || value == 1)
            control = menu::SchemeToggle{caption, value == 1};
        else  // raw bits a box cannot show
            control = menu::SchemeNote{caption, fmt::format("{:08X}", static_cast<std::uint32_t>(value))};
        const auto row = menu::scheme_value_row(frame, ui::Id::with(in.page, "field", r, w), rect, control, editable);
        if (!row.changed || row.value == value) continue;
        std::expected<void, std::string> done;
        if (entry->check_box) {
            const weapon_editor::WordEdit edit{r, w, row.value};
            done = editor->edit_words({&edit, 1});
        } else {
            done = editor->edit_control(r, entry->input_control, row.value);
        }
        if (!done) view.editor.schemes.notice = std::move(done.error());
    }
    menu::menu_scroll_bar(state.fields, frame.ui.painter(), fields, u, y + offset - fields.min.y);
}

std::string status_text(const ModernSchemeView& view, SchemeKind kind) {
    if (!view.editor.schemes.notice.empty()) return view.editor.schemes.notice;
    const bool weapons = kind == SchemeKind::Weapons;
    if (weapons ? !view.editor.schemes.weapons : !view.editor.schemes.options) return "Choose a scheme to begin.";
    return weapons ? "Edit the weapon options." : "Edit the game options.";
}

void pick(const ModernSchemeView& view, SchemeKind kind, const SchemeChoice& choice) {
    menu::SchemePageState& state = view.state;
    state.remembered_label = choice.kind == 1 ? std::nullopt : std::optional(choice.label);
    if (!view.editor.worker_idle()) return;
    content::SchemeStorage& schemes = view.editor.schemes;
    if (choice.kind == 1) {
        content::open_scheme_copy(view.storage, kind, choice.key);
    } else if (choice.kind == 0) {
        std::expected<void, std::string> done;
        if (kind == SchemeKind::Options) {
            if (!schemes.options) {
                (void)content::open_scheme_payload(view.storage, kind,
                                                   formats::ImportedOptions::frontend_defaults().value().bytes());
                done = {};
            } else {
                done = schemes.options->frontend_defaults();
            }
        } else if (const auto defaults = view.weapon_defaults ? view.weapon_defaults() : std::nullopt) {
            done = schemes.weapons ? schemes.weapons->preset(*defaults)
                                   : (content::open_scheme_payload(view.storage, kind, *defaults)
                                          ? std::expected<void, std::string>{}
                                          : std::unexpected(schemes.notice));
        }
        schemes.notice = done ? "Original defaults selected." : done.error();
    }
    state.picker_open = false;
    (kind == SchemeKind::Options ? state.groups : state.fields).offset = 0.0f;
}

void leave(const ModernSchemeView& view) {
    view.state.asking = false;
    view.state.picker_open = false;
    view.state.save_as_open = false;
    const bool from_setup = view.editor.from_setup();
    discard_scheme_drafts(view.editor);
    if (from_setup)
        view.editor.go_back();
    else if (view.leave_workshop)
        view.leave_workshop();
}

void apply(const ModernSchemeView& view, SchemeKind kind) {
    const bool from_setup = view.editor.from_setup();
    const auto bytes = draft_bytes(view.editor.schemes, kind);
    view.state.asking = false;
    kind == SchemeKind::Options ? apply_options(view.editor) : apply_weapons(view.editor);
    if (from_setup || !bytes) return;
    if (content::scheme_draft_changed(view.editor.schemes, kind)) return;  // refused: the notice says why
    view.editor.schemes.notice = "Applied. Your next battles use this scheme.";
    view.state.picker_open = false;
    view.state.save_as_open = false;
    if (view.leave_workshop) view.leave_workshop();
}

void save(const ModernSchemeView& view, menu::MenuFrame& frame, SchemeKind kind) {
    std::string& name = view.editor.schemes.scheme_copy_name;
    const std::string clean = trimmed(name);
    if (clean.empty() || characters(clean) > kNameLimit) {
        menu::show_menu_notice(frame, "Can't save", "Enter a scheme name of one to twenty characters.");
        frame.cues.push_back(kRefuseCue);
        return;
    }
    name = clean;
    content::start_scheme_save(view.storage, kind, false);
    view.state.saving_name = clean;
}

// A save is done once its copy stands in the library with the draft's bytes.
void saved_check(const ModernSchemeView& view, menu::MenuFrame& frame, SchemeKind kind) {
    menu::SchemePageState& state = view.state;
    if (!state.saving_name || !view.editor.worker_idle()) return;
    const std::string name = *std::exchange(state.saving_name, std::nullopt);
    const auto bytes = draft_bytes(view.editor.schemes, kind);
    if (!view.editor.schemes.library || !bytes) return;
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const content::SchemeCopy& copy : view.editor.schemes.library->copies) {
        if (copy.kind != kind || lower(copy.name) != lower(name) || copy.payload != *bytes) continue;
        state.save_as_open = false;
        menu::show_menu_notice(frame, "Scheme saved", name);
        return;
    }
}

}  // namespace

std::vector<SchemeChoice> scheme_choices(const ModernSchemeView& view, SchemeKind kind,
                                         std::span<const std::string> supplied) {
    std::vector<SchemeChoice> out;
    if (view.editor.schemes.library)
        for (const content::SchemeCopy& copy : view.editor.schemes.library->copies)
            if (copy.kind == kind) out.push_back({1, copy.name, copy.name, true});
    if (kind == SchemeKind::Options || (view.weapon_defaults && view.weapon_defaults()))
        out.push_back({0, "", "Default", true});
    for (const std::string& path : supplied) out.push_back({2, path, path, true});
    return out;
}

std::optional<std::string> current_scheme_name(const content::SchemeStorage& schemes, SchemeKind kind) {
    const auto bytes = draft_bytes(schemes, kind);
    if (!bytes || !schemes.library) return std::nullopt;
    for (const content::SchemeCopy& copy : schemes.library->copies)
        if (copy.kind == kind && copy.payload == *bytes) return copy.name;
    return std::nullopt;
}

std::optional<SchemePageAction> scheme_page_body(const ModernSchemeView& view, menu::MenuFrame& frame,
                                                 const SchemeBodyInput& in) {
    const float u = frame.u;
    std::optional<SchemePageAction> action;
    const bool idle = !in.busy;
    // Top bar: the Scheme field, Undo and Redo.
    const float button = 6.0f * u;
    const ui::Rect field =
        ui::Rect::from_min_max(in.top_bar.min, {in.top_bar.max.x - 2 * (button + 0.4f * u), in.top_bar.max.y});
    const std::string current = in.current_name ? *in.current_name : in.has_draft ? "Custom" : "None";
    if (menu::menu_choice_field(frame, ui::Id::with(in.page, "scheme"), field, "Scheme", current, idle).activated)
        action = SchemePageAction::OpenPicker;
    const ui::Rect undo =
        ui::Rect::from_min_size({field.max.x + 0.4f * u, in.top_bar.min.y}, {button, in.top_bar.height()});
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "undo"), undo, "Undo", 2, idle && in.can_undo).activated)
        action = SchemePageAction::Undo;
    const ui::Rect redo = undo.translate({button + 0.4f * u, 0.0f});
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "redo"), redo, "Redo", 2, idle && in.can_redo).activated)
        action = SchemePageAction::Redo;

    const bool editable = in.has_draft && idle;
    if (in.kind == SchemeKind::Options)
        option_groups_area(view, frame, in, editable);
    else
        weapon_area(view, frame, in, editable);

    if (in.save_as_open && in.name_row.height() > 0.0f) {
        std::string& name = view.editor.schemes.scheme_copy_name;
        const ui::Rect edit =
            ui::Rect::from_min_max(in.name_row.min, {in.name_row.max.x - 9.0f * u, in.name_row.max.y});
        (void)menu::menu_text_edit(frame, ui::Id::with(in.page, "name"), edit, name, "Scheme name", 64, false);
        const ui::Rect go = ui::Rect::from_min_max({edit.max.x + 0.4f * u, in.name_row.min.y}, in.name_row.max);
        if (menu::menu_option_row(frame, ui::Id::with(in.page, "save"), go, "Save scheme", 1, editable).activated)
            action = SchemePageAction::Save;
    }
    menu::editor_value_note(frame.ui, in.status, status_text(view, in.kind), in.busy, u);

    // Bottom bar: Save as…, Cancel and Apply.
    const float wide = 8.0f * u;
    const ui::Rect apply_rect =
        ui::Rect::from_min_max({in.bottom_bar.max.x - wide, in.bottom_bar.min.y}, in.bottom_bar.max);
    const ui::Rect cancel_rect = apply_rect.translate({-(wide + 0.4f * u), 0.0f});
    const ui::Rect save_as_rect = ui::Rect::from_min_size(in.bottom_bar.min, {wide, in.bottom_bar.height()});
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "save-as"), save_as_rect, "Save as…", 2, editable).activated)
        action = SchemePageAction::ToggleSaveAs;
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "cancel"), cancel_rect, "Cancel", 2, idle).activated)
        action = SchemePageAction::Back;
    if (menu::menu_option_row(frame, ui::Id::with(in.page, "apply"), apply_rect, "Apply", 1, editable).activated)
        action = SchemePageAction::Apply;
    return action;
}

void modern_scheme_page(const ModernSchemeView& view, menu::MenuFrame& frame, ui::Rect content,
                        shell::EditorKind editor_kind) {
    const SchemeKind kind = kind_of(editor_kind);
    menu::SchemePageState& state = view.state;
    content::SchemeStorage& schemes = view.editor.schemes;
    const bool busy = !view.editor.worker_idle();
    // The library, once, so the list can offer the saved copies.
    if (!schemes.library && !state.library_requested && !busy &&
        schemes.pending.kind == content::SchemeOperation::Kind::None) {
        state.library_requested = true;  // a failed load is not retried every frame
        content::start_scheme_library_load(view.storage);
    }
    const bool weapons = kind == SchemeKind::Weapons;
    SchemeBodyInput in;
    in.kind = kind;
    in.page = ui::Id::from_text_and_byte("workshop-scheme", weapons ? 0 : 1);
    in.has_draft = weapons ? schemes.weapons.has_value() : schemes.options.has_value();
    in.can_undo = weapons ? schemes.weapons && !schemes.weapons->undo_drafts().empty()
                          : schemes.options && !schemes.options->undo_drafts().empty();
    in.can_redo = weapons ? schemes.weapons && !schemes.weapons->redo_drafts().empty()
                          : schemes.options && !schemes.options->redo_drafts().empty();
    const bool dirty = content::scheme_draft_changed(schemes, kind);
    in.busy = busy;
    in.current_name = current_scheme_name(schemes, kind);
    in.save_as_open = state.save_as_open;
    frame.prompts = {menu::Prompt{0, "Select"}, menu::Prompt{1, "Close"}};
    saved_check(view, frame, kind);

    bool back_request = false;
    if (!state.picker_open && !state.asking && frame.focus.back) {
        back_request = true;
        frame.focus.back = false;
    }

    const float u = frame.u;
    const ui::Rect card =
        menu::paint_menu_title_card(frame, content, content.size(), weapons ? "Weapons" : "Options", std::nullopt, 0.0);
    const float x0 = card.min.x, y0 = card.min.y, x1 = card.max.x, y1 = card.max.y;
    const float name_top = y1 - 8.7f * u;
    in.top_bar = ui::Rect::from_min_max({x0, y0}, {x1, y0 + 3.8f * u});
    in.name_row = state.save_as_open ? ui::Rect::from_min_max({x0, name_top}, {x1, y1 - 5.5f * u})
                                     : ui::Rect::from_min_max({x0, y1 - 5.5f * u}, {x1, y1 - 5.5f * u});
    in.editor =
        rows_of(ui::Rect::from_min_max({x0, y0}, {x1 - 0.9f * u, y1}), y0 + 4.6f * u, in.name_row.min.y - 0.6f * u);
    in.status = ui::Rect::from_min_max({x0, y1 - 5.1f * u}, {x1, y1 - 3.3f * u});
    in.bottom_bar = ui::Rect::from_min_max({x0, y1 - 2.8f * u}, {x1, y1});

    std::optional<SchemePageAction> action = scheme_page_body(view, frame, in);

    if (state.picker_open) {
        const std::vector<SchemeChoice> choices = scheme_choices(view, kind, {});
        const std::optional<std::string> marked = in.current_name ? in.current_name : state.remembered_label;
        std::vector<menu::MenuListEntry> entries;
        for (const SchemeChoice& c : choices) entries.push_back({c.label, c.available, marked == c.label});
        const menu::ListOutcome outcome =
            menu::menu_dropdown_list(frame, ui::Id::with(in.page, "picker-list"), in.top_bar, entries, state.picker,
                                     "Apply or cancel your changes before loading a game file");
        if (outcome.kind == menu::ListOutcome::Kind::Dismissed) state.picker_open = false;
        if (outcome.kind == menu::ListOutcome::Kind::Chosen && outcome.index < choices.size())
            pick(view, kind, choices[outcome.index]);
    } else if (state.asking) {
        const std::array<menu::ModalButton, 3> buttons{{{"Apply", 1}, {"Discard", 0}, {"Keep editing", 0}}};
        const menu::ModalDecision decision =
            menu::menu_modal_card(frame, ui::Id::with(in.page, "ask"), "Unapplied changes",
                                  "Apply them for your next battles, discard them, or keep editing.", buttons, 2);
        if (decision.decided) {
            state.asking = false;
            if (decision.index == 0) action = SchemePageAction::Apply;
            if (decision.index == 1) action = SchemePageAction::Back;
        }
    }
    if (!action && back_request) action = dirty ? SchemePageAction::Confirm : SchemePageAction::Back;
    if (!action) return;
    switch (*action) {
        case SchemePageAction::OpenPicker:
            state.picker_open = true;
            state.picker = {};
            break;
        case SchemePageAction::Undo:
        case SchemePageAction::Redo:
            if (busy) break;
            if (weapons && schemes.weapons)
                *action == SchemePageAction::Undo ? schemes.weapons->undo() : schemes.weapons->redo();
            if (!weapons && schemes.options)
                *action == SchemePageAction::Undo ? schemes.options->undo() : schemes.options->redo();
            break;
        case SchemePageAction::Confirm: state.asking = true; break;
        case SchemePageAction::ToggleSaveAs:
            state.save_as_open = !state.save_as_open;
            if (state.save_as_open && in.current_name)
                schemes.scheme_copy_name = *in.current_name;
            break;
        case SchemePageAction::Save: save(view, frame, kind); break;
        case SchemePageAction::Apply: apply(view, kind); break;
        case SchemePageAction::Back: leave(view); break;
    }
}

}  // namespace kx::client::scheme_editor::modern
