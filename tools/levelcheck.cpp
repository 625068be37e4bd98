// levelcheck: every level file against the static rules, then a headless game of it played by the
// autoplayer on the real game scene (real physics, fixed frames of 1/60 s), which must be won.
// Along the way every shot is measured from the moment its bullet is ready: over the next
// difficulty::WINDOW seconds, when would a tap land a matching hit (Autoplayer::safeFrames)? From
// that each level gets a difficulty ("1 in N") and its longest forced wait, and the whole curve
// is checked against the rules of Difficulty.h.
//
//     build/tools/levelcheck --resources Resources            # all levels, one line each
//     build/tools/levelcheck --resources Resources --level 7  # one level (no curve rules)
//     build/tools/levelcheck --resources Resources --level 7 --explain  # and when its worst shot is safe
//     build/tools/levelcheck --resources Resources --csv levels.csv --shots-csv shots.csv
// Exit status 0 when every level and the curve pass; 1 when any fails (the line names the level
// and the rule); 2 on bad arguments or an unwritable CSV file.
//
// [SECTION] Static rules
// [SECTION] The autoplayed game
// [SECTION] Reports: lines, CSV, the curve
// [SECTION] Workers and the command line
#include <chipmunk/chipmunk.h>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/JsonLevelParser.h"
#include "Classes/R.h"
#include "Support/data/Localization.h"
#include "UI/ProgressHUD.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tools/Difficulty.h"

namespace {

struct Result {
    int level = 0;
    bool passed = false;
    std::string rule;    // the failed rule, when not passed
    std::string detail;  // what was found
    int taps = 0;
    float seconds = 0;
    float longestWait = 0;  // game seconds the autoplayer waited between two shots (or before the first)
    std::string hint;       // the level's hint: it introduces a mechanic
    difficulty::LevelFigures figures;
    std::string explanation;  // --explain: the timeline of the longest wait
};

bool traceShots = false;
bool explainShots = false;

/// For the shot with the longest forced wait: when a tap on it lands a hit.
std::string explain(const difficulty::Measurement& measured) {
    const int shot = measured.figures.longestWaitShot();
    if (shot == 0 || size_t(shot) > measured.safeFrames.size()) return "";
    char head[160];
    std::snprintf(head, sizeof head,
                  "level %d, shot %d (longest wait %.1f s): a tap after the bullet is ready, each mark "
                  "0.1 s ('#' hits, '+' partly, '.' misses)\n",
                  measured.figures.level, shot, double(measured.figures.longestWait()));
    return head + difficulty::timeline(measured.safeFrames[size_t(shot - 1)], difficulty::FRAME);
}

// [SECTION] Static rules

const std::set<std::string>& knownHints() {
    static const std::set<std::string> hints = [] {
        std::set<std::string> names;
        for (const char* key :
             {R::Strings::Hints::MIRT, R::Strings::Hints::DOUBLE_ORBIT, R::Strings::Hints::RADIUS_CHANGE,
              R::Strings::Hints::SNIPE_THEM_OUT, R::Strings::Hints::SPEED_CHANGE_BY_TAP,
              R::Strings::Hints::TRIPLE_ORBIT, R::Strings::Hints::DIRECTION_CHANGE,
              R::Strings::Hints::FOURTH_ORBIT, R::Strings::Hints::SPEED_CHANGE})
            names.insert(std::string(key).substr(std::strlen("Hints/")));
        return names;
    }();
    return hints;
}

bool isNumberArray(const rapidjson::Value& value) {
    if (!value.IsArray() || value.Empty()) return false;
    for (const auto& element : value.GetArray())
        if (!element.IsNumber()) return false;
    return true;
}

/// The problem with a dynamic value, or "" when it is usable.
std::string speedProblem(const rapidjson::Value& value) {
    if (value.IsNumber()) return "";
    if (value.IsArray())
        return isNumberArray(value) ? "" : "a tap-driven speed needs a non-empty list of numbers";
    if (value.IsObject()) {
        auto values = value.FindMember("values");
        auto durations = value.FindMember("durations");
        if (values == value.MemberEnd() || !isNumberArray(values->value))
            return "\"values\" must be a list of numbers";
        if (durations == value.MemberEnd() || !isNumberArray(durations->value))
            return "\"durations\" must be a list of numbers";
        if (durations->value.Size() < values->value.Size()) return "fewer durations than values";
        for (const auto& duration : durations->value.GetArray())
            if (duration.GetDouble() <= 0) return "durations must be positive";
        return "";
    }
    return "not a number, a list or a {values, durations} object";
}

/// A broken static rule: its name and what was found.
struct Broken {
    const char* rule;
    std::string detail;
};

/// The rules on the JSON itself, before it is parsed into a level: hint and speed forms.
std::optional<Broken> checkDocument(const rapidjson::Document& document) {
    auto hint = document.FindMember("hint");
    if (hint != document.MemberEnd() &&
        (!hint->value.IsString() || !knownHints().count(hint->value.GetString())))
        return Broken{"hint", "\"hint\" must name one of the Hints texts"};
    auto bulletsSpeed = document.FindMember("bullets_speed");
    if (bulletsSpeed != document.MemberEnd()) {
        std::string problem = speedProblem(bulletsSpeed->value);
        if (!problem.empty()) return Broken{"bullets speed", problem};
    }
    auto orbits = document.FindMember("orbits");
    if (orbits == document.MemberEnd()) return std::nullopt;
    if (!orbits->value.IsArray()) return Broken{"orbits", "\"orbits\" must be a list"};
    int index = 0;
    for (const auto& orbit : orbits->value.GetArray()) {
        ++index;
        std::string where = "orbit " + std::to_string(index) + ": ";
        if (!orbit.IsObject()) return Broken{"orbits", where + "not an object"};
        auto speed = orbit.FindMember("speed");
        if (speed == orbit.MemberEnd()) return Broken{"speed", where + "has no \"speed\""};
        std::string problem = speedProblem(speed->value);
        if (!problem.empty()) return Broken{"speed", where + problem};
    }
    return std::nullopt;
}

std::string outsidePalette(const char* what, int colour, size_t paletteSize) {
    return std::string(what) + std::to_string(colour) + " is outside the palette of " +
           std::to_string(paletteSize);
}

/// Each orbit's sizes, colours and width; counts the segments of each colour.
std::optional<Broken> checkOrbits(const LevelDefinition& level, size_t paletteSize,
                                  std::map<int, int>& segmentsByColour) {
    for (size_t k = 0; k < level.orbits.size(); ++k) {
        std::string where = "orbit " + std::to_string(k + 1) + ": ";
        double sum = 0;
        for (const SegmentDefinition& segment : level.orbits[k].segments) {
            if (segment.size <= 0)
                return Broken{"segment sizes", where + "a segment has no size left (size <= 0)"};
            sum += segment.size;
            if (segment.color < 0 || size_t(segment.color) >= paletteSize)
                return Broken{"colours", where + outsidePalette("colour ", segment.color, paletteSize)};
            ++segmentsByColour[segment.color];
        }
        if (sum > 1.0 + 1e-5)
            return Broken{"segment sizes", where + "sizes sum to " + std::to_string(sum) + ", more than 1"};
        if (level.orbits[k].width <= 0) return Broken{"width", where + "width must be positive"};
    }
    return std::nullopt;
}

/// Bullet colours, and as many bullets of each colour as segments.
std::optional<Broken> checkBullets(const LevelDefinition& level, size_t paletteSize,
                                   std::map<int, int>& segmentsByColour) {
    std::map<int, int> bulletsByColour;
    for (const Bullet& bullet : level.bullets) {
        if (bullet.color < 0 || size_t(bullet.color) >= paletteSize)
            return Broken{"colours", outsidePalette("bullet colour ", bullet.color, paletteSize)};
        ++bulletsByColour[bullet.color];
    }
    if (level.bullets.empty()) return Broken{"bullets match segments", "the level has no bullets"};
    if (segmentsByColour == bulletsByColour) return std::nullopt;
    std::string detail;
    std::set<int> colours;
    for (auto& [colour, n] : segmentsByColour) colours.insert(colour);
    for (auto& [colour, n] : bulletsByColour) colours.insert(colour);
    for (int colour : colours)
        if (segmentsByColour[colour] != bulletsByColour[colour])
            detail += std::string(detail.empty() ? "" : "; ") + "colour " + std::to_string(colour) + ": " +
                      std::to_string(segmentsByColour[colour]) + " segments, " +
                      std::to_string(bulletsByColour[colour]) + " bullets";
    return Broken{"bullets match segments", detail};
}

std::optional<Broken> checkText(int number, const std::string& text, size_t paletteSize,
                                LevelDefinition& level) {
    if (text.empty()) return Broken{"file", "Levels/" + std::to_string(number) + ".json is missing or empty"};
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return Broken{"parses", "invalid JSON at offset " + std::to_string(document.GetErrorOffset())};
    if (!document.IsObject()) return Broken{"parses", "the top level is not an object"};
    if (std::string problem = JsonLevelParser::describeLimitProblem(document); !problem.empty())
        return Broken{"limits", problem};
    if (auto broken = checkDocument(document)) return broken;
    level = JsonLevelParser().parse(text);
    level.number = number;
    std::map<int, int> segmentsByColour;
    if (auto broken = checkOrbits(level, paletteSize, segmentsByColour)) return broken;
    return checkBullets(level, paletteSize, segmentsByColour);
}

Result checkStatic(int number, const std::string& text, size_t paletteSize, LevelDefinition& level) {
    Result result;
    result.level = number;
    if (auto broken = checkText(number, text, paletteSize, level)) {
        result.rule = broken->rule;
        result.detail = broken->detail;
        return result;
    }
    result.passed = true;
    return result;
}

// [SECTION] The autoplayed game

Result autoplay(int number) {
    Result result;
    result.level = number;
    const difficulty::Measurement measured =
        difficulty::measureLevel(number, {.keepSafeFrames = explainShots, .trace = traceShots});
    if (measured.outcome == difficulty::Measurement::Outcome::NoScene) {
        result.rule = "scene";
        result.detail = "UI/Game/Scene.ccbi did not give a GameScene";
        return result;
    }
    result.taps = measured.taps;
    result.seconds = measured.seconds;
    result.longestWait = measured.autoplayLongestWait;
    result.hint = measured.hint;
    result.figures = measured.figures;
    if (explainShots) result.explanation = explain(measured);
    switch (measured.outcome) {
        case difficulty::Measurement::Outcome::Won:
            result.detail = difficulty::checkWait(result.figures);
            result.passed = result.detail.empty();
            if (!result.passed) result.rule = "wait";
            return result;
        case difficulty::Measurement::Outcome::Lost:
            result.rule = "autoplay";
            result.detail = "the autoplayed game was lost after " + std::to_string(result.taps) + " taps";
            return result;
        default:
            result.rule = "autoplay";
            result.detail = "no win within " + std::to_string(int(difficulty::GAME_TIME_LIMIT)) + " s (" +
                            std::to_string(measured.bulletsLeft) + " bullets left, no safe shot found)";
            return result;
    }
}

Result checkLevel(int number, size_t paletteSize) {
    std::string text = engine::Files::getInstance()->readText("Levels/" + std::to_string(number) + ".json");
    LevelDefinition level;
    Result result = checkStatic(number, text, paletteSize, level);
    if (!result.passed) return result;
    return autoplay(number);
}

// [SECTION] Reports: lines, CSV, the curve

std::string describe(const Result& result) {
    char line[512];
    if (result.passed)
        std::snprintf(line, sizeof line,
                      "level %3d: ok  %2d taps  %6.1f s  %-14s longest wait %4.1f s (shot %d)", result.level,
                      result.taps, result.seconds, difficulty::formatOneIn(result.figures.oneIn()).c_str(),
                      result.figures.longestWait(), result.figures.longestWaitShot());
    else
        std::snprintf(line, sizeof line, "level %3d: FAILED rule \"%s\": %s", result.level,
                      result.rule.c_str(), result.detail.c_str());
    return line;
}

/// One line of text for the pipe from a worker: the result's fields, tab-separated.
std::string encode(const Result& result) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Every digit a float holds, so that a worker's figures read back as they were measured.
    out.precision(std::numeric_limits<float>::max_digits10);
    out << result.level << '\t' << result.passed << '\t' << result.taps << '\t' << result.seconds << '\t'
        << result.longestWait << '\t' << result.figures.shots.size();
    for (const difficulty::ShotWindow& shot : result.figures.shots)
        out << ' ' << shot.safeFraction << ' ' << shot.longestUnsafe << ' ' << shot.firstSafe;
    out << '\t' << result.hint << '\t' << result.rule << '\t' << result.detail << '\n';
    return out.str();
}

std::optional<Result> decode(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (fields.size() < 6) return std::nullopt;
    while (fields.size() < 9) fields.emplace_back();
    Result result;
    std::istringstream numbers(fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ' + fields[3] + ' ' +
                               fields[4]);
    numbers.imbue(std::locale::classic());
    numbers >> result.level >> result.passed >> result.taps >> result.seconds >> result.longestWait;
    std::istringstream shots(fields[5]);
    shots.imbue(std::locale::classic());
    size_t count = 0;
    shots >> count;
    for (size_t i = 0; i < count; ++i) {
        difficulty::ShotWindow shot;
        shots >> shot.safeFraction >> shot.longestUnsafe >> shot.firstSafe;
        result.figures.shots.push_back(shot);
    }
    if (!numbers || !shots) return std::nullopt;
    result.figures.level = result.level;
    result.hint = fields[6];
    result.rule = fields[7];
    result.detail = fields[8];
    return result;
}

const char* roleOf(const Result& result) {
    const auto& breathers = difficulty::breathers();
    const auto& notches = difficulty::notches();
    if (!result.hint.empty()) return "introduces";
    if (std::find(breathers.begin(), breathers.end(), result.level) != breathers.end()) return "breather";
    if (std::find(notches.begin(), notches.end(), result.level) != notches.end()) return "notch";
    return "";
}

/// One row per level: what the plot and a designer read.
bool writeLevelsCsv(const std::string& path, const std::map<int, Result>& results) {
    const engine::CLocaleNumbers cNumbers;  // a comma in a number would split its field
    std::ofstream out(path);
    out << "level,passed,shots,one_in,digits,longest_wait_s,longest_wait_shot,mean_safe,min_safe,"
           "autoplay_taps,autoplay_s,autoplay_longest_wait_s,role,hint\n";
    for (const auto& [n, r] : results) {
        const auto& f = r.figures;
        char row[512];
        std::snprintf(row, sizeof row, "%d,%d,%zu,%.6g,%.4f,%.2f,%d,%.4f,%.4f,%d,%.2f,%.2f,%s,%s\n", n,
                      r.passed ? 1 : 0, f.shots.size(), f.oneIn(), f.shots.empty() ? 0.0 : f.digits(),
                      f.longestWait(), f.longestWaitShot(), f.meanSafe(), f.minSafe(), r.taps, r.seconds,
                      r.longestWait, roleOf(r), r.hint.c_str());
        out << row;
    }
    out.close();
    return bool(out);
}

/// One row per shot.
bool writeShotsCsv(const std::string& path, const std::map<int, Result>& results) {
    const engine::CLocaleNumbers cNumbers;  // a comma in a number would split its field
    std::ofstream out(path);
    out << "level,shot,safe_fraction,longest_unsafe_s,first_safe_s\n";
    for (const auto& [n, r] : results) {
        int shot = 0;
        for (const difficulty::ShotWindow& w : r.figures.shots) {
            char row[128];
            std::snprintf(row, sizeof row, "%d,%d,%.4f,%.2f,%.2f\n", n, ++shot, w.safeFraction,
                          w.longestUnsafe, w.firstSafe);
            out << row;
        }
    }
    out.close();
    return bool(out);
}

/// The summary under the level lines and the curve rules (only when all levels were checked).
int reportCurve(const std::map<int, Result>& results, bool allLevels) {
    std::map<int, difficulty::LevelFigures> figures;
    for (const auto& [n, r] : results)
        if (r.passed || r.rule == "wait") figures[n] = r.figures;
    if (figures.empty()) return 0;
    auto easiest = figures.begin(), hardest = figures.begin(), slowest = figures.begin();
    for (auto it = figures.begin(); it != figures.end(); ++it) {
        if (it->second.oneIn() < easiest->second.oneIn()) easiest = it;
        if (it->second.oneIn() > hardest->second.oneIn()) hardest = it;
        if (it->second.longestWait() > slowest->second.longestWait()) slowest = it;
    }
    std::printf(
        "difficulty: easiest level %d (%s), hardest level %d (%s); longest wait %.1f s (level %d, shot %d)\n",
        easiest->first, difficulty::formatOneIn(easiest->second.oneIn()).c_str(), hardest->first,
        difficulty::formatOneIn(hardest->second.oneIn()).c_str(), slowest->second.longestWait(),
        slowest->first, slowest->second.longestWaitShot());
    if (!allLevels || figures.size() != size_t(R::LEVELS_COUNT)) return 0;
    std::string means;
    for (double mean : difficulty::blockMeans(figures))
        means += " " + engine::formatFixed(mean, 6).substr(0, 4);
    std::printf("curve: digits of \"1 in N\" averaged by ten levels:%s\n", means.c_str());
    std::vector<std::string> broken = difficulty::checkCurve(figures);
    for (const std::string& rule : broken) std::printf("curve: FAILED rule %s\n", rule.c_str());
    if (broken.empty())
        std::printf(
            "curve: ok (rises by ten levels; breathers %.0fx easier and notches %.0fx harder than "
            "their neighbours)\n",
            difficulty::STEP_FACTOR, difficulty::STEP_FACTOR);
    return int(broken.size());
}

// [SECTION] Workers and the command line

int usage() {
    std::fprintf(
        stderr,
        "usage: levelcheck --resources DIR [--level N]... [--jobs N] [--csv FILE] [--shots-csv FILE]\n"
        "                  [--explain] [--trace] [--verbose]\n");
    return 2;
}

struct Options {
    std::string resources;
    std::vector<int> levels;  // every level when none is named
    bool allLevels = true;
    int jobs = 2;
    bool verbose = false;
    std::string csvPath, shotsCsvPath;
};

/// The flags that take a value; each answers whether the value is usable.
using FlagSetter = bool (*)(Options&, const char*);
const std::map<std::string, FlagSetter>& valueFlags() {
    static const std::map<std::string, FlagSetter> flags{
        {"--resources",
         [](Options& o, const char* v) {
             o.resources = v;
             return true;
         }},
        {"--level",
         [](Options& o, const char* v) {
             o.levels.push_back(std::atoi(v));
             return o.levels.back() >= 1 && o.levels.back() <= R::LEVELS_COUNT;
         }},
        {"--jobs",
         [](Options& o, const char* v) {
             o.jobs = std::atoi(v);
             return o.jobs >= 1 && o.jobs <= 64;
         }},
        {"--csv",
         [](Options& o, const char* v) {
             o.csvPath = v;
             return true;
         }},
        {"--shots-csv",
         [](Options& o, const char* v) {
             o.shotsCsvPath = v;
             return true;
         }},
    };
    return flags;
}

bool* switchFlag(Options& options, const std::string& arg) {
    if (arg == "--trace") return &traceShots;
    if (arg == "--explain") return &explainShots;
    if (arg == "--verbose") return &options.verbose;
    return nullptr;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (bool* on = switchFlag(options, arg)) {
            *on = true;
            continue;
        }
        auto flag = valueFlags().find(arg);
        if (flag == valueFlags().end() || i + 1 >= argc || !flag->second(options, argv[++i]))
            return std::nullopt;
    }
    if (options.resources.empty() || !std::filesystem::is_directory(options.resources)) return std::nullopt;
    options.resources = std::filesystem::absolute(options.resources).string();
    options.allLevels = options.levels.empty();
    if (options.allLevels)
        for (int n = 1; n <= R::LEVELS_COUNT; ++n) options.levels.push_back(n);
    // The timelines are printed with the report: they are not sent through a worker's pipe.
    const int most = explainShots ? 1 : int(options.levels.size());
    options.jobs = std::min(options.jobs, most);
    return options;
}

/// Chipmunk announces itself on stdout with the first space; keep the report to our lines.
void silenceChipmunkBanner() {
    std::fflush(stdout);
    int saved = dup(1), null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 1);
    cpSpaceFree(cpSpaceNew());
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
}

/// The worker loop: every `step`-th of the levels from `first`, each result handed to `report`,
/// on an engine of its own over a scratch data folder.
void checkShare(const Options& options, size_t first, size_t step,
                const std::function<void(const Result&)>& report) {
    char pattern[] = "/tmp/levelcheck-XXXXXX";
    const char* dataDir = mkdtemp(pattern);
    difficulty::setUpEngine(options.resources, dataDir ? dataDir : "/tmp");
    const size_t palette = GameManager::getInstance()->getColorScheme().size();
    for (size_t i = first; i < options.levels.size(); i += step) {
        report(checkLevel(options.levels[i], palette));
        engine::AutoreleasePool::getInstance().clear();
    }
    if (dataDir) std::filesystem::remove_all(dataDir);
}

/// How a worker ended, from its waitpid status: "" for a clean exit.
std::string describeEnd(int status) {
    if (WIFSIGNALED(status))
        return "its worker was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "its worker exited with status " + std::to_string(WEXITSTATUS(status));
    return "";
}

struct Checked {
    std::map<int, Result> results;
    std::map<int, std::string> lost;          // levels a worker never reported, and how it ended
    std::vector<std::string> workerFailures;  // workers that ended badly after their last level
};

void readWorker(FILE* in, std::map<int, Result>& results) {
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in)) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        if (auto result = decode(line)) results[result->level] = *result;
        line.clear();
    }
    std::fclose(in);
}

/// Every level, in this process (one job: easier to debug) or shared among forked workers (the
/// engine is single-threaded), each reporting one line per level through its pipe.
std::optional<Checked> checkAll(const Options& options) {
    Checked checked;
    if (options.jobs == 1) {
        checkShare(options, 0, 1, [&](const Result& result) { checked.results[result.level] = result; });
        return checked;
    }
    std::vector<std::pair<pid_t, FILE*>> workers;
    for (int w = 0; w < options.jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return std::nullopt;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            checkShare(options, size_t(w), size_t(options.jobs), [&](const Result& result) {
                std::fputs(encode(result).c_str(), out);
                std::fflush(out);
            });
            std::fclose(out);
            _exit(0);
        }
        close(fds[1]);
        workers.emplace_back(pid, fdopen(fds[0], "r"));
    }
    for (size_t w = 0; w < workers.size(); ++w) {
        readWorker(workers[w].second, checked.results);
        int status = 0;
        waitpid(workers[w].first, &status, 0);
        const std::string end = describeEnd(status);
        if (end.empty()) continue;
        bool missing = false;
        for (size_t i = w; i < options.levels.size(); i += workers.size())
            if (!checked.results.count(options.levels[i])) {
                checked.lost[options.levels[i]] = end;
                missing = true;
            }
        if (!missing) checked.workerFailures.push_back("levelcheck: after its last level, " + end);
    }
    return checked;
}

/// The level lines, the curve, the CSV files and the summary; the exit status.
int report(const Options& options, const Checked& checked, std::chrono::steady_clock::time_point started) {
    int failures = int(checked.workerFailures.size());
    for (int n : options.levels) {
        auto it = checked.results.find(n);
        if (it == checked.results.end()) {
            auto lost = checked.lost.find(n);
            std::printf("level %3d: FAILED rule \"check\": the check itself crashed on this level%s%s\n", n,
                        lost != checked.lost.end() ? ": " : "",
                        lost != checked.lost.end() ? lost->second.c_str() : "");
            ++failures;
            continue;
        }
        std::printf("%s\n", describe(it->second).c_str());
        std::fputs(it->second.explanation.c_str(), stdout);
        if (!it->second.passed) ++failures;
    }
    for (const std::string& line : checked.workerFailures) std::printf("%s\n", line.c_str());
    const int curveFailures = reportCurve(checked.results, options.allLevels);
    if (!options.csvPath.empty() && !writeLevelsCsv(options.csvPath, checked.results)) {
        std::fprintf(stderr, "levelcheck: cannot write %s\n", options.csvPath.c_str());
        return 2;
    }
    if (!options.shotsCsvPath.empty() && !writeShotsCsv(options.shotsCsvPath, checked.results)) {
        std::fprintf(stderr, "levelcheck: cannot write %s\n", options.shotsCsvPath.c_str());
        return 2;
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("levelcheck: %zu levels, %d failed, %d curve rules broken, %.1f s\n", options.levels.size(),
                failures, curveFailures, elapsed);
    return failures || curveFailures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return usage();
    if (!options->verbose) engine::setLogToStderr(false);
    setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);  // settings refreshes fail at once, offline
    silenceChipmunkBanner();
    const auto started = std::chrono::steady_clock::now();
    const std::optional<Checked> checked = checkAll(*options);
    if (!checked) return 1;
    return report(*options, *checked, started);
}
