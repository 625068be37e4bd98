#pragma once
// AppSettings: this game's settings (see BaseAppSettings) plus four flags kept in the
// user-defaults store. One instance per run, created on first use:
//
//     auto settings = AppSettings::getInstance();
//     int count = settings->getInterstitialMinEventsCount();
#include <memory>
#include <string>

#include "Support/net/BaseAppSettings.h"

class AppSettings : public BaseAppSettings {
public:
    /// The screenshot the main menu's share action attaches (in the writable folder).
    static constexpr const char* ScreenshotImage = "screenshot.png";
    /// The banner resource of a cross-promoted game.
    static constexpr const char* CrossPromoResourceBanner = "banner.png";

    static constexpr const char* VOLUME_ENABLED_KEY = "KTVolumeEnabled";
    static constexpr const char* ALREADY_RATED_KEY = "KTAlreadyRated";
    static constexpr const char* FIRST_START_KEY = "KTFirstStart";
    /// Colour-blind shapes (see ColourShapes); off unless the player turns them on.
    static constexpr const char* SHAPES_ENABLED_KEY = "ShapesEnabled";

    /// The settings file the game ships (a resource name), read before any downloaded copy. The
    /// start-up wiring hands it over before the first getInstance().
    static void setShippedFile(const std::string& resourceName);
    /// Created on the first call (thread-safe), shared afterwards.
    static std::shared_ptr<AppSettings> getInstance();
    /// API base + "/apps/" + the package name + ".android.json".
    static std::string getRemoteSettingsUrl();

    /// Builds a settings object like the shared one does (tests use it to simulate launches).
    AppSettings(const std::string& remoteUrl, const std::string& localFile);

    bool isVolumeEnabled() const;
    void seVolumeEnabled(bool enabled);
    bool isShapesEnabled() const;
    void setShapesEnabled(bool enabled);
    bool isAlreadyRated() const;
    void setGameRated();
    /// "game_center" / "main_leaderboard", or "".
    std::string getLeaderboardName() const;
    /// True when this run is the first since installation.
    bool isFirstStart() const { return firstStart; }

private:
    bool firstStart = true;
};
