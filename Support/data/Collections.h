#pragma once
// Collections: key-path lookups, merging and typed reads on nested Variant maps.
//
// A key path descends through nested maps: {"ads_settings", "interstitial_min_events_count"},
// or the same keys joined by "/". Anything not found is the shared Variant::Null.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Variant.h"

namespace Collections {

const engine::Variant& getValueForKeyPath(const engine::VariantMap& map,
                                          const std::vector<std::string>& keys);
const engine::Variant& getValueForKeyPath(const engine::VariantMap& map, const std::string& keyPath);

/// The map under the key, created empty when the key is absent. A value of another kind under
/// the key is replaced by an empty map.
engine::VariantMap& getOrInsertValueMap(engine::VariantMap& map, const std::string& key);

/// Copies the source into the destination, merging maps that both hold under one key;
/// otherwise the source's value replaces the destination's.
void mergeValueMap(engine::VariantMap& destination, const engine::VariantMap& source);

/// The value under the key converted, or the default when the key is absent.
bool valueMapGetBool(const engine::VariantMap& map, const std::string& key, bool defaultValue);
int valueMapGetInt(const engine::VariantMap& map, const std::string& key, int defaultValue);
std::string valueMapGetString(const engine::VariantMap& map, const std::string& key);
std::string valueMapGetString(const engine::VariantMap& map, const std::string& key,
                              const std::string& defaultValue);

/// Each element as a string (null, vector and map elements give "").
std::vector<std::string> valueVectorToStringVector(const engine::VariantVector& vector);

/// Removes the elements at the given positions, keeping the order of the rest; sorts `indices`
/// ascending in place. Repeated and out-of-range positions are ignored.
template <typename Container, typename Index>
void eraseIndices(Container& container, std::vector<Index>& indices) {
    std::sort(indices.begin(), indices.end());
    auto next = std::lower_bound(indices.begin(), indices.end(), Index{0});
    if (next == indices.end() || static_cast<size_t>(*next) >= container.size()) return;
    size_t write = static_cast<size_t>(*next);
    for (size_t read = write; read < container.size(); ++read) {
        while (next != indices.end() && static_cast<size_t>(*next) < read) ++next;
        if (next != indices.end() && static_cast<size_t>(*next) == read) {
            ++next;
            continue;
        }
        if (write != read) container[write] = std::move(container[read]);
        ++write;
    }
    container.erase(container.begin() + static_cast<std::ptrdiff_t>(write), container.end());
}

}  // namespace Collections
