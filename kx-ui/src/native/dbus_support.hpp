// The small pieces of libdbus both D-Bus clients of the window layer use (the
// portal's file chooser and the screen-reader adapter): owning handles for
// private connections, messages and errors, and how the session bus is found.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <dbus/dbus.h>

namespace kx::ui::native::dbus {

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

class Error {
public:
    Error() { dbus_error_init(&e_); }
    ~Error() { dbus_error_free(&e_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &e_; }
    bool set() const { return dbus_error_is_set(&e_) != 0; }
    std::string text() const { return set() ? std::string(e_.name) + ": " + (e_.message ? e_.message : "") : ""; }

private:
    DBusError e_;
};

// The session bus: the given address, else DBUS_SESSION_BUS_ADDRESS, else the
// user bus socket of a systemd session; empty when there is none.
std::string session_bus_address(std::string_view given);

// A private connection registered on the bus at the address, or none with the
// reason in `error`.
Connection open_private(const std::string& address, Error& error);

}  // namespace kx::ui::native::dbus
