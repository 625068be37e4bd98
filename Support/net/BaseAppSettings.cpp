/*
 * Layers several copies of the settings into one map and answers look-ups from it. Each copy goes
 * through loadFromFile, which picks the parser by extension and overwrites top-level keys, so a
 * later copy wins over an earlier one. The background refresh ends in the same method. The getters
 * read the live map, so their answers can change once a refresh has merged.
 */
#include "Support/net/BaseAppSettings.h"

#include <algorithm>

#include "Support/data/Collections.h"
#include "Support/data/FilePath.h"
#include "Support/data/JsonValueConverter.h"
#include "Support/data/ValueSerialization.h"
#include "Support/net/FileUrlCache.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"

namespace {
const char* const UNUSABLE_COPY = "not a JSON object, or nested too deep";
}  // namespace

const std::vector<std::string> BaseAppSettings::PROTECTED_REMOTE_KEYS = {
    "admob", "chartboost", "adcolony", "unityads", "cross_promo", "analytics", "social"};

BaseAppSettings::BaseAppSettings(const std::string& remoteUrl, const std::string& localFile) {
    loadFromFile(localFile, true);
    FileUrlCache* cache = FileUrlCache::getInstance();
    // The presence test comes first, so a run that has no cached copy yet does not report one as
    // unusable.
    if (cache->hasCachedDataForUrl(remoteUrl) && !loadFromFile(cache->getFileCacheForUrl(remoteUrl), true))
        cache->dropCachedDataForUrl(remoteUrl, UNUSABLE_COPY);
    refreshSettingsFromUrl(remoteUrl);
}

bool BaseAppSettings::loadFromFile(const std::string& path, bool trusted) {
    engine::VariantMap loaded;
    bool usable = true;
    const std::string text = engine::Files::getInstance()->readText(path);
    if (FilePath::getExtension(path) == "json") {
        engine::Variant root = JsonValueConverter::fromJsonString(text);
        usable = root.isMap();
        if (usable) loaded = std::move(root.asMap());
    } else {
        loaded = ValueSerialization::valueMapFromData(text);
    }

    // The first load that finds the map empty is adopted as it is. The filter below matters only
    // when values are already in place.
    if (settings.empty()) {
        settings = std::move(loaded);
        return usable;
    }
    if (!trusted) {
        // With "admob" and "rate_url" in an untrusted copy, "admob" is erased here and only
        // "rate_url" reaches the merge.
        for (const std::string& key : PROTECTED_REMOTE_KEYS) loaded.erase(key);
    }
    engine::log("Merge keys into settings:");
    for (auto& [key, value] : loaded) {
        // The whole value is replaced: a nested map is not merged key by key.
        settings.set(key, std::move(value));
        engine::log("  %s", key.c_str());
    }
    return usable;
}

void BaseAppSettings::refreshSettingsFromUrl(const std::string& url) {
    // The callback holds a plain `this`, which may dangle by the time a download ends, so the weak
    // pointer must be tested before any member is touched.
    std::weak_ptr<bool> alive = alive_;
    FileUrlCache::getInstance()->cacheDataAtUrl(
        url,
        [this, alive, url](bool success, const std::string& path) {
            if (!alive.lock() || !success || path.empty()) return;
            if (!loadFromFile(path, false))
                FileUrlCache::getInstance()->dropCachedDataForUrl(url, UNUSABLE_COPY);
        },
        {.maxAge = 0, .maxBytes = FileUrlCache::SMALL_FILE_MAX_BYTES});
}

engine::Variant BaseAppSettings::getValueForKeyPath(const std::vector<std::string>& keys) const {
    return Collections::getValueForKeyPath(settings, keys);
}

engine::Variant BaseAppSettings::getValueForKey(const std::string& key) const {
    return getValueForKeyPath({key});
}

std::string BaseAppSettings::getStringValueForKeyPath(const std::vector<std::string>& keys) const {
    return Collections::getValueForKeyPath(settings, keys).asString();
}

std::string BaseAppSettings::getRateUrl() const {
    return getStringValueForKeyPath({"rate_url"});
}

std::string BaseAppSettings::getShareUrl() const {
    return getStringValueForKeyPath({"share_url"});
}

float BaseAppSettings::getAppodealVideoChance() const {
    const engine::Variant& value =
        Collections::getValueForKeyPath(settings, std::vector<std::string>{"appodeal", "video_chance"});
    // Only null gives -1, so a configured chance of 0 stays distinguishable from a missing one.
    return value.isNull() ? -1.0f : value.asFloat();
}

int BaseAppSettings::getInterstitialMinEventsCount() const {
    const engine::Variant& value = Collections::getValueForKeyPath(
        settings, std::vector<std::string>{"ads_settings", "interstitial_min_events_count"});
    // The 5 replaces null only; a configured 0 is returned as 0.
    return value.isNull() ? 5 : value.asInt();
}
