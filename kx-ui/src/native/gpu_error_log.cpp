/*
 * Turns GPU errors into a short report: a repeat of a kept error only raises its count, while a
 * new one is kept and sent to the sink.
 */
#include "kx/ui/native/gpu_error_log.hpp"

#include <fmt/format.h>

namespace kx::ui::native {

std::string GpuErrorLog::line(std::string_view operation, std::string_view message) {
    return fmt::format("GPU error in {}: {}", operation, message);
}

void GpuErrorLog::record(std::string_view operation, std::string_view message, const DiagnosticSink& sink) {
    // Counts repeats and errors beyond the limit too, so it can exceed the sum of the kept counts.
    ++total_;
    for (Entry& e : kept_) {
        if (e.operation == operation && e.message == message) {
            ++e.count;
            return;
        }
    }
    if (kept_.size() >= kKeptErrors) {
        if (!overflow_reported_ && sink)
            sink(fmt::format("Further GPU errors after {} distinct ones are counted, not shown.", kKeptErrors));
        overflow_reported_ = true;
        return;
    }
    kept_.push_back(Entry{std::string(operation), std::string(message), 1});
    if (sink) sink(line(operation, message));
}

}  // namespace kx::ui::native
