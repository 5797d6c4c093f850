// The resource viewer page, drawn top to bottom each frame: the headings, the
// request fields, the listing drop-down, the slot, Load and Cancel, the
// status line, then the description and the picture under the camera.
#include "kx/client/frontend/resource_viewer_page.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/client/source/source_worker.hpp"
#include "kx/client/viewer/canvas.hpp"
#include "kx/client/viewer/controls.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::frontend {

namespace {

// Draws a request form and the result of a background preview job, on state that the view refers
// to. Whether a job is running is read once per frame and passed down, so the fields, the slot and
// the Load button are enabled or disabled together. Load turns the fields into a PreviewRequest
// for the source worker. The result is not handled here: it is drawn from view.preview once that
// holds a text. Picking a listed entry only fills the entry field, so it takes another Load to
// show it.
constexpr float kViewerHeadingSize = 22.0f;
constexpr float kCanvasMinHeight = 128.0f;

// Runs `draw` with the region enabled only when `enabled` (and the region was).
template <class F>
auto viewer_with_enabled(ui::Ui& ui, bool enabled, F&& draw) {
    // The saved state is restored, not simply set to true, so a region that was disabled before
    // stays disabled during and after the call. The callback has to return a value, because its
    // result is held until the state is back.
    const bool before = ui.enabled();
    ui.set_enabled(before && enabled);
    auto result = draw();
    ui.set_enabled(before);
    return result;
}

// Each caller closes the row with end_viewer_row after its last widget, since the size to reserve
// is read from the child's min_rect.
ui::Ui viewer_row(ui::Ui& ui) {
    ui::UiOptions options;
    options.layout = ui::UiLayout{false, true};
    return ui.new_child(options);
}
void end_viewer_row(ui::Ui& ui, const ui::Ui& child) { ui.reserve(child.min_rect().size()); }

void viewer_label(ui::Ui& ui, std::string_view text) { ui::Label(ui::WidgetText(text)).ui(ui); }

bool viewer_button(ui::Ui& ui, std::string_view text, bool enabled = true) {
    return viewer_with_enabled(ui, enabled, [&] { return ui::Button(ui::WidgetText(text)).ui(ui).clicked; });
}

// Edits the caller's string in place and returns whether it changed in this frame. The visible
// caption is a separate label, so the name is also written to the field's accessibility node.
bool viewer_text_field(ui::Ui& ui, std::string& text, std::string_view name, std::size_t limit, bool enabled) {
    const ui::Response r = viewer_with_enabled(ui, enabled, [&] {
        ui::StringBuffer buffer(text);
        ui::TextEdit edit(buffer);
        edit.char_limit = limit;
        return std::move(edit).ui(ui);
    });
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = std::string(name); });
    return r.changed;
}

// The fields are written through a const view, so const here does not mean that they stay
// unchanged.
void request_fields(const ResourceViewerView& view, ui::Ui& ui, bool running) {
    const ResourceViewerFields& inputs = view.inputs;
    viewer_label(ui, "Relative filename");
    if (viewer_text_field(ui, inputs.file_name, "Relative filename", kResourceFileNameMaxChars, !running)) {
        // Another file: what was listed and counted for the old one is gone.
        inputs.archive_entry.clear();
        // An empty list makes entry_listing draw nothing and a slot_count of 0 hides the count in
        // slot_row. Both run after this, so the old values vanish in the same frame.
        inputs.listed_entries.clear();
        inputs.entry_total = 0;
        inputs.choice = 0;
        inputs.slot_count = 0;
    }
    viewer_label(ui, "Archive entry (leave blank to list a DIR archive)");
    (void)viewer_text_field(ui, inputs.archive_entry, "Archive entry", kResourceEntryMaxChars, !running);
}

void entry_listing(const ResourceViewerView& view, ui::Ui& ui) {
    const ResourceViewerFields& inputs = view.inputs;
    if (inputs.listed_entries.empty()) return;
    const std::string shown = inputs.archive_entry.empty() ? std::string("Select entry") : inputs.archive_entry;
    std::optional<std::string> picked;
    (void)ui::choice_dropdown(
        ui, ui::Id::from_text("Available archive entries"), ui::WidgetText(shown), [&](ui::Ui& rows) {
            for (const std::string& entry : inputs.listed_entries) {
                if (ui::choice_dropdown_row(rows, entry == inputs.archive_entry, ui::WidgetText(entry)).clicked)
                    picked = entry;
            }
        });
    // Applied only after the rows are drawn, so the entry that each row is compared with does not
    // change halfway through the list.
    if (picked) inputs.archive_entry = std::move(*picked);
    // The two numbers can differ: with 500 names listed out of 1200, the text tells the user that
    // the others can still be typed.
    viewer_label(ui, fmt::format("Showing {} of {} entries. You can type another exact entry name.",
                                 inputs.listed_entries.size(), inputs.entry_total));
}

void slot_row(const ResourceViewerView& view, ui::Ui& ui, bool running) {
    const ResourceViewerFields& inputs = view.inputs;
    ui::Ui strip = viewer_row(ui);
    viewer_label(strip, "LND image slot (stored order)");
    viewer_with_enabled(strip, !running, [&] {
        ui::NumericField<std::uint64_t> field(inputs.choice);
        field.label = "LND image slot (stored order)";
        field.range = std::pair<std::uint64_t, std::uint64_t>{0, 3};
        field.clamp_always = true;
        return ui::numeric_field(strip, std::move(field));
    });
    if (inputs.slot_count != 0) viewer_label(strip, fmt::format("{} slots", inputs.slot_count));
    end_viewer_row(ui, strip);
}

void start_preview(const ResourceViewerView& view) {
    const ResourceViewerFields& inputs = view.inputs;
    source::PreviewRequest request;
    request.path = inputs.file_name;
    // A blank entry is left out of the request and not sent as an empty name; as the field's label
    // says, this asks for the listing of a DIR archive.
    if (!inputs.archive_entry.empty()) request.entry = inputs.archive_entry;
    request.view = inputs.choice;
    // The worker can refuse the job. Its error then becomes the notice, and note_job_started is
    // not called.
    if (auto started =
            view.source_worker.preview(view.data_directory, std::move(request), source::resource_preview_decoder());
        !started) {
        view.data_notice = std::move(started.error());
        return;
    }
    view.note_job_started();
    view.data_notice = "Loading resource…";
}

void job_controls(const ResourceViewerView& view, ui::Ui& ui, bool running) {
    // A click starts the job before the notice is drawn, so the loading text or the error appears
    // in the same frame. The Cancel row follows a frame later, because running was read before the
    // click.
    if (viewer_button(ui, "Load resource", view.data_directory != nullptr && !running)) start_preview(view);
    viewer_label(ui, view.data_notice);
    if (!running) return;
    ui::Ui strip = viewer_row(ui);
    // The end of the job must be seen at once.
    ui.ctx().request_repaint();
    viewer_label(strip, "◌");
    // The job may have ended since the frame began: then there is nothing to cancel.
    if (viewer_button(strip, "Cancel loading") && !view.source_worker.idle()) view.source_worker.cancel();
    end_viewer_row(ui, strip);
}

void pan_row(ui::Ui& ui, viewer::ViewerCamera& camera) {
    ui::Ui strip = viewer_row(ui);
    viewer_label(strip, "Pan");
    // The offset runs against the direction on the button: Left and Up add a positive step, Right
    // and Down a negative one.
    constexpr std::pair<std::string_view, viewer::ViewPoint> kSteps[] = {
        {"Left", {kResourcePanStep, 0.0}},
        {"Right", {-kResourcePanStep, 0.0}},
        {"Up", {0.0, kResourcePanStep}},
        {"Down", {0.0, -kResourcePanStep}},
    };
    for (const auto& [text, step] : kSteps) {
        if (!viewer_button(strip, text)) continue;
        camera.offset.x += step.x;
        camera.offset.y += step.y;
        // Clamped after every step, so repeated presses cannot pile up an offset beyond what the
        // camera allows.
        camera.clamp_view();
    }
    end_viewer_row(ui, strip);
}

void picture(ui::Ui& ui, const ResourcePictureFields& preview) {
    // A result may consist of text alone. The test for four bytes covers the first pixel, which is
    // read as RGBA at the end.
    if (!preview.texture || !preview.camera || !preview.pixels || preview.pixels->size() < 4) return;
    viewer::ViewerCamera& camera = *preview.camera;
    // The saved mode goes into the camera before the controls and is read back after them, so a
    // switch made there reaches the canvas in this frame and survives the next set_mode.
    camera.set_mode(preview.saved_mode);
    viewer::presentation::controls(ui, camera, "Fit image", {"Classic (nearest)", "Adaptive (sharp)"});
    preview.saved_mode = camera.mode;
    pan_row(ui, camera);
    ui::Label wrapped(
        ui::WidgetText("Drag or focus the image and use arrows to pan. Alt+wheel zooms. Pixel "
                       "magnification is independent of text size; Fit restores the whole image."));
    wrapped.wrap_mode = 2;
    std::move(wrapped).ui(ui);
    viewer::presentation::image_canvas(ui, preview.saved_mode, camera, preview.texture->id(),
                                       viewer::presentation::kResourceBackground,
                                       "Resource image preview; arrow keys pan", std::max(ui.available_width(), 1.0f),
                                       std::max(ui.available_height(), kCanvasMinHeight));
    const std::vector<std::uint8_t>& p = *preview.pixels;
    viewer::presentation::update_sampling(ui.ctx(), *preview.texture, ui::Color32::from_rgba(p[0], p[1], p[2], p[3]),
                                          camera);
}

}  // namespace

void resource_viewer_page(const ResourceViewerView& view, ui::Ui& ui) {
    const bool running = !view.source_worker.idle();
    ui::Label(ui::WidgetText("Resource viewer").with_size(kViewerHeadingSize)).ui(ui);
    viewer_label(ui,
                 "Browse IMG, LND and SPR resources, or select an entry from a DIR archive in your game-data folder.");
    viewer_label(ui,
                 "SPR previews show the first frame using the palette stored in the resource. Clear SPR pixels reveal "
                 "the background.");
    viewer_label(ui, "Monochrome previews show stored rows and bits in diagnostic black and white.");
    if (!view.data_folder)
        viewer_label(ui, "Choose a game-data folder in Settings first.");
    else
        viewer_label(ui, "Data folder: " + view.data_folder->string());
    request_fields(view, ui, running);
    entry_listing(view, ui);
    slot_row(view, ui, running);
    job_controls(view, ui, running);
    // The text decides whether there is a result to show: while it is empty, no picture is drawn
    // either.
    if (view.preview.text.empty()) return;
    ui.separator();
    viewer_label(ui, view.preview.text);
    picture(ui, view.preview);
}

}  // namespace kx::client::frontend
