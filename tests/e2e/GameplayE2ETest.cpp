// A level played to its end in the real program (`ringshot --headless`): won by the autoplayer
// with the progress then on disk and the menu back with the next level, and lost by a scripted
// tap into a wrong colour, each with the screenshot it leaves (kept under the build folder).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using e2e::COMMON;
using e2e::hostLog;
using e2e::keepForLooking;
using e2e::lastScreenView;
using e2e::loadShot;
using e2e::ProgramRun;
using e2e::progressIn;
using e2e::runRingshot;
using e2e::VERBOSE;

TEST(GameplayE2ETest, AnAutoplayedWinReturnsToTheMenuWithTheNextLevel) {
    testing_support::ScratchDir data("e2e-win");
    const std::string shot = data.file("won.png");
    // Level 1 takes the autoplayer about 1.8 s; 175 frames also cover "Victory", the green fade
    // and the menu's intro, and end before the autoplayer, a second on the menu, presses play.
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                 " --level 1 --autoplay --frames 175 --screenshot " + shot,
                                 VERBOSE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GameScene: level 1 won"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("lost on"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("MainMenuScene: the play button opens level 2"), std::string::npos)
        << run.output;
    auto [current, completed] = progressIn(data.path());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(current, 2);
    const std::string host = hostLog(data.path());
    EXPECT_NE(host.find("\"setScreen\",\"args\":[\"Game\"]"), std::string::npos) << host;
    EXPECT_EQ(lastScreenView(host), "Main Menu") << host;

    engine::Image image = loadShot(shot);
    ASSERT_EQ(image.getWidth(), 640);
    ASSERT_EQ(image.getHeight(), 960);
    keepForLooking(shot, "won-level-1.png");
    // The menu is up: the light background and the blue play disc (centre 264 points up, the
    // spot below the play sign).
    const uint8_t* corner = image.pixelAt(320, 10);
    EXPECT_GT(corner[0], 200);
    EXPECT_GT(corner[1], 200);
    const uint8_t* disc = image.pixelAt(320 - 90, 960 - 2 * 264);
    EXPECT_GT(int(disc[2]) - int(disc[0]), 60);
}

TEST(GameplayE2ETest, AScriptedTapIntoAWrongColourLosesWithTheGameOverSequence) {
    testing_support::ScratchDir data("e2e-lose");
    const std::string shot = data.file("lost.png");
    // Level 2 fires a colour-0 bullet first; at 0.6 s a colour-2 segment is passing the bottom.
    const std::string touches = data.file("touches.txt");
    std::ofstream(touches) << "0.6 160 100 began\n0.62 160 100 ended\n";
    // 100 frames: the hit comes at about 0.75 s, the "GameOver" timeline 0.79 s later, and its
    // red flash peaks 0.15 s into it.
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                 " --level 2 --touches " + touches + " --frames 100 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GameScene: level 2 lost on a segment"), std::string::npos) << run.output;
    auto [current, completed] = progressIn(data.path());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(current, 2);

    engine::Image image = loadShot(shot);
    ASSERT_EQ(image.getWidth(), 640);
    keepForLooking(shot, "lost-level-2.png");
    // The red flash over the playfield.
    const uint8_t* corner = image.pixelAt(10, 10);
    EXPECT_GT(int(corner[0]) - int(corner[1]), 25);
    EXPECT_GT(int(corner[0]) - int(corner[2]), 25);
}

}  // namespace
