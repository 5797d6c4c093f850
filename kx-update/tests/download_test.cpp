/*
 * Runs the update download code against a local HTTPS server that plays back scripted answers, one
 * per request and in order. The tests climb from file names and checksum text, through the raw
 * fetch with its limits and redirects, to verified downloads, saved packages and unpacked
 * archives. A verified download asks for the checksum file first and the release second, so
 * scripts for it list their answers in that order. Clients are built from the server they talk to,
 * because its address and its CA file belong to that one instance.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx/base/sha256.hpp"
#include "kx/testkit/https_server.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/zip_archive.hpp"
#include "kx/update/releases.hpp"

namespace kx::update {
namespace download_test {

namespace fs = std::filesystem;
using testkit::HttpsAnswer;
using testkit::HttpsServer;

// The release on offer, later than the 0.2.3 that releases_of passes in, which comes back in the
// user-agent header.
constexpr Version kNext{0, 3, 0};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
std::string hex_of(std::string_view body) { return base::to_hex(base::Sha256::digest(body)); }
// Fetch failures name the host with its port but without the scheme, so expected messages are put
// together from this once the server has its port.
std::string host(const HttpsServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

// Sends the text as one piece and leaves the other fields at their defaults; tests that need
// another status or an early close change the returned answer.
HttpsAnswer body(std::string text) {
    HttpsAnswer a;
    a.pieces = {std::move(text)};
    return a;
}
// The digest is taken from the release argument, not from what the server will send. Passing
// different bytes here than in the body answer therefore gives a well-formed checksum file that
// does not match.
HttpsAnswer checksum_of(std::string_view release, std::string_view name) {
    return body(hex_of(release) + "  " + std::string(name) + "\n");
}

Releases releases_of(const HttpsServer& server) {
    Releases r = Releases::create(server.url(), "owner/tarvold", "0.2.3");
    r.trust_anchors = server.ca_file();
    return r;
}

// Goes through Releases, so the bare net::fetch tests connect with the trust anchors and the
// redirect limit that a Releases client is given.
net::ClientOptions options_of(const HttpsServer& server) { return releases_of(server).client(net::kRedirectLimit); }

TEST(ReleaseNames, FollowTheReleaseSitesLayout) {
    EXPECT_EQ(archive_file_name(kNext), "tarvold-0.3.0-macos-aarch64.zip");
    EXPECT_EQ(package_file_name(kNext, PackageKind::Deb), "tarvold-0.3.0-linux-x86_64.deb");
    EXPECT_EQ(package_file_name(kNext, PackageKind::Rpm), "tarvold-0.3.0-linux-x86_64.rpm");
    EXPECT_EQ(installer_file_name(kNext), "tarvold-0.3.0-windows-x86_64.msi");
    EXPECT_EQ(saved_file_name(kNext, "deb"), "Tarvold-update-0.3.0-" + std::to_string(::getpid()) + ".deb");
    // The site address ends in a slash and the result still has a single one before the owner. The
    // version gets a "v" in the folder of the URL but not in the file names above.
    EXPECT_EQ(Releases::create("https://site/", "o/r", "0.2.3").release_url(kNext, "f.zip"),
              "https://site/o/r/releases/download/v0.3.0/f.zip");
}

TEST(ChecksumFile, AcceptsOnlyTheOneLineTextFormOfItsOwnFile) {
    const std::string name = "tarvold-0.3.0-linux-x86_64.deb";
    const std::string digest = hex_of("release");
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Malformed means that no two-space separator was found. Other means that the text splits, but
    // its digest or its name is not acceptable. Not-text means invalid UTF-8, and it wins over the
    // rest: the last case would also fail on its first field, yet reports not-text.
    const std::string malformed(kChecksumMalformed), other(kChecksumOther), not_text(kChecksumNotText);
    // Each pair holds the file's text and the expected failure, where an empty failure means the
    // text is accepted. White space is forgiven only after the name. The digest must be 64
    // lower-case hex digits, so 63 or 65 digits, upper case and a "g" are all refused.
    const std::pair<std::string, std::string> cases[] = {
        {digest + "  " + name, ""},
        {digest + "  " + name + "\n", ""},
        {digest + "  " + name + "\r\n", ""},
        {digest + "  " + name + " \t\n\n", ""},
        {digest + "  " + name + "\u2028", ""},  // Unicode white space at the end
        {digest + " " + name, malformed},
        {digest + "\t" + name, malformed},
        {"", malformed},
        {upper + "  " + name, other},
        {digest.substr(1) + "  " + name, other},
        {digest + "0  " + name, other},
        {digest + "  tarvold-0.3.0-linux-x86_64.rpm", other},
        {digest + "  *" + name, other},  // binary mode
        {digest + "   " + name, other},  // the name would start with a blank
        {" " + digest + "  " + name, other},
        {digest + "  " + name + "\n" + digest + "  other.deb\n", other},
        {digest.substr(0, 63) + "g  " + name, other},
        {digest + "  " + name + "\xff", not_text},
        {"\xc3\x28" + digest + "  " + name, not_text},
    };
    for (const auto& [text, failure] : cases) {
        const auto published = published_digest(bytes_of(text), name);
        if (failure.empty()) {
            ASSERT_TRUE(published) << text << ": " << published.error();
            EXPECT_EQ(*published, digest);
        } else {
            ASSERT_FALSE(published) << text;
            EXPECT_EQ(published.error(), failure) << text;
        }
    }
}

// The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. A chunked answer
// announces no length, so its bytes have to be counted as they come: 4 + 4 passes 8, while the
// second piece breaks a limit of 7.
TEST(NetFetch, KeepsTheLimitForAnnouncedAndUnannouncedBodies) {
    HttpsAnswer chunked;
    chunked.chunked = true;
    chunked.pieces = {"abcd", "efgh"};
    struct Case {
        HttpsAnswer answer;
        std::size_t limit;
        std::string outcome;  // the body, or the failure's reason after "!"
    };
    const Case cases[] = {
        {body("0123456789"), 10, "0123456789"},
        {body("0123456789"), 9, "!the file is larger than expected"},
        {chunked, 8, "abcdefgh"},
        {chunked, 7, "!the file is larger than expected"},
        {body(""), 0, ""},
    };
    for (const Case& c : cases) {
        HttpsServer server({c.answer});
        const auto fetched = net::fetch(options_of(server), server.url() + "/f", c.limit, {});
        if (c.outcome.starts_with("!")) {
            ASSERT_FALSE(fetched) << c.limit;
            // Drops the "!" that marks a failure in the table.
            EXPECT_EQ(fetched.error(), "Could not reach " + host(server) + ": " + c.outcome.substr(1));
        } else {
            ASSERT_TRUE(fetched) << fetched.error();
            EXPECT_EQ(std::string(fetched->begin(), fetched->end()), c.outcome);
        }
    }
}

TEST(NetFetch, RefusesAnAnnouncedLengthAboveTheLimitBeforeReadingTheBody) {
    HttpsAnswer lying = body(std::string(2'000, 'z'));
    HttpsServer server({lying});
    // Progress is reported as body bytes arrive. A count of zero therefore shows that the 2,000
    // announced bytes were refused against the limit of 1,024 before any of the body was taken in.
    std::size_t calls = 0;
    const auto fetched =
        net::fetch(options_of(server), server.url() + "/f", 1'024, [&](std::uint64_t, auto) { ++calls; });
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), "Could not reach " + host(server) + ": the file is larger than expected");
    EXPECT_EQ(calls, 0u);
}

TEST(NetFetch, ReportsATruncatedBodyAsEndedEarly) {
    HttpsAnswer cut = body(std::string(100'000, 'x'));
    // The connection closes at 70,000, short of the 100,000 bytes of the body. kReleaseLimit also
    // admits the 300,000 bytes of the progress test, so size cannot be the reason for this
    // failure.
    cut.close_after = 70'000;
    HttpsServer server({cut});
    const auto fetched = net::fetch(options_of(server), server.url() + "/f", kReleaseLimit, {});
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), "Could not reach " + host(server) + ": the download ended early");
}

TEST(NetFetch, ReportsProgressOncePerChunkOfAtMost64KiB) {
    // Larger than four 64 KiB chunks (262,144 bytes), so at least five progress calls are needed
    // to report it all.
    const std::string big(300'000, 'y');
    HttpsAnswer chunked;
    chunked.chunked = true;
    chunked.pieces = {"abc", "defg", "hi"};
    for (const bool announced : {true, false}) {
        HttpsServer server({announced ? body(big) : chunked});
        std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> calls;
        const auto fetched = net::fetch(
            options_of(server), server.url() + "/f", kReleaseLimit,
            [&](std::uint64_t received, std::optional<std::uint64_t> total) { calls.emplace_back(received, total); });
        ASSERT_TRUE(fetched) << fetched.error();
        ASSERT_FALSE(calls.empty());
        std::uint64_t before = 0;
        for (const auto& [received, total] : calls) {
            // The count is cumulative and must grow with each call, so a call that brings no new
            // bytes fails here. The difference from the previous count is the size of the chunk.
            EXPECT_GT(received, before);
            EXPECT_LE(received - before, net::kChunkBytes);
            // Only an announced length can serve as the total; a chunked answer has to report none
            // rather than zero or a guess.
            EXPECT_EQ(total, announced ? std::optional<std::uint64_t>(big.size()) : std::nullopt);
            before = received;
        }
        // The last report has to cover the whole body, or a progress display would stop short of
        // the end.
        EXPECT_EQ(before, fetched->size());
    }
}

TEST(NetFetch, FollowsTenHttpsRedirectsAndNoMore) {
    for (const int hops : {10, 11}) {
        std::vector<HttpsAnswer> script;
        for (int i = 0; i < hops; ++i) script.push_back(HttpsAnswer::redirect("/hop" + std::to_string(i + 1)));
        script.push_back(body("end"));
        // The longest script has 12 answers. Allowing 16 requests keeps the server's own cap out
        // of the way, so the count checked below is the client's doing.
        HttpsServer server(script, {.max_requests = 16});
        const auto fetched = net::fetch(options_of(server), server.url() + "/start", 1'024, {});
        if (hops == 10) {
            ASSERT_TRUE(fetched) << fetched.error();
            EXPECT_EQ(std::string(fetched->begin(), fetched->end()), "end");
        } else {
            ASSERT_FALSE(fetched);
            EXPECT_TRUE(fetched.error().starts_with("Could not reach " + host(server) + ": ")) << fetched.error();
            // The first request plus ten followed redirects make 11. The eleventh redirect is
            // received but not followed, so "end" is never requested.
            EXPECT_EQ(server.requests().size(), 11u);
        }
    }
    // A redirect from HTTPS to plain HTTP ends the fetch. The failure names the host first asked,
    // and the second answer stays unused.
    HttpsServer downgrade({HttpsAnswer::redirect("http://127.0.0.1:1/plain"), body("end")});
    const auto refused = net::fetch(options_of(downgrade), downgrade.url() + "/start", 1'024, {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Could not reach " + host(downgrade) + ": ")) << refused.error();
    EXPECT_EQ(downgrade.requests().size(), 1u);
}

TEST(NetFetch, HandsEveryStatusButOkBackAsAFailure) {
    // 204 and 206 are success codes too, but neither promises the complete file. The 302 is built
    // by body() and is given no redirect target, so it ends as a plain failure.
    for (const int code : {404, 500, 204, 206, 302}) {
        HttpsAnswer a = body("page");
        a.status = code;
        a.reason = "Status";
        HttpsServer server({a});
        const auto fetched = net::fetch(options_of(server), server.url() + "/f", 1'024, {});
        ASSERT_FALSE(fetched) << code;
        EXPECT_EQ(fetched.error(), "Could not reach " + host(server) + ": HTTP " + std::to_string(code));
    }
}

TEST(DownloadVerified, ProvesTheReleaseAgainstItsChecksumFile) {
    const std::string name = package_file_name(kNext, PackageKind::Deb);
    const std::string release = "the package bytes";
    HttpsServer server({checksum_of(release, name), body(release)});
    const auto proven = releases_of(server).download_verified(kNext, name, {});
    ASSERT_TRUE(proven) << proven.error();
    EXPECT_EQ(std::string(proven->begin(), proven->end()), release);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/owner/tarvold/releases/download/v0.3.0/" + name + ".sha256");
    EXPECT_EQ(requests[1].target, "/owner/tarvold/releases/download/v0.3.0/" + name);
    EXPECT_EQ(requests[1].header("user-agent"), "Tarvold/0.2.3");

    // The checksum file is well formed and names the right package, so only the comparison of
    // digests can fail.
    HttpsServer wrong({checksum_of("other bytes", name), body(release)});
    const auto mismatch = releases_of(wrong).download_verified(kNext, name, {});
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error(), kChecksumMismatch);
}

TEST(DownloadVerified, NeverAsksForTheReleaseAfterAFailedChecksumFile) {
    const std::string name = package_file_name(kNext, PackageKind::Deb);
    HttpsAnswer missing = body("not found");
    missing.status = 404;
    // The body of 1,025 bytes shows that the checksum file has a small limit of its own, at most
    // 1,024 bytes, unlike the release.
    const std::pair<HttpsAnswer, std::string> cases[] = {
        {body("no two spaces here"), std::string(kChecksumMalformed)},
        {body(hex_of("x") + "  other-file"), std::string(kChecksumOther)},
        {body(std::string(1'025, 'a')), "the file is larger than expected"},
        {missing, "HTTP 404"},
    };
    for (const auto& [answer, failure] : cases) {
        // The release stands ready as a second answer, so a single recorded request proves that
        // the client chose not to ask for it.
        HttpsServer server({answer, body("release")});
        const auto proven = releases_of(server).download_verified(kNext, name, {});
        ASSERT_FALSE(proven);
        // Fetch failures carry the host in front, so only the end of the message is compared.
        EXPECT_TRUE(proven.error().ends_with(failure)) << proven.error();
        EXPECT_EQ(server.requests().size(), 1u) << failure;
    }
}

TEST(DownloadPackage, SavesTheProvenPackageInAPrivateFolder) {
    testkit::TempDir temp;
    const std::string name = package_file_name(kNext, PackageKind::Rpm);
    HttpsServer server({checksum_of("rpm bytes", name), body("rpm bytes")});
    Releases r = releases_of(server);
    // Keeps the download inside the test's own folder, which lets the last check see whatever is
    // left over.
    r.temporary_folder = temp.path();
    const auto saved = r.download_package(kNext, PackageKind::Rpm, {});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), saved_file_name(kNext, "rpm"));
    // The package lies one level down, in a new folder of its own: temp/Tarvold-update-.../file.
    EXPECT_EQ(saved->parent_path().parent_path(), temp.path());
    EXPECT_TRUE(saved->parent_path().filename().string().starts_with("Tarvold-update-"));
    struct stat folder {
    }, file{};
    ASSERT_EQ(::stat(saved->parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(saved->c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0077, 0044u & ~static_cast<unsigned>(::umask(::umask(0)))) << std::oct << file.st_mode;
    std::ifstream in(*saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "rpm bytes");

    // A check's clean-up removes the folder with what is in it.
    install::clean_previous(temp / "bin/kx-client", temp.path());
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(DownloadPackage, WritesNothingWhenTheProofFails) {
    testkit::TempDir temp;
    const std::string name = installer_file_name(kNext);
    // Name and format are right and only the bytes differ. The folder must stay empty, so not even
    // the private folder may remain after a failed proof.
    HttpsServer server({checksum_of("the installer", name), body("a tampered installer")});
    Releases r = releases_of(server);
    r.temporary_folder = temp.path();
    const auto saved = r.download_installer(kNext, {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kChecksumMismatch);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(DownloadArchive, UnpacksTheProvenArchiveOrNamesItsFault) {
    const testkit::ZipMember member{"kx-client", bytes_of("new client")};
    const std::vector<std::uint8_t> zip = testkit::zip_archive(std::span(&member, 1));
    const std::string zip_text(zip.begin(), zip.end());
    const std::string name = archive_file_name(kNext);
    HttpsServer server({checksum_of(zip_text, name), body(zip_text)});
    const auto entries = releases_of(server).download(kNext, {});
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "kx-client");

    const std::string junk = "not a zip archive";
    // The checksum is computed over the junk itself, so the proof succeeds and the failure can
    // only come from unpacking.
    HttpsServer broken({checksum_of(junk, name), body(junk)});
    const auto refused = releases_of(broken).download(kNext, {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("The downloaded archive is malformed: ")) << refused.error();
    EXPECT_TRUE(refused.error().ends_with(".")) << refused.error();
}

TEST(SaveNewFile, ReplacesALeftoverAndNeverWritesThroughALink) {
    testkit::TempDir temp;
    // Longer than the new content on purpose: overwriting without truncating would leave the old
    // tail behind and fail the comparison.
    const fs::path leftover = temp.write("Tarvold-update-0.3.0-1.deb", "old and longer leftover");
    ASSERT_TRUE(save_new_file(leftover, bytes_of("new")));
    std::ifstream in(leftover);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    const fs::path victim = temp.write("victim", "keep me");
    const fs::path planted = temp.symlink("planted.deb", victim);
    ASSERT_TRUE(save_new_file(planted, bytes_of("package")));
    // The link itself has been replaced by a regular file, which is why its former target keeps
    // its content.
    EXPECT_FALSE(fs::is_symlink(planted));
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    // Missing parent folders are not created; the system's error code is handed back to the
    // caller.
    const auto missing = save_new_file(temp / "no/such/folder/file", bytes_of("x"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace download_test
}  // namespace kx::update
