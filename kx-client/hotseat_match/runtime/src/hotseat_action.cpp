// Tags, capacity costs and the gameplay-control rule of the accepted commands.
#include "kx/client/hotseat_match/runtime/hotseat_action.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {
// Answers three questions about a command, its tag, its capacity cost and whether it counts as
// gameplay control, from the alternative it holds and, for Input, from the kind and value.
constexpr std::uint8_t kEnvironmentBaseTag = 19;
}

std::uint8_t action_tag(const HotseatAction& action) {
    if (std::holds_alternative<action::EnvironmentBase>(action)) return kEnvironmentBaseTag;
    // The tag is the alternative's position in the variant, so reordering the alternatives changes
    // tags; EnvironmentBase keeps its own number wherever it stands.
    return static_cast<std::uint8_t>(action.index());
}

std::optional<std::uint8_t> input_value(const HotseatAction& action, std::uint8_t kind) {
    const auto* input = std::get_if<action::Input>(&action);
    if (input == nullptr || input->kind != kind) return std::nullopt;
    return input->value;
}

std::uint32_t capacity_units(const HotseatAction& action) {
    if (std::holds_alternative<action::EnvironmentBase>(action)) return 0;
    if (std::holds_alternative<action::SkipTurn>(action) || std::holds_alternative<action::SurrenderTeam>(action))
        return 2;
    // A command that isn't this kind of input yields nullopt, which equals no key, so it falls
    // through.
    if (input_value(action, input_kind::kKeyDown) == key::kLaunch) return 2;
    if (input_value(action, input_kind::kShortcut) == 18) return 2;
    return 1;
}

bool gameplay_control(const HotseatAction& action) {
    if (std::holds_alternative<action::Pause>(action) || std::holds_alternative<action::Draw>(action) ||
        std::holds_alternative<action::SuddenDeath>(action) || std::holds_alternative<action::CheatWord>(action) ||
        std::holds_alternative<action::EnvironmentBase>(action))
        return false;
    const auto* input = std::get_if<action::Input>(&action);
    // A command neither listed above nor an Input counts as control, and so will a new alternative
    // unless it is added there.
    if (input == nullptr) return true;
    switch (input->kind) {
        case input_kind::kKeyDown: return input->value != key::kPause;
        case input_kind::kKeyUp:
        case input_kind::kReleaseAll: return false;
        case input_kind::kShortcut: return input->value <= 20;
        // Bit 0 decides: 3 counts, 2 doesn't.
        case input_kind::kFireButton: return (input->value & 1u) != 0;
        default: return input->value != 0;
    }
}

}  // namespace kx::client::hotseat_match::runtime
