// The frontend's jobs of the source worker: the About document read within
// its bound and parsed, the menu artwork through its bundle cache, and the
// frontend language through its document cache.
#include "kx/client/language/frontend_jobs.hpp"

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/frontend_menu/menu_job.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {
namespace {

// Wraps each frontend task in a lambda and hands it to the source worker. The value a function
// returns is only start_context's answer, while failures inside a job come back as a JobResult
// carrying text. The lambdas own shared pointers to the directory and the stores, so these outlive
// the call that queued them. Checkpoints stand between the slow steps, and a failed one ends the
// job with its own error. The language job goes through run_language_request, which loads, imports
// or switches off the cached document and writes the cache only after every check has passed.
constexpr std::string_view kAboutPath = "Data/About.rtf";
constexpr std::size_t kAboutPiece = 2'048;

using language::LanguageDocument;

// The index's entry named "frontend.exe" (ASCII case ignored), folders excluded.
const assets::IndexEntry* frontend_entry(const assets::NativeDirectory& directory) {
    // The first match wins. The pointer reaches into the directory's own index, so it must not be
    // kept longer than the directory.
    for (const auto& [key, entry] : directory.entries())
        if (!entry.is_directory() && base::equal_ignoring_ascii_case(entry.text, frontend_menu::kFrontendProgram))
            return &entry;
    return nullptr;
}

// Steps 3 to 8 of the language job; none is the empty result of a Load
// without a cached document.
[[nodiscard]] std::expected<std::optional<LanguageDocument>, std::string> run_language_request(
    const assets::NativeDirectory& directory, const std::string& root, const LanguageRequest& request,
    desktop::ContentStore& cache, const JobContext& context) {
    using Result = std::optional<LanguageDocument>;
    // Each branch fills this from a different source, the executable or the cache file, and the
    // checks and the save below then treat both alike.
    LanguageDocument document;
    if (request.kind == LanguageRequest::Kind::Import) {
        auto program = directory.read(frontend_menu::kFrontendProgram);
        if (!program) return std::unexpected(assets::to_string(program.error()));
        if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
        auto imported = LanguageDocument::import(program->bytes, root, request.language);
        if (!imported) return std::unexpected(std::move(imported.error()));
        document = std::move(*imported);
    } else {
        // Load and ClearSelection both start from the cached document. A missing cache is a normal
        // end for Load, but an error for ClearSelection, which has nothing to switch off.
        auto stored = cache.load();
        if (!stored) return std::unexpected(std::move(stored.error()));
        if (!*stored) {
            if (request.kind == LanguageRequest::Kind::ClearSelection)
                return std::unexpected(std::string("Import a language catalog before changing its saved selection."));
            if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
            return Result();
        }
        auto decoded = LanguageDocument::decode(**stored);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        document = std::move(*decoded);
        // Only the flag changes. Catalogue, dialogs and digest stay in the document and are saved
        // again with it.
        if (request.kind == LanguageRequest::Kind::ClearSelection) document.in_use = false;
    }
    // An import has just stored this same root, so only a cached document can fail here. The
    // comparison is byte for byte: a cache made for "/games/a" is refused for "/games/a/".
    if (!language::check_source_root(document.source_root) || document.source_root != root)
        return std::unexpected(std::string("Language cache belongs to a different source root."));
    // Load never writes the cache. It compares the executable's digest with the stored one, so
    // text from another build of the program is not applied. The entry is looked up first because
    // a folder without the program is no error here: the cached document is then accepted without
    // the comparison.
    if (request.kind == LanguageRequest::Kind::Load) {
        if (const assets::IndexEntry* entry = frontend_entry(directory)) {
            auto program = directory.read(entry->text);
            if (!program) return std::unexpected(assets::to_string(program.error()));
            if (auto ok = context.checkpoint(); !ok) return std::unexpected(ok.error());
            if (base::Sha256::digest(program->bytes) != document.frontend_digest)
                return std::unexpected(std::string(
                    "The supplied frontend changed; reimport its language resources. Accepted text is retained."));
        }
        return Result(std::move(document));
    }
    // Import and ClearSelection arrive here. The document is returned only once the save has
    // succeeded, so the caller does not apply a choice that was not stored.
    auto encoded = document.encode();
    if (!encoded) return std::unexpected(std::move(encoded.error()));
    // The deleter does nothing because the store is borrowed: the job's lambda owns it, and this
    // temporary pointer must not destroy it.
    if (auto saved = frontend_menu::save_for_job(
            {std::shared_ptr<desktop::ContentStore>(&cache, [](auto*) {}), language::kCacheBound}, *encoded, context);
        !saved)
        return std::unexpected(std::move(saved.error()));
    return Result(std::move(document));
}

}  // namespace

std::expected<void, std::string> frontend_about(SourceWorker& worker,
                                                std::shared_ptr<const assets::NativeDirectory> directory,
                                                std::uint64_t request) {
    namespace doc = frontend_menu::document;
    // The request number is only carried through to the result; nothing in the job depends on it.
    return worker.start_context(
        [directory = std::move(directory), request](const JobContext& context) -> std::optional<JobResult> {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            auto stream = directory->open_stream(kAboutPath, doc::kAboutMaxBytes);
            if (!stream)
                return JobResult{
                    fmt::format("Supplied About document is unavailable: {}", assets::to_string(stream.error()))};
            std::vector<std::uint8_t> bytes;
            bytes.reserve(static_cast<std::size_t>(stream->length()));
            std::vector<std::uint8_t> piece(kAboutPiece);
            // Reads in small pieces so that a cancel is noticed between them. If every read fills
            // its piece, a document of 5,000 bytes takes reads of 2,048, 2,048 and 904 bytes, and
            // a read of 0 ends the loop.
            while (true) {
                if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
                auto got = stream->read(piece);
                if (!got) return JobResult{assets::to_string(got.error())};
                if (*got == 0) break;
                // Tested before the insert, so the buffer never grows past the bound even if the
                // file gets longer after it was opened.
                if (bytes.size() + *got > doc::kAboutMaxBytes)
                    return JobResult{std::string("About document exceeds its read bound.")};
                bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*got));
            }
            // The length is the one the stream reports. A different total, shorter or longer,
            // means the bytes may mix two states of the file, so they are not parsed.
            if (bytes.size() != stream->length())
                return JobResult{std::string("About document changed while reading.")};
            // The parser gets the cancel flag itself, as no checkpoint can run while it works.
            auto document = doc::Document::from_rtf(bytes, *context.cancelled);
            if (!document) return JobResult{std::move(document.error())};
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            return JobResult{Inspection{
                inspection::FrontendAbout{std::make_shared<const doc::Document>(std::move(*document)), request}}};
        });
}

std::expected<void, std::string> frontend_menu(SourceWorker& worker,
                                               std::shared_ptr<const assets::NativeDirectory> directory,
                                               std::shared_ptr<desktop::ContentStore> local,
                                               std::uint64_t local_bound) {
    // The store pointer is passed on as it is and never dereferenced here, so it may be null,
    // unlike the cache of frontend_language.
    return worker.start_context([directory = std::move(directory), local = std::move(local),
                                 local_bound](const JobContext& context) -> std::optional<JobResult> {
        auto artwork = frontend_menu::load_menu_artwork(*directory, {local, local_bound}, context);
        if (!artwork) return JobResult{std::move(artwork.error())};
        return JobResult{Inspection{inspection::FrontendMenu{std::move(artwork->notice), std::move(artwork->assets)}}};
    });
}

std::expected<void, std::string> frontend_language(SourceWorker& worker,
                                                   std::shared_ptr<const assets::NativeDirectory> directory,
                                                   std::filesystem::path source_root, LanguageRequest request,
                                                   std::shared_ptr<desktop::ContentStore> cache,
                                                   std::uint64_t request_number) {
    // The cache must not be null, because the job dereferences it for every kind of request.
    return worker.start_context([directory = std::move(directory), source_root = std::move(source_root), request,
                                 cache = std::move(cache),
                                 request_number](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        const std::string root = source_root.string();
        // This text is stored in the document and later compared with it, and decode refuses a
        // root that is not UTF-8, so such a folder is turned away before any work.
        if (!base::utf8_valid(root))
            return JobResult{std::string("The selected folder cannot be represented as Unicode.")};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto outcome = run_language_request(*directory, root, request, *cache, context);
        // A cancel that came during the run takes precedence over both the document and any error,
        // so the caller sees the one cancel text.
        if (context.is_cancelled()) return JobResult{std::string(kCancelledText)};
        if (!outcome) return JobResult{std::move(outcome.error())};
        // Stays null when a Load found no cache; the result is still sent, with its request
        // number, so the caller learns that the request has ended.
        std::shared_ptr<const LanguageDocument> document;
        if (*outcome) document = std::make_shared<const LanguageDocument>(std::move(**outcome));
        return JobResult{Inspection{inspection::FrontendLanguage{std::move(document), request_number}}};
    });
}

}  // namespace kx::client::source
