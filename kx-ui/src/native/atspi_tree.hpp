// The accessibility tree as AT-SPI 2 presents it: one object per tree node
// (text runs folded into their editor's text), the application object above
// the window, AT-SPI roles and states, names, text offsets and screen
// extents, and the notifications that follow from replacing one tree update
// by the next. Plain data: the D-Bus side lives in atspi_adapter.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/native/accessibility_adapter.hpp"

namespace kx::ui::native::atspi {

// AT-SPI numbers this adapter uses (atspi-constants.h).
namespace role {
inline constexpr std::uint32_t kCheckBox = 7, kComboBox = 11, kFrame = 23, kImage = 27, kLabel = 29, kListItem = 32,
                               kPageTab = 37, kPageTabList = 38, kPasswordText = 40, kProgressBar = 42, kPushButton = 43,
                               kRadioButton = 44, kSlider = 51, kText = 61, kToggleButton = 62, kUnknown = 67,
                               kApplication = 75, kEntry = 79;
}
namespace state {
inline constexpr std::uint32_t kActive = 1, kCheckable = 41, kChecked = 4, kEditable = 7, kEnabled = 8, kExpandable = 9,
                               kExpanded = 10, kFocusable = 11, kFocused = 12, kMultiLine = 17, kReadOnly = 43,
                               kSelectable = 22, kSelected = 23, kSelectableText = 38, kSensitive = 24, kShowing = 25,
                               kSingleLine = 26, kVisible = 30;
}
inline constexpr std::uint32_t kRelationLabelFor = 1, kRelationLabelledBy = 2;
inline constexpr std::uint32_t kCoordScreen = 0, kCoordWindow = 1, kCoordParent = 2;
inline constexpr std::uint32_t kLayerWidget = 3, kLayerWindow = 7;

// How each role of the tree is presented. Text runs have no object of their
// own: their text is the text of the editor that lists them.
struct RoleEntry {
    Role role;
    std::uint32_t atspi;
    const char* name;  // the AT-SPI role name
    bool exposed;
};
std::span<const RoleEntry> role_table();
const RoleEntry* role_entry(Role r);

// An object reference: the application object, or the object of a node.
struct Path {
    std::optional<Id> node;  // none: the application
    friend bool operator==(const Path&, const Path&) = default;
};
inline constexpr std::string_view kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr std::string_view kNodePathPrefix = "/org/a11y/atspi/accessible/";
std::string object_path(const Path& p);
// None for a path that names no object of this adapter's form.
std::optional<Path> parse_object_path(std::string_view path);

struct Extents {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Extents&, const Extents&) = default;
};

struct Object {
    AccessNode node;
    std::optional<Id> parent;  // none: directly under the application (the window)
    std::vector<Id> children;  // children that have objects, in order
    std::vector<Id> label_for;
    // An editor's text is its runs' text joined; a static text's is its value.
    std::string text;
    struct Run {
        Id node;
        std::uint64_t start = 0;  // the character offset the run starts at
        std::optional<AccessBounds> bounds;
    };
    std::vector<Run> runs;
    std::uint64_t text_length = 0;  // characters
};

// One notification for the screen reader (org.a11y.atspi.Event.<kind>).
struct Signal {
    Path source;
    const char* kind = "Object";  // the event interface's last part
    const char* member = "";
    std::string detail;
    std::int32_t detail1 = 0, detail2 = 0;
    std::variant<std::monostate, std::int32_t, double, std::string, Path> data;
};

class Tree {
public:
    bool empty() const { return objects_.empty(); }
    // Replaces the whole tree and says what changed. The first tree after
    // activation announces only the focus.
    std::vector<Signal> apply(const TreeUpdate& update, ScreenPlacement placement);
    std::vector<Signal> set_window_focused(bool focused);
    void clear();

    const Object* find(Id id) const;
    const Object* find(const Path& p) const { return p.node ? find(*p.node) : nullptr; }
    bool exists(const Path& p) const { return !p.node || find(*p.node) != nullptr; }
    Id window() const { return window_; }
    Id focus() const { return focus_; }
    bool window_focused() const { return window_focused_; }
    ScreenPlacement placement() const { return placement_; }
    std::string title;

    // Presentation of one object.
    std::uint32_t role_of(const Path& p) const;
    const char* role_name_of(const Path& p) const;
    std::string name_of(const Path& p) const;
    std::string description_of(const Path& p) const;
    std::array<std::uint32_t, 2> states_of(const Path& p) const;
    std::vector<Path> children_of(const Path& p) const;
    std::optional<Path> parent_of(const Path& p) const;  // none for the application
    std::int32_t index_in_parent(const Path& p) const;
    std::vector<std::string> interfaces_of(const Path& p) const;
    // Extents in physical pixels, on the screen or in the window.
    Extents extents_of(const Path& p, std::uint32_t coord_type) const;
    // The deepest object under a point, searched from p down.
    std::optional<Path> at_point(const Path& p, std::int32_t x, std::int32_t y, std::uint32_t coord_type) const;

    bool has_text(const Object& o) const;
    bool has_value(const Object& o) const;
    bool editable(const Object& o) const;
    // Character offset of the caret and of the selection's anchor.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selection_offsets(const Object& o) const;
    // The text position (run node, character) of a character offset.
    TextSelectionData selection_positions(const Object& o, std::uint64_t anchor, std::uint64_t focus) const;

private:
    // Whether any of the node is on screen: not clipped away by its region and
    // inside the window.
    bool on_screen(Id id, const AccessNode& n) const;

    std::unordered_map<std::uint64_t, Object> objects_;
    Id window_ = accessible_window_id();
    Id focus_ = accessible_window_id();
    bool window_focused_ = true;
    ScreenPlacement placement_;
};

// Characters of a UTF-8 text; the byte offset of a character offset.
std::uint64_t char_count(std::string_view s);
std::size_t byte_of_char(std::string_view s, std::uint64_t chars);

}  // namespace kx::ui::native::atspi
