#include "kx/update/releases.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/https_server.hpp"

namespace kx::update {
namespace {

using namespace std::chrono_literals;
using testkit::HttpsAnswer;
using testkit::HttpsServer;

Releases releases_of(const HttpsServer& server, std::string_view base_suffix = "/") {
    Releases r = Releases::create(server.url() + std::string(base_suffix), "owner/tarvold", "0.2.3");
    r.trust_anchors = server.ca_file();
    return r;
}

std::string host(const HttpsServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

HttpsAnswer status(int code) {
    HttpsAnswer a;
    a.status = code;
    a.reason = "Status";
    a.pieces = {"<html>page</html>"};
    return a;
}

TEST(ReleasesCreate, TrimsTheSiteAndNamesTheVersionInTheUserAgent) {
    const Releases r = Releases::create("https://example.org///", "owner/name/", "0.2.3");
    EXPECT_EQ(r.base(), "https://example.org");
    EXPECT_EQ(r.repository(), "owner/name/");
    EXPECT_EQ(r.user_agent(), "Tarvold/0.2.3");
}

TEST(ReleasesLatest, AsksForTheLatestReleaseOnceWithoutFollowingTheRedirect) {
    HttpsServer server({HttpsAnswer::redirect("https://example.org/owner/tarvold/releases/tag/v0.3.0")});
    const auto latest = releases_of(server).latest();
    ASSERT_TRUE(latest) << latest.error();
    EXPECT_EQ(*latest, (Version{0, 3, 0}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/owner/tarvold/releases/latest");
    EXPECT_EQ(requests[0].header("user-agent"), "Tarvold/0.2.3");
}

TEST(ReleasesLatest, ReadsEachStatusClassAndLocation) {
    using Outcome = std::expected<std::optional<Version>, std::string>;
    auto failed = [](std::string reason) { return Outcome(std::unexpected(std::move(reason))); };
    HttpsAnswer no_location = HttpsAnswer::redirect("");
    no_location.headers.clear();
    const std::pair<HttpsAnswer, Outcome> cases[] = {
        {HttpsAnswer::redirect("/owner/tarvold/releases/tag/v1.0.0", 301), Version{1, 0, 0}},
        {HttpsAnswer::redirect("https://example.org/x/releases/tag/v9.9.9/releases/tag/0.4.1", 307), Version{0, 4, 1}},
        {HttpsAnswer::redirect("https://example.org/owner/tarvold/releases"), std::nullopt},
        {HttpsAnswer::redirect("https://example.org/releases/tag/v0.3"), std::nullopt},
        {HttpsAnswer::redirect("https://example.org/releases/tag/nightly"), std::nullopt},
        {HttpsAnswer::redirect("https://example.org/a\tb/releases/tag/v2.0.0"), Version{2, 0, 0}},
        {no_location, failed("a redirect without a location")},
        {HttpsAnswer::redirect("https://example.org/\x80/releases/tag/v0.3.0"),
         failed("a redirect without a location")},
        {HttpsAnswer::redirect("https://example.org/\x7f/releases/tag/v0.3.0"),
         failed("a redirect without a location")},
        {status(200), std::nullopt},
        {status(404), std::nullopt},
        {status(500), failed("HTTP 500")},
        {status(403), failed("HTTP 403")},
        {status(204), failed("HTTP 204")},
    };
    for (const auto& [answer, expected] : cases) {
        HttpsServer server({answer});
        auto latest = releases_of(server).latest();
        if (!expected) {
            ASSERT_FALSE(latest) << answer.status;
            EXPECT_EQ(latest.error(), "Could not reach " + host(server) + ": " + expected.error());
        } else {
            ASSERT_TRUE(latest) << latest.error();
            EXPECT_EQ(*latest, *expected) << answer.status;
        }
    }
}

TEST(ReleasesLatest, RefusesACertificateItDoesNotTrust) {
    HttpsServer server({HttpsAnswer::redirect("/releases/tag/v9.0.0")}, {.foreign_certificate = true});
    const auto latest = releases_of(server).latest();
    ASSERT_FALSE(latest);
    EXPECT_TRUE(latest.error().starts_with("Could not reach " + host(server) + ": ")) << latest.error();
    EXPECT_TRUE(server.requests().empty());
    // Nor does the system's store know the test CA.
    Releases system = releases_of(server);
    system.trust_anchors.reset();
    EXPECT_FALSE(system.latest());
}

TEST(ReleasesLatest, NeverSpeaksPlainHttp) {
    HttpsServer server({HttpsAnswer::redirect("/releases/tag/v9.0.0")});
    Releases plain = Releases::create("http://127.0.0.1:" + std::to_string(server.port()), "o/r", "0.2.3");
    plain.trust_anchors = server.ca_file();
    const auto latest = plain.latest();
    ASSERT_FALSE(latest);
    EXPECT_TRUE(latest.error().starts_with("Could not reach " + host(server) + ": ")) << latest.error();
    EXPECT_TRUE(server.requests().empty());
}

TEST(ReleasesLatest, GivesUpOnAStalledHeadOrBody) {
    HttpsAnswer slow_head = HttpsAnswer::redirect("/releases/tag/v1.0.0");
    slow_head.stall_before_head = 10s;
    HttpsAnswer slow_body = HttpsAnswer::redirect("/releases/tag/v1.0.0");
    slow_body.pieces = {"part", "rest"};
    slow_body.stall_between_pieces = 10s;
    const std::pair<HttpsAnswer, std::string> cases[] = {{slow_head, "no answer within 300 ms"},
                                                         {slow_body, "the transfer took longer than 300 ms"}};
    for (const auto& [answer, reason] : cases) {
        HttpsServer server({answer});
        Releases r = releases_of(server);
        r.timeouts.head = 300ms;
        r.timeouts.body = 300ms;
        const auto started = std::chrono::steady_clock::now();
        const auto latest = r.latest();
        ASSERT_FALSE(latest);
        EXPECT_EQ(latest.error(), "Could not reach " + host(server) + ": " + reason);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    }
}

TEST(NetGet, FollowsHttpsRedirectsOnlyAndReadsChunkedBodies) {
    HttpsAnswer chunked;
    chunked.chunked = true;
    chunked.pieces = {"first ", "second"};
    HttpsServer server({HttpsAnswer::redirect("/next"), chunked});
    net::ClientOptions options{"Tarvold/0.2.3", 10, server.ca_file(), {}};
    const auto followed = net::get(options, {server.url() + "/start", 1024, true});
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(std::string(followed->body.begin(), followed->body.end()), "first second");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/next");

    HttpsServer downgrade({HttpsAnswer::redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/plain")});
    options.trust_anchors = downgrade.ca_file();
    const auto refused = net::get(options, {downgrade.url() + "/start"});
    EXPECT_FALSE(refused);
    EXPECT_EQ(downgrade.requests().size(), 1u);
}

TEST(NetGet, ReportsABodyCutShortOrLargerThanItsLimit) {
    HttpsAnswer cut;
    cut.pieces = {"0123456789"};
    cut.close_after = 4;
    HttpsServer server({cut, status(200)});
    const net::ClientOptions options{"Tarvold/0.2.3", 0, server.ca_file(), {}};
    EXPECT_FALSE(net::get(options, {server.url() + "/cut", 1024, true}));
    const auto large = net::get(options, {server.url() + "/large", 4, true});
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error(), "an answer larger than 4 bytes");
}

TEST(NetHost, IsTheThirdPieceOfTheUrl) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://github.com/owner/repo/releases/latest", "github.com"},
        {"https://127.0.0.1:8443", "127.0.0.1:8443"},
        {"https://", ""},
        {"no-slashes", "no-slashes"},
        {"one/slash", "one/slash"},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(net::host_of(url), host) << url;
}

}  // namespace
}  // namespace kx::update
