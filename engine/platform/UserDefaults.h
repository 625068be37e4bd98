#pragma once
// UserDefaults: the player's small persistent values (progress, flags, dates) by key.
//
// Values live in "UserDefaults.xml" in the writable folder, one entry per line. Every set that
// changes a value rewrites the file through Files' atomic replace, so a crash at any moment
// leaves the last completed save. A damaged file (truncated, zero-length, garbage, or only an
// unfinished temporary file left) is recovered as far as it is readable, with one warning, and
// its damaged bytes are kept beside it as "UserDefaults.xml.damaged-<UTC date>-<time>". Anything
// else at the name (a folder, a FIFO, a dangling link) is not read, with one warning saying what
// it is.
//
// The file is read on first use; reload() reads it again from the current writable folder (tests
// use it to simulate a restart, and after Files::setWritableFolder).
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Variant.h"

namespace engine {

class UserDefaults {
public:
    static constexpr const char* FILE_NAME = "UserDefaults.xml";

    static UserDefaults* getInstance();

    /// The stored value converted to the asked kind (a string "12" reads as 12), or the default
    /// when the key holds nothing.
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});
    bool hasKey(const std::string& key);

    /// Store and persist at once; false when the file could not be written (the value is still
    /// kept in memory for the rest of the run).
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);
    bool removeValueForKey(const std::string& key);

    /// Drops the values in memory and reads the file again.
    void reload();
    /// Full path of the file the values are kept in.
    std::string getFilePath();

private:
    UserDefaults() = default;
    void ensureLoaded();
    void load();
    bool store(const std::string& key, Variant value);
    bool save();
    static void dropTemporaries(const std::vector<std::string>& temporaries);

    std::mutex mutex_;
    bool loaded_ = false;
    /// A save has failed since the last one that worked: the player was told once.
    bool unsaved_ = false;
    std::string path_;
    VariantMap values_;
};

}  // namespace engine
