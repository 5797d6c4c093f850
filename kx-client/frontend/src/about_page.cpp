// The supplied About document and the original-look Credits page. A request
// is the shell's About page request (folder, folder choice, the shared
// folder and the number), so a failed job reports through the shell's
// usual failure path; a result counts only while it is the newest request,
// the page is open and the folder is still the one it was asked for.
#include "kx/client/frontend/about_page.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/about_layout.hpp"
#include "kx/client/frontend/classic_controls.hpp"
#include "kx/client/frontend/classic_look.hpp"
#include "kx/client/frontend/dialog_geometry.hpp"
#include "kx/client/frontend/frontend_state.hpp"
#include "kx/client/frontend/modal_frame.hpp"
#include "kx/client/frontend/page_operations.hpp"
#include "kx/client/frontend/push_buttons.hpp"
#include "kx/client/frontend/template_fonts.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopShell;

constexpr std::uint16_t kAboutNameString = 3500;
constexpr std::uint16_t kCreditsName = 3512;
constexpr std::uint16_t kCreditsArtwork = 249;
constexpr float kDefaultHeight = 431.0f;
constexpr float kStackBelow = 400.0f;
constexpr std::uint8_t kCreditsItem = 3;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);

bool data_operation_running(const DesktopShell& shell) {
    return shell.data_job_running || !shell.source_worker.idle();
}

// "\about.rtf" in any ASCII case, as the supported frontend names it.
bool supported_about_name(const std::string& name) {
    constexpr std::string_view kName = "\\about.rtf";
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < kName.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

std::optional<std::string> base_string(const DesktopShell& shell, std::uint16_t id) {
    const auto& bundle = shell.frontend.panel.bundle;
    if (!bundle || !bundle->base_table) return std::nullopt;
    const auto it = bundle->base_table->find(id);
    if (it == bundle->base_table->end()) return std::nullopt;
    return it->second;
}

bool same_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return std::filesystem::path(*a) == std::filesystem::path(*b);
}

std::optional<frontend_menu::DialogTemplate> credits_template(const MenuPanel& panel) {
    if (!panel.bundle || !panel.bundle->dialogs) return std::nullopt;
    for (std::uint32_t number : {302u, 102u}) {
        const auto it = panel.bundle->dialogs->find(number);
        if (it != panel.bundle->dialogs->end()) return it->second;
    }
    return std::nullopt;
}

void paint_picture(const ui::Ui& ui, const MenuPanel& panel, std::uint16_t number, ui::Pos2 at) {
    const auto it = panel.menu_images.find(number);
    if (it == panel.menu_images.end()) return;
    const ui::ImageSize s = it->second.size();
    ui.painter().image(it->second.id(),
                       ui::Rect::from_min_size(at, {static_cast<float>(s.width), static_cast<float>(s.height)}),
                       {{0, 0}, {1, 1}}, kWhite);
}

std::string status_text(const DesktopShell& shell) {
    std::string text = shell.about_notice;
    if (!shell.frontend.panel.menu_images.contains(kCreditsArtwork))
        text += " Credits artwork is missing; reimport frontend resources in Settings.";
    const std::string& notice = shell.frontend.about.formatting_notice;
    if (!notice.empty()) text = text.empty() ? notice : text + " " + notice;
    return text;
}

void document_text(DesktopShell& shell, ui::Ui& box) {
    AboutState& about = shell.frontend.about;
    ui::ScrollAreaOptions o;
    o.bar_thickness = 14.0f;
    // A newly loaded document starts at the top.
    ui::UiOptions holder_options;
    holder_options.id = ui::Id::from_str_index("frontend-about-text", about.loaded_number);
    holder_options.max_rect = box.max_rect();
    ui::Ui holder = box.new_child(holder_options);
    ui::ScrollArea(o).show(holder, [&](ui::Ui& content) {
        if (!about.loaded) {
            ui::Label(ui::WidgetText("The supplied About document will appear here.")).ui(content);
            return;
        }
        const float width = std::max(content.available_width() - o.bar_thickness - 4.0f, 1.0f);
        const std::shared_ptr<const ui::Galley> galley =
            about_document_layouter(content, *about.loaded, width, about.formatting_notice);
        const ui::Rect rect = content.reserve({width, galley->rect.height()});
        const ui::Id id = ui::Id::from_str_index("about-document", about.loaded_number);
        const ui::Response r = content.interact(rect, id, ui::Sense::hover());
        content.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
            n.role = ui::Role::MultilineTextField;
            n.label = "Supplied About text";
            n.value = about.loaded->text;
            n.read_only = true;
        });
        content.painter().galley(rect.min, galley, ui::Color32::kBlack);
    });
}

void close_about_page(DesktopShell& shell) {
    cancel_about_document(shell);
    shell.frontend.home.about_open = false;
    shell.frontend.home.focus = kCreditsItem;
}

}  // namespace

void read_about_document(DesktopShell& shell) {
    if (const std::optional<std::string> name = base_string(shell, kAboutNameString);
        name && !supported_about_name(*name)) {
        shell.about_notice = "This frontend profile names an unsupported About document. Reimport the supported "
                             "frontend resources; accepted text is retained.";
        return;
    }
    if (data_operation_running(shell)) {
        shell.about_notice = "Another data operation is finishing. Retry when it has completed.";
        return;
    }
    if (!shell.data_directory) {
        shell.about_notice = "Choose your original data folder in Settings to read Data/About.rtf.";
        return;
    }
    AboutState& about = shell.frontend.about;
    if (about.counter == std::numeric_limits<std::uint64_t>::max()) {
        shell.about_notice = "The document request limit has been reached. Restart to load another document.";
        return;
    }
    const std::uint64_t number = about.counter + 1;
    if (auto started = shell.source_worker.frontend_about(shell.data_directory, number); !started) {
        shell.about_notice = started.error();
        return;
    }
    about.counter = number;
    shell.note_job_started();
    shell.requests.about = shell.page_request(number);
    shell.about_notice = "Loading supplied About document…";
}

void apply_about_document(DesktopShell& shell, std::shared_ptr<const frontend_menu::document::Document> document,
                          std::uint64_t request) {
    if (!shell.requests.about || shell.requests.about->number != request) return;
    const desktop::PageRequest pending = *std::exchange(shell.requests.about, std::nullopt);
    const bool current = shell.frontend.home.about_open && same_folder(pending.folder, shell.data_folder_text()) &&
                         pending.folder_choice_count == shell.folder_choice_count &&
                         pending.directory == shell.data_directory;
    if (!current || !document) {
        shell.about_notice =
            "Document result belongs to a previous data folder or closed dialog. Previous setup retained.";
        return;
    }
    AboutState& about = shell.frontend.about;
    about.loaded = std::move(document);
    about.loaded_number = request;
    shell.about_notice = "Supplied About document loaded.";
}

void cancel_about_document(DesktopShell& shell) {
    if (!shell.requests.about) return;
    shell.requests.about.reset();
    if (data_operation_running(shell)) shell.source_worker.cancel();
    shell.about_notice = "Document loading cancelled. Accepted text is retained.";
}

bool about_document_actions(ui::Ui& parent, bool vertical, DesktopShell& shell) {
    ui::UiOptions o;
    o.id = ui::Id::from_text("original-credits-actions");
    o.max_rect = parent.max_rect();
    ui::Ui row = parent.new_child(o);
    constexpr ui::Vec2 kButton{150, 24};
    ui::Pos2 at = row.max_rect().min;
    auto next = [&] {
        const ui::Rect r = ui::Rect::from_min_size(at, kButton);
        if (vertical) {
            at.y += kButton.y + 4.0f;
        } else {
            at.x += kButton.x + 6.0f;
        }
        return r;
    };
    if (shell.requests.about) {
        const ui::Response c = original_push_button(row, next(), "original-credits-cancel", "Cancel loading", true, false);
        paint_original_focus_frame(row, c, ui::Color32::kBlack, true);
        if (c.clicked) cancel_about_document(shell);
    } else {
        const bool enabled = !data_operation_running(shell) && shell.data_directory;
        const ui::Response r =
            original_push_button(row, next(), "original-credits-reload", "Reload About document", enabled, false);
        paint_original_focus_frame(row, r, ui::Color32::kBlack, true);
        if (r.clicked && enabled) read_about_document(shell);
    }
    const char* back_caption = shell.frontend.about.from_help ? "Back to Help" : "Back to main menu";
    const ui::Response back = original_push_button(row, next(), "original-credits-back", back_caption, true, false);
    paint_original_focus_frame(row, back, ui::Color32::kBlack, true);
    restore_remembered_focus(row, back);
    parent.reserve({0.0f, (vertical ? at.y : at.y + kButton.y) - parent.cursor().y});
    return back.clicked;
}

bool original_credits_page(DesktopShell& shell, ui::Ui& ui) {
    const MenuPanel& panel = shell.frontend.panel;
    const std::optional<frontend_menu::DialogTemplate> dialog = credits_template(panel);
    original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend_ui::apply_classic_style(ui);
    const std::string name = panel.frontend_string(kCreditsName).value_or("Credits");
    ui.ctx().edit_accessible_node(ui.id(), [&](ui::AccessNode& n) { n.label = name; });
    const ui::Pos2 origin = ui.max_rect().min;
    paint_picture(ui, panel, 227, origin + ui::Vec2{0, -23});
    paint_picture(ui, panel, kCreditsArtwork, origin + ui::Vec2{3, 5});

    const Layout layout(dialog, origin);
    const float width = ui.max_rect().width();
    ui::Rect text = dialog_control_rect(layout, 1302, {8, 30, 408, 180});
    text = text.intersect(ui::Rect::from_min_size(origin, {width, text.max.y - origin.y}));
    paint_classic_bevel(ui.painter(), text, true, kWhite);
    ui::UiOptions o;
    o.id = ui::Id::from_text("original-credits-text");
    o.max_rect = text.shrink(2.0f);
    ui::Ui box = ui.new_child(o);
    box.set_clip_rect(text.shrink(2.0f).intersect(ui.clip_rect()));
    document_text(shell, box);

    ui.set_cursor({origin.x, text.max.y + 8.0f});
    ui::UiOptions actions_area;
    actions_area.max_rect = ui::Rect{ui.cursor(), {ui.max_rect().max.x, ui.cursor().y + 120.0f}};
    ui::Ui actions = ui.new_child(actions_area);
    const bool back = about_document_actions(actions, width < kStackBelow, shell);
    ui.set_cursor({origin.x, actions.min_rect().max.y + 6.0f});

    ui::UiOptions s;
    s.id = ui::Id::from_text("original-credits-status");
    s.max_rect = ui::Rect{ui.cursor(), {ui.max_rect().max.x, ui.cursor().y + 40.0f}};
    ui::Ui status = ui.new_child(s);
    ui::Label(ui::WidgetText(status_text(shell))).ui(status);
    ui.reserve({width, status.min_rect().max.y - ui.cursor().y});
    return back;
}

bool original_about_page(DesktopShell& shell, ui::Ui& root) {
    if (!shell.frontend.home.about_open) return false;
    const ui::Id id = ui::Id::from_text("original-supplied-about-document");
    const FrontendModal m = begin_frontend_modal(root, id, kDefaultHeight);
    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, m.layer, m.inner, std::nullopt, false});
    const bool back = original_credits_page(shell, contents);
    const bool close = end_frontend_modal(root.ctx(), m, contents.min_rect().max.y);
    if (close || back) close_about_page(shell);
    return true;
}

}  // namespace kx::client::frontend
