// Puts a frame's changed rectangles into an X11 window on SDL's own display
// connection: a processor-drawn frame then sends the X server only what
// changed, not the whole window each time. Where the server shares memory
// with the program (MIT-SHM), the pixels are put from a segment it reads in
// place; else, or when attaching the segment fails, with XPutImage through
// the socket.
#include "native/x11_blitter.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if defined(KX_HAVE_XSHM)
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif
#endif

namespace kx::ui::native {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

#if defined(KX_HAVE_XSHM)
// A shared segment the X server has attached, or none.
class SharedSegment {
public:
    SharedSegment() = default;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    ~SharedSegment() { release(); }

    // A segment of at least `bytes`, attached on both sides; false (holding
    // none) where either side refuses.
    bool make(Display* display, std::size_t bytes) {
        release();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return false;
        void* at = shmat(id, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        info_.shmid = id;
        info_.shmaddr = static_cast<char*>(at);
        info_.readOnly = True;
        // The server's refusal comes back as an error, not as a result.
        XSync(display, False);
        refused_ = false;
        XErrorHandler previous = XSetErrorHandler(&SharedSegment::refuse);
        const bool asked = XShmAttach(display, &info_) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        // Marked for removal now: it goes once both sides have let it go.
        shmctl(id, IPC_RMID, nullptr);
        if (!asked || refused_) {
            shmdt(info_.shmaddr);
            info_ = {};
            return false;
        }
        display_ = display;
        bytes_ = bytes;
        return true;
    }
    void release() {
        if (display_ != nullptr) {
            XShmDetach(display_, &info_);
            XSync(display_, False);
            shmdt(info_.shmaddr);
        }
        display_ = nullptr;
        info_ = {};
        bytes_ = 0;
    }
    bool holds(const std::uint8_t* p, std::size_t bytes) const {
        const auto* base = reinterpret_cast<const std::uint8_t*>(info_.shmaddr);
        return display_ != nullptr && p >= base && bytes <= bytes_ && std::size_t(p - base) <= bytes_ - bytes;
    }
    std::span<std::uint8_t> span(std::size_t bytes) const {
        return {reinterpret_cast<std::uint8_t*>(info_.shmaddr), bytes};
    }
    std::size_t size() const { return bytes_; }
    XShmSegmentInfo* info() { return &info_; }

private:
    static int refuse(Display*, XErrorEvent*) {
        refused_ = true;
        return 0;
    }
    static inline bool refused_ = false;
    Display* display_ = nullptr;
    XShmSegmentInfo info_{};
    std::size_t bytes_ = 0;
};
#endif

class X11Blitter final : public WindowBlitter {
public:
    X11Blitter(Display* display, ::Window window, Visual* visual, GC gc, bool shares)
        : display_(display), window_(window), visual_(visual), gc_(gc), shares_(shares) {}
    ~X11Blitter() override {
#if defined(KX_HAVE_XSHM)
        segment_.release();
#endif
        XFreeGC(display_, gc_);
    }

    void put(const std::uint8_t* pixels, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height) override {
        if (width == 0 || height == 0) return;
        auto* data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(pixels));
#if defined(KX_HAVE_XSHM)
        if (segment_.holds(pixels, std::size_t{width} * height * 4)) {
            XImage* image = XShmCreateImage(display_, visual_, 24, ZPixmap, data, segment_.info(), width, height);
            if (image != nullptr) {
                XShmPutImage(display_, window_, gc_, image, 0, 0, static_cast<int>(x), static_cast<int>(y), width,
                             height, False);
                image->data = nullptr;  // the segment's
                XDestroyImage(image);
                pending_ = true;
                return;
            }
        }
#endif
        XImage* image = XCreateImage(display_, visual_, 24, ZPixmap, 0, data, width, height, 32,
                                     static_cast<int>(width * 4));
        if (image == nullptr) return;
        XPutImage(display_, window_, gc_, image, 0, 0, static_cast<int>(x), static_cast<int>(y), width, height);
        image->data = nullptr;  // the caller's pixels
        XDestroyImage(image);
    }
    void flush() override { XFlush(display_); }

    std::span<std::uint8_t> room(std::size_t bytes) override {
#if defined(KX_HAVE_XSHM)
        if (!shares_ || bytes == 0) return {};
        // The server reads a put segment when it takes the request: once it
        // has answered a round trip after them, the pixels may be rewritten.
        if (pending_) XSync(display_, False);
        pending_ = false;
        if (bytes > segment_.size() && !segment_.make(display_, bytes)) {
            shares_ = false;  // refused once: the socket from now on
            return {};
        }
        return segment_.span(bytes);
#else
        (void)bytes;
        return {};
#endif
    }

private:
    Display* display_;
    ::Window window_;
    Visual* visual_;
    GC gc_;
    bool shares_;
#if defined(KX_HAVE_XSHM)
    SharedSegment segment_;
    bool pending_ = false;
#endif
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

// Whether the server offers shared-memory images (ZPixmap ones are all
// this blitter puts).
bool shares_memory(Display* display) {
#if defined(KX_HAVE_XSHM)
    return XShmQueryExtension(display) == True && XShmPixmapFormat(display) == ZPixmap;
#else
    (void)display;
    return false;
#endif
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
    return std::make_unique<X11Blitter>(display, target, attributes.visual, gc, shares_memory(display));
}
#else
std::unique_ptr<WindowBlitter> make_x11_blitter(SDL_Window*) { return nullptr; }
#endif

}  // namespace kx::ui::native
