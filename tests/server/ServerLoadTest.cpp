// The API server on loopback under hostile or heavy use: huge bodies and heads, slow clients,
// crowds of kept-alive clients, many ranges, and a bounded record of what it saw. A raw socket
// client sends exactly the bytes each case needs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    // The status line and headers, without the blank line that ends them.
    std::string head;
    std::string body;
};

/// Where a client connects from: a loopback address (all of 127/8 reaches the server on Linux)
/// and, for a slow reader, a small receive buffer (bytes; 0 keeps the system's).
struct ClientOptions {
    // The pointer is not owned. RawClient reads it during construction, so the text has to live
    // until then.
    const char* from = "127.0.0.1";
    int receiveBuffer = 0;
};

// Owns one socket and the bytes received but not yet handed out. Surplus bytes stay in buffer_
// between calls, so several answers can be read from one connection in order. It can be moved but
// not copied, which lets tests keep clients in a vector.
class RawClient {
public:
    explicit RawClient(int port, ClientOptions options = {}) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The buffer size is set before connect because TCP settles its window scaling during the
        // handshake.
        if (options.receiveBuffer > 0)
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
        // The source port stays zero, so the system picks a free one and many clients can share an
        // address.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, options.from, &source.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Binding before connecting fixes the address the server sees, which its per-address
        // limits depend on. If either call fails, fd_ becomes -1 and connected() reports it.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    // The moved-from client gives up its descriptor. Otherwise its destructor would close the
    // socket under the new owner, for instance when a vector of clients grows.
    RawClient(RawClient&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
        other.fd_ = -1;
    }

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            // One call may take just part of the data, hence the loop. MSG_NOSIGNAL turns a write
            // to a connection the server has closed into an error, where the default would be a
            // SIGPIPE that ends the test process.
            const ssize_t sent = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }
    /// The next whole answer (head and Content-Length body, none for a HEAD request), or nothing
    /// when the connection closed first.
    std::optional<Answer> read(bool headRequest = false) {
        // One deadline covers both the head and the body, so an answer that dribbles in cannot
        // renew the wait.
        const Clock::time_point deadline = Clock::now() + HANG_GUARD;
        size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(deadline)) return std::nullopt;
        Answer answer;
        answer.head = buffer_.substr(0, headEnd);
        // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
        answer.status = std::atoi(answer.head.substr(9, 3).c_str());
        size_t length = 0;
        if (const size_t at = answer.head.find("Content-Length: "); at != std::string::npos)
            length = std::stoul(answer.head.substr(at + 16));
        // Neither a 100 nor the answer to a HEAD request has a body, though the latter may state
        // the length a GET would have. Waiting for those bytes would last until the guard ran out.
        if (answer.status == 100 || headRequest) length = 0;
        buffer_.erase(0, headEnd + 4);
        while (buffer_.size() < length)
            if (!fill(deadline)) return std::nullopt;
        answer.body = buffer_.substr(0, length);
        // Whatever follows the body belongs to the next answer and stays in the buffer.
        buffer_.erase(0, length);
        return answer;
    }
    /// Whether the server has closed the connection (reads to the end, within the guard).
    bool closedByServer() {
        const Clock::time_point deadline = Clock::now() + HANG_GUARD;
        // Bytes that still arrive are moved to buffer_, so an unread answer in front of the close
        // does not hide it.
        while (fill(deadline)) {
        }
        return Clock::now() < deadline;
    }
    /// Whether the connection is still open with nothing to read.
    bool quiet() const {
        // A zero timeout makes this a snapshot. poll also reports a closed or failed connection,
        // so a result of 0 means open and silent. Bytes already moved to buffer_ are not
        // considered.
        pollfd wait{fd_, POLLIN, 0};
        return ::poll(&wait, 1, 0) == 0;
    }

private:
    // Appends one received piece to buffer_. False covers a timeout, a close by the other side and
    // a socket error alike.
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
    // Extra must consist of whole header lines, each with its own line ending, because the last
    // "\r\n" here is the blank line that ends the head.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// SetUp prepares the data folder but starts nothing. A test calls start() with its own limits and
// then connects through server_->getPort().
class LoadedServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data_.path() + "/promo");
        file_ = std::string(1700, 'x');
        // A running alphabet makes a range cut at the wrong place visible: byte 0 is 'a', byte 99
        // is 'v'.
        for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<char>('a' + i % 26);
        std::ofstream(data_.path() + "/promo/info.json", std::ios::binary) << file_;
    }
    void TearDown() override {
        // There may be no server yet: gtest still runs TearDown when a fatal failure in SetUp
        // skips the test body. A test may also have stopped the server itself, so stop() has to
        // bear a second call.
        if (server_) server_->stop();
    }
    void start(ringshot_server::ServerOptions options) {
        // The caller's dataDir is always replaced, so tests fill in only the limits they care
        // about.
        options.dataDir = data_.path();
        server_ = std::make_unique<ringshot_server::ApiServer>(options);
        ASSERT_TRUE(server_->start()) << server_->getError();
    }
    /// One ordinary GET on a connection of its own.
    std::optional<Answer> fetch(const std::string& path = "/promo/info.json", const std::string& extra = "",
                                ClientOptions from = {}) {
        // The client lives only for this call, so its connection is closed on return and does not
        // go on holding one of the server's slots.
        RawClient client(server_->getPort(), from);
        if (!client.send(get(path, extra + "Connection: close\r\n"))) return std::nullopt;
        return client.read();
    }

    // Declared before server_ so that it is destroyed after it: the folder outlives the server
    // that reads from it.
    ScratchDir data_{"ringshot-server-load"};
    std::string file_;
    std::unique_ptr<ringshot_server::ApiServer> server_;
};

// Sends 2000 GETs and one POST into a record of 50, which must end up holding the last 49 GETs and
// the POST.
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
    // The GETs carried different queries, ?n=0 to ?n=1999, and still count under the bare path.
    EXPECT_EQ(server_->countRequests("GET", "/promo/info.json"), 49u);
}

struct RefusalCase {
    const char* name;
    std::string request;
    int status;
};

class Refusals : public LoadedServer, public ::testing::WithParamInterface<RefusalCase> {};

// Each request is refused while its head is being read, so it must not show up in the request
// record. Closing matters because the server cannot tell where the next request would begin after
// input it did not accept.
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

// Header names are numbered so that no two are the same. Passed through get(), 65 of them come to
// 66 with Host.
std::string manyHeaders(int count) {
    std::string headers;
    for (int i = 0; i < count; ++i) headers += "X-Header-" + std::to_string(i) + ": 1\r\n";
    return headers;
}

// The endless_headers row never sends the blank line, so the server has to refuse before the head
// is complete. An overlong request line gives 414, while too many or too large headers give 431.
// In two_lengths the values 1 and 2 disagree about where the body ends, hence the 400.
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
    // The request is 50 bytes long, so at one byte per 100 ms it would take about five seconds,
    // far past these 600 ms. A server that restarted its timer on each byte would never cut these
    // clients off.
    options.requestTimeoutMilliseconds = 600;
    start(options);
    // Fourteen clients trickle a request one byte at a time, far slower than the deadline allows.
    std::vector<RawClient> slow;
    for (int i = 0; i < 14; ++i) slow.emplace_back(server_->getPort());
    std::atomic<bool> trickling{true};
    // The vector is filled before the thread starts and not resized afterwards, so the references
    // stay valid. Both threads use the clients, but send() touches just fd_ while read() works on
    // buffer_.
    std::thread trickle([&] {
        const std::string request = get("/promo/info.json");
        for (size_t at = 0; trickling && at < request.size(); ++at) {
            // The result is ignored on purpose: once the server has cut a client off, sending to
            // it may fail.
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
    // Clearing the flag first lets the loop end early, and the join comes before the sockets and
    // the flag go out of scope.
    trickling = false;
    trickle.join();
    for (RawClient& client : slow) EXPECT_TRUE(client.closedByServer());
}

// The deadline must cover a connection that sends nothing and one that stalls inside the body,
// here after 9 of the 100 promised bytes. The half-sent request is answered with 408; for the
// silent client just the close is checked.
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
    // The idle time allowed has to exceed the pause of 300 ms plus the time the other 199 clients
    // take in a round.
    options.keepAliveSeconds = 5;
    start(options);
    // A crowd has many addresses: 25 clients from each of eight, well within one address's share.
    const std::string addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4",
                                     "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8"};
    std::vector<RawClient> crowd;
    for (int i = 0; i < 200; ++i)
        crowd.emplace_back(server_->getPort(), ClientOptions{addresses[i % 8].c_str()});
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
    // Three rounds of 200 clients. An answer counts only if its status and its whole body are
    // right.
    EXPECT_EQ(served, 600);
    // None of the kept-alive connections may have been dropped on the way.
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
        // Waiting for the answer proves that this connection holds a slot before the next one
        // opens, so the later fetch is certain to be the fifth.
        ASSERT_EQ(held.back().read()->status, 200);
    }
    const auto refused = fetch();
    ASSERT_TRUE(refused) << "the fifth connection closed without an answer";
    EXPECT_EQ(refused->status, 503);
    held.pop_back();
    // Closing the client's socket frees the slot only once the server notices. The loop allows
    // about two seconds for that, in steps of 10 ms.
    for (int tries = 0; tries < 200 && server_->getOpenConnections() >= 4; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto served = fetch();
    ASSERT_TRUE(served) << "a freed place did not serve the next connection";
    EXPECT_EQ(served->status, 200);
}

/// Waits (within the guard) until the server serves exactly `count` connections.
bool openConnectionsReach(const ringshot_server::ApiServer& server, int count) {
    const Clock::time_point deadline = Clock::now() + HANG_GUARD;
    while (server.getOpenConnections() != count && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.getOpenConnections() == count;
}

// One row of limits. A per-address limit of 0 selects the default, an eighth of maxConnections but
// at least four: 512 gives 64, while 16 would give 2 and is raised to 4.
struct ShareCase {
    const char* name;
    int maxConnections;
    int maxConnectionsPerAddress;
    int share;  ///< slots the flooding address ends up holding
    int flood;  ///< silent sockets it opens
};

class AddressShares : public LoadedServer, public ::testing::WithParamInterface<ShareCase> {};

// One address opens more silent connections than its share. It must be refused beyond the share,
// while a second address is served normally.
TEST_P(AddressShares, OneAddressCannotStarveAnother) {
    const ShareCase& c = GetParam();
    ringshot_server::ServerOptions options;
    options.maxConnections = c.maxConnections;
    options.maxConnectionsPerAddress = c.maxConnectionsPerAddress;
    start(options);
    std::vector<RawClient> flood;
    for (int i = 0; i < c.flood; ++i) {
        flood.emplace_back(server_->getPort());
        ASSERT_TRUE(flood.back().connected()) << i;
    }
    // Accepted in order: once this one is answered, every silent socket before it has been seen.
    EXPECT_EQ(fetch()->status, 503);
    // Connections that were turned away do not count as open, so the number stops at the share.
    EXPECT_EQ(server_->getOpenConnections(), c.share);
    // The last socket lies beyond the share, so a 503 waits for it although it never sent a
    // request.
    const auto turnedAway = flood.back().read();
    ASSERT_TRUE(turnedAway);
    EXPECT_EQ(turnedAway->status, 503);
    EXPECT_TRUE(flood.front().quiet());  // the first ones are held, waiting for a request
    for (int i = 0; i < 10; ++i) {
        const auto answer = fetch("/promo/info.json", "", {"127.0.0.2"});
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->status, 200) << i;
        EXPECT_EQ(answer->body, file_);
    }
    // Its slots come back when it lets go.
    flood.clear();
    // The server learns of the closed sockets a little later, and the fetch below comes from the
    // same address, so it has to wait for the slots.
    ASSERT_TRUE(openConnectionsReach(*server_, 0));
    EXPECT_EQ(fetch()->status, 200);
}

// In the first row the 600 sockets would also overrun the total of 512. The per-address share must
// stop them at 64, which leaves room for others.
INSTANTIATE_TEST_SUITE_P(Table, AddressShares,
                         ::testing::Values(ShareCase{"an_eighth_of_the_default_cap", 512, 0, 64, 600},
                                           ShareCase{"at_least_four", 16, 0, 4, 10},
                                           ShareCase{"as_set", 512, 10, 10, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedServer, HeadsAreCutSoonerWhileSlotsRunShort) {
    ringshot_server::ServerOptions options;
    options.maxConnections = 8;
    // Raised to the full limit because these clients share one address. The default for eight
    // slots would be four, and the fifth half-sent head would be turned away.
    options.maxConnectionsPerAddress = 8;
    // Far past the hang guard: a connection cut within the guard was cut by the busy rule.
    options.requestTimeoutMilliseconds = 60000;
    options.busyHeadTimeoutMilliseconds = 1000;
    start(options);

    // Six of eight slots taken is not short yet: half-sent heads wait as long as usual.
    std::vector<RawClient> halfHeads;
    for (int i = 0; i < 6; ++i) {
        halfHeads.emplace_back(server_->getPort());
        // The head is left unfinished, so the server keeps waiting for the rest of it.
        halfHeads.back().send("GET /promo/inf");
    }
    ASSERT_TRUE(openConnectionsReach(*server_, 6));
    // Twice the busy timeout: if the shorter limit already applied at six of eight slots, these
    // heads would have been cut by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(server_->getOpenConnections(), 6);
    for (RawClient& client : halfHeads) EXPECT_TRUE(client.quiet());

    // Two newcomers make them short: heads older than the busy timeout are cut (408) until three
    // quarters are free again, no more; the newcomers keep their time.
    std::vector<RawClient> newcomers;
    for (int i = 0; i < 2; ++i) newcomers.emplace_back(server_->getPort());
    // Counts the older clients that have something to read, which here means an answer or a close.
    const auto answered = [&] {
        return std::count_if(halfHeads.begin(), halfHeads.end(),
                             [](const RawClient& c) { return !c.quiet(); });
    };
    const Clock::time_point deadline = Clock::now() + HANG_GUARD;
    while (answered() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Long enough for a cut too many to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Eight were open and two were cut, which brings the server back to the six it tolerated
    // before.
    EXPECT_EQ(server_->getOpenConnections(), 6);
    int cut = 0;
    for (RawClient& client : halfHeads) {
        if (client.quiet()) continue;
        ++cut;
        const auto answer = client.read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 408);
    }
    // Exactly two must go, but the test does not demand which of the six.
    EXPECT_EQ(cut, 2);
    // By now the newcomers have also waited longer than the busy timeout. They stay because six
    // slots in use no longer count as short.
    for (RawClient& client : newcomers) EXPECT_TRUE(client.quiet());
    // And someone who asks at once is served.
    EXPECT_EQ(fetch("/promo/info.json", "", {"127.0.0.2"})->status, 200);
}

/// Resident memory of this process, which runs the server, in KiB.
long residentKib() {
    // Linux lists the figure in kB after "VmRSS:", whose six characters are skipped; atol passes
    // over the padding. The result is 0 if the line cannot be read. The number includes the
    // clients' own memory, since they run in the same process.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

class LargeFile : public LoadedServer {
protected:
    void SetUp() override {
        // The base class has to run first, because it creates the promo folder that big.bin goes
        // into.
        LoadedServer::SetUp();
        big_.resize(4 * 1024 * 1024);
        for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>((i * 7919) >> 8);
        std::ofstream(data_.path() + "/promo/big.bin", std::ios::binary) << big_;
    }
    std::string big_;
};

TEST_F(LargeFile, SlowReadersCostAChunkEachNotTheFile) {
    ringshot_server::ServerOptions options;
    // Long enough that the stalled readers are not cut off while memory is measured, nor while
    // they wait their turn to be read.
    options.writeTimeoutMilliseconds = 60000;
    start(options);
    {  // one reader first, so that what every thread needs once is counted before
        RawClient warm(server_->getPort());
        warm.send(get("/promo/big.bin"));
        ASSERT_EQ(warm.read()->body, big_);
    }
    const long before = residentKib();
    std::vector<RawClient> readers;
    for (int i = 0; i < 16; ++i) {
        // A small receive buffer keeps the kernel from taking in much of the file on the client's
        // side, so the server really is left with unsent data.
        readers.emplace_back(server_->getPort(), ClientOptions{"127.0.0.1", 4096});
        ASSERT_TRUE(readers.back().send(get("/promo/big.bin")));
    }
    // Each has its answer under way, then nobody reads: the server waits on all sixteen.
    ASSERT_TRUE(openConnectionsReach(*server_, 16));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long grown = residentKib() - before;
    // Whole files would be 16 x 4 MiB at least; a chunk each is 1 MiB.
    EXPECT_LT(grown, 16 * 1024) << "KiB";
    // The stalled transfers must also finish intact, not merely stay small.
    for (RawClient& reader : readers) {
        const auto answer = reader.read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 4 MiB strings.
        EXPECT_TRUE(answer->body == big_);
    }
}

struct ChunkCase {
    const char* name;
    std::string request;
    int status;
    size_t first, length;  // of the file sent
    // False for HEAD: the length is still announced, but no body may follow.
    bool body;
};

class Chunks : public LargeFile, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(Chunks, AddUpToTheFile) {
    start({});
    const ChunkCase& c = GetParam();
    RawClient client(server_->getPort());
    ASSERT_TRUE(client.send(c.request));
    // The client has to be told about HEAD, since the answer looks like one with a 4 MiB body to
    // come.
    const auto answer = client.read(!c.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_NE(answer->head.find("Content-Length: " + std::to_string(c.length)), std::string::npos);
    EXPECT_TRUE(answer->body == (c.body ? big_.substr(c.first, c.length) : ""));
    // The connection stays usable: nothing was sent past the promised length.
    ASSERT_TRUE(client.send(get("/promo/info.json")));
    // Any surplus bytes from the first answer would stand in front of this one's status line and
    // spoil it.
    EXPECT_EQ(client.read()->body, file_);
}

// Both ends of a range are included, so 65000-200000 is 200000 - 65000 + 1 = 135001 bytes. It
// crosses three multiples of 64 KiB: 65536, 131072 and 196608.
INSTANTIATE_TEST_SUITE_P(
    Table, Chunks,
    ::testing::Values(ChunkCase{"whole", get("/promo/big.bin"), 200, 0, 4 * 1024 * 1024, true},
                      ChunkCase{"across_chunk_edges", get("/promo/big.bin", "Range: bytes=65000-200000\r\n"),
                                206, 65000, 135001, true},
                      ChunkCase{"last_byte", get("/promo/big.bin", "Range: bytes=-1\r\n"), 206,
                                4 * 1024 * 1024 - 1, 1, true},
                      ChunkCase{"head_only", "HEAD /promo/big.bin HTTP/1.1\r\n\r\n", 200, 0, 4 * 1024 * 1024,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ServedCase {
    const char* name;
    std::string path;
    bool served;
};

class ServedOrDated : public LoadedServer, public ::testing::WithParamInterface<ServedCase> {
protected:
    // Adds names that exist but must not be served. Both links lead to info.json, which is served
    // under its own name, so the link alone is the reason for refusing them.
    void SetUp() override {
        LoadedServer::SetUp();
        const std::string promo = data_.path() + "/promo/";
        std::ofstream(promo + ".hidden.json") << "{}";
        std::filesystem::create_directories(data_.path() + "/.git");
        std::ofstream(data_.path() + "/.git/config") << "[core]";
        std::filesystem::create_symlink(promo + "info.json", promo + "link.json");
        std::filesystem::create_directory_symlink(promo, data_.path() + "/linked");
        // Opening a FIFO to read normally blocks until a writer appears, so a server that opened
        // it before checking the file type would hang.
        ASSERT_EQ(mkfifo((promo + "fifo.json").c_str(), 0600), 0);
    }
};

// Asks for the same path by GET and through the date service, so that the service cannot reveal a
// file that a GET would deny.
TEST_P(ServedOrDated, TheDateServiceAnswersExactlyForWhatAGetServes) {
    start({});
    const ServedCase& c = GetParam();
    const auto got = fetch(c.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, c.served ? 200 : 404);
    RawClient client(server_->getPort());
    const std::string body = "file_url=http%3A%2F%2Fapi.test" + c.path;
    ASSERT_TRUE(client.send("POST /common/file_modification_date.php HTTP/1.1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    const auto dated = client.read();
    ASSERT_TRUE(dated);
    // The service reports an unknown file as "0" in the body, with status 200, so the status alone
    // does not tell whether a date was found.
    EXPECT_EQ(dated->status, 200);
    EXPECT_EQ(dated->body != "0", c.served) << dated->body;
}

INSTANTIATE_TEST_SUITE_P(Table, ServedOrDated,
                         ::testing::Values(ServedCase{"file", "/promo/info.json", true},
                                           ServedCase{"dotfile", "/promo/.hidden.json", false},
                                           ServedCase{"in_a_dot_folder", "/.git/config", false},
                                           ServedCase{"link_to_a_file", "/promo/link.json", false},
                                           ServedCase{"through_a_folder_link", "/linked/info.json", false},
                                           ServedCase{"fifo", "/promo/fifo.json", false},
                                           ServedCase{"folder", "/promo", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedServer, ExpectContinueIsHonoured) {
    start({});
    RawClient client(server_->getPort());
    const std::string body = "file_url=http://h/promo/info.json";
    client.send(
        "POST /common/file_modification_date.php HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    // The body is held back until the interim 100 arrives. A server that waited for the body first
    // would leave both sides waiting.
    EXPECT_EQ(client.read()->status, 100);
    client.send(body);
    const auto answer = client.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // A date other than "0" shows that the body sent after the 100 was read and understood.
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
    // An empty range sends no Range header at all, which gives the plain 200 to compare with.
    const auto answer = fetch("/promo/info.json", c.range.empty() ? "" : "Range: " + c.range + "\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // The 416 rows have a length of 0, so an empty body is required there.
    EXPECT_EQ(answer->body, file_.substr(c.first, c.length));
    if (c.status == 206) {
        // The last position is included: the suffix of 10 bytes starts at 1690 and must read
        // "1690-1699/1700".
        EXPECT_NE(answer->head.find("Content-Range: bytes " + std::to_string(c.first) + "-" +
                                    std::to_string(c.first + c.length - 1) + "/1700"),
                  std::string::npos);
    }
    if (c.status == 416) {
        EXPECT_NE(answer->head.find("Content-Range: bytes */1700"), std::string::npos);
    }
}

// Three outcomes are kept apart. A single usable range gives 206, with an end past the file cut
// back: 1600-9999 yields 100 bytes. A range that covers no byte gives 416. Several ranges, a
// backwards range or another unit are ignored, and the whole file is sent with 200.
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

// Stopping must not wait for clients: one connection is idle after an answer, the other stuck in
// the middle of a head. Both have to be closed and the count has to be back at zero.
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
