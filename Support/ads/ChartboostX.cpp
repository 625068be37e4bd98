/*
 * Defines the predefined location names and creates the one shared adapter, using the Android
 * implementation behind the abstract interface.
 */
#include "Support/ads/ChartboostX.h"

#include "Support/jni/AndroidChartboostX.h"

namespace Advertise {

// The names are ordinary strings passed as the location argument of the load, present and query
// calls. They are built during static initialization, so initializers of globals in other source
// files must not read them.
const std::string ChartboostX::LocationDefault = "Default";
const std::string ChartboostX::LocationStartup = "Startup";
const std::string ChartboostX::LocationMainMenu = "Main Menu";
const std::string ChartboostX::LocationHomeScreen = "Home Screen";
const std::string ChartboostX::LocationGameScreen = "Game Screen";
const std::string ChartboostX::LocationAchievements = "Achievements";
const std::string ChartboostX::LocationQuests = "Quests";
const std::string ChartboostX::LocationPause = "Pause";
const std::string ChartboostX::LocationLevelStart = "Level Start";
const std::string ChartboostX::LocationLevelComplete = "Level Complete";
const std::string ChartboostX::LocationTurnComplete = "Turn Complete";
const std::string ChartboostX::LocationIAPStore = "IAP Store";
const std::string ChartboostX::LocationItemStore = "Item Store";
const std::string ChartboostX::LocationGameOver = "Game Over";
const std::string ChartboostX::LocationLeaderBoard = "LeaderBoard";
const std::string ChartboostX::LocationSettings = "Settings";
const std::string ChartboostX::LocationQuit = "Quit";

ChartboostX* ChartboostX::getInstance() {
    // Created on the first call and kept for the life of the process. Callers get a plain pointer
    // they do not own and must not delete.
    static auto* instance = new AndroidChartboostX();
    return instance;
}

}  // namespace Advertise
