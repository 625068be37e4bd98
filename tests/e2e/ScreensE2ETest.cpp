// The way through the game in the real program (`ringshot --headless`): the launch opens the main
// menu, a tap on its play button opens the current level, the back key (Escape) leaves a level for
// the menu and quits from the menu, `--show` opens a screen directly, and the launch brings up the
// banner.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using namespace e2e;

/// A touch script file in `data` with these lines.
std::string touchScript(const testing_support::ScratchDir& data, const std::string& lines) {
    const std::string path = data.file("touches.txt");
    std::ofstream(path) << lines;
    return path;
}

TEST(ScreensE2ETest, TheLaunchShowsTheMenuAndItsPlayButtonOpensTheCurrentLevel) {
    testing_support::ScratchDir data("e2e-menu-play");
    storeProgress(data.path(), 4, 3);
    // The play button's centre is 264 points up the 480-point window (the box hugs the top).
    const std::string touches = touchScript(data, "0.8 160 250 began\n0.85 160 250 ended\n");
    const std::string shot = data.file("level.png");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --touches " +
                                     touches + " --frames 120 --screenshot " + shot,
                                 VERBOSE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("MainMenuScene: the play button opens level 4"), std::string::npos)
        << run.output;
    const std::string host = hostLog(data.path());
    const size_t menu = host.find("\"setScreen\",\"args\":[\"Main Menu\"]");
    const size_t game = host.find("\"setScreen\",\"args\":[\"Game\"]");
    ASSERT_NE(menu, std::string::npos) << host;
    ASSERT_NE(game, std::string::npos) << host;
    EXPECT_LT(menu, game);
    EXPECT_NE(host.find("\"Play Level\",\"4\""), std::string::npos) << host;
    keepForLooking(shot, "menu-play-level-4.png");
}

TEST(ScreensE2ETest, TheLaunchPresentsTheBannerOnceAtTheBottomMiddle) {
    // Whichever screen opens first, the banner comes up once and stays for the run.
    for (const char* first : {"", " --level 2"}) {
        SCOPED_TRACE(*first ? first : "the menu");
        testing_support::ScratchDir data("e2e-banner");
        ProgramRun run =
            runRingshot(std::string(COMMON) + " --data-dir " + data.path() + first + " --frames 20");
        ASSERT_EQ(run.status, 0) << run.output;
        // A player's console carries no developer lines.
        EXPECT_EQ(run.output.find("the play button opens"), std::string::npos) << run.output;
        const std::string host = hostLog(data.path());
        const std::string banner = "\"method\":\"presentBannerAtPosition\",\"args\":[0.5,0.0,0.0]";
        const size_t at = host.find(banner);
        ASSERT_NE(at, std::string::npos) << host;
        EXPECT_EQ(host.find("presentBannerAtPosition", at + banner.size()), std::string::npos) << host;
        EXPECT_EQ(host.find("\"removeBanner\""), std::string::npos) << host;
    }
}

TEST(ScreensE2ETest, ALostLevelReturnsToTheMenuOnTheSameLevel) {
    testing_support::ScratchDir data("e2e-lost-menu");
    // As in the game-over check: level 2's first bullet meets a wrong colour at about 0.75 s; the
    // "GameOver" timeline and the red fade are over well before 3 s.
    const std::string touches = touchScript(data, "0.6 160 100 began\n0.62 160 100 ended\n");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                     " --level 2 --touches " + touches + " --frames 200",
                                 VERBOSE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GameScene: level 2 lost"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("MainMenuScene: the play button opens level 2"), std::string::npos)
        << run.output;
    EXPECT_EQ(lastScreenView(hostLog(data.path())), "Main Menu");
}

TEST(ScreensE2ETest, TheRoundButtonsReachTheirServices) {
    testing_support::ScratchDir data("e2e-menu-buttons");
    storeProgress(data.path(), 6, 5);
    // The round buttons sit 50 points up, 62 apart around the middle: sound, shapes, share, rate,
    // leaderboard.
    const std::string touches = touchScript(data,
                                            "0.8 160 50 began\n0.85 160 50 ended\n"
                                            "1.2 222 50 began\n1.25 222 50 ended\n"
                                            "1.6 284 50 began\n1.65 284 50 ended\n"
                                            "2.0 36 50 began\n2.05 36 50 ended\n"
                                            "2.2 98 50 began\n2.25 98 50 ended\n");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --touches " +
                                 touches + " --frames 150");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string host = hostLog(data.path());
    struct Call {
        const char* what;
        const char* text;
    };
    const Call calls[] = {
        {"share reported", "\"sendEvent\",\"args\":[\"Menu\",\"Pressed Share\",\"\"]"},
        {"share with the current level and the picture",
         "\"doShare\",\"args\":[\"I just reached level 6 in Ringshot! Can you beat that?\""},
        {"rate reported", "\"sendEvent\",\"args\":[\"Rate\",\"From Menu\",\"\"]"},
        {"leaderboard shown", "\"method\":\"showLeaderBoard\""},
    };
    for (const Call& call : calls)
        EXPECT_NE(host.find(call.text), std::string::npos) << call.what << "\n" << host;
    EXPECT_NE(host.find(data.file("screenshot.png")), std::string::npos) << host;
    EXPECT_NE(run.output.find("URL opener: would open"), std::string::npos) << run.output;
    engine::Image picture = loadShot(data.file("screenshot.png"));
    EXPECT_EQ(picture.getWidth(), 640);
    // The sound button switched the stored setting off.
    EXPECT_FALSE(defaultsIn(data.path())->getBoolForKey("KTVolumeEnabled", true));
    // And the shapes switch turned colour-blind shapes on.
    EXPECT_TRUE(defaultsIn(data.path())->getBoolForKey("ShapesEnabled", false));
}

TEST(ScreensE2ETest, TheBackKeyLeavesALevelForTheMenuAndQuitsFromTheMenu) {
    testing_support::ScratchDir data("e2e-back");
    // Back at 1 s in level 3; back again on the menu at 2 s quits long before 600 frames.
    const std::string touches = touchScript(data, "1.0 back\n2.0 back\n");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                     " --level 3 --touches " + touches + " --frames 600",
                                 VERBOSE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GameScene: level 3 left with the back key"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("MainMenuScene: the play button opens level 3"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("MainMenuScene: the back key quits"), std::string::npos) << run.output;
    EXPECT_EQ(lastScreenView(hostLog(data.path())), "Main Menu");
    auto [current, completed] = progressIn(data.path());
    EXPECT_EQ(current, 3);
    EXPECT_EQ(completed, 0);
}

TEST(ScreensE2ETest, ShowOpensTheNamedScreenAndRefusesUnknownNames) {
    testing_support::ScratchDir data("e2e-show");
    storeProgress(data.path(), 8, 7);
    const std::string shot = data.file("levels.png");
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                 " --show levels --frames 30 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(lastScreenView(hostLog(data.path())), "Levels");
    keepForLooking(shot, "show-levels.png");
    engine::Image image = loadShot(shot);
    ASSERT_EQ(image.getWidth(), 640);

    ProgramRun unknown = runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show nowhere");
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.output.find("unknown screen \"nowhere\" (menu, levels"), std::string::npos)
        << unknown.output;
    ProgramRun both =
        runRingshot(std::string(COMMON) + " --data-dir " + data.path() + " --show menu --level 2");
    EXPECT_NE(both.status, 0);
    EXPECT_NE(both.output.find("--level and --show"), std::string::npos) << both.output;
}

}  // namespace
