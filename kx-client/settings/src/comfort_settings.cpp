// The comfort and accessibility choices: six switches and a text size, each
// change checked, saved and put in force in the frame it is made. A refused
// save leaves the value in force, so the next frame's working copy shows the
// old choice again.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/client/settings/settings_widgets.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::desktop {

namespace {}  // namespace

// Draws the switches and the size list on a working copy of the record, compares that copy with
// the values in force, and sends a difference through save_comfort_settings before the call ends.
// Widgets write only to the copy, so nothing shared changes until that save succeeds. Text size is
// held both in the record and as view.text_scale: the page starts from the scale, and a successful
// save sets the two together. The outcome goes to view.display_notice, which the display choices
// also write.
void comfort_settings_page(const DisplayView& view, ui::Ui& ui) {
    ComfortPreferences working = view.comfort;
    // The scale is a float, so the product has to be rounded: 1.15f times 100 falls just under
    // 115, and a plain cast would give 114.
    const auto scaled = static_cast<long>(std::lround(static_cast<double>(view.text_scale) * 100.0));
    // A scale of 0.9 starts the list at 100 and one of 2.5 at 200; the clamp also keeps the value
    // within sixteen bits.
    const auto from_scale = static_cast<std::uint16_t>(std::clamp<long>(scaled, 100, 200));
    working.text = from_scale;

    ui.separator();
    settings::label(ui, "Comfort and accessibility");
    settings::checkbox(ui, working.motion, "Reduced motion (no camera shake or glide)");
    settings::checkbox(ui, working.flashing, "Reduce flashing (steady clock, banners and mines; no whiteouts)");
    settings::checkbox(ui, working.captions, "Show sound and match captions during play");
    settings::checkbox(ui, working.smooth, "Smooth motion");
    settings::checkbox(ui, working.follow, "Follow action with the camera");
    settings::checkbox(ui, working.contrast, "High contrast controls");

    settings::label(ui, "Text size");
    const ui::DropdownResponse size = ui::choice_dropdown(
        ui, ui::Id::from_text("Text size"), fmt::format("{}%", working.text),
        [&](ui::Ui& rows) {
            for (std::uint16_t s : kTextSizes) {
                if (ui::choice_dropdown_row(rows, working.text == s, fmt::format("{}%", s)).clicked) working.text = s;
            }
        },
        160.0f);
    settings::focus_frame(ui, size.field);
    settings::label(ui,
                    "Presentation only: these choices never change the rules, turn timing or what other players "
                    "receive. Text size enlarges modern text; UI size above enlarges the original pages.");

    const ComfortPreferences& in_force = view.comfort;
    // Text is compared with from_scale rather than in_force.text, so a record that disagrees with
    // the live scale does not cause a save just because the page was drawn.
    if (working.revision == in_force.revision && working.motion == in_force.motion &&
        working.flashing == in_force.flashing && working.captions == in_force.captions &&
        working.smooth == in_force.smooth && working.follow == in_force.follow &&
        working.contrast == in_force.contrast && working.text == from_scale) {
        return;
    }
    if (auto saved = save_comfort_settings(view, working); !saved) {
        view.display_notice = fmt::format("Comfort choices not applied: {}. Current choices retained.", saved.error());
    } else {
        view.display_notice = view.storage ? "Comfort choices saved." : "Comfort choices apply for this run.";
    }
}

// Each refusal returns before the two assignments at the end, so a failed check or write leaves
// both the record and the scale as they were.
std::expected<void, std::string> save_comfort_settings(const DisplayView& view, const ComfortPreferences& proposed) {
    auto accepted = check_comfort_record(view.comfort, proposed);
    if (!accepted) return std::unexpected(accepted.error().text);
    if (view.storage) {
        auto at = user_storage_file(*view.storage, kComfortFile);
        if (!at) return std::unexpected(at.error().text);
        if (auto outside = check_outside_game_data(*view.storage, view.original_data_roots()); !outside) {
            return std::unexpected(outside.error().text);
        }
        auto record = save_comfort_record(*accepted);
        if (!record) return std::unexpected(record.error().text);
        if (auto written = write_user_file(*at, *record); !written) return std::unexpected(written.error().text);
    }
    view.comfort = *accepted;
    // A text of 125 becomes 1.25 here, and the page turns it back into 125 on its next pass.
    view.text_scale = static_cast<float>(accepted->text) / 100.0f;
    return {};
}

}  // namespace kx::client::desktop
