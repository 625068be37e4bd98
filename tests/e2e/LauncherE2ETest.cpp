// The designer's and the measurer's runs of the real program: an autoplayed session through the
// menu with its per-frame CSV, a recorded play that replays to the same end on the same frame
// (a win and a loss), a level file rewritten under --watch, and the drawing code generated
// before the first frame.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using e2e::COMMON;
using e2e::ProgramRun;
using e2e::runRingshot;

using testing_support::readFile;

/// The launcher's "ringshot: level N won|lost at frame F" lines, in order.
std::vector<std::string> levelEnds(const std::string& output) {
    std::vector<std::string> ends;
    static const std::regex line("ringshot: level \\d+ (won|lost) at frame \\d+");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it)
        ends.push_back(it->str());
    return ends;
}

TEST(LauncherE2ETest, AnAutoplayedSessionPlaysOnThroughTheMenuAndWritesARowPerFrame) {
    testing_support::ScratchDir data("e2e-session");
    const std::string csv = data.file("session.csv");
    // Levels 1 to 3 take the autoplayer about 1900 frames with the menu between them.
    ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.file("profile") +
                                 " --autoplay --frames 2400 --stats-file " + csv);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream rows(readFile(csv));
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row, "frame,level,draw_calls,atlas_pages,rss_kb");
    static const std::regex shape("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)");
    long lastFrame = 0, rowCount = 0;
    int highestLevel = 0, levelChanges = 0, previousLevel = -1;
    bool menuBetween = false;
    while (std::getline(rows, row)) {
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(row, fields, shape)) << "row " << rowCount + 1 << ": " << row;
        const long frame = std::stol(fields[1]);
        const int level = std::stoi(fields[2]);
        EXPECT_GT(frame, lastFrame) << row;
        EXPECT_GT(std::stol(fields[5]), 10000) << "an RSS below 10 MB is not this process's: " << row;
        lastFrame = frame;
        ++rowCount;
        if (level == 0 && previousLevel > 0) menuBetween = true;
        if (level > 0 && level != previousLevel) {
            EXPECT_GT(level, highestLevel) << "levels in play only rise: " << row;
            highestLevel = std::max(highestLevel, level);
            ++levelChanges;
        }
        previousLevel = level;
    }
    EXPECT_EQ(rowCount, 2400) << "one row per drawn frame";
    EXPECT_GE(highestLevel, 3) << run.output;
    EXPECT_GE(levelChanges, 3);
    EXPECT_TRUE(menuBetween) << "the levels follow one another through the menu";
    EXPECT_GE(levelEnds(run.output).size(), 2u) << run.output;
}

TEST(LauncherE2ETest, ARecordedPlayReplaysToTheSameEndOnTheSameFrame) {
    struct Case {
        const char* name;
        const char* level;
        const char* frames;  // past the end
        const char* play;    // how the recorded run is played
        const char* ended;   // the end it reaches
    };
    // Level 5 loses to quick taps: the second bullet is fired before the rings turn its colour in.
    const std::string taps =
        "0.2 160 88 began\n0.25 160 88 ended\n0.9 160 88 began\n0.95 160 88 moved\n0.95 160 88 ended\n"
        "1.3 160 88 began\n1.32 160 88 ended\n1.7 160 88 began\n1.7 160 88 ended\n";
    const Case cases[] = {
        {"an autoplayed win", "3", "720", "--autoplay", "ringshot: level 3 won"},
        {"a scripted loss", "5", "300", "--touches SCRIPT", "ringshot: level 5 lost"},
    };
    for (const Case& c : cases) {
        testing_support::ScratchDir data("e2e-record");
        const std::string script = data.file("taps.txt"), recorded = data.file("recorded.txt");
        std::ofstream(script) << taps;
        std::string play = c.play;
        if (play == "--touches SCRIPT") play = "--touches " + script;
        const std::string common = std::string(COMMON) + " --level " + c.level + " --frames " + c.frames;
        ProgramRun original =
            runRingshot(common + " --data-dir " + data.file("a") + " " + play + " --record " + recorded);
        ASSERT_EQ(original.status, 0) << c.name << "\n" << original.output;
        const std::vector<std::string> originalEnds = levelEnds(original.output);
        ASSERT_FALSE(originalEnds.empty()) << c.name << "\n" << original.output;
        EXPECT_EQ(originalEnds.front().rfind(c.ended, 0), 0u) << c.name << ": " << originalEnds.front();

        ProgramRun replayed =
            runRingshot(common + " --data-dir " + data.file("b") + " --touches " + recorded);
        ASSERT_EQ(replayed.status, 0) << c.name << "\n" << replayed.output << "\n" << readFile(recorded);
        const std::vector<std::string> replayedEnds = levelEnds(replayed.output);
        ASSERT_FALSE(replayedEnds.empty()) << c.name << "\n" << replayed.output;
        EXPECT_EQ(replayedEnds.front(), originalEnds.front()) << c.name << "\n" << readFile(recorded);
    }
}

/// Waits until `path` holds `text` (the run's output reached it), at most `seconds`.
bool waitForText(const std::string& path, const std::string& text, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(LauncherE2ETest, AWatchedLevelReloadsWhenRewrittenAndKeepsTheLastGoodOneWhenBroken) {
    testing_support::ScratchDir data("e2e-watch");
    const std::string resources = data.file("res"), log = data.file("run.log");
    std::filesystem::copy(std::string(RINGSHOT_SOURCE_DIR) + "/Resources", resources,
                          std::filesystem::copy_options::recursive);
    const std::string level = resources + "/Levels/2.json";
    // Real time, so that the run lasts long enough for three rewrites (about 20 s at 60 fps).
    auto running = std::async(std::launch::async, [&] {
        return runRingshot(
            "--headless --window 320x480 --level 2 --watch --stats --frames 1200 --resources " + resources +
            " --data-dir " + data.file("profile") + " >" + log);
    });
    ASSERT_TRUE(waitForText(log, "ringshot: watch: level 2: 1 in", 15)) << readFile(log);

    // Two orbits of two colours and four bullets: a new level, reloaded at once.
    std::ofstream(level)
        << R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.3, "color": 0},)"
        << R"( {"size": 0.3, "color": 1}]}, {"speed": -0.15, "radius": 120, "segments":)"
        << R"( [{"size": 0.25, "color": 0}, {"size": 0.25, "color": 1}]}], "bullets": [0, 1, 0, 1]})";
    EXPECT_TRUE(waitForText(log, "ringshot: watch: level 2 reloaded, 4 bullets", 10)) << readFile(log);

    std::ofstream(level) << "{\"orbits\": [\n  {\"speed\": 0.1,\n";  // cut short
    EXPECT_TRUE(waitForText(log, "2.json: line 3, column 1: ", 10)) << readFile(log);

    std::ofstream(level)
        << R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.5, "color": 0}]}], "bullets": [7]})";
    EXPECT_TRUE(waitForText(log, "levelcheck rule \"colours\"", 10)) << readFile(log);

    const ProgramRun run = running.get();
    const std::string output = readFile(log);
    EXPECT_EQ(run.status, 0) << output;
    // One line for each broken version, no reload for either: the 4-bullet level stays.
    std::istringstream lines(output);
    std::string line;
    int reloads = 0, kept = 0;
    while (std::getline(lines, line)) {
        reloads += line.find("reloaded") != std::string::npos;
        kept += line.find("the last good level stays") != std::string::npos;
    }
    EXPECT_EQ(reloads, 1) << output;
    EXPECT_EQ(kept, 2) << output;
}

}  // namespace

TEST(LauncherE2ETest, TheActivityIsCreatedBeforeTheFirstFrameOfTheMenuOrALevel) {
    for (const char* arguments : {"", "--level 100"}) {
        SCOPED_TRACE(arguments);
        testing_support::ScratchDir data("e2e-first-frame");
        ProgramRun run = runRingshot(std::string(COMMON) + " --data-dir " + data.file("profile") +
                                     " --frames 2 " + arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t firstFrame = run.output.find("ringshot: first frame drawn");
        const size_t activity = run.output.find("JvmHost: JVM started and the activity created");
        ASSERT_NE(firstFrame, std::string::npos) << run.output;
        EXPECT_LT(activity, firstFrame) << run.output;
    }
}
