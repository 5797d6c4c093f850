// The original-look team page: its entry, the common frame, the library view
// and the team details view with its strip, status area and options dialog.
#include "kx/client/team_editor/original_team_page.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_delete_dialog.hpp"
#include "kx/client/team_editor/team_files_page.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::team_editor {

namespace {

using team_library::TeamPanel;

constexpr ui::Color32 kFrameFill{245, 245, 245, 255};
// Sizes and offsets are in points from the panel's origin. The strip is 482 wide to fit its last
// preset button, which starts at 446 and is 36 wide. The status area ends at 376 + 46 = 422, which
// leaves 9 points above the strip at 431.
constexpr ui::Vec2 kStripSize{482.0f, 20.0f};
constexpr ui::Vec2 kStripOffset{77.0f, 431.0f};
constexpr ui::Vec2 kStatusOffset{119.0f, 376.0f};
constexpr ui::Vec2 kStatusSize{487.0f, 46.0f};
constexpr float kOptionsScrollMin = 240.0f;
constexpr float kOptionsScrollMax = 620.0f;

// Makes a rectangle from coordinates relative to an origin, so the page's parts move with the
// panel when it is centred or scrolled.
ui::Rect at(ui::Pos2 origin, float x, float y, float w, float h) {
    return ui::Rect::from_min_size(origin + ui::Vec2{x, y}, {w, h});
}

// True while the delete or the reload question waits for an answer. The views beneath use it to
// disable themselves.
bool confirmation_pending(const TeamPanel& panel) {
    return panel.pending_delete.has_value() || panel.reload_confirmation_open;
}

// Gives the page's buttons one font and look. The defaults make a plain push button, and the
// difficulty presets pass a toggle state instead.
ui::Response strip_caption_button(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string caption, bool enabled,
                                  bool take_focus = false, std::uint8_t state = frontend::frontend_ui::kPushButton) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.take_focus = take_focus;
    spec.state = state;
    spec.caption = std::move(caption);
    return frontend::frontend_ui::caption_button(ui, id, spec);
}

// Step 2: a team job that ended without its outcome being applied.
void drop_pending_job(const TeamPageView& view) {
    TeamPanel& panel = view.panel;
    // An idle worker with a job still set is taken as a job that failed. Code that applies a job's
    // outcome must therefore clear library_job before this page is drawn, or a good result would
    // be reported as lost.
    if (panel.library_job == team_library::TeamLibraryJob::None || !worker_idle(view)) return;
    panel.library_job = team_library::TeamLibraryJob::None;
    panel.pending_save.reset();
    // Cleared so that a failed save does not leave a request to close the page waiting for some
    // later job.
    view.close_after_job = false;
    view.notice = view.worker_status + " Existing teams retained.";
}

// Step 5: the black central area and a view onto the panel, centred at whole
// points and scrolled when the window is smaller; the panel's origin.
template <class F>
void common_frame(ui::Ui& root, const ui::TextureHandle& backdrop, F&& view_of_panel) {
    ui::Ui central = frontend::black_central_panel(root);
    ui::ScrollAreaOptions options;
    options.scroll_x = true;
    options.scroll_y = true;
    // Measured outside the scroll area, so it is the room in the window and not the size of the
    // scrolled content.
    const ui::Vec2 available = central.max_rect().size();
    ui::ScrollArea(options).show(central, [&](ui::Ui& content) {
        const ui::Pos2 top = content.max_rect().min;
        // Half the spare room goes on each side, rounded down to keep the panel on whole points:
        // 101 spare points give an offset of 50. In a smaller window the offset stops at zero, so
        // the panel starts at the top left and the rest is reached by scrolling.
        const ui::Vec2 room{std::max(0.0f, std::floor((available.x - kTeamPanelSize.x) / 2.0f)),
                            std::max(0.0f, std::floor((available.y - kTeamPanelSize.y) / 2.0f))};
        const ui::Pos2 origin = top + room;
        (void)content.reserve({std::max(available.x, kTeamPanelSize.x), std::max(available.y, kTeamPanelSize.y)});
        frontend::paint_image_pixel_snapped(content, backdrop, origin);
        view_of_panel(content, origin);
    });
}

void library_view(const TeamPageView& view, ui::Ui& content, ui::Pos2 origin, const ui::TextureHandle& backdrop) {
    TeamPanel& panel = view.panel;
    const ui::Rect whole = ui::Rect::from_min_size(origin, kTeamPanelSize);
    ui::Ui root = frontend::classic_region(content, "original-team-library-root", whole);
    // Stops presses from reaching the library while a question is open. The question itself is
    // drawn later from the page's own root, outside this region.
    if (confirmation_pending(panel)) root.set_enabled(false);
    // Painted over the common frame's copy of the same image, 23 points higher. The clip cuts off
    // what would stick out above the panel, and the image's lower edge lands at 454 - 23 = 431.
    root.painter().with_clip_rect(whole).image(backdrop.id(), at(origin, 0, -23, 638, 454),
                                               ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}}, ui::Color32::kWhite);
    if (strip_caption_button(root, ui::Id::from_text("team-library-back"), at(origin, 8, 5, 66, 22), "Back", true)
            .clicked)
        view.close_editor_or_confirm();
    (void)frontend::frontend_ui::default_font_label(root, at(origin, 88, 7, 300, 20), "Team library");
    const ui::Rect frame = at(origin, 12, 38, 612, 321);
    frontend::paint_classic_bevel(root.painter(), frame, false, kFrameFill);
    ui::Ui list =
        ui::child_region(root, ui::Id::from_text("original-team-library-scroll"), frame.shrink(8.0f), {.clip = true});
    ui::ScrollAreaOptions options;
    options.scroll_x = true;
    options.scroll_y = true;
    ui::ScrollArea(options).show(list, [&](ui::Ui& page) { team_files_page(view, page); });
    // The clip keeps a long notice inside its 44-point box.
    ui::Ui notice = ui::child_region(root, std::nullopt, at(origin, 119, 377, 487, 44), {.clip = true});
    ui::Label(ui::WidgetText(view.notice)).ui(notice);
}

// Gathers what the details dialog needs for one frame. The dialog works on the context's copy of
// the fields and reports presses in it, and details_view reads both back afterwards.
TeamDetailsContext details_context(const TeamPageView& view, ui::Pos2 origin, const team_library::TeamFields& fields) {
    const TeamPanel& panel = view.panel;
    const frontend::MenuPanel& menu = view.menu;
    TeamDetailsContext c;
    c.view = &view;
    c.origin = origin;
    c.group_captions = {{{1028, frontend_string_or(menu, 33, "Team name")},
                         {1030, frontend_string_or(menu, 34, "Kelbo names")},
                         {1029, frontend_string_or(menu, 35, "Control type")},
                         {1031, frontend_string_or(menu, 36, "Sound scheme")}}};
    c.fields = fields;
    c.job_running = !worker_idle(view);
    const auto& fresh = panel.editor.new_teams();
    // New means that the selected identity is among the editor's new teams. With no selection this
    // is false.
    c.new_team = panel.selected && std::ranges::find(fresh, *panel.selected) != fresh.end();
    // Taken from the team's record in the working library, not from the form, so it keeps the
    // earlier difficulty while the form holds a different one. With no selection, or a team that
    // is not found, the context's default stays.
    if (panel.selected)
        if (auto team = panel.editor.working().team(*panel.selected))
            c.saved_difficulty = team_library::record_word((*team)->record, team_library::kCpuWordOffset);
    // Caption and name use the same string id, here 14 and below 15. They differ just in the
    // fallback used when the string is missing or empty.
    c.human_caption = frontend_string_or(menu, 14, "Human controlled team.");
    c.human_name = frontend_string_or(menu, 14, "Human");
    c.computer_caption = frontend_string_or(menu, 15, "Computer controlled team.");
    c.computer_name = frontend_string_or(menu, 15, "Computer");
    c.cancel_caption = frontend_string_or(menu, 19, "Cancel");
    // The string id is 18 in both cases, so where the page was opened from matters just for the
    // fallback text.
    c.delete_caption = frontend_string_or(menu, 48, "Delete team…");
    c.apply_caption =
        frontend_string_or(menu, 18, view.from_setup() ? "Use selected teams in setup" : "Keep team edits");
    return c;
}

// The save press is reported instead of carried out in the strip, because details_view must first
// put this frame's fields back into the form.
struct StripResult {
    bool save = false;
};

// Step 4: the strip of library and computer-difficulty controls below the panel.
StripResult strip(const TeamPageView& view, ui::Ui& content, ui::Pos2 origin, team_library::TeamFields& fields) {
    TeamPanel& panel = view.panel;
    StripResult result;
    const ui::Pos2 corner = origin + kStripOffset;
    ui::Ui row =
        frontend::classic_region(content, "original-team-extensions", ui::Rect::from_min_size(corner, kStripSize));
    // The strip lies beneath the options dialog and the confirmations, so it takes no presses
    // while one of them is open.
    if (panel.options_dialog_open || confirmation_pending(panel)) row.set_enabled(false);
    const bool idle = worker_idle(view);
    // A computer word of zero means a human team, and any other value a computer one. This is read
    // once, so the whole strip treats the team the same way within a frame.
    const bool computer = fields.cpu_word != 0;
    result.save = strip_caption_button(row, ui::Id::from_text("save-original-team"), at(corner, 0, 0, 80, 20),
                                       "Save library", idle)
                      .clicked;
    // The request is used up as it is read, so the button takes the focus for one frame. If it
    // stayed set, the button would take the focus again in every frame.
    const bool focus_options = std::exchange(panel.focus_team_options_button, false);
    if (strip_caption_button(row, ui::Id::from_text("more-team-options"), at(corner, 86, 0, 178, 20),
                             "Team library and speech", idle, focus_options)
            .clicked) {
        panel.options_dialog_open = true;
        // This button opens the files view, so the choice left by an earlier visit to the speech
        // view must be cleared.
        panel.options_show_speech = false;
    }
    {
        ui::Ui field = ui::child_region(row, ui::Id::from_text("computer-difficulty"), at(corner, 270, 0, 90, 20),
                                        {.clip = true, .disabled = !(idle && computer)});
        // A human team shows the difficulty a switch to computer starts from.
        std::int32_t difficulty = std::clamp(computer ? fields.cpu_word : std::int32_t{view.remembered_difficulty}, 1,
                                             team_library::kMaxComputerDifficulty);
        // The field edits a clamped copy. A stored value outside the range is shown at the nearest
        // limit, but is not changed until the user changes the field.
        ui::NumericField<std::int32_t> entry(difficulty);
        entry.label = std::string("CPU difficulty");
        entry.range = std::pair{1, team_library::kMaxComputerDifficulty};
        const ui::Response r = ui::numeric_field(field, std::move(entry));
        if (const auto description = view.menu.frontend_string(10))
            field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.description = *description; });
        // Without the test for a computer team, writing the shown difficulty would turn a human
        // team into a computer one.
        if (r.changed && computer) fields.cpu_word = difficulty;
    }
    constexpr std::array<std::tuple<std::int32_t, float, std::string_view>, 3> kPresets{
        {{1, 366.0f, "Easy"}, {50, 406.0f, "Good"}, {100, 446.0f, "Hard"}}};
    // Drawn after the numeric field, so a value typed in this frame already lights its preset: 50
    // lights "Good", while 51 lights none. For a human team all three stay off.
    for (const auto& [value, x, caption] : kPresets) {
        const bool pressed = computer && fields.cpu_word == value;
        const ui::Response r =
            strip_caption_button(row, ui::Id::with_number("computer-preset", static_cast<std::uint64_t>(value)),
                                 at(corner, x, 0, 36, 20), std::string(caption), idle && computer, false,
                                 pressed ? frontend::frontend_ui::kToggleOn : frontend::frontend_ui::kToggleOff);
        // The short captions say little by themselves, so the accessible label spells them out,
        // for example "Computer Easy (1)".
        row.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
            node.label = "Computer " + std::string(caption) + " (" + std::to_string(value) + ")";
            node.toggled = pressed;
        });
        if (r.clicked && computer) fields.cpu_word = value;
    }
    return result;
}

// Step 5: the status area under the dialog.
void status_area(const TeamPageView& view, ui::Ui& content, ui::Pos2 origin, const team_library::TeamFields& fields) {
    const ui::Rect rect = ui::Rect::from_min_size(origin + kStatusOffset, kStatusSize);
    ui::Ui area = frontend::classic_region(content, "original-team-status", rect);
    // A running job takes the place of the notice. Otherwise the notice is shown, with the note
    // for computer teams added to its end when the form holds one.
    std::string text;
    if (!worker_idle(view))
        text = std::string(kTeamJobRunning);
    else if (fields.cpu_word != 0)
        text = view.notice + std::string(kComputerTeamNote);
    else
        text = view.notice;
    (void)frontend::original_push_button(area, rect, "original-team-help", text, true, false);
}

// Step 8: more team options, its speech or its files view.
void options_dialog(const TeamPageView& view, ui::Ui& root) {
    TeamPanel& panel = view.panel;
    // The page is tested again because a button handled earlier in the same frame may already have
    // closed it.
    if (!panel.options_dialog_open || !view.on_team_page()) return;
    // A confirmation over the dialog takes the presses: one outside both
    // boxes answers the confirmation only.
    const bool covered = confirmation_pending(panel);
    bool back = false;
    const bool dismissed =
        frontend::original_modal(root, ui::Id::from_text("original-team-library-options"), [&](ui::Ui& body) {
            if (confirmation_pending(panel)) body.set_enabled(false);
            ui::ScrollAreaOptions options;
            // The dialog follows the window less 40 points, within limits: a height of 480 gives
            // 440, 200 gives the minimum of 240, and 900 gives the maximum of 620.
            options.max_height =
                std::clamp(root.ctx().content_rect().height() - 40.0f, kOptionsScrollMin, kOptionsScrollMax);
            ui::ScrollArea(options).show(body, [&](ui::Ui& page) {
                // The flag picks between the files and the speech view. The speech view comes from
                // the chooser that original_team_page installs, and the label stands in when there
                // is none.
                if (!panel.options_show_speech)
                    team_files_page(view, page);
                else if (panel.speech_bank_chooser)
                    panel.speech_bank_chooser(page);
                else
                    ui::Label(ui::WidgetText("Choose an available speech bank, or enter its name in the team form."))
                        .ui(page);
            });
            // Placed outside the scroll area, so the way back stays in view however long the
            // content is.
            back = team_button(body, ui::Id::from_text("original-team-options-return"), "Return to team details", true)
                       .clicked;
        });
    // The return button closes the dialog, and so does a press outside it, unless a confirmation
    // was open when the dialog was drawn.
    if (!back && !(dismissed && !covered)) return;
    panel.options_dialog_open = false;
    panel.focus_return.reset();
    // The focus goes back to the button for the view that was open. The strip has already run in
    // this frame, so it picks up its own request in the next one.
    panel.focus_speech_button = panel.options_show_speech;
    panel.focus_team_options_button = !panel.options_show_speech;
}

void details_view(const TeamPageView& view, ui::Ui& root, ui::Ui& content, ui::Pos2 origin) {
    TeamPanel& panel = view.panel;
    // Works on a copy of the form, which must exist: original_team_page comes here just when one
    // is open.
    team_library::TeamFields fields = *panel.form;
    if (fields.cpu_word != 0) view.remembered_difficulty = static_cast<std::uint8_t>(fields.cpu_word);
    TeamDetailsContext context = details_context(view, origin, fields);
    {
        ui::Ui dialog =
            frontend::classic_region(content, "original-team-editor", ui::Rect::from_min_size(origin, kTeamPanelSize));
        view.team_details_dialog(context, dialog);
    }
    // The strip continues from what the dialog left, so changes made in both during one frame are
    // all kept.
    fields = context.fields;
    const StripResult pressed = strip(view, content, origin, fields);
    status_area(view, content, origin, fields);
    // Follows whatever the dialog or the strip just set. A human team's zero is left out, so the
    // last computer difficulty is still there when the team is switched back.
    if (fields.cpu_word > 0 && fields.cpu_word <= team_library::kMaxComputerDifficulty)
        view.remembered_difficulty = static_cast<std::uint8_t>(fields.cpu_word);
    // Must come before the presses are handled. Saving and applying read the form, so they would
    // otherwise miss this frame's edits, and writing it after a close could bring a closed form
    // back.
    panel.form = fields;

    // At most one action runs per frame. Cancel comes before save, and save before apply.
    if (context.cancel_pressed) {
        view.close_editor_or_confirm();
    } else if (pressed.save) {
        view.save_team_library();
    } else if (context.apply_pressed) {
        // The hand-over to the setup writes its own notice.
        if (view.from_setup()) {
            (void)view.select_library_teams();
        } else {
            // apply_form returns a text when it refuses the form and nothing when it accepts it,
            // so the notice reports either outcome.
            const std::optional<std::string> refused = panel.apply_form();
            view.notice = refused ? *refused : team_library::team_edits_retained_message();
        }
    }
    // Comes last so that it sees whether one of the actions above has closed the page.
    options_dialog(view, root);
}

}  // namespace

// An empty string counts as missing, so a caption does not come out blank when its entry exists
// but has no text.
std::string frontend_string_or(const frontend::MenuPanel& menu, std::uint16_t id, std::string_view fallback) {
    std::optional<std::string> text = menu.frontend_string(id);
    if (!text || text->empty()) return std::string(fallback);
    return std::move(*text);
}

// Returns false before touching any state when another page is showing or the backdrop image is
// missing, so the caller knows that nothing was drawn.
bool original_team_page(const TeamPageView& view, ui::Ui& root) {
    if (!view.on_team_page()) return false;
    const auto backdrop = view.menu.menu_images.find(kTeamBackdropImage);
    if (backdrop == view.menu.menu_images.end()) return false;
    TeamPanel& panel = view.panel;
    // Runs before the load request below, so a lost job is cleared and reported before a new one
    // can be started and mistaken for it.
    drop_pending_job(view);
    // Installed once and then kept. While it is empty, each frame tries again with the view's own.
    if (!panel.speech_bank_chooser) panel.speech_bank_chooser = view.team_speech_bank_view;
    if (!panel.library_load_requested && worker_idle(view)) {
        // The flag stays set even if the load fails, so a failing folder is not asked again in
        // every frame.
        panel.library_load_requested = true;
        view.load_team_library();
    }
    common_frame(root, backdrop->second, [&](ui::Ui& content, ui::Pos2 origin) {
        // An open form decides which view is drawn. A form opened or closed by a press inside one
        // view changes the picture in the next frame.
        if (!panel.form)
            library_view(view, content, origin, backdrop->second);
        else
            details_view(view, root, content, origin);
    });
    // Drawn after both views and the options dialog, on the page's root, so the question can lie
    // over any of them.
    team_delete_dialog(view, root);
    return true;
}

// Closes one layer per press, the topmost first. A delete question over the options dialog takes
// two presses: the first drops the question and the second closes the dialog. False means that
// nothing was open, which leaves the key to the caller.
bool team_editor_escape(const TeamPageView& view) {
    TeamPanel& panel = view.panel;
    if (panel.reload_confirmation_open) {
        panel.reload_confirmation_open = false;
        return true;
    }
    if (panel.pending_delete) {
        panel.pending_delete.reset();
        return true;
    }
    if (panel.options_dialog_open) {
        panel.options_dialog_open = false;
        // The same hand-back of the focus as when the dialog is closed with its button, so both
        // ways out must be kept alike.
        panel.focus_return.reset();
        panel.focus_speech_button = panel.options_show_speech;
        panel.focus_team_options_button = !panel.options_show_speech;
        return true;
    }
    return false;
}

}  // namespace kx::client::team_editor
