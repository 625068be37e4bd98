#pragma once
// Shared by the fuzz targets that go through files: a scratch writable folder for the whole
// process (in memory when /dev/shm exists, so the saves' fsyncs cost nothing), emptied per input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/Files.h"

namespace fuzz_support {

/// Aborts (a finding) with the line of the failed check.
#define FUZZ_CHECK(condition) fuzz_support::checkAt(condition, #condition, __LINE__)
inline void checkAt(bool condition, const char* what, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::abort();
}
inline void check(bool condition) {
    checkAt(condition, "", 0);
}

/// The scratch folder, made the writable folder on first use, with logging to stderr off.
inline const std::string& scratchFolder() {
    // Never freed: the exit handler that removes the folder runs after static destructors may have.
    static const std::string* folder = [] {
        engine::setLogToStderr(false);
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/ringshot-fuzz-XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr);
        engine::Files::getInstance()->setWritableFolder(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

/// Removes everything in the scratch folder (and creates it again when missing).
inline void emptyScratchFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    if (size) check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

}  // namespace fuzz_support
