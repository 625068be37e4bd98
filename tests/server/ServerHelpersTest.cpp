// The API server's request parsing: form bodies, URL paths, and which files a path may name.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>

#include "server/ApiServer.h"
#include "tests/TestSupport.h"

using testing_support::ScratchDir;

namespace {

// The three possible results are kept apart: a decoded value, an empty string for a field that is
// present but blank, and nullopt for a field that is not in the body. A caller can therefore tell
// "file_url=" from a body without the field.
TEST(ServerForms, DecodeTheFileUrl) {
    // In a form a bare plus means a space, so a real plus has to arrive as %2B. Here "a%2Bb%20c"
    // must become "a+b c", which fails if escapes are decoded first and pluses replaced
    // afterwards.
    EXPECT_EQ(ringshot_server::formValue("file_url=http%3A%2F%2Fh%2Fa%2Bb%20c.png", "file_url"),
              "http://h/a+b c.png");
    EXPECT_EQ(ringshot_server::formValue("x=1&file_url=a+b&y=2", "file_url"), "a b");
    EXPECT_EQ(ringshot_server::formValue("file_url=", "file_url"), "");
    EXPECT_EQ(ringshot_server::formValue("other=1", "file_url"), std::nullopt);
    // An older client's raw body still reads (nothing in it needs decoding).
    EXPECT_EQ(ringshot_server::formValue("file_url=http://h/promo/info.json", "file_url"),
              "http://h/promo/info.json");
    // Malformed escapes pass through unchanged instead of failing: "zz" is not hexadecimal, and
    // "%4" ends before its second digit.
    EXPECT_EQ(ringshot_server::percentDecode("%zz%4", false), "%zz%4");
    // With false as the second argument a plus stays a plus, as a URL path needs. The conversion
    // to a space belongs to form bodies.
    EXPECT_EQ(ringshot_server::percentDecode("a+b", false), "a+b");
}

TEST(ServerForms, UrlPathDropsSchemeHostQueryAndFragment) {
    EXPECT_EQ(ringshot_server::urlPath("http://127.0.0.1:5000/promo/info.json?v=1#x"), "/promo/info.json");
    EXPECT_EQ(ringshot_server::urlPath("https://api.test/a%20b.png"), "/a b.png");
    // A URL that ends at the host gives an empty path, not "/", so callers must expect an empty
    // string here.
    EXPECT_EQ(ringshot_server::urlPath("https://api.test"), "");
    EXPECT_EQ(ringshot_server::urlPath("/apps/x.json"), "/apps/x.json");
}

struct PathCase {
    const char* name;
    std::string requestPath;
    // The expected result for both lookups: whether resolveDataFile returns a file, and whether
    // modificationDateForUrl returns something other than 0.
    bool served;
};

class DataFiles : public ::testing::TestWithParam<PathCase> {
protected:
    // Builds a tree in which most refused paths lead to something that really exists, so that a
    // refusal comes from the path rules and not from a missing file. The links and dot names point
    // at, or are, readable files.
    void SetUp() override {
        std::filesystem::create_directories(data.path() + "/promo/game");
        std::ofstream(data.path() + "/promo/game/banner.png") << "png";
        std::ofstream(outside.path() + "/secret.txt") << "secret";
        std::filesystem::create_symlink(outside.path() + "/secret.txt", data.path() + "/promo/link.txt");
        // This link stays inside the data folder and still has to be refused. Together with
        // link.txt it shows that the refusal depends on being a link, not on where the link leads.
        std::filesystem::create_symlink(data.path() + "/promo/game/banner.png",
                                        data.path() + "/promo/inside.png");
        std::filesystem::create_directory_symlink(data.path() + "/promo/game", data.path() + "/promo/alias");
        std::filesystem::create_directories(data.path() + "/.well-known");
        std::ofstream(data.path() + "/.well-known/banner.png") << "png";
        std::ofstream(data.path() + "/promo/.banner.png") << "png";
    }
    ScratchDir data{"ringshot-server-data"};
    ScratchDir outside{"ringshot-server-outside"};
};

// Runs every row of the table through the direct lookup and the date lookup, which must agree. If
// one of them gains a rule the other lacks, the second expectation fails.
TEST_P(DataFiles, OnlyRegularFilesInsideTheFolder) {
    const auto file = ringshot_server::resolveDataFile(data.path(), GetParam().requestPath);
    EXPECT_EQ(file.has_value(), GetParam().served);
    if (file) {
        // The served rows both name banner.png, so this also catches a lookup that succeeds with
        // the wrong file.
        EXPECT_EQ(file->filename(), "banner.png");
    }
    // The date service asks the same question.
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://h" + GetParam().requestPath) != 0,
              GetParam().served);
}

// The ban on links covers the requested path below the data folder, not the folder itself. With
// the root given as a link, the whole table must come out the same, so a check that compares
// resolved paths has to resolve the root as well.
TEST_P(DataFiles, AFolderReachedThroughALinkIsServed) {
    ScratchDir links{"ringshot-server-links"};
    std::filesystem::create_directory_symlink(data.path(), links.path() + "/data");
    EXPECT_EQ(ringshot_server::resolveDataFile(links.path() + "/data", GetParam().requestPath).has_value(),
              GetParam().served);
}

// The nul_byte row passes its length, 24, because a string built from a plain literal would stop
// at the NUL: 22 characters of a valid path, then the NUL and the x. Without the length the row
// would ask for the served banner.png. The dot_dot row would also reach that file if it were
// normalised, yet it is refused.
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
                      PathCase{"link_to_outside", "/promo/link.txt", false},
                      PathCase{"link_inside", "/promo/inside.png", false},
                      PathCase{"through_a_folder_link", "/promo/alias/banner.png", false},
                      PathCase{"dotfile", "/promo/.banner.png", false},
                      PathCase{"in_a_dot_folder", "/.well-known/banner.png", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeadCase {
    const char* name;
    std::string head;
    // Zero means the head was accepted. Otherwise this is the HTTP status to refuse with, and the
    // fields below are not compared.
    int status;
    std::string path;
    bool keepAlive;
    size_t contentLength;
};

class Heads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(Heads, ParseOrRefuse) {
    const HeadCase& c = GetParam();
    // The limits are 64 headers and a body of 65536 bytes, so the too_long_body row, at 65537, is
    // over by one byte.
    const ringshot_server::RequestHead head = ringshot_server::parseRequestHead(c.head, {64, 65536});
    EXPECT_EQ(head.status, c.status);
    if (c.status != 0) return;
    EXPECT_EQ(head.path, c.path);
    EXPECT_EQ(head.keepAlive, c.keepAlive);
    EXPECT_EQ(head.contentLength, c.contentLength);
}

// Lengths are read strictly: "1e3" is refused rather than taken as 1, and a number too large to
// hold gives 400 instead of wrapping round. Repeating the same length is accepted. Connection
// options are matched without regard to case and within a comma-separated list, as in "foo,
// close".
INSTANTIATE_TEST_SUITE_P(
    Table, Heads,
    ::testing::Values(
        HeadCase{"plain_get", "GET /promo/info.json?v=2 HTTP/1.1\r\nHost: h", 0, "/promo/info.json", true, 0},
        HeadCase{"decoded_path", "GET /a%20b.png HTTP/1.1", 0, "/a b.png", true, 0},
        HeadCase{"absolute_form", "GET http://h:1/x/y.json HTTP/1.1", 0, "/x/y.json", true, 0},
        HeadCase{"http10_closes", "GET / HTTP/1.0", 0, "/", false, 0},
        HeadCase{"http10_keep_alive", "GET / HTTP/1.0\r\nConnection: Keep-Alive", 0, "/", true, 0},
        HeadCase{"close_token", "GET / HTTP/1.1\r\nconnection: foo, close", 0, "/", false, 0},
        HeadCase{"post_length", "POST /p HTTP/1.1\r\ncontent-length:  12 ", 0, "/p", true, 12},
        HeadCase{"same_length_twice", "POST /p HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3", 0, "/p",
                 true, 3},
        HeadCase{"length_not_a_number", "POST /p HTTP/1.1\r\nContent-Length: 1e3", 400, "", true, 0},
        HeadCase{"negative_length", "POST /p HTTP/1.1\r\nContent-Length: -1", 400, "", true, 0},
        HeadCase{"length_overflow", "POST /p HTTP/1.1\r\nContent-Length: 99999999999999999999999", 400, "",
                 true, 0},
        HeadCase{"too_long_body", "POST /p HTTP/1.1\r\nContent-Length: 65537", 413, "", true, 0},
        HeadCase{"chunked", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked", 501, "", true, 0},
        HeadCase{"folded_header", "GET / HTTP/1.1\r\nX: a\r\n b", 400, "", true, 0},
        HeadCase{"no_target", "GET HTTP/1.1", 400, "", true, 0},
        HeadCase{"relative_target", "GET promo HTTP/1.1", 400, "", true, 0},
        HeadCase{"bad_method", "G(T / HTTP/1.1", 400, "", true, 0},
        HeadCase{"unknown_expectation", "POST / HTTP/1.1\r\nExpect: magic", 417, "", true, 0},
        HeadCase{"http2", "GET / HTTP/2", 505, "", true, 0}, HeadCase{"empty", "", 400, "", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the edge of the header limit: 64 headers pass and one more gives 431. The body limit of 1
// plays no part, since no length is declared.
TEST(ServerHeads, TooManyHeadersAreRefused) {
    std::string head = "GET / HTTP/1.1";
    for (int i = 0; i < 64; ++i) head += "\r\nX" + std::to_string(i) + ": v";
    EXPECT_EQ(ringshot_server::parseRequestHead(head, {64, 1}).status, 0);
    EXPECT_EQ(ringshot_server::parseRequestHead(head + "\r\nY: v", {64, 1}).status, 431);
}

TEST(ServerDates, ModificationTimeOfTheNamedFileOrZero) {
    ScratchDir data{"ringshot-server-dates"};
    std::filesystem::create_directories(data.path() + "/promo");
    const std::string file = data.path() + "/promo/info.json";
    std::ofstream(file) << "[]";
    // utimes takes the access time first and the modification time second. Fixing both to a known
    // second lets the test compare exact values.
    const timeval times[2] = {{1500000000, 0}, {1500000000, 0}};
    utimes(file.c_str(), times);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host:1/promo/info.json"),
              1500000000u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/promo/info.json?v=3"),
              1500000000u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/promo/other.json"), 0u);
    // Clamping ".." at the root would turn this into /promo/info.json, which exists and has a
    // date. The expected 0 shows that the path is refused, not tidied up.
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "http://any.host/../promo/info.json"), 0u);
    EXPECT_EQ(ringshot_server::modificationDateForUrl(data.path(), "not a url"), 0u);
}

// Looks the shipped files up through resolveDataFile itself, so a sample file that is missing,
// hidden or replaced by a link fails here.
TEST(ServerSampleData, CatalogueAndRemoteSettingsShip) {
    const std::string data = RINGSHOT_SOURCE_DIR "/server/data";
    for (const char* path :
         {"/promo/info.json", "/apps/com.veltrix.ringshot.android.json", "/promo/glyphdrop/banner.png",
          "/promo/tidalblocks/banner.png", "/promo/pulserunner/banner.png"})
        EXPECT_TRUE(ringshot_server::resolveDataFile(data, path).has_value()) << path;
}

}  // namespace
