// The API server's request parsing: form bodies, URL paths, and which files a path may name.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>

#include "ApiServer.h"
#include "TestSupport.h"

using testing_support::ScratchDir;

namespace {

TEST(ServerForms, DecodeTheFileUrl) {
    EXPECT_EQ(ringshot_server::formValue("file_url=http%3A%2F%2Fh%2Fa%2Bb%20c.png", "file_url"),
              "http://h/a+b c.png");
    EXPECT_EQ(ringshot_server::formValue("x=1&file_url=a+b&y=2", "file_url"), "a b");
    EXPECT_EQ(ringshot_server::formValue("file_url=", "file_url"), "");
    EXPECT_EQ(ringshot_server::formValue("other=1", "file_url"), std::nullopt);
    // An older client's raw body still reads (nothing in it needs decoding).
    EXPECT_EQ(ringshot_server::formValue("file_url=http://h/promo/info.json", "file_url"),
              "http://h/promo/info.json");
    EXPECT_EQ(ringshot_server::percentDecode("%zz%4", false), "%zz%4");
    EXPECT_EQ(ringshot_server::percentDecode("a+b", false), "a+b");
}

TEST(ServerForms, UrlPathDropsSchemeHostQueryAndFragment) {
    EXPECT_EQ(ringshot_server::urlPath("http://127.0.0.1:5000/promo/info.json?v=1#x"), "/promo/info.json");
    EXPECT_EQ(ringshot_server::urlPath("https://api.test/a%20b.png"), "/a b.png");
    EXPECT_EQ(ringshot_server::urlPath("https://api.test"), "");
    EXPECT_EQ(ringshot_server::urlPath("/apps/x.json"), "/apps/x.json");
}

struct PathCase {
    const char* name;
    std::string requestPath;
    bool served;
};

class DataFiles : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data.path() + "/promo/game");
        std::ofstream(data.path() + "/promo/game/banner.png") << "png";
        std::ofstream(outside.path() + "/secret.txt") << "secret";
        std::filesystem::create_symlink(outside.path() + "/secret.txt", data.path() + "/promo/link.txt");
    }
    ScratchDir data{"ringshot-server-data"};
    ScratchDir outside{"ringshot-server-outside"};
};

TEST_P(DataFiles, OnlyRegularFilesInsideTheFolder) {
    const auto file = ringshot_server::resolveDataFile(data.path(), GetParam().requestPath);
    EXPECT_EQ(file.has_value(), GetParam().served);
    if (file) {
        EXPECT_EQ(file->filename(), "banner.png");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFiles,
    ::testing::Values(PathCase{"file", "/promo/game/banner.png", true},
                      PathCase{"doubled_slashes", "//promo//game/banner.png", true},
                      PathCase{"folder", "/promo/game", false}, PathCase{"missing", "/promo/none.png", false},
                      PathCase{"root", "/", false},
                      PathCase{"dot_dot", "/promo/../promo/game/banner.png", false},
                      PathCase{"dot", "/promo/./game/banner.png", false},
                      PathCase{"escape_upwards", "/../../etc/passwd", false},
                      PathCase{"backslash", "/promo\\game\\banner.png", false},
                      PathCase{"nul_byte", std::string("/promo/game/banner.png\0x", 24), false},
                      PathCase{"link_to_outside", "/promo/link.txt", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerDates, ModificationTimeOfTheNamedFileOrZero) {
    ScratchDir data{"ringshot-server-dates"};
    std::filesystem::create_directories(data.path() + "/promo");
    const std::string file = data.path() + "/promo/info.json";
    std::ofstream(file) << "[]";
    const timeval times[2] = {{1500000000, 0}, {1500000000, 0}};
    utimes(file.c_str(), times);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host:1/promo/info.json"),
              1500000000u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/promo/info.json?v=3"),
              1500000000u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/promo/other.json"), 0u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/../promo/info.json"), 0u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "not a url"), 0u);
}

TEST(ServerSampleData, CatalogueAndRemoteSettingsShip) {
    const std::string data = RINGSHOT_SOURCE_DIR "/server/data";
    for (const char* path :
         {"/promo/info.json", "/apps/com.veltrix.ringshot.android.json", "/promo/glyphdrop/banner.png",
          "/promo/tidalblocks/banner.png", "/promo/pulserunner/banner.png"})
        EXPECT_TRUE(ringshot_server::resolveDataFile(data, path).has_value()) << path;
}

}  // namespace
