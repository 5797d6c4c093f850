/*
 * Finds a window by its title, sends pointer, button and key events to the display, and copies
 * pixels back from the root window. find_window should succeed first: until then points count as
 * screen points, window_size gives zeros and the screenshot without arguments takes the whole
 * screen. Points pass through to_screen on their way out, and a picture is cut to the window, then
 * to the screen, before it is turned into RGB bytes. Counting, comparing and writing a picture
 * work on those bytes alone and need no display.
 */
#include "kx/testkit/window/x_input.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <zlib.h>

namespace kx::testkit::window {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// A window that went away between two requests is an answer, not a reason
// for Xlib to end the test process.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Compares the whole WM_NAME title. A window without one, or one that has gone away, counts as not
// titled. Xlib allocates the name, so it goes back through XFree.
bool titled(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    bool same = false;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        same = title == name;
        XFree(name);
    }
    return same;
}

// Depth-first search that tests the window itself before its children. A window manager often puts
// a program's window inside a frame of its own, so looking only at the root's direct children
// could miss it. Windows down to depth 5 are tested; 0 means nothing was found.
Window search(Display* d, Window w, const std::string& title, int depth) {
    if (titled(d, w, title)) return w;
    if (depth > 4) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return 0;
    Window found = 0;
    // The loop ends at the first match but still reaches the XFree below, since the child list
    // belongs to the caller.
    for (unsigned int i = 0; i < n && found == 0; ++i) found = search(d, children[i], title, depth + 1);
    if (children != nullptr) XFree(children);
    return found;
}

// Highest byte first, as PNG wants its numbers: 258 becomes 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The length field counts the data only, while the checksum covers the type and the data but
    // not the length, so the start is noted after the length is written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

// Packs each pixel into one 24-bit number and counts the distinct ones. The rectangle is clipped
// first: x = -5 with w = 20 looks at columns 0 to 14. One wholly outside gives 0.
std::size_t Screenshot::colours(int x, int y, int w, int h) const {
    std::set<std::uint32_t> seen;
    for (int j = std::max(y, 0); j < std::min<int>(y + h, static_cast<int>(height)); ++j) {
        for (int i = std::max(x, 0); i < std::min<int>(x + w, static_cast<int>(width)); ++i) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(j) * width + i) * 3];
            seen.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    }
    return seen.size();
}

std::size_t Screenshot::differing(const Screenshot& other, int x, int y, int w, int h) const {
    // Pictures of different sizes give the largest std::size_t rather than 0, so they do not pass
    // for equal.
    if (other.width != width || other.height != height) return static_cast<std::size_t>(-1);
    std::size_t n = 0;
    for (int j = std::max(y, 0); j < std::min<int>(y + h, static_cast<int>(height)); ++j) {
        for (int i = std::max(x, 0); i < std::min<int>(x + w, static_cast<int>(width)); ++i) {
            const std::size_t at = (static_cast<std::size_t>(j) * width + i) * 3;
            if (rgb[at] != other.rgb[at] || rgb[at + 1] != other.rgb[at + 1] || rgb[at + 2] != other.rgb[at + 2]) ++n;
        }
    }
    return n;
}

bool Screenshot::write_png(const std::filesystem::path& path) const {
    if (width == 0 || height == 0) return false;
    std::vector<std::uint8_t> raw;
    raw.reserve((std::size_t{width} * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, and 0 means the row is stored unfiltered. A
        // picture of 2×2 pixels thus takes (2 * 3 + 1) * 2 = 14 bytes before compression.
        raw.push_back(0);
        const auto* row = &rgb[std::size_t{y} * width * 3];
        raw.insert(raw.end(), row, row + std::size_t{width} * 3);
    }
    // compressBound gives the worst case. compress then overwrites packed_size with the length
    // really used, and the resize below trims the buffer to it.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
    packed.resize(packed_size);
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    // In order: bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods,
    // all 0. With the width and height this makes the 13 bytes that IHDR must have.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

XInput::XInput(const std::string& display) {
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (d == nullptr) {
        failure_ = "cannot open the X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        failure_ = "the X display has no XTest extension";
        return;
    }
    // The handler applies to the whole process, not just this connection. From here on a failed
    // request shows only in what the Xlib call returns.
    XSetErrorHandler(ignore_error);
    // Set last, so ok() is true only when both the display and XTest are there.
    display_ = d;
}

XInput::~XInput() {
    if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

// Looks at least once, even with a limit of zero, then every 50 ms until the time is up. A failed
// search leaves window_ at 0, so a window found earlier is forgotten.
bool XInput::find_window(const std::string& title, std::chrono::milliseconds limit) {
    if (!ok()) return false;
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        window_ = search(dpy(display_), DefaultRootWindow(dpy(display_)), title, 0);
        if (window_ != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    failure_ = "no window titled \"" + title + "\" appeared";
    return false;
}

// Asks the server for the window's place on each call, so a window that has moved since it was
// found is still hit. Before a window is found the point stays as it is.
void XInput::to_screen(int& x, int& y) {
    if (window_ == 0) return;
    Window child = 0;
    int sx = 0, sy = 0;
    XTranslateCoordinates(dpy(display_), window_, DefaultRootWindow(dpy(display_)), x, y, &sx, &sy, &child);
    x = sx;
    y = sy;
}

void XInput::move(int x, int y) {
    if (!ok()) return;
    to_screen(x, y);
    // Screen -1 means the screen the pointer is on, and the last argument is the delay.
    XTestFakeMotionEvent(dpy(display_), -1, x, y, 0);
    // Xlib buffers requests, so without the flush the motion could sit in the process while the
    // test waits for its effect.
    XFlush(dpy(display_));
}

void XInput::button(int x, int y, bool down, unsigned button) {
    if (!ok()) return;
    // The pointer goes to the point first, because an XTest button event carries no position and
    // acts wherever the pointer is.
    move(x, y);
    XTestFakeButtonEvent(dpy(display_), button, down ? True : False, 0);
    XFlush(dpy(display_));
}

void XInput::click(int x, int y, unsigned button) {
    // A person's click: the pointer arrives, then the press and release a
    // moment apart, so the program sees each in its own frame.
    move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    this->button(x, y, true, button);
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    this->button(x, y, false, button);
}

// False when X does not know the name or the keyboard map has no key for it. Only the key itself
// is sent; a modifier has to be held by a separate call with `down` true and let go afterwards.
bool XInput::key_state(const std::string& name, bool down) {
    if (!ok()) return false;
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(dpy(display_), sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(dpy(display_), code, down ? True : False, 0);
    XFlush(dpy(display_));
    return true;
}

bool XInput::key(const std::string& name) {
    if (!key_state(name, true)) return false;
    // Keeps the key down long enough for a program that looks at its input once a frame to notice
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    return key_state(name, false);
}

bool XInput::close_window() {
    if (window_ == 0) return false;
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as the longs in data.l: the protocol's atom first, then a
    // timestamp.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // The message goes straight to the window. True says only that it was sent; the program
    // decides whether to close.
    const bool sent = XSendEvent(d, window_, False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

bool XInput::pointer_held() {
    if (!ok()) return false;
    Display* d = dpy(display_);
    // The test is to try a grab of its own: the server answers AlreadyGrabbed when another client
    // has the pointer. A grab that succeeds is given back at once, and XSync waits until the
    // server has handled that, so input sent next is not caught by it.
    const int got = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                 None, CurrentTime);
    if (got == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return got == AlreadyGrabbed;
}

Screenshot XInput::screenshot() {
    const auto [w, h] = window_size();
    if (window_ == 0) {
        Screenshot shot;
        if (!ok()) return shot;
        XWindowAttributes screen;
        if (XGetWindowAttributes(dpy(display_), DefaultRootWindow(dpy(display_)), &screen) == 0) return shot;
        return read_root(0, 0, screen.width, screen.height);
    }
    return screenshot(0, 0, w, h);
}

Screenshot XInput::screenshot(int x, int y, int w, int h) {
    if (!ok() || window_ == 0) return {};
    const auto [width, height] = window_size();
    // Only what lies inside the window.
    const int left = std::max(x, 0), top = std::max(y, 0);
    // Uses the unclipped x and y, so the part cut off at the left or top is not added at the right
    // or bottom: x = -10 with w = 30 gives columns 0 to 19.
    const int right = std::min(x + w, width), bottom = std::min(y + h, height);
    if (right <= left || bottom <= top) return {};
    int sx = left, sy = top;
    to_screen(sx, sy);
    return read_root(sx, sy, right - left, bottom - top);
}

std::pair<int, int> XInput::window_size() {
    if (!ok() || window_ == 0) return {0, 0};
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy(display_), window_, &attributes) == 0) return {0, 0};
    return {attributes.width, attributes.height};
}

Screenshot XInput::read_root(int x, int y, int w, int h) {
    Screenshot shot;
    Display* d = dpy(display_);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes screen;
    if (XGetWindowAttributes(d, root, &screen) == 0) return shot;
    // What shows on the screen: read from the root, so a window larger than
    // the screen gives its visible part.
    const int left = std::max(x, 0), top = std::max(y, 0);
    // Clipped the same way against the screen: x = -20 with w = 100 leaves 80 columns from 0.
    // XGetImage on the root fails for a rectangle that reaches past the screen, so this has to
    // come before it.
    w = std::min(x + w, screen.width) - left;
    h = std::min(y + h, screen.height) - top;
    if (w <= 0 || h <= 0) return shot;
    XImage* image =
        XGetImage(d, root, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = static_cast<std::uint32_t>(w);
    shot.height = static_cast<std::uint32_t>(h);
    shot.rgb.resize(std::size_t{shot.width} * shot.height * 3);
    for (std::uint32_t row = 0; row < shot.height; ++row) {
        for (std::uint32_t col = 0; col < shot.width; ++col) {
            const unsigned long p = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
            std::uint8_t* o = &shot.rgb[(std::size_t{row} * shot.width + col) * 3];
            // Masks out one colour and shifts it down by the mask's trailing zero bits: with
            // red_mask 0xff0000, pixel 0x336699 gives 0x330000, and 16 bits down 0x33. Taking the
            // masks from the image handles both RGB and BGR orders.
            o[0] = static_cast<std::uint8_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            o[1] = static_cast<std::uint8_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            o[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    }
    // Frees the pixel data along with the image; the picture has its own copy by now.
    XDestroyImage(image);
    return shot;
}

}  // namespace kx::testkit::window
