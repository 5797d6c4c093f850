// The Workshop host: a chosen card takes the shell into the Library's
// editor of that kind, the way the home page's Library action does; a
// refused opening goes back to Home with only the refusal cue. Below the
// cards, "Replays" shows the saved replays chooser and "Resource viewer"
// opens the Library's resource viewer.
#include "kx/client/menu/workshop_host.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/workshop_page.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

using shell::EditorKind;
using shell::ShellPage;

constexpr shell::Destination kWorkshopLibraryDestination = 2;
constexpr std::uint8_t kRefuseCue = 6;
constexpr std::uint8_t kOpenedCue = 7;

bool drawn_over_workshop(EditorKind kind) {
    return kind == EditorKind::Options || kind == EditorKind::Weapons || kind == EditorKind::SoundBanks;
}

// The modern editor page of the kind over the cards; a kind without one
// keeps the editor's shell screen open and Back returns to the cards.
void draw_editor_page(menu::MenuShell& shell, menu::MenuFrame& frame, ui::Rect page, EditorKind kind) {
    if (kind == EditorKind::SoundBanks && shell.banks_page) shell.banks_page(frame, page);
    if ((kind == EditorKind::Options || kind == EditorKind::Weapons) && shell.schemes_page)
        shell.schemes_page(frame, page, kind);
}

void prepare_editor_page(menu::MenuShell& shell, EditorKind kind) {
    menu::MenuUi& menu = shell.menu;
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

void open_workshop_editor(menu::MenuShell& shell, menu::MenuFrame& frame, EditorKind kind) {
    menu::MenuUi& menu = shell.menu;
    if (shell.page() != ShellPage::Home) {
        frame.cues.push_back(kRefuseCue);
        return;
    }
    (void)shell.shell.enter(kWorkshopLibraryDestination);
    menu.workshop_origin = true;
    (void)shell.open_setup_editor(kind);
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
        if (kind == EditorKind::Terrain) setup::open_terrain_menu_page(menu, false, frame.time);
        return;
    }
    if (shell.page() == ShellPage::Home) menu.workshop_origin = false;
    frame.cues.push_back(kRefuseCue);
}

// The two entries below the cards, as paper buttons of the menu's focus order.
constexpr std::array<std::string_view, 2> kWorkshopEntries{"Replays", "Resource viewer"};
constexpr std::uint8_t kReplaysEntry = 0;

bool workshop_entry(menu::MenuFrame& frame, std::uint8_t index, ui::Rect rect) {
    const ui::Id id = ui::Id::from_text_and_byte("menu-workshop-entry", index);
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusButton, true);
    const std::string_view text = kWorkshopEntries[index];
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, text, true);
    const ui::Painter& painter = frame.ui.painter();
    const float u = frame.u;
    menu::paint_menu_paper_panel(painter, rect, 220u + index, u, frame.animations.high_contrast);
    if (in.focused)
        menu::paint_menu_outline(painter, menu::rounded_rect_points(rect.expand(3.0f), 0.8f * u), menu::kTitleRed,
                                 3.0f);
    const menu::MenuTextStyle style = menu::MenuTextStyle::body(menu::kLabelBrown);
    const ui::Vec2 size = menu::measure_menu_text(painter.ctx(), text, style, 0.9f * u);
    menu::paint_menu_text(painter, text, style, rect.center().x - 0.5f * size.x, rect.center().y - 0.5f * size.y,
                          0.9f * u);
    return in.activated;
}

// The Library's resource viewer over the Workshop: Back leaves it for the
// Library, which the frame then leaves for Home and the Workshop.
void open_workshop_resource_viewer(menu::MenuShell& shell, menu::MenuFrame& frame) {
    if (shell.page() != ShellPage::Home || !shell.shell.enter(kWorkshopLibraryDestination)) {
        frame.cues.push_back(kRefuseCue);
        return;
    }
    shell.menu.workshop_origin = true;
    if (!shell.shell.open_resource_viewer()) {
        shell.go_back();
        if (shell.page() == ShellPage::Home) shell.menu.workshop_origin = false;
        frame.cues.push_back(kRefuseCue);
        return;
    }
    frame.cues.push_back(kOpenedCue);
}

void workshop_entries(menu::MenuShell& shell, menu::MenuFrame& frame, ui::Rect page) {
    const float u = frame.u;
    const float width = std::min(12.0f * u, 0.25f * page.width());
    const float height = 2.6f * u;
    const float top = page.max.y - height;
    const ui::Id open_key = ui::Id::from_text("menu-workshop-replays-open");
    bool open = false;
    bool relist = false;
    frame.ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.get_value<bool>(open_key).value_or(false); });
    for (std::uint8_t i = 0; i < kWorkshopEntries.size(); ++i) {
        const float left = page.min.x + static_cast<float>(i) * (width + u);
        if (!workshop_entry(frame, i, {{left, top}, {left + width, top + height}})) continue;
        if (i == kReplaysEntry) {
            open = !open;
            frame.ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
            // Opened, the chooser lists the folder afresh.
            relist = open;
        } else {
            open_workshop_resource_viewer(shell, frame);
        }
    }
    if (!open || !shell.saved_replays_menu || shell.page() != ShellPage::Home) return;
    const float left = page.min.x + 2.0f * (width + u);
    ui::UiOptions options;
    options.id = ui::Id::from_text("menu-workshop-replays");
    // Beside the entries, in their row: the chooser's field and its Load
    // button line up with the entry that opened them.
    options.max_rect = ui::Rect{{left, top}, {page.max.x, page.max.y}};
    ui::Ui region = frame.ui.new_child(options);
    shell.saved_replays_menu(region, relist);
}

}  // namespace

void workshop_screen_host(menu::MenuShell& shell, menu::MenuFrame& frame, ui::Rect rect) {
    menu::MenuUi& menu = shell.menu;
    const EditorKind kind = shell.shell.editor_kind;
    if (shell.page() == ShellPage::ResourceEditor && menu.workshop_origin && drawn_over_workshop(kind)) {
        (void)menu::workshop_tool_cards(frame, rect, menu, true);
        // The editor's page fills the window below a strip along its top.
        const ui::Rect window = frame.ui.ctx().content_rect();
        const float strip = shell.top_strip_height ? shell.top_strip_height() : 0.0f;
        draw_editor_page(shell, frame, {{window.min.x, window.min.y + strip}, window.max}, kind);
        return;
    }
    if (const auto chosen = menu::workshop_tool_cards(frame, rect, menu, false))
        open_workshop_editor(shell, frame, static_cast<EditorKind>(menu::kWorkshopEditorKinds[*chosen]));
    else
        workshop_entries(shell, frame, rect);
}

}  // namespace kx::client::frontend
