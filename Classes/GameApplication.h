#pragma once
// The application object: the engine's launch, background and foreground callbacks.
//
// The activity's creation step (Java_com_veltrix_libs_MultiplexerActivity_onCreate) must have
// wired the services before launch: the launch presents the banner through the provider it
// installed.
//
//     engine::App::getInstance().setDelegate(GameApplication::getInstance());
//     engine::App::getInstance().launch();
#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"

class GameApplication : public engine::AppDelegate {
public:
    static constexpr float DESIGN_WIDTH = 320;
    static constexpr float DESIGN_HEIGHT = 480;

    /// The single application object; created on first use and never destroyed.
    static GameApplication* getInstance();
    /// Hands the services what they need of the game (its shipped settings file, its stored keys);
    /// the activity's start-up wiring calls it first, and calling it again changes nothing.
    static void configureServices();

    /// Launch step 7 runs this scene instead of the main menu (the launcher's `--level` and
    /// `--show`); an empty function restores the menu.
    using FirstScene = std::function<engine::Scene*()>;
    static void setFirstScene(FirstScene factory);

    bool onLaunch() override;
    void onBackground() override;
    void onForeground() override;

    /// Launch steps 1 to 6: languages, statistics off, frame interval, design resolution, scale
    /// factor and loaders. The level preview and the layout demo run these too.
    static void setupDisplay();
    /// Picks the resolution folders and the content scale factor from the frame width.
    static void setupScaleFactor(float designWidth);
    static void applyScaleFactorForFrameWidth(float frameWidthInPixels, float designWidth);
    /// The folders and factor for a frame `frameWidthInPixels` wide, most detailed folder first.
    static std::vector<std::string> resolutionFoldersForFrameWidth(float frameWidthInPixels, float designWidth,
                                                                   float& contentScaleFactor);
    static void registerCustomNodeLoaders();
    /// The reminder's delay for a draw of the 48-bit generator: 4 to 7 whole days.
    static int32_t reminderDelayForDraw(long draw);

private:
    GameApplication() = default;
    static FirstScene firstScene;
};
