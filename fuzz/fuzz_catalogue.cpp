// Any bytes as the cached cross-promotion catalogue load without crashing: only complete entries
// become games, a catalogue that is not a JSON array is dropped from the cache, and every question
// the game asks of the list has an answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Support/data/JsonValueConverter.h"
#include "Support/net/FileUrlCache.h"
#include "Support/promo/CrossPromoKit.h"
#include "engine/platform/UserDefaults.h"
#include "fuzz/FuzzSupport.h"


namespace {

constexpr const char* BASE = "http://promo.fuzz.invalid/promo";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::scratchFolder();
    fuzz_support::emptyScratchFolder();
    engine::UserDefaults::getInstance()->reload();
    FileUrlCache* cache = FileUrlCache::getInstance();
    cache->setApiBaseUrl("http://api.fuzz.invalid");
    CrossPromoKit* kit = CrossPromoKit::getInstance();
    static const bool hooks = [kit] {
        // Every other game counts as installed, by the name's length.
        kit->setInstalledCheck([](const std::string& package) { return package.size() % 2 == 0; });
        kit->setUrlOpener([](const std::string&) {});
        return true;
    }();
    (void)hooks;

    const std::string infoUrl = std::string(BASE) + "/info.json";
    fuzz_support::writeFile(cache->getFileCacheForUrl(infoUrl), data, size);
    const engine::Variant parsed =
        JsonValueConverter::fromJsonString(std::string_view(reinterpret_cast<const char*>(data), size));
    const size_t before = kit->getApps().size();
    kit->startWithBaseUrl(BASE, nullptr);
    FUZZ_CHECK(cache->hasCachedDataForUrl(infoUrl) == parsed.isVector());
    if (!parsed.isVector() || parsed.asVector().empty()) FUZZ_CHECK(kit->getApps().size() == before);
    if (parsed.isVector() && !parsed.asVector().empty()) FUZZ_CHECK(kit->getApps().size() <= parsed.asVector().size());

    for (const auto& app : kit->getApps()) {
        FUZZ_CHECK(app->isValid());
        (void)app->getName();
        (void)app->getDesciption();
        (void)app->getResourceLocalPath("banner.png");
        app->showInAppStore();
    }
    kit->makeRewards();
    for (const auto& app : kit->getNotInstalledApps()) FUZZ_CHECK(!app->wasRewarded());
    (void)kit->getRandomNotInstalledApp();
    return 0;
}
