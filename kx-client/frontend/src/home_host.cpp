// The home screen's host: the focus rules, the home page drawn over the
// whole window, the sound it asks for and the effect of each home item.
#include "kx/client/frontend/home_host.hpp"

#include <string>

#include "kx/client/frontend/home_page.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

// The home destinations of `Shell::enter`.
constexpr shell::Destination kPlayDestination = 0;
constexpr shell::Destination kMultiplayerDestination = 1;
constexpr shell::Destination kLibraryDestination = 2;
constexpr shell::Destination kSettingsDestination = 3;
constexpr std::uint8_t kNoDestination = 255;

// Several items can share one destination: Play (0) and the three quick games (5, 6, 7) all lead
// to the local game. Credits, Help and Exit (3, 4, 9) change no destination and give
// kNoDestination.
std::uint8_t destination_of(std::uint8_t action) {
    switch (action) {
        case 0:
        case 5:
        case 6:
        case 7: return kPlayDestination;
        case 1: return kMultiplayerDestination;
        case 8: return kLibraryDestination;
        case 2: return kSettingsDestination;
        default: return kNoDestination;
    }
}

// Not a full inverse of destination_of, as four items lead to Play's destination and only item 0
// comes back. A value other than 0, 1 or 2 gives Settings.
std::uint8_t item_of(std::uint8_t destination) {
    switch (destination) {
        case kPlayDestination: return 0;
        case kMultiplayerDestination: return 1;
        case kLibraryDestination: return 8;
        default: return 2;
    }
}

void enter(const HomeHostView& view, shell::Destination destination) {
    // A refused destination leaves the screen as it is.
    (void)view.setup.enter(destination);
}

constexpr std::uint8_t kInformationItems = kInformationItemCount;
constexpr float kInformationHeight = 160.0f;

}  // namespace

// An item outside the range is ignored and leaves an already open explanation as it is.
void open_home_information(const HomeHostView& view, std::uint8_t item) {
    if (item < kInformationItems) view.open_dialog = item;
}

// open_dialog is both the open flag and the item to explain, so the modal is redrawn each frame
// until the field returns to kNoOpenDialog.
void home_information_modal(const HomeHostView& view, ui::Ui& root) {
    const std::uint8_t item = view.open_dialog;
    if (item >= kInformationItems) return;
    const ui::Id id = ui::Id::from_text("original-menu-information");
    const FrontendModal m = begin_frontend_modal(root, id, kInformationHeight);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    ui::Label(ui::WidgetText(std::string(home_action_label(item)))).ui(contents);
    ui::Label(ui::WidgetText(std::string(home_action_description(item)))).ui(contents);
    const ui::Response back = frontend_ui::classic_button(contents, "Back", true);
    // The frame is finished last because it needs the bottom edge of the contents, known only
    // after the labels and the button are laid out.
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    // The About page keeps the modal until it closes.
    if ((close || back.clicked) && !view.frontend.home.about_open) {
        view.open_dialog = kNoOpenDialog;
        // draw_home_host has already taken this frame's focus request, so the explained item gets
        // the focus on the next draw.
        view.frontend.home.focus = item;
    }
}

// Both requests are cleared on reading, so each works for one frame and a losing one does not
// linger. An exact item in focus beats a destination in focus_request.
std::uint8_t take_home_focus_item(HomeFlags& home) {
    const std::uint8_t index = std::exchange(home.focus, kNoHomeItem);
    const std::uint8_t request = std::exchange(home.focus_request, kNoHomeItem);
    if (index != kNoHomeItem) return index;
    if (request == kNoHomeItem) return kNoHomeItem;
    const auto last = static_cast<std::uint8_t>(home.last_action);
    // The item used last wins if it leads to the requested destination. After Quick 1 Player (6) a
    // request for 0 gives 6 again; after Multiplayer (1) it falls to item_of(0), which is Play.
    if (last != kNoHomeItem && destination_of(last) == request) return last;
    return item_of(request);
}

void open_help_page(const HomeHostView& view, const ui::Context& ctx) {
    view.frontend.home.help_open = true;
    view.frontend.home.help_first_frame = true;
    view.dialog_return_focus = ctx.focused();
}

// The page is entered only from Home, then hotseat is started. Either failure puts its text in the
// status message and returns before the panel request and the flags are set.
void open_local_setup_panel(const HomeHostView& view, std::uint8_t panel) {
    if (view.setup.page == shell::ShellPage::Home) {
        if (auto entered = view.setup.enter(kPlayDestination); !entered) {
            view.status_message = shell::shell_error_string(entered.error());
            return;
        }
    }
    if (auto r = view.setup.hotseat(); !r) {
        view.status_message = shell::shell_error_string(r.error());
        return;
    }
    // The start panel is the quick game the setup prepares its teams for.
    view.quick_game_request = panel;
    HomeFlags& home = view.frontend.home;
    home.open_setup_panel = true;
    home.entered_through_play = false;
}

void perform_home_action(const HomeHostView& view, const ui::Context& ctx, std::uint8_t action) {
    HomeFlags& home = view.frontend.home;
    // Recorded before the switch, so take_home_focus_item can come back to this item even when its
    // destination was refused.
    home.last_action = static_cast<HomeAction>(action);
    switch (action) {
        case 0:
            enter(view, kPlayDestination);
            // Without the setup image Play stops after entering its destination and no hotseat is
            // started.
            if (view.frontend.panel.menu_images.contains(kSetupImage)) {
                if (auto r = view.setup.hotseat(); !r) view.status_message = shell::shell_error_string(r.error());
            }
            break;
        case 1: enter(view, kMultiplayerDestination); break;
        case 2: enter(view, kSettingsDestination); break;
        case 3:
            home.about_open = true;
            view.frontend.about.from_help = false;
            view.read_about_document();
            break;
        case 4: open_help_page(view, ctx); break;
        case 5:
        case 6:
        // Items 5, 6 and 7 become panels 0, 1 and 2.
        case 7: open_local_setup_panel(view, static_cast<std::uint8_t>(action - 5)); break;
        case 8: enter(view, kLibraryDestination); break;
        case 9: view.open_exit_confirmation(ctx); break;
        // An unknown action leaves entered_through_play unchanged.
        default: return;
    }
    home.entered_through_play = action == 0;
}

// A chosen action beats an explanation request from the same frame, and a new request is ignored
// while an explanation is open. The modal comes after both, so it appears in the frame that asked
// for it.
bool draw_home_host(const HomeHostView& view, ui::Ui& root) {
    const std::uint8_t focus = take_home_focus_item(view.frontend.home);
    const ui::Rect whole = root.max_rect();
    ui::Ui page = black_central_panel(root);
    const HomePageOutcome out = original_home_page(page, view.frontend.panel, focus, whole.size());
    if (out.cue_requested) view.request_frontend_cue(static_cast<std::uint8_t>(out.cue));
    if (out.action != kNoHomeItem)
        perform_home_action(view, root.ctx(), out.action);
    else if (out.information != kNoHomeItem && view.open_dialog == kNoOpenDialog)
        open_home_information(view, out.information);
    if (view.open_dialog < kInformationItems) home_information_modal(view, root);
    return true;
}

}  // namespace kx::client::frontend
