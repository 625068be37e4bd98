// Cache file names and where they land: whatever the URL holds, the file is a plain name inside
// AppCache. Also which URLs count as the API host's.
#include <gtest/gtest.h>

#include <filesystem>

#include "Support/net/FileUrlCache.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

using testing_support::ScratchDir;

namespace {

class CacheNames : public ::testing::Test {
protected:
    void SetUp() override { engine::Files::getInstance()->setWritableFolder(scratch.path()); }
    ScratchDir scratch{"ringshot-cache-names"};
};

TEST_F(CacheNames, HashOfTheUrlBytesInDecimal) {
    FileUrlCache* cache = FileUrlCache::getInstance();
    // h = 31; h = h * 54059 ^ c * 76963 over the bytes as signed 8-bit values, modulo 2^64.
    EXPECT_EQ(cache->getFileNameForUrl(""), "31");
    EXPECT_EQ(cache->getFileNameForUrl("a"), std::to_string((31ull * 54059ull) ^ (97ull * 76963ull)));
    const uint64_t high = static_cast<uint64_t>(static_cast<int64_t>(-48)) * 76963ull;  // byte 0xD0
    EXPECT_EQ(cache->getFileNameForUrl("\xD0"), std::to_string((31ull * 54059ull) ^ high));
    EXPECT_NE(cache->getFileNameForUrl("http://h/a.png"), cache->getFileNameForUrl("http://h/b.png"));
}

struct UrlCase {
    const char* name;
    std::string url;
    std::string extension;  // what the name ends with after the hash ("" for none)
};

class CacheUrlSafety : public CacheNames, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(CacheUrlSafety, FileStaysInsideAppCache) {
    const UrlCase& c = GetParam();
    FileUrlCache* cache = FileUrlCache::getInstance();
    const std::string name = cache->getFileNameForUrl(c.url);
    const std::string path = cache->getFileCacheForUrl(c.url);
    const std::filesystem::path folder = std::filesystem::path(scratch.path()) / "AppCache";
    EXPECT_EQ(std::filesystem::path(path).lexically_normal().parent_path(), folder.lexically_normal())
        << path;
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    const std::string hash = name.substr(0, name.find('.'));
    EXPECT_EQ(hash.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_EQ(name.size() > hash.size() ? name.substr(hash.size() + 1) : std::string(), c.extension);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CacheUrlSafety,
    ::testing::Values(UrlCase{"plain_png", "http://h/banner.png", "png"},
                      UrlCase{"json", "http://h/promo/info.json", "json"},
                      UrlCase{"dot_dot_slash", "http://h/x/../../../../etc/passwd", ""},
                      UrlCase{"extension_with_dot_dot", "http://h/x.png/../../../outside", ""},
                      UrlCase{"encoded_dot_dot", "http://h/a.%2e%2e/%2e%2e/x", ""},
                      UrlCase{"backslashes", "http://h/a.png\\..\\..\\x", ""},
                      UrlCase{"query_string", "http://h/banner.png?v=2&x=../y", ""},
                      UrlCase{"fragment", "http://h/banner.png#top", ""},
                      UrlCase{"unicode_extension", "http://h/файл.пнг", ""},
                      UrlCase{"extension_too_long", "http://h/a.abcdefghi", ""},
                      UrlCase{"extension_of_eight", "http://h/a.abcdefgh", "abcdefgh"},
                      UrlCase{"no_extension", "http://h/banner", ""},
                      UrlCase{"trailing_dot", "http://h/banner.", ""},
                      UrlCase{"nul_byte", std::string("http://h/a.png\0/../x", 20), ""},
                      UrlCase{"four_kilobytes", "http://h/" + std::string(4096, 'a') + ".png", "png"},
                      UrlCase{"four_kilobytes_of_dots", "http://h/" + std::string(4096, '.'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostCase {
    const char* name;
    std::string base;
    std::string url;
    bool onApiHost;
    std::string requestUrl;  // "" = the URL itself
};

class ApiHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(ApiHost, IsTheUrlsHostAndPort) {
    const HostCase& c = GetParam();
    FileUrlCache* cache = FileUrlCache::getInstance();
    cache->setApiBaseUrl(c.base);
    EXPECT_EQ(cache->isApiUrl(c.url), c.onApiHost);
    EXPECT_EQ(cache->getRequestUrl(c.url), c.requestUrl.empty() ? c.url : c.requestUrl);
    EXPECT_EQ(cache->getModificationDateUrl(), cache->getApiBaseUrl() + "/common/file_modification_date.php");
}

const std::string BUILD_BASE = RINGSHOT_API_BASE_DEFAULT;

INSTANTIATE_TEST_SUITE_P(
    Table, ApiHost,
    ::testing::Values(
        HostCase{"same_host_and_port", "http://127.0.0.1:8080", "http://127.0.0.1:8080/promo/info.json", true,
                 ""},
        HostCase{"base_with_trailing_slash", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/x", true, ""},
        HostCase{"other_port", "http://127.0.0.1:8080", "http://127.0.0.1:9090/promo/info.json", false, ""},
        HostCase{"host_only_in_the_path", "http://127.0.0.1:8080", "http://evil.test/127.0.0.1:8080/x", false,
                 ""},
        HostCase{"host_only_in_the_query", "http://127.0.0.1:8080", "http://evil.test/?h=127.0.0.1:8080",
                 false, ""},
        HostCase{"credentials_before_the_host", "http://127.0.0.1:8080", "http://127.0.0.1:8080@evil.test/x",
                 false, ""},
        HostCase{"host_case_does_not_matter", "https://api.example.test", "https://API.Example.test/x", true,
                 ""},
        HostCase{"no_scheme", "https://api.example.test", "api.example.test/x", false, ""},
        HostCase{"build_address_goes_to_the_override", "http://127.0.0.1:8080",
                 BUILD_BASE + "/promo/info.json", true, "http://127.0.0.1:8080/promo/info.json"},
        HostCase{"build_address_itself", BUILD_BASE, BUILD_BASE + "/apps/x.json", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
