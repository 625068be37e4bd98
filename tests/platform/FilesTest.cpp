/*
 * Runs the file layer against real scratch folders: looking up resources, reading, replacing files
 * as a whole and telling regular files from what stands in their place. The object under test is a
 * process-wide singleton, so the fixture saves its folders before a test and puts them back
 * afterwards, or one test's setup would leak into the next. Files are mostly prepared, and written
 * results checked, with plain stream and filesystem helpers, so that a fault in the code under
 * test cannot hide itself. One test forks two writer processes, and the table of non-regular files
 * needs no fixture because it calls static functions only.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

using engine::Files;
using testing_support::LogCapture;
using testing_support::ScratchDir;

namespace {

// Creates the parent folders first, so a test can name a nested file such as "Extra/d.txt" without
// preparing its folder.
void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

using testing_support::readFile;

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
        // An empty path drops the explicitly set folder, after which the environment decides
        // again. Unlike the other three settings, it is not saved in SetUp.
        files->setWritableFolder("");
    }
    Files* files = nullptr;
    std::string root;
    std::vector<std::string> searchPaths, order;
};

}  // namespace

// `root` was read in SetUp before anything changed it, so this also relies on earlier tests having
// restored the singleton.
TEST_F(FilesTest, DefaultResourceRootIsTheResourcesFolder) {
    EXPECT_EQ(root, testing_support::resourcesDir());
}

// Within a search folder the resolution folders are tried in their given order and the folder
// itself comes last. "a.png" exists in three places and resolves to the iphonehd copy, "b.png"
// falls through to resources-iphone, and "c.png" is found only in the root.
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
    // The empty entry stands for the resource root itself, "Extra" is taken relative to that root,
    // and the absolute path is used as it is.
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
        // An empty result from resolve() means not found, so fileExists() must agree with it in
        // every row, the empty name included.
        EXPECT_EQ(files->fileExists(c.file), !c.expected.empty());
    }
    EXPECT_EQ(files->readText("a.png"), "hd");
    // A missing file reads as empty text, so a caller who must tell it from an empty file has to
    // ask fileExists().
    EXPECT_EQ(files->readText("nothing.png"), "");
}

TEST_F(FilesTest, ReadsBytesWithZerosWhole) {
    ScratchDir dir;
    // The length of 5 is needed: without it the string would end at the first zero byte and hold
    // only "a".
    std::string content("a\0b\0\xff", 5);
    writeFile(dir.file("blob.bin"), content);
    EXPECT_EQ(files->readText(dir.file("blob.bin")), content);
    EXPECT_EQ(files->readBytes(dir.file("blob.bin")),
              std::vector<uint8_t>(content.begin(), content.end()));
    EXPECT_TRUE(files->readBytes(dir.file("none.bin")).empty());
}

// An explicitly set folder wins over RINGSHOT_DATA_DIR, which wins over XDG_DATA_HOME. Only the
// XDG folder gets "ringshot/" appended, as it is shared with other programs. The first and third
// rows set two sources at once to show the precedence.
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
    // The values are copied because setenv and unsetenv may invalidate what getenv returned.
    // Afterwards the saved pointers only tell whether a variable was set at all.
    std::string keepData = savedData ? savedData : "", keepXdg = savedXdg ? savedXdg : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.dataDir.empty() ? unsetenv("RINGSHOT_DATA_DIR") : setenv("RINGSHOT_DATA_DIR", c.dataDir.c_str(), 1);
        c.xdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        // In the rows with an empty explicit path this also clears the folder left by an earlier
        // row.
        files->setWritableFolder(c.explicitPath);
        EXPECT_EQ(files->writableFolder(), c.expected);
        // Nothing created these folders beforehand, so they exist only because writableFolder()
        // was asked for them.
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
    savedData ? setenv("RINGSHOT_DATA_DIR", keepData.c_str(), 1) : unsetenv("RINGSHOT_DATA_DIR");
    savedXdg ? setenv("XDG_DATA_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesTest, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    const std::string path = dir.file("state.txt");
    ASSERT_TRUE(files->writeText("first", path));
    ASSERT_TRUE(files->writeText("second, longer", path));
    ASSERT_TRUE(files->writeDataToFile({'x', 0, 'y'}, dir.file("data.bin")));
    EXPECT_EQ(readFile(path), "second, longer");
    EXPECT_EQ(readFile(dir.file("data.bin")), std::string("x\0y", 3));
    EXPECT_TRUE(Files::leftoverTemporariesOf(path).empty());
    // Empty text is a valid write that empties the file, not an error or a no-op.
    ASSERT_TRUE(files->writeText("", path));
    EXPECT_EQ(readFile(path), "");
}

TEST_F(FilesTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    writeFile(dir.file("kept.txt"), "old");
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing folder", dir.file("missing/file.txt")},
        {"target is a folder", dir.file("folder")},
        {"folder is a file", dir.file("kept.txt/inner.txt")},
        {"empty path", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps the count at one warning per failed write.
        LogCapture log;
        EXPECT_FALSE(files->writeText("new", c.path));
        EXPECT_EQ(log.count("WARNING: Files: can't write"), 1u);
    }
    // One row tried to write below kept.txt as if it were a folder, and another onto the folder
    // itself; both must survive unchanged.
    EXPECT_EQ(readFile(dir.file("kept.txt")), "old");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

TEST_F(FilesTest, WritesNeverGoThroughWhatIsPlantedAtTheTemporaryName) {
    ScratchDir dir, outside;
    const std::string path = dir.file("state.txt");
    const std::string prefix = Files::temporaryPrefixFor(path);
    writeFile(outside.file("victim.txt"), "untouched");
    // A link at the plain temporary name, links at names a write might pick, and a folder: none
    // is written through, and none stops a write.
    std::filesystem::create_symlink(outside.file("victim.txt"), prefix);
    std::filesystem::create_symlink(outside.file("dangling.txt"), prefix + "-aaaaaa");
    std::filesystem::create_directory(prefix + "-bbbbbb");
    // Many writes are made so that many temporary names get picked beside the planted ones. Each
    // must succeed, and the last value, "value 199", must be what remains.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(files->writeText("value " + std::to_string(i), path));
    EXPECT_EQ(readFile(path), "value 199");
    EXPECT_EQ(readFile(outside.file("victim.txt")), "untouched");
    // Writing through the dangling link would have created its target, so the target's absence
    // shows that no write followed it.
    EXPECT_FALSE(std::filesystem::exists(outside.file("dangling.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(prefix));
    // What is planted is not an unfinished write either.
    EXPECT_TRUE(Files::leftoverTemporariesOf(path).empty());
}

TEST_F(FilesTest, TwoProcessesWritingOneFileNeverTearIt) {
    // Each value names its writer and count and is padded to a length that follows from both,
    // so a read that mixes two writes shows.
    const auto value = [](int writer, int n) {
        // For writer 1 and count 1 the padding is (7919 + 104729) % 6000 = 4648 letters "b" after
        // "1:1:". The reader parses the two numbers, rebuilds the whole value and compares, so a
        // wrong length or a foreign letter counts as torn.
        return std::to_string(writer) + ":" + std::to_string(n) + ":" +
               std::string(size_t((writer * 7919 + n * 104729) % 6000), char('a' + writer));
    };
    ScratchDir dir;
    const std::string path = dir.file("shared.txt");
    // The file must exist before the reader starts, as the writers may not have finished a write
    // by then. Writer 0 with count 0 gives just "0:0:" with no padding.
    ASSERT_TRUE(files->writeText(value(0, 0), path));
    pid_t writers[2];
    for (int writer = 1; writer <= 2; ++writer) {
        writers[writer - 1] = fork();
        if (writers[writer - 1] == 0) {
            // The child never leaves this loop except through _Exit on a failed write, which skips
            // the exit handlers and destructors inherited from the test program.
            for (int n = 1;; ++n)
                if (!files->writeText(value(writer, n), path)) std::_Exit(1);
        }
    }
    int torn = 0, reads = 0;
    for (; reads < 2000; ++reads) {
        const std::string read = readFile(path);
        const int writer = std::atoi(read.c_str());
        const size_t colon = read.find(':');
        const int n = colon == std::string::npos ? -1 : std::atoi(read.c_str() + colon + 1);
        if (read != value(writer, n)) ++torn;
    }
    for (pid_t writer : writers) {
        int status = 0;
        // With WNOHANG, 0 means that the child is still running. A writer that had ended would
        // return its process id here, which is how a failed write in the child reaches the parent.
        EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "a writer stopped: a write failed";
        kill(writer, SIGKILL);
        // The writers loop without end, so they are killed, and this second wait collects them so
        // that no zombie processes remain.
        waitpid(writer, &status, 0);
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST_F(FilesTest, LeftoverTemporariesAreTheRegularFilesNewestFirst) {
    ScratchDir dir;
    const std::string path = dir.file("state.txt");
    const std::string prefix = Files::temporaryPrefixFor(path);
    writeFile(prefix + "-older1", "a");
    writeFile(prefix, "b");  // the name older versions used
    writeFile(prefix + "-newer1", "c");
    writeFile(dir.file("state.txt.other"), "d");
    writeFile(dir.file("other.txt.tmp-aaaaaa"), "e");
    const auto base = std::filesystem::file_time_type::clock::now();
    // The times are set by hand because files written in quick succession may carry equal ones.
    // "-newer1" keeps its own recent time, so the order is newer1, the bare prefix 10 seconds
    // back, then older1 at 20.
    std::filesystem::last_write_time(prefix + "-older1", base - std::chrono::seconds(20));
    std::filesystem::last_write_time(prefix, base - std::chrono::seconds(10));
    // The name fits the pattern, but a link is not a regular file and must be left out of the
    // list.
    std::filesystem::create_symlink(dir.file("other.txt.tmp-aaaaaa"), prefix + "-link11");
    EXPECT_EQ(Files::leftoverTemporariesOf(path),
              (std::vector<std::string>{prefix + "-newer1", prefix, prefix + "-older1"}));
}

TEST_F(FilesTest, AFifoIsNotReadAndDoesNotHang) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
    std::string content = "before";
    // Opening a FIFO for reading normally blocks until a writer opens it, and there is none here,
    // so a plain open would hang the test.
    EXPECT_FALSE(Files::readRegularFile(dir.file("pipe"), content));
    EXPECT_EQ(files->readText(dir.file("pipe")), "");
}

// One kind of thing that may stand at a path, with the description expected in each link mode.
// "FILE" in a text marks where the path of the neighbouring file belongs, which is known only at
// run time.
struct NonRegularCase {
    const char* name;
    /// Makes what stands at `path`; `file` is a regular file beside it.
    void (*make)(const std::string& path, const std::string& file);
    std::string followed;  // the description with Links::Follow ("" for a regular file)
    std::string standIn;   // and with Links::StandIn
    // True only when nothing at all stands at the path; a dangling link does not count as missing.
    bool missing;
};

const NonRegularCase NON_REGULAR[] = {
    {"nothing", [](const std::string&, const std::string&) {}, "", "", true},
    {"regular file", [](const std::string& path, const std::string&) { writeFile(path, "x"); }, "", "",
     false},
    {"folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
     "a folder, not a regular file", "a folder, not a regular file", false},
    {"fifo", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); },
     "a FIFO, not a regular file", "a FIFO, not a regular file", false},
    {"link to a file",
     [](const std::string& path, const std::string& file) { std::filesystem::create_symlink(file, path); },
     "", "a link to \"FILE\", not a regular file", false},
    {"link to a folder",
     [](const std::string& path, const std::string&) {
         std::filesystem::create_directory_symlink("/", path);
     },
     "a link to \"/\", which is a folder, not a regular file",
     "a link to \"/\", which is a folder, not a regular file", false},
    {"dangling link",
     [](const std::string& path, const std::string&) {
         std::filesystem::create_symlink("/nonexistent/x", path);
     },
     "a link to \"/nonexistent/x\", which does not exist",
     "a link to \"/nonexistent/x\", which does not exist", false},
};

class FilesNonRegular : public ::testing::TestWithParam<NonRegularCase> {};

TEST_P(FilesNonRegular, NamesWhatStandsInForAFile) {
    const NonRegularCase& c = GetParam();
    ScratchDir scratch("ringshot-nonregular");
    const std::string path = scratch.file("copy"), file = scratch.file("elsewhere");
    writeFile(file, "someone else's");
    c.make(path, file);
    auto expected = [&](std::string text) {
        if (const size_t at = text.find("FILE"); at != std::string::npos) text.replace(at, 4, file);
        return text;
    };
    // Starts as true so that, in the rows where something exists, the first call has to set it to
    // false itself.
    bool missing = true;
    EXPECT_EQ(Files::describeNonRegular(path, missing), expected(c.followed));
    EXPECT_EQ(missing, c.missing);
    EXPECT_EQ(Files::describeNonRegular(path, missing, Files::Links::StandIn), expected(c.standIn));
    EXPECT_EQ(missing, c.missing);
}

INSTANTIATE_TEST_SUITE_P(Table, FilesNonRegular, ::testing::ValuesIn(NON_REGULAR), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest allows only letters, digits and underscores in these names, so "link to a file"
    // becomes "link_to_a_file".
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
});

TEST_F(FilesTest, CreatesNestedFoldersAndRemovesFiles) {
    ScratchDir dir;
    EXPECT_TRUE(files->createDirectory(dir.file("a/b/c")));
    // Asking for a folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(files->createDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(files->folderExists(dir.file("a/b/c")));
    writeFile(dir.file("a/file"), "x");
    {
        LogCapture log;
        // "a/file" is a regular file, so no folder can be made below it and the call must report
        // failure.
        EXPECT_FALSE(files->createDirectory(dir.file("a/file/sub")));
    }
    EXPECT_TRUE(files->removeFile(dir.file("a/file")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a/file")));
    // Removing a file that is already gone succeeds, since the wanted state holds, whereas the
    // folder on the next line is refused.
    EXPECT_TRUE(files->removeFile(dir.file("a/file")));
    EXPECT_FALSE(files->removeFile(dir.file("a/b")));
}
