// Named threads over pthreads, detached or joinable: the stack size is set
// on the attributes, the kernel name after the start on the thread itself.
#include "kx/base/named_thread.hpp"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include <pthread.h>
#include <sched.h>

#include "kx/base/check.hpp"

namespace kx::base {

namespace {

thread_local std::string t_name;

struct Start {
    std::string name;
    std::function<void()> body;
};

void* run(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    t_name = std::move(start->name);
    ::pthread_setname_np(::pthread_self(), kernel_thread_name(t_name).c_str());
    std::function<void()> body = std::move(start->body);
    start.reset();
    // Every job catches the memory it runs out of and reports it as its own
    // failure; one that does not ends here, its thread with it, and its
    // channel closes as the body's captures go, which its receiver reads as
    // a job that ended without a result. Running out of memory is not a
    // programming error, so it never aborts the program from a worker.
    try {
        body();
    } catch (const std::bad_alloc&) {}
    body = nullptr;
    return nullptr;
}

std::string os_error(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

std::string kernel_thread_name(std::string_view name) {
    std::size_t n = std::min(name.size(), kKernelThreadNameBytes);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return std::string(name.substr(0, n));
}

const std::string& current_thread_name() { return t_name; }

bool run_as_background_work() {
#ifdef SCHED_BATCH
    const sched_param param{};
    return ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param) == 0;
#else
    return false;
#endif
}

namespace {

// The handle is kept as an integer so the header stays free of pthread.h.
static_assert(std::is_trivially_copyable_v<pthread_t> && sizeof(pthread_t) <= sizeof(std::uintptr_t));

std::uintptr_t to_handle(pthread_t thread) {
    std::uintptr_t handle = 0;
    std::memcpy(&handle, &thread, sizeof thread);
    return handle;
}

pthread_t from_handle(std::uintptr_t handle) {
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    return thread;
}

std::expected<pthread_t, std::string> start_thread(std::string name, std::size_t stack_bytes,
                                                   std::function<void()> body, bool detached) {
    pthread_attr_t attr;
    if (int e = ::pthread_attr_init(&attr); e != 0) return std::unexpected(os_error(e));
    std::unique_ptr<pthread_attr_t, void (*)(pthread_attr_t*)> guard(
        &attr, [](pthread_attr_t* a) { ::pthread_attr_destroy(a); });
    if (int e = ::pthread_attr_setstacksize(&attr, stack_bytes); e != 0) return std::unexpected(os_error(e));
    const int state = detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE;
    if (int e = ::pthread_attr_setdetachstate(&attr, state); e != 0) return std::unexpected(os_error(e));
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    pthread_t thread;
    if (int e = ::pthread_create(&thread, &attr, run, start.get()); e != 0) return std::unexpected(os_error(e));
    start.release();  // the thread owns it now
    return thread;
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> spawn_detached(std::string name, std::size_t stack_bytes,
                                                              std::function<void()> body) {
    auto started = start_thread(std::move(name), stack_bytes, std::move(body), true);
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

std::expected<NamedThread, std::string> spawn_named(std::string name, std::size_t stack_bytes,
                                                    std::function<void()> body) {
    auto started = start_thread(std::move(name), stack_bytes, std::move(body), false);
    if (!started) return std::unexpected(std::move(started.error()));
    return NamedThread(to_handle(*started));
}

NamedThread::NamedThread(NamedThread&& other) noexcept : handle_(other.handle_), joinable_(other.joinable_) {
    other.joinable_ = false;
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
    if (this != &other) {
        join();
        handle_ = other.handle_;
        joinable_ = other.joinable_;
        other.joinable_ = false;
    }
    return *this;
}

NamedThread::~NamedThread() { join(); }

void NamedThread::join() {
    if (!joinable_) return;
    const pthread_t thread = from_handle(handle_);
    KX_CHECK(!::pthread_equal(thread, ::pthread_self()), "a thread is joined by its owner, never by itself");
    joinable_ = false;
    const int e = ::pthread_join(thread, nullptr);
    KX_CHECK(e == 0, "a joinable thread that was started joins");
}

}  // namespace kx::base
