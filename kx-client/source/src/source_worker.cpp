// The source worker's starts, poll and cancel, and the bodies of its own jobs:
// read, index, option and weapon schemes, the speech cue catalogue, setup,
// team and legacy files, the bank sound folder, the preview and the discovery.
#include "kx/client/source/source_worker.hpp"

#include <new>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::client::source {

namespace fs = std::filesystem;

// Walks the index's whole entry map, so the cost grows with the folder. Folders are skipped: an
// index of Data, Data/Gfx, Weapons and one file in each of Data, Data/Gfx and Weapons counts 3,
// not 6.
std::uint64_t indexed_file_count(const assets::NativeDirectory& directory) {
    std::uint64_t n = 0;
    for (const auto& [key, entry] : directory.entries())
        if (!entry.is_directory()) ++n;
    return n;
}

namespace {

// Whole path components: the folder is the root or lies inside it.
bool inside(const fs::path& folder, const fs::path& root) {
    // The four-iterator form stops at the first difference or at the end of the shorter path. The
    // root being used up means that the folder begins with every one of its components. /games/kx
    // holds /games/kx/Data and itself, but not /games/kx2, which a plain string prefix would let
    // through. Links and ".." are not resolved here, so both paths must already be canonical.
    auto [root_end, _] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    return root_end == root.end();
}

}  // namespace

// The body runs on a detached thread, so there is no handle to join: the worker learns of a job's
// end only through its one-shot channel. A thread that cannot be started comes back as an error,
// which the starts turn into their own text.
Spawner thread_spawner() {
    return [](std::function<void()> body) {
        return base::spawn_detached(std::string(kThreadName), base::kDefaultStackBytes, std::move(body));
    };
}

// The spawner comes from outside, so the caller decides where and when job bodies run; the worker
// itself relies only on the channel being filled or closed in the end.
SourceWorker::SourceWorker(Spawner spawner) : spawner_(std::move(spawner)) {}

// Gives a new job its own cancel flag while the preview cache stays the same for the worker's
// whole life. Call it only once the start is certain not to be refused as busy, because it raises
// the flag of the job before.
JobContext SourceWorker::fresh_context() {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // The new context is built in full before it is assigned, so the cache pointer is still read
    // from the old context and carries over.
    context_ = JobContext{flag, context_.preview_cache};
    // Raising the outgoing flag tells whatever still holds the previous context to stop. It must
    // happen before cancel_flag_ is replaced; afterwards this would cancel the new job instead.
    cancel_flag_->store(true, std::memory_order_release);
    cancel_flag_ = flag;
    request_fingerprint.reset();
    return context_;
}

// The common way in for every job that ends in a JobResult; start() and the longer bodies below go
// through it. The job runs inside the spawner's body, its result crosses a one-shot channel, and
// poll() picks it up. Returning nullopt from the job means that it ends without a result.
std::expected<void, std::string> SourceWorker::start_context(ContextJob job) {
    // Checked before fresh_context(), which would otherwise raise the running job's flag and so
    // cancel it from a start that is itself refused.
    if (!idle()) return std::unexpected(std::string(kBusyText));
    JobContext context = fresh_context();
    auto [sender, receiver] = base::one_shot<JobResult>();
    // std::function accepts only callables that can be copied. Holding the sender and the job
    // through shared pointers keeps the lambda copyable whatever they contain.
    auto shared_sender = std::make_shared<base::OneShotSender<JobResult>>(std::move(sender));
    auto shared_job = std::make_shared<ContextJob>(std::move(job));
    auto started = spawner_([context, shared_sender, shared_job]() mutable {
        // The job's boundary: memory that runs out anywhere inside it is the
        // job's failure, never the program's end.
        std::optional<JobResult> result;
        try {
            result = (*shared_job)(context);
        } catch (const std::bad_alloc&) {
            result = JobResult{std::string(kOutOfMemoryText)};
        }
        // The job and what it captured, such as a directory handle, are let go before the result
        // is sent. The lambda is mutable so that it can reset its own pointers.
        shared_job.reset();
        // An empty result sends nothing. Dropping the last sender then closes the channel, which
        // poll() sees as Disconnected and reports with kVanishedText.
        if (result) shared_sender->send(std::move(*result));
        shared_sender.reset();
    });
    // pending_ has not been touched yet, so the worker is still idle after a failed spawn and the
    // next start is accepted. The context and the fingerprint have been renewed all the same.
    if (!started) return std::unexpected(fmt::format("Could not start data inspection: {}", started.error()));
    pending_ = Inspecting{std::move(receiver)};
    cancel_requested_ = false;
    return {};
}

// For bodies that do not look at the context. Cancellation is noticed only before and after the
// work, so a cancel that arrives in the middle lets the work run to its end and then discards what
// it made.
std::expected<void, std::string> SourceWorker::start(std::function<JobResult()> work) {
    return start_context([work = std::move(work)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        JobResult result = work();
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};  // the result goes with it
        return result;
    });
}

// Runs beside start_context() rather than through it, because its channel carries an Outcome and
// its pending state is Discovering. poll() therefore ignores a search, and take_discovery() must
// fetch it. folder_choice_count is not read by the search; it is handed back with the outcome as
// it came in.
std::expected<void, std::string> SourceWorker::discover_roots(std::vector<std::string> candidates,
                                                              SceneProbeRequest request,
                                                              std::uint64_t folder_choice_count,
                                                              std::shared_ptr<SceneServices> scenes,
                                                              StarterChecks checks) {
    if (!idle()) return std::unexpected(std::string(kBusyText));
    // Exactly kDiscoveryRoots candidates are still accepted. Like the busy check, this stands
    // before fresh_context(), so a refused list leaves the worker's context as it was.
    if (candidates.size() > kDiscoveryRoots) return std::unexpected(std::string(kRootLimitText));
    JobContext context = fresh_context();
    auto [sender, receiver] = base::one_shot<data_detection::Outcome>();
    struct Inputs {
        std::vector<std::string> candidates;
        SceneProbeRequest request;
        std::shared_ptr<SceneServices> scenes;
        StarterChecks checks;
    };
    // The scan takes its arguments from this shared block, which must live until scan_candidates
    // returns. It is released before the outcome is sent.
    auto inputs = std::make_shared<Inputs>(
        Inputs{std::move(candidates), std::move(request), std::move(scenes), std::move(checks)});
    auto shared_sender = std::make_shared<base::OneShotSender<data_detection::Outcome>>(std::move(sender));
    auto started = spawner_([context, inputs, shared_sender]() mutable {
        // A search that runs out of memory sends nothing: the closed channel
        // reads as a search that found no folder.
        std::optional<data_detection::Outcome> outcome;
        try {
            outcome = data_detection::scan_candidates(inputs->candidates, inputs->request, context, *inputs->scenes,
                                                      inputs->checks);
        } catch (const std::bad_alloc&) {}
        inputs.reset();
        if (outcome) shared_sender->send(std::move(*outcome));
        shared_sender.reset();
    });
    if (!started) return std::unexpected(fmt::format("Could not start data inspection: {}", started.error()));
    pending_ = Discovering{std::move(receiver), folder_choice_count};
    cancel_requested_ = false;
    return {};
}

// The counterpart of poll() for a search. nullopt means either that no search is pending or that
// it has not finished, and in both cases nothing changes. An outcome is handed over once, after
// which the worker is idle.
std::optional<std::pair<data_detection::Outcome, std::uint64_t>> SourceWorker::take_discovery() {
    auto* d = std::get_if<Discovering>(&pending_);
    if (d == nullptr) return std::nullopt;
    std::optional<data_detection::Outcome> outcome;
    const auto state = d->receiver.try_receive(outcome);
    if (state == base::ReceiveState::Empty) return std::nullopt;
    // Copied before pending_ is assigned: that assignment destroys the Discovering state, and d
    // points into it.
    const std::uint64_t count = d->folder_choice_count;
    pending_ = Idle{};
    // A cancelled search gets no Cancelled kind as in poll(). Its outcome is still returned, with
    // the cancellation showing in the failures of the candidates it reached.
    cancel_requested_ = false;
    if (state == base::ReceiveState::Disconnected)
        return std::pair{data_detection::Outcome{data_detection::NotFound{}}, count};
    return std::pair{std::move(*outcome), count};
}

// Does not block. The default SourcePoll comes back while nothing is pending, while a search is
// pending and while the job still runs, so it can be called again and again until a Finished or
// Cancelled poll appears.
SourcePoll SourceWorker::poll() {
    auto* job = std::get_if<Inspecting>(&pending_);
    if (job == nullptr) return {};
    std::optional<JobResult> result;
    const auto state = job->receiver.try_receive(result);
    if (state == base::ReceiveState::Empty) return {};
    // The channel closed with nothing in it: the job returned nullopt or its body went away before
    // sending. A text is put in its place, so result holds a value from here on.
    if (state == base::ReceiveState::Disconnected) result = JobResult{std::string(kVanishedText)};
    // The slot is freed before the outcome is judged, so a new job can start after a cancelled one
    // as well as after a finished one. This destroys the receiver that job points to; result is
    // already a local value.
    pending_ = Idle{};
    // A save whose rename happened stands: its result is not dropped.
    if (std::exchange(cancel_requested_, false) && !committed_save(*result))
        return {SourcePoll::Kind::Cancelled, std::nullopt};
    // A refusal also arrives as Finished: the JobResult then holds the error text in place of an
    // Inspection.
    return {SourcePoll::Kind::Finished, std::move(result)};
}

// Only asks the job to stop. The worker stays busy, and further starts are refused, until poll()
// or take_discovery() has seen the channel filled or closed. cancel_requested_ is the worker's own
// note for poll(), while the shared flag is what the job's checkpoints see.
void SourceWorker::cancel() {
    if (idle()) return;
    cancel_requested_ = true;
    context_.cancelled->store(true, std::memory_order_release);
}

// The cache is shared with a running preview job through the context, hence the lock. If the lock
// yields nothing, the cache stays as it is.
void SourceWorker::clear_preview_cache() {
    if (auto cache = context_.preview_cache->lock()) (*cache)->clear();
}

std::pair<std::size_t, std::size_t> SourceWorker::preview_cache_usage() {
    if (auto cache = context_.preview_cache->lock()) return (*cache)->usage();
    // Zeros also stand for a lock that could not be had, not just for an empty cache.
    return {0, 0};
}

// ---- job bodies ----

std::expected<void, std::string> SourceWorker::read(std::shared_ptr<const assets::NativeDirectory> directory,
                                                    std::string path) {
    // The captured shared pointer keeps the directory alive until the job ends, even if the caller
    // drops its own. The file is read in full, yet only its length and the path given back by the
    // read are reported; the bytes are dropped.
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        return Inspection{inspection::File{bytes->path, bytes->length}};
    });
}

// Fails only if the folder cannot be opened as an index within kSourceWorkerLimits. Missing or
// damaged starter files do not fail the job: they travel in the health of a successful result.
std::expected<void, std::string> SourceWorker::index(std::string folder, StarterChecks checks) {
    return start([folder = std::move(folder), checks = std::move(checks)]() -> JobResult {
        auto directory = assets::NativeDirectory::open(fs::path(folder), assets::kSourceWorkerLimits);
        if (!directory) return assets::to_string(directory.error());
        const std::uint64_t files = indexed_file_count(**directory);
        DataHealth health = read_checked_starter_files(**directory, checks);
        // The opened directory goes out with the result, so later jobs can read through the same
        // index without building it again.
        return Inspection{inspection::Index{folder, std::move(health), *directory, files}};
    });
}

std::expected<void, std::string> SourceWorker::options(std::shared_ptr<const assets::NativeDirectory> directory,
                                                       std::string path) {
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        // Parsing is only a test here. The parsed form is dropped and the raw bytes are handed
        // back, so whoever uses them has to parse them again.
        auto parsed = formats::ImportedOptions::parse(bytes->bytes);
        if (!parsed) return formats::to_string(parsed.error());
        return Inspection{inspection::Options{std::move(bytes->bytes), bytes->path, bytes->length}};
    });
}

std::expected<void, std::string> SourceWorker::weapons(std::shared_ptr<const assets::NativeDirectory> directory,
                                                       std::string path) {
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        auto editor = weapon_editor::WeaponEditor::from_bytes(bytes->bytes);
        // A file that can be read but not parsed still gives a finished inspection: its editor is
        // null and the refusal stands beside it as a damaged member. Only a failed read ends in an
        // error text, so a user of Weapons must check the pointer first.
        if (!editor) {
            // The member name stays empty, which marks the file as a whole as damaged rather than
            // something inside it.
            return Inspection{inspection::Weapons{bytes->path, bytes->length, nullptr,
                                                  data_health::DamagedMember{bytes->path, {}, std::move(editor.error())}}};
        }
        return Inspection{inspection::Weapons{bytes->path, bytes->length,
                                              std::make_shared<const weapon_editor::WeaponEditor>(std::move(*editor))}};
    });
}

std::expected<void, std::string> SourceWorker::banks(std::shared_ptr<const assets::NativeDirectory> directory,
                                                     std::string path) {
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        auto catalogue = preview::BankCatalogue::from_bytes(bytes->bytes);
        // Works as for weapon files, with a null catalogue and a damage record, except for the
        // allocation case below, which ends the job with an error text instead.
        if (!catalogue) {
            // Memory exhaustion is no fault of the file; every other refusal is.
            if (catalogue.error().kind == preview::BankCatalogueError::Kind::Allocation)
                return catalogue.error().to_string();
            return Inspection{
                inspection::Banks{bytes->path, bytes->length, nullptr,
                                  data_health::DamagedMember{bytes->path, {}, catalogue.error().to_string()}}};
        }
        return Inspection{inspection::Banks{bytes->path, bytes->length,
                                            std::make_shared<const preview::BankCatalogue>(std::move(*catalogue)),
                                            std::nullopt}};
    });
}

std::expected<void, std::string> SourceWorker::setup(std::shared_ptr<const assets::NativeDirectory> directory,
                                                     std::string path) {
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        // A refusal here ends the job with the reader's text. There is no damage record and no
        // inspection with a null import, so the pointer in Setup is always filled.
        auto import = preview::SetupImport::from_bytes(bytes->bytes);
        if (!import) return import.error().to_string();
        return Inspection{inspection::Setup{bytes->path, bytes->length,
                                            std::make_shared<const preview::SetupImport>(std::move(*import))}};
    });
}

std::expected<void, std::string> SourceWorker::teams(std::shared_ptr<const assets::NativeDirectory> directory,
                                                     std::string path) {
    return start([directory = std::move(directory), path = std::move(path)]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        auto import = team_import::TeamImport::from_bytes(bytes->bytes);
        // As with setup files, a refused file is an error text. The import's error is moved out,
        // being already the string that a JobResult takes.
        if (!import) return std::move(import.error());
        return Inspection{inspection::Teams{bytes->path, bytes->length,
                                            std::make_shared<const team_import::TeamImport>(std::move(*import))}};
    });
}

std::expected<void, std::string> SourceWorker::legacy(std::shared_ptr<const assets::NativeDirectory> directory,
                                                      std::string path, preview::LegacyKind kind) {
    return start([directory = std::move(directory), path = std::move(path), kind]() -> JobResult {
        auto bytes = directory->read(path);
        if (!bytes) return assets::to_string(bytes.error());
        // The caller says which kind the file is. The bytes are read as that kind, and a mismatch
        // can show only as the reader's refusal.
        auto inspected = preview::LegacyInspection::from_bytes(kind, bytes->bytes);
        if (!inspected) return std::move(inspected.error());
        return Inspection{inspection::Legacy{bytes->path, bytes->length,
                                             std::make_shared<const preview::LegacyInspection>(std::move(*inspected))}};
    });
}

std::expected<void, std::string> SourceWorker::bank_audio_source(std::string folder, std::vector<fs::path> roots) {
    // Uses start_context() rather than start() so that it can also stop between the path check and
    // the result. The whole check runs in the job, which keeps the file system calls off the
    // caller's thread.
    return start_context(
        [folder = std::move(folder), roots = std::move(roots)](const JobContext& context) -> std::optional<JobResult> {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            std::error_code ec;
            // Resolves links and "..", without which the comparison by components below would mean
            // nothing. The folder must exist; otherwise the system's own message becomes the
            // result.
            const fs::path canonical = fs::canonical(fs::path(folder), ec);
            if (ec) return JobResult{ec.message()};
            for (const fs::path& root : roots) {
                std::error_code rec;
                const fs::path real = fs::canonical(root, rec);
                // A root that cannot be resolved, for example because it is no longer there, is
                // passed over and does not stop the job. It has its own error code so that the
                // folder's is left alone.
                if (rec) continue;
                // With the root /games/kx, the folders /games/kx and /games/kx/Data/Wav are
                // refused, while /games/kx-sounds goes on to be indexed.
                if (inside(canonical, real)) {
                    return JobResult{
                        std::string("Choose a user sound folder outside original game data. Supplied sounds "
                                    "can be retained as read-only bank references.")};
                }
            }
            // The folder indexed is the very canonical path just checked.
            auto directory = assets::NativeDirectory::open(canonical, assets::kSourceWorkerLimits);
            if (!directory) return JobResult{assets::to_string(directory.error())};
            // Building the index may take a while, so a cancel that came meanwhile is honoured
            // here before the result is put together.
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            return JobResult{Inspection{inspection::BankAudioSource{canonical.string(), *directory}}};
        });
}

std::expected<void, std::string> SourceWorker::preview(std::shared_ptr<const assets::NativeDirectory> directory,
                                                       PreviewRequest request, PreviewDecoder decoder) {
    // Reads the file, looks its content up in the shared cache and calls the decoder only on a
    // miss. Checkpoints stand between the slow steps, so a cancel takes effect at the next one
    // instead of at the end.
    return start_context([directory = std::move(directory), request = std::move(request),
                          decoder = std::move(decoder)](const JobContext& context) -> std::optional<JobResult> {
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        auto bytes = directory->read(request.path);
        if (!bytes) return JobResult{assets::to_string(bytes.error())};
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        PreviewKey key;
        // The key is made of content, view and entry, not of the path. Two files with the same
        // bytes share one cached preview, and a file that changed on disk misses by itself, so
        // nothing has to be invalidated.
        key.digest = base::Sha256::digest(bytes->bytes);
        key.view = request.view;
        if (request.entry) {
            // Spellings of an entry that normalise alike share a cache slot. A name that cannot be
            // normalised ends the job before the cache or the decoder is touched.
            auto normal = archive_entry_key(*request.entry);
            if (!normal) return JobResult{formats::to_string(normal.error())};
            key.entry = std::move(*normal);
        }
        std::optional<ResourcePreview> preview;
        {
            auto cache = context.preview_cache->lock();
            if (!cache) return std::nullopt;  // "preview cache lock": this job ends without a result
            // The lock is released at the end of this block, so the cache is not held while the
            // decoder runs and the worker's own calls on it do not wait for a decode.
            preview = (*cache)->lookup(key);
        }
        if (!preview) {
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            // The decoder gets the entry as it was requested; the normalised form serves only as
            // part of the key.
            auto decoded = decoder(bytes->bytes, request.entry, request.view);
            if (!decoded) return JobResult{decoded.error()};
            if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
            // The key must be set before the insert, as the cache is handed the preview alone. The
            // checkpoint above keeps a cancelled decode out of the cache.
            decoded->key = key;
            auto cache = context.preview_cache->lock();
            if (!cache) return std::nullopt;
            (*cache)->insert(*decoded);
            // Moved only after the insert, which still needs the whole preview.
            preview = std::move(*decoded);
        }
        if (auto ok = context.checkpoint(); !ok) return JobResult{ok.error()};
        // Added after the insert, so the cached text stays without the prefix. A later hit gets
        // its own prefix in the spelling of its own request, and the prefix cannot pile up.
        if (request.entry) preview->text = fmt::format("Archive entry {}: {}", *request.entry, preview->text);
        // Copied first, since the next line moves the preview that holds it.
        std::string text = preview->text;
        return JobResult{Inspection{inspection::Preview{std::move(text), std::move(*preview)}}};
    });
}

// Turns three raw numbers into a cue index from 0 to 27, or nullopt if the combination has no cue.
// Kind 20 and odd flavours of kind 28 have rules of their own and return early; the rest goes
// through kTable. For example, kind 3 with flavour 2 gives cue 3 whatever the value is.
std::optional<FrontendWaveformCue> FrontendWaveformCue::from_variant(std::uint32_t kind, std::uint32_t flavour,
                                                                     std::uint32_t value) {
    static constexpr std::uint8_t kTable[28] = {0,  1,  2,  3,  4,  18, 18,  5,  18, 6,  7,  8,  9,  10,
                                                11, 12, 13, 14, 15, 5,  255, 18, 18, 16, 17, 18, 19, 20};
    if (kind == 20) {
        static constexpr std::uint8_t kPick[4] = {21, 22, 2, 5};
        // The bound on value guards the four-element array. Kind 20 returns in either case, so it
        // does not reach its own 255 slot in kTable.
        if (flavour == 0 && value < 4) return FrontendWaveformCue{kPick[value]};
        return std::nullopt;
    }
    if (kind == 28 && (flavour & 1) != 0) {
        // Values 0 to 4 give cues 23 to 27, so the sum fits the byte. Only the lowest bit of
        // flavour counts here: flavour 3 works as flavour 1 does.
        if (value <= 4) return FrontendWaveformCue{static_cast<std::uint8_t>(23 + value)};
        return std::nullopt;
    }
    // The bound on kind must come before the lookup, since kTable has 28 elements; an even flavour
    // of kind 28 ends here as nullopt. A slot of 255 marks a kind without a cue.
    if (flavour == 2 && kind < 28 && kTable[kind] != 255) return FrontendWaveformCue{kTable[kind]};
    return std::nullopt;
}

}  // namespace kx::client::source
