// Named detached threads over pthreads: the stack size is set on the
// attributes, the kernel name after the start on the thread itself.
#include "kx/base/named_thread.hpp"

#include <cstring>
#include <memory>

#include <pthread.h>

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
    body();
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

[[nodiscard]] std::expected<void, std::string> spawn_detached(std::string name, std::size_t stack_bytes,
                                                              std::function<void()> body) {
    pthread_attr_t attr;
    if (int e = ::pthread_attr_init(&attr); e != 0) return std::unexpected(os_error(e));
    std::unique_ptr<pthread_attr_t, void (*)(pthread_attr_t*)> guard(
        &attr, [](pthread_attr_t* a) { ::pthread_attr_destroy(a); });
    if (int e = ::pthread_attr_setstacksize(&attr, stack_bytes); e != 0) return std::unexpected(os_error(e));
    if (int e = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED); e != 0)
        return std::unexpected(os_error(e));
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    pthread_t thread;
    if (int e = ::pthread_create(&thread, &attr, run, start.get()); e != 0) return std::unexpected(os_error(e));
    start.release();  // the thread owns it now
    return {};
}

}  // namespace kx::base
