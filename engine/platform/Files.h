#pragma once
// Files: where resources are found and where the game may write.
//
// Resource lookups go through the search paths (relative ones below the resource root), and inside
// each search path through the resolution folders first, then the search path itself:
//     files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
//     files->resolve("Images/ring.png");   // ".../resources-iphonehd/Images/ring.png"
// Every write replaces the target atomically (temporary file beside it, fsync, rename, fsync of
// the folder), so a crash leaves either the old or the new content, never a torn file. Each write
// creates its own temporary file under a fresh name, exclusively and never through a link, so
// two writers of one file never share a temporary file and a planted link is never followed.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Files {
public:
    static Files* getInstance();

    /// Folder the relative search paths are resolved against. Default: $RINGSHOT_RESOURCES, else
    /// the source tree's Resources/.
    void setResourceRoot(const std::string& root);
    std::string getResourceRoot() const;

    /// Search paths in lookup order; relative ones are below the resource root. Default: {""}.
    void setSearchFolders(const std::vector<std::string>& paths);
    void addSearchFolder(const std::string& path);
    std::vector<std::string> searchFolders() const;

    /// Resolution folders tried first inside each search path; the search path itself ("") is
    /// always tried last even when the list does not name it.
    void setResourceFolders(const std::vector<std::string>& order);
    std::vector<std::string> resourceFolders() const;

    /// Full path of the first existing candidate for the name; an absolute name is answered as
    /// itself when it exists. "" when nothing exists.
    std::string resolve(const std::string& name) const;
    bool fileExists(const std::string& name) const;
    bool folderExists(const std::string& path) const;

    /// The whole file as text or bytes; empty when missing or unreadable.
    std::string readText(const std::string& name) const;
    std::vector<uint8_t> readBytes(const std::string& name) const;
    /// Reads the whole file at path when it is a regular file (or a link to one); false for
    /// anything else, a FIFO included, without waiting on it.
    static bool readRegularFile(const std::string& path, std::string& content);

    enum class Links {
        /// A link to a regular file counts as that file.
        Follow,
        /// Any link is itself something standing in for the file.
        StandIn,
    };
    /// What is at path in place of a regular file, in words for a log line ("a FIFO, not a
    /// regular file", "a link to \"x\", which does not exist"); "" when a regular file is there
    /// or nothing is (`missing` says which).
    static std::string describeNonRegular(const std::string& path, bool& missing,
                                          Links links = Links::Follow);

    /// The folder the game writes to, created on demand; always ends in "/". Default:
    /// $RINGSHOT_DATA_DIR, else $XDG_DATA_HOME/ringshot, else ~/.local/share/ringshot.
    std::string writableFolder() const;
    void setWritableFolder(const std::string& path);

    /// Atomically replaces the file at fullPath; false (and the old content kept) on any failure.
    bool writeText(const std::string& data, const std::string& fullPath);
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath);
    /// Every temporary file of a write to fullPath is named this followed by "-" and six random
    /// letters or digits; what a killed write leaves behind starts with it.
    static std::string temporaryPrefixFor(const std::string& fullPath);
    /// The regular files (not links) beside fullPath whose names start with its temporary prefix,
    /// newest first: the unfinished writes of fullPath.
    static std::vector<std::string> leftoverTemporariesOf(const std::string& fullPath);

    /// Creates the folder and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path);
    /// Removes a file (not a folder); true when it is gone afterwards.
    bool removeFile(const std::string& path);

private:
    Files();
    bool writeBytes(const char* data, size_t size, const std::string& fullPath);

    mutable std::mutex mutex_;
    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> resolutionsOrder_;
    mutable std::string writablePath_;
};

}  // namespace engine
