// The samples list's rows, its keys and its double click.
#include "kx/client/bank_editor/original/sample_list.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {
namespace {

// Draws the samples list and turns mouse and keyboard input into a choice for the caller.
// original_sample_list draws each row through sample_row, then lets the keyboard navigation work
// on the collected responses. The outcome is written to the context as the clicked sample and
// whether to play it; the selection itself is not changed here. The last click is kept in the ui
// context between frames so that a double click can be told from two single ones.
constexpr ui::Color32 kSampleCyan = ui::Color32::from_rgb(0, 255, 255);
constexpr ui::Color32 kSampleYellow = ui::Color32::from_rgb(255, 255, 0);
constexpr ui::Color32 kSampleRed = ui::Color32::from_rgb(255, 0, 0);
constexpr ui::Color32 kContrastFill = ui::Color32::from_rgb(0, 64, 160);
constexpr ui::Color32 kContrastText = ui::Color32::from_rgb(255, 221, 0);
constexpr ui::Color32 kMarkBlue = ui::Color32::from_rgb(0, 0, 255);
constexpr ui::Color32 kMarkBorder = ui::Color32::from_rgb(255, 255, 255);

constexpr std::uint8_t kWrapText = 2;  // the label wraps at the region's width

const ui::Id kLastClickKey = ui::Id::from_text("original-bank-last-click");

// Without a stored comfort choice the normal colours are used.
bool contrast_on(const ui::Context& ctx) {
    const std::optional<frontend::ComfortChoice> choice = frontend::normal_ui_comfort_choice(ctx);
    return choice && choice->high_contrast;
}

// Records a click on a row and tells whether it completes a double click. Each accepted click must
// pass through here, since the next one is judged against it.
bool double_clicked(const ui::Context& ctx, std::size_t row) {
    double now = 0.0;
    ctx.with_input([&](ui::InputState& in) { now = in.time; });
    bool play = false;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        std::optional<SampleClick> last = v.get_value<SampleClick>(kLastClickKey);
        play = sample_double_click(last, row, now);
        // sample_double_click may have changed or emptied last. An empty one removes the stored
        // click, so that the next click starts a new pair.
        if (last)
            v.insert_value(kLastClickKey, *last);
        else
            (void)v.take_value<SampleClick>(kLastClickKey);
    });
    return play;
}

// Draws one row and returns its response. High contrast changes the colours of the selected row
// only and adds a border to it.
ui::Response sample_row(ui::Ui& ui, const SampleRow& row, bool selected, bool enabled, bool contrast) {
    const float width = std::floor(ui.max_rect().width());
    const ui::Rect rect = ui.reserve({width, kSampleRowHeight});
    ui::UiOptions options;
    options.max_rect = rect;
    // A disabled list disables its rows too, whatever the caller asks for.
    options.disabled = !enabled || !ui.enabled();
    ui::Ui cell = ui.new_child(options);
    // Built from the sample's index and not from its place on screen, so the focus stays with the
    // sample.
    const ui::Id id = ui::Id::with_number_text_number(ui.id(), "original-bank-sample", row.index);
    const ui::Response r = cell.interact(rect, id, ui::Sense::clickable());
    const ui::Painter& painter = cell.painter();
    const ui::Color32 fill = selected ? (contrast ? kContrastFill : kSampleYellow) : ui::Color32::kBlack;
    const ui::Color32 text = selected ? (contrast ? kContrastText : kSampleRed) : kSampleCyan;
    painter.rect_filled(rect, {}, fill);
    if (selected && contrast) painter.rect_stroke(rect, {}, ui::Stroke{2.0f, text}, ui::StrokeKind::Inside);

    // Columns are cut in whole units: a width of 200 gives 33 for the name's start and 166 for the
    // size's start.
    const auto w = static_cast<std::int64_t>(width);
    const float sixth = static_cast<float>(w / 6);
    const float five_sixths = static_cast<float>(5 * w / 6);
    if (row.user) {
        // The mark fills the first column with a margin of 6 on both sides: at width 200 it runs
        // from 6 to 200 - 166 - 6 = 28. At width 72 both edges fall on 6, and the test below
        // leaves the mark out.
        const ui::Rect mark{{rect.min.x + 6.0f, rect.min.y + 3.0f},
                            {rect.min.x + static_cast<float>(w - 5 * w / 6 - 6), rect.max.y - 3.0f}};
        if (mark.width() > 0.0f) {
            painter.rect_filled(mark, {}, kMarkBlue);
            painter.rect_stroke(mark, {}, ui::Stroke{1.0f, kMarkBorder}, ui::StrokeKind::Inside);
        }
    }
    const ui::FontId font = frontend::frontend_ui::frontend_font(cell);
    // A sixth is kept free at both ends, so a long name is cut off before it runs through the size
    // column.
    const ui::Rect name_clip{{rect.min.x + sixth, rect.min.y}, {rect.max.x - sixth, rect.max.y}};
    (void)frontend::paint_text_no_wrap(painter.with_clip_rect(name_clip), {rect.min.x + sixth, rect.center().y},
                                       frontend::TextAnchor{0, true}, row.name, font, text);
    // A sample without a known size leaves the column empty.
    if (row.size)
        (void)frontend::paint_text_no_wrap(painter.with_clip_rect(rect), {rect.min.x + five_sixths, rect.center().y},
                                           frontend::TextAnchor{0, true}, sample_size_text(*row.size), font, text);

    cell.ctx().register_widget(
        r.id, rect, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, selected, row.name));
    // Comes after the registration as a label, so that the list role and the description are put
    // on the registered node.
    cell.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.role = ui::Role::ListOption;
        node.description = sample_description(row);
    });
    ui::set_accessible_selected(cell, r, selected, false);
    frontend::paint_original_focus_frame(cell, r, selected ? kMarkBorder : ui::Color32::kBlack, false);
    return r;
}

}  // namespace

// Returns the responses in the order of context.rows, or none when no bank is selected and a
// notice is drawn instead. clicked and play are written only on accepted input, so the caller has
// to start with them cleared.
std::vector<ui::Response> original_sample_list(ui::Ui& list, SampleListContext& context) {
    std::vector<ui::Response> rows;
    if (!context.bank_selected) {
        ui::Label label(ui::WidgetText{std::string(kNoBankSamples)}.with_colour(kSampleCyan));
        label.wrap_mode = kWrapText;
        (void)std::move(label).ui(list);
        return rows;
    }
    const bool contrast = contrast_on(list.ctx());
    const float height = list.max_rect().height();
    ui::ScrollAreaOptions options;
    options.max_height = std::max(height, std::min(16.0f, height));
    ui::ScrollArea(options).show(list, [&](ui::Ui& content) {
        for (const SampleRow& row : context.rows) {
            // While a job runs the selected row alone stays focusable, so that
            // the focus has a place when Play starts one; its clicks wait.
            const bool selected = row.index == context.selected_sound;
            const ui::Response r = sample_row(content, row, selected, !context.busy || selected, contrast);
            if (r.clicked && !context.busy) {
                context.clicked = row.index;
                // Asked only for clicks that count, so one made during a job does not become the
                // first half of a double click.
                context.play = double_clicked(list.ctx(), row.index);
            }
            // Pushed for disabled rows as well, which keeps positions here equal to positions in
            // context.rows.
            rows.push_back(r);
        }
        frontend::original_list_rows(content, "Bank samples", rows, false);
    });
    // The navigation answers with a position in rows, which is turned into the sample's own index:
    // position 2 gives context.rows[2].index. A move by key selects without playing, replaces a
    // click from the same frame and is dropped during a job.
    if (const std::optional<std::size_t> moved = frontend::original_list_navigation(list.ctx(), rows, false);
        moved && !context.busy) {
        context.clicked = context.rows[*moved].index;
        context.play = false;
    }
    return rows;
}

}  // namespace kx::client::bank_editor
