#pragma once
// CrossPromoKit: the maker's other games. The catalogue ("info.json" under the base URL from the
// settings) is kept in the file URL cache, so the last one read is there offline too.
//
//     CrossPromoKit::getInstance()->startWithBaseUrl(url, std::make_shared<CrossPromoRewarder>());
//     if (auto app = CrossPromoKit::getInstance()->getRandomNotInstalledApp()) show(app);
//
// Games already installed when the first catalogue is read are marked rewarded silently; a game
// installed later is handed to the rewarder once, by makeRewards() (called on every return to
// the foreground).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Variant.h"

class CrossPromoKit {
public:
    /// One catalogue entry; always held through shared pointers.
    class AppInfo : public std::enable_shared_from_this<AppInfo> {
    public:
        static constexpr const char* KEY_ENTRY_ID = "entry_id";
        static constexpr const char* KEY_NAME = "name";
        static constexpr const char* KEY_DESCRIPTION = "about";
        static constexpr const char* KEY_PACKAGE_NAME = "android_package_name";
        static constexpr const char* KEY_ANDROID_STORE_URL = "android_store_url";
        static constexpr const char* KEY_APP_ID = "app_id";
        static constexpr const char* KEY_URL_SCHEMES = "ios_url_schemes";
        static constexpr const char* KEY_PROVIDER_TOKEN = "provider_token";

        AppInfo(const engine::VariantMap& fields, const std::string& baseUrl);

        std::string getEntryIdentifier() const;
        /// Localized "name", or "Noname".
        std::string getName() const;
        /// Localized "about", or "No description".
        std::string getDesciption() const;
        /// key + "_" + the language in use when present, else key, else the default.
        std::string getLocalizedValue(const std::string& key, const std::string& defaultValue) const;
        /// Every required key present; warns at the first one missing.
        bool isValid() const;
        bool isInstalled() const;
        void markRewarded();
        bool wasRewarded() const;
        /// baseUrl / entry id / name, without doubled slashes.
        std::string getUrlForResource(const std::string& name) const;
        /// Starts caching the resource (asks the server at most once a day).
        void downloadResource(const std::string& name) const;
        bool isResourceDownloaded(const std::string& name) const;
        std::string getResourceLocalPath(const std::string& name) const;
        void showInAppStore();

        const engine::VariantMap& getFields() const { return fields; }

    private:
        engine::VariantMap fields;
        std::string baseUrl;
    };

    using AppList = std::vector<std::shared_ptr<AppInfo>>;

    /// Told about games installed through the promotion.
    class Rewarder {
    public:
        virtual ~Rewarder() = default;
        virtual void makeRewardsForInstallingCrossPromoApps(const AppList& apps) = 0;
    };

    /// Whether a package is installed (the platform's answer by default).
    using InstalledCheck = std::function<bool(const std::string& packageName)>;
    /// Opens a URL in the system (the store page); replaces engine::UrlOpener (tests).
    using UrlOpener = std::function<void(const std::string& url)>;

    static constexpr const char* FIRST_CHECK_KEY = "CrPrFirstCheck";

    static CrossPromoKit* getInstance();

    void startWithBaseUrl(const std::string& baseUrl, std::shared_ptr<Rewarder> rewarder);
    std::string getInfoUrl() const;
    void downloadAppInfos();
    std::string getFullPathForCacheFile() const;
    /// Reads the cached catalogue; a missing, empty or malformed one leaves the list as it was,
    /// and a malformed one is dropped from the cache so the next check downloads it again.
    void loadCachedAppInfos();
    void parseData(const engine::VariantVector& list);
    void makeRewards();
    AppList getNotInstalledApps() const;
    /// A random game neither installed nor rewarded, or null.
    std::shared_ptr<AppInfo> getRandomNotInstalledApp() const;
    /// Asks the URL opener (engine::UrlOpener) to open the app's "android_store_url".
    void showInAppStore(const AppInfo& app);
    /// Whether an entry id can serve as its app's user-defaults key: a plain name (letters,
    /// digits, '_', '-', '.'; at most 64) that is none of the game's own keys.
    static bool isUsableEntryIdentifier(const std::string& identifier);
    /// The user-defaults keys the game itself stores, which no catalogue entry may take; the
    /// start-up wiring hands them over.
    static void setReservedKeys(std::vector<std::string> keys);

    const AppList& getApps() const { return apps; }
    const std::string& getBaseUrl() const { return baseUrl; }
    bool isInstalledPackage(const std::string& packageName) const;

    void setInstalledCheck(InstalledCheck check);
    void setUrlOpener(UrlOpener opener);

private:
    static std::vector<std::string>& reservedKeys();
    CrossPromoKit();

    std::string baseUrl;
    std::string storeToken;
    AppList apps;
    std::shared_ptr<Rewarder> rewarder;
    InstalledCheck installedCheck_;
    UrlOpener urlOpener_;
};
