// The display choices: the page with the UI size list and the world zoom, the
// rule that turns a choice into a new value, its save, and the section that
// shows the result and then the comfort page. Also the two context steps the
// section relies on: the choice put into the UI scale policy, and the largest
// whole factor the window fits.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kx/client/hotseat_match/presentation/match_camera.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_widgets.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::desktop {

namespace {

// Turns widget clicks into a saved display record and a live UI scale. The page works on local
// copies and returns three bytes, which unpack_display_result reads as either no change or a full
// choice. A choice is then checked and given a revision, written if there is a place for it, and
// stored in view.display. Only after that does display_choices_section hand it to the UI context,
// so a refused save leaves both the record and the scale policy alone.
constexpr std::string_view kAutoRow = "Auto (largest fitting integer)";

struct ZoomChoice {
    WorldZoom zoom;
    std::string_view caption;
};
// The page draws one radio button for each row, in this order.
constexpr ZoomChoice kZooms[] = {
    {WorldZoom::Original, "Original framing"},
    {WorldZoom::More, "Show more landscape"},
    {WorldZoom::Wide, "Wide landscape"},
};

std::string factor_text(std::uint8_t factor) { return fmt::format("{}x", factor); }

}  // namespace

// The result is a state byte, the factor and the zoom. The state is kDisplayUnchanged when nothing
// differs, otherwise 1 for a fixed size and 0 for Auto.
DisplayPageResult display_settings_page(ui::Ui& ui, const DisplayPreferences& current, std::uint8_t largest_fitting) {
    // At least 1x is offered, even if the caller passes 0.
    const std::uint8_t fits = std::max<std::uint8_t>(largest_fitting, 1);
    bool fixed = current.ui.fixed;
    std::uint8_t factor = current.ui.factor;
    WorldZoom zoom = current.world;

    settings::label(ui, "UI size");
    const std::string caption = fixed ? factor_text(factor) : std::string(kAutoRow);
    const ui::DropdownResponse list = ui::choice_dropdown(ui, ui::Id::from_text("UI size"), caption, [&](ui::Ui& rows) {
        if (ui::choice_dropdown_row(rows, !fixed, kAutoRow).clicked) fixed = false;
        // The counter is wider than the factor on purpose: with fits at 255, an eight-bit counter
        // would wrap to 0 and the loop would not end.
        for (std::uint32_t f = 1; f <= fits; ++f) {
            const bool selected = fixed && factor == f;
            if (ui::choice_dropdown_row(rows, selected, factor_text(static_cast<std::uint8_t>(f))).clicked) {
                fixed = true;
                factor = static_cast<std::uint8_t>(f);
            }
        }
    });
    settings::focus_frame(ui, list.field);
    // A saved 4x in a window that fits 2x has no row of its own, so the caption still says 4x and
    // this line explains why. The choice is not lowered to fit.
    if (fixed && factor > fits) {
        settings::label(ui, fmt::format("Saved {}x choice retained; this window fits up to {}x.", factor, fits));
    }

    settings::label(ui, "World zoom");
    for (const ZoomChoice& z : kZooms) {
        ui::Response r = ui::RadioButton(zoom == z.zoom, ui::WidgetText(z.caption)).ui(ui);
        settings::focus_frame(ui, r);
        if (r.clicked && zoom != z.zoom) zoom = z.zoom;
    }
    settings::label(ui,
                    "UI size uses whole pixels, independently of system DPI. World framing changes only how much "
                    "landscape is visible.");

    // Under Auto the factor has no effect, so it is compared only when the size is fixed.
    const bool same_ui = fixed == current.ui.fixed && (!fixed || factor == current.ui.factor);
    if (same_ui && zoom == current.world) return {kDisplayUnchanged, factor, static_cast<std::uint8_t>(zoom)};
    return {static_cast<std::uint8_t>(fixed ? 1 : 0), factor, static_cast<std::uint8_t>(zoom)};
}

std::optional<DisplayChoice> unpack_display_result(const DisplayPageResult& result) {
    if (result[0] == kDisplayUnchanged) return std::nullopt;
    DisplayChoice choice;
    choice.ui = UiSize{result[0] == 1, result[1]};
    // The byte is limited before the cast, so a 7 is read as 2.
    choice.world = static_cast<WorldZoom>(std::min<std::uint8_t>(result[2], 2));
    return choice;
}

// Builds the next record without storing it. An identical choice returns the current record with
// its revision untouched; a real change moves revision 7 to 8.
std::expected<DisplayPreferences, std::string> apply_display_choice(const DisplayPreferences& current,
                                                                    const DisplayChoice& choice) {
    if (choice.ui.fixed && choice.ui.factor == 0) {
        return std::unexpected(std::string("UI size must be Auto or an integer from 1x to 255x."));
    }
    if (choice.ui == current.ui && choice.world == current.world) return current;
    // Adding one to the largest value would wrap the revision to 0, so the change is refused
    // instead.
    if (current.revision == std::numeric_limits<std::uint64_t>::max()) {
        return std::unexpected(std::string("Display settings revision overflow"));
    }
    DisplayPreferences next;
    next.revision = current.revision + 1;
    next.ui = choice.ui;
    next.world = choice.world;
    return next;
}

// The record in memory is replaced last, after each step that can fail. Without a display location
// the write is skipped and the choice lasts for this run.
std::expected<void, std::string> save_display_choices(const DisplayView& view, const DisplayChoice& choice) {
    auto next = apply_display_choice(view.display, choice);
    if (!next) return std::unexpected(next.error());
    if (view.display_location) {
        if (auto outside = check_outside_game_data(view.display_location->folder(), view.original_data_roots());
            !outside) {
            return std::unexpected(outside.error().text);
        }
        auto record = save_display_preferences(next->ui, next->world);
        if (!record) return std::unexpected(record.error().text);
        if (auto written = write_user_file(*view.display_location, *record); !written) {
            return std::unexpected(written.error().text);
        }
    }
    view.display = *next;
    return {};
}

void display_choices_section(const DisplayView& view, ui::Ui& ui) {
    // The largest fitting factor is worked out again on each pass, so the list follows the window
    // as it is resized.
    const DisplayPageResult result = display_settings_page(ui, view.display, effective_ui_scale(ui.ctx()));
    if (auto choice = unpack_display_result(result)) {
        if (auto saved = save_display_choices(view, *choice)) {
            apply_ui_display_choice(view.display, ui.ctx());
            view.display_notice =
                view.display_location ? "Display choices saved." : "Display choices apply for this run.";
        } else {
            view.display_notice =
                fmt::format("Display choices not applied: {}. Current choices retained.", saved.error());
        }
    }
    comfort_settings_page(view, ui);
}

void apply_ui_display_choice(const DisplayPreferences& display, const ui::Context& ctx) {
    const std::optional<ui::UiScalePolicy> policy = ctx.ui_scale_policy();
    // A fixed size with factor 0 is treated as Auto here, so no integer policy of zero is
    // requested.
    if (display.ui.fixed && display.ui.factor != 0) {
        const ui::UiScalePolicy wanted = ui::UiScalePolicy::integer(display.ui.factor);
        // The policy is set only when it differs from the one in force, so repeated calls with the
        // same record do not set it again.
        if (policy != wanted) (void)ctx.set_ui_scale_policy(wanted);
    } else if (!policy || policy->kind != ui::UiScalePolicy::Kind::Automatic) {
        (void)ctx.set_ui_scale_policy(ui::UiScalePolicy::automatic());
    }
    // The match camera reads only the world-scale index, kept beside the
    // record under the same key.
    ctx.with_typed_values([&](ui::TypedValues& values) {
        const ui::Id key = ui::Id::from_text(hotseat_match::presentation::kDisplayChoiceKey);
        values.insert_value(key, display);
        values.insert_value(key,
                            hotseat_match::presentation::WorldScaleChoice{static_cast<std::uint8_t>(display.world)});
    });
}

// Finds how many whole 640 by 480 pages fit in the window's pixels, taking the tighter direction.
// For 1920 by 1080 the height gives 2 and the width 3, so the result is 2; a window smaller than
// one page still gives 1.
std::uint8_t effective_ui_scale(const ui::Context& ctx) {
    const float p = ctx.pixels_per_point();
    ui::Vec2 size = ctx.content_rect().size();
    // When the context has resolved a UI scale, its logical size replaces the content rectangle.
    if (auto resolution = ctx.ui_scale_resolution()) size = resolution->logical_size;
    const auto pixels = [&](float points) {
        const double v = std::round(static_cast<double>(p) * static_cast<double>(points));
        // Written as a negated test so that NaN also lands here, along with zero and negative
        // sizes. The cap below keeps the conversion to an integer in range.
        if (!(v >= 1.0)) return std::uint64_t{1};
        return static_cast<std::uint64_t>(std::min(v, 4'294'967'295.0));
    };
    const std::uint64_t w = pixels(size.x);
    const std::uint64_t h = pixels(size.y);
    return static_cast<std::uint8_t>(std::clamp<std::uint64_t>(std::min(h / 480, w / 640), 1, 255));
}

}  // namespace kx::client::desktop
