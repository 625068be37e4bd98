/*
 * Reads and edits nested Variant maps in place. Lookups return references into the caller's map
 * instead of copies, while the typed readers return converted values. Merging recurses through the
 * maps that both sides share.
 */
#include "Support/data/Collections.h"

#include "Support/data/StringUtils.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;

namespace Collections {

// The result refers into the map, so it must not be used after the map is destroyed or that entry
// is removed.
const Variant& getValueForKeyPath(const VariantMap& map, const std::vector<std::string>& keys) {
    const VariantMap* current = &map;
    for (size_t i = 0; i < keys.size(); ++i) {
        auto it = current->find(keys[i]);
        if (it == current->end()) return Variant::Null;
        // The last key may hold a value of any kind, but every earlier key must hold a map to
        // descend into.
        if (i + 1 == keys.size()) return it->second;
        if (!it->second.isMap()) return Variant::Null;
        current = &it->second.asMap();
    }
    // Reached only when the key list is empty.
    return Variant::Null;
}

const Variant& getValueForKeyPath(const VariantMap& map, const std::string& keyPath) {
    return getValueForKeyPath(map, StringUtils::split(keyPath, "/"));
}

VariantMap& getOrInsertValueMap(VariantMap& map, const std::string& key) {
    Variant& value = map[key];
    // Covers both an absent key, which the indexing has just inserted, and a value of another
    // kind, whose old content is lost.
    if (!value.isMap()) value = VariantMap();
    return value.asMap();
}

void mergeValueMap(VariantMap& destination, const VariantMap& source) {
    for (const auto& [key, value] : source) {
        auto it = destination.find(key);
        // Merging {"a": {"x": 5}} into {"a": {"x": 1, "y": 2}} gives {"a": {"x": 5, "y": 2}}; if
        // either side were not a map, the source's value would replace "a" whole.
        if (it != destination.end() && it->second.isMap() && value.isMap())
            mergeValueMap(it->second.asMap(), value.asMap());
        else
            destination.set(key, value);
    }
}

bool valueMapGetBool(const VariantMap& map, const std::string& key, bool defaultValue) {
    auto it = map.find(key);
    // The default stands in only for a missing key; a present value of another kind is converted
    // instead.
    return it == map.end() ? defaultValue : it->second.asBool();
}

int valueMapGetInt(const VariantMap& map, const std::string& key, int defaultValue) {
    auto it = map.find(key);
    return it == map.end() ? defaultValue : it->second.asInt();
}

std::string valueMapGetString(const VariantMap& map, const std::string& key) {
    return valueMapGetString(map, key, std::string());
}

std::string valueMapGetString(const VariantMap& map, const std::string& key,
                              const std::string& defaultValue) {
    auto it = map.find(key);
    return it == map.end() ? defaultValue : it->second.asString();
}

std::vector<std::string> valueVectorToStringVector(const VariantVector& vector) {
    std::vector<std::string> strings;
    strings.reserve(vector.size());
    for (const auto& value : vector) strings.push_back(value.asString());
    return strings;
}

}  // namespace Collections
