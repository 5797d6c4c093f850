// Small pieces the team pages share: a classic button under a fixed widget
// id, a wrapping row of controls, a wrapping label, and the busy test.
#pragma once

#include <functional>
#include <string_view>

#include "kx/ui/id.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::team_editor {

struct TeamPageView;

// The original-look push button with its focus frame, under `id`, drawn
// disabled when `enabled` is false.
ui::Response team_button(ui::Ui& ui, ui::Id id, std::string_view caption, bool enabled);
// The controls `row` draws, left to right and wrapping, as one item of `ui`.
void wrapping_row(ui::Ui& ui, const std::function<void(ui::Ui&)>& row);
void wrapping_label(ui::Ui& ui, std::string_view text);
// No source-worker job runs.
bool worker_idle(const TeamPageView& view);

}  // namespace kx::client::team_editor
