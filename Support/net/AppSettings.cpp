/*
 * Builds the shared settings object and keeps the player's flags in user defaults. The shipped
 * file name must be set before the first getInstance(), which combines it with the remote URL and
 * hands both to BaseAppSettings. The volume, shapes and rated flags are read from the store on
 * each call, so all AppSettings objects see the same values; only the first-start flag is held in
 * the object.
 */
#include "Support/net/AppSettings.h"

#include <mutex>

#include "Support/jni/AppUtils.h"
#include "Support/net/FileUrlCache.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefaults.h"

namespace {

std::string& shippedFile() {
    // A function-local static is built on first use, so it does not depend on the initialisation
    // order of other files.
    static std::string name;
    return name;
}

}  // namespace

void AppSettings::setShippedFile(const std::string& resourceName) {
    // A later change does not reach the shared instance once it has been built.
    shippedFile() = resourceName;
}

std::shared_ptr<AppSettings> AppSettings::getInstance() {
    static std::once_flag once;
    static std::shared_ptr<AppSettings> instance;
    std::call_once(once, [] {
        ENGINE_ASSERT(!shippedFile().empty(), "call AppSettings::setShippedFile in the start-up wiring first");
        // The URL is computed only here, so the API base URL must be final by the first call.
        instance = std::make_shared<AppSettings>(getRemoteSettingsUrl(), shippedFile());
    });
    return instance;
}

std::string AppSettings::getRemoteSettingsUrl() {
    return FileUrlCache::getInstance()->getApiBaseUrl() + "/apps/" + AppUtils::getBundleIdentifier() + "." +
           "android" + ".json";
}

AppSettings::AppSettings(const std::string& remoteUrl, const std::string& localFile)
    : BaseAppSettings(remoteUrl, localFile) {
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    // A missing key reads as true and is then stored as false. The first object built reports a
    // first start; the next one, even in the same run, does not.
    firstStart = defaults->getBoolForKey(FIRST_START_KEY, true);
    if (firstStart) defaults->setBoolForKey(FIRST_START_KEY, false);
}

bool AppSettings::isVolumeEnabled() const {
    // Sound counts as on until a choice is stored.
    return engine::UserDefaults::getInstance()->getBoolForKey(VOLUME_ENABLED_KEY, true);
}

void AppSettings::seVolumeEnabled(bool enabled) {
    engine::UserDefaults::getInstance()->setBoolForKey(VOLUME_ENABLED_KEY, enabled);
}

bool AppSettings::isShapesEnabled() const {
    return engine::UserDefaults::getInstance()->getBoolForKey(SHAPES_ENABLED_KEY, false);
}

void AppSettings::setShapesEnabled(bool enabled) {
    engine::UserDefaults::getInstance()->setBoolForKey(SHAPES_ENABLED_KEY, enabled);
}

bool AppSettings::isAlreadyRated() const {
    return engine::UserDefaults::getInstance()->getBoolForKey(ALREADY_RATED_KEY, false);
}

void AppSettings::setGameRated() {
    engine::UserDefaults::getInstance()->setBoolForKey(ALREADY_RATED_KEY, true);
}

std::string AppSettings::getLeaderboardName() const {
    return getStringValueForKeyPath({"game_center", "main_leaderboard"});
}
