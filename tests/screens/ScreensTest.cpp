// The main menu and the level grid read from the shipped layouts, without a GL context: the
// menu's box, the sound switch, the grid's cells and selection, the back key, the mouse wheel,
// the reminder rebuilding a showing menu, and what follows a level.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/ColourShapes.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/LevelSelectionScene.h"
#include "Classes/MainMenuScene.h"
#include "Classes/NotificationHandler.h"
#include "Classes/R.h"
#include "Support/data/Localization.h"
#include "Support/net/AppSettings.h"
#include "UI/CollectionView.h"
#include "UI/CollectionViewLayoutItem.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutButton.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/Label.h"
#include "engine/render/TextureStore.h"
#include "tests/TestSupport.h"
#include "tests/screens/ScreensSupport.h"

using engine::Node;
using engine::RefPtr;

namespace {

// Starts real scenes on a scratch data directory and steps the frames by hand, so fades and
// deferred work advance only when a test calls `frames`. Tests store progress first, build a
// scene, then look up its nodes by name or call its methods directly.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::startScreens(data.path());
    }
    void TearDown() override {
        GameScene::setLevelEndedHandler({});
        engine::App::getInstance().reset();
    }
    // At the default step 30 frames are half a second, which is longer than the 0.3 s fade between
    // screens; tests use that number to land on the next screen.
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(dt);
    }
    /// Progress as a player who got that far would have it stored.
    static void storeProgress(int current, int completed) {
        // Writes the stored values directly, without playing a level. Call it before the scene is
        // created, so that the scene is built from these numbers.
        engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
        defaults->setIntegerForKey(GameManager::CURRENT_LEVEL_KEY, current);
        defaults->setIntegerForKey(GameManager::COMPLETED_LEVELS_KEY, completed);
    }
    /// Starts a new menu scene and answers its menu node.
    MainMenuScene* startMenu() {
        // The answer is a plain pointer to a node the running scene holds: after the next start or
        // reset it must not be used unless the test keeps a reference. It can be null, so tests
        // check it first.
        engine::App::getInstance().start(MainMenuScene::createScene());
        return MainMenuScene::getRunning();
    }
    /// Starts a new level grid and answers its scene node, laid out and filled.
    LevelSelectionScene* startGrid() {
        engine::App::getInstance().start(LevelSelectionScene::createScene());
        frames(1);
        return GuiUtils::findInRunningScene<LevelSelectionScene>();
    }
    // Null both when there is no child of that name and when the child is not a LayoutButton.
    // `root` itself must not be null.
    static LayoutButton* button(Node* root, const std::string& name) {
        return dynamic_cast<LayoutButton*>(root->getChildByName(name));
    }
    // Compares texture pointers, not pixels: asking the store for an image it already holds gives
    // the same texture again. A missing or hidden sprite counts as not showing the image.
    static bool showsImage(engine::Sprite* sprite, const char* image) {
        return sprite && sprite->isVisible() &&
               sprite->getTexture() == engine::TextureStore::getInstance().addImage(image);
    }
    static GameScene* runningGame() { return GameScene::getRunning(); }

    testing_support::ScratchDir data{"screens"};
};

// The box is as high as the window up to 530 points, and the rest lies below it. At 800 points the
// height stays 530 and the bottom edge sits at 800 - 530 = 270; at 480 nothing is left over and it
// sits at 0. Each case checks the calculation first, then the menu placed by it.
TEST_F(ScreensTest, TheMenuBoxHugsTheTopAndIsAtMost530High) {
    struct Case {
        const char* name;
        float height;
        float boxHeight;
        float y;
    };
    const Case cases[] = {
        {"480-point window", 480, 480, 0},
        {"800-point window", 800, 530, 270},
        {"exactly 530", 530, 530, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Rect box = MainMenuScene::getMenuBox(engine::Size(320, c.height));
        EXPECT_EQ(box.size.height, c.boxHeight);
        EXPECT_EQ(box.size.width, 320);
        EXPECT_EQ(box.origin.y, c.y);

        // Set before the menu is created, because the layout is placed for the window it finds
        // then.
        engine::App::getInstance().setDesignSize(engine::Size(320, c.height));
        MainMenuScene* menu = startMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getPosition().y, c.y);
        EXPECT_EQ(menu->getContentSize().height, c.boxHeight);
        EXPECT_EQ(menu->getContentSize().width, 320);
        // The background fills the whole window.
        engine::Scene* scene = engine::App::getInstance().getRunningScene();
        // The background and the menu are both children of the scene, and the background comes
        // first so that it is drawn behind. Without this check `front()` could be called on an
        // empty list.
        ASSERT_GE(scene->getChildrenCount(), 2u);
        EXPECT_EQ(scene->getChildren().front()->getContentSize().height, c.height);
        engine::App::getInstance().reset();
    }
}

// Checks how the rows share windows of several heights at a width of 320. The phone's 711 comes
// from its shape: 320 * 2400 / 1080 is about 711.
TEST_F(ScreensTest, TheMenuRowsSpreadOverTheWholeHeightOfTallWindows) {
    // From top to bottom: the logo, the play button, the skip and levels row, the round buttons.
    const char* const rows[] = {"Logo", "PlayButton", "SkipButton", "ToggleSoundButton"};
    struct Case {
        const char* name;
        float height;
    };
    const Case cases[] = {
        {"320x480 design", 480}, {"1080x2400 phone", 711}, {"800 points", 800}, {"twice 480", 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::App::getInstance().setDesignSize(engine::Size(320, c.height));
        MainMenuScene* menu = startMenu();
        ASSERT_NE(menu, nullptr);
        // Window coordinates of each row's centre, and its half height (at scale 1: the play
        // button's intro scales it up from less).
        auto centreY = [&](const char* name) {
            // A child's position is relative to the menu, whose box may start above the window's
            // bottom. With 800 points the box starts at 270, so a button 50 points above the
            // window's bottom has the position -220 in the menu.
            return menu->getPosition().y + menu->getChildByName(name)->getPosition().y;
        };
        auto halfHeight = [&](const char* name) {
            return menu->getChildByName(name)->getContentSize().height / 2;
        };
        // Asserted before anything is measured, because the two lambdas use the found child
        // without checking it.
        for (const char* row : rows) ASSERT_NE(menu->getChildByName(row), nullptr) << row;
        // The round buttons keep their distance to the window's bottom, the logo stays near the
        // top, and the play button sits around the middle: no band of the window is left empty.
        EXPECT_FLOAT_EQ(centreY("ToggleSoundButton"), 50);
        EXPECT_GE(centreY("Logo"), c.height * 0.85f);
        // The bounds grow with the window: at 480 points the button's centre must lie between 216
        // and 288, at 960 between 432 and 576.
        EXPECT_GE(centreY("PlayButton"), c.height * 0.45f);
        EXPECT_LE(centreY("PlayButton"), c.height * 0.6f);
        for (size_t i = 1; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i]);
            // The lower edge of one row must lie strictly above the upper edge of the next, so
            // rows may neither overlap nor touch. This also fixes their order from top to bottom.
            EXPECT_GT(centreY(rows[i - 1]) - halfHeight(rows[i - 1]), centreY(rows[i]) + halfHeight(rows[i]));
        }
        // Each round button moves with the first; nothing is stretched.
        for (const char* round : {"ShareButton", "LeaderboardButton"}) {
            EXPECT_FLOAT_EQ(centreY(round), centreY("ToggleSoundButton")) << round;
            EXPECT_FLOAT_EQ(menu->getChildByName(round)->getScaleY(), 1) << round;
        }
        // The levels button is not in `rows`; sharing the skip button's centre ties it to the row
        // that was checked there.
        EXPECT_FLOAT_EQ(centreY("LevelsButton"), centreY("SkipButton"));
        engine::App::getInstance().reset();
    }
}

TEST_F(ScreensTest, TheMenuBindsEveryButtonWithItsTitleAndIcon) {
    storeProgress(12, 11);
    // Installed before the menu is built, since a name that fails to bind would be reported during
    // the build.
    testing_support::LogCapture log;
    MainMenuScene* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // `front()` is evaluated only if the check fails, and then at least the line with the warning
    // is there.
    EXPECT_FALSE(log.contains("WARNING")) << log.lines.front();
    LayoutButton* play = button(menu, "PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->getTitle(), nullptr);
    EXPECT_EQ(play->getTitle()->getString(), "Level 12");
    EXPECT_EQ(button(menu, "SkipButton")->getTitle()->getString(), "Skip");
    EXPECT_EQ(button(menu, "LevelsButton")->getTitle()->getString(), "Levels");
    struct Icon {
        const char* button;
        const char* image;
    };
    // The two switches are expected in their states on fresh data: sound on, shapes off.
    const Icon icons[] = {{"RateButton", R::Images::Menu::RATE_IMG},
                          {"LeaderboardButton", R::Images::Menu::LEADERBOARD_IMG},
                          {"ShareButton", R::Images::Menu::SHARE_IMG},
                          {"ToggleSoundButton", R::Images::Menu::SOUND_ON_IMG},
                          {"ToggleShapesButton", R::Images::Menu::SHAPES_OFF_IMG}};
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.button);
        LayoutButton* round = button(menu, icon.button);
        ASSERT_NE(round, nullptr);
        EXPECT_TRUE(showsImage(round->getIcon(), icon.image));
        // Only asks whether a handler is set; none is called here.
        EXPECT_TRUE(bool(round->onClick));
    }
}

TEST_F(ScreensTest, TheSkipAndLevelsTitlesLeaveRoomInsideTheirFramesInEveryLanguage) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        // The language is chosen before the menu is built, and each pass builds a new one, so the
        // measured titles are in that language.
        Localization::getInstance()->setLanguage(language);
        MainMenuScene* menu = startMenu();
        ASSERT_NE(menu, nullptr);
        for (const char* name : {"SkipButton", "LevelsButton"}) {
            SCOPED_TRACE(name);
            LayoutButton* frame = button(menu, name);
            ASSERT_NE(frame, nullptr);
            ASSERT_NE(frame->getTitle(), nullptr);
            // At least 16 points on each side, so the frame's 4-point border and rounded corners
            // stay clear ("Пропустить" is the longest).
            EXPECT_LE(frame->getTitle()->getContentSize().width, frame->getContentSize().width - 32)
                << frame->getTitle()->getString();
        }
        engine::App::getInstance().reset();
    }
    // The language belongs to a shared object, not to the scene, so an app reset does not bring
    // English back. If an assertion ends the test early, the next SetUp selects it.
    Localization::getInstance()->setLanguage("en");
}

// The same menu is built twice, and the line must appear in the log exactly when verbose logging
// is on. A new capture for each pass keeps the lines of one from counting in the other.
TEST_F(ScreensTest, ThePlayButtonsLevelLineIsForDevelopersOnly) {
    storeProgress(4, 3);
    // The flag is global and the fixture does not touch it, so the test puts the old value back at
    // the end.
    const bool before = engine::isVerboseLog();
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "as players run it");
        engine::setVerboseLog(verbose);
        testing_support::LogCapture log;
        ASSERT_NE(startMenu(), nullptr);
        EXPECT_EQ(log.contains("MainMenuScene: the play button opens level 4"), verbose);
        engine::App::getInstance().reset();
    }
    engine::setVerboseLog(before);
}

TEST_F(ScreensTest, AfterTheLastLevelThePlayButtonSaysSoAndReplaysIt) {
    // Current and completed are both at the last level, so there is no level 101 to offer and the
    // button replays 100.
    storeProgress(100, 100);
    MainMenuScene* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(button(menu, "PlayButton")->getTitle()->getString(), "All done!\nReplay 100");
    menu->play();
    frames(30);
    ASSERT_NE(runningGame(), nullptr);
    EXPECT_EQ(runningGame()->getLevelNumber(), 100);
}

TEST_F(ScreensTest, AShareWithoutAPictureStillSharesTheText) {
    // No GL context here, so nothing can be drawn offscreen: the share goes out without it.
    storeProgress(9, 8);
    MainMenuScene* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // Starts after the menu is built, so the captured lines come from the share and not from the
    // layout.
    testing_support::LogCapture log;
    menu->share(button(menu, "ShareButton"));
    frames(2);
    EXPECT_TRUE(log.contains("WARNING: MainMenuScene: no picture for the share")) << log.lines.size();
    // The menu may go at once; nothing of it is used later.
    engine::App::getInstance().reset();
    // Steps on with the menu gone, so that a leftover use of it would have a chance to show.
    frames(2);
}

// Follows the switch through on, off and on again. At every step the setting, the icon and the two
// volumes must agree, and after a toggle the stored value as well. The steps build on each other,
// so their order matters.
TEST_F(ScreensTest, TheSoundSwitchRoundTripsIconFlagAndBothVolumes) {
    MainMenuScene* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    LayoutButton* sound = button(menu, "ToggleSoundButton");
    ASSERT_NE(sound, nullptr);
    engine::Audio& audio = engine::Audio::getInstance();
    auto settings = AppSettings::getInstance();
    struct Step {
        const char* name;
        bool enabled;
        const char* icon;
        float music, effects;
    };
    const Step steps[] = {
        {"as built", true, R::Images::Menu::SOUND_ON_IMG, MainMenuScene::MUSIC_VOLUME,
         MainMenuScene::EFFECTS_VOLUME},
        {"one toggle", false, R::Images::Menu::SOUND_OFF_IMG, 0, 0},
        {"two toggles", true, R::Images::Menu::SOUND_ON_IMG, MainMenuScene::MUSIC_VOLUME,
         MainMenuScene::EFFECTS_VOLUME},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The first step only looks at the menu as built. It is recognised by its address, which
        // works because the loop takes each step by reference; a copy would never match and the
        // switch would be toggled too early.
        if (&step != &steps[0]) menu->toggleVolume(sound);
        EXPECT_EQ(settings->isVolumeEnabled(), step.enabled);
        if (&step != &steps[0]) {
            // Stored, not only remembered.
            engine::UserDefaults::getInstance()->reload();
            // The default given is the opposite of what is expected. After the first toggle
            // `false` is expected and `true` is the default, so a value that was never stored
            // fails instead of passing by chance.
            EXPECT_EQ(engine::UserDefaults::getInstance()->getBoolForKey("KTVolumeEnabled", !step.enabled),
                      step.enabled);
        }
        EXPECT_TRUE(showsImage(sound->getIcon(), step.icon));
        EXPECT_FLOAT_EQ(audio.getMusicVolume(), step.music);
        EXPECT_FLOAT_EQ(audio.getSoundVolume(), step.effects);
    }
    // A stored "off" holds from the next menu (and the launch) on.
    menu->toggleVolume(sound);
    // Raised by hand so that the 0 checked below must come from the new menu applying the stored
    // setting, not from the toggle before.
    audio.setMusicVolume(1);
    MainMenuScene* again = startMenu();
    EXPECT_TRUE(showsImage(button(again, "ToggleSoundButton")->getIcon(), R::Images::Menu::SOUND_OFF_IMG));
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0);
}

TEST_F(ScreensTest, TheShapesSwitchStoresTheModeAndTheNextLevelCarriesIt) {
    MainMenuScene* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    LayoutButton* shapes = button(menu, "ToggleShapesButton");
    ASSERT_NE(shapes, nullptr);
    EXPECT_FALSE(ColourShapes::isOn()) << "off by default";
    // Goes through the button's handler, not a method of the menu, so the binding is tested along
    // with the switch.
    shapes->onClick();
    EXPECT_TRUE(ColourShapes::isOn());
    EXPECT_TRUE(showsImage(shapes->getIcon(), R::Images::Menu::SHAPES_ON_IMG));
    engine::UserDefaults::getInstance()->reload();
    // With `false` as the default, only a stored `true` passes. The check at the end of the test
    // uses `true` for the same reason, where `false` is expected.
    EXPECT_TRUE(engine::UserDefaults::getInstance()->getBoolForKey(AppSettings::SHAPES_ENABLED_KEY, false))
        << "stored for the next launch";
    // A new menu has to show the stored mode at once. `shapes` belongs to the menu it replaces, so
    // the button is looked up again.
    MainMenuScene* again = startMenu();
    EXPECT_TRUE(showsImage(button(again, "ToggleShapesButton")->getIcon(), R::Images::Menu::SHAPES_ON_IMG));
    button(again, "ToggleShapesButton")->onClick();
    EXPECT_FALSE(ColourShapes::isOn());
    EXPECT_FALSE(engine::UserDefaults::getInstance()->getBoolForKey(AppSettings::SHAPES_ENABLED_KEY, true));
}

// The grid lists one level more than were completed, kept between 1 and the number of levels: 7
// gives 8, and 100 gives 100 because there is no level 101. Damaged values end at the same limits,
// -5 at 1 and 4000000000 at 100.
TEST_F(ScreensTest, TheGridListsEveryCompletedLevelAndTheNextNeverMore) {
    struct Case {
        const char* name;
        long long completed;
        unsigned cells;
    };
    const Case cases[] = {
        {"fresh installation", 0, 1}, {"seven completed", 7, 8},    {"99 completed", 99, 100},
        {"all completed", 100, 100},  {"damaged: negative", -5, 1}, {"damaged: huge", 4000000000LL, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LevelSelectionScene::itemCountFor(c.completed, 100), c.cells);
    }
    // The stored value as the scene reads it.
    storeProgress(8, 7);
    LevelSelectionScene* grid = startGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->getCollectionView(), nullptr);
    EXPECT_EQ(grid->numberOfItems(grid->getCollectionView()), 8u);
    // Items count from 0 and levels from 1, so index 7 is the cell of level 8, the last one
    // listed.
    auto* cell = dynamic_cast<CollectionViewLayoutItem*>(grid->viewForItem(grid->getCollectionView(), 7));
    ASSERT_NE(cell, nullptr);
    auto* label = dynamic_cast<engine::Label*>(cell->getMember("LevelNumberLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "8");
}

// The two marks are independent: a level is completed if its number is at most the completed
// count, and current if it equals the current number. Level 5 after 30 wins, chosen again, is
// both; level 31 is then neither, though it is the next one to win.
TEST_F(ScreensTest, TheGridMarksTheCurrentLevelAndCompletedOnesAndSaysHowFarThePlayerIs) {
    struct Case {
        const char* name;
        int level;
        long long completed;
        int current;
        bool isCurrent, isCompleted;
    };
    const Case looks[] = {
        {"fresh installation: level 1", 1, 0, 1, true, false},
        {"a won level", 30, 30, 31, false, true},
        {"the next level after 30 wins", 31, 30, 31, true, false},
        {"an earlier level chosen again", 5, 30, 5, true, true},
        {"the next level while replaying an earlier one", 31, 30, 5, false, false},
    };
    for (const Case& c : looks) {
        SCOPED_TRACE(c.name);
        const LevelSelectionScene::CellLook look =
            LevelSelectionScene::cellLookFor(c.level, c.completed, c.current);
        EXPECT_EQ(look.current, c.isCurrent);
        EXPECT_EQ(look.completed, c.isCompleted);
    }
    struct Progress {
        const char* language;
        long long completed;
        const char* text;
    };
    // The count shown is held between 0 and the total, so -3 reads as 0 and the huge value as 100.
    const Progress progress[] = {{"en", 0, "Completed: 0 / 100"},
                                 {"en", 30, "Completed: 30 / 100"},
                                 {"en", 4000000000LL, "Completed: 100 / 100"},
                                 {"ru", 30, "Пройдено: 30 / 100"},
                                 {"ru", -3, "Пройдено: 0 / 100"}};
    for (const Progress& p : progress) {
        SCOPED_TRACE(p.text);
        Localization::getInstance()->setLanguage(p.language);
        EXPECT_EQ(LevelSelectionScene::progressText(p.completed, 100), p.text);
    }
    // The loop ended in Russian, and the grid below is expected to show its progress line in
    // English.
    Localization::getInstance()->setLanguage("en");

    // On screen, after 30 wins: the title's progress line, a mark on 31 only, ticks on 1 to 30,
    // and 31 scrolled into view at 320 x 480.
    storeProgress(31, 30);
    LevelSelectionScene* grid = startGrid();
    ASSERT_NE(grid, nullptr);
    auto* line = dynamic_cast<engine::Label*>(grid->getChildByName("Progress"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getString(), "Completed: 30 / 100");
    CollectionView* view = grid->getCollectionView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getItemCount(), 31u);
    // The cells on both sides of the change: levels 1 and 30 are the first and last with a tick,
    // level 31 is the only one listed without a tick and carries the mark.
    for (unsigned index : {0u, 29u, 30u}) {
        SCOPED_TRACE(index + 1);
        auto* cell = dynamic_cast<CollectionViewLayoutItem*>(grid->viewForItem(view, index));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->getMember("CurrentMark"), nullptr);
        ASSERT_NE(cell->getMember("CompletedMark"), nullptr);
        EXPECT_EQ(cell->getMember("CurrentMark")->isVisible(), index == 30);
        EXPECT_EQ(cell->getMember("CompletedMark")->isVisible(), index < 30);
    }
    // An item's position is its upper edge, so its lower edge is that minus its height. Adding the
    // content offset turns both into coordinates of the view, where the cell is fully visible
    // between 0 and the view's height.
    const float bottom = view->getItemPosition(30).y - view->getItemSize(30).height;
    EXPECT_GE(bottom + view->getContentOffset().y, 0);
    EXPECT_LE(view->getItemPosition(30).y + view->getContentOffset().y, view->getContentSize().height);
}

TEST_F(ScreensTest, ChoosingACellStartsThatLevel) {
    storeProgress(8, 7);
    LevelSelectionScene* grid = startGrid();
    ASSERT_NE(grid, nullptr);
    // The count runs on through the tests of one process, so only the difference is compared.
    const int played = GameScene::getPlayedCount();
    // Index 2 is level 3. The selection is made by calling the handler directly, without a touch.
    grid->didSelectItem(grid->getCollectionView(), 2);
    EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), 3);
    // Index 4 would be level 5. The current level must stay 3 and no second game scene may be
    // created, or the fade would end in a level other than the one chosen first.
    grid->didSelectItem(grid->getCollectionView(), 4);  // a second tap during the fade
    EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), 3);
    EXPECT_EQ(GameScene::getPlayedCount(), played + 1);
    frames(30);  // the 0.3 s fade
    ASSERT_NE(runningGame(), nullptr);
    EXPECT_EQ(runningGame()->getLevelNumber(), 3);
    EXPECT_EQ(runningGame()->getState(), GameScene::PLAYING);
}

// The back key is pressed on three screens in turn, in one running app. Only the press on the menu
// may end the app, so `isEnded` is checked after each step before it.
TEST_F(ScreensTest, TheBackKeyGoesBackFromTheGridAndALevelAndQuitsFromTheMenu) {
    engine::App& app = engine::App::getInstance();
    // The grid is the first scene here, with no menu behind it, so going back has to create one.
    app.start(LevelSelectionScene::createScene());
    frames(1);
    app.pressBack();
    frames(30);
    ASSERT_NE(MainMenuScene::getRunning(), nullptr);
    EXPECT_FALSE(app.isEnded());

    app.show(GameScene::createScene(false));
    frames(2);
    ASSERT_NE(runningGame(), nullptr);
    app.pressBack();
    // If this press were passed on to the arriving menu it would end the app, which the `isEnded`
    // check below would catch.
    app.pressBack();  // a second press during the fade changes nothing more
    frames(30);
    ASSERT_NE(MainMenuScene::getRunning(), nullptr);
    EXPECT_FALSE(app.isEnded());

    app.pressBack();
    EXPECT_TRUE(app.isEnded());
}

// The wheel reaches the grid as a named event with a position. The grid must react only if the
// pointer is over it, and must report through `handled` whether it did.
TEST_F(ScreensTest, TheMouseWheelScrollsTheGridUnderThePointer) {
    // All 100 listed, level 1 current: the grid opens at its top.
    storeProgress(1, 100);
    LevelSelectionScene* grid = startGrid();
    ASSERT_NE(grid, nullptr);
    CollectionView* view = grid->getCollectionView();
    const engine::Vec2 top = view->getContentOffset();
    // The event lives on the stack and is read right after sending, so this counts on the
    // dispatcher calling its listeners before it returns. Negative notches turn the wheel towards
    // the player.
    auto wheel = [](engine::Vec2 where, float notches) {
        engine::MouseWheel event;
        event.location = where;
        event.notches = notches;
        engine::App::getInstance().getEventDispatcher().sendNamedEvent(engine::MouseWheel::EVENT_NAME,
                                                                       &event);
        return event.handled;
    };
    // Towards the player: the grid shows what lies further down.
    EXPECT_TRUE(wheel(engine::Vec2(160, 200), -3));
    // Scrolling down raises the content offset, by one WHEEL_STEP for each notch.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, top.y + 3 * engine::ScrollView::WHEEL_STEP);
    // Away again, and past the start: it stops at the top.
    EXPECT_TRUE(wheel(engine::Vec2(160, 200), 10));
    // Ten notches back against three forward would overshoot by seven steps; the offset is held at
    // the value it had at the start.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, top.y);
    // Over the title bar, outside the grid: nothing moves.
    EXPECT_FALSE(wheel(engine::Vec2(160, 470), -3));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, top.y);
}

// Passes each outcome to `showMainMenu` without playing the level. The call itself must not move
// the progress on, so the menu offers level 4 after a victory just as after a loss.
TEST_F(ScreensTest, BothEndsOfALevelLeadBackToTheMenu) {
    for (GameScene::Outcome outcome : {GameScene::Outcome::Victory, GameScene::Outcome::GameOver}) {
        SCOPED_TRACE(outcome == GameScene::Outcome::Victory ? "victory" : "game over");
        // Stored again for each outcome, so that both start from the same progress.
        storeProgress(4, 3);
        engine::App::getInstance().start(GameScene::createScene(false));
        frames(2);
        GameScene::showMainMenu(outcome);
        // Checked before any frame is stepped: the change must already be under way when the call
        // returns, with the menu arriving during the frames that follow.
        EXPECT_TRUE(engine::App::getInstance().isChangingScene());  // through the coloured fade
        frames(30);
        MainMenuScene* menu = MainMenuScene::getRunning();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(button(menu, "PlayButton")->getTitle()->getString(), "Level 4");
        engine::App::getInstance().reset();
    }
}

// Opening the reminder moves the player one level on, from 10 completed to 11 and from level 11 to
// 12. A menu on screen would still show the old number, so it is replaced by a new one.
TEST_F(ScreensTest, OpeningTheReminderRebuildsAShowingMenu) {
    storeProgress(11, 10);
    MainMenuScene* before = startMenu();
    ASSERT_NE(before, nullptr);
    // Keeps the old menu alive after it is replaced. Otherwise the new one might be created at the
    // same address, and comparing the pointers would prove nothing.
    RefPtr<MainMenuScene> old(before);
    NotificationHandler().hanleNotification({});
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 11);
    EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), 12);
    // The new menu is looked for only after a frame, which gives the replacement time to happen.
    frames(1);
    MainMenuScene* after = MainMenuScene::getRunning();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, old.get());
    EXPECT_EQ(button(after, "PlayButton")->getTitle()->getString(), "Level 12");

    // Any other screen is left alone.
    engine::App::getInstance().show(LevelSelectionScene::createScene());
    frames(1);
    engine::Scene* grid = engine::App::getInstance().getRunningScene();
    NotificationHandler().hanleNotification({});
    frames(1);
    // The same scene object must still be running, which shows that the grid was neither rebuilt
    // nor swapped for a menu.
    EXPECT_EQ(engine::App::getInstance().getRunningScene(), grid);
}

}  // namespace
