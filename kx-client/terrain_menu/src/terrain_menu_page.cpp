// The page runs once a frame on the main thread and never waits: terrain
// jobs, the named library and the bitmap dialog report through state read
// each frame. Every change goes through the terrain jobs or the editor model.
#include "kx/client/terrain_menu/terrain_menu_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "kx/base/ascii.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/menu/menu_choice_dialog.hpp"
#include "kx/client/menu_kit/menu_chips.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/client/terrain_editor/text_code.hpp"
#include "kx/client/terrain_menu/chooser/terrain_chooser.hpp"
#include "kx/client/terrain_menu/live/live_picture.hpp"
#include "kx/client/terrain_menu/terrain_canvas.hpp"
#include "kx/client/terrain_menu/terrain_menu_rules.hpp"
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"
#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_operations.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::terrain_menu {

namespace {

using desktop::TerrainJobs;
using desktop::TerrainPanel;
using menu::MenuFrame;
using menu::TerrainMenuState;
using terrain_editor::TerrainPoint;

constexpr std::uint8_t kCueConfirm = 1;
constexpr std::uint8_t kCueBack = 2;
constexpr std::uint8_t kCueStamp = 4;
constexpr std::uint8_t kCueRefuse = 6;
constexpr std::uint8_t kCueOpened = 7;
constexpr std::uint8_t kCueSaved = 9;
constexpr std::uint8_t kLookOrdinary = 0;
constexpr std::uint8_t kLookMain = 1;
// The follow-ups are handed to commit_terrain_drafts: use_terrain passes the first or the last,
// and the Save action passes the one for a name.
constexpr std::uint8_t kFollowUpApply = 1;
constexpr std::uint8_t kFollowUpName = 3;
constexpr std::uint8_t kFollowUpKeep = 4;
constexpr ui::Color32 kCanvasBackground{13, 22, 48, 255};
constexpr ui::Color32 kBusyVeil{20, 8, 2, 115};
constexpr ui::Color32 kOutlineIdle{107, 58, 18, 255};
constexpr ui::Color32 kBrushOutline{255, 250, 240, 255};
constexpr ui::Color32 kInstruction{255, 250, 240, 191};
constexpr ui::Color32 kBusyText{255, 250, 240, 255};
constexpr ui::Color32 kFieldFill{255, 250, 240, 200};

// All the page's ids hang under one parent, so a name has to be unique only within this page.
ui::Id child_id(std::string_view name) { return ui::Id::child_str(ui::Id::from_text("menu-terrain"), name); }

// Returns a view into the text it was given, so that text must outlive the result. Text of blanks
// alone gives an empty view, which makes Load code on a blank field do the same as New terrain.
std::string_view trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

void refuse(MenuFrame& frame, std::string_view title, std::string_view detail) {
    frame.cues.push_back(kCueRefuse);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// Looks at the worker alone. Strokes ask this rather than page_busy, because a stroke is held back
// by a running job and not by the pending text.
bool job_slot_busy(const menu::MenuShell& shell) { return !shell.source_worker.idle(); }

// The pending text counts as well as the worker, so the page also stays busy while a request is
// noted but the worker is idle.
bool page_busy(const menu::MenuShell& shell) { return !shell.terrain.pending.empty() || job_slot_busy(shell); }

// The field of a code or a name: editable text, or a read-only box.
void menu_code_field(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string& text, std::string_view caption,
                     bool editable) {
    // The editable field is left wholly to the text editor widget. What follows draws the
    // read-only box by hand.
    if (editable) {
        (void)menu::menu_text_edit(frame, id, rect, text, caption, 32, false);
        return;
    }
    const ui::Painter& painter = frame.ui.painter();
    const float u = frame.u;
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(rect, 0.6f * u), menu::MenuFill::solid(kFieldFill));
    // An empty field shows its caption in place of the text.
    const std::string_view shown = text.empty() ? caption : std::string_view(text);
    const float size = std::min(0.5f * rect.height(), 1.2f * u);
    const menu::MenuTextStyle style = menu::MenuTextStyle::body(menu::kInk);
    const ui::Vec2 measured = menu::measure_menu_text(painter.ctx(), shown, style, size);
    menu::paint_menu_text(painter, shown, style, rect.min.x + 0.7f * u, rect.center().y - 0.5f * measured.y, size);
    // The read-only box is still registered as a text field, but disabled, under the same id as
    // the editable one.
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::TextEdit, caption, false);
}

// A field's caption, read out too.
void paint_label(ui::Ui& ui, std::string_view text, float x, float y, float size) {
    const ui::Vec2 s = menu::paint_menu_text(ui.painter(), text, menu::MenuTextStyle::body(menu::kLabelBrown), x, y, size);
    // The id is made from the text itself, so two captions with the same wording on this page
    // would share an id.
    menu::register_menu_widget(ui, ui::Id::from_pair("menu-terrain-caption", text), ui::Rect::from_min_size({x, y}, s),
                               ui::WidgetType::Label, text, true);
}

// Gives 48 points, one every 7.5 degrees, starting to the right of the centre. The last is at
// 352.5 degrees, so the first point is not repeated at the end.
std::vector<ui::Pos2> circle_points(ui::Pos2 c, float r) {
    std::vector<ui::Pos2> points;
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSteps;
        points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return points;
}

// The canvas's per-frame pointer and key readings.
struct CanvasInput {
    std::optional<ui::Pos2> pointer;
    bool left_down = false;
    bool left_pressed = false;
    bool right_down = false;
    bool right_pressed = false;
    bool right_released = false;
    bool activity = false;  // the pointer moved more than half a point or a button was released
};

// Only reads the input and takes nothing from it. The page calls this before the canvas does, to
// see whether keyboard painting must end, and the canvas must still find the same presses
// afterwards.
CanvasInput read_canvas_input(const ui::Context& ctx) {
    CanvasInput in;
    ctx.with_input([&](ui::InputState& s) {
        in.pointer = s.pointer;
        in.left_down = s.button_down(ui::PointerButton::Primary);
        in.left_pressed = s.button_pressed(ui::PointerButton::Primary);
        in.right_down = s.button_down(ui::PointerButton::Secondary);
        in.right_pressed = s.button_pressed(ui::PointerButton::Secondary);
        in.right_released = s.button_released(ui::PointerButton::Secondary);
        // Motion of half a point or less does not count, so a slight tremor of the mouse does not
        // by itself make this reading active.
        const float moved = std::hypot(s.pointer_motion.x, s.pointer_motion.y);
        in.activity = moved > 0.5f || s.buttons_released != 0;
    });
    return in;
}

// Takes one of the menu's navigation actions of this frame.
bool take_menu_action(MenuFrame& frame, std::size_t action) {
    menu::MenuFocusState* nav = frame.focus.navigation;
    if (nav == nullptr || nav->actions[action] == 0) return false;
    // Clearing the entry makes the action work once: a later reader in the same frame finds
    // nothing.
    nav->actions[action] = 0;
    return true;
}

// The menu's direction input of this frame as a step, taken so that nothing
// else reads it.
std::pair<std::int32_t, std::int32_t> take_menu_direction(MenuFrame& frame) {
    // Starts from the separate horizontal input. A left or right from the navigation replaces it,
    // while up or down adds to it, so one frame can give a diagonal step.
    std::int32_t dx = frame.focus.direction_x;
    std::int32_t dy = 0;
    if (menu::MenuFocusState* nav = frame.focus.navigation) {
        switch (nav->actions[menu::kDirection]) {
            case menu::kUp: dy = -1; break;
            case menu::kDown: dy = 1; break;
            case menu::kLeft: dx = -1; break;
            case menu::kRight: dx = 1; break;
            default: break;
        }
        nav->actions[menu::kDirection] = menu::kNoDirection;
    }
    frame.focus.direction_x = 0;
    return {dx, dy};
}

// While keyboard painting, the canvas holds the menu's input: it joins the
// focus list one order above the page, so the direction input finds no
// other widget to move to and the page's own widgets take no input.
constexpr std::uint32_t kCanvasCaptureOrder = 1;

// The values the page draws from, copied once near the start of the frame. A stroke or an action
// may change the panel while the controls are being drawn, and the copy keeps the controls that
// read it in agreement.
struct Snapshot {
    std::string theme, water;
    bool cavern = false;
    std::string code;
    std::vector<std::string> names;
    bool busy = false;
    bool has_document = false;
    bool rendered = false;
    bool unsaved = false;
};

Snapshot take_snapshot(const menu::MenuShell& shell) {
    const TerrainPanel& t = shell.terrain;
    Snapshot s;
    s.theme = t.draft.theme;
    s.water = t.draft.water;
    s.cavern = t.draft.cavern;
    // The code as it was typed or loaded is shown unless it is empty or decimal. In those two
    // cases the field shows the code worked out from the draft's settings.
    s.code = !t.landscape_code_text.empty() && t.code_profile != terrain_editor::TerrainCodeProfile::Decimal
                 ? t.landscape_code_text
                 : t.draft.canonical_code();
    if (t.library_loaded && t.named_library)
        for (const auto& entry : t.named_library->entries) s.names.push_back(entry.name);
    s.busy = page_busy(shell);
    s.has_document = t.editor.current.has_value();
    // True only for a document whose drawing has not changed since its terrain was made.
    s.rendered = s.has_document && !t.editor.current->needs_update;
    s.unsaved = s.has_document && (!t.editor.saved || !(*t.editor.current == *t.editor.saved));
    return s;
}

// Step 2: the named library read once, and a save's name check settled here,
// since this page shows no name dialog of its own.
void library_upkeep(const menu::MenuShell& shell, const TerrainJobs& jobs) {
    // The shell is const here, but its terrain is held by reference, so the panel can still be
    // changed through it.
    TerrainPanel& t = shell.terrain;
    if (!t.named_library_requested) {
        desktop::read_named_terrains(jobs, std::nullopt);
        return;
    }
    if (!t.name_field_open) return;
    // The check answers through the panel: if it closes the name field, the matter is settled and
    // nothing is left to do here.
    desktop::prepare_named_terrain_entry(jobs);
    if (!t.name_field_open) return;
    // The check refused the name: the page says why and keeps the fields.
    t.name_field_open = false;
    t.focus_name_field = true;
    // Moving the error out of the panel leaves none behind, so it is reported once.
    if (t.name_error) t.notice = *std::exchange(t.name_error, std::nullopt);
    t.focus_save_button = true;
    jobs.request_frontend_cue(21);
}

// Over the setup editor the terrain is applied to the setup, and anywhere else it is kept. The
// same call serves the Use button and a pick in the overlay that is to be used at once.
void use_terrain(menu::MenuShell& shell, const TerrainJobs& jobs) {
    const bool over_setup =
        shell.page() == shell::ShellPage::SetupEditor && shell.shell.editor_kind == shell::EditorKind::Terrain;
    desktop::commit_terrain_drafts(jobs, over_setup ? kFollowUpApply : kFollowUpKeep);
}

// The type choice: the drafts, a decimal code's type bit, then the editor.
void change_type(menu::MenuShell& shell, const TerrainJobs& jobs, MenuFrame& frame, bool cavern, bool busy) {
    TerrainPanel& t = shell.terrain;
    // The type toggle is drawn without an enabled flag, unlike the buttons, so a change made
    // during a job has to be turned away here. The toggle is drawn from the snapshot in the next
    // frame and shows the old type again.
    if (busy) return refuse(frame, "Can't change the type", kWaitForOperation);
    // Kept so that a refused edit can put back both the type and the code. Restoring only one
    // would leave the field and the draft at odds.
    const bool previous_type = t.draft.cavern;
    const std::string previous_code = t.landscape_code_text;
    t.draft.cavern = cavern;
    // A decimal code carries the type within it, so it is rewritten to match. If it can't be
    // rewritten, the text stays as it was and the edit below decides.
    if (t.code_profile == terrain_editor::TerrainCodeProfile::Decimal)
        if (auto rewritten = code_with_type(t.landscape_code_text, cavern)) t.landscape_code_text = *rewritten;
    // Without a document the changed draft is all there is to do, and the next generated terrain
    // starts from it.
    if (!t.editor.current) return;
    auto edited = t.editor.edit_settings_with_code(t.draft, t.code_profile, t.landscape_code_text);
    // When the settings can't be taken together with the code, they are tried alone. Only if both
    // attempts fail is the choice undone.
    if (!edited) edited = t.editor.edit_settings(t.draft);
    if (!edited) {
        t.draft.cavern = previous_type;
        t.landscape_code_text = previous_code;
        return refuse(frame, "Can't change the type", edited.error());
    }
    jobs.refresh_terrain_drafts();
}

// Builds the rows of list 0 (themes), 1 (water) or 2 (saved terrains). Row i shows values[i], and
// choice_dialog uses the row's index to find the value, so the two must keep the same order and
// length.
std::vector<menu::MenuListEntry> choice_rows(const menu::MenuShell& shell, std::uint8_t list,
                                             std::vector<std::string>& values) {
    const TerrainPanel& t = shell.terrain;
    std::vector<menu::MenuListEntry> rows;
    if (list == 0) {
        values = desktop::terrain_theme_choices(shell.data_directory, false, t.show_hidden_themes);
        // Hidden themes are recognised by the last part of their path and removed whatever
        // show_hidden_themes says, so this page does not offer them.
        std::erase_if(values, [](const std::string& v) {
            return desktop::is_hidden_theme_name(desktop::last_path_component(v));
        });
    } else if (list == 1) {
        values = desktop::terrain_resource_choices(shell.data_directory, "Water.dir");
    } else {
        values.clear();
        if (t.library_loaded && t.named_library)
            for (const auto& entry : t.named_library->entries) values.push_back(entry.name);
    }
    // The last branch makes a temporary, so the whole expression yields a new string. Binding it
    // to a const reference keeps that string alive to the end of the function.
    const std::string& current = list == 0 ? t.draft.theme : list == 1 ? t.draft.water : std::string();
    for (const std::string& v : values) {
        // Saved terrains are marked by the selected name, the other lists by the draft's value.
        // Letter case is ignored in both.
        const bool marked =
            list == 2 ? (t.selected_named_terrain && base::equal_ignoring_ascii_case(v, *t.selected_named_terrain))
                      : base::equal_ignoring_ascii_case(v, current);
        // The player sees a display name for themes and water, but what is chosen later is the
        // untouched value.
        rows.push_back({list == 2 ? v : terrain_display_name(v), true, marked});
    }
    return rows;
}

// Runs each frame while a choice list is open. It builds the rows anew, so an answer's index
// refers to the values of this same frame, and it does nothing more until the dialog gives an
// answer.
void choice_dialog(menu::MenuShell& shell, const TerrainJobs& jobs, MenuFrame& frame, ui::Rect anchor) {
    TerrainMenuState& st = shell.menu.terrain_page;
    TerrainPanel& t = shell.terrain;
    std::vector<std::string> values;
    const std::vector<menu::MenuListEntry> rows = choice_rows(shell, st.choice_list, values);
    // The list's number is part of the id, so the three lists don't share widget state.
    const ui::Id id =
        ui::Id::with(ui::Id::from_text("menu-terrain"), std::string_view("drop"), std::uint8_t{255}, st.choice_list);
    const menu::ListOutcome outcome = menu::menu_choice_dialog(frame, id, anchor, rows, *st.choice_dialog);
    if (outcome.kind == menu::ListOutcome::Kind::Open) return;
    const std::uint8_t list = st.choice_list;
    st.choice_dialog.reset();
    // An index past the end is treated like a dismissal, so it never reaches the values.
    if (outcome.kind == menu::ListOutcome::Kind::Dismissed || outcome.index >= values.size()) {
        frame.cues.push_back(kCueBack);
        return;
    }
    frame.cues.push_back(kCueConfirm);
    std::string chosen = values[outcome.index];
    if (list == 2) {
        // The name goes to the selection and to the name field before it is moved into the read,
        // since the string must not be used after that. With the field filled in, Save then offers
        // the same name.
        t.selected_named_terrain = chosen;
        t.name_entry = chosen;
        desktop::read_named_terrains(jobs, std::move(chosen));
        return;
    }
    // Only the resource that was chosen is passed on, and the other is left unset.
    auto done = list == 0 ? desktop::choose_terrain_resources(jobs, std::move(chosen), std::nullopt)
                          : desktop::choose_terrain_resources(jobs, std::nullopt, std::move(chosen));
    if (!done) refuse(frame, "Not now", done.error());
}

// Step 11: the bitmap dialog's answer.
void poll_file_dialog(menu::MenuShell& shell, const TerrainJobs& jobs, MenuFrame& frame) {
    TerrainMenuState& st = shell.menu.terrain_page;
    if (!st.awaiting_file_dialog) return;
    const ui::Context& ctx = frame.ui.ctx();
    std::optional<ui::DialogResult> answer;
    // Taking the answer out of the input state keeps it from being handled again in the next
    // frame.
    ctx.with_input([&](ui::InputState& in) { answer = std::exchange(in.dialog_result, std::nullopt); });
    if (!answer) {
        // The answer may come while there is no other input, so the page asks to be drawn again
        // and looks once more.
        ctx.request_repaint_after(ui::Duration{0, 100'000'000});
        return;
    }
    // Any answer ends the wait. One without a path means that no file was chosen, and it passes
    // without a notice.
    st.awaiting_file_dialog = false;
    if (!answer->path) return;
    const std::optional<ImportPath> accepted = accepted_import_path(std::filesystem::path(*answer->path));
    if (!accepted) return refuse(frame, "Can't import this bitmap", kUnusablePath);
    TerrainPanel& t = shell.terrain;
    t.import_folder = accepted->folder;
    t.import_name = accepted->name;
    t.import_format = 2;
    desktop::start_terrain_import(jobs);
    // The start gives no result of its own. An empty pending text after it means that no work
    // began, and the panel's notice is shown as the reason.
    if (t.pending.empty()) refuse(frame, "Can't import this bitmap", t.notice);
}

// Step 12: a save this page started, reported once it has ended.
// It reads the panel as it is now: the frame's own Save has just started
// the work it waits for.
void saved_outcome(menu::MenuShell& shell, MenuFrame& frame) {
    TerrainMenuState& st = shell.menu.terrain_page;
    const TerrainPanel& t = shell.terrain;
    // All the steps of a save must be over first: the work, the name check and the question about
    // replacing. Reporting earlier would show a failure for a save that is still under way.
    if (page_busy(shell) || t.name_field_open || t.pending_overwrite || !st.pending_save_name) return;
    const std::string name = *std::exchange(st.pending_save_name, std::nullopt);
    // Both tests are needed. A name can be in the library from an earlier save, so its presence
    // alone proves nothing, and the document must also equal the saved one.
    const bool listed =
        t.library_loaded && t.named_library && std::ranges::any_of(t.named_library->entries, [&](const auto& entry) {
            return base::equal_ignoring_ascii_case(entry.name, name);
        });
    if (listed && t.editor.current && t.editor.saved && *t.editor.current == *t.editor.saved) {
        frame.cues.push_back(kCueSaved);
        menu::show_menu_notice(frame, "Terrain saved", name);
    } else {
        // Whatever kept the save from completing, the panel's notice is what the player gets to
        // read.
        refuse(frame, "Can't save", t.notice);
    }
}

// Step 13: the name is already in the library.
void replace_card(menu::MenuShell& shell, const TerrainJobs& jobs, MenuFrame& frame) {
    TerrainPanel& t = shell.terrain;
    if (!t.pending_overwrite) return;
    const std::string body = "Replace saved terrain \u201c" + t.pending_overwrite->first + "\u201d?";
    const std::array<menu::ModalButton, 2> buttons{menu::ModalButton{"Replace", kLookMain},
                                                   menu::ModalButton{"Keep", kLookOrdinary}};
    const menu::ModalDecision decision =
        menu::menu_modal_card(frame, child_id("replace"), "Replace saved terrain", body, buttons, 1);
    if (!decision.decided) return;
    if (decision.index == 0) {
        // The pending save name stays set, so saved_outcome reports the replacement once its work
        // has ended.
        terrain_pages::finish_pending_terrain_request(jobs, true);
    } else {
        terrain_pages::finish_pending_terrain_request(jobs, false);
        // Keeping the old terrain gives up the save. With the name left set, saved_outcome would
        // report a failure that the player chose.
        shell.menu.terrain_page.pending_save_name.reset();
    }
}

// The largest rectangle of the picture's own aspect inside the canvas, centred.
ui::Rect fit_picture(ui::Rect canvas, ui::ImageSize size) {
    // A picture without width or height has no aspect and would divide by zero, so the canvas is
    // returned as it is. Otherwise the smaller scale wins: a 200 by 100 picture in a 300 by 200
    // canvas is scaled by 1.5 to 300 by 150.
    if (size.width == 0 || size.height == 0) return canvas;
    const float scale =
        std::min(canvas.width() / static_cast<float>(size.width), canvas.height() / static_cast<float>(size.height));
    const ui::Vec2 shown{scale * static_cast<float>(size.width), scale * static_cast<float>(size.height)};
    const ui::Pos2 c = canvas.center();
    return ui::Rect{{c.x - 0.5f * shown.x, c.y - 0.5f * shown.y}, {c.x + 0.5f * shown.x, c.y + 0.5f * shown.y}};
}

// The canvas's picture in its order of preference: the complete terrain's
// appearance while the drawing agrees with it (its decode started for the
// live picture to come), the live picture once the theme's soil is in, the
// drawing's mask texture; none without a document.
const ui::TextureHandle* canvas_picture(menu::MenuShell& shell, const ui::Context& ctx) {
    TerrainPanel& t = shell.terrain;
    if (!t.editor.current) return nullptr;
    const terrain_editor::TerrainDocument& doc = *t.editor.current;
    const desktop::InstalledTerrainPreview& preview = t.preview;
    // The preview must belong to the very landscape the document holds, or an earlier terrain
    // would be shown for the present drawing. The test for a landscape comes first so that two
    // missing ones don't count as equal. Only the low byte of the kind is compared.
    if (!doc.needs_update && preview.texture && preview.installed &&
        (preview.kind & 0xff) == desktop::kPreviewComplete && preview.landscape && preview.landscape == doc.landscape) {
        live::note_complete_terrain(t.live.complete, doc.settings.theme, doc.landscape, doc.drawing);
        return &*preview.texture;
    }
    // The live picture needs a texture of its full width. Where textures can't be that large, and
    // also while no live picture comes back, the mask texture below is used.
    if (ctx.max_texture_side() >= live::kWidth) {
        (void)live::soil_for(t.live.soil, shell.data_directory, doc.settings.theme);
        // Sampled smoothly when the shell's frontend pictures are.
        const bool smooth = shell.terrain_jobs && shell.terrain_jobs().frontend_picture_flag;
        if (const ui::TextureHandle* picture =
                live::keep_live_picture(t.live, ctx, *doc.drawing, doc.settings.theme, doc.landscape.get(), smooth))
            return picture;
    }
    if (terrain_editor::terrain_editor_mask_texture(t.editor, t.mask, ctx) && t.mask.texture) return &*t.mask.texture;
    return nullptr;
}

// Tells the page that a right click belonged to the canvas. The right button erases here, so its
// release must not also act as the menu's back input.
struct CanvasOutcome {
    bool discard_back = false;
};

// The canvas: pointer and keyboard painting, then its picture.
CanvasOutcome terrain_canvas(menu::MenuShell& shell, MenuFrame& frame, ui::Rect band, bool enabled, bool busy,
                             bool keyboard_allowed) {
    TerrainMenuState& st = shell.menu.terrain_page;
    TerrainPanel& t = shell.terrain;
    const ui::Context& ctx = frame.ui.ctx();
    const ui::Rect canvas = canvas_rect_in(band);
    const ui::Id id = child_id("canvas");
    const CanvasInput in = read_canvas_input(ctx);
    const std::uint16_t radius = brush_radius_of(st.brush_size);
    CanvasOutcome out;
    // Keyboard painting holds the menu's input only while no dialog or overlay is open.
    const bool captured = st.keyboard_paint && keyboard_allowed;
    const std::uint32_t page_order = frame.focus.order;
    // The higher order applies to this one call. It is put back right after, because the widgets
    // drawn later must join at the page's own order.
    if (captured) frame.focus.order = std::max(page_order, kCanvasCaptureOrder);
    const menu::MenuInteraction inter = menu::menu_interact_focus(frame, id, canvas, menu::kFocusButton, enabled);
    frame.focus.order = page_order;
    menu::register_menu_widget(frame.ui, id, canvas, ui::WidgetType::Image, kCanvasLabel, enabled);
    const bool inside = in.pointer && canvas.contains(*in.pointer);
    // Has to come before the drag is ended further down, since the drag flag tells that a release
    // outside the canvas still belongs to a stroke begun on it.
    if (in.right_released && (st.drag_active || inside)) out.discard_back = true;
    if (enabled) {
        // A drag must begin with a press inside the canvas. Once begun it continues anywhere,
        // while a button already held when the pointer enters starts nothing.
        const bool right_erase = in.right_down && (st.drag_active || (in.right_pressed && inside));
        const bool left_drag = in.left_down && (st.drag_active || (in.left_pressed && inside));
        if ((left_drag || right_erase) && in.pointer) {
            const TerrainPoint p = canvas_pixel(canvas, *in.pointer);
            // Each frame's stroke begins at the pixel where the last one ended, so a fast movement
            // leaves no gaps. The first frame of a drag has no such pixel and draws from the point
            // to itself.
            const TerrainPoint from = st.drag_active ? TerrainPoint{st.drag_active->x, st.drag_active->y} : p;
            // The right button erases whatever tool is chosen, and also while the left button is
            // held with it.
            stroke_terrain_canvas(t, job_slot_busy(shell), from, p, radius, st.tool == 1 || right_erase, st.shape == 1);
            st.drag_active = menu::CanvasPoint{p.x, p.y};
            menu::move_menu_focus(frame.focus, id);
        } else if (st.drag_active) {
            // With no button held any longer the drag is over, and its strokes are committed
            // together.
            st.drag_active.reset();
            commit_canvas_strokes(t);
        }
        // Keyboard painting.
        if (keyboard_allowed && !st.keyboard_paint && inter.activated && !inter.pointer) {
            // Only an activation without the pointer starts keyboard painting, because a click on
            // the canvas is already a stroke. The cursor starts from its home position each time.
            frame.cues.push_back(kCueOpened);
            st.keyboard_paint = true;
            st.cursor = {kCursorHome.x, kCursorHome.y};
        } else if (keyboard_allowed && st.keyboard_paint) {
            // The direction is taken from the menu's input, so the same key press does not also
            // move the focus.
            const auto [dx, dy] = take_menu_direction(frame);
            const TerrainPoint c = move_canvas_cursor({st.cursor.x, st.cursor.y}, dx, dy);
            st.cursor = {c.x, c.y};
            const bool erase_key = take_menu_action(frame, menu::kActionX);
            if (frame.focus.activate || erase_key) {
                // Cleared so that the controls drawn after the canvas don't respond to the same
                // press.
                frame.focus.activate = false;
                stroke_terrain_canvas(t, job_slot_busy(shell), c, c, radius, st.tool == 1 || erase_key, st.shape == 1);
                // A stamp is a whole stroke in itself, so it is committed at once and not when a
                // drag ends.
                commit_canvas_strokes(t);
                frame.cues.push_back(kCueStamp);
            }
        }
    } else if (st.drag_active) {
        // The canvas was disabled in the middle of a drag, for instance by a job that started.
        // What has been drawn so far is committed, so no stroke is left open.
        st.drag_active.reset();
        commit_canvas_strokes(t);
    }
    if (st.keyboard_paint && keyboard_allowed) {
        // The capture holds from the next frame on; the frame that entered
        // the mode hands the navigation the canvas's raised entry as well.
        if (!captured && frame.focus.navigation != nullptr)
            frame.focus.navigation->items.push_back({id, canvas, kCanvasCaptureOrder, menu::kFocusButton});
        // The maximum leaves a higher hold asked for by another layer in place.
        frame.focus.modal_next = std::max(frame.focus.modal_next, kCanvasCaptureOrder);
    }

    // The picture: the complete terrain, the live picture, the mask texture,
    // else the instruction.
    const ui::Painter& painter = frame.ui.painter();
    const float u = frame.u;
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(canvas, 0.4f * u),
                               menu::MenuFill::solid(kCanvasBackground));
    if (const ui::TextureHandle* shown = canvas_picture(shell, ctx)) {
        painter.image(shown->id(), fit_picture(canvas, shown->size()), ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
    } else if (!busy) {
        // The instruction shows only when there is no picture and no job, as the busy text takes
        // the same place.
        const menu::MenuTextStyle style = menu::MenuTextStyle::body(kInstruction);
        const ui::Vec2 size = menu::measure_menu_text(ctx, kCanvasInstruction, style, 1.0f * u);
        menu::paint_menu_text(painter, kCanvasInstruction, style, canvas.center().x - 0.5f * size.x,
                              canvas.center().y - 0.5f * size.y, 1.0f * u);
    }
    if (busy) {
        painter.rect_filled(canvas, ui::CornerRadius{}, kBusyVeil);
        const std::string text = busy_canvas_text(frame.time);
        const menu::MenuTextStyle style = menu::MenuTextStyle::display(kBusyText);
        const ui::Vec2 size = menu::measure_menu_text(ctx, text, style, 1.4f * u);
        menu::paint_menu_text(painter, text, style, canvas.center().x - 0.5f * size.x,
                              canvas.center().y - 0.5f * size.y, 1.4f * u);
        // The dots depend on the time, so the page must go on being drawn without any input.
        ctx.request_repaint();
    }
    const bool focused = frame.focus.current == id;
    menu::paint_menu_outline(painter, menu::rounded_rect_points(canvas, 0.4f * u),
                             focused ? menu::kTitleRed : kOutlineIdle, focused ? 3.0f : 2.0f);
    // The brush outline.
    const float scale = canvas.width() / static_cast<float>(kLandscapeWidth);
    // During keyboard painting the outline sits on the middle of the cursor's pixel, which is what
    // the added half does. Otherwise it follows the pointer, but only where a press would paint.
    std::optional<ui::Pos2> at;
    if (st.keyboard_paint)
        at = ui::Pos2{canvas.min.x + (static_cast<float>(st.cursor.x) + 0.5f) * scale,
                      canvas.min.y + (static_cast<float>(st.cursor.y) + 0.5f) * scale};
    else if (inside && enabled)
        at = in.pointer;
    if (at) {
        const float r = static_cast<float>(radius) * scale;
        const std::vector<ui::Pos2> points =
            st.shape == 1 ? menu::rounded_rect_points(ui::Rect{{at->x - r, at->y - r}, {at->x + r, at->y + r}}, 0.0f)
                          : circle_points(*at, r);
        menu::paint_menu_outline(painter, points, kBrushOutline, 1.5f);
    }
    return out;
}

// Step 15: the overlay over the page. True when the page was left.
bool overlay_step(menu::MenuShell& shell, const TerrainJobs& jobs, MenuFrame& frame, const Snapshot& snap) {
    TerrainMenuState& st = shell.menu.terrain_page;
    // This refers to the value inside st.browser, so it must not be used once that is reset. Each
    // reset below is followed by a return that no longer touches it.
    menu::TerrainChooserState& browser = *st.browser;
    const TerrainPanel& t = shell.terrain;
    const bool busy = page_busy(shell);
    // The picked terrain has arrived, or its preparation ended without it.
    if (browser.picked && !busy) {
        // Taken out of the state, so that one pick is judged once.
        const menu::ChooserPick pick = *std::exchange(browser.picked, std::nullopt);
        // An unchanged identity means that the editor still holds the terrain it had when the pick
        // was made, even if that one is complete.
        const bool arrived = t.editor.current && !t.editor.current->needs_update &&
                             t.editor.current->identity() != browser.picked_identity;
        if (!arrived) {
            refuse(frame, kCantUseTerrain, t.notice);
        } else if (browser.pick_and_use) {
            use_terrain(shell, jobs);
            // The overlay stays open while the use is under way. The return skips the test below
            // for this frame, so the request is first judged in a later one.
            browser.use_requested = pick;
            return false;
        } else {
            frame.cues.push_back(kCueSaved);
            st.browser.reset();
            return false;
        }
    }
    // A use that ended with the editor still shown did not take.
    if (browser.use_requested && !busy) {
        browser.use_requested.reset();
        refuse(frame, kCantUseTerrain, t.notice);
    }
    if (frame.focus.back) {
        frame.focus.back = false;
        frame.cues.push_back(kCueBack);
        // Read before the reset destroys the state. An overlay opened to pick and use at once
        // leaves the editor with it, while one opened from the page only closes.
        const bool leave = browser.pick_and_use;
        st.browser.reset();
        if (leave) {
            shell.go_back();
            return true;
        }
        return false;
    }
    const float u = frame.u;
    const ui::Rect content = frame.ui.max_rect();
    const ui::Rect inner = menu::paint_menu_title_card(
        frame, content,
        {std::max(content.width() - 8.0f * u, 20.0f * u), std::max(content.height() - 8.0f * u, 16.0f * u)},
        "Choose terrain", std::nullopt, browser.opened_at);
    // The overlay's cards join one order above the page; from the next
    // frame on the page's own widgets get no interaction while it is drawn.
    const std::uint32_t page_order = frame.focus.order;
    // One above whatever threshold holds now, so the cards rank above the layer that has the
    // input.
    frame.focus.order = frame.focus.modal_threshold + 1;
    frame.focus.modal_next = std::max(frame.focus.modal_next, frame.focus.order);
    ChooserContext chooser{browser,
                           shell,
                           frame,
                           busy,
                           snap.has_document,
                           snap.rendered,
                           inner,
                           ui::Rect{{inner.min.x, inner.min.y + 4.4f * u}, {inner.max.x, inner.max.y - 2.2f * u}},
                           ui::Rect{{inner.min.x, inner.max.y - 1.6f * u}, inner.max}};
    const int outcome = terrain_menu_chooser(chooser);
    frame.focus.order = page_order;
    // The chooser asks to be closed with the value 1. The chooser context still refers to the
    // state at this point, but nothing uses it again.
    if (outcome == 1) st.browser.reset();
    return false;
}

// The order is a ranking. When several controls are activated in one frame, the page carries out
// the one listed first after None: with Theme and Save together, Save runs. Moving an entry
// changes which action wins.
enum class Action : std::uint8_t { None, Use, Cancel, Save, Saved, Import, Browse, Fresh, Load, Type, Water, Theme };

}  // namespace

bool terrain_menu_page_visible(shell::ShellPage page, shell::EditorKind kind, bool workshop_origin,
                               bool over_setup_shown) {
    // On the resource editor the page shows only when it was entered from the workshop, and over
    // the setup only when the caller's flag allows it, which terrain_menu_page sets from whether
    // the setup image is present.
    if (kind != shell::EditorKind::Terrain) return false;
    if (page == shell::ShellPage::ResourceEditor) return workshop_origin;
    if (page == shell::ShellPage::SetupEditor) return over_setup_shown;
    return false;
}

// Checks a code and starts generating its terrain. Empty text is allowed and skips the check,
// which is how New terrain is made. The code is parsed before the panel is touched, so a malformed
// one leaves the old code and profile in place.
std::expected<void, std::string> load_terrain_code(const TerrainJobs& jobs, std::string_view text) {
    // One byte of 128 or more makes the whole text Windows-1252. The cast matters where char is
    // signed, since such bytes would be negative there and never pass the test.
    const bool wide = std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 128; });
    if (!text.empty()) {
        auto checked = wide ? terrain_editor::TerrainCodeProvenance::parse_windows1252(text)
                            : terrain_editor::TerrainCodeProvenance::parse_text(text);
        if (!checked) return std::unexpected(checked.error());
    }
    // Asked after the parsing, so a malformed code is named as such even while a job is running.
    if (!jobs.source_worker.idle()) return std::unexpected(std::string(kWaitForOperation));
    TerrainPanel& t = jobs.terrain;
    // The text and its profile must be in the panel before the start, which receives no code as an
    // argument.
    t.landscape_code_text = std::string(text);
    t.code_profile =
        wide ? terrain_editor::TerrainCodeProfile::Windows1252Text : terrain_editor::TerrainCodeProfile::OriginalText;
    desktop::start_terrain_generation(jobs, 0, 0);
    // No pending text means that the generation did not start, and the notice holds the reason.
    if (t.pending.empty()) return std::unexpected(t.notice);
    return {};
}

// Draws the page and carries out at most one button action per frame. The storage step and the
// library run before the visibility test, so they go on while the page is hidden. Controls only
// record what was activated, and the action, the dialogs, the back input and the overlay follow in
// that order.
void terrain_menu_page(menu::MenuShell& shell, MenuFrame& frame, ui::Rect page) {
    const TerrainJobs jobs = shell.terrain_jobs();
    TerrainPanel& t = shell.terrain;
    TerrainMenuState& st = shell.menu.terrain_page;
    const ui::Context& ctx = frame.ui.ctx();

    // 1-3: the storage step, the named library, visibility. The storage
    // step waits while a canvas drag runs: the family save it would start
    // for the drag's first stroke takes the worker, which ends the drag.
    if (!st.drag_active) desktop::terrain_storage_action(jobs, ctx);
    // Asked after the storage step, which may just have given the worker something to do.
    if (!page_busy(shell)) library_upkeep(shell, jobs);
    if (!terrain_menu_page_visible(shell.page(), shell.shell.editor_kind, shell.menu.workshop_origin,
                                   shell.frontend.panel.menu_images.contains(frontend::kSetupImage)))
        return;

    // 4-5: what the page shows, and the code field kept in step while no field is typed in.
    const Snapshot snap = take_snapshot(shell);
    const ui::Id code_id = child_id("code");
    const ui::Id name_id = child_id("name");
    const bool typing = ctx.text_edit_focused();
    // The draft is replaced only when the panel's code differs from the one last shown. Text that
    // was typed and then left therefore stays until a new code arrives, and a new code waits while
    // a field has the focus.
    if (snap.code != st.code_shown && !typing) {
        st.code_draft = snap.code;
        st.code_shown = snap.code;
    }

    poll_file_dialog(shell, jobs, frame);

    // 6: modes.
    const bool dialog_open = st.choice_dialog.has_value() || t.pending_overwrite.has_value();
    // Both flags describe the start of the frame. A dialog opened by an action below is drawn in
    // this frame already, but the controls become inert only from the next one.
    const bool overlay_open = st.browser.has_value();
    // Pointer activity ends keyboard painting before anything reads the
    // frame, and with it the canvas's hold on the menu's input.
    const bool was_painting = st.keyboard_paint;
    // The flag is cleared before the controls are drawn, so the fields can be edited again in this
    // same frame.
    if (st.keyboard_paint && (frame.focus.pointer_moved || read_canvas_input(ctx).activity)) st.keyboard_paint = false;
    if (dialog_open || overlay_open) st.keyboard_paint = false;
    // Only the canvas's own hold is lifted. Any other threshold belongs to another layer and
    // stays.
    if (was_painting && !st.keyboard_paint && frame.focus.modal_threshold == kCanvasCaptureOrder)
        frame.focus.modal_threshold = 0;
    // The third button is Use terrain unless a layer above the page holds
    // the menu's input (the canvas's own hold ended above).
    const bool held_above = frame.focus.modal_threshold > 0 && !st.keyboard_paint;
    bool discard_back = false;
    // Taking the action comes last in the test, so when another mode has the input the press is
    // left for it.
    const bool third_button_use =
        !dialog_open && !overlay_open && !st.keyboard_paint && !held_above && take_menu_action(frame, menu::kActionF1);

    // 7-8: the panel and its controls. Under the overlay or a dialog they
    // are inert, and the screen reader hears them blocked; the canvas's own
    // hold on the input while keyboard painting leaves them as they are.
    std::optional<menu::PageUnderModal> under_layer;
    // Stays in force until it is reset after the last control. The dialogs and the overlay are
    // drawn after that, outside it.
    if (dialog_open || overlay_open) under_layer.emplace(frame);
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const TerrainMenuLayout lay = terrain_menu_layout(page, u);
    menu::paint_menu_paper_panel(painter, page, 47, u, frame.animations.high_contrast);
    const float label_top = page.min.y + 1.3f * u;
    paint_label(frame.ui, "Theme", lay.theme.min.x, label_top, 0.78f * u);
    paint_label(frame.ui, "Water", lay.water.min.x, label_top, 0.78f * u);
    paint_label(frame.ui, "Type", lay.kind.min.x, label_top, 0.78f * u);
    paint_label(frame.ui, "Code", lay.code.min.x, label_top, 0.78f * u);
    {
        // The caption is set flush right: its width is taken from 15.8 units beyond the page's
        // left edge, so it ends there whatever its length.
        const menu::MenuTextStyle style = menu::MenuTextStyle::body(menu::kLabelBrown);
        const ui::Vec2 size = menu::measure_menu_text(ctx, "Name", style, 0.85f * u);
        paint_label(frame.ui, "Name", page.min.x + 1.4f * u + 14.4f * u - size.x, lay.name.center().y - 0.5f * size.y,
                    0.85f * u);
    }
    const bool busy = snap.busy;
    const bool fields_editable = !dialog_open && !overlay_open && !st.keyboard_paint;

    Action action = Action::None;
    // Keeps the highest ranked activation whatever the order in which the controls are drawn.
    auto pick = [&](Action a, bool activated) {
        if (activated && (action == Action::None || a < action)) action = a;
    };
    pick(Action::Theme,
         menu::menu_choice_field(frame, child_id("theme"), lay.theme, "Theme", terrain_display_name(snap.theme), !busy)
             .activated);
    pick(Action::Water,
         menu::menu_choice_field(frame, child_id("water"), lay.water, "Water", terrain_display_name(snap.water), !busy)
             .activated);
    // The toggle writes the new choice into this variable, and change_type reads it after all
    // controls are drawn.
    std::size_t type_index = snap.cavern ? 1 : 0;
    const bool type_changed =
        menu::menu_two_way_toggle(frame, child_id("kind"), lay.kind, {"Open", "Cavern"}, type_index);
    pick(Action::Type, type_changed);
    menu_code_field(frame, code_id, lay.code, st.code_draft, "Landscape code", fields_editable);
    pick(Action::Load,
         menu::menu_option_row(frame, child_id("load"), lay.load, "Load code", kLookOrdinary, !busy).activated);

    const bool canvas_enabled = !busy && snap.has_document && !dialog_open && !overlay_open;
    discard_back =
        terrain_canvas(shell, frame, lay.canvas_band, canvas_enabled, busy, !dialog_open && !overlay_open).discard_back;

    // The toggles work on a size_t, so the smaller stored value is copied out and written back
    // only on a change.
    std::size_t tool = st.tool;
    if (menu::menu_two_way_toggle(frame, child_id("tool"), lay.tool, {"Paint", "Erase"}, tool))
        st.tool = static_cast<std::uint8_t>(tool);
    std::size_t shape = st.shape;
    if (menu::menu_two_way_toggle(frame, child_id("shape"), lay.shape, {"Circle", "Square"}, shape))
        st.shape = static_cast<std::uint8_t>(shape);
    // The size can be changed during a job too, since it belongs to the page and not to the
    // terrain. Only the sign of the step is used.
    if (const std::int32_t step = menu::menu_labelled_value_row(frame, child_id("size"), lay.size, "Size",
                                                                std::to_string(st.brush_size), true);
        step != 0)
        st.brush_size = step_brush_size(st.brush_size, step > 0);
    pick(Action::Fresh,
         menu::menu_option_row(frame, child_id("new"), lay.fresh, "New terrain", kLookOrdinary, !busy).activated);
    pick(Action::Browse,
         menu::menu_option_row(frame, child_id("browse"), lay.browse, "Browse\u2026", kLookOrdinary, !busy).activated);
    pick(Action::Import,
         menu::menu_option_row(frame, child_id("import"), lay.import, "Import bitmap\u2026", kLookOrdinary, !busy)
             .activated);
    menu::editor_value_note(frame.ui, lay.status, t.notice, busy, u / 16.0f);
    const std::string saved_value = t.selected_named_terrain.value_or(std::string("Saved terrain\u2026"));
    // The list can't be opened until the library is loaded and has at least one name.
    pick(Action::Saved, menu::menu_choice_field(frame, child_id("saved"), lay.saved, "Saved terrain", saved_value,
                                                t.library_loaded && !snap.names.empty() && !busy)
                            .activated);
    menu_code_field(frame, name_id, lay.name, t.name_entry, "Terrain name", fields_editable);
    pick(Action::Save, menu::menu_option_row(frame, child_id("save"), lay.save, "Save", kLookOrdinary,
                                             !busy && t.library_loaded && snap.has_document)
                           .activated);
    pick(Action::Cancel,
         menu::menu_option_row(frame, child_id("cancel"), lay.cancel, "Cancel", kLookOrdinary, true).activated);
    pick(Action::Use,
         menu::menu_option_row(frame, child_id("use"), lay.use, "Use terrain", kLookMain, !busy && snap.has_document)
             .activated);
    // The button shortcut gives way to any control activated in the same frame and needs what the
    // Use button itself needs.
    if (action == Action::None && third_button_use && !busy && snap.has_document) action = Action::Use;
    // Ends the blocking before the choice dialog, the replace card and the overlay are drawn, or
    // they would be blocked as well.
    under_layer.reset();

    // 9: at most one action.
    switch (action) {
        case Action::None: break;
        case Action::Theme:
        case Action::Water:
        case Action::Saved:
            frame.cues.push_back(kCueOpened);
            // These numbers are the lists of choice_rows, and they also pick the anchor further
            // down.
            st.choice_list = action == Action::Theme ? 0 : action == Action::Water ? 1 : 2;
            st.choice_dialog = menu::MenuScroll{};
            break;
        case Action::Type: change_type(shell, jobs, frame, type_index == 1, busy); break;
        case Action::Load:
            if (auto loaded = load_terrain_code(jobs, trimmed(st.code_draft)); !loaded)
                refuse(frame, "Can't load this code", loaded.error());
            break;
        case Action::Fresh:
            if (auto loaded = load_terrain_code(jobs, ""); !loaded) refuse(frame, "Can't make terrain", loaded.error());
            break;
        case Action::Browse:
            frame.cues.push_back(kCueOpened);
            st.browser = menu::TerrainChooserState{.opened_at = frame.time};
            break;
        case Action::Import:
            ctx.send_viewport_cmd(
                {ui::ViewportCommand::PickFile{"Import bitmap", "Monochrome bitmap", {"bmp", "BMP"}, std::nullopt}});
            // The answer comes in a later frame, and poll_file_dialog looks for it only while this
            // is set.
            st.awaiting_file_dialog = true;
            break;
        case Action::Save: {
            const std::optional<std::string> name = checked_save_name(t.name_entry);
            if (!name) {
                refuse(frame, "Can't save", kSaveNameRule);
                break;
            }
            if (!t.library_loaded) {
                refuse(frame, "Can't save", kLibraryNotReady);
                break;
            }
            // The checked name replaces what was typed, so the field, the commit and the later
            // search of the library all use the same text.
            t.name_entry = *name;
            t.committed_name = *name;
            desktop::commit_terrain_drafts(jobs, kFollowUpName);
            // From here on saved_outcome watches the save. It runs in this same frame too, and
            // waits as long as the panel shows work or a question pending.
            st.pending_save_name = *name;
            break;
        }
        case Action::Cancel:
            frame.cues.push_back(kCueBack);
            shell.go_back();
            // The page has been left, so nothing more of it is drawn or handled in this frame.
            return;
        case Action::Use:
            frame.cues.push_back(kCueConfirm);
            use_terrain(shell, jobs);
            break;
    }

    // 10-13: the choice dialog, the saved outcome and the replace card.
    if (st.choice_dialog) {
        const ui::Rect anchor = st.choice_list == 0 ? lay.theme : st.choice_list == 1 ? lay.water : lay.saved;
        choice_dialog(shell, jobs, frame, anchor);
    }
    // Comes before the replace card, so an answer given there is followed up in the next frame,
    // with the panel's new state.
    saved_outcome(shell, frame);
    replace_card(shell, jobs, frame);

    // 14: back, unless a right click on the canvas took it.
    if (discard_back) frame.focus.back = false;
    // The page takes the back input it handles, so that the menu does not
    // go back once more after it.
    if (!st.choice_dialog && !t.pending_overwrite && !st.browser && frame.focus.back) {
        frame.focus.back = false;
        frame.cues.push_back(kCueBack);
        // Back first ends keyboard painting, and only a second press leaves the page. With a
        // dialog or the overlay open this step is skipped, and the input is left to them.
        if (st.keyboard_paint) {
            st.keyboard_paint = false;
        } else {
            shell.go_back();
            return;
        }
    }

    // 15: the overlay.
    if (st.browser && overlay_step(shell, jobs, frame, snap)) return;

    // The controller prompts of the situation.
    const PromptSituation situation = st.browser                                ? PromptSituation::Overlay
                                      : st.keyboard_paint                       ? PromptSituation::KeyboardPaint
                                      : st.choice_dialog || t.pending_overwrite ? PromptSituation::Dialog
                                                                                : PromptSituation::Page;
    // The prompts are rebuilt each frame from the topmost layer that is open. This comes after the
    // actions, so a dialog opened just now already shows its own.
    frame.prompts.clear();
    for (const auto& [kind, label] : terrain_menu_prompts(situation))
        frame.prompts.push_back(menu::Prompt{kind, std::string(label)});
}

}  // namespace kx::client::terrain_menu
