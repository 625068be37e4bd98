// The API server on loopback under hostile or heavy use: huge bodies and heads, slow clients,
// crowds of kept-alive clients, many ranges, and a bounded record of what it saw. A raw socket
// client sends exactly the bytes each case needs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/ApiServer.h"
#include "tests/TestSupport.h"

using testing_support::ScratchDir;

namespace {

using Clock = std::chrono::steady_clock;

/// Long enough to notice a hang; never a speed check.
constexpr auto HANG_GUARD = std::chrono::seconds(20);

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    RawClient(RawClient&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
        other.fd_ = -1;
    }

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t sent = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }
    /// The next whole answer (head and Content-Length body), or nothing when the connection
    /// closed first.
    std::optional<Answer> read() {
        const Clock::time_point deadline = Clock::now() + HANG_GUARD;
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline)) return std::nullopt;
        Answer answer;
        answer.head = buffer_.substr(0, headEnd);
        answer.status = std::atoi(answer.head.substr(9, 3).c_str());
        size_t length = 0;
        if (const size_t at = answer.head.find("Content-Length: "); at != std::string::npos)
            length = std::stoul(answer.head.substr(at + 16));
        if (answer.status == 100) length = 0;
        buffer_.erase(0, headEnd + 4);
        while (buffer_.size() < length)
            if (!fill(deadline)) return std::nullopt;
        answer.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return answer;
    }
    /// Whether the server has closed the connection (reads to the end, within the guard).
    bool closedByServer() {
        const Clock::time_point deadline = Clock::now() + HANG_GUARD;
        while (fill(deadline)) {
        }
        return Clock::now() < deadline;
    }

private:
    bool fill(Clock::time_point deadline) {
        pollfd wait{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[16384];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
    }
    int fd_ = -1;
    std::string buffer_;
};

std::string get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

class LoadedServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data_.path() + "/promo");
        file_ = std::string(1700, 'x');
        for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<char>('a' + i % 26);
        std::ofstream(data_.path() + "/promo/info.json", std::ios::binary) << file_;
    }
    void TearDown() override {
        if (server_) server_->stop();
    }
    void start(ringshot_server::ServerOptions options) {
        options.dataDir = data_.path();
        server_ = std::make_unique<ringshot_server::ApiServer>(options);
        ASSERT_TRUE(server_->start()) << server_->getError();
    }
    /// One ordinary GET on a connection of its own.
    std::optional<Answer> fetch(const std::string& path = "/promo/info.json", const std::string& extra = "") {
        RawClient client(server_->getPort());
        if (!client.send(get(path, extra + "Connection: close\r\n"))) return std::nullopt;
        return client.read();
    }

    ScratchDir data_{"ringshot-server-load"};
    std::string file_;
    std::unique_ptr<ringshot_server::ApiServer> server_;
};

TEST_F(LoadedServer, RecordsOnlyTheLastRequestsWithCutBodies) {
    ringshot_server::ServerOptions options;
    options.recordCapacity = 50;
    options.recordBodyBytes = 16;
    start(options);
    RawClient client(server_->getPort());
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(client.send(get("/promo/info.json?n=" + std::to_string(i))));
        const auto answer = client.read();
        ASSERT_TRUE(answer && answer->status == 200) << i;
    }
    const std::string body = "file_url=http://h/promo/info.json&padding=" + std::string(1000, 'p');
    ASSERT_TRUE(client.send("POST /common/file_modification_date.php HTTP/1.1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    ASSERT_EQ(client.read()->status, 200);
    const auto requests = server_->getRequests();
    ASSERT_EQ(requests.size(), 50u);
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().body, body.substr(0, 16));
    EXPECT_EQ(server_->countRequests("GET", "/promo/info.json"), 49u);
}

struct RefusalCase {
    const char* name;
    std::string request;
    int status;
};

class Refusals : public LoadedServer, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreAnsweredAtOnceAndTheConnectionClosed) {
    start({});
    RawClient client(server_->getPort());
    ASSERT_TRUE(client.send(GetParam().request));
    const auto answer = client.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, GetParam().status);
    EXPECT_NE(answer->head.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(server_->getRequests().empty());
    EXPECT_EQ(fetch()->status, 200);  // and the next client is served as usual
}

std::string manyHeaders(int count) {
    std::string headers;
    for (int i = 0; i < count; ++i) headers += "X-Header-" + std::to_string(i) + ": 1\r\n";
    return headers;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        // The body is never sent: the answer must not wait for 512 MiB.
        RefusalCase{
            "huge_body",
            "POST /common/file_modification_date.php HTTP/1.1\r\nContent-Length: 536870912\r\n\r\nfile_url=",
            413},
        RefusalCase{"body_just_over",
                    "POST /common/file_modification_date.php HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", 413},
        RefusalCase{"too_many_headers", get("/promo/info.json", manyHeaders(65)), 431},
        RefusalCase{"endless_headers", "GET / HTTP/1.1\r\n" + manyHeaders(5000), 431},
        RefusalCase{"one_huge_header", get("/promo/info.json", "X-Big: " + std::string(20000, 'b') + "\r\n"),
                    431},
        RefusalCase{"long_request_line", get("/" + std::string(9000, 'p')), 414},
        RefusalCase{"chunked_body",
                    "POST /common/file_modification_date.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                    501},
        RefusalCase{"garbage", "hello\r\n\r\n", 400},
        RefusalCase{"no_method", " /promo/info.json HTTP/1.1\r\n\r\n", 400},
        RefusalCase{"space_before_colon", get("/promo/info.json", "Host : x\r\n"), 400},
        RefusalCase{"two_lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                    400},
        RefusalCase{"other_version", "GET / HTTP/2.0\r\n\r\n", 505}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedServer, SlowClientsAreCutOffWhileOthersAreServed) {
    ringshot_server::ServerOptions options;
    options.requestTimeoutMilliseconds = 600;
    start(options);
    // Fourteen clients trickle a request one byte at a time, far slower than the deadline allows.
    std::vector<RawClient> slow;
    for (int i = 0; i < 14; ++i) slow.emplace_back(server_->getPort());
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const std::string request = get("/promo/info.json");
        for (size_t at = 0; trickling && at < request.size(); ++at) {
            for (RawClient& client : slow) client.send(request.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 20; ++i) {
        const auto answer = fetch();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->status, 200);
    }
    for (RawClient& client : slow) {
        const auto answer = client.read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 408);
    }
    trickling = false;
    trickle.join();
    for (RawClient& client : slow) EXPECT_TRUE(client.closedByServer());
}

TEST_F(LoadedServer, ClientsThatSayNothingAreCutOffToo) {
    ringshot_server::ServerOptions options;
    options.requestTimeoutMilliseconds = 300;
    start(options);
    RawClient silent(server_->getPort());
    EXPECT_TRUE(silent.closedByServer());
    RawClient halfBody(server_->getPort());
    halfBody.send("POST /common/file_modification_date.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nfile_url=");
    const auto answer = halfBody.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 408);
}

TEST_F(LoadedServer, AKeptAliveCrowdIsServedInFull) {
    ringshot_server::ServerOptions options;
    options.keepAliveSeconds = 5;
    start(options);
    std::vector<RawClient> crowd;
    for (int i = 0; i < 200; ++i) crowd.emplace_back(server_->getPort());
    int served = 0;
    for (int round = 0; round < 3; ++round) {
        for (RawClient& client : crowd) {
            ASSERT_TRUE(client.send(get("/promo/info.json")));
            const auto answer = client.read();
            if (answer && answer->status == 200 && answer->body == file_) ++served;
        }
        // Everyone idles between requests, their connections held open.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(served, 600);
    EXPECT_EQ(server_->getOpenConnections(), 200);
}

TEST_F(LoadedServer, ConnectionsOverTheLimitAreTurnedAway) {
    ringshot_server::ServerOptions options;
    options.maxConnections = 4;
    start(options);
    std::vector<RawClient> held;
    for (int i = 0; i < 4; ++i) {
        held.emplace_back(server_->getPort());
        held.back().send(get("/promo/info.json"));
        ASSERT_EQ(held.back().read()->status, 200);
    }
    EXPECT_EQ(fetch()->status, 503);
    held.pop_back();
    for (int tries = 0; tries < 200 && server_->getOpenConnections() >= 4; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fetch()->status, 200);
}

TEST_F(LoadedServer, ExpectContinueIsHonoured) {
    start({});
    RawClient client(server_->getPort());
    const std::string body = "file_url=http://h/promo/info.json";
    client.send(
        "POST /common/file_modification_date.php HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(client.read()->status, 100);
    client.send(body);
    const auto answer = client.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body, "0");
}

struct RangeCase {
    const char* name;
    std::string range;
    int status;
    size_t first, length;  // of the 1,700-byte file
};

class Ranges : public LoadedServer, public ::testing::WithParamInterface<RangeCase> {};

std::string thousandRanges() {
    std::string ranges = "bytes=0-1699";
    for (int i = 1; i < 1000; ++i) ranges += ",0-1699";
    return ranges;
}

TEST_P(Ranges, NeverAnswerMoreThanTheFile) {
    start({});
    const RangeCase& c = GetParam();
    const auto answer = fetch("/promo/info.json", c.range.empty() ? "" : "Range: " + c.range + "\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, file_.substr(c.first, c.length));
    if (c.status == 206) {
        EXPECT_NE(answer->head.find("Content-Range: bytes " + std::to_string(c.first) + "-" +
                                    std::to_string(c.first + c.length - 1) + "/1700"),
                  std::string::npos);
    }
    if (c.status == 416) {
        EXPECT_NE(answer->head.find("Content-Range: bytes */1700"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Ranges,
                         ::testing::Values(RangeCase{"none", "", 200, 0, 1700},
                                           RangeCase{"first_hundred", "bytes=0-99", 206, 0, 100},
                                           RangeCase{"suffix", "bytes=-10", 206, 1690, 10},
                                           RangeCase{"open_end", "bytes=1000-", 206, 1000, 700},
                                           RangeCase{"end_past_the_file", "bytes=1600-9999", 206, 1600, 100},
                                           RangeCase{"past_the_end", "bytes=5000-", 416, 0, 0},
                                           RangeCase{"empty_suffix", "bytes=-0", 416, 0, 0},
                                           RangeCase{"thousand_ranges", thousandRanges(), 200, 0, 1700},
                                           RangeCase{"overlapping", "bytes=0-1000,500-1699", 200, 0, 1700},
                                           RangeCase{"backwards", "bytes=50-10", 200, 0, 1700},
                                           RangeCase{"other_unit", "items=0-1", 200, 0, 1700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedServer, StopsWithIdleAndSlowConnectionsOpen) {
    start({});
    RawClient idle(server_->getPort());
    idle.send(get("/promo/info.json"));
    ASSERT_EQ(idle.read()->status, 200);
    RawClient slow(server_->getPort());
    slow.send("GET /pro");
    server_->stop();
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_TRUE(slow.closedByServer());
    EXPECT_EQ(server_->getOpenConnections(), 0);
}

}  // namespace
