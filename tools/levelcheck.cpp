// levelcheck: every level file against the static rules, then a headless game of it played by the
// autoplayer on the real game scene (real physics, fixed frames of 1/60 s), which must be won.
// Along the way every shot is measured from the moment its bullet is ready: over the next
// difficulty::WINDOW seconds, when would a tap land a matching hit (Autoplayer::safeFrames)? From
// that each level gets a difficulty ("1 in N") and its longest forced wait, and the whole curve
// is checked against the rules of Difficulty.h.
//
//     build/tools/levelcheck --resources Resources            # all levels, one line each
//     build/tools/levelcheck --resources Resources --level 7  # one level (no curve rules)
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
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tools/Difficulty.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
/// Game seconds a level may take before the check gives up on it.
constexpr float GAME_TIME_LIMIT = 240.0f;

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
};

/// Frames of waiting measured for every shot.
constexpr int WINDOW_FRAMES = int(difficulty::WINDOW / FRAME + 0.5f);

bool traceShots = false;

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

Result checkStatic(int number, const std::string& text, size_t paletteSize, LevelDefinition& level) {
    Result result;
    result.level = number;
    auto fail = [&](const char* rule, const std::string& detail) {
        result.rule = rule;
        result.detail = detail;
        return result;
    };
    if (text.empty()) return fail("file", "Levels/" + std::to_string(number) + ".json is missing or empty");
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return fail("parses", "invalid JSON at offset " + std::to_string(document.GetErrorOffset()));
    if (!document.IsObject()) return fail("parses", "the top level is not an object");

    auto hint = document.FindMember("hint");
    if (hint != document.MemberEnd() &&
        (!hint->value.IsString() || !knownHints().count(hint->value.GetString())))
        return fail("hint", "\"hint\" must name one of the Hints texts");
    auto bulletsSpeed = document.FindMember("bullets_speed");
    if (bulletsSpeed != document.MemberEnd()) {
        std::string problem = speedProblem(bulletsSpeed->value);
        if (!problem.empty()) return fail("bullets speed", problem);
    }
    auto orbits = document.FindMember("orbits");
    if (orbits != document.MemberEnd()) {
        if (!orbits->value.IsArray()) return fail("orbits", "\"orbits\" must be a list");
        int index = 0;
        for (const auto& orbit : orbits->value.GetArray()) {
            ++index;
            std::string where = "orbit " + std::to_string(index) + ": ";
            if (!orbit.IsObject()) return fail("orbits", where + "not an object");
            auto speed = orbit.FindMember("speed");
            if (speed == orbit.MemberEnd()) return fail("speed", where + "has no \"speed\"");
            std::string problem = speedProblem(speed->value);
            if (!problem.empty()) return fail("speed", where + problem);
        }
    }

    level = JsonLevelParser().parse(text);
    level.number = number;
    std::map<int, int> segmentsByColour, bulletsByColour;
    for (size_t k = 0; k < level.orbits.size(); ++k) {
        std::string where = "orbit " + std::to_string(k + 1) + ": ";
        double sum = 0;
        for (const SegmentDefinition& segment : level.orbits[k].segments) {
            if (segment.size <= 0)
                return fail("segment sizes", where + "a segment has no size left (size <= 0)");
            sum += segment.size;
            if (segment.color < 0 || size_t(segment.color) >= paletteSize)
                return fail("colours", where + "colour " + std::to_string(segment.color) +
                                           " is outside the palette of " + std::to_string(paletteSize));
            ++segmentsByColour[segment.color];
        }
        if (sum > 1.0 + 1e-5)
            return fail("segment sizes", where + "sizes sum to " + std::to_string(sum) + ", more than 1");
        if (level.orbits[k].width <= 0) return fail("width", where + "width must be positive");
    }
    for (const Bullet& bullet : level.bullets) {
        if (bullet.color < 0 || size_t(bullet.color) >= paletteSize)
            return fail("colours", "bullet colour " + std::to_string(bullet.color) +
                                       " is outside the palette of " + std::to_string(paletteSize));
        ++bulletsByColour[bullet.color];
    }
    if (level.bullets.empty()) return fail("bullets match segments", "the level has no bullets");
    if (segmentsByColour != bulletsByColour) {
        std::string detail;
        std::set<int> colours;
        for (auto& [colour, n] : segmentsByColour) colours.insert(colour);
        for (auto& [colour, n] : bulletsByColour) colours.insert(colour);
        for (int colour : colours)
            if (segmentsByColour[colour] != bulletsByColour[colour])
                detail += "colour " + std::to_string(colour) + ": " +
                          std::to_string(segmentsByColour[colour]) + " segments, " +
                          std::to_string(bulletsByColour[colour]) + " bullets; ";
        return fail("bullets match segments", detail);
    }
    result.passed = true;
    return result;
}

// [SECTION] The autoplayed game

Result autoplay(int number) {
    Result result;
    result.level = number;
    auto& app = engine::App::getInstance();
    app.reset();
    app.setAnimationInterval(FRAME);
    GameManager* manager = GameManager::getInstance();
    manager->setCurrentLevel(number);
    const int completedBefore = manager->getCompletedLevelsCount();

    std::optional<GameScene::Outcome> outcome;
    GameScene::setLevelEndedHandler([&](GameScene*, GameScene::Outcome o) { outcome = o; });
    engine::Scene* scene = GameScene::createScene(false);
    app.start(scene);
    GameScene* game =
        scene->getChildrenCount() ? dynamic_cast<GameScene*>(scene->getChildren().front()) : nullptr;
    if (!game) {
        result.rule = "scene";
        result.detail = "UI/Game/Scene.ccbi did not give a GameScene";
        return result;
    }
    engine::RefPtr<GameScene> keep(game);

    result.hint = manager->getLevel(number).hint;
    result.figures.level = number;
    Autoplayer player;
    bool measured = false;  // the shot waiting now has been measured
    const int frameLimit = int(GAME_TIME_LIMIT / FRAME);
    int frame = 0;
    bool won = false, lost = false;
    int lastShotFrame = 0;
    for (; frame < frameLimit && !outcome; ++frame) {
        const Autoplayer::View view = game->getAutoplayView();
        if (!measured && game->getState() == GameScene::PLAYING && player.isReady(view)) {
            result.figures.shots.push_back(
                difficulty::ShotWindow::of(player.safeFrames(view, WINDOW_FRAMES), FRAME));
            measured = true;
        }
        if (game->getState() == GameScene::PLAYING && player.tapIfSafe(view, game->getPositionForBullet(0))) {
            result.longestWait = std::max(result.longestWait, float(frame - lastShotFrame) * FRAME);
            lastShotFrame = frame;
            measured = false;
            if (traceShots)
                std::fprintf(stderr, "level %d: shot %d at %.2f s, %zu bullets left\n", number,
                             player.getTapCount(), frame * FRAME, game->getBullets().size());
        }
        if (traceShots && frame - lastShotFrame == int(20 / FRAME)) {
            std::fprintf(stderr, "level %d: waiting 20 s for a shot; next bullet colour %d,%d,%d\n", number,
                         game->getBullets().back()->getColor().r, game->getBullets().back()->getColor().g,
                         game->getBullets().back()->getColor().b);
            int k = 0;
            for (const OrbitNodeHelper& orbit : game->getOrbits()) {
                ++k;
                for (const auto& node : orbit.getNodes())
                    if (node->getParent())
                        std::fprintf(stderr, "    orbit %d: segment rotation %.1f colour %d,%d,%d\n", k,
                                     std::fmod(node->getRotation(), 360.0f), node->getColor().r,
                                     node->getColor().g, node->getColor().b);
            }
        }
        app.stepFrame(FRAME);
        if (game->getState() == GameScene::ENDED && !won && !lost) {
            won = manager->getCompletedLevelsCount() >= number && completedBefore < number;
            lost = !won;
        }
    }
    result.taps = player.getTapCount();
    result.seconds = float(frame) * FRAME;
    GameScene::setLevelEndedHandler({});
    app.reset();
    if (won) {
        std::string wait = difficulty::checkWait(result.figures);
        result.passed = wait.empty();
        if (!result.passed) {
            result.rule = "wait";
            result.detail = wait;
        }
        return result;
    }
    result.rule = "autoplay";
    if (lost)
        result.detail = "the autoplayed game was lost after " + std::to_string(result.taps) + " taps";
    else
        result.detail = "no win within " + std::to_string(int(GAME_TIME_LIMIT)) + " s (" +
                        std::to_string(game->getBullets().size()) + " bullets left, no safe shot found)";
    return result;
}

Result checkLevel(int number, size_t paletteSize) {
    std::string text =
        engine::Files::getInstance()->readText("Levels/" + std::to_string(number) + ".json");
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
    numbers >> result.level >> result.passed >> result.taps >> result.seconds >> result.longestWait;
    std::istringstream shots(fields[5]);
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
    for (double mean : difficulty::blockMeans(figures)) means += " " + std::to_string(mean).substr(0, 4);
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

void setUpEngine(const std::string& resources, const std::string& dataDir) {
    engine::Files* files = engine::Files::getInstance();
    files->setResourceRoot(resources);
    files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
    files->setWritableFolder(dataDir);
    engine::UserDefaults::getInstance()->reload();
    auto& app = engine::App::getInstance();
    app.setDesignSize(engine::Size(320, 480));
    app.setContentScaleFactor(2);
    // As at the game's start-up: hints are shown in the HUD, in the player's language.
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    Localization::sAvailableLanguages = {"en", "ru"};
}

int usage() {
    std::fprintf(
        stderr,
        "usage: levelcheck --resources DIR [--level N]... [--jobs N] [--csv FILE] [--shots-csv FILE]\n"
        "                  [--trace] [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources;
    std::vector<int> levels;
    int jobs = 2;
    bool verbose = false;
    std::string csvPath, shotsCsvPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--resources") {
            const char* v = value();
            if (!v) return usage();
            resources = v;
        } else if (arg == "--level") {
            const char* v = value();
            int n = v ? std::atoi(v) : 0;
            if (n < 1 || n > R::LEVELS_COUNT) return usage();
            levels.push_back(n);
        } else if (arg == "--jobs") {
            const char* v = value();
            jobs = v ? std::atoi(v) : 0;
            if (jobs < 1 || jobs > 64) return usage();
        } else if (arg == "--csv" || arg == "--shots-csv") {
            const char* v = value();
            if (!v) return usage();
            (arg == "--csv" ? csvPath : shotsCsvPath) = v;
        } else if (arg == "--trace") {
            traceShots = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            return usage();
        }
    }
    if (resources.empty() || !std::filesystem::is_directory(resources)) return usage();
    resources = std::filesystem::absolute(resources).string();
    const bool allLevels = levels.empty();
    if (levels.empty())
        for (int n = 1; n <= R::LEVELS_COUNT; ++n) levels.push_back(n);
    if (!verbose) engine::setLogToStderr(false);
    setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);  // settings refreshes fail at once, offline

    {
        // Chipmunk announces itself on stdout with the first space; keep the report to our lines.
        std::fflush(stdout);
        int saved = dup(1), null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) dup2(null, 1);
        cpSpaceFree(cpSpaceNew());
        std::fflush(stdout);
        if (saved >= 0) dup2(saved, 1);
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
    }
    const auto started = std::chrono::steady_clock::now();
    jobs = std::min<int>(jobs, int(levels.size()));
    // Each worker is a process of its own (the engine is single-threaded); it takes every jobs-th
    // level and reports one line per level through its pipe.
    std::vector<std::pair<pid_t, FILE*>> workers;
    std::map<int, Result> results;
    if (jobs == 1) {
        // In this process (easier to debug).
        char pattern[] = "/tmp/levelcheck-XXXXXX";
        const char* dataDir = mkdtemp(pattern);
        setUpEngine(resources, dataDir ? dataDir : "/tmp");
        const size_t palette = GameManager::getInstance()->getColorScheme().size();
        for (int n : levels) {
            results[n] = checkLevel(n, palette);
            engine::AutoreleasePool::getInstance().clear();
        }
        if (dataDir) std::filesystem::remove_all(dataDir);
    }
    for (int w = 0; jobs > 1 && w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            char pattern[] = "/tmp/levelcheck-XXXXXX";
            const char* dataDir = mkdtemp(pattern);
            setUpEngine(resources, dataDir ? dataDir : "/tmp");
            const size_t palette = GameManager::getInstance()->getColorScheme().size();
            for (size_t i = size_t(w); i < levels.size(); i += size_t(jobs)) {
                std::fputs(encode(checkLevel(levels[i], palette)).c_str(), out);
                std::fflush(out);
                engine::AutoreleasePool::getInstance().clear();
            }
            if (dataDir) std::filesystem::remove_all(dataDir);
            std::fclose(out);
            _exit(0);
        }
        close(fds[1]);
        workers.emplace_back(pid, fdopen(fds[0], "r"));
    }
    for (auto& [pid, in] : workers) {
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
        int status = 0;
        waitpid(pid, &status, 0);
    }
    int failures = 0;
    for (int n : levels) {
        auto it = results.find(n);
        if (it == results.end()) {
            std::printf("level %3d: FAILED rule \"check\": the check itself crashed on this level\n", n);
            ++failures;
            continue;
        }
        std::printf("%s\n", describe(it->second).c_str());
        if (!it->second.passed) ++failures;
    }
    const int curveFailures = reportCurve(results, allLevels);
    if (!csvPath.empty() && !writeLevelsCsv(csvPath, results)) {
        std::fprintf(stderr, "levelcheck: cannot write %s\n", csvPath.c_str());
        return 2;
    }
    if (!shotsCsvPath.empty() && !writeShotsCsv(shotsCsvPath, results)) {
        std::fprintf(stderr, "levelcheck: cannot write %s\n", shotsCsvPath.c_str());
        return 2;
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("levelcheck: %zu levels, %d failed, %d curve rules broken, %.1f s\n", levels.size(), failures,
                curveFailures, elapsed);
    return failures || curveFailures ? 1 : 0;
}
