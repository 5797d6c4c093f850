// How the window layer's D-Bus clients find and join a bus.
#include "dbus_support.hpp"

#include <cstdlib>

#include <sys/stat.h>

namespace kx::ui::native::dbus {

std::string session_bus_address(std::string_view given) {
    if (!given.empty()) return std::string(given);
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') return a;
    // The user bus of a systemd session, which libdbus itself would find, but
    // without its X11 autolaunch, which would start a bus just for this.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run == '/') {
        const std::string socket = std::string(run) + "/bus";
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            char* escaped = dbus_address_escape_value(socket.c_str());
            if (escaped == nullptr) return {};
            std::string out = std::string("unix:path=") + escaped;
            dbus_free(escaped);
            return out;
        }
    }
    return {};
}

Connection open_private(const std::string& address, Error& error) {
    dbus_threads_init_default();
    Connection bus{dbus_connection_open_private(address.c_str(), error.get())};
    if (!bus) return nullptr;
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    if (!dbus_bus_register(bus.get(), error.get())) return nullptr;
    return bus;
}

}  // namespace kx::ui::native::dbus
