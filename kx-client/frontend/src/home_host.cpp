// The home screen's host: the focus rules, the home page drawn over the
// whole window, the sound it asks for and the effect of each home item.
#include "kx/client/frontend/home_host.hpp"

#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend/about_page.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend/home_page.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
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

std::uint8_t destination_of(std::uint8_t action) {
    switch (action) {
        case 0: case 5: case 6: case 7: return kPlayDestination;
        case 1: return kMultiplayerDestination;
        case 8: return kLibraryDestination;
        case 2: return kSettingsDestination;
        default: return kNoDestination;
    }
}

std::uint8_t item_of(std::uint8_t destination) {
    switch (destination) {
        case kPlayDestination: return 0;
        case kMultiplayerDestination: return 1;
        case kLibraryDestination: return 8;
        default: return 2;
    }
}

void enter(desktop::DesktopShell& shell, shell::Destination destination) {
    // A refused destination leaves the screen as it is.
    (void)shell.shell.enter(destination);
}

constexpr std::uint8_t kInformationItems = 9;
constexpr float kInformationHeight = 160.0f;

}  // namespace

void open_home_information(desktop::DesktopShell& shell, std::uint8_t item) {
    if (item < kInformationItems) shell.open_dialog = item;
}

void home_information_modal(desktop::DesktopShell& shell, ui::Ui& root) {
    const std::uint8_t item = shell.open_dialog;
    if (item >= kInformationItems) return;
    const ui::Id id = ui::Id::from_text("original-menu-information");
    const FrontendModal m = begin_frontend_modal(root, id, kInformationHeight);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    ui::Label(ui::WidgetText(std::string(home_action_label(item)))).ui(contents);
    ui::Label(ui::WidgetText(std::string(home_action_description(item)))).ui(contents);
    const ui::Response back = frontend_ui::classic_button(contents, "Back", true);
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    // The About page keeps the modal until it closes.
    if ((close || back.clicked) && !shell.frontend.home.about_open) {
        shell.open_dialog = desktop::kNoDialog;
        shell.frontend.home.focus = item;
    }
}

std::uint8_t take_home_focus_item(HomeFlags& home) {
    const std::uint8_t index = std::exchange(home.focus, kNoHomeItem);
    const std::uint8_t request = std::exchange(home.focus_request, kNoHomeItem);
    if (index != kNoHomeItem) return index;
    if (request == kNoHomeItem) return kNoHomeItem;
    const auto last = static_cast<std::uint8_t>(home.last_action);
    if (last != kNoHomeItem && destination_of(last) == request) return last;
    return item_of(request);
}

void open_help_page(desktop::DesktopShell& shell, const ui::Context& ctx) {
    shell.frontend.home.help_open = true;
    shell.frontend.home.help_first_frame = true;
    shell.dialog_return_focus = ctx.focused();
}

void open_local_setup_panel(desktop::DesktopShell& shell, std::uint8_t panel) {
    if (shell.shell.page == shell::ShellPage::Home) {
        if (auto entered = shell.shell.enter(kPlayDestination); !entered) {
            shell.status_message = shell::shell_error_string(entered.error());
            return;
        }
    }
    if (auto r = shell.shell.hotseat(); !r) {
        shell.status_message = shell::shell_error_string(r.error());
        return;
    }
    // The start panel is the quick game the setup prepares its teams for.
    shell.quick_game_request = panel;
    HomeFlags& home = shell.frontend.home;
    home.open_setup_panel = true;
    home.entered_through_play = false;
}

void perform_home_action(desktop::DesktopShell& shell, const ui::Context& ctx, std::uint8_t action) {
    HomeFlags& home = shell.frontend.home;
    home.last_action = static_cast<HomeAction>(action);
    switch (action) {
        case 0:
            enter(shell, kPlayDestination);
            if (shell.frontend.panel.menu_images.contains(kSetupImage)) {
                if (auto r = shell.shell.hotseat(); !r) shell.status_message = shell::shell_error_string(r.error());
            }
            break;
        case 1: enter(shell, kMultiplayerDestination); break;
        case 2: enter(shell, kSettingsDestination); break;
        case 3:
            home.about_open = true;
            shell.frontend.about.from_help = false;
            read_about_document(shell);
            break;
        case 4: open_help_page(shell, ctx); break;
        case 5: case 6: case 7: open_local_setup_panel(shell, static_cast<std::uint8_t>(action - 5)); break;
        case 8: enter(shell, kLibraryDestination); break;
        case 9: shell.open_exit_confirmation(ctx); break;
        default: return;
    }
    home.entered_through_play = action == 0;
}

bool draw_home_host(desktop::DesktopShell& shell, ui::Ui& root) {
    const std::uint8_t focus = take_home_focus_item(shell.frontend.home);
    const ui::Rect whole = root.max_rect();
    ui::Ui page = black_central_panel(root);
    const HomePageOutcome out = original_home_page(page, shell.frontend.panel, focus, whole.size());
    if (out.cue_requested) shell.services->request_frontend_cue(shell, static_cast<std::uint8_t>(out.cue));
    if (out.action != kNoHomeItem) perform_home_action(shell, root.ctx(), out.action);
    if (shell.open_dialog < kInformationItems) home_information_modal(shell, root);
    return true;
}

}  // namespace kx::client::frontend
