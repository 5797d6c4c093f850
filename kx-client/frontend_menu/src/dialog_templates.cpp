// Dialog templates: the parser, the lookup by language, the weapon check and
// the bundle's template section.
#include "kx/client/frontend_menu/dialog_templates.hpp"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"

namespace kx::client::frontend_menu {
namespace {

// Turns Win32 dialog templates into control lists, rectangles and texts, and moves the raw
// templates between the executable and the menu bundle. The writer looks up the required group and
// then the optional groups, parses each template to prove it readable, and stores its bytes
// unchanged as a record tagged with its id. The reader walks the same id lists in the same order,
// so those lists define the section's layout and must stay equal for both. Templates of the
// required group also pass the weapon check, whose field table later decides which fields a
// weapon's dialog shows.
constexpr std::string_view kTextBound = "Frontend dialog text exceeds its bound.";
constexpr std::string_view kTextUtf16 = "Frontend dialog text has invalid UTF16.";
constexpr std::string_view kSizeProfile = "Frontend dialog size is outside the supported template profile.";
constexpr std::string_view kFrontendIncomplete = "Original frontend template group is incomplete.";
constexpr std::size_t kMaxTextUnits = 128;

// A reading position inside one template.
struct Cursor {
    // Borrowed bytes of one template; offsets count from its start, which the alignment of
    // controls relies on. Each number read moves the position after it succeeded, so a failed read
    // leaves the position where it was.
    Bytes data;
    std::size_t position = 0;

    [[nodiscard]] std::expected<std::uint16_t, std::string> u16() {
        auto v = read_u16(data, position);
        if (v) position += 2;
        return v;
    }
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32() {
        auto v = read_u32(data, position);
        if (v) position += 4;
        return v;
    }
    [[nodiscard]] std::expected<std::uint8_t, std::string> u8() {
        auto v = take_bytes(data, position, 1);
        if (!v) return std::unexpected(std::move(v.error()));
        ++position;
        return (*v)[0];
    }
    // The units of a zero-terminated string whose first unit is `first`
    // (already read), decoded.
    [[nodiscard]] std::expected<std::string, std::string> string_from(std::optional<std::uint16_t> first) {
        // The caller has already consumed `first`, so the text begins one unit, two bytes, before
        // the position.
        const std::size_t start = first ? position - 2 : position;
        std::size_t units = 0;
        std::uint16_t unit = 0;
        if (first) {
            unit = *first;
        } else {
            auto v = u16();
            if (!v) return std::unexpected(std::move(v.error()));
            unit = *v;
        }
        while (unit != 0) {
            // Counts units before the terminator: 128 are accepted and the 129th fails. The
            // terminator is consumed but not part of the decoded span, and an empty string gives
            // zero units.
            if (++units > kMaxTextUnits) return fail(kTextBound);
            auto v = u16();
            if (!v) return std::unexpected(std::move(v.error()));
            unit = *v;
        }
        auto text = decode_utf16le(data.subspan(start, units * 2));
        if (!text) return fail(kTextUtf16);
        return std::move(*text);
    }
    [[nodiscard]] std::expected<std::string, std::string> string() { return string_from(std::nullopt); }

    // A text field: none for "no class / empty", a number, or a string.
    struct Field {
        std::variant<std::monostate, std::uint16_t, std::string> value;
    };
    [[nodiscard]] std::expected<Field, std::string> field() {
        auto first = u16();
        if (!first) return std::unexpected(std::move(first.error()));
        if (*first == 0) return Field{};
        // 0xFFFF marks an ordinal: the next unit is the number itself, not text. Any other nonzero
        // unit is already the first character, so it is handed on to string_from.
        if (*first == 0xFFFF) {
            auto number = u16();
            if (!number) return std::unexpected(std::move(number.error()));
            return Field{*number};
        }
        auto text = string_from(*first);
        if (!text) return std::unexpected(std::move(text.error()));
        return Field{std::move(*text)};
    }
    [[nodiscard]] std::expected<DialogRect, std::string> rect() {
        DialogRect r;
        // The four reads run left to right, and a failed one is copied into those after it, so
        // testing `h` alone reports the first error.
        auto x = u16(), y = x ? u16() : x, w = y ? u16() : y, h = w ? u16() : w;
        if (!h) return std::unexpected(std::move(h.error()));
        r.x = static_cast<std::int16_t>(*x);
        r.y = static_cast<std::int16_t>(*y);
        r.width = *w;
        r.height = *h;
        // Positions are signed but sizes are not, so a size stored as -1 arrives as 65,535 and is
        // refused here.
        if (r.width > 8'192 || r.height > 8'192) return fail(kSizeProfile);
        return r;
    }
};

[[nodiscard]] std::expected<void, std::string> read_control(Cursor& in, bool extended, DialogTemplate& out) {
    // Each control starts on a four-byte boundary counted from the template's start: position 30
    // becomes 32, and 32 stays. Aligning before the control, not after it, means the last one
    // needs no padding.
    in.position = (in.position + 3) & ~std::size_t{3};
    DialogControl control;
    // The two formats store the same values differently: the extended one puts a help id first and
    // the extended style before the style, the classic one has the style first. Swapping the reads
    // would still succeed but exchange the two values. The control id is also wider in the
    // extended format, 32 bits against 16.
    if (extended) {
        KX_FRONTEND_TAKE(help, in.u32());
        KX_FRONTEND_TAKE(ex_style, in.u32());
        KX_FRONTEND_TAKE(style, in.u32());
        control.ex_style = *ex_style;
        control.style = *style;
    } else {
        KX_FRONTEND_TAKE(style, in.u32());
        KX_FRONTEND_TAKE(ex_style, in.u32());
        control.style = *style;
        control.ex_style = *ex_style;
    }
    KX_FRONTEND_TAKE(rect, in.rect());
    control.rect = *rect;
    if (extended) {
        KX_FRONTEND_TAKE(id, in.u32());
        control.id = *id;
    } else {
        KX_FRONTEND_TAKE(id, in.u16());
        control.id = *id;
    }
    KX_FRONTEND_TAKE(class_field, in.field());
    // An empty class field matches neither line and leaves the control without a class, which
    // is_button answers with false.
    if (auto* number = std::get_if<std::uint16_t>(&class_field->value)) control.control_class = OrdinalClass{*number};
    if (auto* name = std::get_if<std::string>(&class_field->value)) control.control_class = NamedClass{*name};
    KX_FRONTEND_TAKE(text_field, in.field());
    KX_FRONTEND_TAKE(creation, in.u16());
    // A nonzero count would mean extra bytes before the next control; they are not skipped here,
    // so accepting it would misplace every later read.
    if (*creation != 0) return fail("Unsupported frontend dialog creation data.");
    if (control.has_id()) {
        // The maps are keyed by id, so a second control with the same id would be lost from them;
        // it is refused instead.
        if (!out.control_rects.emplace(control.id, control.rect).second)
            return fail("Frontend dialog contains a duplicate control ID.");
        // An empty text field is recorded as an empty string, while a numeric one, a resource
        // ordinal, gets no entry. A missing key therefore does not mean a missing control.
        if (std::holds_alternative<std::monostate>(text_field->value))
            out.control_texts.emplace(control.id, std::string());
        else if (auto* text = std::get_if<std::string>(&text_field->value))
            out.control_texts.emplace(control.id, *text);
    }
    out.controls.push_back(control);
    if (control.is_button() && control.has_id()) {
        // The low four bits of a button's style are its type: 3 is the automatic check box with
        // two states, 6 the automatic one with three.
        if ((control.style & 0xF) == 3) out.check_states[control.id] = 2;
        if ((control.style & 0xF) == 6) out.check_states[control.id] = 3;
    }
    return {};
}

struct TemplateGroup {
    // In record order. The first id also announces the group to the reader, so it must differ from
    // the first id of every other group.
    std::vector<std::uint16_t> ids;
    std::string_view incomplete;  // the writer's
    std::string_view bound;       // the writer's
    std::string_view unordered;   // the reader's
};

// Dialog 200 followed by 4900 to 4937, 39 ids in all. The position in this list is what
// read_dialog_templates_after counts with `read_before`.
std::vector<std::uint16_t> frontend_group_ids() {
    std::vector<std::uint16_t> ids{200};
    for (std::uint16_t id = 4'900; id <= 4'937; ++id) ids.push_back(id);
    return ids;
}

// Groups that are stored whole or not at all. Their order here is their order in the section, and
// no id occurs twice across the groups or the required list; moving a group or an id makes stored
// bundles unreadable.
const std::array<TemplateGroup, 4>& optional_groups() {
    static const std::array<TemplateGroup, 4> groups{{
        {{2'141, 2'142, 2'144, 2'145},
         "Original mission template group is incomplete.",
         "Mission templates exceed their import bound.",
         "Mission templates are incomplete, duplicate or unordered."},
        {{102, 154, 155, 194, 195, 198, 203, 205, 206, 207, 208,  209,
          221, 222, 243, 245, 246, 295, 297, 302, 327, 402, 4'938},
         "Original frontend layout template group is incomplete.",
         "Frontend layout templates exceed their import bound.",
         "Frontend layout templates are incomplete, duplicate or unordered."},
        {{139, 140, 143, 145, 288},
         "Original terrain template group is incomplete.",
         "Terrain templates exceed their import bound.",
         "Terrain templates are incomplete, duplicate or unordered."},
        {{149, 131, 152},
         "Original setup/team template group is incomplete.",
         "Setup/team templates exceed their import bound.",
         "Setup/team templates are incomplete, duplicate or unordered."},
    }};
    return groups;
}

[[nodiscard]] pe::Found lookup_dialog(const pe::PeImage& image, std::uint16_t id) {
    return pe::read_typed_resource(image, pe::kTypeDialog, id, pe::kEnglishUk, pe::kDialogPrecedes);
}

// One record of the section, read as the group's next expected id.
[[nodiscard]] std::expected<std::pair<std::uint16_t, Bytes>, std::string> read_template_record(Bytes body,
                                                                                               std::size_t& position) {
    // The id is handed back, not checked: callers compare it before they call, without moving the
    // position. The position moves once the whole record is known to lie inside the body, and the
    // bytes returned still point into it.
    KX_FRONTEND_TAKE(id, read_u16(body, position));
    KX_FRONTEND_TAKE(length, read_u32(body, position + 2));
    KX_FRONTEND_TAKE(bytes, take_bytes(body, position + 6, *length));
    position += 6 + bytes->size();
    return std::pair{*id, *bytes};
}

}  // namespace

// The two rows marked false, 5015 and 5070, stand after the 32 numeric ones, so the table is not
// in id order; frontend_dialog_controls sorts its result for that reason.
const std::array<WeaponControlDescriptor, 34> kWeaponControls{{
    {true, 5000, 5001, 0, 10},   {true, 5005, 5006, 0, 9},    {true, 5010, 5011, 0, 10},   {true, 5025, 5026, 1, 5},
    {true, 5030, 5031, 1, 50},   {true, 5035, 5036, 0, 100},  {true, 5040, 5041, 5, 100},  {true, 5045, 5046, 10, 200},
    {true, 5050, 5051, 0, 100},  {true, 5055, 5056, 0, 2000}, {true, 5060, 5061, 0, 8000}, {true, 5065, 5066, 0, 100},
    {true, 5075, 5076, 1, 10},   {true, 5080, 5081, 10, 200}, {true, 5085, 5086, 0, 90},   {true, 5090, 5091, 5, 100},
    {true, 5095, 5096, 0, 20},   {true, 5100, 5101, 5, 100},  {true, 5105, 5106, 10, 200}, {true, 5110, 5111, 10, 200},
    {true, 5115, 5116, 5, 200},  {true, 5120, 5121, 0, 90},   {true, 5125, 5126, 0, 100},  {true, 5130, 5131, 50, 200},
    {true, 5135, 5136, 5, 100},  {true, 5140, 5141, 5, 200},  {true, 5145, 5146, 0, 90},   {true, 5150, 5151, 0, 2500},
    {true, 5155, 5156, 0, 5000}, {true, 5160, 5161, 1, 8},    {true, 5165, 5166, 5, 100},  {true, 5170, 5171, 0, 90},
    {false, 5015, 5016, 0, 0},   {false, 5070, 5071, 0, 0},
}};

bool DialogControl::is_button() const {
    if (!control_class) return false;
    // 0x0080 is the predefined ordinal of the Win32 button class. A template may spell the class
    // out instead, in any case, so "BUTTON" and "Button" count as well.
    if (auto* ordinal = std::get_if<OrdinalClass>(&*control_class)) return ordinal->number == 0x0080;
    const std::string& name = std::get<NamedClass>(*control_class).name;
    return name.size() == 6 && base::ascii_lower(name) == "button";
}

// The mask keeps the visible bit, the disabled bit and the button type, and the value asks for a
// visible, enabled default push button. Style 0x50010001 masks to 0x10000001 and matches;
// 0x58010001 masks to 0x18000001, is disabled and does not. The first match in template order
// wins.
std::optional<std::uint32_t> DialogTemplate::default_button() const {
    for (const DialogControl& c : controls)
        if (c.is_button() && (c.style & 0x1800000F) == 0x10000001) return c.id;
    return std::nullopt;
}

// Id 2 is the standard Win32 cancel id. The button must be visible and enabled, but its type is
// not looked at, unlike in default_button.
std::optional<std::uint32_t> DialogTemplate::cancel_button() const {
    for (const DialogControl& c : controls)
        if (c.id == 2 && c.is_button() && (c.style & 0x10000000) && !(c.style & 0x08000000)) return 2;
    return std::nullopt;
}

// Reads the header, the optional font and then the controls in stored order. Nothing carries an
// offset, so each field must be consumed even when its value is dropped; skipping one would shift
// all that follows.
[[nodiscard]] std::expected<DialogTemplate, std::string> parse_dialog_template(Bytes bytes) {
    if (bytes.size() > kMaxTemplateBytes) return fail("Frontend dialog exceeds its import bound.");
    if (bytes.size() < 4) return fail(kTruncatedText);
    Cursor in{bytes};
    // An extended template has version 1 in its first two bytes and 0xFFFF in the next two; in a
    // classic one these four bytes are the style. The length check above is what allows these
    // reads to be dereferenced untested.
    const bool extended = *read_u16(bytes, 2) == 0xFFFF;
    std::uint32_t style = 0;
    if (extended) {
        if (*read_u16(bytes, 0) != 1) return fail("Unsupported extended frontend dialog.");
        in.position = 4;
        KX_FRONTEND_TAKE(help, in.u32());
        KX_FRONTEND_TAKE(ex_style, in.u32());
        KX_FRONTEND_TAKE(s, in.u32());
        style = *s;
    } else {
        if (bytes.size() < 8) return fail(kTruncatedText);
        KX_FRONTEND_TAKE(s, in.u32());
        KX_FRONTEND_TAKE(ex_style, in.u32());
        style = *s;
    }
    KX_FRONTEND_TAKE(count, in.u16());
    if (*count > kMaxTemplateControls) return fail("Frontend dialog has too many controls.");
    DialogTemplate out;
    KX_FRONTEND_TAKE(rect, in.rect());
    out.rect = *rect;
    // Menu and window class are read to move past them; their values are not kept.
    KX_FRONTEND_TAKE(menu, in.field());
    KX_FRONTEND_TAKE(window_class, in.field());
    KX_FRONTEND_TAKE(title, in.string());
    out.title = std::move(*title);
    // Bit 0x40 says that font data follows the title. Without it the controls begin directly, and
    // `font` stays unset. Weight, italic and character set exist in the extended format alone.
    if (style & 0x40) {
        DialogFont font;
        KX_FRONTEND_TAKE(points, in.u16());
        if (*points == 0 || *points > 72) return fail("Unsupported frontend template font size.");
        font.size_in_points = *points;
        if (extended) {
            KX_FRONTEND_TAKE(weight, in.u16());
            KX_FRONTEND_TAKE(italic, in.u8());
            KX_FRONTEND_TAKE(charset, in.u8());
            if (*weight > 1'000 || *italic > 1) return fail("Unsupported frontend template font attributes.");
            font.weight = *weight;
            font.italic = *italic;
            font.charset = *charset;
        }
        KX_FRONTEND_TAKE(face, in.string());
        if (face->empty()) return fail("Frontend template font has no family.");
        font.face = std::move(*face);
        out.font = std::move(font);
    }
    for (std::uint16_t k = 0; k < *count; ++k)
        if (auto ok = read_control(in, extended, out); !ok) return std::unexpected(std::move(ok.error()));
    // Zero bytes may pad a template to a multiple of four: 46 bytes of content may be stored as
    // 48. Exactly two zero bytes are accepted as such a rest, and the minimum keeps the
    // subtraction from wrapping.
    const std::size_t rest = bytes.size() - std::min(in.position, bytes.size());
    if (in.position > bytes.size() || !(rest == 0 || (rest == 2 && *read_u16(bytes, in.position) == 0)))
        return fail("Unexpected trailing frontend dialog data.");
    return out;
}

// Collects every dialog of the image and searches that list, so an error in the walk over other
// dialogs fails this lookup too, unlike the direct path of lookup_dialog. The bytes returned
// belong to the image's file.
pe::Found LanguageResources::dialog(std::uint16_t name, std::uint16_t language) const {
    auto leaves = pe::collect_language_resources(image, pe::ResourceKey::id(pe::kTypeDialog));
    if (!leaves) return std::unexpected(std::move(leaves.error()));
    // Tells a dialog that does not exist, which gives an empty result, from one that lacks the
    // wanted language, which is an error.
    bool named = false;
    for (const pe::LanguageResource& leaf : *leaves) {
        if (leaf.name != name) continue;
        if (leaf.language == language) return std::optional<Bytes>(leaf.data);
        named = true;
    }
    if (named) return std::unexpected(fmt::format("Missing frontend resource {} language {}.", name, language));
    return std::optional<Bytes>();
}

[[nodiscard]] std::expected<void, std::string> check_weapon_template(
    std::uint32_t dialog, const std::map<std::uint32_t, DialogRect>& control_rects) {
    // Dialog 200 belongs to the required group but is exempt from the weapon layout, and so is a
    // template without any recorded control rectangles.
    if (dialog == 200 || control_rects.empty()) return {};
    const auto find = [&](std::uint32_t id) -> const DialogRect* {
        auto it = control_rects.find(id);
        return it == control_rects.end() ? nullptr : &it->second;
    };
    for (const WeaponControlDescriptor& field : kWeaponControls) {
        const DialogRect* label = find(field.label);
        const DialogRect* input = find(field.input);
        const DialogRect* readout = field.numeric ? find(field.readout()) : nullptr;
        // The label decides whether a weapon has the field. Without it the field is simply absent,
        // but then no input or readout may remain, since frontend_dialog_controls also goes by the
        // label alone.
        if (!label) {
            if (input || readout) return fail("Original weapon template contains an input without its field label.");
            continue;
        }
        if (!input) return fail("Original weapon template is missing a field input.");
        const bool same_row = label->y == input->y;
        const auto positive = [](std::uint16_t v) { return static_cast<std::int16_t>(v) >= 1; };
        // Numeric fields need their input on another row than the label, the two others on the
        // same row. With a label at y 20 and an input at y 30, `same_row` is false: a numeric
        // field passes and a non-numeric one is refused.
        if (same_row == field.numeric || !positive(label->width) || !positive(label->height) ||
            !positive(input->width) || !positive(input->height))
            return fail("Original weapon template has an unsupported control arrangement.");
        if (!field.numeric) continue;
        if (!readout) return fail("Original weapon template is missing a field readout.");
        if (!positive(readout->width) || !positive(readout->height))
            return fail("Original weapon template has an unsupported readout size.");
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> write_dialog_templates(const pe::PeImage& image,
                                                                      std::vector<std::uint8_t>& bundle) {
    const std::vector<std::uint16_t> frontend = frontend_group_ids();
    // Dialog 200 stands for the whole feature: if it is missing, no section is written. The loop
    // below looks it up again as the first id of the required group.
    KX_FRONTEND_TAKE(first, lookup_dialog(image, 200));
    if (!*first) {
        // Without dialog 200 no other template may exist.
        std::vector<std::uint16_t> others(frontend.begin() + 1, frontend.end());
        for (const TemplateGroup& group : optional_groups())
            others.insert(others.end(), group.ids.begin(), group.ids.end());
        for (std::uint16_t id : others) {
            KX_FRONTEND_TAKE(found, lookup_dialog(image, id));
            if (*found) return fail(kFrontendIncomplete);
        }
        return {};
    }
    std::vector<std::uint8_t> body;
    for (std::uint16_t id : frontend) {
        KX_FRONTEND_TAKE(found, lookup_dialog(image, id));
        if (!*found) return fail(kFrontendIncomplete);
        // Parsed for the checks alone; the bytes stored are the original ones. The reader parses
        // them again with the same function, so what passes here also passes there.
        KX_FRONTEND_TAKE(parsed, parse_dialog_template(**found));
        if (auto ok = check_weapon_template(id, parsed->control_rects); !ok) return ok;
        if (body.size() + 6 + (*found)->size() > kTemplateSectionBound)
            return fail("Frontend template group exceeds its import bound.");
        append_record(body, id, **found);
    }
    for (const TemplateGroup& group : optional_groups()) {
        // The whole group is looked up before anything is appended, because a gap can be told from
        // an absent group only once all its ids are known.
        std::vector<std::optional<Bytes>> found;
        for (std::uint16_t id : group.ids) {
            KX_FRONTEND_TAKE(one, lookup_dialog(image, id));
            found.push_back(*one);
        }
        if (std::ranges::none_of(found, [](const auto& f) { return f.has_value(); })) continue;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (!found[k]) return fail(group.incomplete);
            KX_FRONTEND_TAKE(parsed, parse_dialog_template(*found[k]));
            if (body.size() + 6 + found[k]->size() > kTemplateSectionBound) return fail(group.bound);
            append_record(body, group.ids[k], *found[k]);
        }
    }
    // The body is built apart and appended last, so a refusal in this function leaves the bundle
    // as it was.
    if (bundle.size() + 6 + body.size() > kBundleBound)
        return fail("Original frontend resources exceed the bounded import.");
    append_record(bundle, kDialogTemplatesTag, body);
    return {};
}

[[nodiscard]] std::expected<DialogMap, std::string> read_dialog_templates(Bytes body) {
    return read_dialog_templates_after(body, 0);
}

// Resumes a section whose first `read_before` required templates were decoded earlier; `body`
// starts after them and the map holds just the rest. With 3, the ids 200, 4900 and 4901 are
// skipped and the first record must be 4902.
[[nodiscard]] std::expected<DialogMap, std::string> read_dialog_templates_after(Bytes body, std::size_t read_before) {
    if (body.size() > kTemplateSectionBound) return fail("Frontend template group exceeds its bound.");
    if (body.size() < 2) return fail(kTruncatedText);
    DialogMap map;
    std::size_t position = 0;
    const std::vector<std::uint16_t> required = frontend_group_ids();
    // Taking a subspan past the end of the list would be undefined, so the count is checked first.
    KX_CHECK(read_before <= required.size(), "a template group is resumed within its required templates");
    for (std::uint16_t expected : std::span(required).subspan(read_before)) {
        KX_FRONTEND_TAKE(id, read_u16(body, position));
        if (*id != expected) return fail("Frontend templates are incomplete, duplicate or unordered.");
        KX_FRONTEND_TAKE(record, read_template_record(body, position));
        KX_FRONTEND_TAKE(parsed, parse_dialog_template(record->second));
        if (auto ok = check_weapon_template(expected, parsed->control_rects); !ok) return std::unexpected(ok.error());
        map.emplace(expected, std::move(*parsed));
    }
    for (const TemplateGroup& group : optional_groups()) {
        if (position >= body.size()) break;
        KX_FRONTEND_TAKE(next, read_u16(body, position));
        // Each group gets one chance, in list order, and a group that does not start here is taken
        // as absent. If terrain records came before mission records, the mission ones would stay
        // unread and fail the trailing check below.
        if (*next != group.ids.front()) continue;
        for (std::uint16_t expected : group.ids) {
            auto id = read_u16(body, position);
            if (!id || *id != expected) return fail(group.unordered);
            KX_FRONTEND_TAKE(record, read_template_record(body, position));
            KX_FRONTEND_TAKE(parsed, parse_dialog_template(record->second));
            map.emplace(expected, std::move(*parsed));
        }
    }
    if (position != body.size()) return fail("Unexpected trailing frontend template group.");
    return map;
}

// Weapon 5 uses dialog 4905, for example. If the bundle has no dialogs, or none with that id, all
// 34 fields are kept; otherwise those whose label the dialog contains.
std::vector<WeaponControlDescriptor> frontend_dialog_controls(const MenuAssets& assets, std::uint8_t weapon) {
    std::vector<WeaponControlDescriptor> kept;
    const DialogTemplate* dialog = nullptr;
    if (assets.dialogs)
        if (auto it = assets.dialogs->find(4'900u + weapon); it != assets.dialogs->end()) dialog = &it->second;
    for (const WeaponControlDescriptor& field : kWeaponControls)
        if (!dialog || dialog->control_rects.contains(field.label)) kept.push_back(field);
    std::ranges::sort(kept, {}, &WeaponControlDescriptor::label);
    return kept;
}

}  // namespace kx::client::frontend_menu
