// Plain libdbus client calls for tests: a private connection to a bus, a
// blocking call, and the children an AT-SPI object lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace kx::testkit::window {

// A registered private connection, or null.
DBusConnection* dbus_connect(const std::string& address);
void dbus_disconnect(DBusConnection*& c);
// Sends `m` (consumed) and waits up to 5 s; the reply or null.
DBusMessage* dbus_call(DBusConnection* c, DBusMessage* m);

// An accessible object: its bus name and object path.
using AccessibleRef = std::pair<std::string, std::string>;
// The children the object lists, without null references.
std::vector<AccessibleRef> accessible_children(DBusConnection* c, const AccessibleRef& of);
// The applications the AT-SPI registry lists.
std::vector<AccessibleRef> registered_applications(DBusConnection* c);

}  // namespace kx::testkit::window
