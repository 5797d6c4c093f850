// The results control record in the UI memory, its button and its reset.
#include "kx/client/results/results_control.hpp"

#include <algorithm>

#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::results {
namespace {
// This one text keys the stored record and also forms half of each button's id, so changing it
// affects both.
constexpr std::string_view kKeyText = "ordinary-round67-results-control-owner";
}

ui::Id results_control_key() { return ui::Id::from_text(kKeyText); }

ResultsControlRecord fresh_results_control_record(ControlIdentity identity) {
    ResultsControlRecord record;
    record.owner = identity;
    record.roster_open = true;
    // The first button to be drawn enabled with this focus index takes the request; see
    // results_control_button.
    record.focus_request = focus::kRematchSame;
    return record;
}

// One key holds the record for whichever owner last claimed it, so a record of another identity
// counts as absent. The fresh record is only returned; it is not stored until the caller claims
// it.
ResultsControlRecord load_results_control_record(const ui::Context& ctx, ControlIdentity identity) {
    std::optional<ResultsControlRecord> stored;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { stored = v.get_cloned_value<ResultsControlRecord>(results_control_key()); });
    if (!stored || stored->owner != identity) return fresh_results_control_record(identity);
    return std::move(*stored);
}

void claim_results_control_owner(const ui::Context& ctx, ResultsControlRecord record) {
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(results_control_key(), std::move(record)); });
}

ui::Response results_control_button(std::string_view text, ui::Ui& ui, ResultsControlRecord& record,
                                    std::uint8_t focus_index, ControlIdentity, bool enabled) {
    // The width follows the space on offer within limits: 500 available gives 292, 200 gives 200,
    // and 60 still gives 100.
    const float width = std::clamp(ui.available_width(), 100.0f, 292.0f);
    const ui::Rect rect = ui.reserve({width, 20.0f});
    ui.advance_auto_id();
    // A disabled button leaves the request standing, so it can still take the focus in a later
    // frame once it is enabled. Clearing the request on use keeps it from pulling the focus back
    // every frame.
    const bool take_focus = enabled && record.focus_request == focus_index;
    if (take_focus) record.focus_request = focus::kNone;
    return frontend::selectable_button_alt(ui, rect, {kKeyText, text}, text, enabled, take_focus);
}

void reset_results_control(ResultsControlRecord& record, std::string& seed_text, std::uint32_t completed_seed,
                           std::string_view reference_text) {
    // While the record blocks, nothing is touched, not even the seed text. Otherwise the owner and
    // roster_open survive the reset.
    if (record.blocks()) return;
    seed_text = std::to_string(completed_seed);
    record.seed_edited = false;
    record.failure.clear();
    record.status = ResultsControlRecord::Status::Idle;
    record.pending_code = 0;
    record.pending_seed = 0;
    record.focus_request = focus::kRematchSame;
    record.reference_text = std::string(base::utf8_first_characters(reference_text, kReferenceTextChars));
}

}  // namespace kx::client::results
