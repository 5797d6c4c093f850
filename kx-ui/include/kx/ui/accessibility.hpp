// The accessibility tree as plain data: nodes keyed by widget Id, rebuilt in
// every pass and handed to the host as one complete update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/id.hpp"

namespace kx::ui {

enum class Role : std::uint8_t {
    Unknown,
    WindowRoot,
    StaticText,
    Button,
    CheckBox,
    RadioButton,
    TextField,
    MultilineTextField,
    PasswordInput,
    TextRun,
    Slider,
    PopupButton,
    Image,
    Tab,
    ListOption,
    TabList,
    ProgressIndicator,
};

enum class Orientation : std::uint8_t { Horizontal, Vertical };

enum class Live : std::uint8_t { Off = 0, Polite = 1, Assertive = 2 };

struct AccessBounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const AccessBounds&, const AccessBounds&) = default;
};

// A numeric control's bounds, when it has them, and its step.
struct NumericRange {
    std::optional<double> min, max;
    double step = 0;
    friend bool operator==(const NumericRange&, const NumericRange&) = default;
};

struct TextPosition {
    Id node = Id::from_value(1);
    std::uint64_t character = 0;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct TextSelection {
    TextPosition anchor;
    TextPosition focus;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// Supported actions as a bit set.
enum class AccessAction : std::uint8_t {
    Click = 1,
    Focus = 2,
    SetValue = 4,
    SetTextSelection = 8,
    ShowContextMenu = 16
};

// Text direction of a text run.
inline constexpr std::uint8_t kTextDirectionLeftToRight = 0;

// Every property may be absent; setting one replaces its previous value.
struct AccessNode {
    // Every member starts from its initialiser below. Written out so that a
    // value-initialised node (a table's new entry) is not first cleared byte
    // by byte as a whole.
    AccessNode() {}  // NOLINT(modernize-use-equals-default): "= default" would zero the node first
    // The members a widget's registration writes come first, together, so
    // that registering a widget touches as few of its node's cache lines as
    // it can: a pass reaches the nodes in its own order, not in storage order.
    Role role = Role::Unknown;
    bool disabled = false;
    // Drawn entirely outside its clip: scrolled out of its area's view or
    // beyond the window. The screen reader is told it is not showing.
    bool offscreen = false;
    std::uint8_t actions = 0;
    std::optional<bool> toggled;
    std::optional<AccessBounds> bounds;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<double> numeric_value;
    std::vector<Id> children;
    std::optional<std::string> description;
    std::optional<bool> selected;
    Live live = Live::Off;
    // The whole region is read out when any of it changes.
    bool live_atomic = false;
    std::optional<Orientation> orientation;
    bool multiselectable = false;
    bool read_only = false;
    // The node's place among its like siblings: position 1 through size.
    std::optional<std::uint32_t> size_of_set;
    std::optional<std::uint32_t> position_in_set;
    std::vector<Id> labelled_by;
    std::optional<bool> expanded;
    std::optional<std::uint8_t> text_direction;
    std::optional<NumericRange> numeric_range;
    std::optional<TextSelection> text_selection;
    std::vector<std::uint8_t> character_lengths;

    friend bool operator==(const AccessNode&, const AccessNode&) = default;
    bool supports(AccessAction a) const { return (actions & static_cast<std::uint8_t>(a)) != 0; }
    void add_action(AccessAction a) { actions |= static_cast<std::uint8_t>(a); }
};

struct TreeInfo {
    Id root = Id::from_value(1);
    std::string toolkit_name;
    std::optional<std::string> toolkit_version;
};

struct TreeUpdate {
    std::vector<std::pair<Id, AccessNode>> nodes;  // the window node first, then ascending ids
    std::optional<TreeInfo> tree;
    Id focus = Id::from_value(1);

    const AccessNode* find(Id id) const {
        for (const auto& [nid, node] : nodes) {
            if (nid == id) return &node;
        }
        return nullptr;
    }
};

// The window node every update starts with.
Id accessible_window_id();
inline constexpr const char* kToolkitName = "Davove 2 UI";

}  // namespace kx::ui
