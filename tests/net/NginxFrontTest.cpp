// server/deploy/nginx.conf on Debian's nginx in front of the API server, on loopback: the file
// cache, the settings refresh and the catalogue go through it as they would in production, and
// its limits answer what the API server itself would refuse. nginx runs as this user, with its
// prefix, pid, logs and temporary folders in a scratch folder, on a free port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/R.h"
#include "Support/net/AppSettings.h"
#include "Support/promo/CrossPromoKit.h"
#include "server/ApiServer.h"
#include "tests/TestSupport.h"
#include "tests/net/NetTestSupport.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that nginx inherits
// the environment of the test.
extern char** environ;

using testing_support::LogCapture;
using testing_support::NetworkScratch;
using testing_support::pumpFrames;
using testing_support::ScratchDir;

namespace {

constexpr const char* NGINX = "/usr/sbin/nginx";
// The API server and nginx both work on this one folder, so the dates from the one describe the
// files sent by the other.
const std::string DATA = RINGSHOT_SOURCE_DIR "/server/data";
// Begins with a slash because it is appended both to a base URL and to DATA, which gives the
// address of the file and its place on disk.
const std::string SETTINGS_PATH = "/apps/com.veltrix.ringshot.android.json";

using testing_support::readFile;

// Changes the first match in place. A missing match fails the test and names the text, so an edit
// to the deployed file cannot quietly leave its production port, root or upstream in the
// configuration under test.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "nginx.conf no longer has \"" << from << "\"";
    text.replace(at, from.size(), to);
}

/// 127.0.0.1 at `port` (0: any free port).
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds to port 0 so that the kernel picks a free port, then closes the socket so that nginx can
// take that number.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // Before this call the structure still holds the port 0 that was asked for. The call fills in
    // the one that was assigned.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Only connects and sends nothing, which is enough to learn whether nginx is listening yet.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

/// One raw exchange; the answer's status line and body (the connection is closed by "close").
std::pair<int, std::string> exchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    // Limits each wait in recv to 20 s. After that recv fails, the loop ends, and whatever has
    // arrived is evaluated.
    timeval guard{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    std::string answer;
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would kill
    // the test process. If the connection or a complete send fails, the answer stays empty and the
    // status becomes 0.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        // Reads until the answer is whole: nginx lingers on a connection it refused.
        char chunk[16384];
        ssize_t got;
        while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
            answer.append(chunk, static_cast<size_t>(got));
            const size_t headEnd = answer.find("\r\n\r\n");
            const size_t length = answer.find("Content-Length: ");
            // The length counts only when it stands inside the head, so the same words in a body
            // are ignored. The 16 skips "Content-Length: " and the 4 the blank line: with the head
            // ending at 150 and a length of 10, the answer is whole at 164 bytes. Without that
            // header the loop reads until the connection closes.
            if (headEnd != std::string::npos && length != std::string::npos && length < headEnd &&
                answer.size() >= headEnd + 4 + std::stoul(answer.substr(length + 16)))
                break;
        }
    }
    ::close(fd);
    // "HTTP/1.1 200" is 12 characters with the status at offset 9, so anything shorter has no
    // complete status and reports 0.
    if (answer.size() < 12) return {0, answer};
    const size_t bodyAt = answer.find("\r\n\r\n");
    return {std::atoi(answer.substr(9, 3).c_str()),
            bodyAt == std::string::npos ? std::string() : answer.substr(bodyAt + 4)};
}

// Brings up a private chain for each test: the API server, nginx in front of it, then the client
// side pointed at nginx. Each step needs the port of the one before, and TearDown undoes them in
// reverse.
class NginxFront : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(NGINX)) << "nginx is missing: run scripts/install-deps";
        server_ = testing_support::makeApiServer(DATA);
        // Must run before the configuration is written, because the port the server was given goes
        // into the upstream line below.
        ASSERT_TRUE(server_->start()) << server_->getError();

        std::string site = readFile(RINGSHOT_SOURCE_DIR "/server/deploy/nginx.conf");
        port_ = freePort();
        replaceOnce(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port_) + ";");
        replaceOnce(site, "root /srv/ringshot/data;", "root " + DATA + ";");
        replaceOnce(site, "server 127.0.0.1:8080;",
                    "server 127.0.0.1:" + std::to_string(server_->getPort()) + ";");
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before nginx reads it.
        std::ofstream(prefix_.file("ringshot.conf")) << site;

        // Workers of a root master run as root here, so they can read the scratch folders.
        std::string user;
        if (geteuid() == 0) user = "user root;\n";
        const std::string p = prefix_.path();
        // With "daemon off" the spawned process stays the nginx master, so the stored pid is the
        // right one to wait for and to signal. The temporary paths point into the scratch folder,
        // since the built-in ones may not be writable for this user.
        std::ofstream(prefix_.file("main.conf"))
            << user << "daemon off;\nmaster_process on;\nworker_processes 1;\npid " << p
            << "/nginx.pid;\nerror_log " << p << "/error.log warn;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n"
            << "  access_log " << p << "/access.log;\n"
            << "  client_body_temp_path " << p << "/body;\n  proxy_temp_path " << p << "/proxy;\n"
            << "  fastcgi_temp_path " << p << "/fastcgi;\n  uwsgi_temp_path " << p << "/uwsgi;\n"
            << "  scgi_temp_path " << p << "/scgi;\n  include " << p << "/ringshot.conf;\n}\n";

        const std::string conf = prefix_.file("main.conf"), errors = prefix_.file("error.log");
        // The -e option names the error log before the configuration has been read, so a complaint
        // about the configuration itself also lands in the file that the assertions print.
        std::vector<std::string> arguments = {NGINX, "-p", p + "/", "-e", errors, "-c", conf};
        std::vector<char*> argv;
        // The pointers refer to the strings in arguments, which must stay unchanged until the
        // spawn. The null pointer added next marks the end of the list.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&nginx_, NGINX, nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(pumpFrames([&] {
            int status = 0;
            // The pump ends in two ways: nginx accepts a connection, or it has already exited. In
            // the second case waitpid has reaped it, so the pid is cleared. That tells the check
            // below what happened and keeps TearDown from signalling a process that is gone.
            if (waitpid(nginx_, &status, WNOHANG) == nginx_) {
                nginx_ = 0;
                return true;
            }
            return accepts(port_);
        })) << readFile(errors);
        ASSERT_NE(nginx_, 0) << "nginx exited at start:\n" << readFile(errors);

        network_ = std::make_unique<NetworkScratch>(baseUrl());
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
    }
    void TearDown() override {
        // Goes first because its destructor steps frames until the network is idle, and requests
        // still under way need nginx and the API server to answer them.
        network_.reset();
        // TearDown also runs after a fatal failure in SetUp, when nginx may never have started. A
        // pid of 0 must not reach kill, where it would mean the whole process group of the test.
        if (nginx_ > 0) {
            ::kill(nginx_, SIGTERM);
            int status = 0;
            // Waits for the real exit, so nginx has stopped writing its logs before the scratch
            // folder goes away with the fixture.
            waitpid(nginx_, &status, 0);
        }
        server_.reset();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    ScratchDir prefix_{"ringshot-nginx"};
    std::unique_ptr<ringshot_server::ApiServer> server_;
    pid_t nginx_ = 0;
    int port_ = 0;
    std::unique_ptr<NetworkScratch> network_;
};

TEST_F(NginxFront, TheCacheAsksTheServerAndDownloadsFromNginx) {
    const std::string url = baseUrl() + SETTINGS_PATH;
    // The second run starts with the file already cached, and the server must still be asked
    // again. That is why two POSTs are expected below.
    for (int run = 0; run < 2; ++run) {
        int calls = 0;
        bool success = false;
        std::string path;
        FileUrlCache::getInstance()->cacheDataAtUrl(
            url,
            [&](bool ok, const std::string& file) {
                ++calls;
                success = ok;
                path = file;
            },
            0);
        ASSERT_TRUE(pumpFrames([&] { return calls > 0; }));
        // The callback may come before all network work is over. Draining keeps one run from
        // reaching into the next, or into the counts below.
        testing_support::drainNetwork();
        EXPECT_TRUE(success);
        EXPECT_EQ(readFile(path), readFile(DATA + SETTINGS_PATH));
    }
    // Both questions reached the server through nginx; the file itself never did.
    EXPECT_EQ(server_->countRequests("POST", "/common/file_modification_date.php"), 2u);
    EXPECT_EQ(server_->countRequests("GET", "*"), 0u);
    // The default "0" stands in for a missing entry, so a date that was never stored fails the
    // comparison with the one computed directly from the data folder.
    const std::string stored = engine::UserDefaults::getInstance()->getStringForKey(
        FileUrlCache::getInstance()->getFileNameForUrl(url), "0");
    EXPECT_EQ(stored, std::to_string(ringshot_server::modificationDateForUrl(DATA, url)));
    // The server's count of zero GETs does not say who sent the file. The request line in nginx's
    // log does.
    const std::string accessLog = readFile(prefix_.file("access.log"));
    EXPECT_NE(accessLog.find("\"GET " + SETTINGS_PATH), std::string::npos) << accessLog;
}

TEST_F(NginxFront, SettingsAndTheCatalogueRefreshThroughIt) {
    // Must exist before the settings object, or the merge message awaited below could be logged
    // before anyone captures it.
    LogCapture log;
    AppSettings settings(baseUrl() + SETTINGS_PATH, R::APP_SETTINGS_ANDROID);
    ASSERT_TRUE(pumpFrames([&] { return log.contains("Merge keys into settings:"); }));
    EXPECT_EQ(settings.getInterstitialMinEventsCount(), 4);
    EXPECT_EQ(settings.getValueForKeyPath({"skips_per_day_for_invite"}).asInt(), 3);

    CrossPromoKit* kit = CrossPromoKit::getInstance();
    // Reports every app as not installed, so the catalogue does not depend on the machine. The kit
    // outlives the test, so the check is taken out again at the end.
    kit->setInstalledCheck([](const std::string&) { return false; });
    kit->startWithBaseUrl(baseUrl() + "/promo", nullptr);
    // The kit is one for the process: wait for this catalogue, not one an earlier suite left.
    ASSERT_TRUE(pumpFrames([&] {
        // The size is tested first, so the first element is not touched while the list is still
        // empty.
        return kit->getApps().size() == 3 &&
               kit->getApps()[0]->getUrlForResource("x").starts_with(baseUrl() + "/promo/");
    }));
    const auto app = kit->getApps()[0];
    app->downloadResource(AppSettings::CrossPromoResourceBanner);
    ASSERT_TRUE(pumpFrames([&] { return app->isResourceDownloaded(AppSettings::CrossPromoResourceBanner); }));
    // Compares the whole content with the file in the data folder, so a cut or altered download
    // fails even though it was reported as complete.
    EXPECT_EQ(readFile(app->getResourceLocalPath(AppSettings::CrossPromoResourceBanner)),
              readFile(DATA + "/promo/" + app->getEntryIdentifier() + "/banner.png"));
    kit->setInstalledCheck(nullptr);
}

struct FrontCase {
    const char* name;
    std::string request;
    int status;
};

// NginxFront already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base. Each row runs the full SetUp with its own nginx.
class FrontLimits : public NginxFront, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FrontLimits, AreEnforcedByNginx) {
    // The request goes out as raw bytes, so no client library can tidy the "/../" path or refuse
    // the oversized header before nginx sees it.
    EXPECT_EQ(exchange(port_, GetParam().request).first, GetParam().status);
}

// The extra text must be whole header lines, each ending in CRLF, because the last CRLF added here
// closes the head.
std::string get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

// Only the status is compared. The huge body row announces 536870912 bytes but sends just
// "file_url=", so its 413 has to come from the announced length and not from data received. One
// range gives 206, while four ranges in one request are answered with 200.
INSTANTIATE_TEST_SUITE_P(
    Table, FrontLimits,
    ::testing::Values(
        FrontCase{"settings", get(SETTINGS_PATH), 200},
        FrontCase{"one_range", get(SETTINGS_PATH, "Range: bytes=0-9\r\n"), 206},
        FrontCase{"many_ranges_whole_file", get(SETTINGS_PATH, "Range: bytes=0-0,2-2,4-4,6-6\r\n"), 200},
        FrontCase{"date_question",
                  "POST /common/file_modification_date.php HTTP/1.1\r\nHost: h\r\nConnection: "
                  "close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                  "32\r\n\r\nfile_url=http://h/promo/info.json",
                  200},
        FrontCase{"date_by_get", get("/common/file_modification_date.php"), 405},
        FrontCase{"huge_body",
                  "POST /common/file_modification_date.php HTTP/1.1\r\nHost: h\r\nConnection: "
                  "close\r\nContent-Length: 536870912\r\n\r\nfile_url=",
                  413},
        FrontCase{"huge_header", get(SETTINGS_PATH, "X-Big: " + std::string(20000, 'b') + "\r\n"), 400},
        FrontCase{"outside_the_folders", get("/../server/ApiServer.cpp"), 400},
        FrontCase{"unknown_path", get("/main.cpp"), 404},
        FrontCase{"hidden_file", get("/apps/.hidden"), 404}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
