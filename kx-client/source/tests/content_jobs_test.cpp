// The worker's loads and saves of user files over an in-memory store: the
// load's own work, an absent file, the save's read-back check, the store's
// refusals and cancellation.
#include <functional>

#include <gtest/gtest.h>

#include "kx/client/desktop/shell_services.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// An empty file means that nothing is stored, which load() reports as success. Setting refusal
// makes both calls fail with that text, and a refused save neither counts in saves nor changes the
// file.
struct FakeStore final : desktop::ContentStore {
    std::optional<std::vector<std::uint8_t>> file;
    std::optional<std::string> refusal;
    int saves = 0;
    std::function<void()> after_save;
    [[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override {
        if (refusal) return std::unexpected(*refusal);
        return file;
    }
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) override {
        if (refusal) return std::unexpected(*refusal);
        ++saves;
        file.emplace(bytes.begin(), bytes.end());
        // Runs inside the save, after the file has been replaced and before success is returned. A
        // test can use it to act at exactly that moment.
        if (after_save) after_save();
        return {};
    }
};

// Accepts bytes that start with "KX" and decodes them to their length.
[[nodiscard]] std::expected<OwnedPayload, std::string> decode(std::span<const std::uint8_t> bytes, const JobContext&) {
    // The length is checked first, so the two index reads stay inside the span.
    if (bytes.size() < 2 || bytes[0] != 'K' || bytes[1] != 'X')
        return std::unexpected(std::string("Not a library file."));
    // The payload no longer shows its type, so a reader must cast it back to exactly const
    // std::size_t, as the load test does.
    return std::make_shared<const std::size_t>(bytes.size());
}
[[nodiscard]] std::expected<void, std::string> check(std::span<const std::uint8_t> bytes) {
    // Runs the same decoder under a fresh context whose flag nobody raises, so the answer depends
    // on the bytes alone.
    if (auto d = decode(bytes, JobContext{}); !d) return std::unexpected(d.error());
    return {};
}

// Goes through the four ends of a load in turn: no file, a good file, a file the work refuses and
// a store that refuses. The same worker is used throughout.
TEST(ContentJobs, LoadsHandBackTheBytesAndWhatTheWorkMadeOfThem) {
    auto store = std::make_shared<FakeStore>();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    int runs = 0;
    ASSERT_TRUE(worker.load_content(store, "teams-v1.kxlib", [&](auto bytes, const JobContext& c) {
        ++runs;
        return decode(bytes, c);
    }));
    const auto absent = inspection_of<inspection::StoredContent>(run_one(worker, s));
    EXPECT_EQ(absent.file, "teams-v1.kxlib");
    EXPECT_EQ(absent.bytes, std::nullopt);
    // With no file stored, the work is not called at all, and the result has no bytes rather than
    // an error.
    EXPECT_EQ(runs, 0);

    store->file = std::vector<std::uint8_t>{'K', 'X', 1};
    ASSERT_TRUE(worker.load_content(store, "teams-v1.kxlib", decode));
    const auto loaded = inspection_of<inspection::StoredContent>(run_one(worker, s));
    EXPECT_EQ(loaded.bytes, store->file);
    // Three bytes were stored, K, X and 1, so the decoder's payload is 3. The cast must name the
    // type that decode() created.
    EXPECT_EQ(*std::static_pointer_cast<const std::size_t>(loaded.decoded), 3u);

    store->file = std::vector<std::uint8_t>{'N', 'O'};
    ASSERT_TRUE(worker.load_content(store, "teams-v1.kxlib", decode));
    EXPECT_EQ(error_of(run_one(worker, s)), "Not a library file.");
    // The stored file is still the bad one, yet the store's text is what comes back: loading fails
    // before any decoding takes place.
    store->refusal = "User content exceeds its storage limit.";
    ASSERT_TRUE(worker.load_content(store, "teams-v1.kxlib", decode));
    EXPECT_EQ(error_of(run_one(worker, s)), "User content exceeds its storage limit.");
}

// Follows one store through a refused check, a good save, a refused store and two cancels. The
// saves counter carries on from step to step.
TEST(ContentJobs, SavesWriteOnlyBytesThatReadBack) {
    auto store = std::make_shared<FakeStore>();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    ASSERT_TRUE(worker.save_content(store, "schemes-v1.kxschemes", {'N', 'O'}, check));
    EXPECT_EQ(error_of(run_one(worker, s)), "Not a library file.");
    // The check ran before the store was touched, so a payload that would not read back cannot
    // replace the stored file.
    EXPECT_EQ(store->saves, 0);

    ASSERT_TRUE(worker.save_content(store, "schemes-v1.kxschemes", {'K', 'X'}, check));
    EXPECT_EQ(inspection_of<inspection::ContentSaved>(run_one(worker, s)).file, "schemes-v1.kxschemes");
    EXPECT_EQ(store->file, (std::vector<std::uint8_t>{'K', 'X'}));

    store->refusal = "Profile temporary slots are occupied; previous save retained.";
    ASSERT_TRUE(worker.save_content(store, "schemes-v1.kxschemes", {'K', 'X', 2}, check));
    EXPECT_EQ(error_of(run_one(worker, s)), "Profile temporary slots are occupied; previous save retained.");

    // A save cancelled before it starts writes nothing.
    store->refusal.reset();
    ASSERT_TRUE(worker.save_content(store, "schemes-v1.kxschemes", {'K', 'X', 3}, check));
    worker.cancel();
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
    // Still 1, from the one good save above. Neither the refused save nor the cancelled one
    // reached the counter.
    EXPECT_EQ(store->saves, 1);

    // Cancelled once the file is replaced: the save stands and is reported.
    store->after_save = [&] { worker.cancel(); };
    ASSERT_TRUE(worker.save_content(store, "schemes-v1.kxschemes", {'K', 'X', 4}, check));
    // The cancel was raised inside save(), with the file already replaced. poll() sees a committed
    // save and reports it as finished rather than cancelled, so the caller's view agrees with the
    // store.
    EXPECT_EQ(inspection_of<inspection::ContentSaved>(run_one(worker, s)).file, "schemes-v1.kxschemes");
    EXPECT_EQ(store->file, (std::vector<std::uint8_t>{'K', 'X', 4}));
}

}  // namespace
}  // namespace kx::client::source
