// What a person does to a window on an X display, sent through the XTest
// extension (as a keyboard and mouse would), and what they see of it: the
// window's pixels read back from the display.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kx::testkit::window {

struct Screenshot {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top down

    // Distinct colours in the rectangle (clipped to the picture).
    std::size_t colours(int x, int y, int w, int h) const;
    std::size_t colours() const { return colours(0, 0, static_cast<int>(width), static_cast<int>(height)); }
    // Pixels that differ from `other` in the rectangle (the same size needed).
    std::size_t differing(const Screenshot& other, int x, int y, int w, int h) const;
    // A PNG file of the picture; false when it could not be written.
    bool write_png(const std::filesystem::path& path) const;
};

class XInput {
public:
    // Connects to the named display (":N"), $DISPLAY when empty; `ok()`
    // says whether it and XTest are there.
    explicit XInput(const std::string& display = {});
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& failure() const { return failure_; }

    // Waits for a top-level window with this title; true when found. The
    // points below are relative to that window.
    bool find_window(const std::string& title, std::chrono::milliseconds limit);
    void move(int x, int y);
    // Button 1 is the primary button, 3 the secondary.
    void click(int x, int y, unsigned button = 1);
    void button(int x, int y, bool down, unsigned button = 1);
    // An X key symbol name ("Return", "Escape", "space", "Right", "a").
    bool key(const std::string& name);
    bool key_state(const std::string& name, bool down);
    // The close a window manager sends when the title bar's close button is
    // pressed (a WM_DELETE_WINDOW message); false when it could not be sent.
    bool close_window();
    // Whether another client holds the pointer (a window that confines it),
    // so that it cannot reach the window manager's title bar.
    bool pointer_held();
    // The window's pixels now.
    Screenshot screenshot();
    // The pixels of one rectangle of the window now (the part that shows on
    // the screen), read alone so that looking at one control stays cheap.
    Screenshot screenshot(int x, int y, int w, int h);
    // The window's size; zero before the window is found.
    std::pair<int, int> window_size();

private:
    void to_screen(int& x, int& y);
    Screenshot read_root(int x, int y, int w, int h);
    void* display_ = nullptr;
    unsigned long window_ = 0;
    std::string failure_;
};

}  // namespace kx::testkit::window
