// The 32 words of an option scheme as the original options dialog shows
// them: each word's range and control, its caption and default label, the
// kind of control it gets and the group frame it stands in; the group
// frames themselves; the choice and readout texts; and the order in which a
// group lists its words. The modern scheme pages read the same table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/client/frontend_kit/dialog_geometry.hpp"

namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::scheme_editor {

inline constexpr std::size_t kOptionWords = 32;
inline constexpr std::uint16_t kOptionPageTemplate = 154;
// The option page's size in dialog units without its template.
inline constexpr std::int32_t kOptionPageWidth = 386;
inline constexpr std::int32_t kOptionPageHeight = 468;

enum class OptionControl : std::uint8_t { Slider, Toggle, Choice };

struct OptionWord {
    std::uint8_t word = 0;
    std::string_view label;  // shown when the frontend has no string
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    OptionControl kind = OptionControl::Slider;
    std::uint16_t control = 0;
    std::uint16_t caption = 0;  // 0: the control's own string is its caption
    std::uint8_t group = 0;     // 1 to 7
    // Where the template does not place them.
    std::optional<frontend::DialogUnits> caption_rect;
    std::optional<frontend::DialogUnits> readout_rect;
    frontend::DialogUnits control_rect;
};

struct OptionGroup {
    std::uint8_t number = 0;
    std::uint16_t id = 0;
    frontend::DialogUnits frame;
    std::string_view title;
};

const std::array<OptionWord, kOptionWords>& option_word_table();
const std::array<OptionGroup, 7>& option_groups();

// The words of group 1 to 7 in display order; empty for any other number.
std::span<const std::uint8_t> option_group_words(std::uint8_t group);

// The text of a choice word's value, none for a value without one.
std::optional<std::string_view> option_choice_name(std::uint8_t word, std::int32_t value);
// The choice field's text: the value's name, else "{} (custom)".
std::string option_choice_text(std::uint8_t word, std::int32_t value);
// A slider's readout: the value with the unit string its control names.
std::string option_readout_text(const frontend::MenuPanel& menu, std::uint16_t control, std::int32_t value);
// A word's caption: the frontend string of its caption (or control) id,
// else the default label.
std::string option_label(const frontend::MenuPanel& menu, const OptionWord& word);
// A toggle's check box caption: the label, except that word 31 says
// "Oil drums" when the frontend has no string for it.
std::string option_check_caption(const frontend::MenuPanel& menu, const OptionWord& word);
std::string option_group_title(const frontend::MenuPanel& menu, const OptionGroup& group);

}  // namespace kx::client::scheme_editor
