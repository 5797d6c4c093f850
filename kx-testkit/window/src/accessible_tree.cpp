// Plain libdbus calls of the AT-SPI interfaces: the registry's children,
// each object's Name property, role name, children, extents and states, a list row's value, and the focus request.
#include "kx/testkit/window/accessible_tree.hpp"

#include <cstdio>
#include <thread>
#include <utility>

#include <dbus/dbus.h>

#include "kx/testkit/window/dbus_client.hpp"

namespace kx::testkit::window {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
// An AT-SPI reference with this path stands for no object. accessible_children drops such
// references, so walk does not spend calls on them.
constexpr const char* kNull = "/org/a11y/atspi/null";
// Upper bound on the nodes of one read. Together with the depth limit in walk it ends a read of a
// tree that is huge or that leads back into itself.
constexpr std::size_t kNodeLimit = 20000;

DBusConnection* bus(void* c) { return static_cast<DBusConnection*>(c); }

using Ref = AccessibleRef;
// Takes over the reply and releases it; null gives an empty string. The string may stand bare
// (GetRoleName, GetText) or inside a variant (Properties.Get). Any other type also gives an empty
// string, so a caller cannot tell a failed call from an empty value.
std::string string_reply(DBusMessage* r) {
    std::string out;
    if (r == nullptr) return out;
    DBusMessageIter it, v;
    const char* s = nullptr;
    if (dbus_message_iter_init(r, &it)) {
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&it, &v);
            if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&v, &s);
        } else if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&it, &s);
        }
    }
    // `s` points into the message, so the copy has to be made before the unref below.
    if (s != nullptr) out = s;
    dbus_message_unref(r);
    return out;
}

std::string property_of(DBusConnection* c, const Ref& of, const char* iface, const char* prop) {
    DBusMessage* m =
        dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), "org.freedesktop.DBus.Properties", "Get");
    // libdbus takes a string argument by the address of its char pointer, and DBUS_TYPE_INVALID
    // ends the list.
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
    return string_reply(dbus_call(c, m));
}

std::string name_of(DBusConnection* c, const Ref& of) { return property_of(c, of, kAccessible, "Name"); }
std::string description_of(DBusConnection* c, const Ref& of) { return property_of(c, of, kAccessible, "Description"); }

// A slider's current value, in its shortest decimal form.
std::string current_value_of(DBusConnection* c, const Ref& of) {
    const char* iface = "org.a11y.atspi.Value";
    const char* prop = "CurrentValue";
    DBusMessage* m =
        dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), "org.freedesktop.DBus.Properties", "Get");
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
    DBusMessage* r = dbus_call(c, m);
    if (r == nullptr) return {};
    std::string out;
    DBusMessageIter it, v;
    // string_reply would give an empty string here, since the variant holds a double, so the
    // variant is opened by hand.
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&it, &v);
        if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_DOUBLE) {
            double d = 0;
            dbus_message_iter_get_basic(&v, &d);
            char text[32];
            // %g keeps six significant digits and drops trailing zeros: 40.0 gives "40", 0.25
            // gives "0.25", and 1234567.0 gives "1.23457e+06".
            std::snprintf(text, sizeof text, "%g", d);
            out = text;
        }
    }
    dbus_message_unref(r);
    return out;
}

// The whole text of an object with the Text interface.
std::string text_of(DBusConnection* c, const Ref& of) {
    DBusMessage* m = dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), kText, "GetText");
    dbus_int32_t start = 0;
    // An end offset of -1 asks for everything up to the end of the text.
    dbus_int32_t end = -1;
    dbus_message_append_args(m, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
    return string_reply(dbus_call(c, m));
}

std::string role_of(DBusConnection* c, const Ref& of) {
    return string_reply(
        dbus_call(c, dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), kAccessible, "GetRoleName")));
}

// Fills the node's rectangle from the reply's struct of x, y, width and height. With no reply, or
// one of another type, the node keeps the values it had.
void extents_of(DBusConnection* c, const Ref& of, AccessibleNode& node) {
    DBusMessage* m = dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), kComponent, "GetExtents");
    // Coordinate type 1 is relative to the window, 0 would be to the screen. page_faults compares
    // these rectangles with a window that starts at (0,0), so it depends on this choice.
    dbus_uint32_t window_coordinates = 1;
    dbus_message_append_args(m, DBUS_TYPE_UINT32, &window_coordinates, DBUS_TYPE_INVALID);
    DBusMessage* r = dbus_call(c, m);
    if (r == nullptr) return;
    DBusMessageIter it, box;
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
        dbus_message_iter_recurse(&it, &box);
        int* fields[] = {&node.x, &node.y, &node.width, &node.height};
        for (int* f : fields) {
            // Past the last field the iterator reports DBUS_TYPE_INVALID, so a short struct ends
            // the loop here too, and the fields read so far stay.
            if (dbus_message_iter_get_arg_type(&box) != DBUS_TYPE_INT32) break;
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic(&box, &v);
            *f = v;
            dbus_message_iter_next(&box);
        }
    }
    dbus_message_unref(r);
}

// The "showing" and "enabled" states of the object's state set.
void states_of(DBusConnection* c, const Ref& of, AccessibleNode& node) {
    constexpr unsigned kEnabled = 8;   // ATSPI_STATE_ENABLED
    constexpr unsigned kShowing = 25;  // ATSPI_STATE_SHOWING
    DBusMessage* r =
        dbus_call(c, dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), kAccessible, "GetState"));
    if (r == nullptr) return;
    DBusMessageIter it, words;
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&it, &words);
        // The state set comes as 32-bit words, with state n at bit n % 32 of word n / 32. Both
        // states wanted here are below 32, so word 0 holds them: 0x02000100 has bits 8 and 25 set
        // and means enabled and showing. The later words are only stepped over.
        for (unsigned word = 0; dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32; ++word) {
            dbus_uint32_t bits = 0;
            dbus_message_iter_get_basic(&words, &bits);
            if (word == 0) {
                node.enabled = (bits >> kEnabled & 1u) != 0;
                node.showing = (bits >> kShowing & 1u) != 0;
            }
            dbus_message_iter_next(&words);
        }
    }
    dbus_message_unref(r);
}

// Adds the object and then everything below it, depth first. Each object costs several blocking
// calls, one after another, which is why values are read for a few roles only.
void walk(DBusConnection* c, const Ref& at, int depth, AccessibleTree& tree) {
    // Levels 0 to 32 are kept. The size test is repeated on each entry, so once the tree is full
    // the remaining siblings return at once.
    if (tree.nodes.size() >= kNodeLimit || depth > 32) return;
    AccessibleNode node;
    node.role = role_of(c, at);
    node.name = name_of(c, at);
    // A list row's value is what a screen reader says after its name (a
    // team's victories) and its description the row's whole text where it
    // has one (a setting with its value), a slider's value its position;
    // other roles' values are not read, to keep a read quick.
    if (node.role == "list item") {
        node.value = text_of(c, at);
        node.description = description_of(c, at);
    }
    if (node.role == "slider") node.value = current_value_of(c, at);
    node.depth = depth;
    node.bus_name = at.first;
    node.object_path = at.second;
    extents_of(c, at, node);
    states_of(c, at, node);
    // The parent has to be stored before its children: parents_of in the page check and the
    // indentation in describe both work out the nesting from this order and the depths.
    tree.nodes.push_back(std::move(node));
    for (const Ref& child : accessible_children(c, at)) walk(c, child, depth + 1, tree);
}

}  // namespace

// Gives the first match in tree order, or null. The pointer leads into `nodes`, so it holds only
// while the tree lives and its list is unchanged. With `prefix` set, an empty name matches the
// first object of the role.
const AccessibleNode* AccessibleTree::find(const std::string& role, const std::string& name, bool prefix) const {
    for (const AccessibleNode& n : nodes) {
        if (n.role != role) continue;
        if (prefix ? n.name.starts_with(name) : n.name == name) return &n;
    }
    return nullptr;
}

// Two spaces of indent for each level. Nameless objects are left out but their level still counts,
// so a named object at depth 3 is indented by six spaces even when its parent is not printed.
std::string AccessibleTree::describe() const {
    std::string out;
    for (const AccessibleNode& n : nodes) {
        if (n.name.empty()) continue;
        out += std::string(static_cast<std::size_t>(n.depth) * 2, ' ') + "[" + n.role + "] " + n.name +
               (n.value.empty() ? "" : " = " + n.value) + (n.description.empty() ? "" : " (" + n.description + ")") +
               "\n";
    }
    return out.empty() ? "(nothing named)\n" : out;
}

// A failed connection is kept as null; read then gives an empty tree and grab_focus gives false.
AccessibleReader::AccessibleReader(const std::string& address) : connection_(dbus_connect(address)) {}

AccessibleReader::~AccessibleReader() {
    DBusConnection* c = bus(connection_);
    dbus_disconnect(c);
}

// Takes the first registered application whose name is exactly `application`. The application
// object itself is not stored: its children are the roots, at depth 0. When no name matches, the
// tree is empty.
AccessibleTree AccessibleReader::read(const std::string& application) {
    AccessibleTree tree;
    if (connection_ == nullptr) return tree;
    DBusConnection* c = bus(connection_);
    for (const Ref& app : registered_applications(c)) {
        if (name_of(c, app) != application) continue;
        for (const Ref& top : accessible_children(c, app)) walk(c, top, 0, tree);
        break;
    }
    return tree;
}

// The node carries the bus name and path that walk stored, so it can be used after the read. False
// covers a missing connection, a node without an address, a failed call and an object that
// declines the focus.
bool AccessibleReader::grab_focus(const AccessibleNode& node) {
    if (connection_ == nullptr || node.bus_name.empty() || node.object_path.empty()) return false;
    DBusMessage* r = dbus_call(
        bus(connection_),
        dbus_message_new_method_call(node.bus_name.c_str(), node.object_path.c_str(), kComponent, "GrabFocus"));
    if (r == nullptr) return false;
    // libdbus writes a boolean as a dbus_bool_t, which is wider than a C++ bool, so it needs a
    // variable of its own type. It stays FALSE when the reply holds something else.
    dbus_bool_t taken = FALSE;
    DBusMessageIter it;
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_BOOLEAN)
        dbus_message_iter_get_basic(&it, &taken);
    dbus_message_unref(r);
    return taken == TRUE;
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

DBusConnection* dbus_connect(const std::string& address) {
    DBusError e;
    dbus_error_init(&e);
    // A private connection belongs to the caller alone, so closing it later disturbs no other
    // libdbus user in the process.
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
    // Registering says hello to the bus and obtains a unique name; the bus does not accept other
    // calls before that.
    if (c != nullptr && !dbus_bus_register(c, &e)) {
        // libdbus wants a private connection closed before its last reference is dropped.
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&e);
    // With this off, losing the bus does not make libdbus end the test process; later calls return
    // null instead.
    if (c != nullptr) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

// Clears the caller's pointer, so a second call with the same variable does nothing.
void dbus_disconnect(DBusConnection*& c) {
    if (c == nullptr) return;
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
}

DBusMessage* dbus_call(DBusConnection* c, DBusMessage* m) {
    DBusError e;
    dbus_error_init(&e);
    // Blocks for at most 5000 ms. An error reply is turned into `e` and gives null just as a
    // timeout does, and the reason is dropped with `e`. The caller owns a reply that is not null
    // and has to unref it.
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c, m, 5000, &e);
    dbus_error_free(&e);
    dbus_message_unref(m);
    return r;
}

// The reply is an array of structs, each a bus name and an object path. A failed call gives an
// empty list, the same as an object without children.
std::vector<AccessibleRef> accessible_children(DBusConnection* c, const AccessibleRef& of) {
    std::vector<AccessibleRef> out;
    DBusMessage* r =
        dbus_call(c, dbus_message_new_method_call(of.first.c_str(), of.second.c_str(), kAccessible, "GetChildren"));
    if (r == nullptr) return out;
    DBusMessageIter it, list, ref;
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        for (dbus_message_iter_recurse(&it, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
            dbus_message_iter_recurse(&list, &ref);
            const char* name = nullptr;
            const char* path = nullptr;
            dbus_message_iter_get_basic(&ref, &name);
            dbus_message_iter_next(&ref);
            dbus_message_iter_get_basic(&ref, &path);
            // Both strings point into the reply, so they are copied into the list before the reply
            // is released.
            if (name != nullptr && path != nullptr && std::string(path) != kNull) out.emplace_back(name, path);
        }
    }
    dbus_message_unref(r);
    return out;
}

// The registry's root object has the running accessible applications as its children, so the
// ordinary child listing serves here.
std::vector<AccessibleRef> registered_applications(DBusConnection* c) {
    return accessible_children(c, {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
}

}  // namespace kx::testkit::window
