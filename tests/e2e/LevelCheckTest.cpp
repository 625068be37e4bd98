// tools/levelcheck on crafted level files: each broken rule is named with its level, a playable
// level passes with its taps and game seconds, and an unwinnable one fails the autoplayed game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the built levelcheck tool as a process of its own and judges it by exit status, printed
// lines and CSV rows. The fixture's tests first put level files into a scratch resource folder,
// then start the tool on it; the shipped-level tests point it at the game's own folder. Command
// lines go through one shell helper, except where a test needs the tool's process id and forks it
// itself. Across the tests, status 0 means the levels passed, 1 that a level failed and 2 that the
// run was refused.
struct ProgramRun {
    // Stays -1 when the command could not be started, a value no exit code (0 to 255) can equal.
    int status = -1;
    std::string output;
};

// The command passes through the shell, so a path with a space in `arguments` would split in two.
// Stderr is dropped: `output` holds standard output alone, and a message sent to stderr cannot be
// checked through this helper. Without RINGSHOT_BUILD_DIR the tool is looked for under "build" in
// the current directory.
ProgramRun run(const std::string& arguments) {
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    std::string command =
        std::string(build ? build : "build") + "/tools/levelcheck " + arguments + " 2>/dev/null";
    ProgramRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    // fgets takes at most 511 characters at a time; a longer line arrives in pieces that the
    // appends join again.
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) result.output += buffer.data();
    // pclose waits for the command and returns a wait status, not the exit code: exit code 1 comes
    // back as 256 on Linux, hence the unpacking below.
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

/// A resource folder with the game's resources but levels of our own.
class LevelCheckTest : public ::testing::Test {
protected:
    // Links everything but Levels, which becomes a real folder here. Were it linked too,
    // writeLevel would write through the link into the game's own levels. The entry's path becomes
    // the link's target unchanged, so resourcesDir() has to be absolute: a relative target would
    // be resolved from the scratch folder.
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(testing_support::resourcesDir()))
            if (entry.path().filename() != "Levels")
                fs::create_symlink(entry.path(), fs::path(resources.path()) / entry.path().filename());
        fs::create_directory(fs::path(resources.path()) / "Levels");
    }
    // The name has no padding: level 7 goes to Levels/7.json. The temporary stream closes at the
    // end of the statement, so the text is on disk before the tool starts, and a second call for
    // the same number replaces the first text.
    void writeLevel(int number, const std::string& text) {
        std::ofstream(resources.path() + "/Levels/" + std::to_string(number) + ".json") << text;
    }
    ProgramRun check(int number) {
        return run("--resources " + resources.path() + " --level " + std::to_string(number) + " --jobs 1");
    }
    // A member, so it is built before SetUp fills it, and each test gets a fixture object of its
    // own.
    testing_support::ScratchDir resources{"levelcheck"};
};

TEST_F(LevelCheckTest, EachBrokenRuleIsNamedWithItsLevel) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* rule;
    };
    // Apart from its fault each level is meant to be sound, so that the named rule is the one
    // tested: colour 9 stands in both segment and bullet, so the two still match. Sizes 0.6 + 0.6
    // = 1.2 exceed a turn, while 0.5 + 0.5 fill it exactly and leave the third segment, which
    // gives no size, with nothing.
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
        {"nothing left of the turn",
         R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.5, "color": 0}, {"size": 0.5, "color": 0}, {"color": 0}]}], "bullets": [0, 0, 0]})",
         "limits"},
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
    // Every case has its own level number, so the file of one case can't stand in for another; the
    // missing-file case relies on 1.json never being written.
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) writeLevel(number, c.text);
        ProgramRun result = check(number);
        EXPECT_EQ(result.status, 1) << result.output;
        char expected[64];
        // %3d pads as the tool does, giving "level   1:" for level 1. The closing quote makes the
        // whole rule name match, not just its beginning.
        std::snprintf(expected, sizeof expected, "level %3d: FAILED rule \"%s\"", number, c.rule);
        EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
        ++number;
    }
}

TEST_F(LevelCheckTest, BulletsThatDoNotMatchNameEachColourOnce) {
    writeLevel(
        2, R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.3, "color": 0}, {"size": 0.3, "color": 1}]}],
                      "bullets": [0, 0]})");
    ProgramRun result = check(2);
    // The newline that ends the expected text shows that nothing follows colour 1, so neither
    // colour is listed twice.
    EXPECT_NE(result.output.find("level   2: FAILED rule \"bullets match segments\": colour 0: 1 segments, 2 "
                                 "bullets; colour 1: 1 segments, 0 bullets\n"),
              std::string::npos)
        << result.output;
}

// Shared by several tests that depend on its timing: the longest wait has to stay above the 3 s
// allowed up to level 10 and below the 8 s allowed later. At 0.12 turns a second a full turn takes
// about 8.3 s. Changing speed, sizes or bullet order can upset all of them.
constexpr const char* SLOW_RING =
    R"({"orbits": [{"speed": 0.12, "segments": [{"size": 0.3, "color": 0}, {"size": 0.3, "color": 2}]}],
        "bullets": [2, 0]})";

// Level 13 is past the first ten; the same ring under a number up to 10 would fail the wait rule.
TEST_F(LevelCheckTest, APlayableLevelPassesWithItsTapsAndSeconds) {
    writeLevel(13, SLOW_RING);
    ProgramRun result = check(13);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("level  13: ok   2 taps"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("levelcheck: 1 levels, 0 failed"), std::string::npos) << result.output;
}

TEST_F(LevelCheckTest, TheFirstTenLevelsWaitAtMostThreeSeconds) {
    // The slow ring keeps a player waiting about 6 s: fine from level 11, too long before.
    const struct {
        int level;
        const char* line;
    } cases[] = {{1, "level   1: FAILED rule \"wait\": shot 1 makes a player wait"},
                 {10, "level  10: FAILED rule \"wait\": shot 1 makes a player wait"},
                 {11, "level  11: ok   2 taps"}};
    // The same text is written for each number, so only the number can change the verdict; 10 and
    // 11 pin the limit from both sides.
    for (const auto& c : cases) {
        writeLevel(c.level, SLOW_RING);
        ProgramRun result = check(c.level);
        EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("(at most 8 s allowed)"), std::string::npos) << result.output;
        if (c.level <= 10) {
            EXPECT_NE(result.output.find("(at most 3 s allowed)"), std::string::npos) << result.output;
        }
    }
}

TEST_F(LevelCheckTest, ALevelTheAutoplayerCannotWinFails) {
    // The first bullet's only segment hides inside a ring closed all round in another colour.
    writeLevel(4, R"({"orbits": [
                         {"speed": 0.1, "segments": [{"size": 0.3, "color": 1}]},
                         {"speed": -0.1, "segments": [{"size": 1.0, "color": 2}]}],
                      "bullets": [1, 2]})");
    // One segment and one bullet each of colours 1 and 2 satisfy the matching rule, so the fault
    // shows only when the level is played.
    ProgramRun result = check(4);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("level   4: FAILED rule \"autoplay\": no win within"), std::string::npos)
        << result.output;
}

TEST_F(LevelCheckTest, ALongWaitForASafeShotFailsTheWaitRule) {
    // A slow ring of two narrow segments: the second bullet's colour comes round only every
    // 20 s, and most of that time a tap would hit the centre or the other colour.
    writeLevel(15, R"({"orbits": [{"speed": 0.05, "segments": [{"size": 0.15, "color": 0},
                                                             {"size": 0.15, "color": 1}]}],
                      "bullets": [0, 1]})");
    ProgramRun result = check(15);
    EXPECT_EQ(result.status, 1) << result.output;
    // Shots count from 1, so shot 2 is the second bullet, colour 1. Its segment of 0.15 turn
    // passes in 0.15 / 0.05 = 3 s and is then away for 17 s.
    EXPECT_NE(result.output.find("level  15: FAILED rule \"wait\": shot 2 makes a player wait"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("(at most 8 s allowed)"), std::string::npos) << result.output;
}

TEST_F(LevelCheckTest, TheCsvHasEachLevelsDifficultyAndLongestWait) {
    writeLevel(13, SLOW_RING);
    writeLevel(
        16, R"({"hint": "DoubleOrbit", "orbits": [{"speed": 0.12, "segments": [{"size": 0.35, "color": 0}]},
                                                        {"speed": -0.1, "segments": [{"size": 0.35, "color": 1}]}],
                      "bullets": [1, 0]})");
    const std::string csv = resources.path() + "/levels.csv";
    ProgramRun result =
        run("--resources " + resources.path() + " --level 13 --level 16 --jobs 2 --csv " + csv);
    EXPECT_EQ(result.status, 0) << result.output;
    std::ifstream in(csv);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    // The header and two levels. This has to be an ASSERT, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u) << result.output;
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(rows[0].rfind("level,passed,shots,one_in,digits,longest_wait_s,", 0), 0u) << rows[0];
    // Level 13, passed, 2 shots; the last comma keeps 2 from matching 20. Level 13 comes before 16
    // although two jobs share the work.
    EXPECT_EQ(rows[1].rfind("13,1,2,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("16,1,2,", 0), 0u) << rows[2];
    EXPECT_NE(rows[2].find(",introduces,DoubleOrbit"), std::string::npos) << rows[2];
    // The printed line carries the same figures.
    EXPECT_NE(result.output.find("level  13: ok   2 taps"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("1 in "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("longest wait"), std::string::npos) << result.output;
    // The level itself passes, so the status 2 comes from the CSV path that can't be opened.
    EXPECT_EQ(run("--resources " + resources.path() + " --level 13 --csv /no/such/folder/levels.csv").status,
              2);
}

// Returns the text from the first `start` up to the newline, without it, or "" when `start` is
// absent. On a last line with no newline the length comes out huge and substr cuts it at the end
// of the output.
std::string lineFor(const std::string& output, const std::string& start) {
    const size_t at = output.find(start);
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

TEST(LevelCheckShippedLevels, OneLevelMeasuresAsInTheFullRun) {
    // The full run shares the levels among workers that send their figures through a pipe; one
    // level is measured in the process itself. Both must give the same line and CSV row.
    testing_support::ScratchDir out{"levelcheck-rows"};
    const std::string resources = testing_support::resourcesDir();
    ProgramRun full = run("--resources " + resources + " --jobs 3 --csv " + out.file("all.csv"));
    ASSERT_EQ(full.status, 0) << full.output;
    std::ifstream all(out.file("all.csv"));
    std::vector<std::string> rows;
    for (std::string row; std::getline(all, row);) rows.push_back(row);
    // A header and 100 levels, so rows[n] is the row of level n.
    ASSERT_EQ(rows.size(), 101u);
    for (int n : {1, 7, 38, 77, 100}) {
        SCOPED_TRACE(n);
        ProgramRun one = run("--resources " + resources + " --level " + std::to_string(n) + " --csv " +
                             out.file("one.csv"));
        EXPECT_EQ(one.status, 0) << one.output;
        char start[16];
        std::snprintf(start, sizeof start, "level %3d:", n);
        EXPECT_EQ(lineFor(one.output, start), lineFor(full.output, start));
        // Two missing lines would compare equal above; this rules that out.
        EXPECT_NE(lineFor(one.output, start), "");
        std::ifstream single(out.file("one.csv"));
        std::string header, row;
        std::getline(single, header);
        std::getline(single, row);
        EXPECT_EQ(row, rows[size_t(n)]);
    }
}

// The order of the two --level arguments and the single job matter: the higher level has to be won
// first, in the same process.
TEST(LevelCheckShippedLevels, ALowerLevelAfterAHigherOneInOneProcessIsStillWon) {
    // Winning level 90 first stores it as completed; level 19 won afterwards must still count.
    ProgramRun result =
        run("--resources " + testing_support::resourcesDir() + " --level 90 --level 19 --jobs 1");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("level  19: ok"), std::string::npos) << result.output;
}

TEST_F(LevelCheckTest, ExplainShowsWhenTheLongestWaitIsSafe) {
    writeLevel(13, SLOW_RING);
    ProgramRun result = run("--resources " + resources.path() + " --level 13 --explain");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("level 13, shot "), std::string::npos) << result.output;
    // 16 lines of ten marks, one per second of the measured window, then the safe stretches.
    for (const char* second : {"\n  0 s  ", "\n  9 s  ", "\n 15 s  "})
        EXPECT_NE(result.output.find(second), std::string::npos) << second << result.output;
    const std::string first = lineFor(result.output, "  0 s  ");
    // Seven characters of label, then ten marks, 17 in all. The search for other marks below
    // starts at 7 and would also find nothing in a line that was too short, so the length is
    // checked first.
    EXPECT_EQ(first.size(), 7u + 10u) << first;
    EXPECT_EQ(first.find_first_not_of("#+.", 7), std::string::npos) << first;
    EXPECT_NE(result.output.find("\nsafe at "), std::string::npos) << result.output;
}

// Forks the tool itself, as popen does not give out the process id needed to find the workers.
TEST_F(LevelCheckTest, AWorkerThatDiesIsNamedWithHowItEnded) {
    // Twenty levels nobody can win, each played to the time limit: the workers are busy for a
    // second or so, and one of them is killed early on.
    std::vector<std::string> arguments{"--resources", resources.path(), "--jobs", "2"};
    for (int n = 1; n <= 20; ++n) {
        writeLevel(n, R"({"orbits": [
                             {"speed": 0.1, "segments": [{"size": 0.3, "color": 1}]},
                             {"speed": -0.1, "segments": [{"size": 1.0, "color": 2}]}],
                          "bullets": [1, 2]})");
        arguments.insert(arguments.end(), {"--level", std::to_string(n)});
    }
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    const std::string program = std::string(build ? build : "build") + "/tools/levelcheck";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // The pointers lead into `program` and `arguments`, which stay alive until execv replaces
        // the process; the list must end in a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the forked copy at once, without running the
        // rest of the tests or flushing output buffers copied from the parent.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop below would never see the end of the
    // output.
    close(fds[1]);
    // Its workers are its children: wait for the first, then kill it.
    const std::string children =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    pid_t worker = 0;
    // Tries for about 5 s, 500 times 10 ms. While the list is still empty, the read leaves
    // `worker` at 0 and the loop goes on.
    for (int attempt = 0; attempt < 500 && worker == 0; ++attempt) {
        std::ifstream(children) >> worker;
        if (worker == 0) usleep(10000);
    }
    // Has to stop the test here: kill with process id 0 would signal the test's own process group.
    ASSERT_GT(worker, 0) << "no worker appeared";
    kill(worker, SIGKILL);
    std::string output;
    char buffer[512];
    // Reads until all holders of the write end are gone, and before waitpid: waiting first could
    // hang both sides once the output filled the pipe.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // The killed worker's last levels were never reported; the other worker's were.
    EXPECT_NE(output.find(
                  ": FAILED rule \"check\": the check itself crashed on this level: its worker was killed by "
                  "signal 9 (Killed)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(": FAILED rule \"autoplay\": no win within"), std::string::npos) << output;
}

// No resource folder, a level number below 1, and a folder that does not exist: each ends with 2,
// apart from the 1 of a failed level.
TEST_F(LevelCheckTest, BadArgumentsAreRefused) {
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("--resources " + resources.path() + " --level 0").status, 2);
    EXPECT_EQ(run("--resources /no/such/folder").status, 2);
}

}  // namespace
