// The small shared page operations.
#include "kx/client/frontend_kit/page_operations.hpp"

#include <string_view>

#include "kx/base/ascii.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::frontend {

namespace frontend_ui {

// Small helpers for the pages' controls: reading a control's press state, attaching its help text,
// moving the focus, placing a button and stepping through a folder listing. They keep no state of
// their own; what lasts between calls sits in the ui context or in the caller's listing.
KeyPressState key_press_state(const ui::Response& r) {
    if (!r.interactive) return {};
    KeyPressState s{true, r.hovered, r.has_focus(), r.pointer_down};
    // A held Enter or Space counts as a press only for the control that has the focus, so one key
    // does not press the whole page.
    if (!s.pressed && s.focused) {
        r.ctx.with_input(
            [&](ui::InputState& in) { s.pressed = in.key_down(ui::Key::Enter) || in.key_down(ui::Key::Space); });
    }
    return s;
}

void control_help(const MenuPanel& panel, const ui::Ui& ui, const ui::Response& response, std::uint16_t control) {
    const std::optional<std::string> text = panel.frontend_string(control);
    // The view points into the local text, which outlives the call. A control without a string is
    // still registered, with no text.
    register_original_control(ui, response, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

}  // namespace frontend_ui

void restore_remembered_focus(const ui::Ui& ui, const ui::Response& response) {
    const ui::Context& ctx = ui.ctx();
    // While a popup is open the focus stays where it is.
    if (ui::Popup::is_any_open(ctx)) return;
    bool take = response.interactive;
    if (const std::optional<ui::Id> focused = ctx.focused()) {
        // A focused id with no response, or one on another layer, does not hold the focus back
        // from this control.
        const std::optional<ui::Response> holder = ctx.read_response(*focused);
        // A focused, enabled control on this page keeps the focus.
        if (holder && holder->layer == ui.layer()) take = take && !holder->interactive;
    }
    if (!take) return;
    response.request_focus();
    response.scroll_to_me(ui::kAlignCenter);
}

ui::Response place_button(ui::Ui& parent, ui::Rect rect, ui::Button button) {
    ui::UiOptions options;
    options.max_rect = rect;
    ui::Ui child = parent.new_child(options);
    child.set_next_size(rect.size());
    return std::move(button).ui(child);
}

std::optional<std::string> is_wav_file_entry(FolderListing& listing) {
    constexpr std::string_view kWav = ".wav";
    while (listing.next < listing.entries.size()) {
        // The cursor moves on before the checks, so the next call resumes after the entry
        // returned. With a.wav, b.txt and C.WAV, successive calls give a.wav, C.WAV and then
        // nothing.
        const FolderEntry& entry = listing.entries[listing.next++];
        // The length check also protects the subtraction below, which would wrap for a name
        // shorter than four characters.
        if (entry.folder || entry.name.size() < kWav.size()) continue;
        const std::string_view tail = std::string_view(entry.name).substr(entry.name.size() - kWav.size());
        if (base::equal_ignoring_ascii_case(tail, kWav)) return entry.name;
    }
    return std::nullopt;
}

}  // namespace kx::client::frontend
