// The scheme-editor host. Each frame, in order: a finished save reported, a
// waiting save request checked, the scheme library asked for once, the editor
// area and the tool strip over the backdrop, what the scheme window asked
// for, the dialogs over it, and the tab change that waited for the leave
// question. The scheme window itself and its dialogs belong to the scheme
// editors; the host only places them and acts on their answers.
#include "kx/client/desktop/scheme_editor_host.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend/escape.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopShell;
using desktop::SchemeEditorState;
using shell::EditorKind;

constexpr ui::Color32 kStripFace{245, 245, 245, 255};
constexpr std::uint8_t kFirstTab = 1;  // the option editor
constexpr std::uint8_t kLastTab = 3;   // the terrain editor

struct StripButton {
    std::string_view id;
    float offset;
    float width;
};
constexpr StripButton kMoreButton{"scheme-more", 0, 137};
constexpr StripButton kUndoButton{"original-options-undo", 143, 70};
constexpr StripButton kRedoButton{"original-options-redo", 219, 70};
constexpr StripButton kApplyButton{"scheme-apply", 295, 126};

SchemeHostMarks& marks(const DesktopShell& shell) { return shell.frontend.pages->scheme_host; }

bool question_open(const SchemeEditorState& s) { return s.options_question || s.weapons_question; }
bool dialog_open(const DesktopShell& shell) {
    const auto& page = shell.editors.scheme.page;
    return question_open(shell.editors.scheme) || page.scheme_tools_open || page.save_as_open ||
           page.pending_scheme_delete || shell.schemes.pending_replace;
}

// Step 1: a scheme operation whose job ended without its result (failed or
// cancelled, its error shown) is dropped once the worker is idle again.
void take_save_result(DesktopShell& shell) {
    if (content::drop_stale_scheme_operation(shell.schemes, shell.source_worker.idle()))
        shell.editors.scheme.busy = false;
}

// Step 2: a save parked until the library was loaded is checked once the
// worker is idle and the library is there; a refusal goes to the status line.
void take_save_request(DesktopShell& shell) {
    content::SchemeStorage& s = shell.schemes;
    if (!shell.source_worker.idle() || !s.library || !s.save_waiting_for_library) return;
    const content::SchemeSaveRequest request = *std::exchange(s.save_waiting_for_library, std::nullopt);
    if (auto checked = shell.check_scheme_copy_save(request); !checked) s.notice = std::move(checked.error());
}

// Step 3: the saved scheme library is asked for once a run.
void start_library_load_once(DesktopShell& shell) {
    SchemeHostMarks& m = marks(shell);
    if (m.library_load_started || !shell.user_storage_dir("") || !shell.source_worker.idle()) return;
    m.library_load_started = true;
    shell.start_scheme_library_load();
}

// The backdrop centred in the region, on whole physical pixels.
ui::Pos2 backdrop_corner(const ui::Ui& ui, const ui::TextureHandle& backdrop, ui::Rect whole) {
    const float ppp = ui.ctx().pixels_per_point();
    const ui::ImageSize size = backdrop.size();
    const float free_x = std::max(whole.width() - static_cast<float>(size.width) / ppp, 0.0f);
    const float free_y = std::max(whole.height() - static_cast<float>(size.height) / ppp, 0.0f);
    const ui::Pos2 at{whole.min.x + std::floor(free_x / 2.0f), whole.min.y + std::floor(free_y / 2.0f)};
    return {std::round(at.x * ppp) / ppp, std::round(at.y * ppp) / ppp};
}

// Scrolls the strip to a control that has just taken the focus.
void keep_focus_visible(const ui::Response& response) {
    if (response.gained_focus) response.scroll_to_me(1);
}

ui::Response strip_button(ui::Ui& strip, const StripButton& b, std::string_view caption, bool enabled,
                          bool take_focus = false) {
    frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend_ui::frontend_font(strip);
    spec.enabled = enabled;
    spec.rect = ui::Rect::from_min_size(strip.max_rect().min + ui::Vec2{b.offset, 0}, {b.width, kSchemeStripHeight});
    spec.take_focus = take_focus;
    spec.caption = std::string(caption);
    const ui::Response r = frontend_ui::caption_button(strip, ui::Id::from_text(b.id), spec);
    keep_focus_visible(r);
    return r;
}

bool draft_to_apply(const DesktopShell& shell, EditorKind kind) {
    return kind == EditorKind::Weapons ? shell.schemes.weapons.has_value() : shell.schemes.options.has_value();
}

// Steps 5 to 7: the tool strip under the editor area.
void tool_strip(DesktopShell& shell, ui::Ui& central, ui::Pos2 corner, EditorKind kind, bool blocked) {
    const ui::Rect rect =
        ui::Rect::from_min_size(corner + ui::Vec2{0, kSchemeEditorSize.y}, {kSchemeEditorSize.x, kSchemeStripHeight});
    ui::Ui strip = classic_region(central, "original-scheme-extensions", rect);
    if (blocked) strip.set_enabled(false);
    paint_classic_bevel(strip.painter(), rect, false, kStripFace);
    scheme_editor::SchemePageState& page = shell.editors.scheme.page;
    // The focus mark waits for a frame in which the button takes input: the
    // one after a dialog closed may still be blocked by it.
    const ui::Response tools =
        strip_button(strip, kMoreButton, "Scheme files and tools", true, page.focus_scheme_tools);
    if (tools.interactive) page.focus_scheme_tools = false;
    if (tools.clicked) page.scheme_tools_open = true;
    const bool idle = shell.source_worker.idle();
    if (strip_button(strip, kUndoButton, "Undo", idle && scheme_undo_available(shell, kind)).clicked)
        scheme_undo(shell, kind);
    if (strip_button(strip, kRedoButton, "Redo", idle && scheme_redo_available(shell, kind)).clicked)
        scheme_redo(shell, kind);
    const bool weapons = kind == EditorKind::Weapons;
    const bool can_apply = idle && draft_to_apply(shell, kind);
    if (strip_button(strip, kApplyButton, weapons ? "Apply weapons" : "Apply options", can_apply).clicked) {
        FramePages& pages = *shell.frontend.pages;
        weapons ? pages.apply_weapons(shell) : pages.apply_options(shell);
    }
}

// Step 8: what the scheme window asked for, then the dialogs over it. A tab
// change is kept as the continuation; one pending (this frame's, or one
// waiting for its question) leaves like Back.
void follow_window_requests(DesktopShell& shell, ui::Ui& root, const SchemeWindowArgs& args) {
    if (args.tab_request) {
        const SchemeTabContinuation continuation{*args.tab_request, static_cast<std::uint8_t>(args.kind)};
        root.ctx().with_typed_values(
            [&](ui::TypedValues& v) { v.insert_value(scheme_tab_continuation_key(), continuation); });
    }
    bool pending = false;
    root.ctx().with_typed_values([&](ui::TypedValues& v) {
        pending = v.get_value<SchemeTabContinuation>(scheme_tab_continuation_key()).has_value();
    });
    if (pending || args.back_request) close_editor_or_confirm(shell);
    if (args.click_cue) shell.services->request_frontend_cue(shell, kSchemeClickCue);
    FramePages& pages = *shell.frontend.pages;
    pages.scheme_save_as_page(shell, root, args.kind);
    pages.scheme_back_dialogs(shell, root);
}

std::optional<SchemeTabContinuation> take_continuation(const ui::Context& ctx) {
    std::optional<SchemeTabContinuation> taken;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        taken = v.get_value<SchemeTabContinuation>(scheme_tab_continuation_key());
        v.take_value<SchemeTabContinuation>(scheme_tab_continuation_key());
    });
    return taken;
}

// A tab change lasts between frames only while its leave question is open;
// one found with no question open was left behind by an earlier visit.
void drop_stale_continuation(const DesktopShell& shell, const ui::Context& ctx) {
    if (!question_open(shell.editors.scheme)) (void)take_continuation(ctx);
}

// Step 9: once the leave question is answered, the tab change goes on. An
// editor still shown with its changes means the user chose to keep editing,
// and the change is dropped; one whose changes were discarded is left now.
// Off the editor, the requested editor opens from the screen Back led to.
void follow_tab_continuation(DesktopShell& shell, const ui::Context& ctx) {
    if (question_open(shell.editors.scheme)) return;
    const std::optional<SchemeTabContinuation> continuation = take_continuation(ctx);
    if (!continuation) return;
    const auto [tab, shown] = *continuation;
    if (tab < kFirstTab || tab > kLastTab || tab == shown) return;
    const auto from = static_cast<EditorKind>(shown);
    if (shell.route().shows_editor(from)) {
        if (scheme_editor_changed(shell, from)) return;
        close_editor_or_confirm(shell);
        if (question_open(shell.editors.scheme)) return;
    }
    if (shell.route().editor_page()) return;
    if (auto opened = open_setup_editor(shell, static_cast<EditorKind>(tab)); !opened)
        shell.schemes.notice = std::move(opened.error());
}

// Undo (redo false) and Redo of the shown editor, the option or the weapon
// editor of the scheme storage: both follow one history rule.
template <class Editor>
bool editor_history_holds(const std::optional<Editor>& editor, bool redo) {
    return editor && !(redo ? editor->redo_drafts().empty() : editor->undo_drafts().empty());
}

template <class Editor>
void editor_history_step(std::optional<Editor>& editor, bool redo) {
    if (editor) redo ? editor->redo() : editor->undo();
}

bool history_holds(const DesktopShell& shell, EditorKind kind, bool redo) {
    return kind == EditorKind::Weapons ? editor_history_holds(shell.schemes.weapons, redo)
                                       : editor_history_holds(shell.schemes.options, redo);
}

void history_step(DesktopShell& shell, EditorKind kind, bool redo) {
    kind == EditorKind::Weapons ? editor_history_step(shell.schemes.weapons, redo)
                                : editor_history_step(shell.schemes.options, redo);
}

}  // namespace

ui::Id scheme_tab_continuation_key() { return ui::Id::from_text("scheme-tab-continuation"); }

bool scheme_undo_available(const DesktopShell& shell, EditorKind kind) { return history_holds(shell, kind, false); }
bool scheme_redo_available(const DesktopShell& shell, EditorKind kind) { return history_holds(shell, kind, true); }
void scheme_undo(DesktopShell& shell, EditorKind kind) { history_step(shell, kind, false); }
void scheme_redo(DesktopShell& shell, EditorKind kind) { history_step(shell, kind, true); }

bool draw_scheme_editor_host(DesktopShell& shell, ui::Ui& root) {
    const auto backdrop = shell.frontend.panel.menu_images.find(kBackdropImage);
    if (backdrop == shell.frontend.panel.menu_images.end()) return false;
    const ui::Context& ctx = root.ctx();
    const EditorKind kind = shell.route().editor;
    drop_stale_continuation(shell, ctx);
    take_save_result(shell);
    take_save_request(shell);
    start_library_load_once(shell);

    const ui::Rect whole = root.max_rect();
    ui::Ui central = black_central_panel(root);
    const ui::Pos2 corner = backdrop_corner(central, backdrop->second, whole);
    paint_image_pixel_snapped(central, backdrop->second, corner);

    SchemeWindowArgs args;
    args.blocked = dialog_open(shell);
    args.origin = corner;
    args.kind = kind;
    {
        ui::Ui window =
            classic_region(central, "original-option-editor", ui::Rect::from_min_size(corner, kSchemeEditorSize));
        shell.frontend.pages->original_scheme_page(shell, window, args);
    }
    tool_strip(shell, central, corner, kind, args.blocked);
    follow_window_requests(shell, root, args);
    follow_tab_continuation(shell, ctx);
    return true;
}

}  // namespace kx::client::frontend
