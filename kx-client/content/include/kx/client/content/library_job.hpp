// The one way every user library loads and saves its file: the starter on the
// main thread (S1 storage, S2 store, S3 encode and bound, S4 one pending job,
// S5/S6 a fresh flag and the "kx-data-inspection" thread, S7 the record), the
// job on its own thread (the source worker's load and save forms) and the
// apply step that hands the result to the library that asked for it.
//
// A library instantiates `start_library_job` with its steps:
//   LibraryFile file() const;                        the file, bound, header
//   expected<void, string> verify(span bytes) const; its decoder, on the job
//   expected<vector<uint8_t>, string> encode() const;   saves only (S3)
//   expected<void, string> start(SourceWorker&, shared_ptr<ContentStore>);
//                                                    a job of its own instead
//   expected<shared_ptr<ContentStore>, string> open_store(const Host&);
//                                                    a store of its own for S2
//   void started(Host&);                             the pending operation and notice
// where Host is what the job is started on: a LibraryHost, or a host for
// which `library_host(host)` finds one; and applies the result with
// `finish_library_job` (library_result.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kx::client::desktop {
class ContentStore;
class ContentStores;
}  // namespace kx::client::desktop
namespace kx::client::source {
class SourceWorker;
}

namespace kx::client::content {

inline constexpr std::string_view kStorageUnavailableText =
    "User storage is unavailable; drafts remain usable for this run.";
inline constexpr std::string_view kOversizedText = "User content exceeds its storage limit.";

// The record header a library's files begin with: 8 bytes of magic, then the version.
struct LibraryHeader {
    std::string_view magic;
    std::uint32_t version = 0;
};

// What S1 and S2 open: the file in the user storage folder, its bound, its
// header (none for a bare file) and the text shown without storage.
struct LibraryFile {
    std::string_view name;
    std::uint64_t bound = 0;
    std::optional<LibraryHeader> header;
    std::string_view unavailable = kStorageUnavailableText;
};

// A decoder run on the job thread to prove the bytes read back.
using Verify = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

// What S1 and S2 read of the host: the user storage folder (or the given
// text when there is none), the original data roots the files stay outside
// of, and the opener of the stores.
struct LibraryStorage {
    std::function<std::expected<std::filesystem::path, std::string>(std::string_view unavailable)> folder;
    std::function<std::vector<std::filesystem::path>()> original_roots;
    desktop::ContentStores& stores;
};

// What the starter uses of the host beside its storage: the source worker
// and S7's common part (the setup fingerprint kept, valid, beside the
// pending job).
struct LibraryHost {
    LibraryStorage storage;
    source::SourceWorker& worker;
    std::function<void()> note_started;
};

inline LibraryHost library_host(const LibraryHost& host) { return host; }

// S1 and S2: the storage folder (outside the game data) and the file's store.
[[nodiscard]] std::expected<std::shared_ptr<desktop::ContentStore>, std::string> open_library_store(
    const LibraryStorage& storage, const LibraryFile& file);
// S4: refused while the worker holds a job of any kind.
[[nodiscard]] std::expected<void, std::string> refuse_second_job(const source::SourceWorker& worker);
// S5, S6: the worker's load and save forms.
[[nodiscard]] std::expected<void, std::string> spawn_load(source::SourceWorker& worker,
                                                          std::shared_ptr<desktop::ContentStore> store,
                                                          std::string label, Verify verify);
[[nodiscard]] std::expected<void, std::string> spawn_save(source::SourceWorker& worker,
                                                          std::shared_ptr<desktop::ContentStore> store,
                                                          std::string label, std::vector<std::uint8_t> bytes,
                                                          Verify verify);

template <class Steps>
concept SavesLibrary = requires(const Steps& s) { s.encode(); };
template <class Steps>
concept StartsOwnJob =
    requires(Steps& s, source::SourceWorker& w, std::shared_ptr<desktop::ContentStore> store) { s.start(w, store); };

template <class Steps, class Host>
concept OpensOwnStore = requires(const Steps& s, const Host& host) { s.open_store(host); };

template <class Host, class Steps>
[[nodiscard]] std::expected<void, std::string> start_library_job(Host& shell, Steps steps) {
    LibraryHost host = library_host(shell);
    const LibraryFile file = steps.file();
    std::expected<std::shared_ptr<desktop::ContentStore>, std::string> store;  // S1, S2
    if constexpr (OpensOwnStore<Steps, Host>)
        store = steps.open_store(shell);
    else
        store = open_library_store(host.storage, file);
    if (!store) return std::unexpected(std::move(store.error()));
    std::vector<std::uint8_t> bytes;
    if constexpr (SavesLibrary<Steps>) {  // S3
        auto encoded = steps.encode();
        if (!encoded) return std::unexpected(std::move(encoded.error()));
        if (encoded->size() > file.bound) return std::unexpected(std::string(kOversizedText));
        bytes = std::move(*encoded);
    }
    if (auto free = refuse_second_job(host.worker); !free) return free;  // S4
    std::expected<void, std::string> started;                      // S5, S6
    if constexpr (StartsOwnJob<Steps>) {
        started = steps.start(host.worker, std::move(*store));
    } else {
        Verify verify = [steps](std::span<const std::uint8_t> b) { return steps.verify(b); };
        if constexpr (SavesLibrary<Steps>)
            started = spawn_save(host.worker, std::move(*store), std::string(file.name), std::move(bytes), std::move(verify));
        else
            started = spawn_load(host.worker, std::move(*store), std::string(file.name), std::move(verify));
    }
    if (!started) return started;
    host.note_started();  // S7
    steps.started(shell);
    return {};
}

}  // namespace kx::client::content
