/*
 * Joins and splits paths purely as text, without touching the file system or resolving "." and
 * "..". The functions that take paths apart cut them at "/" and work on the pieces.
 */
#include "Support/data/FilePath.h"

#include "Support/data/StringUtils.h"

namespace FilePath {

std::string appendPathComponent(const std::string& path, const std::string& component) {
    if (path.empty()) return component;
    if (path.back() == '/') return path + component;
    return path + "/" + component;
}

std::string appendPathComponents(const std::string& path, const std::vector<std::string>& components) {
    std::string out = path;
    for (const auto& component : components) {
        // The empty check keeps a relative path relative: "" with {"a", "b"} gives "a/b", not
        // "/a/b".
        if (!out.empty() && out.back() != '/') out += '/';
        out += component;
    }
    return out;
}

std::string getExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    // A dot at the very end also counts as no extension.
    if (dot == std::string::npos || dot + 1 == path.size()) return {};
    return path.substr(dot + 1);
}

std::string getLastPathComponent(const std::string& path) {
    std::vector<std::string> pieces = StringUtils::split(path, "/");
    return pieces.empty() ? std::string() : pieces.back();
}

std::string getFileName(const std::string& path) {
    std::string component = getLastPathComponent(path);
    // Searching only the last component ignores dots in folder names: "a.b/c" gives "c".
    size_t dot = component.rfind('.');
    return dot == std::string::npos ? component : component.substr(0, dot);
}

std::string pathByRemovingLastPathComponent(const std::string& path) {
    std::vector<std::string> pieces = StringUtils::split(path, "/");
    if (!pieces.empty()) pieces.pop_back();
    return StringUtils::join(pieces, "/");
}

}  // namespace FilePath
