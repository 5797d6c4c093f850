// What a screen reader finds of a program: its accessible objects read over
// the AT-SPI bus, each with its role, name and place in the window.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kx::testkit::window {

struct AccessibleNode {
    std::string role;  // AT-SPI's role name: "push button", "list item", "label"…
    std::string name;
    std::string value;                        // list items only: their text, as a screen reader reads it
    std::string description;                  // list items only: the description a screen reader offers
    int x = 0, y = 0, width = 0, height = 0;  // window coordinates
    int depth = 0;
    // The object lies in the window and is not clipped out of view (AT-SPI's
    // "showing" state).
    bool showing = false;
    // It takes input: not greyed, and not under a dialog that blocks it.
    bool enabled = true;
    // Where the object lives on the bus, for a request made of it.
    std::string bus_name, object_path;

    int centre_x() const { return x + width / 2; }
    int centre_y() const { return y + height / 2; }
};

struct AccessibleTree {
    std::vector<AccessibleNode> nodes;  // depth first, the window frame first

    // The first node of this role whose name is `name` (or starts with it
    // when `prefix`).
    const AccessibleNode* find(const std::string& role, const std::string& name, bool prefix = false) const;
    // One line per named node, for a failure message.
    std::string describe() const;
};

class AccessibleReader {
public:
    // Connects to the accessibility bus at `address`.
    explicit AccessibleReader(const std::string& address);
    ~AccessibleReader();
    AccessibleReader(const AccessibleReader&) = delete;
    AccessibleReader& operator=(const AccessibleReader&) = delete;

    bool ok() const { return connection_ != nullptr; }
    // The tree of the registered application named `application` now; empty
    // when no such application is registered.
    AccessibleTree read(const std::string& application);
    // Asks the program to give the object the keyboard focus, as a screen
    // reader's focus command does; whether the program took the request.
    bool grab_focus(const AccessibleNode& node);

private:
    void* connection_ = nullptr;
};

void pause_briefly();

}  // namespace kx::testkit::window
