// Any bytes as the cached remote settings copy load through BaseAppSettings without crashing: a
// copy that is not a JSON object is dropped from the cache, one that is merges in whole at start-up,
// and a refresh with the same bytes never replaces a protected key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Support/data/JsonValueConverter.h"
#include "Support/net/BaseAppSettings.h"
#include "Support/net/FileUrlCache.h"
#include "engine/platform/UserDefaults.h"
#include "fuzz/FuzzSupport.h"


namespace {

// Not on the API host: nothing is ever fetched, the cache answers from what it holds.
constexpr const char* REMOTE_URL = "http://elsewhere.fuzz.invalid/apps/com.example.android.json";
constexpr const char* SHIPPED = R"({"rate_url": "shipped", "admob": {"id": "shipped"}, "social": 1})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_support::scratchFolder();
    fuzz_support::emptyScratchFolder();
    engine::UserDefaults::getInstance()->reload();
    FileUrlCache* cache = FileUrlCache::getInstance();
    cache->setApiBaseUrl("http://api.fuzz.invalid");

    const std::string shipped = folder + "/shipped.json";
    fuzz_support::writeFile(shipped, reinterpret_cast<const uint8_t*>(SHIPPED), std::string(SHIPPED).size());
    const std::string cached = cache->getFileCacheForUrl(REMOTE_URL);
    fuzz_support::writeFile(cached, data, size);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool usable = JsonValueConverter::fromJsonString(text).isMap();
    BaseAppSettings settings(REMOTE_URL, shipped);
    FUZZ_CHECK(cache->hasCachedDataForUrl(REMOTE_URL) == usable);
    if (!usable) {
        FUZZ_CHECK(settings.getStringValueForKeyPath({"rate_url"}) == "shipped");
        return 0;
    }

    // The same bytes arriving during the run: protected keys keep their start-up values.
    const engine::Variant admob = settings.getValueForKey("admob");
    const engine::Variant social = settings.getValueForKey("social");
    fuzz_support::writeFile(folder + "/refresh.json", data, size);
    FUZZ_CHECK(settings.loadFromFile(folder + "/refresh.json", false));
    FUZZ_CHECK(settings.getValueForKey("admob") == admob);
    FUZZ_CHECK(settings.getValueForKey("social") == social);
    // Every reader answers something for every top-level key.
    for (const auto& [key, value] : settings.getSettings()) {
        (void)settings.getStringValueForKeyPath({key});
        (void)settings.getValueForKeyPath({key, "id"});
    }
    (void)settings.getAppodealVideoChance();
    (void)settings.getInterstitialMinEventsCount();
    return 0;
}
