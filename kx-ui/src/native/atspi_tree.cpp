// The tree update turned into AT-SPI objects, and the notifications that a
// screen reader announces: focus moves, value, name and state changes, text
// edits, caret moves and children that come and go.
#include "atspi_tree.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kx::ui::native::atspi {
namespace {

// Keeps one Object per exposed node, keyed by id, and answers every query from that map.
// Tree::apply builds the next map completely, captures how affected nodes present themselves
// through the old one, swaps the maps and compares again through the same accessors to produce
// Signals. The root window, focus, window activation and placement are shared state: names, states
// and extents depend on them, so the point at which apply replaces them matters. Offsets are
// counted in UTF-8 characters, while the strings are cut in bytes. Queries take a Path, where an
// empty one means the application object, and an unknown id gives a neutral answer instead of
// failing.
constexpr RoleEntry kRoles[] = {
    {Role::Unknown, role::kUnknown, "unknown", true},
    {Role::WindowRoot, role::kFrame, "frame", true},
    {Role::StaticText, role::kLabel, "label", true},
    {Role::Button, role::kPushButton, "push button", true},
    {Role::CheckBox, role::kCheckBox, "check box", true},
    {Role::RadioButton, role::kRadioButton, "radio button", true},
    {Role::TextField, role::kEntry, "entry", true},
    {Role::MultilineTextField, role::kText, "text", true},
    {Role::PasswordInput, role::kPasswordText, "password text", true},
    {Role::TextRun, role::kUnknown, "unknown", false},
    {Role::Slider, role::kSlider, "slider", true},
    {Role::PopupButton, role::kComboBox, "combo box", true},
    {Role::Image, role::kImage, "image", true},
    {Role::Tab, role::kPageTab, "page tab", true},
    {Role::ListOption, role::kListItem, "list item", true},
    {Role::TabList, role::kPageTabList, "page tab list", true},
    {Role::ProgressIndicator, role::kProgressBar, "progress bar", true},
};

bool is_editor(Role r) { return r == Role::TextField || r == Role::MultilineTextField || r == Role::PasswordInput; }

// Roles whose value is the text they show rather than content being edited.
bool value_is_name(Role r) {
    // For these roles name_of falls back to the value when neither a label nor a labelling node
    // gives a name. Editors are left out so that their content is not read as their name.
    return r == Role::StaticText || r == Role::ListOption || r == Role::Tab || r == Role::Unknown;
}

// Rounds to the nearest integer, halves away from zero, so 12.5 gives 13. The limits are tested
// before the cast because converting an out-of-range double to an integer is undefined behaviour.
// NaN and infinities give 0.
std::int32_t clamp_i32(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::round(v);
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The state set is 64 bits in two words, low word first, so bit must stay below 64. State 41 lands
// in word 1 at bit 9 (41 / 32 = 1, 41 % 32 = 9).
void set_bit(std::array<std::uint32_t, 2>& s, std::uint32_t bit) { s[bit / 32] |= 1u << (bit % 32); }
bool has_bit(const std::array<std::uint32_t, 2>& s, std::uint32_t bit) { return (s[bit / 32] >> (bit % 32)) & 1u; }

Signal state_signal(Id id, const char* name, bool on) {
    Signal s;
    s.source = Path{id};
    s.member = "StateChanged";
    s.detail = name;
    s.detail1 = on ? 1 : 0;
    s.data = std::int32_t{0};
    return s;
}

// The variant decides the type of the payload, so callers pass a string for names and descriptions
// and a double for values.
Signal property_signal(Id id, const char* property,
                       std::variant<std::monostate, std::int32_t, double, std::string, Path> v) {
    Signal s;
    s.source = Path{id};
    s.member = "PropertyChange";
    s.detail = property;
    s.data = std::move(v);
    return s;
}

// The smallest edit that turns one text into the other, in characters.
void text_edit_signals(Id id, const std::string& before, const std::string& after, std::vector<Signal>& out) {
    // The common prefix and suffix are matched in bytes, then each is shrunk to a character
    // boundary so that no multi-byte character is split. Turning "abcd" into "abXd" gives prefix 2
    // and suffix 1: delete "c" at 2, then insert "X" at 2.
    std::size_t prefix = 0;
    const std::size_t common = std::min(before.size(), after.size());
    while (prefix < common && before[prefix] == after[prefix]) ++prefix;
    while (prefix > 0 && (static_cast<unsigned char>(before[prefix]) & 0xC0) == 0x80) --prefix;
    // Limiting the suffix to common - prefix keeps the two matches from overlapping. From "aa" to
    // "aaa" the prefix takes 2, the suffix gets 0, and one "a" is inserted at 2.
    std::size_t suffix = 0;
    while (suffix < common - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && (static_cast<unsigned char>(before[before.size() - suffix]) & 0xC0) == 0x80) --suffix;
    // Both edits start at the same character offset, as the text before it is unchanged. It may
    // differ from the byte prefix when that holds multi-byte characters.
    const auto at = static_cast<std::int32_t>(char_count(std::string_view(before).substr(0, prefix)));
    const auto edit = [&](const char* kind, std::string text) {
        // A pure insertion or a pure deletion sends one signal, and equal texts send none.
        if (text.empty()) return;
        Signal s;
        s.source = Path{id};
        s.member = "TextChanged";
        s.detail = kind;
        s.detail1 = at;
        s.detail2 = static_cast<std::int32_t>(char_count(text));
        s.data = std::move(text);
        out.push_back(std::move(s));
    };
    // The deletion must come first: the insert offset refers to the text as it is once the old
    // part is gone.
    edit("delete", before.substr(prefix, before.size() - prefix - suffix));
    edit("insert", after.substr(prefix, after.size() - prefix - suffix));
}

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "né" has 3 bytes and 2
// characters. Nothing is validated, and combining marks count separately.
std::uint64_t char_count(std::string_view s) {
    std::uint64_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Steps over one lead byte and its continuation bytes per character, so the result is a character
// boundary in valid UTF-8. For "né!" and 2 characters it returns 3. An offset past the end gives
// s.size().
std::size_t byte_of_char(std::string_view s, std::uint64_t chars) {
    std::size_t i = 0;
    for (std::uint64_t k = 0; k < chars && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::span<const RoleEntry> role_table() { return kRoles; }

// Returns null for a role that is not in the table. apply then still gives the node an object, and
// role_of reports it as unknown.
const RoleEntry* role_entry(Role r) {
    for (const RoleEntry& e : kRoles)
        if (e.role == r) return &e;
    return nullptr;
}

std::string object_path(const Path& p) {
    if (!p.node) return std::string(kRootPath);
    return std::string(kNodePathPrefix) + std::to_string(p.node->value());
}

// The inverse of object_path. It checks only the form of the path; whether the node is in the
// current tree is for Tree::exists to tell.
std::optional<Path> parse_object_path(std::string_view path) {
    if (path == kRootPath) return Path{};
    if (!path.starts_with(kNodePathPrefix)) return std::nullopt;
    const std::string_view digits = path.substr(kNodePathPrefix.size());
    // Refusing a leading zero leaves one spelling per node: "7" is accepted, "07" and "0" are not.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Numbers too large for 64 bits fail through ec, and trailing characters as in "12x" through
    // end.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return Path{Id::from_value(v)};
}

// With no objects left, the next apply counts as a first one and announces only the focus. The
// window id, its activation state, the placement and the title are kept.
void Tree::clear() {
    objects_.clear();
    focus_ = window_;
}

const Object* Tree::find(Id id) const {
    const auto it = objects_.find(id.value());
    return it == objects_.end() ? nullptr : &it->second;
}

std::vector<Signal> Tree::apply(const TreeUpdate& update, ScreenPlacement placement) {
    // Without an earlier tree there is nothing to compare with, so the child and property
    // comparisons below are skipped.
    const bool first = objects_.empty();
    std::unordered_map<std::uint64_t, Object> next;
    next.reserve(update.nodes.size());
    // These pointers refer into update.nodes and are used only during this call; nothing that
    // outlives it may keep them.
    std::unordered_map<std::uint64_t, const AccessNode*> runs;
    for (const auto& [id, node] : update.nodes) {
        // All nodes are sorted into objects and runs before any links are made, since a node may
        // list children that come later in the update.
        const RoleEntry* e = role_entry(node.role);
        if (e != nullptr && !e->exposed) {
            runs.emplace(id.value(), &node);
            continue;
        }
        next[id.value()].node = node;
    }
    // Only find is used on next here, never operator[], because an insertion could rehash the map
    // and invalidate this iteration.
    for (auto& [id, o] : next) {
        const bool password = o.node.role == Role::PasswordInput;
        for (Id child : o.node.children) {
            if (const auto run = runs.find(child.value()); run != runs.end()) {
                if (!is_editor(o.node.role) || password) continue;  // a password shows nothing of its text
                // The start is the length gathered so far, so it must be stored before this run's
                // text is added. Runs "ab" and "cde" start at 0 and 2, and the total length is 5.
                o.runs.push_back({child, o.text_length, run->second->bounds});
                const std::string& t = run->second->value.value_or(std::string());
                o.text += t;
                o.text_length += char_count(t);
                continue;
            }
            const auto c = next.find(child.value());
            // Drops ids without an object and a node that lists itself. Longer loops are not
            // detected here; at_point bounds its descent for that reason.
            if (c == next.end() || child.value() == id) continue;
            o.children.push_back(child);
            c->second.parent = Id::from_value(id);
        }
        // Clears the text even though runs were skipped above, and keeps a password out of the
        // value fallback below, so its value never reaches Object::text.
        if (password) {
            o.text.clear();
            o.text_length = 0;
        } else if (o.runs.empty() && o.node.role != Role::WindowRoot) {
            // Reached only without runs. An editor whose runs are all empty keeps its empty text
            // and does not fall back to its value.
            if (o.node.value)
                o.text = *o.node.value;
            else if (o.node.role == Role::StaticText && o.node.label)
                o.text = *o.node.label;
            o.text_length = char_count(o.text);
        }
        // Builds the reverse of labelled_by, so that a label can name the nodes it labels.
        for (Id l : o.node.labelled_by) {
            if (const auto lab = next.find(l.value()); lab != next.end())
                lab->second.label_for.push_back(Id::from_value(id));
        }
    }
    // Must precede the parent and focus fallbacks below, which both use the window. An update
    // without tree data keeps the previous root.
    if (update.tree) window_ = update.tree->root;
    // Nodes that no one lists sit under the window; the window under the application.
    for (auto& [id, o] : next)
        if (!o.parent && id != window_.value()) o.parent = window_;

    const Id old_focus = focus_;
    // A focus on an id without an object, such as a text run, falls back to the window.
    const Id new_focus = next.contains(update.focus.value()) ? update.focus : window_;
    std::vector<Signal> out;
    if (!first) {
        // Only nodes present in both trees are compared. A new subtree is announced through the
        // surviving parent that lists it.
        for (const auto& [id, o] : next) {
            const auto before = objects_.find(id);
            if (before == objects_.end()) continue;
            const Object& b = before->second;
            const Path p{Id::from_value(id)};
            // Children that left or came.
            const auto changed = [&](const char* kind, const std::vector<Id>& from, const std::vector<Id>& other) {
                // The index is the position in the list that holds the child: the old one for
                // removals, the new one for additions. From A B C to A C D, B is removed at 1 and
                // D added at 2. A mere reordering sends nothing.
                for (std::size_t i = 0; i < from.size(); ++i) {
                    if (std::find(other.begin(), other.end(), from[i]) != other.end()) continue;
                    Signal s;
                    s.source = p;
                    s.member = "ChildrenChanged";
                    s.detail = kind;
                    s.detail1 = static_cast<std::int32_t>(i);
                    s.data = Path{from[i]};
                    out.push_back(std::move(s));
                }
            };
            changed("remove", b.children, o.children);
            changed("add", o.children, b.children);
        }
    }

    // Presentation before and after, compared through the same accessors.
    struct Seen {
        std::string name, description;
        std::array<std::uint32_t, 2> states{};
        std::optional<double> value;
        std::string text;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> caret;
    };
    // Filled while objects_, focus_ and placement_ still hold the old values, because the
    // accessors read them directly.
    std::unordered_map<std::uint64_t, Seen> seen;
    if (!first) {
        for (const auto& [id, b] : objects_) {
            const auto n = next.find(id);
            if (n == next.end()) continue;
            // A node drawn as before that neither the focus nor a label's text
            // concerns presents itself as before.
            if (n->second.node == b.node && n->second.text == b.text && b.node.labelled_by.empty() &&
                id != old_focus.value() && id != new_focus.value())
                continue;
            const Path p{Id::from_value(id)};
            seen[id] =
                Seen{name_of(p), description_of(p), states_of(p), b.node.numeric_value, b.text, selection_offsets(b)};
        }
    }
    // From here on the accessors answer for the new tree. Moving this above the capture would make
    // both sides of the comparison equal and lose the changes.
    objects_ = std::move(next);
    focus_ = new_focus;
    placement_ = placement;

    if (!first) {
        for (const auto& [id, s] : seen) {
            // at cannot throw here, because seen only holds ids found in both trees.
            const Object& o = objects_.at(id);
            const Id nid = Id::from_value(id);
            const Path p{nid};
            if (const std::string n = name_of(p); n != s.name)
                out.push_back(property_signal(nid, "accessible-name", n));
            if (const std::string d = description_of(p); d != s.description)
                out.push_back(property_signal(nid, "accessible-description", d));
            // Sent only when there is a number now, since the signal has to carry one.
            if (o.node.numeric_value != s.value && o.node.numeric_value)
                out.push_back(property_signal(nid, "accessible-value", *o.node.numeric_value));
            const auto st = states_of(p);
            // The states whose changes are announced from here. Focus is not among them; it is
            // sent separately at the end.
            static constexpr std::pair<std::uint32_t, const char*> kWatched[] = {
                {state::kChecked, "checked"},    {state::kSelected, "selected"},   {state::kExpanded, "expanded"},
                {state::kEnabled, "enabled"},    {state::kSensitive, "sensitive"}, {state::kEditable, "editable"},
                {state::kReadOnly, "read-only"}, {state::kActive, "active"},     {state::kShowing, "showing"},
            };
            for (const auto& [bit, name] : kWatched)
                if (has_bit(st, bit) != has_bit(s.states, bit))
                    out.push_back(state_signal(nid, name, has_bit(st, bit)));
            // A password fails has_text, so its edits are not announced.
            if (has_text(o) && is_editor(o.node.role) && o.text != s.text) text_edit_signals(nid, s.text, o.text, out);
            const auto caret = selection_offsets(o);
            // The pair holds caret and anchor, so a selection that changes only at its anchor also
            // sends this signal, with the caret offset unchanged.
            if (caret && caret != s.caret && nid == focus_) {
                Signal c;
                c.source = p;
                c.member = "TextCaretMoved";
                c.detail1 = static_cast<std::int32_t>(caret->first);
                c.data = std::int32_t{0};
                out.push_back(std::move(c));
            }
        }
    }
    // The focus last, once the objects it names exist.
    if (window_focused_ && (first || new_focus != old_focus)) {
        // The old focus is released only if its object survived the update; a removed node can no
        // longer be the source of a signal.
        if (!first && old_focus != new_focus && find(old_focus) != nullptr && old_focus != window_)
            out.push_back(state_signal(old_focus, "focused", false));
        // When the focus falls back to the window in a later update, only the release above is
        // sent. The first tree announces its focus even if that is the window.
        if (new_focus != window_ || first) out.push_back(state_signal(new_focus, "focused", true));
    }
    return out;
}

std::vector<Signal> Tree::set_window_focused(bool focused) {
    std::vector<Signal> out;
    if (focused == window_focused_) return out;
    // Stored even while the tree is empty, because the first apply consults it before announcing
    // the focus.
    window_focused_ = focused;
    if (objects_.empty()) return out;
    Signal w;
    w.source = Path{window_};
    w.kind = "Window";
    w.member = focused ? "Activate" : "Deactivate";
    w.data = std::int32_t{0};
    out.push_back(w);
    out.push_back(state_signal(window_, "active", focused));
    // The focused node keeps its place in focus_ while the window is inactive; only its focused
    // state goes and returns with the activation.
    if (focus_ != window_ && find(focus_) != nullptr) out.push_back(state_signal(focus_, "focused", focused));
    return out;
}

std::uint32_t Tree::role_of(const Path& p) const {
    if (!p.node) return role::kApplication;
    const Object* o = find(*p.node);
    // role_name_of makes the same choices, and the two must stay in step. The test is whether
    // toggled is present, so a button that is switched off is still a toggle button.
    if (o == nullptr) return role::kUnknown;
    // A button with a checked state is a toggle button.
    if (o->node.role == Role::Button && o->node.toggled) return role::kToggleButton;
    const RoleEntry* e = role_entry(o->node.role);
    return e != nullptr ? e->atspi : role::kUnknown;
}

const char* Tree::role_name_of(const Path& p) const {
    if (!p.node) return "application";
    const Object* o = find(*p.node);
    if (o == nullptr) return "unknown";
    if (o->node.role == Role::Button && o->node.toggled) return "toggle button";
    const RoleEntry* e = role_entry(o->node.role);
    return e != nullptr ? e->name : "unknown";
}

// The window's title comes first, then the node's own label, then its labelling nodes, then the
// value for roles that show it. A label that is present but empty still ends the search.
std::string Tree::name_of(const Path& p) const {
    if (!p.node) return title;
    const Object* o = find(*p.node);
    if (o == nullptr) return {};
    if (*p.node == window_) return title;
    if (o->node.label) return *o->node.label;
    if (!o->node.labelled_by.empty()) {
        std::string out;
        for (Id l : o->node.labelled_by) {
            const Object* lab = find(l);
            if (lab == nullptr || lab == o) continue;
            // Reads the label node directly instead of calling name_of on it, so nodes that label
            // each other cannot recurse. Labels "First" and "name" join to "First name".
            const std::string n = lab->node.label ? *lab->node.label : lab->node.value.value_or(std::string());
            if (n.empty()) continue;
            if (!out.empty()) out += ' ';
            out += n;
        }
        if (!out.empty()) return out;
    }
    if (value_is_name(o->node.role) && o->node.value) return *o->node.value;
    return {};
}

std::string Tree::description_of(const Path& p) const {
    const Object* o = find(p);
    return o != nullptr ? o->node.description.value_or(std::string()) : std::string();
}

// Each optional carries two facts: its presence gives the ability (checkable, selectable,
// expandable), its content the current state. The application object and unknown nodes have no
// states.
std::array<std::uint32_t, 2> Tree::states_of(const Path& p) const {
    std::array<std::uint32_t, 2> s{};
    if (!p.node) return s;
    const Object* o = find(*p.node);
    if (o == nullptr) return s;
    const AccessNode& n = o->node;
    if (on_screen(*p.node, n)) {
        set_bit(s, state::kVisible);
        set_bit(s, state::kShowing);
    }
    if (!n.disabled) {
        set_bit(s, state::kEnabled);
        set_bit(s, state::kSensitive);
    }
    if (*p.node == window_) {
        if (window_focused_) set_bit(s, state::kActive);
        // The window returns early, so focusable, focused and the widget states below are not set
        // on it.
        return s;
    }
    if (n.supports(AccessAction::Focus)) set_bit(s, state::kFocusable);
    if (*p.node == focus_ && window_focused_) set_bit(s, state::kFocused);
    if (n.toggled) {
        set_bit(s, state::kCheckable);
        if (*n.toggled) set_bit(s, state::kChecked);
    }
    if (n.selected) {
        set_bit(s, state::kSelectable);
        if (*n.selected) set_bit(s, state::kSelected);
    }
    if (n.expanded) {
        set_bit(s, state::kExpandable);
        if (*n.expanded) set_bit(s, state::kExpanded);
    }
    if (is_editor(n.role)) {
        set_bit(s, n.role == Role::MultilineTextField ? state::kMultiLine : state::kSingleLine);
        if (n.read_only)
            set_bit(s, state::kReadOnly);
        else
            set_bit(s, state::kEditable);
        if (n.role != Role::PasswordInput) set_bit(s, state::kSelectableText);
    }
    return s;
}

bool Tree::on_screen(Id id, const AccessNode& n) const {
    if (id == window_) return true;
    if (n.offscreen) return false;
    // Before the window's size is known, or for a node without bounds, the
    // tree cannot tell: it takes the node as shown.
    if (!n.bounds || placement_.width == 0 || placement_.height == 0) return true;
    // Shown means that the rectangles overlap by more than an edge: in a window 800 wide, a node
    // starting at 800 is out, and so is one from -10 to 0.
    const Extents e = extents_of(Path{id}, kCoordWindow);
    return e.x < static_cast<std::int64_t>(placement_.width) && e.y < static_cast<std::int64_t>(placement_.height) &&
           e.x + e.width > 0 && e.y + e.height > 0;
}

std::vector<Path> Tree::children_of(const Path& p) const {
    if (!p.node) {
        if (find(window_) == nullptr) return {};
        return {Path{window_}};
    }
    std::vector<Path> out;
    if (const Object* o = find(*p.node)) {
        out.reserve(o->children.size());
        for (Id c : o->children) out.push_back(Path{c});
    }
    return out;
}

// An unknown node reports the application as its parent, just as the window does when nothing
// lists it.
std::optional<Path> Tree::parent_of(const Path& p) const {
    if (!p.node) return std::nullopt;
    const Object* o = find(*p.node);
    if (o == nullptr || !o->parent) return Path{};
    return Path{*o->parent};
}

std::int32_t Tree::index_in_parent(const Path& p) const {
    if (!p.node) return -1;
    const Object* o = find(*p.node);
    if (o == nullptr) return -1;
    // An object without a parent hangs under the application, whose only child is the window, so
    // its index is 0.
    if (!o->parent) return 0;
    const Object* parent = find(*o->parent);
    if (parent == nullptr) return -1;
    const auto it = std::find(parent->children.begin(), parent->children.end(), *p.node);
    // Gives -1 for a node that apply put under the window although the window's child list does
    // not name it.
    return it == parent->children.end() ? -1 : static_cast<std::int32_t>(it - parent->children.begin());
}

bool Tree::has_text(const Object& o) const {
    // A list row that carries a value (a team's victories beside its name)
    // offers it as its text, so a screen reader reads it after the name.
    return o.node.role == Role::TextField || o.node.role == Role::MultilineTextField || o.node.role == Role::StaticText ||
           (o.node.role == Role::ListOption && o.node.value.has_value());
}

bool Tree::has_value(const Object& o) const {
    // A slider that carries no number (a stepper over named choices says its
    // choice in its name) offers no value to read or set.
    return o.node.numeric_value && o.node.role != Role::PasswordInput;
}

// The node must also offer SetValue, so an editor that cannot take a new text is not presented as
// editable. A password field may qualify, although has_text leaves it out.
bool Tree::editable(const Object& o) const {
    return is_editor(o.node.role) && !o.node.read_only && !o.node.disabled && o.node.supports(AccessAction::SetValue);
}

// Uses the same predicates as the rest of the tree, so the list follows a node's current state: an
// editor that becomes read-only loses EditableText.
std::vector<std::string> Tree::interfaces_of(const Path& p) const {
    std::vector<std::string> out{"org.a11y.atspi.Accessible"};
    if (!p.node) {
        out.emplace_back("org.a11y.atspi.Application");
        return out;
    }
    const Object* o = find(*p.node);
    if (o == nullptr) return out;
    out.emplace_back("org.a11y.atspi.Component");
    if (o->node.supports(AccessAction::Click)) out.emplace_back("org.a11y.atspi.Action");
    if (has_text(*o)) out.emplace_back("org.a11y.atspi.Text");
    if (editable(*o)) out.emplace_back("org.a11y.atspi.EditableText");
    if (has_value(*o)) out.emplace_back("org.a11y.atspi.Value");
    return out;
}

Extents Tree::extents_of(const Path& p, std::uint32_t coord_type) const {
    const Object* o = find(p);
    // find gives null for the application path, so p.node is set wherever o is not null.
    if (o != nullptr && *p.node == window_) {
        // The window covers the whole content area.
        Extents e{0, 0, clamp_i32(placement_.width), clamp_i32(placement_.height)};
        if (coord_type == kCoordScreen) {
            e.x = placement_.x;
            e.y = placement_.y;
        }
        return e;
    }
    if (o == nullptr || !o->node.bounds) return {};
    const AccessBounds& b = *o->node.bounds;
    const double k = placement_.scale;
    // The edges are rounded, not the size, so neighbours that share an edge still meet. At scale
    // 1.25, edges 10 and 21 become 13 and 26, a width of 13, where rounding the scaled width would
    // give 14.
    const std::int32_t left = clamp_i32(b.left * k), top = clamp_i32(b.top * k);
    const std::int32_t right = clamp_i32(b.right * k), bottom = clamp_i32(b.bottom * k);
    Extents e{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    if (coord_type == kCoordScreen) {
        e.x += placement_.x;
        e.y += placement_.y;
    } else if (coord_type == kCoordParent && o->parent) {
        // Asks for the parent in window coordinates, so the call goes one level up and no further.
        const Extents pe = extents_of(Path{*o->parent}, kCoordWindow);
        e.x -= pe.x;
        e.y -= pe.y;
    }
    return e;
}

// Walks down from p to the topmost child under the point at each level. p itself is not tested: a
// point that hits none of its children gives none. A child that reaches beyond its parent is found
// only where the parent is hit too.
std::optional<Path> Tree::at_point(const Path& p, std::int32_t x, std::int32_t y, std::uint32_t coord_type) const {
    if (coord_type == kCoordScreen) {
        x -= placement_.x;
        y -= placement_.y;
    }
    const auto inside = [&](const Path& q) {
        const Extents e = extents_of(q, kCoordWindow);
        // The right and bottom edges are exclusive, so a point on a shared edge belongs to one
        // neighbour only.
        return x >= e.x && y >= e.y && x < e.x + e.width && y < e.y + e.height;
    };
    std::optional<Path> best;
    Path at = p;
    // Later children are drawn over earlier ones.
    for (int depth = 0; depth < 256; ++depth) {
        // The depth limit ends the walk even if child lists form a loop.
        const std::vector<Path> kids = children_of(at);
        const auto hit = std::find_if(kids.rbegin(), kids.rend(), inside);
        if (hit == kids.rend()) break;
        best = *hit;
        at = *hit;
    }
    return best;
}

// The caret comes first and the anchor second, the reverse of the arguments of
// selection_positions. None without a selection or without runs.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Tree::selection_offsets(const Object& o) const {
    if (!o.node.text_selection || o.runs.empty()) return std::nullopt;
    const auto offset = [&](const TextPosition& t) -> std::uint64_t {
        for (std::size_t i = 0; i < o.runs.size(); ++i) {
            if (o.runs[i].node != t.node) continue;
            // A position is capped at the end of its run. With runs starting at 0 and 2 and a
            // length of 5, character 9 of the first run gives 2, and of the second 5. A node that
            // is not among the runs gives 0.
            const std::uint64_t end = i + 1 < o.runs.size() ? o.runs[i + 1].start : o.text_length;
            return std::min(o.runs[i].start + t.character, end);
        }
        return 0;
    };
    return std::pair{offset(o.node.text_selection->focus), offset(o.node.text_selection->anchor)};
}

// Turns offsets back into run positions, capping them at the text length. With runs starting at 0
// and 2 and a length of 5, offset 2 is character 0 of the second run and offset 99 is its
// character 3.
TextSelectionData Tree::selection_positions(const Object& o, std::uint64_t anchor, std::uint64_t focus) const {
    const auto position = [&](std::uint64_t off) -> std::pair<Id, std::uint64_t> {
        off = std::min(off, o.text_length);
        if (o.runs.empty()) return {Id::from_value(1), off};
        // An offset where one run ends and the next starts belongs to the next.
        for (std::size_t i = o.runs.size(); i-- > 0;)
            if (o.runs[i].start <= off) return {o.runs[i].node, off - o.runs[i].start};
        return {o.runs.front().node, 0};
    };
    const auto [an, ac] = position(anchor);
    const auto [fn, fc] = position(focus);
    return TextSelectionData{an, ac, fn, fc};
}

}  // namespace kx::ui::native::atspi
