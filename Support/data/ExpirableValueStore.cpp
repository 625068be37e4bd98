/*
 * Keeps a map from each key to a small entry map holding the value and its expiry moment. Reads
 * check the expiry against the clock and never remove anything, while each write saves the entire
 * store to disk. The shared instance loads the file once, before anyone can use it.
 */
#include "Support/data/ExpirableValueStore.h"

#include <ctime>

#include "Support/data/FilePath.h"
#include "Support/data/ValueSerialization.h"
#include "engine/platform/Files.h"

using engine::Variant;
using engine::VariantMap;

ExpirableValueStore* ExpirableValueStore::getInstance() {
    static ExpirableValueStore* const instance = [] {
        auto* store = new ExpirableValueStore();  // lives until the process ends
        store->load();
        return store;
    }();
    return instance;
}

ExpirableValueStore::ExpirableValueStore() = default;

void ExpirableValueStore::setTimeSource(TimeSource source) {
    timeSource_ = std::move(source);
}

long ExpirableValueStore::now() const {
    return timeSource_ ? timeSource_() : static_cast<long>(std::time(nullptr));
}

bool ExpirableValueStore::isValueExpired(const VariantMap& entry) const {
    const Variant& expiration = entry.at(EXPIRATION_TIME_KEY);
    if (!expiration.isNumber()) return true;  // not written by this store
    // The comparison is strict: an entry set at 1000 with a lifetime of 60 still lives at 1060 and
    // is expired at 1061.
    return static_cast<double>(now()) > expiration.asDouble();
}

void ExpirableValueStore::setValue(const std::string& key, const Variant& value, long lifetime) {
    VariantMap entry;
    const Variant& stored = values_.at(key);
    // Starting from the live entry carries its expiry over. Set at 1000 and again at 1030, both
    // with lifetime 60, the key still expires after 1060.
    if (stored.isMap() && !isValueExpired(stored.asMap())) entry = stored.asMap();
    if (!entry.contains(EXPIRATION_TIME_KEY))
        entry.set(EXPIRATION_TIME_KEY, Variant(static_cast<double>(now()) + static_cast<double>(lifetime)));
    entry.set(VALUE_KEY, value);
    values_.set(key, Variant(std::move(entry)));
    save();  // a failed save keeps the value in memory for this run
}

Variant ExpirableValueStore::getValueForKey(const std::string& key) const {
    const Variant& stored = values_.at(key);
    if (!stored.isMap() || isValueExpired(stored.asMap())) return Variant();
    return stored.asMap().at(VALUE_KEY);
}

std::string ExpirableValueStore::getFullFilePath() const {
    return FilePath::appendPathComponent(engine::Files::getInstance()->writableFolder(), STORAGE_FILE_NAME);
}

void ExpirableValueStore::load() {
    // Replaces the values in memory, so changes that were not saved are lost.
    values_ = ValueSerialization::valueMapFromData(
        engine::Files::getInstance()->readText(getFullFilePath()));
}

bool ExpirableValueStore::save() {
    std::string text = ValueSerialization::dataForValueMap(values_);
    // Empty text counts as a failure and is not written, which leaves the existing file untouched.
    return !text.empty() && engine::Files::getInstance()->writeText(text, getFullFilePath());
}
