#include "ApiServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace ringshot_server {

// [SECTION] helpers

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string contentTypeFor(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    if (extension == ".plist" || extension == ".xml") return "application/xml";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool readWholeFile(const std::filesystem::path& file, std::string& data) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return false;
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    data = buffer.str();
    return !stream.bad();
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return decoded;
}

std::optional<std::string> formValue(std::string_view body, std::string_view name) {
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string key = percentDecode(pair.substr(0, equals), true);
        if (key == name)
            return equals == std::string_view::npos ? std::string()
                                                    : percentDecode(pair.substr(equals + 1), true);
        start = end + 1;
    }
    return std::nullopt;
}

std::string urlPath(std::string_view url) {
    std::string_view rest = url;
    const size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    return percentDecode(rest, false);
}

std::optional<std::filesystem::path> resolveDataFile(const std::filesystem::path& dataDir,
                                                     std::string_view requestPath) {
    if (requestPath.find('\\') != std::string_view::npos || requestPath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::filesystem::path relative;
    size_t start = 0;
    while (start < requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view segment = requestPath.substr(start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (!segment.empty()) relative /= std::string(segment);
        start = end + 1;
    }
    if (relative.empty()) return std::nullopt;

    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(dataDir, error);
    if (error) return std::nullopt;
    const std::filesystem::path file = std::filesystem::canonical(root / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // Links inside the folder may point anywhere; only files that really live under it are served.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) return std::nullopt;
    return file;
}

uint64_t modificationDateForUrl(const std::filesystem::path& dataDir, std::string_view fileUrl) {
    const std::optional<std::filesystem::path> file = resolveDataFile(dataDir, urlPath(fileUrl));
    if (!file) return 0;
    struct stat status {};
    if (stat(file->c_str(), &status) != 0 || status.st_mtime <= 0) return 0;
    return static_cast<uint64_t>(status.st_mtime);
}

// [SECTION] server

struct ApiServer::Implementation {
    ServerOptions options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string error;
    mutable std::mutex requestsMutex;
    std::vector<RequestRecord> requests;
    std::map<std::string, int> injectedStatus, injectedDelay;

    void installHandlers();
    /// Called by the handlers (the body has been read by then), before they answer.
    void record(const httplib::Request& request) {
        std::lock_guard<std::mutex> lock(requestsMutex);
        requests.push_back(
            {request.method, request.path, request.body, request.get_header_value("Content-Type")});
    }
    bool bind();
};

void ApiServer::Implementation::installHandlers() {
    server.set_keep_alive_timeout(options.keepAliveSeconds);
    // Headers and body go out in separate writes; without this a delayed ACK stalls each answer.
    server.set_tcp_nodelay(true);
    if (options.logRequests) {
        server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            std::fprintf(stderr, "ringshot-server: %s %s -> %d\n", request.method.c_str(),
                         request.path.c_str(), response.status);
        });
    }

    server.Post("/common/file_modification_date.php",
                [this](const httplib::Request& request, httplib::Response& response) {
                    record(request);
                    const std::optional<std::string> fileUrl = formValue(request.body, "file_url");
                    if (!fileUrl) {
                        response.status = 400;
                        response.set_content("missing file_url\n", "text/plain");
                        return;
                    }
                    const uint64_t date = modificationDateForUrl(options.dataDir, *fileUrl);
                    response.set_content(std::to_string(date), "text/plain");
                });

    server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        record(request);
        int status = 0, delay = 0;
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            if (auto found = injectedStatus.find(request.path); found != injectedStatus.end())
                status = found->second;
            if (auto found = injectedDelay.find(request.path); found != injectedDelay.end())
                delay = found->second;
        }
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (status != 0) {
            response.status = status;
            return;
        }
        const std::optional<std::filesystem::path> file = resolveDataFile(options.dataDir, request.path);
        std::string data;
        if (!file || !readWholeFile(*file, data)) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        response.set_content(std::move(data), contentTypeFor(*file).c_str());
    });
}

bool ApiServer::Implementation::bind() {
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.dataDir, ignored)) {
        error = "data folder not found: " + options.dataDir;
        return false;
    }
    if (options.port == 0) {
        port = server.bind_to_any_port(options.bindAddress);
        if (port <= 0) port = 0;
    } else if (server.bind_to_port(options.bindAddress, options.port)) {
        port = options.port;
    }
    if (port == 0) {
        error = "cannot bind " + options.bindAddress + ":" + std::to_string(options.port);
        return false;
    }
    return true;
}

ApiServer::ApiServer(ServerOptions options) : implementation_(std::make_unique<Implementation>()) {
    implementation_->options = std::move(options);
    implementation_->installHandlers();
}

ApiServer::~ApiServer() {
    stop();
}

bool ApiServer::start() {
    if (!implementation_->bind()) return false;
    // Bound sockets already queue connections, so a client may connect before the thread runs.
    implementation_->thread = std::thread([this] { implementation_->server.listen_after_bind(); });
    // stop() only reaches a server that is running; a stop that came earlier would be lost.
    while (!implementation_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool ApiServer::run() {
    if (!implementation_->bind()) return false;
    return implementation_->server.listen_after_bind();
}

void ApiServer::stop() {
    if (!implementation_) return;
    implementation_->server.stop();
    if (implementation_->thread.joinable()) implementation_->thread.join();
}

int ApiServer::getPort() const {
    return implementation_->port;
}

std::string ApiServer::getBaseUrl() const {
    return "http://" + implementation_->options.bindAddress + ":" + std::to_string(implementation_->port);
}

const std::string& ApiServer::getError() const {
    return implementation_->error;
}

void ApiServer::injectStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    if (status == 0)
        implementation_->injectedStatus.erase(path);
    else
        implementation_->injectedStatus[path] = status;
}

void ApiServer::injectDelay(const std::string& path, int milliseconds) {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    if (milliseconds == 0)
        implementation_->injectedDelay.erase(path);
    else
        implementation_->injectedDelay[path] = milliseconds;
}

std::vector<RequestRecord> ApiServer::getRequests() const {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    return implementation_->requests;
}

size_t ApiServer::countRequests(std::string_view method, std::string_view path) const {
    const bool prefix = !path.empty() && path.back() == '*';
    if (prefix) path.remove_suffix(1);
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    size_t count = 0;
    for (const RequestRecord& record : implementation_->requests) {
        if (record.method != method) continue;
        if (prefix ? std::string_view(record.path).starts_with(path) : record.path == path) ++count;
    }
    return count;
}

void ApiServer::clearRequests() {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    implementation_->requests.clear();
}

}  // namespace ringshot_server
