// A level played to its end in the real program (`ringshot --headless`): won by the autoplayer
// with the progress then on disk, and lost by a scripted tap into a wrong colour, each with the
// screenshot it leaves (kept under the build folder for a look).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/Image.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

std::string buildDir() {
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    return build ? build : "build";
}

ProgramRun runRingshot(const std::string& arguments) {
    std::string command = buildDir() + "/ringshot " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) run.output += buffer.data();
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

/// The progress values in the user-defaults file the program left in `dataDir`.
std::pair<int, int> progressIn(const std::string& dataDir) {
    engine::Files::getInstance()->setWritableFolder(dataDir);
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    defaults->reload();
    return {defaults->getIntegerForKey("PramataYou", 1), defaults->getIntegerForKey("HuricainPsi", 0)};
}

/// Keeps a copy of the picture next to the build for a human look.
void keepForLooking(const std::string& shot, const std::string& name) {
    std::error_code ignored;
    std::filesystem::create_directories(buildDir() + "/e2e-screenshots", ignored);
    std::filesystem::copy_file(shot, buildDir() + "/e2e-screenshots/" + name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

engine::Image loadShot(const std::string& path) {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(image.initWithPngFile(path, error)) << error;
    return image;
}

const char* COMMON = "--headless --window 640x960 --fixed-dt 0.0166666667";

TEST(GameplayE2ETest, AnAutoplayedLevelIsWonAndTheProgressIsOnDisk) {
    testing_support::ScratchDir data("e2e-win");
    const std::string shot = data.file("won.png");
    // Level 1 takes the autoplayer about 2.5 s; 330 frames also cover "Victory" and the fade
    // into level 2.
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.path() +
                                 " --level 1 --autoplay --frames 330 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GameScene: level 1 won"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("lost on"), std::string::npos) << run.output;
    auto [current, completed] = progressIn(data.path());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(current, 2);

    engine::Image image = loadShot(shot);
    ASSERT_EQ(image.getWidth(), 640);
    ASSERT_EQ(image.getHeight(), 960);
    keepForLooking(shot, "won-level-1.png");
    // Level 2 is up: the light playfield and the slate disc at the centre marker (60% up).
    const uint8_t* corner = image.pixelAt(10, 10);
    EXPECT_GT(corner[0], 200);
    EXPECT_GT(corner[1], 200);
    const uint8_t* disc = image.pixelAt(320, 960 - 576 + 40);
    EXPECT_LT(disc[0], 140);
    EXPECT_LT(disc[2], 160);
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
