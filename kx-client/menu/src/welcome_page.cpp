// The welcome page and the player card chip.
#include "kx/client/menu/welcome_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_kit/menu_icon_source.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/menu_kit/vector_icon.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::menu {

namespace {

// Draws the page where the player picks or types a data folder and has it inspected, and the chip
// that opens the player card. Each block's y is built from the one above it, down to the status
// line, so a changed height shifts what follows. The inspection runs outside this code, which
// starts it, asks it to stop and shows what data_job_running, data_health and the status texts in
// MenuShell say. Editing the path or pressing Cancel advances the generation in folder_prompt, and
// the armed mark decides whether an edit also cancels a running check.
constexpr ui::Color32 kGreen{31, 111, 50, 255};
constexpr std::string_view kReading = "Reading the folder…";
constexpr std::string_view kCancelled = "Cancellation requested. Waiting for the filesystem operation to finish.";
constexpr std::string_view kChooseAgain = "Choose your data folder, then Inspect folder.";
constexpr float kFocusRate = 3.5714285f;

// Easing for a motion that shoots past its goal and settles back. Callers pass progress minus one,
// so t runs from -1 (result about 0) to 0 (result 1); near t = -0.4 it peaks at about 1.083.
float shifted_overshoot(float t) { return 1.0f + 2.5314221f * t * t * t + 1.531422f * t * t; }

// The key a path is looked up by in the folder's index; the text itself
// when it is no valid asset path.
std::string folded_key(std::string_view path) {
    auto parsed = assets::AssetPath::parse(path);
    return parsed ? parsed->key() : std::string(path);
}

bool blank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = base::utf8_next(text, pos);
        const bool space = base::is_unicode_white_space(c);
        if (!space) return false;
    }
    return true;
}

bool folder_job_running(const MenuShell& shell) { return shell.data_job_running; }

// A running check told to stop: its cancellation flag and the prompt's mark.
void cancel_folder_job(MenuShell& shell) {
    // Cancelling is only a request: nothing here clears data_job_running, so the page goes on
    // showing the job until the flag changes elsewhere.
    if (folder_job_running(shell)) {
        shell.source_worker.cancel();
        shell.folder_prompt.cancel_requested = true;
    }
    shell.folder_prompt.armed = false;
}

// Gives the prompt a new generation number. At the largest 64-bit value the counter stays put and
// stale is set instead, because wrapping to 0 would bring back numbers already used.
void advance_generation(desktop::FolderPromptMarks& marks) {
    if (marks.generation == std::numeric_limits<std::uint64_t>::max()) {
        marks.stale = true;
    } else {
        ++marks.generation;
    }
}

bool shows_files(const MenuShell& shell) {
    return folder_job_running(shell) || (shell.data_health && !shell.data_health->problems.empty());
}

void required_files(MenuShell& shell, MenuFrame& frame, ui::Rect content, float y6) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    paint_heard_menu_caps(frame.ui, ui::Id::from_text("menu-welcome-files-caption"), "Required game files", kLabelBrown,
                          {content.min.x, y6}, u);
    const bool running = folder_job_running(shell);
    const float size = 0.85f * u;
    for (std::size_t i = 0; i < kRequiredFiles.size(); ++i) {
        const float y = y6 + 1.15f * u + 1.25f * u * static_cast<float>(i);
        paint_menu_text(painter, kRequiredFiles[i], MenuTextStyle::body(kInk), content.min.x, y, size);
        std::string_view status = "Checking…";
        ui::Color32 colour = kLabelBrown;
        if (!running) {
            status = shell.data_health ? required_file_status(*shell.data_health, kRequiredFiles[i]) : "OK";
            colour = status == "OK" ? kGreen : kDeepRed;
        }
        const float w = measure_menu_text(frame.ui.ctx(), status, MenuTextStyle::body(colour), size).x;
        paint_menu_text(painter, status, MenuTextStyle::body(colour), std::max(content.min.x, content.max.x - w), y,
                        size);
        // A screen reader hears each file with its state, as the row shows it.
        register_menu_widget(frame.ui, ui::Id::from_pair("menu-welcome-file", kRequiredFiles[i]),
                             {{content.min.x, y}, {content.max.x, y + 1.25f * u}}, ui::WidgetType::Label,
                             fmt::format("{}: {}", kRequiredFiles[i], status), true);
    }
}

// Shows one text, by rank: the status message, then the reading note while a job runs, otherwise
// the data notice. If that leaves an empty text, nothing is drawn or registered.
void status_line(MenuShell& shell, MenuFrame& frame, ui::Rect content, float top) {
    std::string_view text = shell.status_message;
    if (text.empty()) text = folder_job_running(shell) ? kReading : std::string_view(shell.data_notice);
    if (text.empty()) return;
    ui::UiOptions options;
    options.max_rect = ui::Rect{{content.min.x, top}, {content.max.x, std::max(top, content.max.y - 2.6f * frame.u)}};
    ui::Ui clip = frame.ui.new_child(options);
    clip.set_clip_rect(*options.max_rect);
    const float height =
        paint_menu_paragraph(clip.painter(), text, kLabelBrown, content.min.x, top, content.width(), 0.85f * frame.u);
    register_menu_widget(frame.ui, ui::Id::from_text("menu-welcome-status"),
                         {{content.min.x, top}, {content.max.x, std::min(top + height, options.max_rect->max.y)}},
                         ui::WidgetType::Label, text, true);
}

}  // namespace

// Both names go through folded_key, so two spellings with the same key match. The first problem
// listed for the file decides; one that is neither Missing nor Unreadable reads as Damaged, and a
// file the report does not list is OK. The returned views point at literals, so they outlive the
// report.
std::string_view required_file_status(const source::DataHealth& report, std::string_view file) {
    const std::string key = folded_key(file);
    for (const auto& [path, problem] : report.problems) {
        if (folded_key(path) != key) continue;
        if (std::holds_alternative<source::data_health::Missing>(problem)) return "Missing";
        if (std::holds_alternative<source::data_health::Unreadable>(problem)) return "Unreadable";
        return "Damaged";
    }
    return "OK";
}

// The panel takes its wished size unless the screen is too small: with u = 16 it wants 640 across,
// but on a screen 700 wide it gets 0.9 × 700 = 630. The file list adds 5.5u of height, which makes
// room for the 5.4u by which it pushes the status text down.
ui::Vec2 welcome_panel_size(float u, ui::Rect content, bool files_shown) {
    return {std::min(40.0f * u, 0.9f * content.width()),
            std::min((files_shown ? 32.5f : 27.0f) * u, 0.88f * content.height())};
}

void welcome_page(MenuShell& shell, MenuFrame& frame, ui::Rect screen) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const bool running = folder_job_running(shell);
    const bool picking = shell.folder_pick_pending;
    const bool files = shows_files(shell);

    // The panel slides in from 3u below its place.
    const ui::Vec2 size = welcome_panel_size(u, screen, files);
    float a = static_cast<float>(std::clamp((shell.menu_clock - shell.menu.screen_changed_at) / 0.6, 0.0, 1.0));
    if (shell.comfort_motion) a = 1.0f;
    const ui::Pos2 c = screen.center();
    // The overshoot carries the panel past its place: near a = 0.6 it sits about 0.25u too high,
    // then it settles, exactly in place at a = 1.
    const float cy = c.y + (1.0f - shifted_overshoot(a - 1.0f)) * 3.0f * u;
    const ui::Rect panel{{c.x - size.x / 2.0f, cy - size.y / 2.0f}, {c.x + size.x / 2.0f, cy + size.y / 2.0f}};
    paint_menu_paper_panel(painter, panel, 5, u, shell.comfort_contrast);
    const ui::Rect content{{panel.min.x + 2.2f * u, panel.min.y + 1.8f * u},
                           {panel.max.x - 2.2f * u, panel.max.y - 1.8f * u}};

    const float y0 = content.min.y;
    paint_heard_menu_caps(frame.ui, ui::Id::from_text("menu-welcome-kicker"), "First things first", kDeepRed,
                          {content.min.x, y0}, u);
    const float y1 = y0 + 1.3f * u;
    const MenuTextStyle heading = MenuTextStyle::title();
    const float s = fit_menu_text_size(frame.ui.ctx(), "Welcome to Tarvold", heading, 2.6f * u, content.width());
    paint_heard_menu_text(frame.ui, ui::Id::from_text("menu-welcome-heading"), "Welcome to Tarvold", heading,
                          content.min.x, y1, s);
    const float y2 = y1 + 0.4f * u + 1.25f * s;
    constexpr std::string_view kParagraph =
        "Tarvold plays using your own copy of Davove 2. Choose your Davove 2 folder to supply the game data. No "
        "original executable is required or run.";
    const float p = measure_menu_paragraph(frame.ui.ctx(), kParagraph, u, content.width());
    paint_heard_menu_paragraph(frame.ui, ui::Id::from_text("menu-welcome-note"), kParagraph, kLabelBrown, content.min.x,
                               y2, content.width(), u);

    const float y3 = y2 + p + 1.2f * u;
    const ui::Id locate_id = ui::Id::from_text("menu-welcome-locate");
    remember_focus_order(frame, locate_id);
    if (menu_option_row(frame, locate_id, {{content.min.x, y3}, {content.max.x, y3 + 3.2f * u}}, "Locate game…", 1,
                        !running && !picking)
            .activated) {
        frame.cues.push_back(1);
        shell.prompt_data_folder(frame.ui.ctx());
    }

    const float y4 = y3 + 3.2f * u + u;
    paint_heard_menu_caps(frame.ui, ui::Id::from_text("menu-welcome-folder-caption"), "Or type the folder", kLabelBrown,
                          {content.min.x, y4}, u);
    const float y5 = y4 + 1.2f * u;
    const bool editable = (!running || shell.folder_prompt.edit_while_running) && !picking;
    const std::string before = shell.data_folder_input;
    const ui::Response field = menu_text_edit(frame, ui::Id::from_text("menu-welcome-folder"),
                                              {{content.min.x, y5}, {content.max.x - 9.6f * u, y5 + 2.6f * u}},
                                              shell.data_folder_input, "Type a folder path", kFolderFieldLimit, false);
    // The field is drawn through the same call even when it may not be edited, so the text from
    // before the call is put back and no edit is reported.
    if (!editable) {
        shell.data_folder_input = before;
    } else if (field.changed || field.clicked) {
        mark_data_folder_edited(shell);
    }
    const float inspect_left = content.max.x - 9.6f * u + 0.6f * u;
    if (menu_option_row(frame, ui::Id::from_text("menu-welcome-inspect"),
                        {{inspect_left, y5}, {inspect_left + 9.0f * u, y5 + 2.6f * u}}, "Inspect", 0,
                        !running && !picking && !blank(shell.data_folder_input))
            .activated) {
        frame.cues.push_back(1);
        shell.inspect_data_folder();
        // Arms the prompt for the check just asked for, so that a later edit of the path cancels
        // it through mark_data_folder_edited.
        shell.folder_prompt.armed = true;
    }

    const float y6 = y5 + 2.6f * u + 0.9f * u;
    float status_top = y6;
    if (files) {
        required_files(shell, frame, content, y6);
        // The third row starts at 1.15u + 2 × 1.25u = 3.65u, and 1.75u more makes 5.4u. This
        // leaves room for three rows: a fourth would start at 4.9u and reach into the status text.
        status_top = y6 + 1.15f * u + 1.25f * u * 2.0f + 1.75f * u;
    }
    status_line(shell, frame, content, status_top);

    // Read afresh, since Locate, an edit or Inspect may have changed the flag since the top of the
    // page. While a job runs each frame asks for another, so its end shows without any input.
    const bool still_running = folder_job_running(shell);
    if (still_running) {
        frame.ui.ctx().request_repaint();
        if (menu_option_row(frame, ui::Id::from_text("menu-welcome-cancel"),
                            {{content.min.x, content.max.y - 2.6f * u}, {content.min.x + 10.0f * u, content.max.y}},
                            "Cancel", 2, true)
                .activated) {
            frame.cues.push_back(2);
            // Stale is set here in every case, while advance_generation would set it only at the
            // counter's limit. The counter still stops at that limit rather than wrap.
            shell.folder_prompt.stale = true;
            if (shell.folder_prompt.generation != std::numeric_limits<std::uint64_t>::max())
                ++shell.folder_prompt.generation;
            cancel_folder_job(shell);
            // Written after the status line was drawn, so it appears in a later frame. The prompt
            // is disarmed by now, so an edit made while the job winds down does not replace this
            // message.
            shell.status_message = std::string(kCancelled);
        }
    }
    const bool quit =
        menu_option_row(frame, ui::Id::from_text("menu-welcome-quit"),
                        {{content.max.x - 8.0f * u, content.max.y - 2.6f * u}, content.max}, "Quit", 2, true)
            .activated;
    // Back is left alone while an overlay is open. When it is used here it is also cleared, so
    // that code later in the frame does not act on the same press.
    const bool back = frame.focus.back && shell.menu.overlay == kNoOverlay;
    if (quit || back) {
        frame.focus.back = false;
        shell.menu.queue(Request::open_overlay(MenuOverlay::QuitConfirm));
    }
}

void player_card_chip(MenuShell& shell, MenuFrame& frame, ui::Rect content, float page_right, bool focusable) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const std::string name = shell.multiplayer_settings.name.empty() ? "Player" : shell.multiplayer_settings.name;
    const MenuTextStyle style = MenuTextStyle::display(kPaper);
    const ui::Vec2 text = measure_menu_text(frame.ui.ctx(), name, style, 1.1f * u);
    const ui::Rect rect{{page_right - (text.x + 5.0f * u), content.min.y + u}, {page_right, content.min.y + 4.0f * u}};

    const ui::Id id = ui::Id::from_text("menu-profile-chip");
    MenuInteraction in;
    if (focusable)
        in = menu_interact_focus(frame, id, rect, kFocusButton, true);
    else
        in.activated = frame.ui.interact(rect, id, ui::Sense{true, false, false}).clicked;
    register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, "Player card: " + name, true);
    const bool lit = in.focused;
    const float v = animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), lit ? 1.0f : 0.0f, kFocusRate);
    const float cv = std::clamp(v, 0.0f, 1.0f);
    // Growing overshoots, shrinking eases out. Both curves give 0 at 0 and 1 at 1, so changing
    // from one to the other at either end makes no jump; at cv = 0.5 the chip is about 8.5% larger
    // while growing and 7.5% while shrinking.
    const float e = lit ? shifted_overshoot(cv - 1.0f) : 1.0f - std::pow(1.0f - cv, 4.0f);
    const float k = 1.0f + 0.08f * e;
    const ui::Pos2 c = rect.center();
    const ui::Vec2 half{rect.width() * k / 2.0f, rect.height() * k / 2.0f};
    // Only the painting uses the grown pill. Clicks and the registered widget keep rect, so the
    // target does not move under the pointer.
    const ui::Rect pill{{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
    const auto outline = rounded_rect_points(pill, pill.height() / 2.0f);
    paint_filled_polygon(painter, outline,
                         MenuFill::solid(lit ? ui::Color32{138, 13, 34, 217} : ui::Color32{20, 8, 2, 158}));
    paint_menu_outline(painter, outline, lit ? ui::Color32{255, 207, 63, 255} : ui::Color32{255, 250, 240, 64}, 2.0f);

    const ui::Rect box{{pill.min.x + 0.5f * u, c.y - u}, {pill.min.x + 2.9f * u, c.y + u}};
    if (const auto source = menu_icon_source(shell.menu.art, shell.multiplayer_settings.nation)) {
        paint_filled_polygon(painter, rounded_rect_points(box.expand(1.0f), 0.3f * u), MenuFill::solid(kInk));
        if (const auto* vector = std::get_if<VectorIcon>(&*source)) {
            paint_vector_icon(painter, box, vector->primitives);
        } else {
            const auto& sprite = std::get<SpriteIcon>(*source);
            painter.image(sprite.texture, box, sprite.uv, ui::Color32{255, 255, 255, 255});
        }
    }
    paint_menu_text(painter, name, style, box.max.x + 0.6f * u, c.y - text.y / 2.0f, 1.1f * u);
    if (in.activated) {
        frame.cues.push_back(7);
        shell.menu.queue(Request::open_overlay(MenuOverlay::PlayerCard));
    }
}

// The generation advances on each call, but the cancel and the new message come only while the
// prompt is armed. As cancel_folder_job disarms it, the next keystroke does not repeat them or
// overwrite a newer message.
void mark_data_folder_edited(MenuShell& shell) {
    desktop::FolderPromptMarks& marks = shell.folder_prompt;
    marks.edited = true;
    advance_generation(marks);
    if (marks.armed) {
        cancel_folder_job(shell);
        shell.status_message = std::string(kChooseAgain);
    }
}

}  // namespace kx::client::menu
