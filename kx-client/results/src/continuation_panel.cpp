// The continuation panel: two columns of results control buttons and the
// typed-seed field, and the guard that lets one request through a frame.
#include "kx/client/results/continuation_panel.hpp"

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_text_edit.hpp"
#include "kx/client/results/results_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

using Status = ResultsControlRecord::Status;

constexpr std::uint64_t kSeedFieldChars = 32;

// Holds references only and is built anew for each call, so whatever must last between frames
// lives in the control record. The constructor dereferences in.control, which must not be null.
class Panel {
public:
    explicit Panel(ContinuationInputs& in) : in_(in), record_(*in.control) {}

    void left_column(ui::Ui& ui);
    void right_column(ui::Ui& ui);

private:
    // A kind of -1 marks an empty request slot. It is read afresh on each call, so a request
    // issued by one button disables those drawn after it in the same pass.
    bool requested() const { return in_.request->kind != -1; }
    void reset() { reset_results_control(record_, *in_.seed_text, in_.completed_seed, in_.status_text); }
    // The guard: one request a frame key, none while one is pending or started.
    bool issue(std::uint32_t kind, std::uint32_t seed);
    ui::Response button(ui::Ui& ui, std::string_view text, std::uint8_t index, bool enabled) {
        return results_control_button(text, ui, record_, index, record_.owner, enabled);
    }

    ContinuationInputs& in_;
    ResultsControlRecord& record_;
};

bool Panel::issue(std::uint32_t kind, std::uint32_t seed) {
    // Two clicks under the same request key yield one request: the first stores the key, the
    // second finds it equal and returns false. The blocks() test covers later keys while an
    // earlier request is still under way.
    if (record_.last_action_frame == in_.request_key || record_.blocks()) return false;
    record_.last_action_frame = in_.request_key;
    record_.failure.clear();
    // The kind and seed are kept in the record as well as in the request, so that Retry can send a
    // failed rematch again unchanged.
    if (kind == kNextRoundOriginalSeed) {
        record_.status = Status::NextRoundPending;
        record_.pending_code = kind;
        record_.pending_seed = 0;
    } else {
        record_.status = Status::RematchPending;
        record_.pending_code = kind;
        record_.pending_seed = seed;
    }
    *in_.request = {static_cast<std::int32_t>(kind), seed, record_.owner};
    return true;
}

void Panel::left_column(ui::Ui& ui) {
    const bool allowed = in_.next_round_allowed;
    if (in_.roster_available) {
        if (button(ui, "Between-round roster", focus::kRoster, !in_.roster_locked).clicked && !in_.roster_locked) {
            // The reset comes first so that it cannot undo the two settings that follow it.
            reset();
            record_.roster_open = true;
            record_.focus_request = focus::kNone;
        }
    }
    // Unlike the rematch buttons, this one is not disabled by an existing request; the guard in
    // issue is what turns a surplus click away.
    if (button(ui, "Next round with original seed", focus::kNextRound, allowed).clicked && allowed)
        issue(kNextRoundOriginalSeed, 0);
    // Worked out after the button above has been handled, so a next-round click in this frame
    // already disables the rematch.
    const bool same_enabled = allowed && !requested();
    if (button(ui, "Rematch with same seed", focus::kRematchSame, same_enabled).clicked && same_enabled) {
        record_.seed_edited = false;
        issue(kRematchSameSeed, 0);
    }
    ui::Label(ui::WidgetText(fmt::format("Completed seed: {}", in_.completed_seed))).ui(ui);
    if (in_.cancel_available || record_.status == Status::NextRoundFailed) {
        const bool enabled = !record_.pending() && !requested();
        if (button(ui, "Cancel next round", focus::kCancel, enabled).clicked && enabled) reset();
    }
}

void Panel::right_column(ui::Ui& ui) {
    const bool allowed = in_.next_round_allowed;
    const ui::Response field =
        frontend::original_text_edit(ui, "New rematch seed (decimal)", "round67-explicit-seed", *in_.seed_text,
                                     kSeedFieldChars, std::min(ui.available_width(), 280.0f), allowed);
    // The focus wish is cleared as soon as it is served; otherwise the field would take the focus
    // back each frame. While the field is disabled the wish simply waits.
    if (allowed && record_.focus_request == focus::kSeedField) {
        field.request_focus();
        record_.focus_request = focus::kNone;
    }
    if (field.changed) record_.seed_edited = true;
    const bool typed_enabled = allowed && !requested();
    if (button(ui, "Rematch with this seed", focus::kRematchTyped, typed_enabled).clicked && typed_enabled) {
        record_.seed_edited = true;
        if (const auto seed = menu::parse_decimal_seed(*in_.seed_text)) {
            issue(kRematchTypedSeed, *seed);
        } else if (!record_.blocks()) {
            // Text that does not parse is reported as a failed rematch without sending a request.
            // kNoRetry hides the Retry button, as there is no valid seed to repeat, and the focus
            // wish takes effect when the field is next drawn.
            record_.status = Status::RematchFailed;
            record_.failure = std::string(kBadRematchSeed);
            record_.pending_code = kNoRetry;
            record_.pending_seed = 0;
            record_.focus_request = focus::kSeedField;
        }
    }
    const bool retry_shown = record_.status == Status::NextRoundFailed ||
                             (record_.status == Status::RematchFailed && record_.pending_code != kNoRetry);
    if (retry_shown) {
        const bool enabled = allowed && !requested();
        if (button(ui, "Retry next round", focus::kRetry, enabled).clicked && enabled) {
            // The failed kind must be read before issue runs, because issue overwrites the status
            // with a pending one. A failed rematch repeats its stored code and seed; a failed next
            // round uses seed 0.
            const bool next_round = record_.status == Status::NextRoundFailed;
            const std::uint32_t kind = next_round ? kNextRoundOriginalSeed : record_.pending_code;
            issue(kind, next_round ? 0 : record_.pending_seed);
        }
    }
}

}  // namespace

ui::Rect results_continuation_panel(ui::Ui& ui, ContinuationInputs& inputs, ui::Rect rect) {
    // With any of the three pointers missing nothing is drawn, and the empty rectangle at the top
    // left corner tells the caller that no space was used.
    if (inputs.control == nullptr || inputs.request == nullptr || inputs.seed_text == nullptr)
        return {rect.min, rect.min};
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), std::string_view("results171-continuation"));
    options.max_rect = rect;
    ui::Ui panel = ui.new_child(options);
    const float spacing = panel.style().item_spacing.x;
    // The width is shared equally after taking out the gap: 600 wide with a spacing of 8 gives
    // columns of 296, the right one starting 304 from the left edge. The clamp stops a very narrow
    // rectangle from giving a negative width.
    const float column = std::max(0.0f, (rect.width() - spacing) / 2.0f);
    // Both columns share this object and the left is drawn first, so a request made there is
    // already seen by the right.
    Panel p(inputs);
    ui::UiOptions left;
    left.id = ui::Id::with(panel.id(), std::string_view("left"));
    left.max_rect = ui::Rect::from_min_size(rect.min, {column, rect.height()});
    ui::Ui left_ui = panel.new_child(left);
    p.left_column(left_ui);
    ui::UiOptions right;
    right.id = ui::Id::with(panel.id(), std::string_view("right"));
    right.max_rect = ui::Rect::from_min_size({rect.min.x + column + spacing, rect.min.y}, {column, rect.height()});
    ui::Ui right_ui = panel.new_child(right);
    p.right_column(right_ui);
    return rect;
}

}  // namespace kx::client::results
