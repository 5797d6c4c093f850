// The settings window of the original-look frontend: the original options
// dialog's three tabs (video detail, the frontend samples, the CD order)
// laid out from their dialog templates, the four pages the original game did
// not have, the Back picture and the status line; and the frontend sample
// playback those tabs start and stop.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::desktop {

namespace {

using frontend::DialogUnits;
using frontend::Layout;
using frontend::MenuPanel;

// Serves both as the channel number handed to play_menu_sound and as the category
// stop_frontend_samples matches when it stops voices. The two uses must stay equal, or a repeating
// sample could no longer be stopped.
constexpr std::uint8_t kSampleChannel = 1;
constexpr std::uint8_t kClickCue = 24;
// Played in this order, one per press, wrapping from the last back to the first. All four must be
// present and non-empty before the page counts as ready.
constexpr std::array<std::uint16_t, 4> kFrontendSamples = {2132, 2134, 2135, 2136};
constexpr std::uint16_t kBackdrop = 227;
constexpr std::uint16_t kHeader = 249;
constexpr std::uint16_t kVideoPreview = 284;
constexpr std::uint32_t kVideoTemplate = 195;
constexpr std::uint32_t kAudioTemplate = 207;
constexpr std::uint32_t kMusicTemplate = 208;
// Equals the last control video_page builds, 2002 + 5 = 2007. Adding or removing a detail caption
// means checking this number too.
constexpr std::uint16_t kFullDetail = 2007;
constexpr std::size_t kCdRowsShown = 9;
constexpr double kDoubleClickSeconds = 0.5;
constexpr float kDoubleClickDistance = 4.0f;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);
constexpr ui::Color32 kExtensionFace{245, 245, 245, 255};

// One tab of the strip. The offset is measured from the window origin, not from the strip's own
// left edge, and the string number also seeds the widget id.
struct Tab {
    std::string_view fallback;
    std::uint16_t string;
    float offset;
    float width;
    std::uint16_t help;
};
// The index is the value stored in window_page, so the order must match the cases 0, 1 and 2 in
// original_settings_tabs and status_text. The last tab ends at 188 + 90 = 278, exactly where the
// strip's clip rectangle ends (4 + 274).
constexpr std::array<Tab, 3> kTabs = {{
    {"Video options", 2129, 4, 89, 280},
    {"Audio options", 2130, 96, 89, 281},
    {"Music options", 2131, 188, 90, 282},
}};

constexpr std::array<std::string_view, 6> kDetailCaptions = {
    "Simple detail.", "Additional water layers.", "Coloured sky.",
    "Gradient sky.",  "Additional animation.",    "Full, including parallax background."};

// Indexed by page number minus kAudioLevelsTab, so the names must follow the order of the page
// numbers.
constexpr std::array<std::string_view, 4> kExtensionNames = {"Audio levels and device", "Display size and framing",
                                                             "Music order tools", "Data and controls"};

// A suspended output counts as open here: the device exists even though it is not running at the
// moment.
bool output_open(const SettingsScreenView& view) {
    return view.audio_output == AudioOutputState::Ready || view.audio_output == AudioOutputState::Suspended;
}

// True while a data job runs or the source worker has work. The audio page disables a new sample
// then, and play_frontend_sample checks again before it starts one.
bool data_operation_running(const SettingsScreenView& view) {
    return view.data_job_running || !view.source_worker.idle();
}

// Prefers the string from the imported resources and falls back to the built-in English caption
// when the panel has none under that number.
std::string text_of(const MenuPanel& panel, std::uint16_t id, std::string_view fallback) {
    return panel.frontend_string(id).value_or(std::string(fallback));
}

// Yields nothing when the bundle, its dialog table or the numbered template is absent. The pages
// still have to lay themselves out then, which is why each dialog_control_rect call also passes
// its own rectangle.
std::optional<frontend_menu::DialogTemplate> find_dialog(const MenuPanel& panel, std::uint32_t number) {
    if (!panel.bundle || !panel.bundle->dialogs) return std::nullopt;
    const auto it = panel.bundle->dialogs->find(number);
    if (it == panel.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// Draws the image at its own pixel size, with no scaling to a target rectangle. An image that was
// not imported is skipped silently, so the rest of the window still appears.
void paint_menu_image(const ui::Ui& ui, const MenuPanel& panel, std::uint16_t number, ui::Pos2 at) {
    const auto it = panel.menu_images.find(number);
    if (it == panel.menu_images.end()) return;
    const ui::ImageSize s = it->second.size();
    ui.painter().image(it->second.id(),
                       ui::Rect::from_min_size(at, {static_cast<float>(s.width), static_cast<float>(s.height)}),
                       {{0, 0}, {1, 1}}, kWhite);
}

void click_cue(const SettingsScreenView& view) { view.request_frontend_cue(kClickCue); }

// ---- the tab strip ----

void tab_strip(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin) {
    const MenuPanel& panel = view.frontend.panel;
    // A reference into the shared settings state: assigning to it below switches the page, and
    // original_settings_tabs reads the new value later in the same frame.
    std::uint8_t& page = view.settings.window_page;
    ui::Ui strip = ui::child_region(ui, ui::Id::from_text("original-settings-tabs"),
                                    ui::Rect::from_min_size(origin + ui::Vec2{4, 3}, {274, 21}), {.clip = true});
    ui.ctx().edit_accessible_node(strip.id(), [](ui::AccessNode& n) {
        n.role = ui::Role::TabList;
        n.label = "Settings pages";
    });
    // The responses are kept for the whole strip because keyboard navigation needs all three at
    // once, after the buttons have been laid out.
    std::array<ui::Response, kTabs.size()> responses;
    std::optional<std::uint8_t> chosen;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const Tab& t = kTabs[i];
        const bool current = page == i;
        frontend::frontend_ui::CaptionButtonSpec spec;
        spec.font = frontend::frontend_ui::frontend_font(strip);
        spec.rect = ui::Rect::from_min_size(origin + ui::Vec2{t.offset, 3}, {t.width, 21});
        spec.state = current ? frontend::frontend_ui::kToggleOn : frontend::frontend_ui::kToggleOff;
        spec.caption = text_of(panel, t.string, t.fallback);
        spec.checked_face = current;
        responses[i] = frontend::frontend_ui::caption_button(
            strip, ui::Id::from_str_index("original-settings-page", t.string), spec);
        frontend::frontend_ui::control_help(panel, strip, responses[i], t.help);
        if (responses[i].clicked) chosen = static_cast<std::uint8_t>(i);
    }
    // Runs after the click loop, so a keyboard move overrides a click from the same frame. Focus
    // follows the move, otherwise the next key press would start from the old tab.
    if (const std::optional<std::size_t> moved = frontend::original_list_navigation(ui.ctx(), responses, true)) {
        chosen = static_cast<std::uint8_t>(*moved);
        responses[*moved].request_focus();
    }
    // The cue sounds in both branches: choosing the tab that is already open changes nothing but
    // is still acknowledged.
    if (chosen && *chosen != page) {
        page = *chosen;
        click_cue(view);
    } else if (chosen) {
        click_cue(view);
    }
}

// ---- Video options ----

void video_page(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin) {
    const MenuPanel& panel = view.frontend.panel;
    SettingsState& s = view.settings;
    const Layout layout(find_dialog(panel, kVideoTemplate), origin);
    const std::uint64_t frame = ui.ctx().cumulative_frame_nr();
    std::uint16_t marked = kFullDetail;
    // With a click stored at frame 100, the clicked button is marked in frame 101 and full detail
    // is marked again from frame 102. The stored pair needs no clearing, since the frame test
    // makes it lapse.
    if (s.detail_click && frame <= s.detail_click->second + 1) marked = s.detail_click->first;
    for (std::size_t i = 0; i < kDetailCaptions.size(); ++i) {
        const auto control = static_cast<std::uint16_t>(2002 + i);
        // Rows are 26 dialog units apart, so the third button (i = 2) has its fallback top at 33 +
        // 52 = 85.
        const ui::Rect rect = frontend::dialog_control_rect(
            layout, control, DialogUnits{24, 33 + 26 * static_cast<std::int32_t>(i), 158, 10});
        ui::Ui cell =
            ui::child_region(ui, ui::Id::from_str_index("dialog-template-control", control), rect, {.clip = true});
        ui::Response r =
            ui::RadioButton(marked == control, ui::WidgetText(text_of(panel, control, kDetailCaptions[i]))).ui(cell);
        ui.ctx().edit_accessible_node(
            r.id, [](ui::AccessNode& n) { n.description = "Matches always use the full detail level."; });
        // The exchange is reached only for the marked button, because of the short circuit. That
        // button takes the initial focus and clears the flag, so later frames do not pull focus
        // back.
        if (marked == control && std::exchange(s.initial_focus_pending, false)) r.request_focus();
        frontend::paint_original_focus_frame(cell, r, ui::Color32::kBlack, true);
        // Help strings sit 500 above their control numbers, so control 2002 uses help 2502. The
        // loop checkbox, the play button and the CD selection buttons follow the same spacing.
        frontend::frontend_ui::control_help(panel, cell, r, static_cast<std::uint16_t>(control + 500));
        layout.register_control(control, r);
        if (r.clicked) {
            s.detail_click = std::pair{control, frame};
            click_cue(view);
        }
    }

    const ui::Rect frame_rect = frontend::dialog_control_rect(layout, 1259, {187, 27, 210, 149});
    frontend::paint_classic_bevel(ui.painter(), frame_rect, true, ui::Color32::kBlack);
    const ui::Rect picture = frontend::dialog_control_rect(layout, 1258, {189, 29, 205, 146});
    const ui::Id preview = ui::Id::from_text("original-video-preview");
    const ui::Response pr = ui.interact(picture, preview, ui::Sense::hover());
    ui.ctx().edit_accessible_node(pr.id, [](ui::AccessNode& n) {
        n.role = ui::Role::Image;
        n.label = "Video detail preview";
    });
    // Unlike paint_menu_image, this stretches the picture to fill the control rectangle. Without
    // the image a clipped notice takes its place, so the frame is not left empty.
    if (panel.menu_images.contains(kVideoPreview)) {
        const ui::TextureHandle& t = panel.menu_images.at(kVideoPreview);
        ui.painter().image(t.id(), picture, {{0, 0}, {1, 1}}, kWhite);
    } else {
        frontend::paint_text_no_wrap(ui.painter().with_clip_rect(picture), picture.center(), {1, true},
                                     "Original video preview unavailable in this import.",
                                     ui::FontId::proportional(12.0f), kWhite);
    }

    const ui::Rect censor_rect = frontend::dialog_control_rect(layout, 1122, {187, 181, 231, 10});
    ui::Ui cell =
        ui::child_region(ui, ui::Id::from_str_index("dialog-template-control", 1122), censor_rect, {.clip = true});
    // The checkbox edits view.censor in place, so by the time the change is reported below only
    // the click cue is left to do.
    const ui::Response c =
        ui::Checkbox(view.censor, ui::WidgetText(text_of(panel, 442, "Censor Messages in multiplayer games.")))
            .ui(cell);
    ui.ctx().edit_accessible_node(c.id, [](ui::AccessNode& n) {
        n.description = "Filters other players' multiplayer chat messages with the installation's word list.";
    });
    frontend::paint_original_focus_frame(cell, c, ui::Color32::kBlack, true);
    frontend::frontend_ui::control_help(panel, cell, c, 1622);
    layout.register_control(1122, c);
    if (c.changed) click_cue(view);
    layout.finish(ui);
}

// ---- Audio options ----

void audio_page(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin) {
    const MenuPanel& panel = view.frontend.panel;
    SettingsState& s = view.settings;
    const Layout layout(find_dialog(panel, kAudioTemplate), origin);
    const bool ready = frontend_samples_ready(view);
    const bool repeating = s.sample_playback == SamplePlayback::Repeating;

    const ui::Rect caption = frontend::dialog_control_rect(layout, 2026, {103, 59, 207, 8});
    const std::string caption_text = text_of(panel, 2026, "Sound effects and speech volume");
    frontend::paint_text_no_wrap(ui.painter(), caption.center(), {1, true}, caption_text,
                                 frontend::frontend_ui::frontend_font(ui), ui::Color32::kBlack);
    const ui::Response cr = ui.interact(caption, ui::Id::from_text("original-audio-caption"), ui::Sense::hover());
    ui.ctx().edit_accessible_node(cr.id, [&](ui::AccessNode& n) {
        n.role = ui::Role::StaticText;
        n.label = caption_text;
    });

    // A repeating sample keeps the button enabled even while a data operation runs or the samples
    // are no longer ready, because the same button is then the way to stop it.
    const bool enabled = repeating || (ready && !data_operation_running(view));
    const ui::Rect play = frontend::dialog_control_rect(layout, 2028, {102, 77, 207, 14});
    const std::string play_caption =
        repeating ? text_of(panel, 2133, "Stop samples") : text_of(panel, 2028, "Play sound effect");
    // Must be asked before the button is built, since the answer is passed into it. A true answer
    // also clears the pending request, so it should not be called a second time in the frame.
    const bool focus = take_audio_retry_focus(view, ui.ctx(), enabled);
    const ui::Response pr =
        frontend::original_push_button(ui, play, "original-play-audio", play_caption, enabled, focus);
    ui.ctx().edit_accessible_node(pr.id, [](ui::AccessNode& n) {
        n.description =
            "Samples follow Effects volume. Choose Apply audio settings in Audio levels and device to use "
            "pending volume changes.";
    });
    frontend::frontend_ui::control_help(panel, ui, pr, 2528);
    layout.register_control(2028, pr);
    if (pr.clicked && enabled) {
        // The sample first: the click cue's load occupies the source worker.
        play_frontend_sample(view);
        click_cue(view);
    }

    const ui::Rect loop = frontend::dialog_control_rect(layout, 2001, {118, 102, 166, 10});
    ui::Ui cell = ui::child_region(ui, ui::Id::from_str_index("dialog-template-control", 2001), loop, {.clip = true});
    if (!ready) cell.set_enabled(false);
    // The checkbox works on a copy, which is written back only when the samples are ready.
    bool repeat = s.repeat_samples;
    const ui::Response lr = ui::Checkbox(repeat, ui::WidgetText(text_of(panel, 2001, "Loop samples"))).ui(cell);
    frontend::paint_original_focus_frame(cell, lr, ui::Color32::kBlack, true);
    frontend::frontend_ui::control_help(panel, cell, lr, 2501);
    layout.register_control(2001, lr);
    if (lr.changed && ready) {
        s.repeat_samples = repeat;
        // The repeat choice is handed over when playback starts, so a sample already playing would
        // keep the old one. Stopping it makes the next press start with the new choice.
        stop_frontend_samples(view);
    }
    layout.finish(ui);
}

// ---- Music options ----

void cd_row(const SettingsScreenView& view, ui::Ui& list, std::size_t index, ui::Rect rect, bool& changed) {
    frontend_cd::CdOrderState& cd = view.cd;
    frontend_cd::Editor& editor = *cd.editor;
    frontend_cd::CdRow& row = editor.rows[index];
    // Track names are matched by title index, not row position, so a reordered row keeps its name.
    // A missing title becomes a number: title index 4 reads "Track 5".
    const std::string title =
        row.title_index < cd.titles.size() ? cd.titles[row.title_index] : fmt::format("Track {}", row.title_index + 1);
    ui::Ui box =
        ui::child_region(list, ui::Id::from_str_index("original-cd-include", static_cast<std::uint32_t>(index)),
                         ui::Rect::from_min_size(rect.min, {16, rect.height()}), {.clip = true});
    bool include = row.enabled;
    const ui::Response b = ui::Checkbox(include, ui::WidgetText("")).ui(box);
    list.ctx().edit_accessible_node(b.id, [&](ui::AccessNode& n) { n.label = "Include " + title; });
    if (b.changed) {
        row.enabled = include;
        changed = true;
    }
    const bool selected = editor.selection == index;
    // The title button starts 18 units in, leaving a gap of 2 after the 16 unit checkbox, so the
    // two hit areas do not overlap.
    const ui::Rect button{{rect.min.x + 18, rect.min.y}, rect.max};
    const ui::Response r =
        frontend::selectable_button(list, button, {"original-cd-row", std::to_string(index)}, title, true, selected);
    list.ctx().edit_accessible_node(
        r.id, [&](ui::AccessNode& n) { n.label = fmt::format("CD row {}: {}", index + 1, title); });
    frontend::paint_original_focus_frame(list, r, selected ? kWhite : ui::Color32::kBlack, true);
    if (!r.clicked) return;
    editor.selection = index;
    changed = true;
    double now = 0.0;
    // The button centre stands in when there is no pointer, as with keyboard activation. Two such
    // activations have distance zero, so quick ones also count as a double click.
    ui::Pos2 at = button.center();
    list.ctx().with_input([&](ui::InputState& in) {
        now = in.time;
        if (in.pointer) at = *in.pointer;
    });
    const auto& last = cd.pending_row_click;
    // All three must hold: same row, at most half a second apart and at most 4 units of movement.
    // Clicks at 10.0 and 10.4 seconds on one spot match; at 10.0 and 10.6 the second becomes a new
    // first click.
    const bool second = last && last->row == index && now - last->time <= kDoubleClickSeconds &&
                        std::hypot(at.x - last->x, at.y - last->y) <= kDoubleClickDistance;
    if (second) {
        row.enabled = !row.enabled;
        // Forgetting the pair means a third quick click starts a new pair instead of flipping the
        // row straight back.
        cd.pending_row_click.reset();
    } else {
        cd.pending_row_click = frontend_cd::PendingRowClick{index, now, at.x, at.y};
    }
}

void music_page(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin) {
    const MenuPanel& panel = view.frontend.panel;
    ui::Ui page = ui::child_region(ui, ui::Id::from_text("original-cd-settings"), ui.max_rect(), {.clip = true});
    const Layout layout(find_dialog(panel, kMusicTemplate), origin);
    const std::string notice = "CD playback is unavailable. Checked tracks become the game music playlist.";
    frontend::paint_text_no_wrap(page.painter(), origin + ui::Vec2{20, 30}, {0, false}, notice,
                                 frontend::frontend_ui::frontend_font(page), ui::Color32::kBlack);
    const ui::Rect list_rect = frontend::dialog_control_rect(layout, 2092, {42, 28, 178, 148});
    // The bevel is drawn one unit outside the list and the rows are clipped one unit inside it, so
    // scrolled rows cannot paint over the border.
    frontend::paint_classic_bevel(page.painter(), list_rect.expand(1.0f), true, kWhite);
    bool changed = false;
    const bool editor = view.cd.editor.has_value();
    if (editor) {
        ui::Ui holder =
            ui::child_region(page, ui::Id::from_text("original-cd-rows"), list_rect.shrink(1.0f), {.clip = true});
        ui::ScrollAreaOptions o;
        o.bar_thickness = 14.0f;
        ui::ScrollArea(o).show(holder, [&](ui::Ui& list) {
            // At most nine rows are drawn even if the editor holds more: a count of 12 gives 9, a
            // count of 5 gives 5.
            const std::size_t rows = std::min(view.cd.editor->count, kCdRowsShown);
            const float width = list.available_width();
            for (std::size_t i = 0; i < rows; ++i) {
                const ui::Rect rect = list.reserve({width, 16.0f});
                cd_row(view, list, i, rect, changed);
            }
        });
    }
    // The loop only records which button was pressed; the order is changed after both buttons are
    // built, so they are drawn from the same state.
    std::optional<frontend_cd::CdOrderAction> action;
    struct Select {
        std::uint16_t control;
        std::string_view fallback;
        DialogUnits rect;
        frontend_cd::CdOrderAction action;
    };
    const std::array<Select, 2> selects = {{
        {2020, "Select all", {235, 32, 129, 14}, frontend_cd::CdOrderAction::SelectAll},
        {2021, "Deselect all", {236, 52, 129, 14}, frontend_cd::CdOrderAction::DeselectAll},
    }};
    for (const Select& sel : selects) {
        const ui::Rect rect = frontend::dialog_control_rect(layout, sel.control, sel.rect);
        const ui::Response r = frontend::indexed_push_button(page, rect, "original-cd-select", sel.control,
                                                             text_of(panel, sel.control, sel.fallback), editor);
        frontend::frontend_ui::control_help(panel, page, r, static_cast<std::uint16_t>(sel.control + 500));
        layout.register_control(sel.control, r);
        if (r.clicked && editor) action = sel.action;
    }
    if (action) {
        changed = true;
        apply_cd_order_action(view, true, static_cast<std::uint8_t>(*action));
    }
    // Rows and the two buttons share this flag, so several changes in one frame still give a
    // single cue.
    if (changed) click_cue(view);
    layout.finish(page);
}

// ---- the additional pages ----

void extension_page(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin, std::uint8_t number) {
    frontend::paint_classic_bevel(ui.painter(), ui::Rect::from_min_size(origin + ui::Vec2{15, 35}, {606, 325}), true,
                                  kExtensionFace);
    const std::string caption = fmt::format("{} — additional setting, not part of the original game",
                                            kExtensionNames[number - kAudioLevelsTab]);
    frontend::frontend_ui::default_font_label_owned(ui, ui::Rect::from_min_size(origin + ui::Vec2{21, 39}, {594, 18}),
                                                    caption);
    ui::Ui body = ui::child_region(ui, ui::Id::from_str_index("original-settings-extension-page", number),
                                   ui::Rect::from_min_size(origin + ui::Vec2{21, 61}, {594, 293}), {.clip = true});
    ui::ScrollAreaOptions o;
    // Equal to the height of the clipped body, so longer content scrolls inside the panel instead
    // of being cut off at its lower edge.
    o.max_height = 293.0f;
    ui::ScrollArea(o).show(body, [&](ui::Ui& content) { cd_music_settings_page(number, view, content); });
}

// Picks the message that belongs to the open page. The music tab and the music order page share
// the CD notice, and the audio levels page shows a sample message in preference to the audio
// notice.
std::string status_text(const SettingsScreenView& view) {
    switch (view.settings.window_page) {
        case 1: return audio_options_status(view);
        case 2:
        case kMusicOrderTab: return view.cd.notice;
        case kAudioLevelsTab:
            return view.settings.sample_status.empty() ? view.audio_notice : view.settings.sample_status;
        case kDataTab: return view.data_notice;
        default: return view.settings_notice;
    }
}

}  // namespace

bool frontend_samples_ready(const SettingsScreenView& view) {
    const MenuPanel& panel = view.frontend.panel;
    if (!panel.bundle || !view.data_directory) return false;
    // A bundle built from another directory does not count, so samples left over from a previous
    // data root are not offered after a switch.
    if (view.frontend.built_for.directory != view.data_directory) return false;
    return std::ranges::all_of(kFrontendSamples, [&](std::uint16_t id) {
        const auto it = panel.bundle->samples.find(id);
        return it != panel.bundle->samples.end() && it->second && !it->second->empty();
    });
}

// Does nothing when idle, which also leaves the current status text alone. Otherwise it clears the
// playback state and stops the voices in the sample category; voices in other categories play on.
void stop_frontend_samples(const SettingsScreenView& view) {
    SettingsState& s = view.settings;
    if (s.sample_playback == SamplePlayback::Idle) return;
    s.sample_playback = SamplePlayback::Idle;
    s.sample_root.reset();
    view.audio_host.stop_voices([](const platform::Active& a) { return a.category == kSampleChannel; });
    s.sample_status = "Frontend samples stopped.";
}

// Stops the preview once its surroundings are gone: the settings page hidden, modern menus in use,
// a tab other than audio open, or the data folder no longer the one the sample came from.
void release_sample_preview(const SettingsScreenView& view) {
    const SettingsState& s = view.settings;
    if (s.sample_playback == SamplePlayback::Idle) return;
    const bool shown = view.settings_page_shown() && !view.menu.modern_menus && s.window_page == 1 &&
                       s.sample_root == view.data_folder;
    if (!shown) stop_frontend_samples(view);
}

void play_frontend_sample(const SettingsScreenView& view) {
    SettingsState& s = view.settings;
    // While repeating, the play button acts as a stop button. This test comes first so that
    // stopping works even when a data operation would block a new start.
    if (s.sample_playback == SamplePlayback::Repeating) {
        stop_frontend_samples(view);
        return;
    }
    if (data_operation_running(view)) return;
    if (!frontend_samples_ready(view)) {
        s.sample_status =
            "Original frontend samples are missing or belong to another data root. Retry artwork "
            "import in Data and controls.";
        return;
    }
    if (!view.data_folder) return;
    const std::uint16_t id = kFrontendSamples[s.next_sample % kFrontendSamples.size()];
    const auto& samples = view.frontend.panel.bundle->samples;
    const auto it = samples.find(id);
    if (it == samples.end() || !it->second) {
        s.sample_status = "Original frontend samples are missing. Retry artwork import in Data and controls.";
        return;
    }
    // Advanced before playback is attempted, so a sample that fails is not retried on the next
    // press. After index 3 it becomes (3 + 1) % 4 = 0.
    s.next_sample = static_cast<std::uint8_t>((s.next_sample + 1) % kFrontendSamples.size());
    const auto length = static_cast<std::uint64_t>(it->second->size());
    auto reader = frontend::share_bytes(it->second, length);
    // Carries a failure from either step, opening the reader or starting the sound, so both end in
    // the same message below.
    std::uint8_t error = platform::kNoAudioError;
    if (!reader) {
        error = static_cast<std::uint8_t>(reader.error());
    } else {
        platform::AudioSource source{std::shared_ptr<platform::AudioReader>(std::move(*reader)), length,
                                     platform::AudioFormat::Wav};
        error = platform::play_menu_sound(view.audio_host, kSampleChannel, std::move(source), false, s.repeat_samples);
    }
    if (error != platform::kNoAudioError) {
        s.sample_status = fmt::format("Frontend sample could not play: {}. Previous playback retained.",
                                      platform::audio_error_text(static_cast<platform::AudioError>(error)));
        // Leaving here keeps the playback state and root as they were, matching the message that
        // earlier playback is retained.
        return;
    }
    // Recorded only after a successful start; release_sample_preview compares it with the current
    // folder to notice a switch.
    s.sample_root = *view.data_folder;
    s.sample_playback = s.repeat_samples ? SamplePlayback::Repeating : SamplePlayback::Once;
    s.sample_status = s.repeat_samples
                          ? "Playing frontend samples repeatedly. Use Stop samples or change Repeat to stop."
                          : "Playing frontend sample.";
}

// Decides whether the play button should take focus after a device retry. It answers true at most
// once per request, and the request is dropped when the folder changes, focus moves to another
// widget or the retry ends without an open output.
bool take_audio_retry_focus(const SettingsScreenView& view, const ui::Context& ctx, bool enabled) {
    SettingsState& s = view.settings;
    if (!s.device_retry_folder || !s.device_retry_widget) return false;
    const std::optional<ui::Id> focused = ctx.focused();
    auto release = [&] {
        s.device_retry_folder.reset();
        s.device_retry_widget.reset();
    };
    if (!view.data_folder || *s.device_retry_folder != *view.data_folder ||
        (focused && *focused != *s.device_retry_widget)) {
        release();
        return false;
    }
    // The retry is still in progress, so the request is kept for a later frame.
    if (s.device_retry || view.audio_output_requested) return false;
    if (output_open(view)) {
        // The output is open but the button cannot take focus yet. The request is kept until the
        // button becomes enabled.
        if (!enabled) return false;
        release();
        return true;
    }
    release();
    return false;
}

// The first match wins: missing samples hide everything else, then the last sample message, then
// the state of the output.
std::string audio_options_status(const SettingsScreenView& view) {
    if (!frontend_samples_ready(view)) return "Import original frontend sample resources in Data and controls.";
    if (!view.settings.sample_status.empty()) return view.settings.sample_status;
    if (output_open(view)) return view.audio_output_notice;
    return "Audio output is unavailable. Retry it in Audio levels and device.";
}

// Draws the window from back to front: backdrop and header first, then the tabs, the Back button,
// the page and the status line.
void original_settings_tabs(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin) {
    const MenuPanel& panel = view.frontend.panel;
    paint_menu_image(ui, panel, kBackdrop, origin + ui::Vec2{0, -23});
    paint_menu_image(ui, panel, kHeader, origin + ui::Vec2{3, 5});
    tab_strip(view, ui, origin);

    const ui::Response back = frontend::frontend_ui::image_button(
        ui, panel, ui::Rect::from_min_size(origin + ui::Vec2{554, 0}, {80, 25}),
        ui::Rect::from_min_size(origin + ui::Vec2{554, 0}, {80, 25}), {451, 452, 451}, "Back", true, false);
    if (back.clicked) {
        click_cue(view);
        view.close_editor_or_confirm();
        // Nothing further is drawn this frame, so the page's controls cannot act after closing has
        // been requested.
        return;
    }

    // Read after tab_strip has run, so a newly chosen tab shows its page in the same frame.
    const std::uint8_t page = view.settings.window_page;
    switch (page) {
        case 0: video_page(view, ui, origin); break;
        case 1: audio_page(view, ui, origin); break;
        case 2: music_page(view, ui, origin); break;
        default: extension_page(view, ui, origin, std::clamp<std::uint8_t>(page, kAudioLevelsTab, kDataTab)); break;
    }

    ui::Ui status = ui::child_region(ui, ui::Id::from_text("original-setting-status"),
                                     ui::Rect::from_min_size(origin + ui::Vec2{119, 384}, {490, 39}), {.clip = true});
    // Comes after the page, so messages set by a button press in this frame are shown at once.
    frontend::frontend_ui::status_help_line(status, status_text(view));
}

}  // namespace kx::client::desktop
