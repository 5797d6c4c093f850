// The frontend's jobs of the source worker: the About document read within
// its bound and parsed.
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {
namespace {

// Starts a worker job that reads the About document piece by piece, checks its size, parses it and
// delivers it as a shared immutable document with the caller's request number. The return value is
// start_context's answer; read and parse failures arrive later as a JobResult holding text.
constexpr std::string_view kAboutPath = "Data/About.rtf";
constexpr std::size_t kAboutPiece = 2'048;

}  // namespace

std::expected<void, std::string> SourceWorker::frontend_about(std::shared_ptr<const assets::NativeDirectory> directory,
                                                              std::uint64_t request) {
    namespace doc = frontend_menu::document;
    // The lambda owns a share of the directory, which keeps it alive until the job is done even if
    // the caller lets go.
    return start_context([directory = std::move(directory), request](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto stream = directory->open_stream(kAboutPath, doc::kAboutMaxBytes);
        if (!stream) return JobResult{fmt::format("Supplied About document is unavailable: {}", assets::to_string(stream.error()))};
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(stream->length()));
        std::vector<std::uint8_t> piece(kAboutPiece);
        while (true) {
            // Checking before each piece lets a cancelled job stop between reads. If reads fill
            // the buffer, 5000 bytes arrive as 2048, 2048 and 904, then 0 ends the loop.
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            auto got = stream->read(piece);
            if (!got) return JobResult{assets::to_string(got.error())};
            if (*got == 0) break;
            // Tested before the insert, so the buffer never grows past the bound even if the
            // stream yields more than its stated length.
            if (bytes.size() + *got > doc::kAboutMaxBytes) return JobResult{std::string("About document exceeds its read bound.")};
            bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*got));
        }
        // Catches a file that ended earlier or later than the length the stream reported.
        if (bytes.size() != stream->length()) return JobResult{std::string("About document changed while reading.")};
        // The parser gets the cancellation flag itself, since no checkpoint runs while it works.
        auto document = doc::Document::from_rtf(bytes, *context.cancelled);
        if (!document) return JobResult{std::move(document.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        return JobResult{Inspection{inspection::FrontendAbout{
            std::make_shared<const doc::Document>(std::move(*document)), request}}};
    });
}

}  // namespace kx::client::source
