#include "platform/desktop/Launcher.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/ColourShapes.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/ResourceCheck.h"
#include "Classes/SegmentMaker.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/platform/FolderLock.h"
#include "engine/platform/Input.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Renderer.h"
#include "platform/desktop/JvmHost.h"
#include "platform/desktop/LayoutDemoScene.h"
#include "platform/desktop/LevelPreview.h"
#include "platform/desktop/ShowScreens.h"

namespace ringshot {

namespace {

bool prepareFolders(const LaunchOptions& options, std::string& error) {
    engine::Files* files = engine::Files::getInstance();
    if (!options.resources.empty()) {
        std::error_code ignored;
        const std::string root = std::filesystem::absolute(options.resources, ignored).string();
        if (!std::filesystem::is_directory(root + "/Levels")) {
            error = "missing resources: " + options.resources + " has no Levels/ folder";
            return false;
        }
        files->setResourceRoot(root);
    } else if (!std::filesystem::is_directory(files->getResourceRoot() + "/Levels")) {
        error = "missing resources: " + files->getResourceRoot() + " has no Levels/ folder (use --resources DIR)";
        return false;
    }
    if (const std::string missing = ResourceCheck::firstMissingFile(); !missing.empty()) {
        error = "missing resources: " + files->getResourceRoot() + " has no " + missing;
        return false;
    }
    if (!options.dataDir.empty()) {
        if (!files->createDirectory(options.dataDir)) {
            error = "cannot create the data folder " + options.dataDir;
            return false;
        }
        std::error_code ignored;
        files->setWritableFolder(std::filesystem::absolute(options.dataDir, ignored).string());
    }
    // Held until the process ends: a second game on the same profile would tear its saves.
    static engine::FolderLock profileLock;
    return profileLock.lock(files->writableFolder(), error);
}

/// The screenshot's folder must already exist: a typo in it should not scatter new folders.
bool checkScreenshotFolder(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        error = "--screenshot: the folder " + folder.string() + " does not exist";
        return false;
    }
    if (std::filesystem::is_directory(target, ignored)) {
        error = "--screenshot: " + path + " is a folder; name a .png file in it";
        return false;
    }
    return true;
}

bool saveScreenshot(const std::string& path) {
    engine::Image frame = engine::Display::getInstance().captureFrame();
    if (frame.isEmpty()) return false;
    return frame.savePng(path);
}

/// The level the running screen shows: the game scene's, else the previewed one; 0 for none.
int levelOnScreen(const LaunchOptions& options) {
    if (GameScene* game = GameScene::getRunning()) return game->getLevelNumber();
    return options.previewLevel;
}

/// The autoplayer taps for the player in whichever game scene is running, before each frame.
void installAutoplayer() {
    static Autoplayer player;
    engine::App::getInstance().addFrameHook([] {
        GameScene* game = GameScene::getRunning();
        // Paused in the background the player cannot tap either.
        if (game && game->getState() == GameScene::PLAYING && engine::App::getInstance().isAnimating())
            player.tapIfSafe(game->getAutoplayView(), game->getPositionForBullet(0));
    });
}

}  // namespace

std::string screenshotFileName(const std::string& pattern, int level) {
    static const std::string placeholder = "{level}";
    std::string name = pattern;
    const std::string number = level > 0 ? std::to_string(level) : "none";
    for (size_t at = name.find(placeholder); at != std::string::npos; at = name.find(placeholder, at + number.size()))
        name.replace(at, placeholder.size(), number);
    return name;
}

int runLauncher(const LaunchOptions& options, std::string& error) {
    if (!checkScreenshotFolder(options.screenshot, error)) return 1;
    if (!prepareFolders(options, error)) return 1;

    engine::TouchReplay replay;
    if (!options.touches.empty() && !replay.loadFile(options.touches, error)) return 1;

    // The Java host first, as on a phone: the activity's creation step wires the services before
    // the engine launches.
    JvmHostConfig javaHost;
    javaHost.windowWidth = options.windowWidth;
    javaHost.windowHeight = options.windowHeight;

    // While the JVM boots: the display and the standard shader programs (the activity is created
    // afterwards, still before the engine launches).
    engine::Display& display = engine::Display::getInstance();
    engine::DisplayConfig config;
    config.mode = options.headless ? engine::DisplayMode::Offscreen : engine::DisplayMode::Auto;
    config.width = options.windowWidth;
    config.height = options.windowHeight;
    config.viewName = "Ringshot";
    std::string displayError;
    bool displayOpen = false;
    const bool hostStarted = JvmHost::start(javaHost, error, [&] {
        displayOpen = display.open(config, displayError);
        if (!displayOpen) return;
        engine::Renderer::getInstance().warmUp();
    });
    if (!displayOpen) {
        if (error.empty()) error = displayError;
        return 1;
    }
    if (!hostStarted) {
        display.close();
        return 1;
    }

    std::string audioError;
    const bool silent = options.headless || display.isOffscreen();
    if (!engine::Audio::getInstance().open(silent ? engine::AudioDevice::Silent : engine::AudioDevice::Default,
                                           audioError))
        engine::log("ringshot: no sound (%s)", audioError.c_str());
    // Links open in the system's browser; a headless run only logs what it would open.
    engine::UrlOpener::install(silent ? engine::UrlOpener::Mode::LogOnly : engine::UrlOpener::Mode::System);

    engine::App& app = engine::App::getInstance();
    GameScene::setShowsPhysics(options.physicsDebug);
    if (options.shapes) ColourShapes::setOnForThisRun(true);
    // parseLaunchOptions refuses a level together with a screen.
    const ShowScreen* shown = findShowScreen(options.show);
    if (options.level > 0) {
        // Straight into the level; the menu follows it as usual.
        GameManager::getInstance()->setCurrentLevel(options.level);
        GameApplication::setFirstScene([] { return GameScene::createScene(false); });
    } else if (shown) {
        GameApplication::setFirstScene(shown->create);
    }
    app.setDelegate(GameApplication::getInstance());
    if (options.layoutDemo || options.previewLevel > 0) {
        // The tools share the game's display set-up and loaders but not its first scene.
        GameApplication::setupDisplay();
        app.start(options.layoutDemo ? LayoutDemoScene::createScene()
                                            : createLevelPreviewScene(options.previewLevel));
    } else if (!app.launch()) {
        error = "the game did not launch";
        display.close();
        return 1;
    }
    app.setStatsVisible(options.stats);
    if (shown && shown->opened)
        app.post([opened = shown->opened] {
            if (engine::Scene* scene = engine::App::getInstance().getRunningScene()) opened(scene);
        });
    if (options.autoplay) installAutoplayer();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long frame = 0;
    bool screenshotTaken = false;
    std::string screenshotName;
    while (!app.isEnded()) {
        if (!display.pollEvents()) break;
        double dt = options.fixedDt;
        const auto now = Clock::now();
        if (dt <= 0) dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, 0.25);
        last = now;
        replay.advance(app.getTotalTime());
        app.stepFrame(float(dt));
        ++frame;
        if (frame == 1) {  // what a player waits for at start-up (the start-up bench reads this line)
            engine::log("ringshot: first frame drawn %.0f ms after process start",
                        JvmHost::millisecondsSinceProcessStart());
            // The rings' drawing code is generated while the first screen shows, not when the
            // player's first level opens (a level opened straight away has paid for it already).
            if (!GameScene::getRunning()) app.post([] { SegmentMaker::warmUp(); });
        }
        const bool lastFrame = options.frames > 0 && frame >= options.frames;
        if (lastFrame && !options.screenshot.empty()) {
            screenshotName = screenshotFileName(options.screenshot, levelOnScreen(options));
            screenshotTaken = saveScreenshot(screenshotName);
        }
        // Paused, nothing was drawn: swapping would show a stale back buffer; the window keeps
        // the last frame instead.
        if (app.isAnimating()) display.present();
        if (lastFrame) break;
        if (options.fixedDt <= 0 || !display.isOffscreen()) {
            // Without vsync (offscreen, some drivers) keep to the animation interval.
            const auto target = now + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(app.getAnimationInterval()));
            if (Clock::now() < target && options.fixedDt <= 0) std::this_thread::sleep_until(target);
        }
    }
    if (!options.screenshot.empty() && !screenshotTaken) {
        // Quit before the last counted frame: draw the current state once more for the picture.
        if (engine::Scene* scene = app.getRunningScene()) engine::Renderer::getInstance().renderFrame(scene, {0, 0, 0, 0});
        screenshotName = screenshotFileName(options.screenshot, levelOnScreen(options));
        screenshotTaken = saveScreenshot(screenshotName);
    }
    if (screenshotTaken) engine::log("ringshot: saved %s", screenshotName.c_str());
    app.reset();
    engine::Audio::getInstance().close();
    display.close();
    if (!options.screenshot.empty() && !screenshotTaken) {
        error = "could not save the screenshot " + screenshotName;
        return 1;
    }
    return 0;
}

}  // namespace ringshot
