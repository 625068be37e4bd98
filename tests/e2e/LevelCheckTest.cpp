// tools/levelcheck on crafted level files: each broken rule is named with its level, a playable
// level passes with its taps and game seconds, and an unwinnable one fails the autoplayed game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun run(const std::string& arguments) {
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    std::string command =
        std::string(build ? build : "build") + "/tools/levelcheck " + arguments + " 2>/dev/null";
    ProgramRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) result.output += buffer.data();
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

/// A resource folder with the game's resources but levels of our own.
class LevelCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(testing_support::resourcesDir()))
            if (entry.path().filename() != "Levels")
                fs::create_symlink(entry.path(), fs::path(resources.path()) / entry.path().filename());
        fs::create_directory(fs::path(resources.path()) / "Levels");
    }
    void writeLevel(int number, const std::string& text) {
        std::ofstream(resources.path() + "/Levels/" + std::to_string(number) + ".json") << text;
    }
    ProgramRun check(int number) {
        return run("--resources " + resources.path() + " --level " + std::to_string(number) + " --jobs 1");
    }
    testing_support::ScratchDir resources{"levelcheck"};
};

TEST_F(LevelCheckTest, EachBrokenRuleIsNamedWithItsLevel) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* rule;
    };
    const Case cases[] = {
        {"missing file", nullptr, "file"},
        {"not JSON", "{\"orbits\": [", "parses"},
        {"orbit without speed", R"({"orbits": [{"segments": [{"size": 0.5, "color": 0}]}], "bullets": [0]})",
         "speed"},
        {"speed of the wrong form",
         R"({"orbits": [{"speed": "fast", "segments": [{"size": 0.5, "color": 0}]}], "bullets": [0]})",
         "speed"},
        {"fewer durations than values",
         R"({"orbits": [{"speed": {"values": [1, 2], "durations": [1]}, "segments": [{"size": 0.5, "color": 0}]}], "bullets": [0]})",
         "speed"},
        {"sizes over a turn",
         R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.6, "color": 0}, {"size": 0.6, "color": 0}]}], "bullets": [0, 0]})",
         "segment sizes"},
        {"colour outside the palette",
         R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.5, "color": 9}]}], "bullets": [9]})",
         "colours"},
        {"bullets do not match",
         R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.3, "color": 0}, {"size": 0.3, "color": 1}]}], "bullets": [0, 0]})",
         "bullets match segments"},
        {"unknown hint",
         R"({"hint": "Teleport", "orbits": [{"speed": 0.1, "segments": [{"size": 0.5, "color": 0}]}], "bullets": [0]})",
         "hint"},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) writeLevel(number, c.text);
        ProgramRun result = check(number);
        EXPECT_EQ(result.status, 1) << result.output;
        char expected[64];
        std::snprintf(expected, sizeof expected, "level %3d: FAILED rule \"%s\"", number, c.rule);
        EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
        ++number;
    }
}

TEST_F(LevelCheckTest, APlayableLevelPassesWithItsTapsAndSeconds) {
    writeLevel(
        3,
        R"({"orbits": [{"speed": 0.12, "segments": [{"size": 0.3, "color": 0}, {"size": 0.3, "color": 2}]}],
                      "bullets": [2, 0]})");
    ProgramRun result = check(3);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("level   3: ok   2 taps"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("levelcheck: 1 levels, 0 failed"), std::string::npos) << result.output;
}

TEST_F(LevelCheckTest, ALevelTheAutoplayerCannotWinFails) {
    // The first bullet's only segment hides inside a ring closed all round in another colour.
    writeLevel(4, R"({"orbits": [
                         {"speed": 0.1, "segments": [{"size": 0.3, "color": 1}]},
                         {"speed": -0.1, "segments": [{"size": 1.0, "color": 2}]}],
                      "bullets": [1, 2]})");
    ProgramRun result = check(4);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("level   4: FAILED rule \"autoplay\": no win within"), std::string::npos)
        << result.output;
}

TEST_F(LevelCheckTest, ALongWaitForASafeShotFailsTheWaitRule) {
    // A slow ring of two narrow segments: the second bullet's colour comes round only every
    // 20 s, and most of that time a tap would hit the centre or the other colour.
    writeLevel(5, R"({"orbits": [{"speed": 0.05, "segments": [{"size": 0.15, "color": 0},
                                                             {"size": 0.15, "color": 1}]}],
                      "bullets": [0, 1]})");
    ProgramRun result = check(5);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("level   5: FAILED rule \"wait\": shot 2 makes a player wait"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("(at most 8 s allowed)"), std::string::npos) << result.output;
}

TEST_F(LevelCheckTest, TheCsvHasEachLevelsDifficultyAndLongestWait) {
    writeLevel(3, R"({"orbits": [{"speed": 0.12, "segments": [{"size": 0.3, "color": 0}, {"size": 0.3, "color": 2}]}],
                      "bullets": [2, 0]})");
    writeLevel(6, R"({"hint": "DoubleOrbit", "orbits": [{"speed": 0.12, "segments": [{"size": 0.35, "color": 0}]},
                                                        {"speed": -0.1, "segments": [{"size": 0.35, "color": 1}]}],
                      "bullets": [1, 0]})");
    const std::string csv = resources.path() + "/levels.csv";
    ProgramRun result =
        run("--resources " + resources.path() + " --level 3 --level 6 --jobs 2 --csv " + csv);
    EXPECT_EQ(result.status, 0) << result.output;
    std::ifstream in(csv);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u) << result.output;
    EXPECT_EQ(rows[0].rfind("level,passed,shots,one_in,digits,longest_wait_s,", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("3,1,2,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("6,1,2,", 0), 0u) << rows[2];
    EXPECT_NE(rows[2].find(",introduces,DoubleOrbit"), std::string::npos) << rows[2];
    // The printed line carries the same figures.
    EXPECT_NE(result.output.find("level   3: ok   2 taps"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("1 in "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("longest wait"), std::string::npos) << result.output;
    EXPECT_EQ(run("--resources " + resources.path() + " --level 3 --csv /no/such/folder/levels.csv").status, 2);
}

TEST_F(LevelCheckTest, BadArgumentsAreRefused) {
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("--resources " + resources.path() + " --level 0").status, 2);
    EXPECT_EQ(run("--resources /no/such/folder").status, 2);
}

}  // namespace
