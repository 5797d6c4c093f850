// The samples page: its frame, scheme row, samples list, action column,
// captions, hints and status line.
#include "kx/client/bank_editor/original/samples_page.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "kx/client/bank_editor/original/bank_resources.hpp"
#include "kx/client/bank_editor/original/sample_actions.hpp"
#include "kx/client/bank_editor/original/sample_list.hpp"
#include "kx/client/bank_editor/original/sample_rows.hpp"
#include "kx/client/bank_editor/original/scheme_picker.hpp"
#include "kx/client/bank_editor/original/status_line.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::bank_editor {
namespace {

namespace fe = frontend;
using bank_library::BankPanel;

// The resource string ids for one control. Zero in either field means that there is no such string
// to look up.
struct ControlStrings {
    std::uint16_t caption = 0;  // 0: none
    std::uint16_t hint = 0;
};
// Indexed by the numeric value of BankControl, so the entries must stay in that enum's order. A
// control past the end of the table gets its built-in caption and no hint.
constexpr std::array<ControlStrings, 13> kControlStrings{{{1107, 0},
                                                          {1100, 0},
                                                          {0, 1010},
                                                          {0, 1009},
                                                          {1104, 1011},
                                                          {1105, 1012},
                                                          {1102, 1007},
                                                          {1112, 1018},
                                                          {1103, 1008},
                                                          {1125, 1017},
                                                          {1106, 1013},
                                                          {0, 1015},
                                                          {0, 1016}}};

constexpr ui::Color32 kSamplesFace{245, 245, 245, 255};
constexpr ui::Color32 kHintFill{255, 255, 225, 255};
constexpr ui::Vec2 kFrameCorner{129, 54};
constexpr ui::Vec2 kControlsCorner{133, 78};
constexpr std::uint32_t kStaticFrame = 0xFFFF;
constexpr float kPickerHeight = 23.0f;

struct ActionSpec {
    BankControl kind;
    std::string_view caption;
    fe::DialogUnits rect;
};
// The order matters beyond this table. The same index picks the control id in
// kSampleActionControls, the flag in SampleButtons::actions and the click handler at the end of
// the page, and SampleAction::Set is compared with it as well.
constexpr std::array<ActionSpec, 5> kActions{{{BankControl::Play, "Play", {183, 63, 56, 14}},
                                              {BankControl::Stop, "Stop", {183, 82, 56, 14}},
                                              {BankControl::Set, "Set…", {183, 101, 56, 14}},
                                              {BankControl::Restore, "Restore", {183, 120, 56, 14}},
                                              {BankControl::Finish, "Finish", {183, 155, 56, 14}}}};

// Null stands for both "no resources" and "not loaded yet", so callers need one test before they
// fall back to built-in text and geometry. The panel keeps ownership of the object.
const OriginalBankResources* loaded_resources(const BankPanel& panel) {
    return panel.original_resources && panel.original_resources->loaded() ? panel.original_resources.get() : nullptr;
}

ui::Response caption_button_at(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string caption, bool enabled,
                               bool take_focus) {
    fe::frontend_ui::CaptionButtonSpec spec;
    spec.font = fe::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.take_focus = take_focus;
    spec.caption = std::move(caption);
    return fe::frontend_ui::caption_button(ui, id, spec);
}

ui::Response samples_button(ui::Ui& ui, std::string_view key, ui::Rect rect, std::string caption, bool enabled,
                            bool take_focus) {
    return caption_button_at(ui, ui::Id::from_text(key), rect, std::move(caption), enabled, take_focus);
}

ui::Response action_button(ui::Ui& ui, std::uint32_t action, ui::Rect rect, std::string caption, bool enabled,
                           bool take_focus) {
    return caption_button_at(ui, ui::Id::from_str_index("original-bank-action", action), rect, std::move(caption),
                             enabled, take_focus);
}

// Pending metadata edits go into the selected bank before the selection
// moves; a refusal keeps the selection and says why.
bool commit_pending_metadata(BankPanel& panel, std::string& status) {
    // A refusal returns before the flag is cleared, so the edits stay pending and are tried again
    // on the next change of selection. With no bank selected there is nowhere to store them and
    // the flag is simply cleared.
    if (panel.metadata_dirty && panel.selected_bank) {
        if (auto kept = panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                                   panel.phrase_name_text, panel.phrase_description_text);
            !kept) {
            status = std::move(kept.error());
            return false;
        }
    }
    panel.metadata_dirty = false;
    return true;
}

// A negative amount shrinks the rectangle; the page uses that to keep the background inside the
// frame's edge.
ui::Rect grown_rect(ui::Rect r, float by) { return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}}; }

void scheme_row(const OriginalBankView& view, ui::Ui& controls, const fe::Layout& layout,
                const OriginalBankResources* resources, bool busy) {
    BankPanel& panel = view.panel();
    fe::paint_classic_bevel(controls.painter(), fe::dialog_control_rect(layout, kStaticFrame, {7, 7, 232, 43}), true,
                            std::nullopt);
    (void)fe::frontend_ui::default_font_label_owned(
        controls, fe::dialog_control_rect(layout, 1018, {13, 14, 46, 8}),
        bank_editor_caption(resources, BankControl::SchemeLabel, "Scheme:"));

    const ui::Rect picker_rect = fe::dialog_control_rect(layout, 1001, {64, 12, 117, 65});
    std::optional<std::uint64_t> picked;
    {
        // Only the closed field takes up space here, so the region has the fixed picker height and
        // not the height of the control's rectangle, which is 65 dialog units in the built-in
        // layout.
        ui::Ui area = ui::child_region(controls, ui::Id::from_text("original-bank-scheme"),
                                       ui::Rect::from_min_size(picker_rect.min, {picker_rect.width(), kPickerHeight}),
                                       {.disabled = busy});
        SchemePickerContext picker{picker_rect.width(), panel.editor, panel.selected_bank, std::nullopt};
        const ui::Response r = bank_scheme_picker(area, picker);
        show_bank_control_hint(resources, area, r, BankControl::SchemePicker);
        layout.register_control(1001, r);
        picked = picker.picked;
    }
    // The choice is carried out of the block and applied once the picker has been drawn, because
    // pick_scheme can edit the very library whose banks the picker walks through.
    if (picked && !busy) pick_scheme(view.storage(), *picked);
}

}  // namespace

std::string bank_editor_caption(const OriginalBankResources* resources, BankControl kind, std::string_view built_in) {
    const auto k = static_cast<std::size_t>(kind);
    // Every failed step, from missing resources to a string id that isn't found, ends at the
    // built-in text. Accelerator marks are stripped from resource strings alone, so built-in
    // captions must be written without them.
    if (resources && k < kControlStrings.size() && kControlStrings[k].caption != 0)
        if (const std::optional<std::string_view> text = resources->caption(kControlStrings[k].caption))
            return strip_accelerator_marks(*text);
    return std::string(built_in);
}

void show_bank_control_hint(const OriginalBankResources* resources, const ui::Ui& ui, const ui::Response& response,
                            BankControl kind) {
    const auto k = static_cast<std::size_t>(kind);
    if (!resources || k >= kControlStrings.size() || kControlStrings[k].hint == 0) return;
    const std::optional<std::string_view> text = resources->hint(kControlStrings[k].hint);
    if (!text) return;
    const ui::Context& ctx = ui.ctx();
    // The accessible description is set whether or not the pointer is over the control, so it does
    // not depend on the hover delay below.
    ctx.edit_accessible_node(response.id, [&](ui::AccessNode& node) { node.description = std::string(*text); });
    // Derived from the control's own id, so controls don't share a timer. The same key names the
    // layer on which the hint is painted.
    const ui::Id key = ui::Id::child_str(response.id, "original-bank-hint");
    if (!response.hovered) {
        // Leaving the control drops the stored start time, so the next hover has to wait for the
        // full delay again.
        ctx.with_typed_values([&](ui::TypedValues& v) { v.take_value<double>(key); });
        return;
    }
    double now = 0.0;
    std::optional<ui::Pos2> pointer;
    ctx.with_input([&](ui::InputState& in) {
        now = in.time;
        pointer = in.pointer;
    });
    // On the first hovered frame nothing is stored yet: the time is saved and the elapsed time is
    // zero. Later frames find the saved value and measure from it.
    double since = now;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        if (const std::optional<double> started = v.get_value<double>(key))
            since = *started;
        else
            v.insert_value(key, now);
    });
    if (now - since < kBankHintDelaySeconds) {
        // A resting pointer sends no input that would bring another frame, so one is requested
        // half a second ahead to let the hint appear by itself.
        ctx.request_repaint_after(ui::Duration{0, 500'000'000});
        return;
    }
    if (!pointer) return;
    // The hint goes on a layer of its own in the Notice order and not into the calling ui, which
    // may be a clipped region such as the samples list.
    const ui::Painter painter = ctx.layer_painter(ui::LayerId{ui::Order::Notice, key});
    const ui::FontId font = fe::frontend_ui::frontend_font(ui);
    auto galley = ctx.fonts()->layout_no_wrap(std::string(*text), font, ui::Color32::kBlack);
    const ui::Pos2 corner{pointer->x, pointer->y + 20.0f};
    const ui::Vec2 size = galley->rect.size();
    // The extra 8 and 4 are twice the text offset of 4 and 2 used below, which centres the text. A
    // text of 100 by 14 gets a box of 108 by 18.
    const ui::Rect box = ui::Rect::from_min_size(corner, {size.x + 8.0f, size.y + 4.0f});
    painter.rect_filled(box, {}, kHintFill);
    painter.rect_stroke(box, {}, ui::Stroke{1.0f, ui::Color32::kBlack}, ui::StrokeKind::Inside);
    painter.galley({corner.x + 4.0f, corner.y + 2.0f}, std::move(galley), ui::Color32::kBlack);
}

void original_bank_samples_page(const OriginalBankView& view, ui::Ui& ui, const SamplesPageContext& context) {
    BankPanel& panel = view.panel();
    std::string& status = view.status();
    const bool busy = view.busy();
    const ui::Pos2 o = context.origin;
    const OriginalBankResources* resources = loaded_resources(panel);
    const frontend_menu::DialogTemplate* dialog = resources ? resources->dialog(kSamplesDialog) : nullptr;
    // The caller's enabled state is remembered here and put back after the status line. In
    // between, the page is drawn disabled while a dialog is open over it, so its controls stay
    // visible but don't react.
    const bool was = ui.enabled();
    if (context.dialog_open || panel.library_open || panel.delete_scheme_open || panel.save_as_open)
        ui.set_enabled(false);

    const ui::Response back =
        samples_button(ui, "bank-back", ui::Rect::from_min_size(o + ui::Vec2{8, 5}, {66, 22}), "Back", true, false);
    (void)fe::frontend_ui::default_font_label(ui, ui::Rect::from_min_size(o + ui::Vec2{88, 7}, {270, 20}),
                                              "Sound banks");
    // A one-shot request, set for instance after a bank has been deleted. The exchange clears it
    // in this frame even if the page is disabled and the focus can't be given.
    const bool refocus = std::exchange(panel.refocus_samples_page, false);
    const ui::Response files =
        samples_button(ui, "bank-files", ui::Rect::from_min_size(o + ui::Vec2{375, 5}, {249, 22}),
                       "Bank library, metadata and sound files", true, refocus && ui.enabled());
    if (refocus && ui.enabled()) files.request_focus();

    // The template's size wins when there is one. Both sources are in dialog units and are
    // converted to points before use.
    const ui::Vec2 size{
        static_cast<float>(fe::dialog_units_to_points_x(dialog ? dialog->rect.width : kSamplesDialogUnitsX)),
        static_cast<float>(fe::dialog_units_to_points_y(dialog ? dialog->rect.height : kSamplesDialogUnitsY))};
    // The added 8 by 28 is the border around the control area. The two corners differ by 4 and 24,
    // which leaves 4 points at the left, right and bottom and 24 at the top for the caption.
    const ui::Rect frame = ui::Rect::from_min_size(o + kFrameCorner, size + ui::Vec2{8, 28});
    fe::paint_classic_bevel(ui.painter(), frame, false, kSamplesFace);
    if (resources && resources->background) {
        const ui::Rect inner = grown_rect(frame, -2.0f);
        const ui::ImageSize t = resources->background->size();
        // An empty image is skipped because its size is the divisor for the texture coordinates
        // below.
        if (t.width > 0 && t.height > 0) {
            // The background is cropped and not scaled. An image 400 wide in a space of 300 is
            // shown 300 wide with its horizontal texture coordinate ending at 0.75, while a
            // smaller image keeps its own size in the top left corner.
            const ui::Vec2 shown{std::min(inner.width(), static_cast<float>(t.width)),
                                 std::min(inner.height(), static_cast<float>(t.height))};
            ui.painter().image(
                resources->background->id(), ui::Rect::from_min_size(inner.min, shown),
                {{0, 0}, {shown.x / static_cast<float>(t.width), shown.y / static_cast<float>(t.height)}},
                ui::Color32::kWhite);
        }
    }
    std::string caption(kSoundConfiguration);
    if (resources)
        if (const auto text = resources->caption(kSoundConfigurationString)) caption = strip_accelerator_marks(*text);
    (void)fe::frontend_ui::default_font_label_owned(ui, ui::Rect::from_min_size(o + ui::Vec2{136, 56}, {360, 20}),
                                                    std::move(caption));

    const ui::Rect controls_rect = ui::Rect::from_min_size(o + kControlsCorner, size);
    ui::Ui controls = ui::child_region(ui, ui::Id::from_text("original-bank-controls"), controls_rect);
    fe::original_template_fonts(controls, dialog ? dialog->font : std::nullopt);
    fe::frontend_ui::apply_classic_style(controls);
    // Control positions are counted from the corner of the control area and not from the frame.
    // Without a template, the rectangle passed with each control id serves as its place.
    const fe::Layout layout(dialog ? std::optional(*dialog) : std::nullopt, controls_rect.min);

    scheme_row(view, controls, layout, resources, busy);

    // Taken after the scheme row, which may just have changed the selected bank, so the Save as
    // and Delete buttons match the new selection.
    const SampleButtons enabled = sample_buttons(panel, busy, view.storage().catalogue() != nullptr);
    // The flag is cleared even when the button is disabled, so a request that can't be met is
    // dropped and does not take the focus in some later frame.
    const bool save_as_focus = std::exchange(panel.refocus_save_as_button, false) && enabled.save_as;
    const ui::Response save_as =
        samples_button(controls, "bank-save-as", fe::dialog_control_rect(layout, 1002, {45, 30, 64, 14}),
                       bank_editor_caption(resources, BankControl::SaveAs, "Save as…"), enabled.save_as, save_as_focus);
    if (save_as_focus) save_as.request_focus();
    show_bank_control_hint(resources, controls, save_as, BankControl::SaveAs);
    layout.register_control(1002, save_as);
    const bool delete_focus = panel.refocus_delete_button && !busy && enabled.delete_bank;
    // Unlike the Save as request, this one survives while work is in progress and is used up in
    // the first frame that is not busy.
    if (!busy) panel.refocus_delete_button = false;
    const ui::Response remove = samples_button(
        controls, "bank-delete", fe::dialog_control_rect(layout, 1003, {127, 30, 64, 14}),
        bank_editor_caption(resources, BankControl::Delete, "Delete…"), enabled.delete_bank, delete_focus);
    if (delete_focus) remove.request_focus();
    show_bank_control_hint(resources, controls, remove, BankControl::Delete);
    layout.register_control(1003, remove);

    (void)fe::frontend_ui::default_font_label_owned(
        controls, fe::dialog_control_rect(layout, 1016, {7, 53, 87, 8}),
        bank_editor_caption(resources, BankControl::SamplesLabel, "Samples:"));

    // The rows, rebuilt from the working library every frame.
    const bank_library::UserBank* bank = panel.selected();
    // With no bank selected the list is empty. The rows describe the bank as it is at this point,
    // before a click in the list is handled.
    const std::vector<SampleRow> rows =
        bank ? sample_rows(*bank, view.storage().data_directory.get()) : std::vector<SampleRow>{};
    const ui::Rect list_rect = fe::dialog_control_rect(layout, 1005, {7, 64, 169, 105});
    fe::paint_classic_bevel(controls.painter(), grown_rect(list_rect, 1.0f), true, ui::Color32::kBlack);
    SampleListContext list{rows, bank != nullptr, panel.selected_sound, busy, std::nullopt, false};
    std::vector<ui::Response> row_responses;
    {
        // The ids declared so far are noted before the list draws, so that register_declared can
        // tell which ones the list added and tie them to control 1005.
        const std::vector<ui::Id> before = controls.ctx().declared_focus_ids();
        ui::Ui area = ui::child_region(controls, ui::Id::from_text("original-bank-samples"), list_rect, {.clip = true});
        row_responses = original_sample_list(area, list);
        layout.register_declared(1005, before, controls);
        for (const ui::Response& r : row_responses)
            if (r.hovered) {
                show_bank_control_hint(resources, area, r, BankControl::SamplesList);
                // One hint is enough for the list, so the search ends at the first hovered row.
                break;
            }
    }
    // The order of the tests matters: pending edits are committed only after a real click on a
    // row, and while the old phrase is still selected. If the commit is refused, neither the
    // selection nor the playback below happens.
    if (list.clicked && bank && commit_pending_metadata(panel, status)) {
        panel.select(true, bank->identity, *list.clicked);
        // Playback comes after the selection because it plays the selected phrase, which must by
        // now be the clicked one.
        if (list.play) bank_library::play_selected_phrase(view.storage());
    }

    // The action column; the enabling is taken again after a click changed the selection.
    const SampleButtons actions = sample_buttons(panel, busy, view.storage().catalogue() != nullptr);
    // Requested focus for Set waits until the page is no longer busy. If the button is still
    // disabled then, the request is dropped.
    const bool wave_focus = panel.refocus_wave_button && !busy && actions.action(SampleAction::Set);
    if (!busy) panel.refocus_wave_button = false;
    std::array<ui::Response, kActions.size()> pressed{};
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const ActionSpec& a = kActions[i];
        const bool focus = i == static_cast<std::size_t>(SampleAction::Set) && wave_focus;
        pressed[i] = action_button(controls, static_cast<std::uint32_t>(i),
                                   fe::dialog_control_rect(layout, kSampleActionControls[i], a.rect),
                                   bank_editor_caption(resources, a.kind, a.caption), actions.actions[i], focus);
        if (focus) pressed[i].request_focus();
        show_bank_control_hint(resources, controls, pressed[i], a.kind);
        layout.register_control(kSampleActionControls[i], pressed[i]);
    }
    // Comes after the last control has been registered, so that the layout knows the whole set
    // when it finishes.
    layout.finish(controls);

    // A disabled action that holds the focus (Play once it started a job)
    // hands it to the selected row.
    const std::optional<ui::Id> focused = ui.ctx().focused();
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (!focused || *focused != pressed[i].id || actions.actions[i]) continue;
        // Responses and rows run in parallel, but the rows are sorted by name. The selected phrase
        // must therefore be found through its stored index: phrase 7 may well be in row 0. The
        // second bound guards against fewer responses than rows.
        for (std::size_t r = 0; r < rows.size() && r < row_responses.size(); ++r)
            if (rows[r].index == panel.selected_sound) row_responses[r].request_focus();
    }

    // Drawn before the button clicks below are handled, so an error from Restore appears on this
    // line in the next frame, while a refused metadata edit from the list shows at once.
    bank_status_line(ui, o, status);
    ui.set_enabled(was);

    // Read again because a click in the scheme picker or the list may have changed the selection
    // since the rows were built.
    const bank_library::UserBank* current = panel.selected();
    const std::size_t phrase = panel.selected_sound;
    // Clicks are acted on after the whole page has been drawn, so nothing above sees a
    // half-changed panel. The dialog buttons merely set flags, and the page draws itself disabled
    // while those are set.
    if (back.clicked) view.close_editor_or_confirm();
    if (files.clicked) panel.library_open = true;
    if (save_as.clicked && enabled.save_as) panel.save_as_open = true;
    if (remove.clicked && enabled.delete_bank) panel.delete_scheme_open = true;
    if (pressed[0].clicked && actions.actions[0]) bank_library::play_selected_phrase(view.storage());
    if (pressed[1].clicked && actions.actions[1]) bank_library::stop_edited_sound_preview(view.storage());
    if (pressed[2].clicked && actions.actions[2]) panel.wave_dialog_open = true;
    // Restore needs a bank as well as an enabled button, since its identity is read here. Success
    // needs no further step because the rows are rebuilt from the library in the next frame.
    if (pressed[3].clicked && actions.actions[3] && current)
        if (auto restored = panel.editor.restore_default_sound(current->identity, phrase); !restored)
            status = std::move(restored.error());
    if (pressed[4].clicked && actions.actions[4]) view.close_editor_or_confirm();
}

}  // namespace kx::client::bank_editor
