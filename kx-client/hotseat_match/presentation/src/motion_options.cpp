/*
 * Draws the motion settings as three checkboxes and a redraw rate dropdown, writing each change
 * straight into the caller's variables.
 */
#include "kx/client/hotseat_match/presentation/motion_options.hpp"

#include <string>

#include <fmt/format.h>

#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::hotseat_match::presentation {

// redraw_rate is an index into kRedrawRates, not a rate in Hz.
void motion_options_popup(ui::Ui& ui, bool& follow_action, bool& smooth_motion, bool& reduce_motion,
                          std::uint8_t& redraw_rate) {
    (void)ui::Checkbox(smooth_motion, ui::WidgetText(std::string("Smooth motion"))).ui(ui);
    (void)ui::Checkbox(reduce_motion, ui::WidgetText(std::string("Reduced motion"))).ui(ui);
    (void)ui::Checkbox(follow_action, ui::WidgetText(std::string("Follow action"))).ui(ui);
    // An index past the table shows as the last rate: with four rates, 9 would give 3. Only the
    // local copy is clamped; redraw_rate keeps its value until another row is clicked.
    const std::size_t current = redraw_rate < kRedrawRates.size() ? redraw_rate : kRedrawRates.size() - 1;
    (void)ui::choice_dropdown(ui, ui::Id::with(ui.id(), kRedrawRateKey),
                              ui::WidgetText(fmt::format("{} Hz", kRedrawRates[current])), [&](ui::Ui& rows) {
                                  for (std::size_t i = 0; i < kRedrawRates.size(); ++i) {
                                      const auto label = ui::WidgetText(fmt::format("{} Hz", kRedrawRates[i]));
                                      // Clicking the row already shown as current writes nothing.
                                      if (ui::choice_dropdown_row(rows, i == current, label).clicked && i != current)
                                          redraw_rate = static_cast<std::uint8_t>(i);
                                  }
                              });
}

}  // namespace kx::client::hotseat_match::presentation
