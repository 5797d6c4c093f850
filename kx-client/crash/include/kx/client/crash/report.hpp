// Reporting fatal trouble: a panic (a broken invariant that ends the current
// thread's work) or a failed start. Each report goes to standard error, to
// "crash-last.log" in the user storage folder, and to one native error dialog
// per process, which TARVOLD_NO_ERROR_DIALOG switches off.
//
// C++ has no panics of its own, so a panic is made of: panic(), which reports
// and then unwinds the thread with Panicked; a catch-all at every thread entry
// (run_guarded), which reports any other exception that escapes; a terminate
// handler for what still escapes; and a report of fatal signals that uses only
// async-signal-safe calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "kx/base/version.hpp"

namespace kx::client::crash {

inline constexpr std::string_view kVersion = base::kProgramVersion;
inline constexpr std::size_t kCrashLogLimit = 8192;       // bytes
inline constexpr std::size_t kDialogMessageLimit = 1024;  // bytes of the message
// A panic that ends the main thread ends the process with this status.
inline constexpr int kPanicExitStatus = 101;

struct Location {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

inline constexpr std::string_view kUnknownLocation = "unknown";

// The three-line panic form and the two-line start-up form. Without a source
// location the Location line says `unknown_where`: what the program still
// knows of where it failed, or "unknown".
std::string panic_text(std::string_view message, const std::optional<Location>& location,
                       std::string_view unknown_where = kUnknownLocation);
std::string startup_text(std::string_view error);

std::string crash_dialog_text(std::string_view intro, std::string_view message,
                              const std::optional<std::filesystem::path>& log);

// Writes text (cut to 8192 bytes on a character boundary) atomically at path,
// creating missing folders; never through a symbolic link or over anything but
// a regular file. The written path, or nothing, never why.
std::optional<std::filesystem::path> write_crash_log_at(const std::optional<std::filesystem::path>& path,
                                                        std::string_view text);
// The same at desktop::crash_log_path().
std::optional<std::filesystem::path> write_crash_log(std::string_view text);

// The unwinding that follows a reported panic. Not a std::exception, so that
// ordinary handlers do not swallow it.
struct Panicked {};

// Where reports go. The process has one; tests build their own.
class Reporter {
public:
    using LogPath = std::function<std::optional<std::filesystem::path>()>;
    using Dialog = std::function<void(std::string_view title, std::string_view text)>;
    using Stream = std::function<void(std::string_view)>;

    Reporter(LogPath log_path, Dialog dialog, Stream err);

    // message: the panic's text, or nothing for a payload that is not text.
    void report_panic(const std::optional<std::string>& message, const std::optional<Location>& location,
                      std::string_view unknown_where = kUnknownLocation);
    void report_startup_failure(std::string_view error);
    // A line for the diagnostic output (standard error) that ends nothing, such
    // as a GPU error of the window; never mixed into a report.
    void report_diagnostic(std::string_view line);

    bool dialog_shown() const { return dialog_shown_.load(); }

private:
    void dialog_gate(std::string_view title, std::string_view text);

    LogPath log_path_;
    Dialog dialog_;
    Stream err_;
    std::mutex lock_;  // one report at a time reaches the log and standard error
    std::atomic<bool> dialog_shown_{false};
};

Reporter& process_reporter();

// The diagnostic path of the process, through process_reporter(); the
// window's GPU errors are routed here (ui::native::run_native's sink).
void report_diagnostic(std::string_view line);

// The process-wide hook: reports through process_reporter(). A report with no
// source location names the thread it runs on instead (thread_location).
void panic_hook(const std::optional<std::string>& message, const std::optional<Location>& location);

// Where the calling thread is, for a report without a source location: the
// thread's full name as it was started (`thread "menu-diorama"`), `thread
// "main"` on the process's first thread, else "unknown".
std::string thread_location();

// Installs the terminate handler, the fatal-signal report and the check
// handler. Once per process, after the command line was accepted.
void install_panic_hook();

// Makes a failed KX_CHECK (kx/base/check.hpp) a panic at the check's location.
void install_check_handler();

[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// Runs a thread's body; a panic or an escaping exception is reported and ends
// only this body. Returns false when it ended that way.
bool run_guarded(const std::function<void()>& body) noexcept;

}  // namespace kx::client::crash
