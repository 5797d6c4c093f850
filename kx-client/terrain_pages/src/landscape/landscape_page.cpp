// The Preview tab draws its controls in the landscape dialog's order and
// compares the drafts before and after them: any change goes into the
// current document in the same frame, so the document's settings follow
// the page. The Object code field's text lives in the panel between frames
// and is rewritten only when the draft's object code changes from outside.
#include "kx/client/terrain_pages/landscape/landscape_page.hpp"

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"
#include "kx/client/terrain_pages/landscape/landscape_viewport.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_resources.hpp"
#include "kx/client/terrain_work/theme_choice_row.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::terrain_pages {

namespace {

using frontend::dialog_control_rect;
using frontend::DialogUnits;

// Eight hexadecimal digits fill exactly 32 bits. The text field uses this as its typing limit and
// parse_object_code_hex as its length limit.
constexpr std::size_t kObjectCodeDigits = 8;
// The trackbar works in steps of this size, so with kAmountSteps it offers the amounts 0, 25, 50,
// 75 and 100.
constexpr std::uint8_t kAmountStep = 25;
constexpr std::uint8_t kAmountSteps = 4;
// Height of the closed theme field. theme_field keeps the top of the control's rectangle and
// replaces its bottom with this.
constexpr float kThemeFaceHeight = 23.0f;

// Ties a dialog control's number to a placement in dialog units. rect_of hands both to
// dialog_control_rect, and the same number is used when the control is registered with the layout.
struct PageControl {
    std::uint32_t id;
    DialogUnits fallback;
};
constexpr PageControl kLandscapeBox{1060, {5, 5, 197, 80}};
constexpr PageControl kPreviewBox{1064, {208, 5, 192, 80}};
constexpr PageControl kObjectCodeLabel{1059, {10, 14, 57, 8}};
constexpr PageControl kObjectCodeField{1048, {10, 23, 86, 12}};
constexpr PageControl kThemeLabel{1028, {105, 14, 91, 8}};
constexpr PageControl kThemeField{1019, {105, 23, 91, 74}};
constexpr PageControl kAmountLabel{1061, {13, 46, 54, 8}};
constexpr PageControl kAmountField{1058, {75, 44, 76, 19}};
constexpr PageControl kNoneLabel{1062, {53, 37, 58, 8}};
constexpr PageControl kMaxLabel{1063, {114, 37, 63, 8}};
// Shares its number with the default button test in object_code_field, which decides whether Enter
// in the code field starts a generation.
constexpr PageControl kGenerate{kGenerateControl, {11, 66, 85, 14}};
constexpr PageControl kPreviewWell{1043, {213, 14, 182, 66}};
constexpr PageControl kLandscapeArea{1042, {5, 90, 395, 120}};

ui::Rect rect_of(const frontend::Layout& layout, const PageControl& c) {
    return dialog_control_rect(layout, c.id, c.fallback);
}

// An empty string counts as no help, so callers receive either real text or nothing.
std::optional<std::string> help_of(const frontend::MenuPanel& menu, std::uint16_t id) {
    std::optional<std::string> text = menu.frontend_string(id);
    if (text && text->empty()) return std::nullopt;
    return text;
}

void label(ui::Ui& ui, const frontend::MenuPanel& menu, const frontend::Layout& layout, const PageControl& c,
           std::uint16_t string, std::string_view fallback) {
    (void)frontend::frontend_ui::default_font_label_owned(ui, rect_of(layout, c),
                                                          frontend_string_or(menu, string, fallback));
}

// A control's own classic-styled region over its rectangle.
ui::Ui control_region(ui::Ui& ui, ui::Id id, ui::Rect rect, bool enabled) {
    ui::Ui child = ui::child_region(ui, id, rect, {.disabled = !enabled});
    frontend::frontend_ui::apply_classic_style(child);
    return child;
}

// The field's text and whether Enter counted as a press of Generate.
struct CodeField {
    // Speaks of the text on screen, not of the draft: while it is false, the draft still holds the
    // last code that could be read.
    bool valid = false;
    bool enter = false;
};

// Edits the code as text and copies it into the draft whenever it parses. The result tells
// landscape_page whether a generation may use the text and whether Enter asked for one.
CodeField object_code_field(desktop::TerrainPanel& t, const frontend::MenuPanel& menu, ui::Ui& ui,
                            const frontend::Layout& layout, bool enabled) {
    // Rewrites the text only when the draft's code is not the one last taken from this field. A
    // draft of 255 appears as 000000FF; typing 1F then sets both the draft and object_code_shown
    // to 31, so the next frame leaves the short text alone instead of padding it under the cursor.
    if (!t.object_code_shown || *t.object_code_shown != t.draft.object_code) {
        t.object_code_text = fmt::format("{:08X}", t.draft.object_code);
        t.object_code_shown = t.draft.object_code;
    }
    std::string text = t.object_code_text.value_or(std::string());
    const ui::Rect rect = rect_of(layout, kObjectCodeField);
    ui::Ui field =
        control_region(ui, ui::Id::with_number("dialog-template-control", kObjectCodeField.id), rect, enabled);
    // Copied before the editor runs, because the edit goes through the buffer into text and the
    // widget info needs both the old and the new wording.
    const std::string before = text;
    ui::StringBuffer buffer(text);
    ui::TextEdit edit = ui::TextEdit::singleline(buffer);
    edit.id = ui::Id::with(field.id(), std::string_view("object-code"));
    edit.char_limit = kObjectCodeDigits;
    edit.desired_width = rect.width();
    const ui::Response r = std::move(edit).ui(field);
    field.ctx().register_widget(
        r.id, r.rect, ui::WidgetInfo::text_edit(frontend_string_or(menu, 730, "Object code"), enabled, before, text));
    frontend::register_original_control(field, r, help_of(menu, 625));
    frontend::paint_original_focus_frame(field, r, ui::Color32::kBlack, true);
    layout.register_control(kObjectCodeField.id, r);
    // Stored even when it does not parse, so an empty or half-typed field survives to the next
    // frame.
    t.object_code_text = text;

    CodeField out;
    // These three values must move together. The draft carries the number, object_code_decimal is
    // what push_settings passes to the code parser, and object_code_shown stops the rewrite above.
    // Typing FF stores 255, "255" and 255.
    if (const auto v = parse_object_code_hex(text)) {
        t.draft.object_code = *v;
        t.object_code_decimal = std::to_string(*v);
        t.object_code_shown = *v;
        out.valid = true;
    }
    const auto& dialog = layout.dialog();
    // With a dialog template, Enter belongs to its default button, so it counts here only if that
    // button is Generate. Without a template it always may.
    const bool enter_generates = !dialog || dialog->default_button() == kGenerateControl;
    if (enabled && field.enabled() && r.has_focus() && enter_generates) {
        std::uint32_t presses = 0;
        field.ctx().with_input([&](ui::InputState& input) {
            // The key is consumed, not just read, so that code running later in the frame does not
            // act on the same press.
            presses = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter);
        });
        out.enter = presses > 0;
    }
    return out;
}

// Offers the theme choices as a dropdown and carries a pick out of the row callback in a local, so
// the draft does not change while the rows are being drawn.
void theme_field(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                 const frontend::Layout& layout, bool enabled) {
    desktop::TerrainPanel& t = jobs.terrain;
    ui::Rect rect = rect_of(layout, kThemeField);
    rect.max.y = rect.min.y + kThemeFaceHeight;
    ui::Ui field = control_region(ui, ui::Id::from_text("original-landscape-theme"), rect, enabled);
    const std::vector<std::string> themes =
        desktop::terrain_theme_choices(jobs.data_directory, false, t.show_hidden_themes);
    // Gives the reference below something to bind to when the menu has no bundle. Being static, it
    // outlives the frame and is built once.
    static const desktop::WaterColourMap kNoColours;
    const desktop::WaterColourMap& colours = menu.bundle ? menu.bundle->terrain_colours : kNoColours;
    std::optional<std::string> picked;
    const ui::DropdownResponse dropdown = ui::choice_dropdown(
        field, ui::Id::from_text("original-terrain-theme"),
        ui::WidgetText(desktop::theme_row_label(desktop::last_path_component(t.draft.theme))),
        [&](ui::Ui& rows) {
            // Rows compare and store the complete theme string, while the closed field shows a
            // label made from its last path component alone.
            for (const std::string& theme : themes)
                if (desktop::theme_choice_row(rows, theme == t.draft.theme, theme, colours).clicked) picked = theme;
        },
        rect.width());
    const ui::Response& r = dropdown.field;
    // The accessible value is the full theme string, so it can be longer than the label painted on
    // the field.
    field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = "Terrain theme";
        node.value = t.draft.theme;
    });
    frontend::register_original_control(field, r, help_of(menu, 604));
    frontend::paint_original_focus_frame(field, r, ui::Color32::kBlack, true);
    layout.register_control(kThemeField.id, r);
    // Applied last, so the face, the marked row and the accessible value all describe the theme
    // the frame began with. landscape_page sees the change when it compares the drafts.
    if (picked) t.draft.theme = std::move(*picked);
}

// Shows the amount as a trackbar position and turns a moved position back into an amount.
void amount_field(desktop::TerrainPanel& t, const frontend::MenuPanel& menu, ui::Ui& ui, const frontend::Layout& layout,
                  bool enabled) {
    const ui::Rect rect = rect_of(layout, kAmountField);
    ui::Ui field = control_region(ui, ui::Id::with_number("dialog-template-control", kAmountField.id), rect, enabled);
    // Integer division rounds down, so an amount of 60 stands at position 2, the place of 50.
    std::uint8_t step = static_cast<std::uint8_t>(t.draft.object_amount / kAmountStep);
    const std::uint8_t shown = step;
    frontend::TrackbarSpec spec{.caption = "", .value = step, .minimum = 0, .maximum = kAmountSteps, .clamp = true};
    const ui::Response r = frontend::original_number_control(field, spec);
    field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.label = "Object amount"; });
    frontend::register_original_control(field, r, help_of(menu, 623));
    frontend::paint_original_focus_frame(field, r, ui::Color32::kBlack, true);
    layout.register_control(kAmountField.id, r);
    // Writes back only after a move. Without this test, merely drawing the page would turn an
    // amount of 60 into 50 and count as an edit. Moving to position 3 stores 75.
    if (step != shown) t.draft.object_amount = static_cast<std::uint8_t>(step * kAmountStep);
}

// Step 5: a changed draft goes into the current document, unless the setup
// supplied the typed code under a text profile.
void push_settings(desktop::TerrainPanel& t) {
    // The match is against the text as typed, so once it differs from the supplied code, changed
    // drafts reach the document again.
    if (t.code_profile != terrain_editor::TerrainCodeProfile::Decimal && t.supplied_code &&
        *t.supplied_code == t.landscape_code_text)
        return;
    // Parsed before the test for a current document, so a refusal reaches the notice even when no
    // document is open. The document's provenance goes along when there is one.
    auto settings =
        terrain_editor::parse_terrain_code_input(t.draft, t.landscape_code_text, t.code_profile, t.object_code_decimal,
                                                 t.editor.current ? t.editor.current->provenance : std::nullopt);
    if (!settings) {
        t.notice = std::move(settings.error());
        return;
    }
    if (!t.editor.current) return;
    // A refused edit leaves its reason in the notice; the draft is not rolled back here.
    if (auto edited = t.editor.edit_settings_with_code(*settings, t.code_profile, t.landscape_code_text); !edited)
        t.notice = std::move(edited.error());
}

}  // namespace

// Accepts one to eight hexadecimal digits in either case and nothing else: an empty text, a sign,
// a space or a 0x prefix yields no value. One bad character refuses the whole text, so a partial
// number is never returned.
std::optional<std::uint32_t> parse_object_code_hex(std::string_view text) {
    // The length limit is what keeps the shift below from pushing digits out of the top of the 32
    // bits.
    if (text.empty() || text.size() > kObjectCodeDigits) return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 16 | 15 = 31.
        v = v << 4 | digit;
    }
    return v;
}

// Runs in a fixed order: fields, then the settings, then the Generate button, then the pictures.
// Each stage relies on the panel state left by the one before it.
void landscape_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                    const frontend::Layout& layout) {
    desktop::TerrainPanel& t = jobs.terrain;
    // A full copy, since the fields below change the draft in place and the comparison needs the
    // old values.
    const terrain_editor::TerrainSettings before = t.draft;
    // While the source worker is busy the controls are still drawn and registered, but they take
    // no input.
    const bool enabled = ui.enabled() && jobs.source_worker.idle();
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    // The boxes stand on the window's page face, which has their colour: left
    // unfilled they keep the window's controls drawn before them in sight.
    paint_classic_text_box(ui, rect_of(layout, kLandscapeBox), frontend_string_or(menu, 733, "Landscape"), font, false);
    paint_classic_text_box(ui, rect_of(layout, kPreviewBox), frontend_string_or(menu, 734, "Preview"), font, false);
    label(ui, menu, layout, kObjectCodeLabel, 730, "Object code");
    const CodeField code = object_code_field(t, menu, ui, layout, enabled);
    label(ui, menu, layout, kThemeLabel, 727, "Theme");
    theme_field(jobs, menu, ui, layout, enabled);
    label(ui, menu, layout, kAmountLabel, 735, "Object amount");
    amount_field(t, menu, ui, layout, enabled);
    label(ui, menu, layout, kNoneLabel, 736, "None");
    label(ui, menu, layout, kMaxLabel, 737, "Max");
    // Placed after all the fields, so that everything changed in one frame goes in as one edit,
    // and before the Generate button, so that a generation started in this frame finds the
    // document already updated.
    if (!(t.draft == before)) push_settings(t);

    const ui::Response generate =
        frontend::original_push_button(ui, rect_of(layout, kGenerate), "original-generate-landscape",
                                       frontend_string_or(menu, 731, "Generate landscape"), enabled, false);
    frontend::register_original_control(ui, generate, help_of(menu, 622));
    layout.register_control(kGenerate.id, generate);
    if (generate.clicked || code.enter) {
        // The draft keeps the last readable code while the field holds bad text. Without this test
        // Generate would run with a code other than the one on screen; instead the refusal goes
        // into the notice and no job starts.
        if (code.valid)
            desktop::start_terrain_generation(jobs, 0, 0);
        else
            t.notice = std::string(kObjectCodeRefusal);
    }

    // The same rectangle serves twice: the preview paints the picture here, and landscape_viewport
    // takes it as the overview to lay its outline and pointer handling over.
    const ui::Rect well = rect_of(layout, kPreviewWell);
    terrain_appearance_preview(t, ui, well);
    // The lower area shows the landscape at one pixel a point; with nothing
    // to show it holds the preview's hint.
    const ui::Rect area = rect_of(layout, kLandscapeArea);
    ui::Ui lower = ui::child_region(ui, ui::Id::with(ui.id(), std::string_view("original-landscape-area")), area);
    // landscape_viewport draws nothing when there is no texture, so the choice has to be made here
    // for the hint to appear.
    if (choose_terrain_appearance(t, ui.ctx()).texture)
        landscape_viewport(jobs, lower, area, well, layout);
    else
        terrain_appearance_preview(t, lower, area);
}

}  // namespace kx::client::terrain_pages
