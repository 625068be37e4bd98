// The HTTP client against a scripted loopback server: answers, failures, timeouts, size caps
// against floods and drips, and delivery on the main thread.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/platform/Http.h"
#include "tests/net/FaultServer.h"
#include "tests/net/NetTestSupport.h"

using testing_support::FaultAnswer;
using testing_support::FaultServer;
using testing_support::pumpFrames;

namespace {

// Starts a tagged GET and steps frames until the callback has stored the response. An empty
// optional means that no callback came within the 40 s limit of pumpFrames, so callers assert on
// the result before they read through it.
std::optional<engine::HttpResponse> fetch(const std::string& url) {
    std::optional<engine::HttpResponse> result;
    engine::Http::getInstance().get(
        url, [&](const engine::HttpResponse& response) { result = response; }, "the-tag");
    EXPECT_TRUE(pumpFrames([&] { return result.has_value(); }));
    return result;
}

// Like fetch, but for a request the test has filled in itself, which is the way to set a method,
// body, headers, cap or timeouts for one transfer. It passes no tag.
std::optional<engine::HttpResponse> send(engine::HttpRequest request) {
    std::optional<engine::HttpResponse> result;
    engine::Http::getInstance().send(std::move(request),
                                     [&](const engine::HttpResponse& response) { result = response; });
    EXPECT_TRUE(pumpFrames([&] { return result.has_value(); }));
    return result;
}

// One row pairs a scripted answer with what the callback must then report. The expected body can
// differ from the scripted one: a transfer that breaks off reports an empty body, not the bytes
// that did arrive.
struct AnswerCase {
    const char* name;
    FaultAnswer answer;
    bool succeeded;
    // Stays 0 when the transfer ended before a status arrived, as in the stalled row. A body that
    // breaks off after the head still reports 200.
    long responseCode;
    std::string body;
    bool hasErrorText;
};

class HttpAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HttpAnswers, ReportsWhatTheServerDid) {
    const AnswerCase& c = GetParam();
    FaultServer server;
    server.answer("GET", "/file", c.answer);
    // The stalled row ends only when a time limit strikes, so the total is cut from the default 30
    // s to 1.5 s. The limits belong to the shared client and would also bind the requests of later
    // tests.
    engine::Http::getInstance().setTimeouts(
        {.connect = std::chrono::milliseconds(2000), .total = std::chrono::milliseconds(1500)});

    const auto response = fetch(server.baseUrl() + "/file");
    // Restored before the first ASSERT, since a fatal failure leaves the test at once and would
    // keep the short limits in the shared client.
    engine::Http::getInstance().setTimeouts(engine::Http::DefaultTimeouts);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->succeeded, c.succeeded);
    EXPECT_EQ(response->responseCode, c.responseCode);
    EXPECT_EQ(std::string(response->body.begin(), response->body.end()), c.body);
    // Error text marks a broken transfer, not an unwelcome status. The 404 and 500 rows have
    // succeeded false with empty text, while the short, reset and stalled rows must carry one.
    EXPECT_EQ(!response->errorText.empty(), c.hasErrorText) << response->errorText;
    EXPECT_EQ(response->tag, "the-tag");
}

// The rows cover three outcomes: a success status, an error status whose answer arrived whole and
// keeps its body, and a transfer that failed. In the short and reset rows the server sends "half",
// yet the expected body is empty, so callers never see a partial file.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpAnswers,
    ::testing::Values(
        AnswerCase{"ok", {FaultAnswer::Kind::Respond, 200, "hello", 0}, true, 200, "hello", false},
        AnswerCase{"no_content", {FaultAnswer::Kind::Respond, 204, "", 0}, true, 204, "", false},
        AnswerCase{"not_found_keeps_its_body",
                   {FaultAnswer::Kind::Respond, 404, "nope", 0},
                   false,
                   404,
                   "nope",
                   false},
        AnswerCase{"server_error", {FaultAnswer::Kind::Respond, 500, "", 0}, false, 500, "", false},
        AnswerCase{"short_body", {FaultAnswer::Kind::ShortBody, 200, "half", 100}, false, 200, "", true},
        AnswerCase{
            "reset_mid_body", {FaultAnswer::Kind::ResetMidBody, 200, "half", 100}, false, 200, "", true},
        AnswerCase{"stall_past_timeout", {FaultAnswer::Kind::Stall, 0, "", 0}, false, 0, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Http, PostSendsBodyAndHeaders) {
    FaultServer server;
    server.answer("POST", "/echo", {FaultAnswer::Kind::Respond, 200, "42", 0});
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = server.baseUrl() + "/echo";
    request.body = "file_url=a%2Fb";
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    const auto result = send(std::move(request));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded);
    EXPECT_EQ(std::string(result->body.begin(), result->body.end()), "42");
    const auto requests = server.requests();
    // Fatal, because the checks below index the first recorded request. The exact count also shows
    // that the POST was sent once and not repeated.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "file_url=a%2Fb");
    EXPECT_NE(requests[0].head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
}

TEST(Http, ConnectionRefusedIsAFailureWithErrorText) {
    int port = 0;
    {
        // The inner scope ends this server before the fetch starts. Its port number is kept, but
        // nothing listens there any more, so the connection is refused.
        FaultServer closed;
        port = closed.port();
    }
    const auto response = fetch("http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->succeeded);
    EXPECT_EQ(response->responseCode, 0);
    EXPECT_FALSE(response->errorText.empty());
}

TEST(Http, OnlyHttpAndHttpsAreFetched) {
    // The path names a file that exists on a usual Linux system. A client that followed the file
    // scheme would come back with content, so the empty body below is a real check.
    const auto response = fetch("file:///etc/passwd");
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->succeeded);
    EXPECT_TRUE(response->body.empty());
    EXPECT_FALSE(response->errorText.empty());
}

TEST(Http, CallbacksRunOnTheMainThreadInALaterFrame) {
    FaultServer server;
    server.answer("GET", "/a", {FaultAnswer::Kind::Respond, 200, "a", 0});
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id callbackThread;
    int calls = 0;
    // The callback writes plain locals without a lock. That works because delivery happens inside
    // stepFrame, which pumpFrames calls on this same thread.
    engine::Http::getInstance().get(server.baseUrl() + "/a", [&](const engine::HttpResponse&) {
        callbackThread = std::this_thread::get_id();
        ++calls;
    });
    // Without frames nothing is delivered, however long the transfer has been done.
    ASSERT_TRUE(testing_support::waitFor([] { return engine::Http::getInstance().getPendingCount() == 0; }));
    // The worker is already idle here, so a count of 0 shows that finishing a transfer does not
    // run its callback. The pump below then supplies the frames that do.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(pumpFrames([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, mainThread);
}

// Reads the limits now set in the shared client, not just the constant. A test that changes them
// and does not put them back would make this one fail when it runs later in the same process.
TEST(Http, DefaultLimitsBoundEveryTransfer) {
    const engine::HttpTimeouts timeouts = engine::Http::getInstance().getTimeouts();
    EXPECT_EQ(timeouts.connect, std::chrono::milliseconds(10'000));
    EXPECT_EQ(timeouts.total, std::chrono::milliseconds(30'000));
    EXPECT_EQ(timeouts.lowSpeedBytes, 1024);
    EXPECT_EQ(timeouts.lowSpeedTime, std::chrono::seconds(10));
    EXPECT_EQ(engine::Http::DefaultMaxBodyBytes, 256u * 1024);
}

// [SECTION] size caps and slow answers

constexpr size_t CAP = 64 * 1024;
// 64 MiB is 1024 times CAP and 256 times the default cap. The gap lets the check on bytes sent
// allow for data already in socket buffers and still tell an early hang-up from a full download.
constexpr size_t FLOOD = 64 * 1024 * 1024;

struct CapCase {
    const char* name;
    FaultAnswer answer;
    // Zero stands for the client's default cap of 256 KiB, not for an unlimited body.
    size_t maxBodyBytes;
    bool succeeded;
    bool tooLarge;
    // For an answer past its cap this is 0, not the cap: what was received before the cut is
    // dropped.
    size_t bodySize;
};

class HttpCaps : public ::testing::TestWithParam<CapCase> {};

TEST_P(HttpCaps, AnAnswerPastItsCapIsCutAndFails) {
    const CapCase& c = GetParam();
    FaultServer server;
    server.answer("GET", "/file", c.answer);
    engine::HttpRequest request;
    request.url = server.baseUrl() + "/file";
    request.maxBodyBytes = c.maxBodyBytes;
    const auto response = send(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->succeeded, c.succeeded);
    EXPECT_EQ(response->tooLarge, c.tooLarge);
    EXPECT_EQ(response->body.size(), c.bodySize);
    if (c.tooLarge) {
        // Repeats the client's rule for a zero cap, because the error text names the limit that
        // was applied. The row with 0 must therefore mention 262144 bytes, and the rows with CAP
        // 65536.
        const size_t cap = c.maxBodyBytes ? c.maxBodyBytes : engine::Http::DefaultMaxBodyBytes;
        EXPECT_EQ(response->errorText,
                  "the answer is longer than the " + std::to_string(cap) + "-byte limit");
        // The client hung up: the flood stopped long before its end.
        EXPECT_LT(server.bytesSent(), FLOOD / 4);
    }
}

// The first two rows pin the edge: 65536 bytes pass a cap of 65536, and 65537 fail. The floods
// have no length to refuse in advance, so the client must count as it reads. The last row is 3
// MiB, twelve times the default cap, and passes only because its request raises the cap to 4 MiB.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpCaps,
    ::testing::Values(
        CapCase{"exactly_the_cap",
                {FaultAnswer::Kind::Respond, 200, std::string(CAP, 'x'), 0},
                CAP,
                true,
                false,
                CAP},
        CapCase{"announced_one_byte_past_the_cap",
                {FaultAnswer::Kind::Respond, 200, std::string(CAP + 1, 'x'), 0},
                CAP,
                false,
                true,
                0},
        CapCase{"flood_without_a_length", {FaultAnswer::Kind::Flood, 200, "", FLOOD}, CAP, false, true, 0},
        CapCase{"flood_under_the_default_cap", {FaultAnswer::Kind::Flood, 200, "", FLOOD}, 0, false, true, 0},
        CapCase{
            "an_error_page_is_capped_too", {FaultAnswer::Kind::Flood, 404, "", FLOOD}, CAP, false, true, 0},
        CapCase{"banner_under_a_raised_cap",
                {FaultAnswer::Kind::Respond, 200, std::string(3 * 1024 * 1024, 'x'), 0},
                4 * 1024 * 1024,
                true,
                false,
                3 * 1024 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Http, ADrippingAnswerIsCutByTheLowSpeedLimit) {
    FaultServer server;
    server.answer("GET", "/file", {FaultAnswer::Kind::Drip, 200, "", 10'000});
    engine::HttpRequest request;
    request.url = server.baseUrl() + "/file";
    // The drip takes 1000 s for 10,000 bytes, about 10 bytes a second and so a tenth of this
    // floor. One second below the floor is enough to end the transfer. Both limits are set on the
    // request, so the shared client needs no reset afterwards.
    request.timeouts.lowSpeedBytes = 100;
    request.timeouts.lowSpeedTime = std::chrono::seconds(1);
    const auto response = send(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->succeeded);
    EXPECT_FALSE(response->tooLarge);
    EXPECT_TRUE(response->body.empty());
    // Cut well before the 30 s total limit: the drip needs 1000 s.
    EXPECT_NE(response->errorText.find("Operation too slow"), std::string::npos) << response->errorText;
    // At about 10 bytes a second, 100 bytes would take some ten seconds, so this also bounds how
    // long the client put up with the drip.
    EXPECT_LT(server.bytesSent(), 100u);
}

/// Resident memory of this process, in bytes.
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both counted in pages.
    // The first is read only to get past it, and the second is scaled by the page size.
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Http, MemoryStaysFlatWhileAServerFloods) {
    constexpr size_t flood = 128 * 1024 * 1024;
    FaultServer server;
    server.answer("POST", "/date", {FaultAnswer::Kind::Flood, 200, "", flood});
    // Taken once the server is up, so that its start does not count as growth.
    const size_t before = residentBytes();
    size_t peak = before;
    std::optional<engine::HttpResponse> result;
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = server.baseUrl() + "/date";
    request.body = "file_url=x";
    engine::Http::getInstance().send(std::move(request),
                                     [&](const engine::HttpResponse& response) { result = response; });
    ASSERT_TRUE(pumpFrames([&] {
        // Sampled each time the pump asks whether it is done, which is before every frame. The
        // peak starts at the first reading and never falls, so the unsigned subtraction below
        // cannot wrap around.
        peak = std::max(peak, residentBytes());
        return result.has_value();
    }));
    EXPECT_TRUE(result->tooLarge);
    // Keeping the whole flood would add about 128 MiB, four times this bound. The request leaves
    // its cap unset, so it is the default that must hold memory down.
    EXPECT_LT(peak - before, size_t(32) * 1024 * 1024) << "grew by " << (peak - before) / 1024 << " KiB";
    EXPECT_LT(server.bytesSent(), flood / 4);
}

}  // namespace

namespace {

// HTTPS to a loopback server whose certificate nobody signed: the client refuses the peer.
TEST(Http, HttpsRefusesAnUntrustedCertificate) {
    testing_support::ScratchDir keys("ringshot-tls");
    // The certificate is signed with its own key, so no authority vouches for it. Its subject is
    // the address the client asks for, and -nodes leaves the key without a passphrase so that the
    // server can load it unattended.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
        keys.file("key.pem") + " -out " + keys.file("cert.pem") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl is needed to make a test certificate";
    httplib::SSLServer server(keys.file("cert.pem").c_str(), keys.file("key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // Raised on the server's thread and read only after the join below, so it needs no atomic.
    int served = 0;
    server.Get("/x", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("secret", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known here while the thread only has
    // to listen.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto response = fetch("https://127.0.0.1:" + std::to_string(port) + "/x");
    // The server is stopped and its thread joined before any ASSERT can leave the test. Destroying
    // a thread that is still joinable would terminate the whole process.
    server.stop();
    thread.join();
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->succeeded);
    EXPECT_EQ(response->responseCode, 0);
    EXPECT_TRUE(response->body.empty());
    // Tells a refused certificate from other failures without a status, such as a connection that
    // was never made. The handler's count of 0 then shows that the request itself did not get
    // through.
    EXPECT_NE(response->errorText.find("certificate"), std::string::npos) << response->errorText;
    EXPECT_EQ(served, 0);
}

}  // namespace
