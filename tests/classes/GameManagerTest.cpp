// Progress persistence and level loading, against a scratch writable folder and the fixture
// resources in data/resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/GameManager.h"
#include "Classes/R.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"

namespace {

// Points the shared Files and UserDefaults singletons at test folders for the length of one test.
// GameManager is a singleton too, so tests stay independent because the stored progress is
// reloaded from a new folder, not because the objects are new.
class GameManagerTest : public testing::Test {
protected:
    // The old settings have to be read before they are overwritten. The reload comes last, so that
    // UserDefaults picks up the scratch folder rather than the one in use before.
    void SetUp() override {
        engine::Files* files = engine::Files::getInstance();
        savedRoot_ = files->getResourceRoot();
        savedSearchPaths_ = files->searchFolders();
        savedResolutions_ = files->resourceFolders();
        savedWritable_ = files->writableFolder();
        files->setResourceRoot(CLASSES_TEST_DATA "/resources");
        files->setSearchFolders({""});
        files->setResourceFolders({});
        files->setWritableFolder(scratch_.path());
        restart();
    }
    // The writable folder goes back before the reload; the other way round, UserDefaults would
    // load the scratch progress again and hand it to whatever runs next in this process.
    void TearDown() override {
        engine::Files* files = engine::Files::getInstance();
        files->setResourceRoot(savedRoot_);
        files->setSearchFolders(savedSearchPaths_);
        files->setResourceFolders(savedResolutions_);
        files->setWritableFolder(savedWritable_);
        engine::UserDefaults::getInstance()->reload();
    }
    /// What a new run of the game would read back.
    static void restart() { engine::UserDefaults::getInstance()->reload(); }
    static GameManager& game() { return *GameManager::getInstance(); }

    // A member rather than a local in SetUp(), so the folder lasts through the test body and
    // TearDown().
    testing_support::ScratchDir scratch_{"ringshot-gamemanager"};

private:
    std::string savedRoot_, savedWritable_;
    std::vector<std::string> savedSearchPaths_, savedResolutions_;
};

enum class Op { SetCurrent, SetCompleted, Restart };

// One call and the progress expected right after it. Restart takes no argument, and the tables
// pass 0 for it.
struct Step {
    Op op;
    int argument;
    int current;    // getCurrentLevelNumber() afterwards
    int completed;  // getCompletedLevelsCount() afterwards
};

struct ProgressCase {
    const char* name;
    std::vector<Step> steps;
};

// Combines the fixture with WithParamInterface because GameManagerTest already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class Progress : public GameManagerTest, public testing::WithParamInterface<ProgressCase> {};

// The two checks before the loop pin the defaults of an empty folder, level 1 and nothing
// completed, and would also show progress leaking in from an earlier test.
TEST_P(Progress, FollowsTheRules) {
    EXPECT_EQ(game().getCurrentLevelNumber(), 1);
    EXPECT_EQ(game().getCompletedLevelsCount(), 0);
    const auto& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.op) {
            case Op::SetCurrent:
                game().setCurrentLevel(step.argument);
                break;
            case Op::SetCompleted:
                game().setLevelCompleted(step.argument);
                break;
            case Op::Restart:
                restart();
                break;
        }
        EXPECT_EQ(game().getCurrentLevelNumber(), step.current) << "after step " << i;
        EXPECT_EQ(game().getCompletedLevelsCount(), step.completed) << "after step " << i;
    }
}

// A level outside 1 to 100 is ignored by setCurrentLevel(), not clamped: in
// CurrentLevelLowerBound, 0 and -3 leave the current level at 5 instead of moving it to 1. The
// completed count is a high-water mark: after 10, completing level 3 leaves it at 10, while the
// current level may still go back to 3 and on to 4. The two numbers move independently, so
// completing level 6 does not change the current level.
INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    testing::Values(
        ProgressCase{"FreshInstall", {{Op::Restart, 0, 1, 0}}},
        ProgressCase{"SurvivesRestart",
                     {{Op::SetCompleted, 6, 1, 6}, {Op::SetCurrent, 7, 7, 6}, {Op::Restart, 0, 7, 6}}},
        ProgressCase{"WinningTheLastLevel",
                     {{Op::SetCurrent, 100, 100, 0},
                      {Op::SetCompleted, 100, 100, 100},
                      {Op::SetCurrent, 101, 100, 100},
                      {Op::Restart, 0, 100, 100}}},
        ProgressCase{"ReplayingAnEarlierLevel",
                     {{Op::SetCompleted, 10, 1, 10},
                      {Op::SetCurrent, 3, 3, 10},
                      {Op::SetCompleted, 3, 3, 10},
                      {Op::SetCurrent, 4, 4, 10},
                      {Op::Restart, 0, 4, 10}}},
        ProgressCase{
            "CurrentLevelUpperBound",
            {{Op::SetCurrent, 100, 100, 0}, {Op::SetCurrent, 101, 100, 0}, {Op::SetCurrent, 1000, 100, 0}}},
        ProgressCase{"CurrentLevelLowerBound",
                     {{Op::SetCurrent, 5, 5, 0}, {Op::SetCurrent, 0, 5, 0}, {Op::SetCurrent, -3, 5, 0}}},
        ProgressCase{"CompletedOnlyGrows",
                     {{Op::SetCompleted, 5, 1, 5},
                      {Op::SetCompleted, 4, 1, 5},
                      {Op::SetCompleted, 5, 1, 5},
                      {Op::SetCompleted, 6, 1, 6},
                      {Op::Restart, 0, 1, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

// `store` writes straight to UserDefaults, past the range check in setCurrentLevel(), which is how
// a value that is not a level gets in. `warning` is a part of the expected line, not the whole of
// it.
struct StoredLevelCase {
    const char* name;
    std::function<void(engine::UserDefaults&)> store;
    int current;
    const char* warning;  // nullptr: none
};

class StoredLevels : public GameManagerTest, public testing::WithParamInterface<StoredLevelCase> {};

// The restart after storing makes the value go through the file, as it would between two runs.
// Reading twice while expecting one warning shows that the first read already mends the value; a
// read that merely corrected its result would warn again.
TEST_P(StoredLevels, ReadBackAsALevelThatExists) {
    GetParam().store(*engine::UserDefaults::getInstance());
    restart();
    {
        // The inner block ends this capture before the second one is made, so the lines of the
        // first run are not counted in the second.
        testing_support::LogCapture log;
        EXPECT_EQ(game().getCurrentLevelNumber(), GetParam().current);
        EXPECT_EQ(game().getCurrentLevelNumber(), GetParam().current);
        if (GetParam().warning) {
            EXPECT_EQ(log.count("WARNING"), 1u);
            EXPECT_EQ(log.count(GetParam().warning), 1u) << (log.lines.empty() ? "" : log.lines.front());
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }
    // The mended value is what the next run reads, silently.
    restart();
    testing_support::LogCapture log;
    EXPECT_EQ(game().getCurrentLevelNumber(), GetParam().current);
    EXPECT_TRUE(log.lines.empty());
    // Comes after the log check because getLevel() warns about a level without a file, as it does
    // for 42 with these fixtures.
    EXPECT_EQ(game().getLevel(game().getCurrentLevelNumber()).number, GetParam().current);
}

void storeNumber(engine::UserDefaults& defaults, int value) {
    defaults.setIntegerForKey(GameManager::CURRENT_LEVEL_KEY, value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredLevels,
    testing::Values(
        StoredLevelCase{"one", [](auto& d) { storeNumber(d, 1); }, 1, nullptr},
        StoredLevelCase{"last", [](auto& d) { storeNumber(d, R::LEVELS_COUNT); }, R::LEVELS_COUNT, nullptr},
        StoredLevelCase{"zero", [](auto& d) { storeNumber(d, 0); }, 1,
                        "the stored current level \"0\" is not a level (1 to 100); playing level 1"},
        StoredLevelCase{"minus_three", [](auto& d) { storeNumber(d, -3); }, 1, "\"-3\" is not a level"},
        StoredLevelCase{"thousand", [](auto& d) { storeNumber(d, 1000); }, R::LEVELS_COUNT,
                        "\"1000\" is not a level (1 to 100); playing level 100"},
        StoredLevelCase{"text",
                        [](auto& d) { d.setStringForKey(GameManager::CURRENT_LEVEL_KEY, "abc"); }, 1,
                        "\"abc\" is not a level"},
        StoredLevelCase{"number_then_text",
                        [](auto& d) { d.setStringForKey(GameManager::CURRENT_LEVEL_KEY, "12abc"); }, 1,
                        "\"12abc\" is not a level"},
        StoredLevelCase{"beyond_int",
                        [](auto& d) { d.setStringForKey(GameManager::CURRENT_LEVEL_KEY, "99999999999"); },
                        R::LEVELS_COUNT, "playing level 100"},
        StoredLevelCase{"fraction", [](auto& d) { d.setDoubleForKey(GameManager::CURRENT_LEVEL_KEY, 7.5); }, 1,
                        "\"7.5\" is not a level"},
        StoredLevelCase{"number_as_text",
                        [](auto& d) { d.setStringForKey(GameManager::CURRENT_LEVEL_KEY, "42"); }, 42, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Deleting the file turns any later write into something visible: the file would come back. With 5
// levels completed and level 6 current, the repeated 5, the lower 4 and the out-of-range 101 must
// leave it absent, and 7 then brings it back.
TEST_F(GameManagerTest, IgnoredProgressWritesNothing) {
    game().setLevelCompleted(5);
    game().setCurrentLevel(6);
    const std::string file = engine::UserDefaults::getInstance()->getFilePath();
    // Without this, a wrong path would let the absence check further down pass for no reason.
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);

    game().setLevelCompleted(5);
    game().setLevelCompleted(4);
    game().setCurrentLevel(101);
    EXPECT_FALSE(std::filesystem::exists(file));

    game().setLevelCompleted(7);
    EXPECT_TRUE(std::filesystem::exists(file));
}

// The keys are spelled out instead of taken from the GameManager constants, so that changing a
// constant fails here. Progress saved under the old key would no longer be found.
TEST_F(GameManagerTest, ProgressKeysAreTheStoredOnes) {
    game().setCurrentLevel(12);
    game().setLevelCompleted(11);
    EXPECT_EQ(engine::UserDefaults::getInstance()->getIntegerForKey("PramataYou"), 12);
    EXPECT_EQ(engine::UserDefaults::getInstance()->getIntegerForKey("HuricainPsi"), 11);
}

TEST_F(GameManagerTest, FailedSaveIsReported) {
    // A regular file stands where a parent folder is needed, so nothing can be created below it
    // and the save has to fail.
    const std::string blocker = scratch_.file("not-a-folder");
    std::ofstream(blocker) << "x";
    engine::Files::getInstance()->setWritableFolder(blocker + "/data");
    restart();
    testing_support::LogCapture log;
    game().setCurrentLevel(9);
    EXPECT_TRUE(log.contains("WARNING: GameManager - could not save PramataYou = 9"));
    EXPECT_EQ(game().getCurrentLevelNumber(), 9);  // still holds for this run
}

TEST_F(GameManagerTest, LevelsCount) {
    EXPECT_EQ(game().getLevelsCount(), R::LEVELS_COUNT);
}

// The number comes from the argument: the parser itself leaves it at 0.
TEST_F(GameManagerTest, GetLevelReadsTheNumberedFile) {
    LevelDefinition level = game().getLevel(3);
    EXPECT_EQ(level.number, 3);
    EXPECT_EQ(level.hint, "SpeedChange");
    ASSERT_EQ(level.orbits.size(), 1u);
    EXPECT_EQ(level.orbits[0].segments.size(), 2u);
    EXPECT_EQ(level.bullets.size(), 2u);
}

// The number asked for is kept even when there is nothing to load; the rest are the parser's
// defaults, including a usable bullet speed.
TEST_F(GameManagerTest, GetLevelWithoutFileGivesTheEmptyLevel) {
    testing_support::LogCapture log;
    LevelDefinition level = game().getLevel(42);
    EXPECT_EQ(level.number, 42);
    EXPECT_TRUE(level.orbits.empty());
    EXPECT_TRUE(level.bullets.empty());
    EXPECT_FLOAT_EQ(level.radius, 80);
    EXPECT_FLOAT_EQ(level.bulletsSpeed->getFloatValue(), 1.0f);
    ASSERT_EQ(log.lines.size(), 1u) << "one line says why the level is empty";
    EXPECT_NE(log.lines[0].find("WARNING: GameManager - Levels/42.json: it is missing or empty"), std::string::npos)
        << log.lines[0];
}

TEST_F(GameManagerTest, UnplayableLevelFilesLoadAndSayWhyInOneLine) {
    struct Case {
        const char* name;
        const char* text;
        size_t orbits, bullets;
        const char* warning;  // "" for none
    };
    // Some problems empty the level and others are just reported. Broken JSON and exceeded limits
    // give 0 orbits and 0 bullets, while "no bullets" keeps its one orbit and "orbits without
    // segments" keeps both orbits and the bullet. Offset 26 in the second case is the length of
    // that cut-off text, so the error is found at its very end.
    const Case cases[] = {
        {"playable", R"({"orbits": [{"speed": 0.1, "segments": [{"color": 0}]}], "bullets": [0]})", 1, 1, ""},
        {"not JSON", R"({"orbits": [{"speed": 0.1,)", 0, 0,
         "Levels/7.json: it is not valid JSON (at offset 26: Missing a name for object member.), so the "
         "level has no "
         "orbits and no bullets"},
        {"not an object", "[1, 2]", 0, 0, "Levels/7.json: its top level is not a JSON object"},
        {"empty object", "{}", 0, 0,
         "Levels/7.json: it has no bullets and no segments, so it can never be won"},
        {"no bullets", R"({"orbits": [{"speed": 0.1, "segments": [{"color": 0}]}]})", 1, 0,
         "Levels/7.json: it has no bullets, so it can never be won"},
        {"beyond the limits",
         R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.5}, {"size": 0.5}, {"color": 0}]}], "bullets": [0]})",
         0, 0,
         "Levels/7.json: it is beyond the level limits: orbit 1, segment 3 has no size and the earlier ones "
         "leave 0 of "
         "the turn (it must be more than 0), so the level has no orbits and no bullets"},
        {"orbits without segments",
         R"({"orbits": [{"speed": 0.1}, {"speed": 0.2, "segments": []}], "bullets": [0]})", 2, 1,
         "Levels/7.json: it has no segments, so every bullet reaches the centre"},
    };
    // Replaces the fixture resources set up by SetUp(); TearDown() puts back the root saved before
    // either change.
    testing_support::ScratchDir resources;
    std::filesystem::create_directories(resources.file("Levels"));
    engine::Files::getInstance()->setResourceRoot(resources.path());
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before getLevel() runs. Each case overwrites the same file, which works because the
        // level is read anew on every call.
        std::ofstream(resources.file("Levels/7.json"), std::ios::trunc) << c.text;
        testing_support::LogCapture log;
        LevelDefinition level = game().getLevel(7);
        EXPECT_EQ(level.orbits.size(), c.orbits) << c.name << ": the level loads as parsed";
        EXPECT_EQ(level.bullets.size(), c.bullets) << c.name;
        if (*c.warning == '\0') {
            EXPECT_TRUE(log.lines.empty()) << c.name << ": " << (log.lines.empty() ? "" : log.lines[0]);
            continue;
        }
        // Has to stop the test on a mismatch, since the next line reads the first entry.
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_NE(log.lines[0].find(c.warning), std::string::npos) << c.name << ": " << log.lines[0];
    }
}

// An entry that cannot be read becomes opaque white instead of being left out, so the entries
// after it keep their index.
TEST_F(GameManagerTest, ColorSchemeFromThePaletteFile) {
    const std::vector<engine::Rgba8> expected{
        {0xEE, 0xCC, 0x66, 255},  // EECC66
        {255, 128, 0, 255},       // 255,128,0
        {255, 128, 0, 64},        // ff800040
        {255, 255, 255, 255},     // not a colour
        {255, 255, 255, 255},     // #123456
        {255, 255, 255, 255},     // <integer>42</integer>: text "42" has the wrong length
    };
    EXPECT_EQ(game().getColorScheme(), expected);
}

TEST_F(GameManagerTest, MissingPaletteGivesNoColours) {
    EXPECT_TRUE(GameManager::readColorScheme("no_such_palette.plist").empty());
}

}  // namespace
