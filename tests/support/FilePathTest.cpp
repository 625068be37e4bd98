/*
 * Checks path helpers that work purely on strings, so no file needs to exist. Joining adds a slash
 * only where one is missing and none after an empty start, which keeps relative paths relative.
 */
#include <gtest/gtest.h>

#include "Support/data/FilePath.h"

TEST(FilePathTest, AppendsComponentsWithOneSlash) {
    EXPECT_EQ(FilePath::appendPathComponent("dir/", "f"), "dir/f");
    EXPECT_EQ(FilePath::appendPathComponent("dir", "f"), "dir/f");
    EXPECT_EQ(FilePath::appendPathComponent("", "f"), "f");
    EXPECT_EQ(FilePath::appendPathComponents("a", {"b", "c/", "d"}), "a/b/c/d");
    EXPECT_EQ(FilePath::appendPathComponents("", {"b", "c"}), "b/c");
    EXPECT_EQ(FilePath::appendPathComponents("a", {}), "a");
}

// A trailing slash is ignored when finding the last component and the parent. The extension is
// what follows the last dot of the whole path, so "a.b/c" gives "b/c", while the file name drops
// only the last suffix.
TEST(FilePathTest, TakesPathsApart) {
    struct Case {
        const char* path;
        std::string extension, lastComponent, fileName, parent;
    } cases[] = {
        {"x/archive.tar.gz", "gz", "archive.tar.gz", "archive.tar", "x"},
        {"a.b/c", "b/c", "c", "c", "a.b"},
        {"a/b/", "", "b", "b", "a"},
        {"/a/b", "", "b", "b", "/a"},
        {"a", "", "a", "a", ""},
        {"name.", "", "name.", "name", ""},
        {"", "", "", "", ""},
        {"Levels/12.json", "json", "12.json", "12", "Levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FilePath::getExtension(c.path), c.extension);
        EXPECT_EQ(FilePath::getLastPathComponent(c.path), c.lastComponent);
        EXPECT_EQ(FilePath::getFileName(c.path), c.fileName);
        EXPECT_EQ(FilePath::pathByRemovingLastPathComponent(c.path), c.parent);
    }
}
