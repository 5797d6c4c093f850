// The Workshop host: a chosen card takes the shell into the Library's
// editor of that kind, the way the home page's Library action does; a
// refused opening goes back to Home with only the refusal cue.
#include "kx/client/frontend/workshop_host.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/menu/workshop_page.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

using desktop::DesktopShell;
using desktop::ShellPage;
using shell::EditorKind;

constexpr shell::Destination kWorkshopLibraryDestination = 2;
constexpr std::uint8_t kRefuseCue = 6;
constexpr std::uint8_t kOpenedCue = 7;

bool drawn_over_workshop(EditorKind kind) {
    return kind == EditorKind::Options || kind == EditorKind::Weapons || kind == EditorKind::SoundBanks;
}

// The modern editor pages are not part of this build: the editor's shell
// screen stays open over the cards and Back returns to them.
void draw_editor_page(DesktopShell&, menu::MenuFrame&, ui::Rect, EditorKind) {}

void prepare_editor_page(DesktopShell& shell, EditorKind kind) {
    desktop::MenuUi& menu = shell.menu;
    switch (kind) {
        case EditorKind::Options:
        case EditorKind::Weapons:
            // The original defaults are not imported in this build, so the
            // preset carries no name.
            menu::reset_scheme_page(menu.scheme_page, false);
            break;
        case EditorKind::SoundBanks: menu::reset_bank_page_state(menu.bank_page); break;
        default: break;
    }
}

void open_workshop_editor(DesktopShell& shell, menu::MenuFrame& frame, EditorKind kind) {
    desktop::MenuUi& menu = shell.menu;
    if (shell.page() != ShellPage::Home) {
        frame.cues.push_back(kRefuseCue);
        return;
    }
    (void)shell.shell.enter(kWorkshopLibraryDestination);
    menu.workshop_origin = true;
    (void)open_setup_editor(shell, kind);
    if (shell.page() == ShellPage::Resources) {
        shell.go_back();
        if (shell.page() == ShellPage::Home) menu.workshop_origin = false;
        frame.cues.push_back(kRefuseCue);
        return;
    }
    if (shell.page() == ShellPage::ResourceEditor && shell.shell.editor_kind == kind) {
        frame.cues.push_back(kOpenedCue);
        menu.editor_opened_at = frame.time;
        prepare_editor_page(shell, kind);
        return;
    }
    if (shell.page() == ShellPage::Home) menu.workshop_origin = false;
    frame.cues.push_back(kRefuseCue);
}

}  // namespace

void workshop_screen_host(DesktopShell& shell, menu::MenuFrame& frame, ui::Rect rect) {
    desktop::MenuUi& menu = shell.menu;
    const EditorKind kind = shell.shell.editor_kind;
    if (shell.page() == ShellPage::ResourceEditor && menu.workshop_origin && drawn_over_workshop(kind)) {
        (void)menu::workshop_tool_cards(frame, rect, menu);
        draw_editor_page(shell, frame, frame.ui.ctx().content_rect(), kind);
        return;
    }
    if (const auto chosen = menu::workshop_tool_cards(frame, rect, menu))
        open_workshop_editor(shell, frame, static_cast<EditorKind>(menu::kWorkshopEditorKinds[*chosen]));
}

std::optional<menu::ResultsSourceKind> results_view_source(const DesktopShell& shell) {
    if (shell.active_match && shell.active_match->runtime && shell.active_match->runtime->action_replay_status().shown)
        return std::nullopt;
    // This build holds no network session, so only Results has a source.
    if (shell.page() != ShellPage::Results) return std::nullopt;
    if (shell.mission_state.attempt) return menu::ResultsSourceKind::Mission;
    if (results::choose_results_variant(shell) == results::ResultsVariant::LocalResults)
        return menu::ResultsSourceKind::Round;
    return std::nullopt;
}

}  // namespace kx::client::frontend
