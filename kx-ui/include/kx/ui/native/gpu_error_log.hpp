// The GPU errors of one window, bounded. The device reports an error every
// time an operation fails, which can be every frame for the life of the
// window: the log keeps the first few distinct errors with how often each
// came, and only counts the rest. A repeated error is found among the kept
// ones by comparison and costs no allocation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ui::native {

// Where the host sends what it cannot show in the window: the first report
// of each kept GPU error, one line of text each. The program routes it to its
// diagnostic output; without one the host writes to standard error.
using DiagnosticSink = std::function<void(std::string_view line)>;

class GpuErrorLog {
public:
    static constexpr std::size_t kKeptErrors = 16;

    struct Entry {
        std::string operation;
        std::string message;
        std::uint64_t count = 0;
    };

    // Counts one error. A new distinct error is kept while fewer than 16 are,
    // and reported to the sink once; the first error beyond them reports that
    // further ones are only counted.
    void record(std::string_view operation, std::string_view message, const DiagnosticSink& sink);

    const std::vector<Entry>& kept() const { return kept_; }
    std::uint64_t total() const { return total_; }

    // The line a kept error is reported with.
    static std::string line(std::string_view operation, std::string_view message);

private:
    std::vector<Entry> kept_;
    std::uint64_t total_ = 0;
    bool overflow_reported_ = false;
};

}  // namespace kx::ui::native
