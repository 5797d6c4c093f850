// The download beside its anchors in the same program: net::fetch of a
// 64 MiB body from the test HTTPS server against libcurl's own transfer of
// the same answer into a callback that drops it, and the proof's digest of
// 256 MiB against kx-base's SHA-256 of the same bytes.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "kx/base/sha256.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/update/net.hpp"
#include "kx/update/releases.hpp"

namespace {

// Must stay a multiple of the 64 KiB piece in body_server and below kReleaseLimit, or the fetch is
// refused.
constexpr std::size_t kBodyBytes = 64u * 1024 * 1024;
// Equal to kReleaseLimit, so the digest is timed on the largest release the updater accepts.
constexpr std::size_t kProofBytes = 256u * 1024 * 1024;

// One server for both transfer benchmarks, started on first use and kept until the program ends.
kx::testkit::HttpsServer& body_server() {
    static kx::testkit::HttpsServer server = [] {
        kx::testkit::HttpsAnswer answer;
        const std::string piece(64 * 1024, 'r');
        // 64 MiB / 64 KiB = 1024 pieces. A remainder would be dropped by the division, and the
        // body would then fail the size checks below.
        answer.pieces.assign(kBodyBytes / piece.size(), piece);
        // The limits have to cover all iterations of both benchmarks together: 2^40 bytes is
        // 16,384 bodies of 64 MiB.
        return kx::testkit::HttpsServer(
            {answer}, {.max_requests = 100'000, .max_bytes = std::size_t{1} << 40, .lifetime = std::chrono::hours(2)});
    }();
    return server;
}

void BM_FetchBody64MiB(benchmark::State& state) {
    auto& server = body_server();
    // Certificates are still verified, so the test server's CA file stands in for the system's
    // store. The empty last field keeps the default time-outs.
    const kx::update::net::ClientOptions options{"Tarvold/bench", 10, server.ca_file(), {}};
    for (auto _ : state) {
        auto body = kx::update::net::fetch(options, server.url() + "/release", kx::update::kReleaseLimit, {});
        if (!body || body->size() != kBodyBytes) state.SkipWithError("the fetch failed");
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}
// Wall-clock time, because much of a transfer is waiting for the server, which this thread's CPU
// time would not show.
BENCHMARK(BM_FetchBody64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t drop_body(char*, std::size_t size, std::size_t count, void* received) {
    *static_cast<std::size_t*>(received) += size * count;
    // Any other number would make libcurl abort the transfer with a write error.
    return size * count;
}

// The anchor: the same request through libcurl alone, nothing kept.
void BM_CurlDiscard64MiB(benchmark::State& state) {
    auto& server = body_server();
    const std::string url = server.url() + "/release";
    const std::string ca = server.ca_file().string();
    for (auto _ : state) {
        // A new handle for each iteration pays for connection and TLS handshake every time, as the
        // updater's client does with its one handle per request.
        CURL* handle = curl_easy_init();
        std::size_t received = 0;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        // HTTP/1.1 as in the updater's client. The cast matters because curl_easy_setopt is
        // variadic and reads this option as a long.
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &drop_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        if (curl_easy_perform(handle) != CURLE_OK || received != kBodyBytes) state.SkipWithError("curl failed");
        curl_easy_cleanup(handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_CurlDiscard64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<std::uint8_t>& proof_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kProofBytes);
        // i * 131 alone repeats every 256 bytes; i >> 13 adds one more every 8 KiB. Byte 0 is 0,
        // while byte 8192 is 0 + 1 = 1.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 13));
        return b;
    }();
    return bytes;
}

// Beyond the anchor's hashing, this includes turning the digest into hex and comparing it.
void BM_ProofDigest256MiB(benchmark::State& state) {
    const auto& bytes = proof_bytes();
    const std::string published(64, '0');
    for (auto _ : state) benchmark::DoNotOptimize(kx::update::matches_digest(bytes, published));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProofBytes));
}
BENCHMARK(BM_ProofDigest256MiB)->Unit(benchmark::kMillisecond);

// The anchor: kx-base's SHA-256 of the same bytes.
void BM_Sha256Digest256MiB(benchmark::State& state) {
    // The same static buffer as the proof's, so both hash identical bytes and neither times the
    // filling.
    const auto& bytes = proof_bytes();
    for (auto _ : state) benchmark::DoNotOptimize(kx::base::Sha256::digest(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProofBytes));
}
BENCHMARK(BM_Sha256Digest256MiB)->Unit(benchmark::kMillisecond);

}  // namespace
