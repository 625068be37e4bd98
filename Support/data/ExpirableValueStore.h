#pragma once
// ExpirableValueStore: values that read as absent once their lifetime has passed, kept across
// restarts in "expirable_values.plist" in the writable folder.
//
//     store->setValue("shares_today", engine::Variant(count + 1), 86400);
//
// Rewriting a key within its lifetime keeps the first expiry moment, so a daily counter resets
// one day after its first increment. Expired entries stay in the file until the key is set again.
#include <functional>
#include <string>

#include "engine/base/Variant.h"

class ExpirableValueStore {
public:
    static constexpr const char* STORAGE_FILE_NAME = "expirable_values.plist";
    static constexpr const char* EXPIRATION_TIME_KEY = "expiration";
    static constexpr const char* VALUE_KEY = "value";

    /// Wall-clock seconds since the Unix epoch.
    using TimeSource = std::function<long()>;

    /// The single store, created and loaded on first use.
    static ExpirableValueStore* getInstance();

    /// Stores the value and saves the file. A new or expired key expires `lifetime` seconds from
    /// now; a live key keeps its expiry moment.
    void setValue(const std::string& key, const engine::Variant& value, long lifetime);
    /// The stored value while its entry lives; null otherwise.
    engine::Variant getValueForKey(const std::string& key) const;
    /// True when now is later than the entry's expiry moment, or the entry has none.
    bool isValueExpired(const engine::VariantMap& entry) const;

    /// Reads the whole file (a missing or unreadable one gives an empty store).
    void load();
    /// Writes the whole store; false when the file could not be written.
    bool save();
    std::string getFullFilePath() const;

    /// Replaces the clock (tests); an empty function restores the system clock.
    void setTimeSource(TimeSource source);

private:
    ExpirableValueStore();
    long now() const;

    engine::VariantMap values_;
    TimeSource timeSource_;
};
