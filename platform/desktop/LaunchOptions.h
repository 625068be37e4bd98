#pragma once
// The launcher's command line. Each flag is one row of the table in LaunchOptions.cpp (name,
// value name, help, parser), so a new flag is one new row:
//     {"--level", "N", "make level N current and open the game scene",
//      [](LaunchOptions& o, const std::string& v, std::string& e) { return parseInt(v, 1, 100, o.level, e);
//      }},
#include <functional>
#include <string>
#include <vector>

namespace ringshot {

struct LaunchOptions {
    bool headless = false;
    int windowWidth = 640, windowHeight = 960;
    std::string dataDir;
    std::string resources;
    /// Seconds per frame; 0 for real time.
    double fixedDt = 0;
    /// Quit after this many frames; 0 to run until closed.
    long frames = 0;
    std::string screenshot;
    /// Level shown at rest; 0 when not previewing.
    int previewLevel = 0;
    std::string touches;
    bool stats = false;
    /// Open the UI kit's demo screen instead of the game.
    bool layoutDemo = false;
    /// Colour-blind shapes on for this run (the stored setting stays as it is).
    bool shapes = false;
    bool help = false;

    // Filled by flags that belong to the game scene (their rows arrive with it).
    int level = 0;
    /// A screen or dialog of the ShowScreens table to open first ("menu", "levels", "skip",
    /// ...); empty for the menu.
    std::string show;
    bool autoplay = false;
    bool physicsDebug = false;

    /// One CSV row per drawn frame (frame, level, draw calls, atlas pages, RSS); empty for none.
    std::string statsFile;
    /// Every touch and back press written as a touch script; empty for none.
    std::string record;
    /// Reload the --level file when it changes on disk.
    bool watch = false;
};

struct LaunchFlag {
    std::string name;
    /// Shown in the usage text; empty for a switch that takes no value.
    std::string valueName;
    std::string help;
    std::function<bool(LaunchOptions& options, const std::string& value, std::string& error)> apply;
};

/// The flag table.
const std::vector<LaunchFlag>& launchFlags();

/// Parses argv (without argv[0]), then validateLaunchOptions; false with a one-line error naming
/// the flag.
bool parseLaunchOptions(const std::vector<std::string>& arguments, LaunchOptions& options,
                        std::string& error);
/// Refuses flags that cannot go together (each opens its own first screen).
bool validateLaunchOptions(const LaunchOptions& options, std::string& error);
std::string launchUsage();

// Value parsers for the table's rows; each writes a one-line reason on failure.
bool parseInt(const std::string& text, long min, long max, long& out, std::string& error);
bool parseInt(const std::string& text, int min, int max, int& out, std::string& error);
bool parsePositiveSeconds(const std::string& text, double& out, std::string& error);
bool parseWindowSize(const std::string& text, int& width, int& height, std::string& error);

}  // namespace ringshot
