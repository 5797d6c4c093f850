// The user WAV folder dialog.
#include "kx/client/bank_editor/original/sound_file_dialog.hpp"

#include <algorithm>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/client/bank_editor/original/bank_resources.hpp"
#include "kx/client/bank_editor/original/samples_page.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/focus_widgets.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {
namespace {

namespace fe = frontend;
using bank_library::BankPanel;

// Draws one pass of the modal dialog for choosing a user WAV file and reports the buttons pressed
// as a SoundFileAnswer. The folder text, the file name and the inspected directory live in the
// bank panel, so they outlast the pass and are shared by the text fields, the list and the
// preview. Inspecting the folder has to supply the directory before the list has rows or Play and
// Open are enabled. While the view is busy the editing controls are disabled, but Stop and the
// cancel buttons still answer.
constexpr float kWaveFieldWidth = 380.0f;
constexpr std::uint64_t kWaveTextCharacters = 4'096;
constexpr float kWaveListHeight = 120.0f;
// Size of the preview area in points when no template is loaded. It holds the fixed button
// rectangles used in that case, whose furthest corner is at 175, 45.
constexpr ui::Vec2 kPreviewFallback{411.0f, 59.0f};

void wave_label(ui::Ui& ui, std::string text) { (void)ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

// The drawn caption can be as short as "Play", so the accessible node is given its own, fuller
// label.
ui::Response preview_button(ui::Ui& ui, std::string_view key, ui::Rect rect, std::string caption, bool enabled,
                            std::string_view spoken) {
    fe::frontend_ui::CaptionButtonSpec spec;
    spec.font = fe::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.caption = std::move(caption);
    const ui::Response r = fe::frontend_ui::caption_button(ui, ui::Id::from_text(key), spec);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.label = std::string(spoken); });
    return r;
}

// Gives an empty string when no bank is selected or the sound index is past the end of its
// phrases, as it is for a bank with none.
std::string selected_description(const BankPanel& panel) {
    const bank_library::UserBank* bank = panel.selected();
    if (!bank || panel.selected_sound >= bank->phrases.size()) return {};
    return bank->phrases[panel.selected_sound].description;
}

// The list and the filename field share panel.wave_file_text: a picked row overwrites the typed
// name, and a typed name selects its row.
void wave_list(const OriginalBankView& view, ui::Ui& body, bool idle) {
    BankPanel& panel = view.panel();
    const std::vector<std::string> rows =
        panel.wave_directory ? wave_rows(*panel.wave_directory) : std::vector<std::string>{};
    // The match is exact, case included. Typing "a.wav" when the row is "A.WAV" leaves the list
    // without a selection.
    const auto selected = std::ranges::find(rows, panel.wave_file_text) != rows.end()
                              ? std::optional<std::string>(panel.wave_file_text)
                              : std::nullopt;
    ui::ScrollAreaOptions options;
    options.max_height = kWaveListHeight;
    std::optional<std::size_t> chosen;
    ui::ScrollArea(options).show(
        body, [&](ui::Ui& list) { chosen = fe::original_list_box(list, "User WAV files", rows, selected, idle); });
    if (chosen && *chosen < rows.size()) panel.wave_file_text = rows[*chosen];
    // An empty list has two causes with different hints: a folder that was read but has no WAV
    // files, or no folder read yet.
    if (!rows.empty()) return;
    wave_label(body, std::string(panel.wave_directory ? kNoWaveFiles : kInspectWaveFolderFirst));
}

// Places the preview controls by the dialog template when the original resources are loaded, and
// by fixed points otherwise. The same two buttons work in both cases.
void preview_area(const OriginalBankView& view, ui::Ui& body, bool idle) {
    BankPanel& panel = view.panel();
    // Resources that exist but are not loaded count as absent, which also leaves the template null
    // and selects the fallback layout.
    const OriginalBankResources* resources =
        panel.original_resources && panel.original_resources->loaded() ? panel.original_resources.get() : nullptr;
    const frontend_menu::DialogTemplate* t = resources ? resources->dialog(kSoundFileTemplate) : nullptr;
    const ui::Vec2 size = t ? ui::Vec2{static_cast<float>(fe::dialog_units_to_points_x(t->rect.width)),
                                       static_cast<float>(fe::dialog_units_to_points_y(t->rect.height))}
                            : kPreviewFallback;
    const ui::Rect region_rect = body.reserve(size);
    ui::Ui region = ui::child_region(body, ui::Id::from_text("original-bank-preview-hook"), region_rect);
    if (t) fe::original_template_fonts(region, t->font);
    const fe::Layout layout(t ? std::optional(*t) : std::nullopt, region_rect.min);
    (void)fe::frontend_ui::default_font_label_owned(region, fe::dialog_control_rect(layout, 1119, {7, 7, 260, 8}),
                                                    selected_description(panel));
    (void)fe::frontend_ui::default_font_label(region, fe::dialog_control_rect(layout, 1019, {13, 18, 37, 8}),
                                              "Preview:");
    // Play needs an inspected folder and no running work. Stop is passed true below, so a sound
    // can be silenced during a job.
    const bool can_play = idle && panel.wave_directory != nullptr;
    // Without a template the buttons sit at fixed offsets from the area's corner: Play covers x 79
    // to 124 and Stop 130 to 175, which leaves a gap of 6 points.
    const ui::Rect play_rect = t ? fe::dialog_control_rect(layout, 1007, {53, 15, 16, 14})
                                 : ui::Rect::from_min_size(region_rect.min + ui::Vec2{79, 23}, {45, 22});
    const ui::Rect stop_rect = t ? fe::dialog_control_rect(layout, 1008, {74, 15, 16, 14})
                                 : ui::Rect::from_min_size(region_rect.min + ui::Vec2{130, 23}, {45, 22});
    const ui::Response play = preview_button(region, "original-bank-candidate-play", play_rect,
                                             t ? "Play" : "Play candidate", can_play, "Play candidate");
    show_bank_control_hint(resources, region, play, BankControl::CandidatePlay);
    layout.register_control(1007, play);
    const ui::Response stop = preview_button(region, "original-bank-candidate-stop", stop_rect,
                                             t ? "Stop" : "Stop candidate", true, "Stop candidate");
    show_bank_control_hint(resources, region, stop, BankControl::CandidateStop);
    layout.register_control(1008, stop);
    // Comes after both buttons have been registered with the layout under their control numbers.
    layout.finish(region);
    if (play.clicked && can_play) bank_library::preview_candidate_wav(view.storage());
    if (stop.clicked) bank_library::stop_edited_sound_preview(view.storage());
}

}  // namespace

// Keeps the files whose last four characters are ".wav" in any case, so "Hit.WAV" is listed and
// "hit.wave" is not. Rows follow the order of the folder's entries.
std::vector<std::string> wave_rows(const assets::NativeDirectory& folder) {
    std::vector<std::string> rows;
    for (const auto& [key, entry] : folder.entries()) {
        // The length test must come before the substr below: for a three-character name, size() -
        // 4 would wrap to a huge position and substr would throw.
        if (entry.is_directory() || entry.text.size() < 4) continue;
        if (base::equal_ignoring_ascii_case(std::string_view(entry.text).substr(entry.text.size() - 4), ".wav"))
            rows.emplace_back(entry.text);
    }
    return rows;
}

SoundFileAnswer bank_sound_file_dialog(const OriginalBankView& view, ui::Ui& root) {
    BankPanel& panel = view.panel();
    SoundFileAnswer answer;
    answer.dismissed = fe::original_modal(root, ui::Id::from_text(kSoundFileDialog), [&](ui::Ui& body) {
        // Read once, so the whole pass uses the same answer even if the Inspect button below
        // starts work.
        const bool idle = !view.busy();
        fe::frontend_ui::apply_classic_style(body);
        (void)body.reserve({420.0f, 0.0f});
        wave_label(body, "Set selected sample");
        (void)fe::original_text_edit(body, "User sound folder", "original-bank-wav-root", panel.wave_folder_text,
                                     kWaveTextCharacters, kWaveFieldWidth, idle);
        if (fe::focus_visible_button_enabled(body, "Inspect user sound folder", idle).clicked && idle)
            bank_library::inspect_wave_folder(view.storage());
        // Drawn before the filename field, so a row picked in this pass already shows in the
        // field.
        wave_list(view, body, idle);
        (void)fe::original_text_edit(body, "User WAV filename", "original-bank-wav-file", panel.wave_file_text,
                                     kWaveTextCharacters, kWaveFieldWidth, idle);
        preview_area(view, body, idle);
        wave_label(body, view.status());
        // Offered only when the work in progress is a bank job. A view that is busy for another
        // reason shows no such button.
        if (!idle && !bank_library::no_bank_job(panel.pending) &&
            fe::focus_visible_button(body, "Cancel bank operation").clicked)
            bank_library::cancel_bank_operation(view.storage());
        ui::Ui row = body.new_child([] {
            ui::UiOptions o;
            o.layout = ui::UiLayout{false, true};
            return o;
        }());
        // Only the folder is required here. The answer can be open with an empty file name or one
        // that is not in the list.
        answer.open =
            fe::focus_visible_button_enabled(row, "Open selected WAV", idle && panel.wave_directory != nullptr).clicked;
        const ui::Response cancel = fe::focus_visible_button(row, "Cancel sound selection");
        fe::restore_remembered_focus(row, cancel);
        answer.cancel = cancel.clicked;
        // The buttons were drawn in a child of their own, so the body reserves the height from its
        // cursor down to the row's lower edge.
        body.reserve({row.min_rect().width(), row.min_rect().max.y - body.cursor().y});
    }, "Sound file dialog");
    return answer;
}

}  // namespace kx::client::bank_editor
