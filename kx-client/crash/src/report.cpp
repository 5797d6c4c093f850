// Panic, startup and fatal-signal reports. The signal path writes only into
// buffers prepared at start-up, because nothing else is safe inside a handler.
#include "kx/client/crash/report.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/check.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/ui/native/host.hpp"

// The linker's marks around the program's own code.
extern "C" char __executable_start;
extern "C" char etext;

namespace kx::client::crash {

namespace fs = std::filesystem;

std::string panic_text(std::string_view message, const std::optional<Location>& location,
                       std::string_view unknown_where) {
    std::string where = location ? fmt::format("{}:{}:{}", location->file, location->line, location->column)
                                 : std::string(unknown_where);
    return fmt::format("Tarvold {} panic\nLocation: {}\nMessage: {}\n", kVersion, where, message);
}

std::string startup_text(std::string_view error) {
    return fmt::format("Tarvold {} startup error\nError: {}\n", kVersion, error);
}

std::string crash_dialog_text(std::string_view intro, std::string_view message, const std::optional<fs::path>& log) {
    std::string text(intro);
    text += "\n\n";
    text += base::utf8_prefix(message, kDialogMessageLimit);
    if (log) {
        text += "\n\nDetails were written to:\n";
        text += log->string();
    }
    text += "\n\nSee RECOVERY_GUIDE.md for troubleshooting and recovery steps.";
    return text;
}

std::optional<fs::path> write_crash_log_at(const std::optional<fs::path>& path, std::string_view text) {
    if (!path) return std::nullopt;
    fs::path parent = path->parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return std::nullopt;
    }
    // Nothing there, or a regular file: anything else is left untouched.
    auto placeable = [&] {
        struct stat st {};
        if (::lstat(path->c_str(), &st) == 0) return S_ISREG(st.st_mode);
        return errno == ENOENT;
    };
    if (!placeable()) return std::nullopt;
    std::string_view cut = base::utf8_prefix(text, kCrashLogLimit);
    auto written =
        base::replace_file(*path, std::span(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()), placeable);
    if (!written) return std::nullopt;
    return path;
}

std::optional<fs::path> write_crash_log(std::string_view text) {
    return write_crash_log_at(desktop::crash_log_path(), text);
}

Reporter::Reporter(LogPath log_path, Dialog dialog, Stream err)
    : log_path_(std::move(log_path)), dialog_(std::move(dialog)), err_(std::move(err)) {}

void Reporter::report_panic(const std::optional<std::string>& message, const std::optional<Location>& location,
                            std::string_view unknown_where) {
    const std::string shown = message.value_or("unknown panic payload");
    const std::string text = panic_text(shown, location, unknown_where);
    std::optional<fs::path> log;
    {
        // A second panic waits here, so neither the log nor standard error
        // ever holds two reports mixed together.
        std::lock_guard guard(lock_);
        log = write_crash_log_at(log_path_(), text);
        std::string out = text + "\n";
        if (log) out += fmt::format("Crash log written to: {}\n", log->string());
        err_(out);
    }
    dialog_gate("Tarvold Error",
                crash_dialog_text("Tarvold encountered an unexpected error and must close:", shown, log));
}

void Reporter::report_startup_failure(std::string_view error) {
    std::optional<fs::path> log;
    {
        std::lock_guard guard(lock_);
        log = write_crash_log_at(log_path_(), startup_text(error));
        std::string out = fmt::format("Could not open the desktop window: {}\n", error);
        if (log) out += fmt::format("Crash log written to: {}\n", log->string());
        err_(out);
    }
    dialog_gate("Tarvold Startup Error", crash_dialog_text("Tarvold could not start:", error, log));
}

void Reporter::report_diagnostic(std::string_view line) {
    std::lock_guard guard(lock_);
    std::string out(line);
    out += '\n';
    err_(out);
}

void Reporter::dialog_gate(std::string_view title, std::string_view text) {
    // Read before the flag: a suppressed report leaves the flag unset.
    if (std::getenv("TARVOLD_NO_ERROR_DIALOG") != nullptr) return;
    if (dialog_shown_.exchange(true)) return;
    dialog_(title, text);
}

Reporter& process_reporter() {
    static Reporter reporter(
        [] { return desktop::crash_log_path(); },
        [](std::string_view title, std::string_view text) { ui::native::show_error_dialog(title, text); },
        [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        });
    return reporter;
}

void report_diagnostic(std::string_view line) { process_reporter().report_diagnostic(line); }

namespace {
// Async-signal-safe: two system calls.
bool on_first_thread() { return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid)); }
}  // namespace

std::string thread_location() {
    const std::string& name = base::current_thread_name();
    if (!name.empty()) return fmt::format("thread \"{}\"", name);
    if (on_first_thread()) return "thread \"main\"";
    return std::string(kUnknownLocation);
}

void panic_hook(const std::optional<std::string>& message, const std::optional<Location>& location) {
    process_reporter().report_panic(message, location, location ? kUnknownLocation : thread_location());
}

namespace {

thread_local bool t_reporting = false;

void write_stderr(std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The payload of an exception as panic text, or nothing when it is not text.
std::optional<std::string> payload_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return std::string(x.what());
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return std::string(s != nullptr ? s : "");
    } catch (...) {
        return std::nullopt;
    }
}

void report_escaped(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const Panicked&) {
        return;  // already reported where it was raised
    } catch (...) {}
    if (t_reporting) return;
    t_reporting = true;
    // An exception carries no source location; the thread it escaped on
    // names the job that failed.
    panic_hook(payload_text(e), std::nullopt);
    t_reporting = false;
}

[[noreturn]] void on_terminate() noexcept {
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        try {
            if (auto e = std::current_exception()) {
                report_escaped(e);
            } else if (!t_reporting) {
                panic_hook(std::string("terminate called without an active exception"), std::nullopt);
            }
        } catch (...) {}
    }
    std::abort();
}

// What a fatal signal may touch: fixed buffers filled before any signal came.
constexpr std::size_t kPathBuffer = 4096 + 64;
// Folders the log needs, outermost first, noted at install when they did not
// exist yet (a first run), so that the handler can create them with mkdir.
constexpr std::size_t kMissingFolders = 8;
struct SignalLog {
    bool ready = false;
    char target[kPathBuffer];
    char slots[base::kTemporarySlots][kPathBuffer];
    char missing[kMissingFolders][kPathBuffer];
    std::size_t missing_count = 0;
};
SignalLog g_signal_log;
alignas(16) char g_signal_stack[64 * 1024];

bool copy_path(char* dst, const fs::path& p) {
    const std::string& s = p.native();
    if (s.size() + 1 > kPathBuffer) return false;
    std::memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

struct Buffer {
    char data[kPathBuffer + 512];
    std::size_t size = 0;
    void add(std::string_view s) {
        for (char c : s) {
            if (size == sizeof data) return;
            data[size++] = c;
        }
    }
    void add_hex(std::uintptr_t value) {
        char digits[2 * sizeof value];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        add("0x");
        while (n > 0) add(std::string_view(&digits[--n], 1));
    }
};

// The instruction that faulted, from the signal's saved registers; 0 where
// this platform's layout is not known here.
std::uintptr_t faulting_instruction(const void* context) {
    if (context == nullptr) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Where a fatal signal hit, from what a handler may read: the thread's name,
// the address the kernel names for a fault it raised itself, and the
// faulting instruction as an offset into the program's own code, which
// `addr2line -e <program>` turns into a source line. "unknown" when none of
// these is known.
void add_signal_location(Buffer& text, const siginfo_t* info, const void* context) {
    const std::size_t start = text.size;
    const std::string& name = base::current_thread_name();
    if (!name.empty()) {
        text.add("thread \"");
        text.add(name);
        text.add("\"");
    } else if (on_first_thread()) {
        text.add("thread \"main\"");
    }
    // A positive code is a fault the kernel raised, whose address is meaningful.
    if (info != nullptr && info->si_code > 0) {
        if (text.size != start) text.add(", ");
        text.add("address ");
        text.add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    const std::uintptr_t pc = faulting_instruction(context);
    const auto base_address = reinterpret_cast<std::uintptr_t>(&__executable_start);
    if (pc >= base_address && pc < reinterpret_cast<std::uintptr_t>(&etext)) {
        if (text.size != start) text.add(", ");
        text.add("code ");
        text.add(program_invocation_short_name != nullptr ? program_invocation_short_name : "program");
        text.add("+");
        text.add_hex(pc - base_address);
    }
    if (text.size == start) text.add(kUnknownLocation);
}

// Async-signal-safe: mkdir, open, write, fsync, lstat, rename, unlink only.
bool write_signal_log(const Buffer& text) {
    if (!g_signal_log.ready) return false;
    for (std::size_t i = 0; i < g_signal_log.missing_count; ++i) {
        if (::mkdir(g_signal_log.missing[i], 0777) != 0 && errno != EEXIST) return false;
    }
    for (auto& slot : g_signal_log.slots) {
        int fd = ::open(slot, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = ::write(fd, text.data, text.size) == static_cast<ssize_t>(text.size) && ::fsync(fd) == 0;
        ::close(fd);
        struct stat st {};
        if (::lstat(g_signal_log.target, &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) ok = false;
        if (ok && ::rename(slot, g_signal_log.target) == 0) return true;
        ::unlink(slot);
        return false;
    }
    return false;
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    const char* name = sig == SIGSEGV  ? "SIGSEGV (invalid memory access)"
                       : sig == SIGBUS ? "SIGBUS (bus error)"
                       : sig == SIGFPE ? "SIGFPE (arithmetic error)"
                       : sig == SIGILL ? "SIGILL (illegal instruction)"
                                       : "unknown";
    Buffer text;
    text.add("Tarvold ");
    text.add(kVersion);
    text.add(" panic\nLocation: ");
    add_signal_location(text, info, context);
    text.add("\nMessage: fatal signal ");
    text.add(name);
    text.add("\n");
    bool logged = write_signal_log(text);
    Buffer out = text;
    out.add("\n");
    if (logged) {
        out.add("Crash log written to: ");
        out.add(g_signal_log.target);
        out.add("\n");
    }
    write_stderr(std::string_view(out.data, out.size));
    // The handler was installed to run once; the signal now ends the process.
    ::raise(sig);
}

}  // namespace

void install_check_handler() {
    base::set_check_handler(
        [](const base::CheckFailure& failure) { panic(base::check_failure_text(failure), failure.where); });
}

void install_panic_hook() {
    std::set_terminate(on_terminate);
    install_check_handler();

    if (auto path = desktop::crash_log_path(); path && copy_path(g_signal_log.target, *path)) {
        bool ok = true;
        for (int i = 0; i < base::kTemporarySlots; ++i) {
            ok = ok && copy_path(g_signal_log.slots[i], base::temporary_slot_path(*path, i));
        }
        // The folders above the log that are missing now, outermost first.
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path p = path->parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        g_signal_log.missing_count = 0;
        if (missing.size() > kMissingFolders) ok = false;
        for (auto it = missing.rbegin(); ok && it != missing.rend(); ++it) {
            ok = copy_path(g_signal_log.missing[g_signal_log.missing_count], *it);
            ++g_signal_log.missing_count;
        }
        g_signal_log.ready = ok;
    }
    stack_t stack{};
    stack.ss_sp = g_signal_stack;
    stack.ss_size = sizeof g_signal_stack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(sig, &action, nullptr);
}

[[noreturn]] void panic(std::string_view message, std::source_location where) {
    if (t_reporting) {
        // A panic while reporting one: nothing more can be trusted.
        write_stderr("Tarvold panicked while reporting a panic\n");
        std::abort();
    }
    t_reporting = true;
    try {
        panic_hook(std::string(message), Location{where.file_name(), where.line(), where.column()});
    } catch (...) {}
    t_reporting = false;
    throw Panicked{};
}

bool run_guarded(const std::function<void()>& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        report_escaped(std::current_exception());
    }
    return false;
}

}  // namespace kx::client::crash
