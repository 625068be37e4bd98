#include "platform/desktop/Launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/ColourShapes.h"
#include "Classes/Dialog.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/MainMenuScene.h"
#include "Classes/ResourceCheck.h"
#include "UI/GuiUtils.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/platform/FolderLock.h"
#include "engine/platform/Http.h"
#include "engine/platform/Input.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Renderer.h"
#include "platform/desktop/JvmHost.h"
#include "platform/desktop/LayoutDemoScene.h"
#include "platform/desktop/LevelPreview.h"
#include "platform/desktop/LevelWatch.h"
#include "platform/desktop/SessionFiles.h"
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
        error =
            "missing resources: " + files->getResourceRoot() + " has no Levels/ folder (use --resources DIR)";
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

/// The level in play: the running game scene's, 0 on other screens.
int levelInPlay() {
    GameScene* game = GameScene::getRunning();
    return game ? game->getLevelNumber() : 0;
}

/// The level the running screen shows: the game scene's, else the previewed one; 0 for none.
int levelOnScreen(const LaunchOptions& options) {
    if (GameScene* game = GameScene::getRunning()) return game->getLevelNumber();
    return options.previewLevel;
}

/// Game seconds the autoplayer looks at the menu before it presses play: about the menu's intro,
/// so that an autoplayed session shows the menu as a player sees it.
constexpr double MENU_PAUSE = 1.0;

/// The autoplayer taps for the player in whichever game scene is running, before each frame. Off
/// the game it plays on through the menu: an offered dialog is closed, then play is pressed.
void installAutoplayer() {
    static Autoplayer player;
    static double menuSince = -1;  // game clock when the menu was first seen bare; -1 when not
    engine::App::getInstance().addFrameHook([] {
        engine::App& app = engine::App::getInstance();
        // Paused in the background the player cannot tap either.
        if (!app.isAnimating() || app.isChangingScene()) return;
        if (GameScene* game = GameScene::getRunning()) {
            menuSince = -1;
            if (game->getState() == GameScene::PLAYING)
                player.tapIfSafe(game->getAutoplayView(), game->getPositionForBullet(0));
            return;
        }
        MainMenuScene* menu = MainMenuScene::getRunning();
        if (!menu) return;
        if (Dialog* dialog = GuiUtils::findInRunningScene<Dialog>()) {
            if (!dialog->isClosing()) {
                engine::log("ringshot: autoplay closes the offered dialog at frame %u", app.getFrameCount());
                dialog->close();
            }
            menuSince = -1;
            return;
        }
        if (menuSince < 0) menuSince = app.getTotalTime();
        if (app.getTotalTime() - menuSince < MENU_PAUSE) return;
        menuSince = -1;
        engine::log("ringshot: autoplay presses play at frame %u", app.getFrameCount());
        menu->play();
    });
}

/// Everything one run holds between its steps.
struct Run {
    explicit Run(const LaunchOptions& launchOptions) : options(launchOptions) {}
    const LaunchOptions& options;
    engine::TouchReplay replay;
    StatsFile stats;
    PlayRecorder recorder;
    std::unique_ptr<LevelWatch> watch;
    long frame = 0;
    bool screenshotTaken = false;
    std::string screenshotName;
};

/// Headless and offscreen runs play into SDL's dummy device: the game's timing without a sound.
engine::AudioDevice audioDeviceFor(const LaunchOptions& options) {
    const bool silent = options.headless || engine::Display::getInstance().isOffscreen();
    return silent ? engine::AudioDevice::Silent : engine::AudioDevice::Default;
}

/// The Java host first, as on a phone: the activity's creation step wires the services before
/// the engine launches. While the JVM boots: the display, the drawing code of the first screen,
/// and (on threads of their own) the audio and libcurl.
bool openDisplayAndHost(const LaunchOptions& options, std::string& error) {
    JvmHostConfig javaHost;
    javaHost.windowWidth = options.windowWidth;
    javaHost.windowHeight = options.windowHeight;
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
        // The launch sets the display up the same way again. Done now as well, the warm-up opens
        // the atlas page at the content scale the first screen draws at (else that frame opens a
        // second page, 16 MiB, and drops the first).
        GameApplication::setupDisplay();
        engine::Audio::getInstance().startOpening(audioDeviceFor(options));
        engine::Http::preloadLibrary();
        engine::Renderer::getInstance().warmUp();
    });
    if (!displayOpen) {
        if (error.empty()) error = displayError;
        return false;
    }
    if (!hostStarted) display.close();
    return hostStarted;
}

void openAudioAndLinks(const LaunchOptions& options) {
    std::string audioError;
    // Opened already while the renderer warmed up (openDisplayAndHost); this waits for it.
    if (!engine::Audio::getInstance().open(audioDeviceFor(options), audioError))
        engine::log("ringshot: no sound (%s)", audioError.c_str());
    const bool silent = audioDeviceFor(options) == engine::AudioDevice::Silent;
    // Links open in the system's browser; a headless run only logs what it would open.
    engine::UrlOpener::install(silent ? engine::UrlOpener::Mode::LogOnly : engine::UrlOpener::Mode::System);
}

/// The level's end, with the frame it came on (a replay is compared by it), then the menu as usual.
void logLevelEnds() {
    GameScene::setLevelEndedHandler([](GameScene* game, GameScene::Outcome outcome) {
        engine::log("ringshot: level %d %s at frame %u", game->getLevelNumber(),
                    outcome == GameScene::Outcome::Victory ? "won" : "lost",
                    engine::App::getInstance().getFrameCount());
        GameScene::showMainMenu(outcome);
    });
}

bool launchGame(const LaunchOptions& options, std::string& error) {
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
        return false;
    }
    app.setStatsVisible(options.stats);
    if (shown && shown->opened)
        app.post([opened = shown->opened] {
            if (engine::Scene* scene = engine::App::getInstance().getRunningScene()) opened(scene);
        });
    logLevelEnds();
    if (options.autoplay) installAutoplayer();
    return true;
}

/// Files, folders, the display and the JVM, audio, the first scene and what the run writes.
bool setUp(Run& run, std::string& error) {
    const LaunchOptions& options = run.options;
    if (!checkScreenshotFolder(options.screenshot, error)) return false;
    if (!prepareFolders(options, error)) return false;
    if (!options.touches.empty() && !run.replay.loadFile(options.touches, error)) return false;
    if (!options.statsFile.empty() && !run.stats.open(options.statsFile, error)) return false;
    if (!options.record.empty() && !run.recorder.open(options.record, error)) return false;
    if (!openDisplayAndHost(options, error)) return false;
    openAudioAndLinks(options);
    if (!launchGame(options, error)) {
        engine::Display::getInstance().close();
        return false;
    }
    if (run.recorder.isOpen()) run.recorder.install();
    if (options.watch) {
        run.watch =
            std::make_unique<LevelWatch>(options.level, LevelWatchDef{.figuresInCorner = options.stats});
        run.watch->start();
    }
    return true;
}

void noteFirstFrame() {
    // What a player waits for at start-up (the start-up bench reads this line): the frame drawn,
    // not only sent to GL.
    engine::Renderer::getInstance().finish();
    engine::log("ringshot: first frame drawn %.0f ms after process start",
                JvmHost::millisecondsSinceProcessStart());
    // Drawing code the first screen did not need (odd-sided pictures) is generated while it shows.
    engine::App::getInstance().post([] { engine::Renderer::getInstance().warmUpLater(); });
}

void takeScreenshot(Run& run) {
    run.screenshotName = screenshotFileName(run.options.screenshot, levelOnScreen(run.options));
    run.screenshotTaken = saveScreenshot(run.screenshotName);
}

/// Frames until the window closes, the game ends or the frame count is reached.
void runFrames(Run& run) {
    using Clock = std::chrono::steady_clock;
    const LaunchOptions& options = run.options;
    engine::App& app = engine::App::getInstance();
    engine::Display& display = engine::Display::getInstance();
    auto last = Clock::now();
    while (!app.isEnded()) {
        if (!display.pollEvents()) break;
        const auto now = Clock::now();
        const double dt = options.fixedDt > 0
                              ? options.fixedDt
                              : std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, 0.25);
        last = now;
        if (run.watch) run.watch->poll();
        run.replay.advance(app.getTotalTime());
        app.stepFrame(float(dt));
        ++run.frame;
        if (run.frame == 1) noteFirstFrame();
        // Paused, nothing was drawn: swapping would show a stale back buffer; the window keeps
        // the last frame instead.
        if (app.isAnimating()) run.stats.writeFrame(run.frame, levelInPlay());
        const bool lastFrame = options.frames > 0 && run.frame >= options.frames;
        if (lastFrame && !options.screenshot.empty()) takeScreenshot(run);
        if (app.isAnimating()) display.present();
        if (lastFrame) break;
        const double pause =
            pauseAfterFrame({.fixedDt = options.fixedDt,
                             .offscreen = display.isOffscreen(),
                             .interval = app.getAnimationInterval(),
                             .frameSeconds = std::chrono::duration<double>(Clock::now() - now).count()});
        if (pause > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    }
}

/// Saves the picture when the last counted frame did not, closes what the run opened; answers the
/// exit status.
int tearDown(Run& run, std::string& error) {
    const LaunchOptions& options = run.options;
    engine::App& app = engine::App::getInstance();
    if (!options.screenshot.empty() && !run.screenshotTaken) {
        // Quit before the last counted frame: draw the current state once more for the picture.
        if (engine::Scene* scene = app.getRunningScene())
            engine::Renderer::getInstance().renderFrame(scene, {0, 0, 0, 0});
        takeScreenshot(run);
    }
    if (run.screenshotTaken) engine::log("ringshot: saved %s", run.screenshotName.c_str());
    run.watch.reset();
    GameScene::setLevelEndedHandler({});
    app.reset();
    engine::Audio::getInstance().close();
    engine::Display::getInstance().close();
    const bool statsWritten = run.stats.close();
    const bool recordWritten = run.recorder.close();
    if (!options.screenshot.empty() && !run.screenshotTaken) {
        error = "could not save the screenshot " + run.screenshotName;
        return 1;
    }
    if (!statsWritten || !recordWritten) {
        error = "could not write " + (statsWritten ? options.record : options.statsFile);
        return 1;
    }
    return 0;
}

}  // namespace

std::string screenshotFileName(const std::string& pattern, int level) {
    static const std::string placeholder = "{level}";
    std::string name = pattern;
    const std::string number = level > 0 ? std::to_string(level) : "none";
    for (size_t at = name.find(placeholder); at != std::string::npos;
         at = name.find(placeholder, at + number.size()))
        name.replace(at, placeholder.size(), number);
    return name;
}

double pauseAfterFrame(const FramePacing& pacing) {
    // A fixed-step run that nobody sees (offscreen) runs as fast as it can; a window, and any
    // real-time run, keeps to the animation interval (without vsync nothing else would).
    if (pacing.fixedDt > 0 && pacing.offscreen) return 0;
    return std::max(0.0, pacing.interval - pacing.frameSeconds);
}

int runLauncher(const LaunchOptions& options, std::string& error) {
    // Mesa's software GL (llvmpipe) compiles each vertex shader to machine code at its first draw,
    // some 25 ms of a cold start; a frame of the game has a few hundred vertices, which Mesa's
    // interpreter runs as fast. Hardware drivers ignore it, and a value already set is kept. Set
    // here, before any thread starts: setenv is not safe beside threads reading the environment.
    setenv("DRAW_USE_LLVM", "0", 0);
    Run run(options);
    if (!setUp(run, error)) return 1;
    runFrames(run);
    return tearDown(run, error);
}

}  // namespace ringshot
