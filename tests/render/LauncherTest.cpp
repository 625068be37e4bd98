// The ringshot program: flags, exit status, the offscreen fallback and the preview screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Classes/GameApplication.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/platform/FolderLock.h"
#include "engine/render/Image.h"
#include "platform/desktop/LaunchOptions.h"
#include "platform/desktop/Launcher.h"
#include "tests/TestSupport.h"
#include "tests/e2e/E2ESupport.h"

namespace {

using e2e::ProgramRun;

/// Runs build/ringshot with the environment prefix and arguments; stdout and stderr together.
ProgramRun runRingshot(const std::string& environment, const std::string& arguments) {
    // The space keeps the prefix apart from the program's name; with an empty prefix it is
    // harmless padding in the command.
    return e2e::runRingshot(arguments, environment + " ");
}

TEST(LaunchOptionsTest, ParsesTheTable) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool ok;
        const char* errorPart;
    };
    // In the rows that parse, errorPart is empty and is found in any string, so those rows check
    // the result alone. The failing rows give just the part of the message that must appear.
    const Case cases[] = {
        {"nothing", {}, true, ""},
        {"all preview flags",
         {"--headless", "--window", "480x800", "--frames", "3", "--fixed-dt", "0.02", "--preview-level", "7",
          "--screenshot", "a.png", "--data-dir", "d"},
         true,
         ""},
        {"inline value", {"--window=320x480"}, true, ""},
        {"unknown flag", {"--fly"}, false, "unknown flag \"--fly\""},
        {"missing value", {"--frames"}, false, "--frames needs a value"},
        {"bad number", {"--frames", "many"}, false, "--frames: expected a whole number"},
        {"zero frames", {"--frames", "0"}, false, "--frames"},
        {"bad window", {"--window", "640"}, false, "--window: expected WIDTHxHEIGHT"},
        {"negative dt", {"--fixed-dt", "-1"}, false, "--fixed-dt"},
        {"value on a switch", {"--headless=yes"}, false, "--headless takes no value"},
        {"level past the last", {"--level", "101"}, false, "--level: expected a whole number from 1 to 100"},
        {"preview past the last", {"--preview-level", "101"}, false,
         "--preview-level: expected a whole number from 1 to 100"},
        {"level and preview", {"--level", "5", "--preview-level", "6"}, false,
         "--level and --preview-level cannot be used together"},
        {"demo and level", {"--layout-demo", "--level", "5"}, false, "--layout-demo and --level cannot be used together"},
        {"demo and preview", {"--preview-level", "5", "--layout-demo"}, false,
         "--layout-demo and --preview-level cannot be used together"},
        {"level and show", {"--show", "menu", "--level", "5"}, false, "--level and --show cannot be used together"},
        {"shapes with a level", {"--shapes", "--level", "5"}, true, ""},
        {"a designer's run", {"--level", "12", "--watch", "--stats", "--record", "p.txt", "--stats-file", "s.csv"},
         true, ""},
        {"watch without a level", {"--watch"}, false, "--watch needs --level N"},
        {"watch on a preview", {"--watch", "--preview-level", "3"}, false, "--watch needs --level N"},
        {"record without a file", {"--record"}, false, "--record needs a value"},
        {"recording over the replayed script", {"--touches", "play.txt", "--record", "play.txt"}, false,
         "--touches and --record name the same file \"play.txt\""},
        {"recording over it by another path", {"--touches", "play.txt", "--record", "x/../play.txt"}, false,
         "--touches and --record name the same file"},
        {"stats over the recording", {"--record", "p.txt", "--stats-file", "p.txt"}, false,
         "--record and --stats-file name the same file"},
        {"screenshot over the stats", {"--stats-file", "s.png", "--screenshot", "s.png"}, false,
         "--stats-file and --screenshot name the same file"},
        {"replay and record apart", {"--touches", "play.txt", "--record", "again.txt"}, true, ""},
    };
    for (const Case& c : cases) {
        // Fresh options for each row keep a flag set by one row, such as a level, from clashing
        // with the flags of the next.
        ringshot::LaunchOptions options;
        std::string error;
        EXPECT_EQ(ringshot::parseLaunchOptions(c.arguments, options, error), c.ok) << c.name << ": " << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
    ringshot::LaunchOptions options;
    std::string error;
    // The table looks at success and messages; this second pass checks that the values reach their
    // fields, with the two halves of WIDTHxHEIGHT in the right order.
    ASSERT_TRUE(ringshot::parseLaunchOptions(
        {"--window", "480x800", "--fixed-dt", "0.02", "--preview-level", "7"}, options, error));
    EXPECT_EQ(options.windowWidth, 480);
    EXPECT_EQ(options.windowHeight, 800);
    EXPECT_DOUBLE_EQ(options.fixedDt, 0.02);
    EXPECT_EQ(options.previewLevel, 7);
    EXPECT_FALSE(options.shapes);
    // The same options object is parsed into again. It has just been seen with shapes off, so
    // finding it on now shows that the flag did it.
    ASSERT_TRUE(ringshot::parseLaunchOptions({"--shapes"}, options, error));
    EXPECT_TRUE(options.shapes);
}

TEST(LaunchOptionsTest, TheReadmeTableListsEveryFlagAndNoOther) {
    // The rows of the flag table under "## Playing": "| `--flag ...` | meaning |".
    std::ifstream readme(RINGSHOT_SOURCE_DIR "/README.md");
    // Stops here if the file did not open; otherwise the lists would differ by every flag and hide
    // the real cause.
    ASSERT_TRUE(readme) << "README.md";
    std::vector<std::string> documented;
    bool inPlaying = false;
    for (std::string line; std::getline(readme, line);) {
        // Each second-level heading switches the section on or off. A "### " heading does not
        // match, because its third character is not a space, so subsections of Playing still count
        // as part of it.
        if (line.rfind("## ", 0) == 0) inPlaying = line == "## Playing";
        if (!inPlaying || line.rfind("| `--", 0) != 0) continue;
        // Position 3 is just past the bar, the space and the backtick. The name ends at the space
        // before a value or at the closing backtick: "| `--frames N` |" gives the characters from
        // 3 up to 11, "--frames".
        const size_t start = 3, end = line.find_first_of(" `", start);
        documented.push_back(line.substr(start, end - start));
    }
    std::vector<std::string> flags;
    for (const ringshot::LaunchFlag& flag : ringshot::launchFlags()) flags.push_back(flag.name);
    // Sorting lets the table and the code keep their own order. Duplicates stay in, so a flag
    // listed twice in the table fails the comparison too.
    std::sort(documented.begin(), documented.end());
    std::sort(flags.begin(), flags.end());
    EXPECT_EQ(documented, flags);
}

TEST(LaunchOptionsTest, ScreenshotNamesTakeTheLevelOnScreen) {
    // Every placeholder in the path is filled, in folder names as well as in the file name. Level
    // 0 means that no level is on screen and becomes "none"; a name without a placeholder comes
    // back unchanged.
    EXPECT_EQ(ringshot::screenshotFileName("out/level-{level}.png", 12), "out/level-12.png");
    EXPECT_EQ(ringshot::screenshotFileName("{level}/{level}.png", 3), "3/3.png");
    EXPECT_EQ(ringshot::screenshotFileName("demo-{level}.png", 0), "demo-none.png");
    EXPECT_EQ(ringshot::screenshotFileName("plain.png", 7), "plain.png");
}

TEST(LauncherTest, ResolutionFoldersFollowTheFrameWidth) {
    struct Case {
        const char* name;
        float frameWidth;
        float factor;
        std::vector<std::string> folders;
    };
    // The ratio is the frame width over the 320 points of the design. 544 / 320 is 1.7 and keeps
    // factor 1, while 545 / 320 is about 1.703 and moves to 2. The folders run from the chosen
    // factor's own down to the smallest, so art missing at one size can be found in the next.
    const Case cases[] = {
        {"480 pixels (ratio 1.5)", 480, 1, {"resources-iphone"}},
        {"ratio just under 1.7", 543, 1, {"resources-iphone"}},
        {"544 pixels: a ratio of exactly 1.7 stays at factor 1", 544, 1, {"resources-iphone"}},
        {"545 pixels", 545, 2, {"resources-iphonehd", "resources-iphone"}},
        {"640 pixels", 640, 2, {"resources-iphonehd", "resources-iphone"}},
        {"720 pixels", 720, 2, {"resources-iphonehd", "resources-iphone"}},
        {"1080 pixels (ratio 3.375)", 1080, 3, {"resources-ipad", "resources-iphonehd", "resources-iphone"}},
        {"1440 pixels",
         1440,
         4,
         {"resources-ipadhd", "resources-ipad", "resources-iphonehd", "resources-iphone"}},
    };
    for (const Case& c : cases) {
        GameApplication::applyScaleFactorForFrameWidth(c.frameWidth, 320);
        EXPECT_FLOAT_EQ(engine::App::getInstance().getContentScaleFactor(), c.factor) << c.name;
        EXPECT_EQ(engine::Files::getInstance()->resourceFolders(), c.folders) << c.name;
    }
    // Both objects are shared by the whole process. Without this, later tests would run with the
    // last row's factor of 4 and its folder list.
    engine::App::getInstance().setContentScaleFactor(1);
    engine::Files::getInstance()->setResourceFolders({});
}

TEST(LauncherTest, BadFlagsAndMissingResourcesExitWithOneLine) {
    testing_support::ScratchDir data, held;
    // As a running game would hold it.
    engine::FolderLock running;
    std::string lockError;
    // Without the lock the "profile in use" row would have nothing to run into, so the test stops
    // here if it cannot be taken.
    ASSERT_TRUE(running.lock(held.path() + "/", lockError));
    struct Case {
        const char* name;
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"unknown flag", "--fly", "ringshot: unknown flag \"--fly\""},
        {"missing resources", "--headless --resources /nonexistent/place --frames 1",
         "ringshot: missing resources"},
        {"bad touch script", "--headless --frames 1 --touches /nonexistent/touches.txt --data-dir " + data.path(),
         "cannot read the touch script"},
        {"conflicting screens", "--headless --frames 1 --level 3 --preview-level 4",
         "ringshot: --level and --preview-level cannot be used together"},
        {"screenshot into a missing folder", "--headless --frames 1 --screenshot /nonexistent/place/shot.png",
         "ringshot: --screenshot: the folder /nonexistent/place does not exist"},
        {"profile in use", "--headless --frames 1 --data-dir " + held.path(),
         "is in use by another running ringshot"},
    };
    for (const Case& c : cases) {
        ProgramRun run = runRingshot("", c.arguments);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        // The output holds stdout and stderr together, so one newline means that the message is
        // all the user sees, with no engine log around it.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.name << ": " << run.output;
    }
    // Three rows name paths below this folder, and none of those runs may have created it.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent")) << "a screenshot never creates folders";
}

TEST(LauncherTest, ATouchScriptNamedFromTheWorkingFolderIsRead) {
    testing_support::ScratchDir scratch;
    // The temporary stream closes at the end of the statement, so the script is on disk before any
    // program reads it.
    std::ofstream(scratch.file("script.txt")) << "0.1 160 240 began\n0.15 160 240 ended\n";
    std::filesystem::create_directory(scratch.file("sub"));
    std::ofstream(scratch.file("sub/deeper.txt")) << "0.1 160 240 began\n";
    // The command changes folder before it starts the program, so a relative build path would no
    // longer lead there.
    const std::string program = std::filesystem::absolute(e2e::buildDir() + "/ringshot").string();
    for (const char* name : {"./script.txt", "script.txt", "sub/../sub/deeper.txt"}) {
        // The relative script name and the relative data folder both resolve against the scratch
        // folder. Ten frames of 0.02 s cover 0.2 s of game time, enough to pass the touches at 0.1
        // and 0.15. Errors are sent to stdout because popen reads nothing else.
        const std::string command = "cd '" + scratch.path() + "' && '" + program +
                                    "' --headless --frames 10 --fixed-dt 0.02 --data-dir data --touches " + name +
                                    " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), int(buffer.size()), pipe)) output += buffer.data();
        // pclose gives the command's wait status; zero means a normal exit with status 0, and a
        // failed cd would show here as well.
        EXPECT_EQ(pclose(pipe), 0) << name << ": " << output;
        EXPECT_EQ(output.find("cannot read the touch script"), std::string::npos) << name << ": " << output;
    }
}

TEST(LauncherTest, AnEmptiedLayoutFolderExitsWithOneLineNamingTheFirstMissingLayout) {
    namespace fs = std::filesystem;
    testing_support::ScratchDir scratch;
    // The shipped resources through links, with UI/MainMenu empty.
    const fs::path shipped = testing_support::resourcesDir(), root = fs::path(scratch.path()) / "Resources";
    // UI and MainMenu have to be real folders: a link to the shipped UI would bring the full
    // MainMenu with it. They are made first so that the links below have a place to go.
    fs::create_directories(root / "UI" / "MainMenu");
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "UI") fs::create_symlink(entry.path(), root / entry.path().filename());
    // One level further down, the other UI folders are linked one by one, which leaves MainMenu as
    // the single gap.
    for (const auto& entry : fs::directory_iterator(shipped / "UI"))
        if (entry.path().filename() != "MainMenu")
            fs::create_symlink(entry.path(), root / "UI" / entry.path().filename());
    ProgramRun run = runRingshot(
        "", "--headless --frames 1 --resources " + root.string() + " --data-dir " + scratch.file("data"));
    EXPECT_EQ(run.status, 1) << run.output;
    // The message must give the resources folder as passed and the missing file relative to it, so
    // that the user can tell which copy is broken.
    EXPECT_NE(
        run.output.find("ringshot: missing resources: " + root.string() + " has no UI/MainMenu/Scene.ccbi"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

TEST(LauncherTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    testing_support::ScratchDir scratch;
    // /proc takes no new files, not even from root.
    ProgramRun run = runRingshot("", "--headless --preview-level 1 --frames 1 --window 320x480 --data-dir " +
                                         scratch.path() + " --screenshot /proc/ringshot-shot.png");
    // The frame itself can be drawn; the failed save alone has to turn the exit status to 1, or a
    // script collecting pictures would take the run as a success.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ringshot: could not save the screenshot /proc/ringshot-shot.png"), std::string::npos)
        << run.output;
}

TEST(LauncherTest, AScreenshotNamedAfterTheLevelItShows) {
    testing_support::ScratchDir scratch;
    ProgramRun run = runRingshot("", "--headless --preview-level 4 --frames 1 --window 320x480 --data-dir " +
                                         scratch.path() + " --screenshot " + scratch.file("level-{level}.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The level in the name comes from --preview-level, since no --level is given. The saved
    // message must show the filled-in name too, not the pattern.
    EXPECT_TRUE(std::filesystem::exists(scratch.file("level-4.png"))) << run.output;
    EXPECT_NE(run.output.find("ringshot: saved " + scratch.file("level-4.png")), std::string::npos) << run.output;
}

TEST(LauncherTest, WithoutADisplayFallsBackToTheOffscreenSurfaceAndSavesTheFrame) {
    testing_support::ScratchDir scratch;
    // Removing the three variables hides any display of the machine running the test and any
    // forced video driver. --headless is left out on purpose: the program has to choose the
    // offscreen surface by itself.
    ProgramRun run = runRingshot("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                 "--preview-level 1 --frames 2 --fixed-dt 0.02 --window 320x480 --data-dir " +
                                     scratch.path() + " --screenshot " + scratch.file("shot.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no display found; drawing to the offscreen surface"), std::string::npos)
        << run.output;
    engine::Image shot;
    std::string error;
    // Decoding the file proves more than its existence: it must be a complete PNG, and its size
    // must follow --window although no window was opened.
    ASSERT_TRUE(shot.initWithPngFile(scratch.file("shot.png"), error)) << error;
    EXPECT_EQ(shot.getWidth(), 320);
    EXPECT_EQ(shot.getHeight(), 480);
}

}  // namespace
