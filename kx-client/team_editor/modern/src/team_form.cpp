// The team form of the modern Teams screen.
#include "kx/client/team_editor/modern/team_form.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_menu/random_names.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/text_edit.hpp"

#include "team_page_parts.hpp"

namespace kx::client::team_editor::modern {

namespace {

using menu::Cue;
using menu::MenuFrame;
using menu::MenuTextStyle;
using team_library::TeamFields;

// Counts characters rather than bytes: UTF-8 continuation bytes have the form 10xxxxxx, so every
// byte that doesn't match is the start of a character. "é" takes two bytes and counts as one.
std::size_t utf8_characters(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Grows a rectangle by d on all four sides, so its width and height each gain 2d. The controller
// pill uses it for its disabled focus ring.
ui::Rect outset(ui::Rect r, float d) { return {{r.min.x - d, r.min.y - d}, {r.max.x + d, r.max.y + d}}; }

void paint_round(const ui::Painter& painter, ui::Rect rect, float radius, ui::Color32 fill) {
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(rect, radius), menu::MenuFill::solid(fill));
}

// Measures the text first, then steps back half its width and height from the centre. Measuring
// and painting must use the same style and size, or the text drifts off centre.
void paint_centred(const ui::Painter& painter, std::string_view text, MenuTextStyle style, ui::Pos2 centre,
                   float size) {
    const ui::Vec2 s = menu::measure_menu_text(painter.ctx(), text, style, size);
    menu::paint_menu_text(painter, text, style, centre.x - s.x / 2.0f, centre.y - s.y / 2.0f, size);
}

// Mixes each channel, alpha included, and rounds to nearest: 58 to 255 at t = 0.5 gives 156.5,
// stored as 157. The caller must keep t within 0 to 1, because a result outside 0 to 255 wraps in
// the cast to a byte.
ui::Color32 lerp_colour(ui::Color32 a, ui::Color32 b, float t) {
    const auto mix = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// Everything one frame of the form decides, drawn in the focus order.
class TeamForm {
public:
    // The panel's form must be present, since fields_ copies it here without a check; team_form()
    // tests it before building the object. With no team selected fresh_ is false, so the
    // controller counts as fixed.
    TeamForm(const ModernTeamView& view, MenuFrame& frame, ui::Rect panel, bool enabled)
        : view_(view),
          frame_(frame),
          painter_(frame.ui.painter()),
          u_(frame.u),
          enabled_(enabled),
          fields_(*view.panel.form),
          fresh_(view.panel.selected && parts::is_new_team(view.panel, *view.panel.selected)) {
        fx0_ = panel.min.x + 1.4f * u_;
        fx1_ = panel.max.x - 1.4f * u_;
        fy0_ = panel.min.y + 1.3f * u_;
        fy1_ = panel.max.y - 1.3f * u_;
    }

    // Runs the rows in sequence on one working copy, so a later row sees what an earlier one
    // changed in the same frame. The header comes first because its pill decides whether the skill
    // row and presets are drawn at all.
    std::optional<TeamPageAction> draw() {
        header_row();
        kelbo_rows();
        voice_and_skill();
        const std::optional<TeamPageAction> action = bottom_row();
        // End of frame: the difficulty remembered, the copy stored when it changed.
        if (fields_.cpu_word != 0)
            view_.remembered_difficulty = static_cast<std::uint8_t>(std::clamp(fields_.cpu_word, 1, 100));
        // Comparing with the panel's form avoids storing on frames without an edit. It runs after
        // the last row and before the action is returned, so an edit made in the same frame as a
        // press on Save is stored first.
        if (view_.panel.form && fields_ != *view_.panel.form) store_team_form(view_, fields_);
        return action;
    }

private:
    // A cpu_word of 0 means a human team; any other value is the computer's difficulty. Every
    // writer in this class that sets a computer team must therefore keep the value at 1 or more.
    bool computer() const { return fields_.cpu_word != 0; }

    // Laid out from the right: the dice button and the pill take the width of their texts, and the
    // name field gets what remains. All three share the centre line ym, which is also the middle
    // of the dice button: (0.3 + 3.5) / 2 = 1.9 units.
    void header_row() {
        const float ym = fy0_ + 1.9f * u_;
        const MenuTextStyle dice_text = MenuTextStyle::display(parts::kDeep);
        // The 4.8 units around the text are 3.9 before it (0.3 margin, 3.2 icon, 0.4 gap, as
        // placed in dice_button) and 0.9 after it. A change to the icon's position there needs a
        // matching change here.
        const float dice_w = menu::measure_menu_text(painter_.ctx(), "Randomise", dice_text, u_).x + 4.8f * u_;
        const ui::Rect dice{{fx1_ - dice_w, fy0_ + 0.3f * u_}, {fx1_, fy0_ + 3.5f * u_}};
        // Taken before the press is handled, so after a toggle the pill shows its old label for
        // the rest of this frame, while voice_and_skill() already lays itself out for the new
        // controller.
        const std::string pill_label = computer() ? "Computer" : "Human";
        const float pill_w =
            menu::measure_menu_text(painter_.ctx(), pill_label, MenuTextStyle::display(parts::kInk), u_).x + 1.8f * u_;
        const ui::Rect pill{{dice.min.x - u_ - pill_w, ym - 1.1f * u_}, {dice.min.x - u_, ym + 1.1f * u_}};
        const ui::Rect name{{fx0_, ym - 1.6f * u_}, {pill.min.x - u_, ym + 1.6f * u_}};

        (void)menu_name_field(frame_, ui::Id::from_text("menu-teams-name"), name, "Team name", fields_.name,
                              name_field_limit(fields_.name), 2.0f * u_, {parts::kRed, enabled_});
        // Only a team not yet saved may change its controller. The flag passed here affects the
        // look and the registered state; the pill still reports a press when it is false, and
        // toggle_controller() sorts out what to do with it.
        if (paint_controller_pill(frame_, ui::Id::from_text("menu-teams-controller"), pill, pill_label, computer(),
                                  enabled_ && fresh_))
            toggle_controller();
        if (dice_button(dice)) randomise(0, 0);
    }

    // Switches between human and computer while carrying the difficulty across: a team at 70 goes
    // to 0, and the next press brings back 70.
    void toggle_controller() {
        // Tested before enabled_, so a team with a fixed controller gets its explanation even
        // while the controls are disabled. A new team with disabled controls ignores the press
        // silently.
        if (!fresh_) {
            menu::refuse_with_notice(frame_, kControllerFixed, kControllerFixedDetail);
            return;
        }
        if (!enabled_) return;
        menu::queue_cue(frame_.cues, Cue::Select);
        if (computer()) {
            // The difficulty has to be saved before cpu_word is cleared, because draw() skips a
            // cpu_word of 0 at the end of the frame.
            view_.remembered_difficulty = static_cast<std::uint8_t>(std::clamp(fields_.cpu_word, 1, 100));
            fields_.cpu_word = 0;
        } else {
            // The lower bound of 1 matters: a remembered 0 would leave the team human and the
            // press would have no effect.
            fields_.cpu_word = std::clamp<std::int32_t>(view_.remembered_difficulty, 1, 100);
        }
    }

    // Input is tested against the unscaled rect while the drawing uses the enlarged r, so the
    // focus animation doesn't move the area that takes the press.
    bool dice_button(ui::Rect rect) {
        const ui::Id id = ui::Id::from_text("menu-teams-dice");
        const menu::MenuInteraction in = menu::menu_interact_focus(frame_, id, rect, menu::kFocusButton, enabled_);
        menu::register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button, "Randomise", enabled_);
        const float e = parts::focus_ease(frame_, id, in.focused);
        const ui::Rect r = parts::scaled(rect, 1.0f + 0.06f * e);
        // The ease overshoots to about 1.08 on the way to focus, which suits the size but not the
        // colour. Unclamped, the red channel would reach 58 + 197 * 1.083, about 271, and wrap to
        // a near-black 15.
        paint_round(painter_, r, 0.8f * u_,
                    lerp_colour({58, 26, 8, 26}, {255, 255, 255, 153}, std::clamp(e, 0.0f, 1.0f)));
        const ui::Rect icon{{r.min.x + 0.3f * u_, r.center().y - 1.6f * u_},
                            {r.min.x + 3.5f * u_, r.center().y + 1.6f * u_}};
        (void)menu::paint_menu_art(painter_, view_.menu.art, in.focused ? "s219" : "s212", icon,
                                   ui::Color32{255, 255, 255, static_cast<std::uint8_t>(enabled_ ? 255 : 128)},
                                   -12.0f * e);
        const MenuTextStyle text =
            MenuTextStyle::display(ui::Color32{138, 13, 34, static_cast<std::uint8_t>(enabled_ ? 255 : 128)});
        const ui::Vec2 s = menu::measure_menu_text(painter_.ctx(), "Randomise", text, u_);
        menu::paint_menu_text(painter_, "Randomise", text, icon.max.x + 0.4f * u_, r.center().y - s.y / 2.0f, u_);
        return in.activated;
    }

    // Draws into a copy and takes it over only on success, so a failed draw leaves the fields as
    // they were. Mode 0 comes from the dice button with an unused index of 0; mode 1 comes from a
    // kelbo's own button with that kelbo's index.
    void randomise(std::uint8_t mode, std::size_t index) {
        TeamFields drawn = fields_;
        if (randomise_team_names(view_, frame_, drawn, mode, index)) fields_ = std::move(drawn);
    }

    // Fills a grid of two columns, left to right and then down. Index 5 lands in column 1 of row
    // 2, so its top is 5.2 units below the first row.
    void kelbo_rows() {
        const float wf = fx1_ - fx0_;
        const float column_w = (wf - 0.9f * u_) / 2.0f;
        const float first = fy0_ + 3.8f * u_ + u_;
        for (std::size_t i = 0; i < fields_.kelbo_names.size(); ++i) {
            const float left = fx0_ + static_cast<float>(i % 2) * (column_w + 0.9f * u_);
            const float right = left + column_w;
            const float top = first + static_cast<float>(i / 2) * 2.6f * u_;
            const ui::Rect line{{left, top}, {right, top + 2.1f * u_}};
            const float cy = line.center().y;
            painter_.circle_filled({left + 0.8f * u_, cy}, 0.8f * u_, parts::kRed);
            paint_centred(painter_, fmt::format("{}", i + 1), MenuTextStyle::display(parts::kCream),
                          {left + 0.8f * u_, cy}, 0.85f * u_);
            // Leaves room for the number disc on the left, 1.6 units wide plus a 0.5 gap, and for
            // the random button on the right, 1.7 units wide plus a 0.6 gap.
            const ui::Rect field{{left + 2.1f * u_, line.min.y}, {right - 2.3f * u_, line.max.y}};
            // A reference into fields_, so typing changes the working copy directly. randomise()
            // below may replace the whole of fields_, which is why it comes after the last use of
            // this name.
            std::string& name = fields_.kelbo_names[i];
            (void)menu_name_field(frame_, ui::Id::with_number("menu-teams-kelbo", i), field,
                                  fmt::format("Kelbo {} name", i + 1), name, name_field_limit(name), 1.05f * u_,
                                  {parts::kInk, enabled_});
            const ui::Rect button{{right - 1.7f * u_, cy - 0.85f * u_}, {right, cy + 0.85f * u_}};
            if (kelbo_random_button(i, button)) randomise(1, i);
        }
    }

    // The index goes into the id to keep the buttons' focus and animation apart. It counts from 0
    // there and from 1 in the label people read.
    bool kelbo_random_button(std::size_t i, ui::Rect rect) {
        const ui::Id id = ui::Id::with_number("menu-teams-kelbo-random", i);
        const menu::MenuInteraction in = menu::menu_interact_focus(frame_, id, rect, menu::kFocusButton, enabled_);
        menu::register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button,
                                   fmt::format("Random name for kelbo {}", i + 1), enabled_);
        const float e = parts::focus_ease(frame_, id, in.focused);
        const ui::Color32 fill = in.focused ? parts::kRed : ui::Color32{226, 198, 106, 255};
        painter_.circle_filled(rect.center(), 0.8f * u_ * (1.0f + 0.12f * e),
                               menu::with_opacity(fill, enabled_ ? 1.0f : 0.5f));
        paint_centred(painter_, "?", MenuTextStyle::display(in.focused ? parts::kCream : parts::kInk), rect.center(),
                      0.95f * u_);
        return in.activated;
    }

    // Placed upwards from the bottom row, unlike the header and the names, which are placed down
    // from the top.
    void voice_and_skill() {
        const float wf = fx1_ - fx0_;
        const float half = (wf - u_) / 2.0f;
        const float bottom_row_top = fy1_ - 2.6f * u_;
        // A computer team needs 3.2 units below this row: a 0.9 gap, the 1.9 high presets and
        // another 0.4 gap. A human team needs just the 0.9, so the voice row sits 2.3 units lower.
        // The 0.9 and 1.9 must agree with the presets' own placement.
        const float voice_bottom = bottom_row_top - (computer() ? 0.9f * u_ + 1.9f * u_ + 0.4f * u_ : 0.9f * u_);
        const ui::Rect voice{{fx0_, voice_bottom - 2.9f * u_}, {fx0_ + half, voice_bottom}};
        // An empty bank name is a valid state and is shown as "None"; the field itself stays
        // empty.
        const std::string value = fields_.speech_bank.empty() ? std::string("None") : fields_.speech_bank;
        const std::int32_t step = menu::menu_labelled_value_row(frame_, ui::Id::from_text("menu-teams-voice"), voice,
                                                                "Voice", value, enabled_);
        if (step != 0) step_voice(step);
        // The header has already run, so a team switched to human this frame stops here and one
        // switched to computer gets its skill controls at once.
        if (!computer()) return;
        const ui::Rect skill{{voice.max.x + u_, voice.min.y}, {voice.max.x + u_ + half, voice.max.y}};
        const std::int32_t skill_step =
            menu::menu_labelled_value_row(frame_, ui::Id::from_text("menu-teams-skill"), skill, "CPU skill",
                                          fmt::format("{}", fields_.cpu_word), enabled_);
        if (skill_step != 0) {
            const std::int32_t next = step_computer_skill(fields_.cpu_word, skill_step);
            // The step is clamped, so an unchanged result means the value was already at the end
            // of its range. Going down from 1 gives 1 again and plays the refusal.
            if (next == fields_.cpu_word) menu::queue_cue(frame_.cues, Cue::Refuse);
            fields_.cpu_word = next;
        }
        // Drawn after the skill step is applied, so the highlighted preset matches the new value
        // in the same frame.
        presets(bottom_row_top - 0.9f * u_, skill.max.x);
    }

    // Moves to another speech bank and plays a sample of it. Without any choices there is nothing
    // to step to, and the bank stays as it is.
    void step_voice(std::int32_t step) {
        TeamsState& st = view_.menu.teams_page;
        const std::optional<std::string> next = step_speech_bank(st.speech_bank_choices, fields_.speech_bank, step);
        if (!next) {
            menu::queue_cue(frame_.cues, Cue::Refuse);
            return;
        }
        fields_.speech_bank = *next;
        // The counter lives in the page's state, so successive steps go through the preview files
        // in turn and the modulo starts them over after the last one.
        const std::string_view file = kPreviewFiles[st.preview_counter % kPreviewFiles.size()];
        ++st.preview_counter;
        view_.preview_team_speech(fields_.speech_bank, file);
    }

    void presets(float bottom, float right) {
        float x = right;
        // Placed from the right edge leftwards, so the table is walked backwards to make the
        // presets read in table order from left to right.
        for (const auto& [label, difficulty] : kSkillPresets | std::ranges::views::reverse) {
            const MenuTextStyle measure = MenuTextStyle::display(parts::kInk);
            const float w = menu::measure_menu_text(painter_.ctx(), label, measure, u_).x + 1.6f * u_;
            const ui::Rect rect{{x - w, bottom - 1.9f * u_}, {x, bottom}};
            x -= w + 0.4f * u_;
            // The difficulty serves as the id, so two presets with the same difficulty would share
            // focus and animation.
            const ui::Id id = ui::Id::with_number("menu-teams-preset", static_cast<std::uint64_t>(difficulty));
            const menu::MenuInteraction in = menu::menu_interact_focus(frame_, id, rect, menu::kFocusButton, enabled_);
            menu::register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button, label, enabled_);
            const bool current = fields_.cpu_word == difficulty;
            const float e = parts::focus_ease(frame_, id, in.focused);
            const ui::Rect r = parts::scaled(rect, 1.0f + 0.06f * e);
            // Focus wins over being the current preset. A preset that is neither keeps the ink
            // colour but is faded to an alpha of 26 on the next line.
            ui::Color32 fill = in.focused ? parts::kRed : current ? parts::kBrown : parts::kInk;
            if (!in.focused && !current) fill.a = 26;
            const float opacity = enabled_ ? 1.0f : 0.5f;
            paint_round(painter_, r, r.height() / 2.0f, menu::with_opacity(fill, opacity));
            const ui::Color32 ink = in.focused ? parts::kCream : current ? parts::kGoldText : parts::kBrown;
            paint_centred(painter_, label, MenuTextStyle::display(menu::with_opacity(ink, opacity)), r.center(), u_);
            if (in.activated) {
                menu::queue_cue(frame_.cues, Cue::Step);
                // Takes effect after this button's colours were chosen, so the pressed preset
                // shows as current from the next frame, as does the number in the skill row.
                fields_.cpu_word = difficulty;
            }
        }
    }

    // Reports which button was pressed and does nothing else; carrying out the save, cancel or
    // delete is left to the caller.
    std::optional<TeamPageAction> bottom_row() {
        const ui::Rect row{{fx0_, fy1_ - 2.6f * u_}, {fx1_, fy1_}};
        const ui::Rect link{{fx0_ + 0.2f * u_, row.min.y}, {fx0_ + 8.2f * u_, row.max.y}};
        const ui::Rect save{{fx1_ - 7.0f * u_, row.min.y}, {fx1_, row.max.y}};
        const ui::Rect cancel{{save.min.x - 0.8f * u_ - 7.0f * u_, row.min.y}, {save.min.x - 0.8f * u_, row.max.y}};
        // All three widgets run before any result is looked at. Returning early on a press would
        // leave the remaining ones undrawn and unregistered for that frame.
        const bool deleted = delete_link(link);
        const bool cancelled =
            menu::menu_option_row(frame_, ui::Id::from_text("menu-teams-cancel"), cancel, "Cancel", 0, enabled_)
                .activated;
        const bool saved =
            menu::menu_option_row(frame_, ui::Id::from_text("menu-teams-save"), save, "Save", 0, enabled_).activated;
        // If several are pressed in one frame, Save wins over Cancel and Cancel over Delete.
        if (saved) return TeamPageAction::Save;
        if (cancelled) return TeamPageAction::Cancel;
        if (deleted) return TeamPageAction::Delete;
        return std::nullopt;
    }

    // The whole rectangle takes the press, while the text and its underline start at its left edge
    // and are only as wide as the measured words.
    bool delete_link(ui::Rect rect) {
        const ui::Id id = ui::Id::from_text("menu-teams-delete");
        const menu::MenuInteraction in = menu::menu_interact_focus(frame_, id, rect, menu::kFocusButton, enabled_);
        menu::register_menu_widget(frame_.ui, id, rect, ui::WidgetType::Button, "Delete team", enabled_);
        ui::Color32 ink = in.focused ? parts::kRed : parts::kDeep;
        if (!enabled_) ink.a = 115;
        const MenuTextStyle style = MenuTextStyle::display(ink);
        const ui::Vec2 s = menu::measure_menu_text(painter_.ctx(), "Delete team", style, u_);
        const float y = rect.center().y - s.y / 2.0f;
        menu::paint_menu_text(painter_, "Delete team", style, rect.min.x, y, u_);
        painter_.line_segment({rect.min.x, y + s.y + 1.0f}, {rect.min.x + s.x, y + s.y + 1.0f}, ui::Stroke{1.5f, ink});
        return in.activated;
    }

    using TeamsState = menu::TeamsPageState;

    const ModernTeamView& view_;
    MenuFrame& frame_;
    const ui::Painter& painter_;
    float u_;
    bool enabled_;
    // The working copy that all rows edit. The panel's own form stays untouched until draw()
    // stores the difference.
    TeamFields fields_;
    bool fresh_;
    // The panel's edges less a margin of 1.4 units at the sides and 1.3 at top and bottom; every
    // row is placed from these.
    float fx0_ = 0, fx1_ = 0, fy0_ = 0, fy1_ = 0;
};

}  // namespace

// A name that is already longer than the usual limit gets its own length as the limit, so it can
// be shown and shortened but not extended. Callers work this out anew each frame, so the allowance
// shrinks with the name until the usual limit applies again.
std::uint64_t name_field_limit(std::string_view text) {
    return std::max<std::uint64_t>(kNameFieldLimit, utf8_characters(text));
}

// Joins two kinds of focus under one id: the menu's, which moves between widgets, and the text
// editor's, which receives typing. The field is drawn by hand and a frameless editor is laid over
// it.
ui::Response menu_name_field(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, std::string& text,
                             std::uint64_t char_limit, float text_size, NameFieldStyle style) {
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusTextField, style.enabled);
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    bool editing = false;
    // Read before the editor runs, so this is the focus as it stood on entry. The field stays lit
    // while it is being typed in, even if the menu's focus is elsewhere.
    frame.ui.ctx().with_memory([&](ui::Memory& memory) { editing = memory.focus == id; });
    const bool lit = in.focused || editing;
    const auto outline = menu::rounded_rect_points(rect, 0.7f * u);
    menu::paint_filled_polygon(painter, outline,
                               menu::MenuFill::solid(lit ? parts::kCream : ui::Color32{255, 255, 255, 140}));
    if (lit) menu::paint_menu_outline(painter, outline, parts::kRed, 2.0f);
    // The text area is 1.35 times the text size and centred in the field: the team name at 2 units
    // gets 2.7 of the field's 3.2 units of height.
    const float area_h = 1.35f * text_size;
    const ui::Rect area{{rect.min.x + 0.6f * u, rect.center().y - area_h / 2.0f},
                        {rect.max.x - 0.6f * u, rect.center().y + area_h / 2.0f}};
    ui::UiOptions options;
    options.max_rect = area;
    ui::Ui child = frame.ui.new_child(options);
    // The style is copied before it is changed, so the colour and font apply to this field's child
    // and not to the widgets drawn after it.
    auto child_style = std::make_shared<ui::Style>(child.style());
    child_style->text_colour_override = style.color;
    // The editor sizes its row (and its clip) by the font it lays the text
    // out in: measured in the body font, a large name showed its top half.
    child_style->override_font = menu::menu_display_font(text_size);
    child.set_style(std::move(child_style));
    ui::StringBuffer buffer(text);
    ui::TextEdit edit(buffer);
    edit.id = id;
    // The label is the field's accessible name, its text the value, and
    // the placeholder of an empty field.
    edit.hint_text = std::string(label);
    edit.char_limit = char_limit;
    edit.frame = false;
    edit.interactive = style.enabled;
    edit.desired_width = area.width();
    const ui::Color32 ink = style.color;
    // Ignores the width it is offered and lays the text out without wrapping, which keeps a long
    // name on one line. The font and size must match override_font above.
    edit.layouter = [text_size, ink](ui::Ui& ui, std::string_view s, float) {
        return ui.ctx().fonts()->layout_no_wrap(std::string(s), menu::menu_display_font(text_size), ink);
    };
    ui::Response response = std::move(edit).ui(child);
    // Typing starts when the menu's focus arrives on the field, or when the field is activated
    // while it already has it. The second case lets a player resume after the editor has given up
    // its focus.
    if (style.enabled && (in.focus_arrived || (in.focused && frame.focus.activate)))
        frame.ui.ctx().with_memory([&](ui::Memory& memory) { memory.focus = response.id; });
    return response;
}

bool paint_controller_pill(MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label, bool computer,
                           bool enabled) {
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, rect, menu::kFocusButton, true);
    menu::register_menu_widget(frame.ui, id, rect, ui::WidgetType::Button, fmt::format("Controller: {}", label),
                               enabled);
    const float e = parts::focus_ease(frame, id, in.focused);
    const ui::Rect r = parts::scaled(rect, 1.0f + 0.06f * e);
    const ui::Painter& painter = frame.ui.painter();
    const float radius = r.height() / 2.0f;
    ui::Color32 fill = computer ? parts::kBrown : ui::Color32{58, 26, 8, 31};
    if (in.focused && enabled) fill = parts::kRed;
    paint_round(painter, r, radius, fill);
    // A focused pill that can't be changed gets a ring instead of the red fill. The ring's radius
    // grows by the same 2 as its rectangle, so the corners stay parallel to the pill's.
    if (in.focused && !enabled)
        menu::paint_menu_outline(painter, menu::rounded_rect_points(outset(r, 2.0f), radius + 2.0f),
                                 ui::Color32{58, 26, 8, 128}, 2.0f);
    const ui::Color32 ink = in.focused && enabled ? parts::kCream : computer ? parts::kGoldText : parts::kInk;
    paint_centred(painter, label, MenuTextStyle::display(ink), r.center(), frame.u);
    // Pressed even while disabled: a saved team's pill explains why it
    // cannot change, so it always takes the press.
    const bool pressed = in.activated;
    return pressed;
}

// Gives the bank that lies step places away, wrapping at both ends, or nothing when there are no
// choices or no step. With a single choice it returns that same bank, which the caller treats as a
// successful step.
std::optional<std::string> step_speech_bank(std::span<const std::string> choices, std::string_view bank,
                                            std::int32_t step) {
    if (choices.empty() || step == 0) return std::nullopt;
    const auto n = static_cast<std::int64_t>(choices.size());
    const auto at =
        std::ranges::find_if(choices, [&](const std::string& c) { return base::equal_ignoring_ascii_case(c, bank); });
    // A bank that isn't among the choices, such as the empty one, has no position to step from:
    // forwards enters at the first choice, backwards at the last.
    if (at == choices.end()) return step < 0 ? choices.back() : choices.front();
    const std::int64_t index = at - choices.begin();
    // Adding n makes up for the negative remainder C++ gives: with three choices, one back from
    // index 0 is (-1 + 3) % 3 = 2.
    const std::int64_t next = ((index + step) % n + n) % n;
    return choices[static_cast<std::size_t>(next)];
}

std::int32_t step_computer_skill(std::int32_t difficulty, std::int32_t step) {
    // Added in 64 bits so that a large step can't overflow before the clamp. The floor of 1 keeps
    // stepping down from turning a computer team into a human one.
    const std::int64_t next = static_cast<std::int64_t>(difficulty) + step;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 1, team_library::kMaxComputerDifficulty));
}

// Returns true only when names were drawn. Both failures show a notice, one for a missing name
// list and one with the draw's own error, so the caller needn't report anything.
bool randomise_team_names(const ModernTeamView& view, MenuFrame& frame, TeamFields& fields, std::uint8_t mode,
                          std::size_t index) {
    const std::vector<std::string>* names = view.random_names();
    if (names == nullptr) {
        menu::refuse_with_notice(frame, kNoRandomNames, kRandomNamesMissing);
        return false;
    }
    if (auto drawn = frontend_menu::draw_random_names(names, view.random_name_stream, fields, mode == 1, index);
        !drawn) {
        menu::refuse_with_notice(frame, kNoRandomNames, drawn.error());
        return false;
    }
    menu::queue_cue(frame.cues, Cue::Shuffle);
    if (mode == 0) view.play_menu_cue(static_cast<std::uint8_t>(Cue::Refuse));
    return true;
}

std::optional<TeamPageAction> team_form(const ModernTeamView& view, MenuFrame& frame, ui::Rect panel,
                                        bool controls_enabled) {
    // Without a form nothing is drawn and no action is reported.
    if (!view.panel.form) return std::nullopt;
    return TeamForm(view, frame, panel, controls_enabled).draw();
}

}  // namespace kx::client::team_editor::modern
