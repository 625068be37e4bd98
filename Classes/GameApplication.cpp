/*
 * Sets the game up at launch and takes it into the background and back. onLaunch() calls
 * setupDisplay() before it creates the first scene, so that the design size, content scale,
 * resource folders and node loaders are in place when layouts are read. The frame width over the
 * visible width decides both the scale and the folders. onBackground() stops animation and music
 * and schedules a reminder; onForeground() reverses these steps and then makes the cross-promotion
 * rewards.
 */
#include "Classes/GameApplication.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/MainMenuScene.h"
#include "Classes/Pseudo3DNode.h"
#include "Classes/R.h"
#include "Classes/SkipLevelDialog.h"
#include "Support/ads/AdsManager.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "Support/notifications/NotificationsManager.h"
#include "Support/promo/CrossPromoKit.h"
#include "UI/LayoutButton.h"
#include "UI/ProgressHUD.h"
#include "UI/WebSprite.h"
#include "engine/base/Log.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"

GameApplication::FirstScene GameApplication::firstScene;

// onLaunch() reads the factory when it starts the app, so it has to be set before then; an empty
// one gives the main menu.
void GameApplication::setFirstScene(FirstScene factory) {
    firstScene = std::move(factory);
}

GameApplication* GameApplication::getInstance() {
    static GameApplication* application = new GameApplication();
    return application;
}

void GameApplication::configureServices() {
    AppSettings::setShippedFile(R::APP_SETTINGS_ANDROID);
    CrossPromoKit::setReservedKeys(GameManager::storedKeys());
}

void GameApplication::setupDisplay() {
    Localization::sAvailableLanguages = {"en", "ru"};
    engine::App& app = engine::App::getInstance();
    app.setStatsVisible(false);
    app.setAnimationInterval(1.0 / 60.0);
    engine::Display& display = engine::Display::getInstance();
    // Upright windows get the fixed-width fit of the phones; wider ones keep the whole 320 × 480
    // box in view (fixed width there would leave a landscape window 180 points high).
    display.setDesignSize(DESIGN_WIDTH, DESIGN_HEIGHT, engine::FitPolicy::WholeDesign);
    // The folders follow the pixels per point: the frame width over the visible width (320
    // upright, more in a landscape window).
    setupScaleFactor(app.designSize().width);
    registerCustomNodeLoaders();
}

bool GameApplication::onLaunch() {
    setupDisplay();
    engine::App& app = engine::App::getInstance();

    // The stored sound setting holds from the first frame, also when the menu is skipped.
    MainMenuScene::applyVolumeSetting();
    app.start(firstScene ? firstScene() : MainMenuScene::createScene());

    AdsManager::getInstance()->presentBanner(0.5f, 0.0f, 0.0f);
    engine::Audio::getInstance().playMusic(R::Audio::MUSIC, true);
    return true;
}

void GameApplication::onBackground() {
    engine::App::getInstance().stopAnimation();
    engine::Audio::getInstance().pauseMusic();
    // Without a manager there is no reminder, but animation and music have already stopped by this
    // point.
    if (!NotificationsManager::instance) return;
    auto localization = Localization::getInstance();
    NotificationsManager::instance->scheduleLocalNotification(
        localization->getString(R::Strings::LocalNotification::MESSAGE, ""),
        localization->getString(R::Strings::LocalNotification::ACTION, ""), reminderDelayForDraw(lrand48()),
        engine::VariantMap{{"Key", engine::Variant(1)}});
}

void GameApplication::onForeground() {
    engine::App::getInstance().startAnimation();
    engine::Audio::getInstance().resumeMusic();
    if (NotificationsManager::instance) NotificationsManager::instance->cancelLocalNotifications();
    CrossPromoKit::getInstance()->makeRewards();
    // A rewarded video whose answer never came must not keep the music silent.
    SkipLevelDialog::restoreMusicAfterVideos();
}

// Gives four to seven whole days in seconds: a draw of 6 leaves 2, so 2 * 86400 + 345600 = 518400,
// which is six days. The draw must not be negative, as lrand48() guarantees, or the remainder
// would shorten the four days.
int32_t GameApplication::reminderDelayForDraw(long draw) {
    return static_cast<int32_t>((draw % 4) * 86400 + 345600);
}

// Each threshold passed adds one folder and raises the factor by one, so the factor equals the
// number of folders. A frame 1080 pixels wide over 320 points has the ratio 3.375, which passes
// 1.7 and 2.7: the factor is 3 and the folders are resources-ipad, resources-iphonehd,
// resources-iphone. `designWidth` must be above zero.
std::vector<std::string> GameApplication::resolutionFoldersForFrameWidth(float frameWidthInPixels, float designWidth,
                                                                         float& contentScaleFactor) {
    // Divided in double, like the thresholds: a ratio of exactly 1.7 (544 pixels) must stay at
    // factor 1, and 1.7f lies above 1.7.
    const double ratio = double(frameWidthInPixels) / double(designWidth);
    std::vector<std::string> folders{"resources-iphone"};
    contentScaleFactor = 1;
    const std::pair<double, const char*> steps[] = {
        {1.7, "resources-iphonehd"}, {2.7, "resources-ipad"}, {3.7, "resources-ipadhd"}};
    // The steps have to stay in rising order, because the folders are collected in the order of
    // the table and then reversed as a whole.
    for (const auto& [threshold, folder] : steps) {
        if (ratio > threshold) {
            folders.push_back(folder);
            contentScaleFactor += 1;
        }
    }
    // Puts the folder of the highest step passed first and resources-iphone, which is in the list
    // at any width, last.
    std::reverse(folders.begin(), folders.end());
    return folders;
}

void GameApplication::setupScaleFactor(float designWidth) {
    applyScaleFactorForFrameWidth(engine::Display::getInstance().getFrameSize().width, designWidth);
}

// The factor and the folders come from the same ratio and are set together; changing one alone
// would make images appear at the wrong size.
void GameApplication::applyScaleFactorForFrameWidth(float frameWidthInPixels, float designWidth) {
    float factor = 1;
    std::vector<std::string> folders = resolutionFoldersForFrameWidth(frameWidthInPixels, designWidth, factor);
    engine::App::getInstance().setContentScaleFactor(factor);
    engine::Files::getInstance()->setResourceFolders(folders);
}

// Must run before a layout with these classes is read. The dialogs are not listed because
// Dialog::readLayout() registers each dialog's class itself, but the buttons and the banner inside
// them depend on the entries here.
void GameApplication::registerCustomNodeLoaders() {
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    LayoutButton::DEFAULT_SOUND = R::Audio::BUTTON;
    engine::LoaderRegistry& loaders = engine::LoaderRegistry::getShared();
    loaders.registerClass<LayoutButton>("LayoutButton");
    loaders.registerClass<Pseudo3DNode>("Pseudo3DNode");
    loaders.registerClass<WebSprite>("WebSprite");
}
