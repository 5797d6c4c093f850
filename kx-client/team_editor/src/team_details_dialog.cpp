// The team details dialog, drawn in the order of its steps: the setup's still
// copy, the dialog's region and face, the group boxes, the name fields, the
// controller choice, the speech bank, the three buttons and the focus order.
#include "kx/client/team_editor/team_details_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/client/frontend_kit/attention_blink.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/setup/setup_team_list.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/team_editor/random_team_names.hpp"
#include "kx/client/team_editor/setup_backdrop.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/formats/team.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::team_editor {

namespace {

namespace fe = frontend;
using team_library::TeamPanel;

constexpr std::int32_t kTeamNameControl = 1006;
// Base of a run: the kelbo with index k has its name field at 1007 + k, so index 2 is control
// 1009.
constexpr std::int32_t kFirstKelboControl = 1007;
// The button for the whole team comes first and the kelbo buttons follow it at 1222 + 1 + k, so
// index 2 is control 1225.
constexpr std::int32_t kTeamRandomControl = 1222;
constexpr std::int32_t kCancelControl = 2;
constexpr std::int32_t kDeleteControl = 3;
constexpr std::int32_t kApplyControl = 1023;
constexpr std::int32_t kHumanControl = 1015;
constexpr std::int32_t kComputerControl = 1016;
constexpr std::int32_t kDifficultyControl = 1127;
constexpr std::int32_t kSpeechControl = 1027;
// This frame goes through the same rectangle lookup as the real controls, so the fallback table
// needs an entry for the id -1.
constexpr std::int32_t kButtonFrame = -1;

// These three limits count characters and are handed to the edit fields. They are separate from
// the byte counts spoken in the fields' accessible names.
constexpr std::size_t kTeamNameCharacters = 264;
constexpr std::size_t kKelboNameCharacters = 80;
constexpr std::size_t kSpeechBankCharacters = 144;
// Width cut from the right end of the speech control for its chooser button. The field gets what
// remains.
constexpr float kChooserWidth = 20.0f;
constexpr float kSpeechFieldHeight = 21.0f;

constexpr ui::Color32 kDialogFace{245, 245, 245, 255};

constexpr std::string_view kDialogDescription =
    "Original dialog131 uses supplied template bounds at the retained inset77,84 and pinned6x13 units. Font metrics "
    "remain a separate165 gate.";
constexpr std::string_view kIconUnavailable =
    "Optional external original icon is unavailable; no bitmap alias or invented illustration is substituted.";
constexpr std::string_view kSpeechUnavailable = "Speech bank unavailable. Choose a saved or original speech bank.";

// The value of this id is stored in the panel's focus_return when the delete question opens and
// compared when it has closed, so the button must be drawn under this same id.
const ui::Id kDeleteButtonId = ui::Id::from_text("delete-original-team");

// One frame's drawing state: the view, the context, the dialog's region and
// its layout.
struct DialogFrame {
    const TeamPageView& view;
    TeamDetailsContext& context;
    ui::Ui& ui;
    const fe::Layout& layout;
    // Pairs of control id and widget id, gathered by join while the controls are drawn and sorted
    // by focus_order at the end of the frame.
    std::vector<std::pair<std::uint32_t, ui::Id>> order;

    bool idle() const { return !context.job_running; }
    ui::Rect rect(std::int32_t control) const { return team_details_control_rect(layout, control); }
    std::optional<std::string> string(std::uint16_t id) const { return view.menu.frontend_string(id); }
    // A response that is not both interactive and focusable is left out of the Tab order. A
    // control drawn without a call to join is missing from it as well.
    void join(std::int32_t control, const ui::Response& r) {
        if (r.interactive && r.sense.focusable) order.emplace_back(static_cast<std::uint32_t>(control), r.id);
    }
};

// Looks the help text up by its string id. The view passed on points into the local string, so it
// is good for the length of this call; a missing string is passed as no text.
void describe(const DialogFrame& f, const ui::Response& r, std::uint16_t help) {
    const std::optional<std::string> text = f.string(help);
    fe::register_original_control(f.ui, r, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

// Replaces the label on a node that the widget has already registered, so it has to follow the
// drawing call. It lets a button that shows just "?" be read out with a full name.
void name_node(const ui::Ui& ui, const ui::Response& r, std::string name) {
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.label = std::move(name); });
}

ui::Response details_button(DialogFrame& f, ui::Id id, ui::Rect rect, std::string caption, bool enabled,
                            bool take_focus = false) {
    fe::frontend_ui::CaptionButtonSpec spec;
    spec.font = fe::frontend_ui::frontend_font(f.ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.take_focus = take_focus;
    spec.caption = std::move(caption);
    return fe::frontend_ui::caption_button(f.ui, id, spec);
}

// The team name, the kelbo names and the speech bank all pass through here. The field can be
// edited only while no job runs, and it joins the Tab order here, so callers must not join it
// again.
ui::Response name_field(DialogFrame& f, std::int32_t control, ui::Rect rect, ui::Id id, std::string name,
                        std::string& text, std::size_t limit, std::optional<ui::Color32> colour = std::nullopt) {
    const ui::Response r = setup::team_name_field(f.ui, rect, id, name, text, limit, f.idle(), colour);
    f.join(control, r);
    return r;
}

// Step 4: the dialog's own area and node.
void dialog_region(DialogFrame& f, ui::Rect dialog) {
    const ui::Id id = ui::Id::child_str(f.ui.id(), "dialog131-bounds");
    (void)f.ui.interact(dialog, id, ui::Sense::hover());
    f.ui.ctx().register_widget(id, dialog,
                               ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Team details dialog"));
    f.ui.ctx().edit_accessible_node(id,
                                    [](ui::AccessNode& node) { node.description = std::string(kDialogDescription); });
}

// Step 5: image 260 from its point (10, 30) on, then the raised edge.
void dialog_face(DialogFrame& f, ui::Rect dialog) {
    const auto face = f.view.menu.menu_images.find(kTeamDetailsFace);
    const bool found = face != f.view.menu.menu_images.end();
    if (found) {
        const ui::ImageSize size = face->second.size();
        // The inset is divided by the image size to get texture coordinates: a 200 by 150 image
        // starts at 0.05, 0.2. An image no larger than the inset would put the start at or past 1,
        // so it is not drawn.
        if (size.width > 10 && size.height > 30)
            f.ui.painter().image(
                face->second.id(), dialog,
                {{10.0f / static_cast<float>(size.width), 30.0f / static_cast<float>(size.height)}, {1.0f, 1.0f}},
                ui::Color32::kWhite);
    }
    // The edge goes over the image, so it is given no fill when the image was found. Without the
    // image the plain face colour fills the dialog.
    fe::paint_classic_bevel(f.ui.painter(), dialog, false,
                            found ? std::nullopt : std::optional<ui::Color32>(kDialogFace));
}

// Step 7.
void group_boxes(DialogFrame& f) {
    const ui::FontId font = fe::frontend_ui::frontend_font(f.ui);
    for (const std::int32_t control : {1028, 1030, 1029, 1031}) {
        // The caption is looked up by control id. A box whose id has no entry is still drawn, with
        // an empty caption.
        const auto it = std::ranges::find(f.context.group_captions, static_cast<std::uint16_t>(control),
                                          &std::pair<std::uint16_t, std::string>::first);
        ui::Rect box = f.rect(control);
        // Only the top edge moves down; the bottom stays. A box from y 100 to 160 is drawn from
        // 106 to 160.
        box.min.y += 6.0f;
        fe::paint_classic_group_box(f.ui, box, it == f.context.group_captions.end() ? "" : it->second, font);
    }
    fe::paint_classic_bevel(f.ui.painter(), f.rect(kButtonFrame).shrink(1.0f), true, std::nullopt);
}

// The callers pass mode 0 with index 0 for the whole team and mode 1 with the index of one kelbo.
// A refusal is shown through the page's notice and is not returned.
void random_names(DialogFrame& f, std::uint8_t mode, std::size_t kelbo) {
    if (auto refused = choose_random_team_names(f.view, f.context.fields, mode, kelbo))
        f.view.notice = std::move(*refused);
}

// The small "?" button of a kelbo: a raised face, the outline while held,
// the embossed caption when disabled and the focus frame.
ui::Response small_random_button(DialogFrame& f, ui::Id id, ui::Rect rect) {
    // The surrounding region counts as well as the job: while a confirmation or the options dialog
    // is open the panel is disabled, and the button must then look and act disabled too.
    const bool enabled = f.idle() && f.ui.enabled();
    ui::Ui cell = ui::child_region(f.ui, std::nullopt, rect, {.disabled = !enabled});
    // The cell was made without an id of its own, and the button is sensed under the id the caller
    // fixed, so its focus does not depend on where it is drawn.
    const ui::Response live = cell.interact(rect, id, ui::Sense::clickable());
    const ui::Painter& painter = cell.painter();
    fe::paint_classic_bevel(painter, rect, false, kDialogFace);
    if (fe::response_is_held(cell, live)) fe::paint_classic_box_outline(painter, rect);
    const ui::FontId font = fe::frontend_ui::frontend_font(cell);
    if (enabled)
        (void)fe::paint_text_no_wrap(painter, rect.center(), fe::TextAnchor{1, true}, "?", font, ui::Color32::kBlack);
    else
        fe::paint_embossed_text(painter, "?", rect.center(), font);
    fe::paint_original_focus_frame(cell, live, ui::Color32::kBlack, false);
    cell.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Button, enabled, "?"));
    return live;
}

// Steps 8 to 10.
void name_fields(DialogFrame& f) {
    team_library::TeamFields& fields = f.context.fields;
    const ui::Response team =
        name_field(f, kTeamNameControl, f.rect(kTeamNameControl), ui::Id::from_text("original-team-name"),
                   "Team name (up to 16 bytes)", fields.name, kTeamNameCharacters);
    // The help text differs between a team being created and one being edited.
    describe(f, team, f.context.new_team ? 5 : 12);
    const ui::Response random =
        details_button(f, ui::Id::from_text("random-team-name"), f.rect(kTeamRandomControl), "?", f.idle());
    f.join(kTeamRandomControl, random);
    name_node(f.ui, random, "Randomize team and kelbo names");
    describe(f, random, 137);
    (void)random.set_accessible_text("Choose a random team name and eight kelbo names.");
    // Handled before the kelbo fields are drawn, so they can show new names in this same frame.
    // The team field above has already been drawn with the old text.
    if (random.clicked) random_names(f, 0, 0);

    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        const auto control = static_cast<std::int32_t>(kFirstKelboControl + static_cast<std::int32_t>(k));
        // This id and the team name's id are built a second time in name_field_id. If the two
        // places differ, Enter no longer finds the focused field.
        const ui::Response name = name_field(f, control, f.rect(control), ui::Id::with_number("original-kelbo-name", k),
                                             "Kelbo " + n + " name", fields.kelbo_names[k], kKelboNameCharacters);
        describe(f, name, 4);
        const std::int32_t button_control = kTeamRandomControl + 1 + static_cast<std::int32_t>(k);
        const ui::Response button =
            small_random_button(f, ui::Id::with_number("random-kelbo-name", k), f.rect(button_control));
        f.join(button_control, button);
        name_node(f.ui, button, "Randomize kelbo " + n + " name");
        describe(f, button, 136);
        (void)button.set_accessible_text("Choose a random name for this kelbo.");
        // The name field of this kelbo was drawn just above, so a new name shows there from the
        // next frame on.
        if (button.clicked) random_names(f, 1, k);
    }
}

// Numbers the name fields in one row: 0 is the team name and n is the kelbo with index n - 1.
// Field 3 is thus index 2, the one announced as kelbo 3. name_field_text uses the same numbering.
ui::Id name_field_id(std::size_t field) {
    return field == 0 ? ui::Id::from_text("original-team-name") : ui::Id::with_number("original-kelbo-name", field - 1);
}

std::string& name_field_text(team_library::TeamFields& fields, std::size_t field) {
    return field == 0 ? fields.name : fields.kelbo_names[field - 1];
}

// Step 11: Enter in a filled name field moves on to the next, its text selected.
void enter_moves_on(DialogFrame& f) {
    if (!f.idle()) return;
    bool pressed = false;
    f.ui.ctx().with_input([&](ui::InputState& in) {
        // The raw events are only read here, not removed, so the fields still see the same key
        // press.
        for (const ui::Event& e : in.raw.events)
            if (const auto* k = e.get_if<ui::Event::KeyEvent>(); k && k->pressed && k->key == ui::Key::Enter)
                pressed = true;
    });
    const std::optional<ui::Id> focused = f.ui.ctx().focused();
    if (!pressed || !focused) return;
    // The count has to match the size of the kelbo name array, because name_field_text indexes
    // that array with it.
    constexpr std::size_t kNameFields = 1 + formats::kTeamKelboCount;
    for (std::size_t field = 0; field < kNameFields; ++field) {
        if (name_field_id(field) != *focused) continue;
        // An empty name keeps the focus where it is.
        if (name_field_text(f.context.fields, field).empty()) return;
        // The remainder brings the last field back to the team name: with eight kelbos there are
        // nine fields, and field 8 goes to 9 % 9 = 0.
        const ui::Id next = name_field_id((field + 1) % kNameFields);
        f.ui.ctx().set_focus(next);
        ui::TextEdit::select_all(f.ui.ctx(), next);
        return;
    }
}

// A radio button under a fixed id: the classic round mark and its caption.
ui::Response radio(DialogFrame& f, ui::Id id, ui::Rect rect, std::string_view caption, std::string name, bool checked,
                   bool enabled) {
    const bool live = enabled && f.ui.enabled();
    ui::Ui cell = ui::child_region(f.ui, std::nullopt, rect, {.disabled = !live});
    const ui::Response r = cell.interact(rect, id, ui::Sense::clickable());
    const ui::Painter& painter = cell.painter();
    const ui::Pos2 mark{rect.min.x + 6.0f, rect.center().y};
    // The round mark is made of stacked discs: radius 6 in the border colour, then radius 5 in the
    // face, which leaves a ring one unit wide, then a dot of radius 2 when checked.
    painter.circle_filled(mark, 6.0f, fe::kClassicBorder);
    painter.circle_filled(mark, 5.0f, live ? ui::Color32::kWhite : kDialogFace);
    if (checked) painter.circle_filled(mark, 2.0f, ui::Color32::kBlack);
    const ui::FontId font = fe::frontend_ui::frontend_font(cell);
    // The mark ends 12 units from the left edge, so a caption starting at 16 leaves a gap of 4.
    // The text is clipped to the rectangle and cannot run into its neighbours.
    const ui::Pos2 text{rect.min.x + 16.0f, rect.center().y};
    if (live)
        (void)fe::paint_text_no_wrap(painter.with_clip_rect(rect), text, fe::TextAnchor{0, true}, caption, font,
                                     ui::Color32::kBlack);
    else
        (void)fe::paint_text_no_wrap(painter.with_clip_rect(rect), text, fe::TextAnchor{0, true}, caption, font,
                                     fe::kClassicBorder);
    fe::paint_original_focus_frame(cell, r, ui::Color32::kBlack, true);
    // Compared before the name is moved into the widget info below; after that move the string can
    // no longer be relied on.
    const bool caption_is_name = caption == name;
    cell.ctx().register_widget(
        id, rect, ui::WidgetInfo::selected_labelled(ui::WidgetType::RadioButton, live, checked, std::move(name)));
    // A short name beside a longer caption: the reader hears the caption
    // the button shows as well.
    if (!caption_is_name)
        cell.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
            // A description already on the node is kept.
            if (!node.description) node.description = std::string(caption);
        });
    return r;
}

// Draws the picture in its own size, centred in the control's rectangle and not stretched to fit
// it. If the picture is missing, nothing is painted, and an accessible image node says that it is
// unavailable.
void icon(DialogFrame& f, std::int32_t control, std::uint16_t image, std::string_view name) {
    const ui::Rect rect = f.rect(control);
    const auto it = f.view.menu.icons.find(image);
    if (it != f.view.menu.icons.end()) {
        const ui::ImageSize size = it->second.size();
        const ui::Vec2 own{static_cast<float>(size.width), static_cast<float>(size.height)};
        // Rounding down keeps the picture on whole coordinates: a centre at 50 and a width of 33
        // give 33.5, drawn at 33.
        const ui::Pos2 at{std::floor(rect.center().x - own.x / 2.0f), std::floor(rect.center().y - own.y / 2.0f)};
        f.ui.painter().image(it->second.id(), ui::Rect::from_min_size(at, own), {{0, 0}, {1, 1}}, ui::Color32::kWhite);
        return;
    }
    const ui::Id id = ui::Id::with_number("dialog131-icon", static_cast<std::uint64_t>(control));
    (void)f.ui.interact(rect, id, ui::Sense::hover());
    f.ui.ctx().register_widget(
        id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Image, true, std::string(name) + " unavailable"));
    f.ui.ctx().edit_accessible_node(id, [](ui::AccessNode& node) { node.description = std::string(kIconUnavailable); });
}

// Step 13: the trackbar over the difficulty, for a computer team only.
void difficulty_slider(DialogFrame& f) {
    team_library::TeamFields& fields = f.context.fields;
    // cpu_word carries two things at once: zero means a human team, and any other value is the
    // computer's difficulty.
    const bool computer = fields.cpu_word != 0;
    const ui::Rect rect = f.rect(kDifficultyControl);
    ui::Ui bar = ui::child_region(f.ui, ui::Id::from_text("original-computer-trackbar"), rect,
                                  {.clip = true, .disabled = !(computer && f.idle())});
    // The bar gets a changed copy of the style, so the slider width and height set here do not
    // reach the other controls.
    auto style = std::make_shared<ui::Style>(bar.style());
    style->slider_width = rect.width();
    style->interact_size.y = rect.height();
    bar.set_style(std::move(style));
    // A human team shows the bar at 1 although its word is 0. The clamp also brings a stored value
    // outside the range onto the bar without altering the stored one.
    std::uint8_t value =
        static_cast<std::uint8_t>(std::clamp(computer ? fields.cpu_word : 1, 1, team_library::kMaxComputerDifficulty));
    const ui::Response r = fe::original_number_control(
        bar, fe::TrackbarSpec{.caption = "", .value = value, .minimum = 1, .maximum = 100, .clamp = true});
    name_node(bar, r, "Computer difficulty slider");
    describe(f, r, 10);
    f.join(kDifficultyControl, r);
    // The value is at least 1, so writing it for a human team would turn that team into a computer
    // team. That is why the write needs both a change and a computer team.
    if (r.changed && computer) fields.cpu_word = value;
}

// Step 12.
void control_type(DialogFrame& f) {
    team_library::TeamFields& fields = f.context.fields;
    const TeamDetailsContext& c = f.context;
    const bool human = fields.cpu_word == 0;
    // A saved team cannot change sides: the human button works for a new team or for one saved
    // with difficulty 0, and the computer button below follows the opposite test.
    const ui::Response h = radio(f, ui::Id::from_text("human-controller"), f.rect(kHumanControl), c.human_caption,
                                 c.human_name, human, f.idle() && (c.new_team || c.saved_difficulty == 0));
    describe(f, h, 6);
    f.join(kHumanControl, h);
    if (h.clicked) fields.cpu_word = 0;
    const ui::Response k =
        radio(f, ui::Id::from_text("computer-controller"), f.rect(kComputerControl), c.computer_caption,
              c.computer_name, !human, f.idle() && (c.new_team || c.saved_difficulty != 0));
    describe(f, k, 7);
    f.join(kComputerControl, k);
    // A click on the computer button when it is already chosen does nothing, so the difficulty set
    // on the bar survives. On a real switch the lower bound of 1 matters: a remembered 0 would
    // otherwise leave the team human.
    if (k.clicked && human)
        fields.cpu_word =
            std::clamp(std::int32_t{f.view.remembered_difficulty}, 1, team_library::kMaxComputerDifficulty);
    icon(f, 1064, 147, "Human controller icon");
    icon(f, 1063, 143, "Computer controller icon");
    icon(f, 1061, 145, "Computer difficulty icon");
    // Drawn after the clicks are handled and reads cpu_word afresh, so the bar follows a switch
    // made in this frame.
    difficulty_slider(f);
}

// Step 14: the bank's field, blinking while the bank is unknown, and its chooser.
void speech_bank(DialogFrame& f) {
    TeamPanel& panel = f.view.panel;
    std::string& bank = f.context.fields.speech_bank;
    // The callback may be unset. The list is then empty, so the bank counts as unavailable and the
    // field blinks.
    const std::vector<std::string> choices =
        f.view.speech_bank_choices ? f.view.speech_bank_choices() : std::vector<std::string>{};
    // Letter case is ignored, so a bank typed as "english" matches a choice named "English".
    const bool available = std::ranges::any_of(
        choices, [&](const std::string& choice) { return base::equal_ignoring_ascii_case(choice, bank); });
    const ui::Rect control = f.rect(kSpeechControl);
    // For a control 120 wide the field takes 100 and the chooser starts at its right edge with the
    // other 20. The lower bound stops a narrow control from giving a negative width.
    const ui::Rect field =
        ui::Rect::from_min_size(control.min, {std::max(0.0f, control.width() - kChooserWidth), kSpeechFieldHeight});
    std::optional<ui::Color32> colour;
    if (!available)
        colour = fe::attention_blink(f.ui.ctx(), ui::Id::from_text("speech-bank-attention"), ui::Color32::kBlack, true);
    const ui::Response r = name_field(f, kSpeechControl, field, ui::Id::from_text("original-team-bank"),
                                      "Speech bank (up to 32 bytes)", bank, kSpeechBankCharacters, colour);
    describe(f, r, 32);
    // The warning is added after a description that is already there, so the help text is still
    // read out. This has to come after describe.
    if (!available)
        f.ui.ctx().edit_accessible_node(r.id, [](ui::AccessNode& node) {
            node.description = node.description ? *node.description + " " + std::string(kSpeechUnavailable)
                                                : std::string(kSpeechUnavailable);
        });
    // A request for focus is used once: reading it also clears it, otherwise the button would take
    // the focus again in every frame.
    const bool focus = std::exchange(panel.focus_speech_button, false);
    const ui::Response chooser = details_button(
        f, ui::Id::from_text("choose-team-speech"),
        ui::Rect::from_min_size({field.max.x, field.min.y}, {kChooserWidth, kSpeechFieldHeight}), "…", f.idle(), focus);
    name_node(f.ui, chooser, "Choose speech bank");
    describe(f, chooser, 32);
    f.join(kSpeechControl, chooser);
    if (chooser.clicked) {
        // Only flags are set here. The dialog sees the open flag at its next drawing and disables
        // its own controls from then on.
        panel.options_dialog_open = true;
        panel.options_show_speech = true;
    }
}

// Step 15.
void buttons(DialogFrame& f) {
    TeamPanel& panel = f.view.panel;
    TeamDetailsContext& c = f.context;
    const ui::Response cancel =
        details_button(f, ui::Id::from_text("cancel-original-team"), f.rect(kCancelControl), c.cancel_caption, true);
    describe(f, cancel, 11);
    f.join(kCancelControl, cancel);
    if (cancel.clicked) c.cancel_pressed = true;

    bool take_focus = false;
    // Waits until both the options dialog and the delete question are closed. A stored id equal to
    // the delete button's gives that button the focus, and a different one asks for the team
    // options button. The value is then cleared, so this happens once.
    if (!panel.options_dialog_open && !panel.pending_delete && panel.focus_return) {
        take_focus = *panel.focus_return == kDeleteButtonId.value();
        if (!take_focus) panel.focus_team_options_button = true;
        panel.focus_return.reset();
    }
    const ui::Response remove = details_button(f, kDeleteButtonId, f.rect(kDeleteControl), c.delete_caption,
                                               f.idle() && panel.selected.has_value(), take_focus);
    describe(f, remove, 47);
    f.join(kDeleteControl, remove);
    if (remove.clicked && panel.selected) {
        // Nothing is deleted yet. Setting pending_delete opens the question, and focus_return
        // brings the focus back here after it closes.
        panel.pending_delete = panel.selected;
        panel.focus_return = kDeleteButtonId.value();
    }

    const ui::Response apply =
        details_button(f, ui::Id::from_text("apply-original-team"), f.rect(kApplyControl), c.apply_caption, f.idle());
    f.join(kApplyControl, apply);
    if (apply.clicked) c.apply_pressed = true;
}

// Step 16: with the template, Tab goes by control id.
void focus_order(DialogFrame& f) {
    // Without a template the collected order is dropped and no order is set for the group.
    if (!f.layout.dialog()) return;
    // Sorting by control id puts Cancel (2) and Delete (3) first, then the names from 1006, Apply
    // (1023), speech (1027), difficulty (1127) and the random buttons from 1222. The speech field
    // and its chooser share 1027, so the widget id breaks the tie and the order stays the same
    // from frame to frame.
    std::ranges::sort(f.order, [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.value() < b.second.value();
    });
    std::vector<ui::Id> ids;
    ids.reserve(f.order.size());
    for (const auto& pair : f.order) ids.push_back(pair.second);
    f.ui.ctx().order_focus_group(ids);
}

// Returns a copy of the template, or nothing if the bundle, its dialogs or this dialog is missing.
// With nothing, the dialog uses its built-in size and control table.
std::optional<frontend_menu::DialogTemplate> details_template(const fe::MenuPanel& menu) {
    if (!menu.bundle || !menu.bundle->dialogs) return std::nullopt;
    const auto it = menu.bundle->dialogs->find(kTeamDetailsDialog);
    if (it == menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

}  // namespace

namespace dialog_layout {

fe::DialogUnits fallback_control_rect(std::int32_t control) {
    const auto it = std::ranges::find(DIALOG_131_CONTROLS, control, &Dialog131Control::id);
    // The entry is used on the next line, so an id absent from the table has to stop here.
    KX_CHECK(it != DIALOG_131_CONTROLS.end(), "selected dialog131 control ID");
    return {it->x, it->y, it->width, it->height};
}

}  // namespace dialog_layout

fe::Layout team_details_layout(const std::optional<frontend_menu::DialogTemplate>& dialog, ui::Pos2 panel_origin) {
    return fe::Layout(dialog, panel_origin + kTeamDetailsOffset);
}

ui::Rect team_details_rect(const fe::Layout& layout) {
    // Without a template the size is fixed. With one, its width and height are in dialog units and
    // are converted to points separately for each axis.
    if (!layout.dialog()) return ui::Rect::from_min_size(layout.origin(), kTeamDetailsFallbackSize);
    const frontend_menu::DialogRect& r = layout.dialog()->rect;
    return ui::Rect::from_min_size(
        layout.origin(), {static_cast<float>(fe::dialog_units_to_points_x(static_cast<std::int16_t>(r.width))),
                          static_cast<float>(fe::dialog_units_to_points_y(static_cast<std::int16_t>(r.height)))});
}

// The fallback rectangle is worked out before the call, even when a template is present. Every
// control id passed here therefore needs an entry in the fallback table.
ui::Rect team_details_control_rect(const fe::Layout& layout, std::int32_t control) {
    return fe::dialog_control_rect(layout, static_cast<std::uint32_t>(control),
                                   dialog_layout::fallback_control_rect(control));
}

void team_details_dialog(TeamDetailsContext& context, ui::Ui& panel) {
    KX_CHECK(context.view != nullptr, "the team details dialog is drawn for a team page");
    const TeamPageView& view = *context.view;
    const TeamPanel& state = view.panel;
    // Done before the dialog's region is made from the panel, since controls further down ask
    // their region whether it is enabled.
    if (state.options_dialog_open || state.pending_delete || state.reload_confirmation_open) panel.set_enabled(false);
    setup_backdrop(view, panel, context.origin);

    std::optional<frontend_menu::DialogTemplate> dialog = details_template(view.menu);
    std::optional<frontend_menu::DialogFont> font;
    if (dialog) font = dialog->font;
    const fe::Layout layout = team_details_layout(dialog, context.origin);
    const ui::Rect bounds = team_details_rect(layout);
    ui::Ui ui = ui::child_region(panel, ui::Id::from_text("original-team-details"), bounds, {.clip = true});
    // The frame holds references to the local region and layout, so it must not outlive this call.
    DialogFrame f{view, context, ui, layout, {}};
    dialog_region(f, bounds);
    dialog_face(f, bounds);
    // Font and style have to be set before the first control is drawn, because the drawing helpers
    // take their font from the region.
    fe::original_template_fonts(ui, font);
    fe::frontend_ui::apply_classic_style(ui);
    group_boxes(f);
    enter_moves_on(f);
    name_fields(f);
    control_type(f);
    speech_bank(f);
    buttons(f);
    // Comes last because it needs the controls that the steps above have joined.
    focus_order(f);
}

}  // namespace kx::client::team_editor
