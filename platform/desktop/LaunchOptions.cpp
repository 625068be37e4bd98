/*
 * Turns the command line into a LaunchOptions, driven by one table: each row of launchFlags holds
 * a flag's name, value label, help text and the function that stores its value. parseLaunchOptions
 * looks each argument up in the table and calls that function, the small parsers check numbers and
 * sizes, and validateLaunchOptions then judges the finished set for flags that clash. launchUsage
 * prints the same table, so a new row is both parsed and listed in the help. Failures return false
 * with a reason, and options then keeps whatever the earlier flags stored.
 */
#include "platform/desktop/LaunchOptions.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "Classes/R.h"
#include "engine/base/NumberText.h"
#include "platform/desktop/ShowScreens.h"

namespace ringshot {

namespace {

/// Two names of one file: the same path once "." and ".." and links are resolved, or one file
/// reached by two paths (a hard link).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // equivalent compares the files themselves and so sees hard links, but it needs them to exist.
    // An output file may not exist yet, so the paths are compared next: weakly_canonical resolves
    // the part that exists and tidies the rest, making "./a.csv" and "a.csv" equal.
    if (std::filesystem::equivalent(a, b, error)) return true;
    const auto first = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    const auto second = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && first == second;
}

}  // namespace

bool parseInt(const std::string& text, long min, long max, long& out, std::string& error) {
    char* end = nullptr;
    // strtol reports overflow through errno and does not reset it on success, so it is cleared
    // first.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "12a" leaves end at 'a' and is refused.
    // Empty text would leave end at the terminator with value 0, hence its own test. out is
    // written only on success.
    if (text.empty() || errno != 0 || !end || *end != '\0' || value < min || value > max) {
        error = "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got \"" +
                text + "\"";
        return false;
    }
    out = value;
    return true;
}

bool parseInt(const std::string& text, int min, int max, int& out, std::string& error) {
    long value = 0;
    // The long& argument picks the other overload, so this does not call itself. The value then
    // lies between two ints and the cast below loses nothing.
    if (!parseInt(text, long(min), long(max), value, error)) return false;
    out = int(value);
    return true;
}

bool parsePositiveSeconds(const std::string& text, double& out, std::string& error) {
    double value = 0;
    // The range is open at 0 and closed at 10: "0" is refused, "10" is accepted and "10.5" is
    // refused.
    if (!engine::parseNumber(text, value) || value <= 0 || value > 10) {
        error = "expected seconds above 0 (at most 10), got \"" + text + "\"";
        return false;
    }
    out = value;
    return true;
}

bool parseWindowSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        error = "expected WIDTHxHEIGHT in pixels, got \"" + text + "\"";
        return false;
    }
    std::string ignored;
    // "640x960" splits at index 3 into "640" and "960"; in "640x960x2" the second part is "960x2",
    // which parseInt refuses. width is already stored when height fails, so use the pair only on
    // true.
    if (!parseInt(text.substr(0, x), 16, 8192, width, ignored) || !parseInt(text.substr(x + 1), 16, 8192, height, ignored)) {
        error = "expected WIDTHxHEIGHT with sides from 16 to 8192 pixels, got \"" + text + "\"";
        return false;
    }
    return true;
}

const std::vector<LaunchFlag>& launchFlags() {
    using Options = LaunchOptions;
    using Error = std::string;
    // Built on the first call and kept for the run, so the pointer parseLaunchOptions takes into
    // it stays valid. An empty value label means the flag takes no value. The functions answer
    // true on success: assigning true yields true by itself, and the string rows use the comma
    // operator to answer true after storing.
    static const std::vector<LaunchFlag> flags = {
        {"--headless", "", "offscreen surface, no window, no sound device",
         [](Options& o, const std::string&, Error&) { return o.headless = true; }},
        {"--window", "WxH", "window or surface size in pixels (default 640x960)",
         [](Options& o, const std::string& v, Error& e) { return parseWindowSize(v, o.windowWidth, o.windowHeight, e); }},
        {"--data-dir", "DIR", "the writable folder (default $RINGSHOT_DATA_DIR, else $XDG_DATA_HOME/ringshot, else ~/.local/share/ringshot)",
         [](Options& o, const std::string& v, Error&) { return o.dataDir = v, true; }},
        {"--resources", "DIR", "the resource root (default: the source tree's Resources/)",
         [](Options& o, const std::string& v, Error&) { return o.resources = v, true; }},
        {"--fixed-dt", "S", "advance every frame by exactly S seconds (default: real time)",
         [](Options& o, const std::string& v, Error& e) { return parsePositiveSeconds(v, o.fixedDt, e); }},
        {"--frames", "N", "quit after N frames",
         [](Options& o, const std::string& v, Error& e) { return parseInt(v, 1L, 100000000L, o.frames, e); }},
        {"--screenshot", "FILE",
         "save the last frame as PNG before quitting (into an existing folder; {level} in FILE becomes the "
         "number of the level on screen)",
         [](Options& o, const std::string& v, Error&) { return o.screenshot = v, true; }},
        {"--preview-level", "N", "draw level N at rest instead of playing it",
         [](Options& o, const std::string& v, Error& e) { return parseInt(v, 1, R::LEVELS_COUNT, o.previewLevel, e); }},
        {"--touches", "FILE", "replay touches, one `time x y began|moved|ended` line each (seconds; design points of "
         "320x480, y up from the bottom); `time back` presses the back key",
         [](Options& o, const std::string& v, Error&) { return o.touches = v, true; }},
        {"--level", "N", "make level N current and open the game scene",
         [](Options& o, const std::string& v, Error& e) { return parseInt(v, 1, R::LEVELS_COUNT, o.level, e); }},
        {"--show", "NAME", "open one screen or dialog directly: " + showScreenNames(),
         [](Options& o, const std::string& v, Error& e) {
             if (!findShowScreen(v)) return e = "unknown screen \"" + v + "\" (" + showScreenNames() + ")", false;
             return o.show = v, true;
         }},
        {"--autoplay", "", "the autoplayer taps for the player and plays on through the menu (closes an offered "
         "dialog, presses play after a second), level after level",
         [](Options& o, const std::string&, Error&) { return o.autoplay = true; }},
        {"--physics-debug", "", "draw the physics shapes over the playfield",
         [](Options& o, const std::string&, Error&) { return o.physicsDebug = true; }},
        {"--stats", "", "show draw calls and frame rate in the corner (with --watch, the level's figures above them)",
         [](Options& o, const std::string&, Error&) { return o.stats = true; }},
        {"--stats-file", "FILE",
         "write one CSV row per drawn frame: frame,level,draw_calls,atlas_pages,rss_kb (level 0 off the game)",
         [](Options& o, const std::string& v, Error&) { return o.statsFile = v, true; }},
        {"--record", "FILE",
         "write every touch and back press as a --touches script (seconds from the start); with --fixed-dt it "
         "replays the play exactly",
         [](Options& o, const std::string& v, Error&) { return o.record = v, true; }},
        {"--watch", "", "with --level N: reload the level when Levels/N.json changes and print its figures",
         [](Options& o, const std::string&, Error&) { return o.watch = true; }},
        {"--layout-demo", "", "open the UI kit demo (layout buttons, progress HUD, 100-cell grid)",
         [](Options& o, const std::string&, Error&) { return o.layoutDemo = true; }},
        {"--shapes", "", "colour-blind shapes on for this run (each colour also carries a symbol)",
         [](Options& o, const std::string&, Error&) { return o.shapes = true; }},
        {"--help", "", "this text", [](Options& o, const std::string&, Error&) { return o.help = true; }},
    };
    return flags;
}

bool parseLaunchOptions(const std::vector<std::string>& arguments, LaunchOptions& options, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--record=a=b.txt" gives the name "--record" and the value
        // "a=b.txt".
        if (auto equals = name.find('='); equals != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        const LaunchFlag* flag = nullptr;
        for (const LaunchFlag& candidate : launchFlags())
            if (candidate.name == name) flag = &candidate;
        if (!flag) {
            error = "unknown flag \"" + arguments[i] + "\" (see --help)";
            return false;
        }
        // A value not given inline is the next argument, taken as it stands even if it starts with
        // dashes; "--data-dir=" counts as an inline empty value.
        if (!flag->valueName.empty() && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value (" + flag->valueName + ")";
                return false;
            }
            value = arguments[++i];
        } else if (flag->valueName.empty() && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        std::string reason;
        if (!flag->apply(options, value, reason)) {
            error = name + ": " + reason;
            return false;
        }
    }
    // Clashes are judged after all flags are stored, so their order on the command line does not
    // matter here.
    return validateLaunchOptions(options, error);
}

bool validateLaunchOptions(const LaunchOptions& options, std::string& error) {
    // Each of these opens a different first screen; which one wins would be a guess.
    struct FirstScreen {
        bool chosen;
        const char* flag;
    };
    // A level of 0 or an empty name means the flag was not given; the parsers accept levels from 1
    // up. The order here decides which flag is named first: "--show X --level 3" reports --level
    // and --show.
    const FirstScreen firstScreens[] = {
        {options.layoutDemo, "--layout-demo"},
        {options.level > 0, "--level"},
        {options.previewLevel > 0, "--preview-level"},
        {!options.show.empty(), "--show"},
    };
    const char* first = nullptr;
    for (const FirstScreen& screen : firstScreens) {
        if (!screen.chosen) continue;
        if (first) {
            error = std::string(first) + " and " + screen.flag +
                    " cannot be used together (each opens its own screen)";
            return false;
        }
        first = screen.flag;
    }
    if (options.watch && options.level <= 0) {
        error = "--watch needs --level N (the level whose file it watches)";
        return false;
    }
    // A file the run writes is opened (and emptied) at start: naming the touch script or another
    // written file there would lose it.
    struct NamedFile {
        const char* flag;
        const std::string& path;
    };
    // The order matters: the entry at index 0 is an input, and those from index 1 on are written
    // by the run.
    const NamedFile files[] = {
        {"--touches", options.touches},
        {"--record", options.record},
        {"--stats-file", options.statsFile},
        {"--screenshot", options.screenshot},
    };
    // Each written file is compared with the entries before it, so a pair is seen once:
    // --stats-file (2) is checked against --touches (0) and --record (1).
    for (size_t written = 1; written < std::size(files); ++written) {
        if (files[written].path.empty()) continue;
        for (size_t other = 0; other < written; ++other) {
            if (files[other].path.empty() || !sameFile(files[other].path, files[written].path)) continue;
            error = std::string(files[other].flag) + " and " + files[written].flag +
                    " name the same file \"" + files[written].path + "\"";
            return false;
        }
    }
    return true;
}

std::string launchUsage() {
    std::string text = "usage: ringshot [flags]\n";
    for (const LaunchFlag& flag : launchFlags()) {
        std::string left = "  " + flag.name + (flag.valueName.empty() ? "" : " " + flag.valueName);
        // "  --frames N" is 12 characters and gets 14 spaces, which puts the help texts in one
        // column; the size test keeps resize from cutting a longer entry.
        if (left.size() < 26) left.resize(26, ' ');
        text += left + flag.help + "\n";
    }
    return text;
}

}  // namespace ringshot
