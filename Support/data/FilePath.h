#pragma once
// FilePath: joining and taking apart "/"-separated paths, on bytes.
#include <string>
#include <vector>

namespace FilePath {

/// The component alone for an empty path; a "/" is inserted only when the path lacks one.
std::string appendPathComponent(const std::string& path, const std::string& component);
std::string appendPathComponents(const std::string& path, const std::vector<std::string>& components);
/// Text after the last "." of the whole string ("a.b/c" gives "b/c"); "" without one.
std::string getExtension(const std::string& path);
/// Last piece of the path; a trailing "/" is ignored ("a/b/" gives "b").
std::string getLastPathComponent(const std::string& path);
/// Last component without its extension ("x/archive.tar.gz" gives "archive.tar").
std::string getFileName(const std::string& path);
/// "/a/b" gives "/a", "a/b/" gives "a", "a" gives "".
std::string pathByRemovingLastPathComponent(const std::string& path);

}  // namespace FilePath
