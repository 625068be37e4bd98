#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "engine/platform/Files.h"

using engine::Files;
using testing_support::LogCapture;
using testing_support::ScratchDir;

namespace {

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Restores the singleton's configuration after each test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        files = Files::getInstance();
        root = files->getResourceRoot();
        searchPaths = files->searchFolders();
        order = files->resourceFolders();
    }
    void TearDown() override {
        files->setResourceRoot(root);
        files->setSearchFolders(searchPaths);
        files->setResourceFolders(order);
        files->setWritableFolder("");
    }
    Files* files = nullptr;
    std::string root;
    std::vector<std::string> searchPaths, order;
};

}  // namespace

TEST_F(FilesTest, DefaultResourceRootIsTheResourcesFolder) {
    EXPECT_EQ(root, testing_support::resourcesDir());
}

TEST_F(FilesTest, ResolutionFoldersComeFirstInEverySearchPath) {
    ScratchDir dir;
    writeFile(dir.file("resources-iphonehd/a.png"), "hd");
    writeFile(dir.file("resources-iphone/a.png"), "sd");
    writeFile(dir.file("resources-iphone/b.png"), "sd");
    writeFile(dir.file("a.png"), "plain");
    writeFile(dir.file("c.png"), "plain");
    writeFile(dir.file("Extra/d.txt"), "extra");
    ScratchDir other;
    writeFile(other.file("e.txt"), "absolute");
    files->setResourceRoot(dir.path());
    files->setSearchFolders({"", "Extra", other.path()});
    files->setResourceFolders({"resources-iphonehd", "resources-iphone"});

    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    } cases[] = {
        {"best resolution wins", "a.png", dir.file("resources-iphonehd/a.png")},
        {"next resolution", "b.png", dir.file("resources-iphone/b.png")},
        {"search path itself last", "c.png", dir.file("c.png")},
        {"relative search path", "d.txt", dir.file("Extra/d.txt")},
        {"absolute search path", "e.txt", other.file("e.txt")},
        {"absolute name", other.file("e.txt"), other.file("e.txt")},
        {"missing", "nothing.png", ""},
        {"missing absolute", other.file("nothing"), ""},
        {"empty name", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files->resolve(c.file), c.expected);
        EXPECT_EQ(files->fileExists(c.file), !c.expected.empty());
    }
    EXPECT_EQ(files->readText("a.png"), "hd");
    EXPECT_EQ(files->readText("nothing.png"), "");
}

TEST_F(FilesTest, ReadsBytesWithZerosWhole) {
    ScratchDir dir;
    std::string content("a\0b\0\xff", 5);
    writeFile(dir.file("blob.bin"), content);
    EXPECT_EQ(files->readText(dir.file("blob.bin")), content);
    EXPECT_EQ(files->getDataFromFile(dir.file("blob.bin")),
              std::vector<uint8_t>(content.begin(), content.end()));
    EXPECT_TRUE(files->getDataFromFile(dir.file("none.bin")).empty());
}

TEST_F(FilesTest, WritablePathEndsInSlashAndIsCreatedOnDemand) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string dataDir, xdg, explicitPath;
        std::string expected;
    } cases[] = {
        {"RINGSHOT_DATA_DIR", dir.file("data"), dir.file("xdg"), "", dir.file("data") + "/"},
        {"XDG_DATA_HOME", "", dir.file("xdg"), "", dir.file("xdg") + "/ringshot/"},
        {"set explicitly", dir.file("data"), "", dir.file("explicit/deeper"),
         dir.file("explicit/deeper") + "/"},
        {"set with slash", "", "", dir.file("slash") + "/", dir.file("slash") + "/"},
    };
    const char* savedData = std::getenv("RINGSHOT_DATA_DIR");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    std::string keepData = savedData ? savedData : "", keepXdg = savedXdg ? savedXdg : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.dataDir.empty() ? unsetenv("RINGSHOT_DATA_DIR") : setenv("RINGSHOT_DATA_DIR", c.dataDir.c_str(), 1);
        c.xdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        files->setWritableFolder(c.explicitPath);
        EXPECT_EQ(files->writableFolder(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
    savedData ? setenv("RINGSHOT_DATA_DIR", keepData.c_str(), 1) : unsetenv("RINGSHOT_DATA_DIR");
    savedXdg ? setenv("XDG_DATA_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesTest, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    const std::string path = dir.file("state.txt");
    ASSERT_TRUE(files->writeStringToFile("first", path));
    ASSERT_TRUE(files->writeStringToFile("second, longer", path));
    ASSERT_TRUE(files->writeDataToFile({'x', 0, 'y'}, dir.file("data.bin")));
    EXPECT_EQ(readFile(path), "second, longer");
    EXPECT_EQ(readFile(dir.file("data.bin")), std::string("x\0y", 3));
    EXPECT_FALSE(std::filesystem::exists(Files::temporaryPathFor(path)));
    ASSERT_TRUE(files->writeStringToFile("", path));
    EXPECT_EQ(readFile(path), "");
}

TEST_F(FilesTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    writeFile(dir.file("kept.txt"), "old");
    std::filesystem::create_directory(Files::temporaryPathFor(dir.file("kept.txt")));  // blocks the temp file
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing folder", dir.file("missing/file.txt")},
        {"target is a folder", dir.file("folder")},
        {"temporary file blocked", dir.file("kept.txt")},
        {"empty path", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(files->writeStringToFile("new", c.path));
        EXPECT_EQ(log.count("WARNING: Files: can't write"), 1u);
    }
    EXPECT_EQ(readFile(dir.file("kept.txt")), "old");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

TEST_F(FilesTest, CreatesNestedFoldersAndRemovesFiles) {
    ScratchDir dir;
    EXPECT_TRUE(files->createDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(files->createDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(files->folderExists(dir.file("a/b/c")));
    writeFile(dir.file("a/file"), "x");
    {
        LogCapture log;
        EXPECT_FALSE(files->createDirectory(dir.file("a/file/sub")));
    }
    EXPECT_TRUE(files->removeFile(dir.file("a/file")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a/file")));
    EXPECT_TRUE(files->removeFile(dir.file("a/file")));
    EXPECT_FALSE(files->removeFile(dir.file("a/b")));
}
