// The original frontend's dialog templates (the classic and the extended
// Windows forms) as the pages see them: each control's rectangle, id, class,
// styles and text, the dialog's own size, caption and font. Also the five
// template groups the menu bundle carries, their section writer and reader,
// and the arrangement check of the weapon dialogs.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/frontend_menu/pe.hpp"

namespace kx::client::frontend_menu {

struct MenuAssets;

inline constexpr std::size_t kMaxTemplateBytes = 8'192;
inline constexpr std::size_t kMaxTemplateControls = 128;
inline constexpr std::size_t kTemplateSectionBound = 131'072;
inline constexpr std::uint16_t kDialogTemplatesTag = 0x7FFD;

struct DialogRect {
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
    friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

struct OrdinalClass {
    std::uint16_t number = 0;
    friend bool operator==(const OrdinalClass&, const OrdinalClass&) = default;
};
struct NamedClass {
    std::string name;
    friend bool operator==(const NamedClass&, const NamedClass&) = default;
};
using ControlClass = std::variant<OrdinalClass, NamedClass>;

struct DialogControl {
    std::optional<ControlClass> control_class;
    DialogRect rect;
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;

    bool is_button() const;
    bool has_id() const { return id != 0xFFFF && id != 0xFFFF'FFFF; }
    friend bool operator==(const DialogControl&, const DialogControl&) = default;
};

struct DialogFont {
    std::string face;
    std::uint16_t size_in_points = 0;
    std::optional<std::uint16_t> weight;  // extended templates only
    std::optional<std::uint8_t> italic;
    std::optional<std::uint8_t> charset;
    friend bool operator==(const DialogFont&, const DialogFont&) = default;
};

struct DialogTemplate {
    std::string title;
    std::vector<DialogControl> controls;
    std::optional<DialogFont> font;
    DialogRect rect;
    std::map<std::uint32_t, DialogRect> control_rects;
    std::map<std::uint32_t, std::string> control_texts;
    std::map<std::uint32_t, std::uint8_t> check_states;

    std::optional<std::uint32_t> default_button() const;
    std::optional<std::uint32_t> cancel_button() const;
    friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

using DialogMap = std::map<std::uint32_t, DialogTemplate>;

[[nodiscard]] std::expected<DialogTemplate, std::string> parse_dialog_template(Bytes bytes);

// The opened executable as the language code uses it.
struct LanguageResources {
    pe::PeImage image;
    // The template of one dialog in one language: absent when no language
    // has the dialog, an error when others have it.
    [[nodiscard]] pe::Found dialog(std::uint16_t name, std::uint16_t language) const;
};

// A field of the weapon scheme as its dialog lays it out.
struct WeaponControlDescriptor {
    bool numeric = true;
    std::uint32_t label = 0;
    std::uint32_t input = 0;
    std::int32_t minimum = 0, maximum = 0;
    std::uint32_t readout() const { return label + 2; }
};
// The 34 fields in stored order: the numeric ones in label order, then 5015 and 5070.
extern const std::array<WeaponControlDescriptor, 34> kWeaponControls;

[[nodiscard]] std::expected<void, std::string> check_weapon_template(
    std::uint32_t dialog, const std::map<std::uint32_t, DialogRect>& control_rects);
// Appends the template section when the executable has the templates.
[[nodiscard]] std::expected<void, std::string> write_dialog_templates(const pe::PeImage& image,
                                                                      std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<DialogMap, std::string> read_dialog_templates(Bytes body);
// The group's reading resumed after the first `read_before` of its 39
// required templates (the map holds the templates read from `body`).
inline constexpr std::size_t kRequiredDialogTemplates = 39;
[[nodiscard]] std::expected<DialogMap, std::string> read_dialog_templates_after(Bytes body, std::size_t read_before);
// The weapon fields the dialog of weapon `weapon` shows, in label order.
std::vector<WeaponControlDescriptor> frontend_dialog_controls(const MenuAssets& assets, std::uint8_t weapon);

}  // namespace kx::client::frontend_menu
