/*
 * Checks the text, destinations and limits of crash reports by making them happen. The CrashReport
 * tests build their own reporter around a Capture, so that the once-only dialog flag starts clear
 * and output can be compared as strings. The Panic tests go through the process reporter instead,
 * with a StorageHome pointing its log at a temporary folder. The FatalSignal tests let a child
 * process die of the signal and then read the log it left on disk. Environment variables and the
 * check handler are process-wide state, so tests that change them in this process also reset them.
 */
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "kx/base/check.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/crash/report.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/native/gpu_error_log.hpp"

namespace kx::client::crash {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a comparison with the expected report
// also fails when no log was written.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Captures what a report shows.
struct Capture {
    std::vector<std::pair<std::string, std::string>> dialogs;
    std::string err;
    // The reporter calls its dialog after releasing its own mutex, so one thread can be in the
    // dialog callback while another is appending to err.
    std::mutex lock;
};

// The callbacks keep a reference to c, which must therefore outlive the reporter; log is copied.
// Reporter holds a mutex and an atomic and cannot be moved, so it has to be returned as a
// temporary that is built directly in the caller's variable.
Reporter make_reporter(Capture& c, std::optional<fs::path> log) {
    return Reporter([log] { return log; },
                    [&c](std::string_view title, std::string_view text) {
                        std::lock_guard g(c.lock);
                        c.dialogs.emplace_back(title, text);
                    },
                    [&c](std::string_view text) {
                        std::lock_guard g(c.lock);
                        c.err += text;
                    });
}

class CrashReport : public ::testing::Test {
protected:
    // A value inherited from the shell that runs the tests would suppress the dialogs that they
    // count.
    void SetUp() override { ::unsetenv("TARVOLD_NO_ERROR_DIALOG"); }
    void TearDown() override { ::unsetenv("TARVOLD_NO_ERROR_DIALOG"); }
    testkit::TempDir dir;
};

TEST_F(CrashReport, PanicGoesToLogStandardErrorAndOneDialog) {
    Capture c;
    // Neither store nor tarvold exists yet, so this also covers the creation of missing folders.
    const fs::path log = dir / "store/tarvold/crash-last.log";
    Reporter r = make_reporter(c, log);
    r.report_panic(std::string("first"), Location{"src/x.cpp", 12, 7});
    const std::string first = "Tarvold 0.2.3 panic\nLocation: src/x.cpp:12:7\nMessage: first\n";
    EXPECT_EQ(slurp(log), first);
    // The panic text already ends in a newline; the one added after it leaves a blank line before
    // the log path. The log file itself has neither.
    EXPECT_EQ(c.err, first + "\nCrash log written to: " + log.string() + "\n");
    ASSERT_EQ(c.dialogs.size(), 1u);
    EXPECT_EQ(c.dialogs[0].first, "Tarvold Error");
    EXPECT_EQ(c.dialogs[0].second,
              "Tarvold encountered an unexpected error and must close:\n\nfirst\n\n"
              "Details were written to:\n" +
                  log.string() + "\n\nSee RECOVERY_GUIDE.md for troubleshooting and recovery steps.");

    // The second report replaces the log and shows no dialog.
    r.report_panic(std::nullopt, std::nullopt);
    EXPECT_EQ(slurp(log), "Tarvold 0.2.3 panic\nLocation: unknown\nMessage: unknown panic payload\n");
    EXPECT_EQ(c.dialogs.size(), 1u);
}

TEST_F(CrashReport, LongMessagesAreCutOnCharacterBoundaries) {
    Capture c;
    const fs::path log = dir / "crash-last.log";
    Reporter r = make_reporter(c, log);
    std::string message = "x";  // one byte first, so that every cut falls inside a character
    while (message.size() < 20000) message += "\xe2\x82\xac";
    r.report_panic(message, std::nullopt);

    std::string logged = slurp(log);
    EXPECT_LE(logged.size(), kCrashLogLimit);
    // A cut may drop at most two bytes of a three-byte character, hence the lower bound. Here 47
    // bytes of heading and the "x" come before the first such character; 2714 whole ones then end
    // at 48 + 8142 = 8190, and the next would need 8193.
    EXPECT_GT(logged.size(), kCrashLogLimit - 3);
    EXPECT_TRUE(kx::base::utf8_valid(logged));

    ASSERT_EQ(c.dialogs.size(), 1u);
    const std::string& text = c.dialogs[0].second;
    const std::string intro = "Tarvold encountered an unexpected error and must close:\n\n";
    // This marker appears in the dialog only when the log was written, so a failed write shows up
    // here as npos.
    std::size_t end = text.find("\n\nDetails were written to:");
    ASSERT_NE(end, std::string::npos);
    std::string shown = text.substr(intro.size(), end - intro.size());
    EXPECT_LE(shown.size(), kDialogMessageLimit);
    EXPECT_GT(shown.size(), kDialogMessageLimit - 3);
    EXPECT_TRUE(message.starts_with(shown));
    EXPECT_TRUE(kx::base::utf8_valid(shown));
}

TEST_F(CrashReport, DiagnosticsGoToStandardErrorOnly) {
    Capture c;
    const fs::path log = dir / "store/tarvold/crash-last.log";
    Reporter r = make_reporter(c, log);
    // The window's GPU errors take this path: a repeated one shows once.
    ui::native::GpuErrorLog errors;
    const ui::native::DiagnosticSink sink = [&r](std::string_view line) { r.report_diagnostic(line); };
    for (int i = 0; i < 3; ++i) errors.record("submit", "device lost", sink);
    EXPECT_EQ(c.err, "GPU error in submit: device lost\n");
    // A diagnostic goes straight to the stream under the reporter's lock and never asks for the
    // log path.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(c.dialogs.empty());
    EXPECT_FALSE(r.dialog_shown());
}

TEST_F(CrashReport, StartupFailure) {
    Capture c;
    const fs::path log = dir / "crash-last.log";
    Reporter r = make_reporter(c, log);
    r.report_startup_failure("no GPU");
    EXPECT_EQ(slurp(log), "Tarvold 0.2.3 startup error\nError: no GPU\n");
    // For a failed start, standard error gets its own sentence rather than the text of the log,
    // and no blank line before the path.
    EXPECT_EQ(c.err, "Could not open the desktop window: no GPU\nCrash log written to: " + log.string() + "\n");
    ASSERT_EQ(c.dialogs.size(), 1u);
    EXPECT_EQ(c.dialogs[0].first, "Tarvold Startup Error");
    EXPECT_TRUE(c.dialogs[0].second.starts_with("Tarvold could not start:\n\nno GPU\n\n"));
}

TEST_F(CrashReport, EmptyVariableSuppressesTheDialogAndLeavesTheFlag) {
    Capture c;
    Reporter r = make_reporter(c, std::nullopt);
    ::setenv("TARVOLD_NO_ERROR_DIALOG", "", 1);
    // The gate tests whether the variable exists, not what it holds, so an empty value suppresses
    // too. It returns before the flag is exchanged, which is why the "loud" report below can still
    // open the one dialog.
    r.report_panic(std::string("quiet"), std::nullopt);
    EXPECT_TRUE(c.dialogs.empty());
    EXPECT_FALSE(r.dialog_shown());
    // Without a log there is no log line and no "Details" part.
    EXPECT_EQ(c.err, "Tarvold 0.2.3 panic\nLocation: unknown\nMessage: quiet\n\n");
    ::unsetenv("TARVOLD_NO_ERROR_DIALOG");
    r.report_panic(std::string("loud"), std::nullopt);
    ASSERT_EQ(c.dialogs.size(), 1u);
    EXPECT_EQ(c.dialogs[0].second.find("Details"), std::string::npos);
}

TEST_F(CrashReport, LogIsNeverWrittenThroughLinksOrOverFolders) {
    dir.write("victim", "keep");
    dir.symlink("a/crash-last.log", dir / "victim");
    dir.mkdir("b/crash-last.log");
    for (const char* folder : {"a", "b"}) {
        // The check uses lstat, which looks at the link itself and not at the regular file behind
        // it. The link in a and the folder in b are both refused before any replacement starts.
        EXPECT_EQ(write_crash_log_at(dir / folder / "crash-last.log", "text"), std::nullopt) << folder;
        // One entry means that the refused write left no temporary file beside the original.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(slurp(dir / "victim"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "a/crash-last.log"));
}

TEST_F(CrashReport, ConcurrentPanicsLeaveOneWholeReport) {
    Capture c;
    const fs::path log = dir / "crash-last.log";
    Reporter r = make_reporter(c, log);
    // Any of the eight may be the last to write, so the log must equal one of these whole texts.
    // At 3000 message bytes each stays well below the 8192-byte cut.
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i)
        texts.push_back(panic_text(std::string(3000, static_cast<char>('a' + i)), std::nullopt));
    {
        // The closing brace of this block joins the threads, so the checks below read the log and
        // the capture after the last report has ended.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back(
                [&, i] { r.report_panic(std::string(3000, static_cast<char>('a' + i)), std::nullopt); });
        }
    }
    std::string logged = slurp(log);
    EXPECT_NE(std::find(texts.begin(), texts.end(), logged), texts.end());
    EXPECT_EQ(c.dialogs.size(), 1u);
    // Standard error holds each report whole, one after another.
    for (const std::string& t : texts) EXPECT_NE(c.err.find(t + "\nCrash log written to: "), std::string::npos);
}

// The process reporter writes into the user storage folder: `folder` while
// the guard lives, with the error dialog off; both variables are put back
// as they were.
class StorageHome {
public:
    explicit StorageHome(const fs::path& folder) {
        // The value is copied into a string because the setenv that follows may invalidate the
        // pointer from getenv.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) restore_ = saved;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("TARVOLD_NO_ERROR_DIALOG", "1", 1);
    }
    // A copy would restore the environment a second time, possibly while another guard is active.
    StorageHome(const StorageHome&) = delete;
    StorageHome& operator=(const StorageHome&) = delete;
    ~StorageHome() {
        ::unsetenv("TARVOLD_NO_ERROR_DIALOG");
        if (restore_)
            ::setenv("XDG_DATA_HOME", restore_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    // Empty when the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty string.
    std::optional<std::string> restore_;
};

TEST(Panic, UnwindsToTheThreadEntry) {
    testkit::TempDir data_home;
    std::optional<StorageHome> home(std::in_place, data_home.path());
    bool after = false;
    testing::internal::CaptureStderr();
    // panic() reports first and then throws Panicked, which run_guarded catches without a second
    // report. The runtime_error below is reported only once it reaches run_guarded, and its report
    // replaces the first in the log; the first can then be found only in the captured standard
    // error.
    bool ok = run_guarded([&] {
        panic("broken invariant");
        after = true;
    });
    bool thrown = run_guarded([] { throw std::runtime_error("escaped"); });
    std::string err = testing::internal::GetCapturedStderr();
    home.reset();
    // An exception has no source location: the thread it escaped on stands in.
    EXPECT_EQ(slurp(data_home / "tarvold/crash-last.log"),
              "Tarvold 0.2.3 panic\nLocation: thread \"main\"\nMessage: escaped\n");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(after);
    EXPECT_FALSE(thrown);
    EXPECT_NE(err.find("Message: broken invariant\n"), std::string::npos);
    // The location is a default argument evaluated at the call, so it names this file and not the
    // one that defines panic().
    EXPECT_NE(err.find("crash_report_test.cpp:"), std::string::npos);
    EXPECT_NE(err.find("Location: thread \"main\"\nMessage: escaped\n"), std::string::npos);
}

TEST(Panic, AnEscapeOnANamedThreadNamesTheThread) {
    testkit::TempDir data_home;
    std::optional<StorageHome> home(std::in_place, data_home.path());
    testing::internal::CaptureStderr();
    // run_guarded has to be inside the thread's body: the report reads the name of the thread it
    // runs on.
    auto worker = base::spawn_named("menu-diorama-long-name", base::kDefaultStackBytes,
                                    [] { run_guarded([] { throw std::bad_alloc(); }); });
    ASSERT_TRUE(worker.has_value());
    // The join makes sure that the report is complete before the log is read.
    worker->join();
    (void)testing::internal::GetCapturedStderr();
    home.reset();
    // The full name, not the kernel's 15 bytes.
    EXPECT_EQ(slurp(data_home / "tarvold/crash-last.log"),
              "Tarvold 0.2.3 panic\nLocation: thread \"menu-diorama-long-name\"\nMessage: std::bad_alloc\n");
}

TEST(Panic, FailedCheckIsReportedAtItsLocation) {
    testkit::TempDir data_home;
    std::optional<StorageHome> home(std::in_place, data_home.path());
    install_check_handler();
    testing::internal::CaptureStderr();
    // The check must stay on the very next line, or the expected line number is wrong.
    const std::uint32_t line = __LINE__ + 1;
    const bool ok = run_guarded([] { KX_CHECK(1 + 1 == 3, "arithmetic holds"); });
    const std::string err = testing::internal::GetCapturedStderr();
    // The handler serves the whole process, so it is removed before later tests run.
    base::set_check_handler(nullptr);
    home.reset();
    EXPECT_FALSE(ok);
    const std::string logged = slurp(data_home / "tarvold/crash-last.log");
    EXPECT_TRUE(logged.starts_with("Tarvold 0.2.3 panic\nLocation: ")) << logged;
    EXPECT_NE(logged.find(fmt::format("crash_report_test.cpp:{}:", line)), std::string::npos) << logged;
    EXPECT_TRUE(logged.ends_with("\nMessage: check failed: 1 + 1 == 3: arithmetic holds\n")) << logged;
    EXPECT_NE(err.find("Message: check failed: 1 + 1 == 3: arithmetic holds\n"), std::string::npos);
}

}  // namespace
}  // namespace kx::client::crash

namespace kx::client::crash {
namespace {

TEST(FatalSignal, ReportsToStandardErrorAndTheLog) {
    testkit::TempDir data_home;
    const std::string log = (data_home / "tarvold/crash-last.log").string();
    fs::create_directories(data_home / "tarvold");
    // The statement runs in a child process, which keeps its environment and signal handlers out
    // of this one, while the log stays on disk for the parent. The handler is reset on entry and
    // raises the signal again, so the child still dies of SIGILL as a parent process would expect.
    EXPECT_EXIT(
        {
            ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
            install_panic_hook();
            ::raise(SIGILL);
        },
        testing::KilledBySignal(SIGILL),
        "Message: fatal signal SIGILL \\(illegal instruction\\)\n\nCrash log written to: .*crash-last.log");
    // A raised signal has no fault address and stops outside the program's code.
    EXPECT_EQ(slurp(log),
              "Tarvold 0.2.3 panic\nLocation: thread \"main\"\nMessage: fatal signal SIGILL (illegal instruction)\n");
}

// An address of the first page, which is never mapped.
volatile std::uintptr_t g_unmapped_address = 0x10;

TEST(FatalSignal, AFaultNamesItsThreadAddressAndCode) {
    testkit::TempDir data_home;
    const std::string log = (data_home / "tarvold/crash-last.log").string();
    fs::create_directories(data_home / "tarvold");
    EXPECT_EXIT(
        {
            ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
            install_panic_hook();
            auto worker = base::spawn_named("kx-source-job", base::kDefaultStackBytes, [] { *reinterpret_cast<volatile int*>(g_unmapped_address) = 1; });
            if (worker) worker->join();
        },
        testing::KilledBySignal(SIGSEGV), "Message: fatal signal SIGSEGV");
    const std::string logged = slurp(log);
    // The kernel raised this fault, so its code is positive and the address is included: 0x10, the
    // value written through. The code offset changes with each build, so only the text around it
    // is compared.
    EXPECT_TRUE(logged.starts_with("Tarvold 0.2.3 panic\nLocation: thread \"kx-source-job\", address 0x10, code "))
        << logged;
    EXPECT_NE(logged.find("+0x"), std::string::npos) << logged;
    EXPECT_TRUE(logged.ends_with("\nMessage: fatal signal SIGSEGV (invalid memory access)\n")) << logged;
}

TEST(FatalSignal, AFirstRunCreatesTheStorageFolderForTheLog) {
    testkit::TempDir data_home;
    // Three folders are missing: fresh, share and tarvold. The install step walks up from the log
    // until it finds one that exists and stores them outermost first, so that the handler's plain
    // mkdir calls succeed in turn.
    const fs::path log = data_home / "fresh/share/tarvold/crash-last.log";
    EXPECT_EXIT(
        {
            ::setenv("XDG_DATA_HOME", (data_home / "fresh/share").c_str(), 1);
            install_panic_hook();
            ::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "Message: fatal signal SIGSEGV");
    EXPECT_EQ(slurp(log),
              "Tarvold 0.2.3 panic\nLocation: thread \"main\"\nMessage: fatal signal SIGSEGV (invalid memory access)\n");
}

}  // namespace
}  // namespace kx::client::crash
