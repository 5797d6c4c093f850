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

#include "kx/client/frontend/about_layout.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/modal_frame.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/frontend_jobs.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

// Draws the modal credits dialog and loads the document it shows. On each open frame
// original_about_page claims the modal layer, sizes the window, lets original_credits_page fill
// it, and then closes on Escape, on a press outside or on the back button. Loading runs beside
// that: read_about_document starts a numbered job, apply_about_document accepts or rejects its
// result, and cancel_about_document drops it. The accepted text and its number sit in
// view.frontend.about, while the window size and the run of frames shown are kept in the context's
// typed values.
constexpr std::uint16_t kAboutNameString = 3500;
constexpr std::uint16_t kCreditsName = 3512;
constexpr std::uint16_t kCreditsArtwork = 249;
constexpr std::uint32_t kCreditsText = 1302;
// In dialog units, so it must pass through the scale before use: at 1.5 by 1.625 the corner lands
// at 12, 49 and the box measures 612 by 293 points.
constexpr DialogUnits kCreditsTextFallback{8, 30, 408, 180};
constexpr std::int32_t kFallbackWidth = 424;
constexpr std::int32_t kFallbackHeight = 265;
// Taken off the whole width and height, not each side; the window is centred, so at least 12
// points stay free on every edge.
constexpr float kWindowMargin = 24.0f;
constexpr float kStackBelow = 400.0f;
constexpr std::uint8_t kCreditsItem = 3;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);

// Either sign of work counts. Reads are refused while this holds, and a cancel reaches the worker
// only while it holds.
bool data_operation_running(const AboutView& view) { return view.data_job_running || !view.source_worker.idle(); }

// "\about.rtf" in any ASCII case, as the supported frontend names it.
bool supported_about_name(const std::string& name) {
    constexpr std::string_view kName = "\\about.rtf";
    // The length test comes first so that the loop can index both strings with one counter.
    // "\ABOUT.RTF" passes; "about.rtf" fails for want of the backslash.
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < kName.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

// A missing bundle, table or entry all give nullopt, which read_about_document takes as no
// objection; only a name that is present and different stops a read.
std::optional<std::string> base_string(const AboutView& view, std::uint16_t id) {
    const auto& bundle = view.frontend.panel.bundle;
    if (!bundle || !bundle->base_table) return std::nullopt;
    const auto it = bundle->base_table->find(id);
    if (it == bundle->base_table->end()) return std::nullopt;
    return it->second;
}

bool same_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Two absent folders match, one absent and one present do not.
    if (!a || !b) return !a && !b;
    // Path comparison goes element by element, so "a//b" equals "a/b", but the disk is not
    // consulted and two routes to one folder still differ.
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

// The dialog's own units for the font in use: a quarter of the average
// letter width across, an eighth of the line height down.
struct DialogScale {
    float x = 1.5f;
    float y = 1.625f;
};

// With 52 letters 312 points wide the average is 6, so x is 1.5; a 13 point row gives y = 1.625.
// The font is read from the given ui, so its fonts must be set before this call.
DialogScale measured_scale(const ui::Ui& ui) {
    const std::shared_ptr<const ui::Fonts> fonts = ui.ctx().fonts();
    if (!fonts) return {};
    const ui::FontId font = frontend_ui::frontend_font(ui);
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float width = fonts->layout_no_wrap(std::string(kLetters), font, ui::Color32::kBlack)->rect.width();
    const float height = fonts->row_height(font);
    // Written as a negated "greater than" so that NaN also falls back to the default scale; a zero
    // scale would collapse the dialog.
    if (!(width > 0.0f) || !(height > 0.0f)) return {};
    return {width / static_cast<float>(kLetters.size()) / 4.0f, height / 8.0f};
}

// The content size of the template (or of the fallback dialog) in points.
ui::Vec2 credits_size(const std::optional<frontend_menu::DialogTemplate>& dialog, DialogScale scale) {
    const float w = dialog ? static_cast<float>(dialog->rect.width) : static_cast<float>(kFallbackWidth);
    const float h = dialog ? static_cast<float>(dialog->rect.height) : static_cast<float>(kFallbackHeight);
    // Rounded up so that a fraction of a point is not lost: 265 units at 1.625 are 430.625 and
    // become 431.
    return {std::ceil(w * scale.x), std::ceil(h * scale.y)};
}

// Control 1302 of template 302, else of template 102, else the built-in box,
// in the measured units from the content's corner.
ui::Rect credits_text_rect(const MenuPanel& panel, ui::Pos2 origin, DialogScale scale) {
    DialogUnits u = kCreditsTextFallback;
    if (panel.bundle && panel.bundle->dialogs) {
        for (std::uint32_t number : {302u, 102u}) {
            const auto d = panel.bundle->dialogs->find(number);
            if (d == panel.bundle->dialogs->end()) continue;
            const auto c = d->second.control_rects.find(kCreditsText);
            // A template without the control passes the search on to the next one, so the box may
            // come from 102 while the dialog's size comes from 302.
            if (c == d->second.control_rects.end()) continue;
            u = {c->second.x, c->second.y, c->second.width, c->second.height};
            break;
        }
    }
    return ui::Rect::from_min_size(
        origin + ui::Vec2{std::round(static_cast<float>(u.x) * scale.x), std::round(static_cast<float>(u.y) * scale.y)},
        {std::round(static_cast<float>(u.width) * scale.x), std::round(static_cast<float>(u.height) * scale.y)});
}

// Styles the region as the Credits dialog; its content size in points.
ui::Vec2 credits_style(const MenuPanel& panel, ui::Ui& ui) {
    const std::optional<frontend_menu::DialogTemplate> dialog = credits_template(panel);
    original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend_ui::apply_classic_style(ui);
    // Measured last because the scale depends on the fonts set above. The first frame's size
    // estimate and the page itself both come through here, which keeps the two in agreement.
    return credits_size(dialog, measured_scale(ui));
}

// One unbroken run of frames in which the dialog was shown; it tells the frame of opening from
// later ones.
struct AboutPresence {
    std::uint64_t first_frame = 0;
    std::uint64_t last_frame = 0;
};

// Moves a point value to the nearest physical pixel: 10.3 at 2 pixels per point becomes 10.5. ppp
// must not be zero. snap_up does the same but does not go below the value, which suits sizes.
float snap(float v, float ppp) { return std::round(v * ppp) / ppp; }
float snap_up(float v, float ppp) { return std::ceil(v * ppp) / ppp; }

void paint_picture(const ui::Ui& ui, const MenuPanel& panel, std::uint16_t number, ui::Pos2 at) {
    // A picture that was not imported is skipped without a trace here; for the credits artwork
    // status_text adds the message.
    const auto it = panel.menu_images.find(number);
    if (it == panel.menu_images.end()) return;
    const ui::ImageSize s = it->second.size();
    ui.painter().image(it->second.id(),
                       ui::Rect::from_min_size(at, {static_cast<float>(s.width), static_cast<float>(s.height)}),
                       {{0, 0}, {1, 1}}, kWhite);
}

std::string status_text(const AboutView& view) {
    // Works on a copy, so the additions below are made afresh each frame and do not pile up in
    // about_notice.
    std::string text = view.about_notice;
    if (!view.frontend.panel.menu_images.contains(kCreditsArtwork))
        text += " Credits artwork is missing; reimport frontend resources in Settings.";
    const std::string& notice = view.frontend.about.formatting_notice;
    if (!notice.empty()) text = text.empty() ? notice : text + " " + notice;
    return text;
}

void document_text(const AboutView& view, ui::Ui& box) {
    AboutState& about = view.frontend.about;
    ui::ScrollAreaOptions o;
    o.bar_thickness = 14.0f;
    // A newly loaded document starts at the top.
    ui::UiOptions holder_options;
    // The number is part of the id, so scroll state kept under the previous document's id is not
    // picked up by the new one.
    holder_options.id = ui::Id::from_str_index("frontend-about-text", about.loaded_number);
    holder_options.max_rect = box.max_rect();
    ui::Ui holder = box.new_child(holder_options);
    ui::ScrollArea(o).show(holder, [&](ui::Ui& content) {
        if (!about.loaded) {
            ui::Label(ui::WidgetText("The supplied About document will appear here.")).ui(content);
            return;
        }
        // Leaves room for the 14 point bar and a 4 point gap: 300 available gives 282. The floor
        // of 1 keeps the layout width positive in a very narrow window.
        const float width = std::max(content.available_width() - o.bar_thickness - 4.0f, 1.0f);
        // The formatting notice handed over here is the one status_text reads later in the same
        // frame, after the text has been laid out.
        const std::shared_ptr<const ui::Galley> galley =
            about_document_layouter(content, *about.loaded, width, about.formatting_notice);
        // Reserves the whole text height, not just the visible part, so the scroll area knows how
        // far it can travel.
        const ui::Rect rect = content.reserve({width, galley->rect.height()});
        const ui::Id id = ui::Id::from_str_index("about-document", about.loaded_number);
        // The galley is painted directly rather than through a widget, so this hover region
        // supplies the id on which the accessible text hangs.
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

void close_about_page(const AboutView& view) {
    // Does nothing when no request is pending. Text already loaded is kept for the next opening.
    cancel_about_document(view);
    view.frontend.home.about_open = false;
    view.frontend.home.focus = kCreditsItem;
}

}  // namespace

void read_about_document(const AboutView& view) {
    // The checks run in order and each leaves its own notice; the counter and any loaded text stay
    // as they were when one of them returns.
    if (const std::optional<std::string> name = base_string(view, kAboutNameString);
        name && !supported_about_name(*name)) {
        view.about_notice =
            "This frontend profile names an unsupported About document. Reimport the supported "
            "frontend resources; accepted text is retained.";
        return;
    }
    if (data_operation_running(view)) {
        view.about_notice = "Another data operation is finishing. Retry when it has completed.";
        return;
    }
    if (!view.data_directory) {
        view.about_notice = "Choose your original data folder in Settings to read Data/About.rtf.";
        return;
    }
    AboutState& about = view.frontend.about;
    // Stopping at the maximum keeps the addition below from wrapping to 0 and reusing numbers that
    // tell one request's result from another's.
    if (about.counter == std::numeric_limits<std::uint64_t>::max()) {
        view.about_notice = "The document request limit has been reached. Restart to load another document.";
        return;
    }
    const std::uint64_t number = about.counter + 1;
    // The counter moves on and the request is noted only after the job has started, so a failed
    // start shows its error and leaves this number for the next try.
    if (auto started = source::frontend_about(view.source_worker, view.data_directory, number); !started) {
        view.about_notice = started.error();
        return;
    }
    about.counter = number;
    view.note_request(number);
    view.about_notice = "Loading supplied About document…";
}

void apply_about_document(const AboutView& view, std::shared_ptr<const frontend_menu::document::Document> document,
                          std::uint64_t request) {
    const std::optional<AboutRequestMarks> taken = view.take_request(request);
    // A result whose request is no longer held ends here without touching the notice, which may
    // already speak of a newer request.
    if (!taken) return;
    const AboutRequestMarks pending = *taken;
    // The folder text alone is not enough: the choice count and the shared directory must match
    // too, so a folder whose path is equal but which was chosen anew does not accept the older
    // result.
    const bool current = view.frontend.home.about_open && same_folder(pending.folder, view.data_folder_text()) &&
                         pending.folder_choice_count == view.folder_choice_count &&
                         pending.directory == view.data_directory;
    // A null document is treated like a stale one, so the text loaded before is not replaced by
    // nothing.
    if (!current || !document) {
        view.about_notice =
            "Document result belongs to a previous data folder or closed dialog. Previous setup retained.";
        return;
    }
    AboutState& about = view.frontend.about;
    about.loaded = std::move(document);
    // Must change together with the document, since the scroll and accessibility ids are built
    // from it.
    about.loaded_number = request;
    view.about_notice = "Supplied About document loaded.";
}

void cancel_about_document(const AboutView& view) {
    // Besides sparing the notice, this return protects other work: the worker may be busy with a
    // job that is not this page's, and closing the page must not cancel it.
    if (!view.request_pending()) return;
    view.drop_request();
    if (data_operation_running(view)) view.source_worker.cancel();
    view.about_notice = "Document loading cancelled. Accepted text is retained.";
}

// Returns whether back was clicked and leaves the closing to the caller. Load and cancel clicks
// are handled here.
bool about_document_actions(ui::Ui& parent, bool vertical, const AboutView& view) {
    ui::UiOptions o;
    o.id = ui::Id::from_text("original-credits-actions");
    o.max_rect = parent.max_rect();
    ui::Ui row = parent.new_child(o);
    constexpr ui::Vec2 kButton{150, 24};
    ui::Pos2 at = row.max_rect().min;
    // Hands out the current slot and then moves on, 28 points down when stacked or 156 across when
    // in a row, so the order of calls is the order on screen.
    auto next = [&] {
        const ui::Rect r = ui::Rect::from_min_size(at, kButton);
        if (vertical) {
            at.y += kButton.y + 4.0f;
        } else {
            at.x += kButton.x + 6.0f;
        }
        return r;
    };
    // Cancel and reload share the first slot, so the back button does not move when a load starts
    // or ends.
    if (view.request_pending()) {
        const ui::Response c =
            original_push_button(row, next(), "original-credits-cancel", "Cancel loading", true, false);
        paint_original_focus_frame(row, c, ui::Color32::kBlack, true);
        if (c.clicked) cancel_about_document(view);
    } else {
        const bool enabled = !data_operation_running(view) && view.data_directory;
        const ui::Response r =
            original_push_button(row, next(), "original-credits-reload", "Reload About document", enabled, false);
        paint_original_focus_frame(row, r, ui::Color32::kBlack, true);
        if (r.clicked && enabled) read_about_document(view);
    }
    const char* back_caption = view.frontend.about.from_help ? "Back to Help" : "Back to main menu";
    const ui::Response back = original_push_button(row, next(), "original-credits-back", back_caption, true, false);
    paint_original_focus_frame(row, back, ui::Color32::kBlack, true);
    restore_remembered_focus(row, back);
    // Stacked, the position has already passed both buttons and stands 56 points down; in a row it
    // has not moved down, so one button height is added.
    parent.reserve({0.0f, (vertical ? at.y : at.y + kButton.y) - parent.cursor().y});
    return back.clicked;
}

bool original_credits_page(const AboutView& view, ui::Ui& ui) {
    const MenuPanel& panel = view.frontend.panel;
    const ui::Vec2 size = credits_style(panel, ui);
    const DialogScale scale = measured_scale(ui);
    const std::string name = panel.frontend_string(kCreditsName).value_or("Credits");
    ui.ctx().edit_accessible_node(ui.id(), [&](ui::AccessNode& n) { n.label = name; });
    const ui::Pos2 origin = ui.max_rect().min;
    paint_picture(ui, panel, 227, origin + ui::Vec2{0, -23});
    paint_picture(ui, panel, kCreditsArtwork, origin + ui::Vec2{3, 5});

    const float width = ui.max_rect().width();
    ui::Rect text = credits_text_rect(panel, origin, scale);
    // Cuts the box at the content's right edge while its height stays: a box from 12 to 624 in a
    // 300 point wide window ends at 300.
    text = text.intersect(ui::Rect::from_min_size(origin, {width, text.max.y - origin.y}));
    paint_classic_bevel(ui.painter(), text, true, kWhite);
    ui::UiOptions o;
    o.id = ui::Id::from_text("original-credits-text");
    o.max_rect = text.shrink(2.0f);
    ui::Ui box = ui.new_child(o);
    // The 2 points keep the text off the bevel, and the intersection keeps it inside the window
    // when the window is smaller than the box.
    box.set_clip_rect(text.shrink(2.0f).intersect(ui.clip_rect()));
    document_text(view, box);

    ui.set_cursor({origin.x, text.max.y + 8.0f});
    ui::UiOptions actions_area;
    // The 120 points are only room to lay out in; the cursor then moves on from the space the
    // buttons really took.
    actions_area.max_rect = ui::Rect{ui.cursor(), {ui.max_rect().max.x, ui.cursor().y + 120.0f}};
    ui::Ui actions = ui.new_child(actions_area);
    const bool back = about_document_actions(actions, width < kStackBelow, view);
    ui.set_cursor({origin.x, actions.min_rect().max.y + 6.0f});

    ui::UiOptions s;
    s.id = ui::Id::from_text("original-credits-status");
    s.max_rect = ui::Rect{ui.cursor(), {ui.max_rect().max.x, ui.cursor().y + 40.0f}};
    ui::Ui status = ui.new_child(s);
    ui::Label(ui::WidgetText(status_text(view))).ui(status);
    ui.reserve({width, status.min_rect().max.y - ui.cursor().y});
    // The dialog keeps its template size where the window has the room.
    ui.set_cursor(origin);
    // Sets a floor under min_rect, which original_about_page stores as the next frame's window
    // size; without it the window would shrink to its contents.
    ui.reserve(size);
    return back;
}

bool original_about_page(const AboutView& view, ui::Ui& root) {
    if (!view.frontend.home.about_open) return false;
    const ui::Context& ctx = root.ctx();
    const ui::Id id = ui::Id::from_text("original-supplied-about-document");
    const ui::Id presence = ui::Id::child_str(id, "modal-presence");
    const ui::Id size_key = ui::Id::child_str(id, "modal-size");
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    std::uint64_t first = frame;
    std::optional<ui::Vec2> remembered;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        const auto old = values.get_value<AboutPresence>(presence);
        // A run goes on only if the dialog was drawn in this frame or the one before. Shown in
        // frames 10 and 11, it still has first = 10 in frame 12; shown again in frame 40, it
        // starts over.
        if (old && old->last_frame + 1 >= frame) first = old->first_frame;
        values.insert_value(presence, AboutPresence{first, frame});
        remembered = values.get_value<ui::Vec2>(size_key);
    });

    const ui::LayerId layer{ui::Order::Overlay, id};
    ctx.set_modal_layer(layer);
    const ui::Rect content = ctx.content_rect();
    ctx.add_shape(layer, content, ui::Shape::rect_filled(content, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    ui::Ui backdrop = root.new_child(
        ui::UiOptions{ui::Id::child_str(id, "backdrop"), std::nullopt, layer, content, std::nullopt, false});
    (void)backdrop.interact(content, ui::Id::child_str(id, "backdrop"), ui::Sense::clickable());

    // The first frame takes the dialog's own size.
    const ui::Vec2 wanted = remembered ? *remembered : credits_style(view.frontend.panel, backdrop);
    // The lower bound is applied last, so a window only 20 points wide gives 1 rather than -4.
    const ui::Vec2 size{std::max(std::min(wanted.x, content.width() - kWindowMargin), 1.0f),
                        std::max(std::min(wanted.y, content.height() - kWindowMargin), 1.0f)};
    const float ppp = ctx.pixels_per_point() > 0.0f ? ctx.pixels_per_point() : 1.0f;
    const ui::Pos2 corner = content.center() - size * 0.5f;
    const ui::Rect window = ui::Rect::from_min_size({snap(corner.x, ppp), snap(corner.y, ppp)}, size);
    ctx.add_shape(layer, content, ui::Shape::rect_filled(window, {}, kClassicFace));
    ctx.add_shape(layer, content, ui::Shape::rect_stroke(window, {}, {1.0f, kClassicBorder}, ui::StrokeKind::Inside));

    ui::Ui contents = root.new_child(ui::UiOptions{id, std::nullopt, layer, window, std::nullopt, false});
    contents.set_clip_rect(window.intersect(content));
    const bool back = original_credits_page(view, contents);
    const ui::Vec2 used = contents.min_rect().size();
    bool escape = false;
    bool outside = false;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Takes effect in the next frame, so the window follows a change in its contents one frame
        // late. Rounding up keeps the last pixel row from being cut.
        values.insert_value(size_key, ui::Vec2{snap_up(used.x, ppp), snap_up(used.y, ppp)});
    });
    ctx.with_input([&](ui::InputState& input) {
        // Consumed, so that code reading input later in the frame does not act on the same key
        // press.
        escape = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape) > 0;
        for (const ui::Event& e : input.events)
            if (const auto* p = e.get_if<ui::Event::PointerButton>();
                p && p->pressed && p->button == ui::PointerButton::Primary && !window.contains(p->pos))
                outside = true;
    });
    // An outside press is ignored in the first frame, because it may be the very press that opened
    // the dialog.
    if (escape || (outside && frame > first) || back) {
        // Without this removal, reopening in the next frame would count as the same run and lose
        // the first-frame protection. The stored size is kept.
        ctx.with_typed_values([&](ui::TypedValues& values) { values.take_value<AboutPresence>(presence); });
        close_about_page(view);
    }
    // Still true in the frame that closes the dialog; false means it was not open at all.
    return true;
}

}  // namespace kx::client::frontend
