// Puts a frame's changed rectangles into an X11 window with XPutImage on
// SDL's own display connection: a processor-drawn frame then sends the X
// server only what changed, not the whole window each time.
#include "native/x11_blitter.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace kx::ui::native {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

class X11Blitter final : public WindowBlitter {
public:
    X11Blitter(Display* display, ::Window window, Visual* visual, GC gc)
        : display_(display), window_(window), visual_(visual), gc_(gc) {}
    ~X11Blitter() override { XFreeGC(display_, gc_); }

    void put(const std::uint8_t* pixels, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height) override {
        if (width == 0 || height == 0) return;
        XImage* image = XCreateImage(display_, visual_, 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<std::uint8_t*>(pixels)), width, height, 32,
                                     static_cast<int>(width * 4));
        if (image == nullptr) return;
        XPutImage(display_, window_, gc_, image, 0, 0, static_cast<int>(x), static_cast<int>(y), width, height);
        image->data = nullptr;  // the caller's pixels
        XDestroyImage(image);
    }
    void flush() override { XFlush(display_); }

private:
    Display* display_;
    ::Window window_;
    Visual* visual_;
    GC gc_;
};

// 32 bits a pixel at depth 24, blue in the lowest byte.
bool takes_bgrx(Display* display, const XWindowAttributes& a) {
    if (a.depth != 24 || a.visual == nullptr || ImageByteOrder(display) != LSBFirst) return false;
    if (a.visual->red_mask != 0xff0000ul || a.visual->green_mask != 0xff00ul || a.visual->blue_mask != 0xfful)
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool ok = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == 24) ok = formats[i].bits_per_pixel == 32;
    if (formats != nullptr) XFree(formats);
    return ok;
}

}  // namespace

std::unique_ptr<WindowBlitter> make_x11_blitter(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    const ::Window target = info.info.x11.window;
    XWindowAttributes attributes;
    if (display == nullptr || XGetWindowAttributes(display, target, &attributes) == 0 ||
        !takes_bgrx(display, attributes))
        return nullptr;
    GC gc = XCreateGC(display, target, 0, nullptr);
    if (gc == nullptr) return nullptr;
    return std::make_unique<X11Blitter>(display, target, attributes.visual, gc);
}
#else
std::unique_ptr<WindowBlitter> make_x11_blitter(SDL_Window*) { return nullptr; }
#endif

}  // namespace kx::ui::native
