// The frontend's Help window: the fixed client guide, the help files of the
// chosen data folder as the reader sees them, and the two buttons. Nothing
// beneath it takes input; a backdrop click does not close it, Escape does.
#include "kx/client/frontend/client_help_page.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using frontend_menu::document::HelpResources;

// Draws the modal help window anew on each frame while help_open is set. portable_client_help_page
// opens the modal, fills a scroll area with this text and the folder's findings, places the
// buttons beneath it and acts on clicks and Escape only after the modal has ended. What
// help_resources returns decides whether the notes button is enabled. The window is left either
// through close_help, which gives the focus back, or by switching the shared home flags over to
// the About page.
constexpr std::string_view kGuide =
    "Choose your original data folder in Settings. Play opens the retained local setup. Choose human teams, terrain "
    "and compatible rules, then Start match. Missing or unsupported data keeps Setup available with a diagnostic.\n\n"
    "Use Tab and Shift+Tab to move through controls, Enter or Space to activate, and Escape to return. A controller "
    "uses its menu navigation and confirm/back controls. Settings shows the current gameplay bindings; remapped "
    "controls take precedence over defaults.\n\n"
    "The selected terrain thumbnail regenerates from its retained type preference. Right click, F2 or Shift+F10 opens "
    "Terrain editor. Apply commits a prepared terrain; Cancel retains the selected landscape.\n\n"
    "During a match, Escape opens the match menu. Its Sudden death, Draw and Quit choices require confirmation. No "
    "returns to the menu. After a result, rematch prepares a fresh match from the retained setup.\n\n"
    "Supplied notes opens the original Credits document through the same read-only reader. It may contain patch "
    "notes rather than a manual. Original context Help and PDF rendering remain unavailable.";

constexpr float kDefaultHeight = 420.0f;
// Large enough to act as no limit, yet finite, so the rectangle arithmetic stays ordinary.
constexpr float kUnboundedHeight = 100'000.0f;

void help_label(ui::Ui& ui, std::string text) { ui::Label(ui::WidgetText(text)).ui(ui); }

// What the data folder supplies; true when its About document can be read.
bool help_resources(const HelpPageView& view, ui::Ui& ui) {
    help_label(
        ui, "Original context Help is unavailable: its game-owned filename and topic route have not been recovered.");
    // Must come before the inspection, which dereferences the directory.
    if (!view.data_directory) {
        help_label(ui, "Choose an original data folder in Settings to read its supplied notes.");
        return false;
    }
    const HelpResources found = HelpResources::inspect(*view.data_directory);
    // The manual is only reported; it has no influence on the returned value.
    if (!found.manual) {
        help_label(ui, "No supplied manual.pdf is indexed in the selected data folder.");
    } else {
        help_label(ui,
                   fmt::format("Supplied manual.pdf is indexed ({} bytes). PDF reading is unavailable in this client.",
                               found.manual->second));
    }
    // Only Present gives true. The return after the switch covers a value outside the three listed
    // states.
    switch (found.about.state) {
        case HelpResources::About::State::TooLarge:
            help_label(ui, fmt::format("Data/About.rtf exceeds the 64 KiB reader bound ({} bytes).", found.about.size));
            return false;
        case HelpResources::About::State::Missing:
            help_label(ui, "Data/About.rtf is missing. Previously accepted notes remain available through Credits.");
            return false;
        case HelpResources::About::State::Present: return true;
    }
    return false;
}

void close_help(const HelpPageView& view, const ui::Context& ctx) {
    view.frontend.home.help_open = false;
    // The saved id is cleared as it is read, so it is used once. With none saved the focus is left
    // alone.
    if (const std::optional<ui::Id> saved = std::exchange(view.dialog_return_focus, std::nullopt))
        ctx.set_focus(*saved);
}

}  // namespace

// A 600 point window gives 552. A 200 point one would give 152 and is raised to 220, and a 1000
// point one is held at 560.
float help_text_height(float window_height) { return std::clamp(window_height - 48.0f, 220.0f, 560.0f); }

bool portable_client_help_page(const HelpPageView& view, ui::Ui& root) {
    HomeFlags& home = view.frontend.home;
    if (!home.help_open) return false;
    const ui::Context& ctx = root.ctx();
    const ui::Id id = ui::Id::from_text("portable-client-help");
    const FrontendModal m = begin_frontend_modal(root, id, kDefaultHeight);
    // Unbounded below: the window takes the height its content needs, so
    // the text area keeps its own height however tall the window was.
    const ui::Rect inner{m.inner.min, {m.inner.max.x, m.inner.min.y + kUnboundedHeight}};
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, inner, std::nullopt, false});
    // Layout may run far below the modal, but painting is still clipped to its real inner
    // rectangle.
    contents.set_clip_rect(m.inner.intersect(root.clip_rect()));
    frontend_ui::apply_classic_style(contents);
    help_label(contents, "Help");

    const float height = help_text_height(root.max_rect().height());
    ui::ScrollAreaOptions o;
    o.max_height = height;
    // Filled in by the callback below, which has to run before the button's state is worked out.
    bool readable = false;
    ui::ScrollArea(o).show(contents, [&](ui::Ui& body) {
        help_label(body, "Client guide");
        // Taken after the heading and before the guide, so its lower edge marks where the guide
        // begins; the region made from it covers the guide text alone.
        const ui::Rect before = body.min_rect();
        help_label(body, std::string(kGuide));
        const ui::Rect guide{{body.max_rect().min.x, before.max.y}, body.min_rect().max};
        const ui::Response r = body.interact(guide, ui::Id::from_text("portable-client-guide"), ui::Sense::hover());
        ctx.edit_accessible_node(r.id, [](ui::AccessNode& n) {
            n.role = ui::Role::MultilineTextField;
            n.label = "Client guide text";
            n.value = std::string(kGuide);
            n.read_only = true;
        });
        readable = help_resources(view, body);
    });

    const bool enabled = readable && view.data_work_idle();
    // Focus goes to the notes button once, in the first frame in which it is enabled, not
    // necessarily the one in which the window opened. The flag stays set while the folder is
    // unreadable or data work is running.
    const bool take_focus = enabled && home.help_first_frame;
    if (take_focus) home.help_first_frame = false;
    const ui::Pos2 at = contents.cursor() + ui::Vec2{0, 6};
    const ui::Response notes =
        original_push_button(contents, ui::Rect::from_min_size(at, {150, 24}), "portable-client-help-notes",
                             "Read supplied notes", enabled, take_focus);
    paint_original_focus_frame(contents, notes, ui::Color32::kBlack, true);
    const ui::Response back = original_push_button(contents, ui::Rect::from_min_size(at + ui::Vec2{156, 0}, {150, 24}),
                                                   "portable-client-help-back", "Back from Help", true, false);
    paint_original_focus_frame(contents, back, ui::Color32::kBlack, true);
    restore_remembered_focus(contents, back);
    // Counts the buttons in min_rect, whose bottom edge is passed on when the modal ends; the 24
    // is their height.
    contents.reserve({0.0f, at.y + 24.0f - contents.cursor().y});

    // Escape closes the help; a click on the backdrop does not.
    const bool escape = escape_pressed(ctx);
    (void)end_frontend_modal(ctx, m, contents.min_rect().max.y);
    if (notes.clicked && enabled) {
        // Does not go through close_help, so the saved return focus is neither used nor cleared by
        // this switch.
        home.help_open = false;
        home.about_open = true;
        // Makes the About page's back button read "Back to Help" instead of naming the main menu.
        view.frontend.about.from_help = true;
        // Text accepted earlier is shown as it is; a fresh read then takes the About page's reload
        // button.
        if (!view.frontend.about.loaded) view.read_about_document();
    } else if (back.clicked || escape) {
        close_help(view, ctx);
    }
    return true;
}

}  // namespace kx::client::frontend
