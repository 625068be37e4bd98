/*
 * Maintains a catalogue of promoted games and hands those the player has newly installed to a
 * rewarder. startWithBaseUrl loads the cached list first and then asks for a newer one; both paths
 * go through loadCachedAppInfos and parseData, which replace the list as a whole. A rewarded flag
 * per entry id, kept in user defaults, carries over between runs, and together with the installed
 * check it decides what is rewarded and what is still promoted. The list and the pictures are both
 * stored through FileUrlCache.
 */
#include "Support/promo/CrossPromoKit.h"

#include <cctype>
#include <cstdlib>

#include "Support/data/Collections.h"
#include "Support/data/FilePath.h"
#include "Support/data/JsonValueConverter.h"
#include "Support/data/Localization.h"
#include "Support/data/ValueSerialization.h"
#include "Support/jni/AppUtils.h"
#include "Support/net/AppSettings.h"
#include "Support/net/FileUrlCache.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/UserDefaults.h"

// [SECTION] AppInfo

CrossPromoKit::AppInfo::AppInfo(const engine::VariantMap& fields, const std::string& baseUrl)
    : fields(fields), baseUrl(baseUrl) {}

std::string CrossPromoKit::AppInfo::getEntryIdentifier() const {
    return Collections::valueMapGetString(fields, KEY_ENTRY_ID);
}

std::string CrossPromoKit::AppInfo::getName() const {
    return getLocalizedValue(KEY_NAME, "Noname");
}

std::string CrossPromoKit::AppInfo::getDesciption() const {
    return getLocalizedValue(KEY_DESCRIPTION, "No description");
}

std::string CrossPromoKit::AppInfo::getLocalizedValue(const std::string& key,
                                                      const std::string& defaultValue) const {
    const std::string& language = Localization::getInstance()->getLanguage();
    // For key "title" and language "de" this tries "title_de", then "title", then the default.
    // Only presence counts, so an empty translation still wins over the plain text.
    if (auto localized = fields.find(key + "_" + language); localized != fields.end())
        return localized->second.asString();
    if (auto plain = fields.find(key); plain != fields.end()) return plain->second.asString();
    return defaultValue;
}

bool CrossPromoKit::AppInfo::isValid() const {
    for (const char* key :
         {KEY_ENTRY_ID, KEY_NAME, KEY_DESCRIPTION, KEY_PACKAGE_NAME, KEY_ANDROID_STORE_URL}) {
        // Only presence is tested here, not content. Since the plain name and description are
        // required, the default texts of the getters are not reached for entries that pass.
        if (!fields.contains(key)) {
            engine::log("Warning: find incorrect definition for app in CrossPromoKit");
            return false;
        }
    }
    const std::string identifier = getEntryIdentifier();
    if (!CrossPromoKit::isUsableEntryIdentifier(identifier)) {
        engine::log(
            "Warning: CrossPromoKit refuses entry_id \"%s\": it is not a plain name of its own "
            "(letters, digits, '_', '-', '.') or names one of the game's saved values",
            engine::UrlOpener::printable(identifier).c_str());
        return false;
    }
    return true;
}

bool CrossPromoKit::AppInfo::isInstalled() const {
    auto package = fields.find(KEY_PACKAGE_NAME);
    // An entry without a package name counts as not installed. Entries from the catalogue have
    // passed isValid, which demands the key.
    if (package == fields.end()) {
        engine::log("CrossPromoKit: %s not provided for app %s", KEY_PACKAGE_NAME,
                    getEntryIdentifier().c_str());
        return false;
    }
    return CrossPromoKit::getInstance()->isInstalledPackage(package->second.asString());
}

void CrossPromoKit::AppInfo::markRewarded() {
    // The bare entry id is the key, with no prefix, which is why isUsableEntryIdentifier must keep
    // ids away from other saved values. An entry whose id changes in the catalogue counts as not
    // yet rewarded.
    engine::UserDefaults::getInstance()->setBoolForKey(getEntryIdentifier(), true);
}

bool CrossPromoKit::AppInfo::wasRewarded() const {
    return engine::UserDefaults::getInstance()->getBoolForKey(getEntryIdentifier(), false);
}

// The download, the presence test and the local path all derive from this URL, so they refer to
// the same cache file only while the base address and id stay the same.
std::string CrossPromoKit::AppInfo::getUrlForResource(const std::string& name) const {
    return FilePath::appendPathComponent(FilePath::appendPathComponent(baseUrl, getEntryIdentifier()), name);
}

// Nothing is reported back, as the callback is null; the outcome shows through
// isResourceDownloaded. A stored picture is used for a day (86400 seconds) before the server is
// asked again.
void CrossPromoKit::AppInfo::downloadResource(const std::string& name) const {
    // Resources are the pictures of a promoted game (its banner).
    FileUrlCache::getInstance()->cacheDataAtUrl(getUrlForResource(name), nullptr,
                                                {.maxAge = 86400, .maxBytes = FileUrlCache::IMAGE_MAX_BYTES});
}

bool CrossPromoKit::AppInfo::isResourceDownloaded(const std::string& name) const {
    return FileUrlCache::getInstance()->hasCachedDataForUrl(getUrlForResource(name));
}

std::string CrossPromoKit::AppInfo::getResourceLocalPath(const std::string& name) const {
    return FileUrlCache::getInstance()->getFileCacheForUrl(getUrlForResource(name));
}

void CrossPromoKit::AppInfo::showInAppStore() {
    CrossPromoKit::getInstance()->showInAppStore(*this);
}

// [SECTION] the kit

CrossPromoKit* CrossPromoKit::getInstance() {
    static CrossPromoKit* kit = new CrossPromoKit();  // lives until the process ends
    return kit;
}

CrossPromoKit::CrossPromoKit() : storeToken("VX7R2K") {}

void CrossPromoKit::startWithBaseUrl(const std::string& url, std::shared_ptr<Rewarder> newRewarder) {
    rewarder = std::move(newRewarder);
    // The address must be set before loading, because both the catalogue's URL and each parsed
    // entry are built from it. Loading the cached list first gives the game a catalogue even when
    // the server cannot be reached.
    baseUrl = url;
    loadCachedAppInfos();
    downloadAppInfos();
}

std::string CrossPromoKit::getInfoUrl() const {
    return FilePath::appendPathComponent(baseUrl, "info.json");
}

void CrossPromoKit::downloadAppInfos() {
    FileUrlCache::getInstance()->cacheDataAtUrl(
        getInfoUrl(),
        [this](bool success, const std::string&) {
            // Success is also reported when the stored copy was already up to date; the same file
            // is then simply parsed again.
            if (success) loadCachedAppInfos();
        },
        {.maxAge = 0, .maxBytes = FileUrlCache::SMALL_FILE_MAX_BYTES});
}

std::string CrossPromoKit::getFullPathForCacheFile() const {
    return FileUrlCache::getInstance()->getFileCacheForUrl(getInfoUrl());
}

void CrossPromoKit::loadCachedAppInfos() {
    const std::string path = getFullPathForCacheFile();
    const std::string text = engine::Files::getInstance()->readText(path);
    engine::VariantVector list;
    if (FilePath::getExtension(path) == "json") {
        engine::Variant root = JsonValueConverter::fromJsonString(text);
        if (root.isVector()) {
            // A root that is not an array leads to a drop only if a copy exists. With no file yet,
            // the list stays empty and nothing is reported.
            list = std::move(root.asVector());
        } else if (FileUrlCache::getInstance()->hasCachedDataForUrl(getInfoUrl())) {
            FileUrlCache::getInstance()->dropCachedDataForUrl(getInfoUrl(),
                                                              "not a JSON array, or nested too deep");
            return;
        }
    } else {
        list = ValueSerialization::valueVectorFromData(text);
    }
    // An empty list leaves the current apps alone and does not use up the first check in
    // parseData, which has to wait for a real catalogue.
    if (!list.empty()) parseData(list);
}

void CrossPromoKit::parseData(const engine::VariantVector& list) {
    AppList parsed;
    for (const engine::Variant& entry : list) {
        // A bad entry is skipped by itself, so the rest of the catalogue still loads.
        if (!entry.isMap()) continue;
        auto app = std::make_shared<AppInfo>(entry.asMap(), baseUrl);
        if (app->isValid()) parsed.push_back(std::move(app));
    }
    // The new list replaces the old one in one step. Entries handed out earlier stay valid for as
    // long as their holders keep the shared pointer.
    apps = std::move(parsed);

    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    // The flag defaults to true and is cleared below, so this runs once per set of saved values.
    // It has to follow the assignment to `apps`, which it walks.
    if (defaults->getBoolForKey(FIRST_CHECK_KEY, true)) {
        // Games already on the device before the first catalogue never count as promoted installs.
        for (const auto& app : apps)
            if (app->isInstalled()) app->markRewarded();
        defaults->setBoolForKey(FIRST_CHECK_KEY, false);
    }
}

void CrossPromoKit::makeRewards() {
    AppList installed;
    for (const auto& app : apps) {
        if (app->isInstalled() && !app->wasRewarded()) {
            installed.push_back(app);
            // Marked before the rewarder is called, so a repeated call finds the app already
            // rewarded and does not hand it over twice.
            app->markRewarded();
        }
    }
    // The rewarder is called even when nothing new is installed, so it must accept an empty list.
    if (rewarder) rewarder->makeRewardsForInstallingCrossPromoApps(installed);
}

CrossPromoKit::AppList CrossPromoKit::getNotInstalledApps() const {
    AppList result;
    // A rewarded app stays out even after it is uninstalled, so it is not promoted a second time.
    for (const auto& app : apps)
        if (!app->isInstalled() && !app->wasRewarded()) result.push_back(app);
    return result;
}

std::shared_ptr<CrossPromoKit::AppInfo> CrossPromoKit::getRandomNotInstalledApp() const {
    AppList list = getNotInstalledApps();
    if (list.empty()) return nullptr;
    // Each step swaps entry i with a random one from 0 to i, which shuffles the list evenly. With
    // three entries the third reaches the front with chance 1/3, and each of the others with 1/2 *
    // 2/3 = 1/3.
    for (size_t i = 1; i < list.size(); ++i) {
        const size_t other = static_cast<size_t>(lrand48()) % (i + 1);
        std::swap(list[i], list[other]);
    }
    return list.front();
}

void CrossPromoKit::showInAppStore(const AppInfo& app) {
    auto url = app.getFields().find(AppInfo::KEY_ANDROID_STORE_URL);
    if (url == app.getFields().end()) {
        engine::log("CrossPromoKit: undefined url for play google");
        return;
    }
    // A replacement set through setUrlOpener takes precedence over the platform's opener.
    if (urlOpener_)
        urlOpener_(url->second.asString());
    else
        engine::UrlOpener::open(url->second.asString());
}

std::vector<std::string>& CrossPromoKit::reservedKeys() {
    // A static inside the function is created on first use, so the list does not depend on the
    // initialisation order of other statics.
    static std::vector<std::string> keys;
    return keys;
}

// Call this before startWithBaseUrl: ids are checked while the catalogue is parsed, and entries
// already accepted are not checked again.
void CrossPromoKit::setReservedKeys(std::vector<std::string> keys) {
    reservedKeys() = std::move(keys);
}

bool CrossPromoKit::isUsableEntryIdentifier(const std::string& identifier) {
    // The id is the user-defaults key of the app's rewarded flag and a folder of its resources'
    // URLs: a catalogue must never be able to overwrite progress, settings flags or cache dates.
    if (identifier.empty() || identifier.size() > 64 || identifier.front() == '.') return false;
    for (unsigned char c : identifier)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    if (identifier == FIRST_CHECK_KEY) return false;
    for (const std::string& key : reservedKeys())
        if (identifier == key) return false;
    // The URL cache keeps "<digits>[.ext]" (modification dates) and "t<digits>[.ext]" (check times).
    const size_t start = identifier.front() == 't' ? 1 : 0;
    // "2048" and "t42.png" are refused, because the digits run to the end or to a "."; "2048game"
    // passes because a letter follows the digits, and "tetris" because no digit follows the "t".
    const size_t digitsEnd = identifier.find_first_not_of("0123456789", start);
    const bool cacheKey =
        digitsEnd != start && (digitsEnd == std::string::npos || identifier[digitsEnd] == '.');
    return !cacheKey;
}

bool CrossPromoKit::isInstalledPackage(const std::string& packageName) const {
    // The replaceable check wins when set; otherwise the platform is asked, with the package name
    // as the argument.
    return installedCheck_ ? installedCheck_(packageName) : AppUtils::isInstalledAppWithScheme(packageName);
}

void CrossPromoKit::setInstalledCheck(InstalledCheck check) {
    installedCheck_ = std::move(check);
}

void CrossPromoKit::setUrlOpener(UrlOpener opener) {
    urlOpener_ = std::move(opener);
}
