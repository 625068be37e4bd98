// Touch script files: fractional times and points read the same in every locale (the suite also
// runs under ru_RU.UTF-8, where strtod stops at the "."), and a script is the player's own file,
// named from the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Input.h"
#include "tests/TestSupport.h"

namespace {

TEST(TouchScriptTest, FractionsReadAsWritten) {
    engine::TouchReplay replay;
    std::string error;
    ASSERT_TRUE(
        replay.loadString("0.25 160.5 240.75 began\n3.5e-1 0.5 -2.5 moved  # comment\n0.5 back\n", error))
        << error;
    ASSERT_EQ(replay.getSteps().size(), 3u);
    EXPECT_EQ(replay.getSteps()[0].time, 0.25);
    EXPECT_FLOAT_EQ(replay.getSteps()[0].location.x, 160.5f);
    EXPECT_FLOAT_EQ(replay.getSteps()[0].location.y, 240.75f);
    EXPECT_EQ(replay.getSteps()[1].time, 0.35);
    EXPECT_FLOAT_EQ(replay.getSteps()[1].location.y, -2.5f);
    EXPECT_TRUE(replay.getSteps()[2].back);
    // A comma is no decimal separator here, in any locale.
    EXPECT_FALSE(replay.loadString("0,25 160 240 began\n", error));
    EXPECT_NE(error.find("bad time \"0,25\""), std::string::npos) << error;
}

TEST(TouchScriptTest, ARelativeNameIsFromTheWorkingFolder) {
    testing_support::ScratchDir scratch;
    std::ofstream(scratch.file("taps.txt")) << "0.5 10 20 began\n";
    const std::string relative = std::filesystem::relative(scratch.file("taps.txt")).string();
    ASSERT_NE(relative.front(), '/');
    engine::TouchReplay replay;
    std::string error;
    EXPECT_TRUE(replay.loadFile(relative, error)) << error;
    EXPECT_EQ(replay.getSteps().size(), 1u);
    EXPECT_FALSE(replay.loadFile(scratch.file("none.txt"), error));
    EXPECT_NE(error.find("cannot read the touch script"), std::string::npos) << error;
    EXPECT_FALSE(replay.loadFile(scratch.path(), error)) << "a folder is no script";
}

}  // namespace
