#pragma once
// BaseAppSettings: the game's tunable values, a JSON file shipped with the game merged with a
// newer copy from the API server, top-level key by top-level key.
//
// Construction loads the shipped file, then the copy cached by an earlier run (trusted: it may
// replace every key), then asks the server for a newer copy in the background. A copy that
// arrives during the run replaces every top-level key except PROTECTED_REMOTE_KEYS, which keep
// their start-up values until the next launch.
#include <memory>
#include <string>
#include <vector>

#include "Support/ads/AdsSettings.h"
#include "engine/base/Variant.h"

class BaseAppSettings : public Advertise::AdsSettings {
public:
    /// Top-level keys a refresh during the run never replaces.
    static const std::vector<std::string> PROTECTED_REMOTE_KEYS;

    BaseAppSettings(const std::string& remoteUrl, const std::string& localFile);
    ~BaseAppSettings() override = default;
    BaseAppSettings(const BaseAppSettings&) = delete;
    BaseAppSettings& operator=(const BaseAppSettings&) = delete;

    /// Reads a settings file (".json" as JSON, anything else as a plist map) and merges it in;
    /// false when a JSON file does not hold an object (nothing is merged then). A cached copy
    /// that fails so is dropped from the cache, to be downloaded again.
    bool loadFromFile(const std::string& path, bool trusted);
    /// Brings the cached remote copy up to date (asking the server every time) and merges it,
    /// untrusted, when the cache reports a file. Failures leave the settings as they are.
    void refreshSettingsFromUrl(const std::string& url);

    /// A copy of the value at the key path, or null.
    engine::Variant getValueForKeyPath(const std::vector<std::string>& keys) const override;
    engine::Variant getValueForKey(const std::string& key) const;
    /// The value as a string; "" for null, maps and vectors.
    std::string getStringValueForKeyPath(const std::vector<std::string>& keys) const;

    std::string getRateUrl() const;
    std::string getShareUrl() const;
    /// "appodeal" / "video_chance", or -1.
    float getAppodealVideoChance() const;
    /// "ads_settings" / "interstitial_min_events_count", or 5.
    int getInterstitialMinEventsCount() const override;

    const engine::VariantMap& getSettings() const { return settings; }

protected:
    engine::VariantMap settings;

private:
    // Shared with pending refreshes, which do nothing once the settings object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
