/*
 * Turns per-frame safe/unsafe flags into difficulty figures, checks those figures against the wait
 * and curve rules, and obtains the flags by playing a level. measureLevel() builds the scene and
 * hands it to play(), which measures a waiting shot, lets the autoplayer tap, then steps the App
 * one frame. ShotWindow::of() condenses the flags of one shot, and LevelFigures combines the shots
 * of a level. App, GameManager and the level-ended handler are process-wide, so measurements must
 * run one after another.
 */
#include "tools/Difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "Classes/Autoplayer.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/R.h"
#include "Support/data/Localization.h"
#include "UI/ProgressHUD.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"

#include "engine/base/NumberText.h"

namespace difficulty {

namespace {

constexpr int LEVELS = 100;
constexpr int BLOCK = 10;

std::string format(const char* pattern, auto... values) {
    // Longer text is cut at 255 characters by snprintf.
    char text[256];
    const engine::CLocaleNumbers cNumbers;
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

const std::vector<int>& breathers() {
    // Levels here need a neighbour on both sides within 1-100, because checkCurve() looks up b - 1
    // and b + 1.
    static const std::vector<int> levels{45, 52, 59, 66, 73, 80, 87, 94};
    return levels;
}

const std::vector<int>& notches() {
    static const std::vector<int> levels{50, 75, 100};
    return levels;
}

// With flags no, no, yes, yes, no at 0.1 s a frame, firstSafe is 0.2, safeFraction 0.4 and
// longestUnsafe 0.2. Empty input leaves the figures at zero.
ShotWindow ShotWindow::of(const std::vector<bool>& safe, float frameTime) {
    ShotWindow window;
    if (safe.empty()) return window;
    size_t safeCount = 0, run = 0, longest = 0;
    bool seenSafe = false;
    for (size_t f = 0; f < safe.size(); ++f) {
        if (safe[f]) {
            ++safeCount;
            if (!seenSafe) window.firstSafe = float(f) * frameTime;
            seenSafe = true;
            run = 0;
        } else {
            // Updated on every unsafe frame, so a run that lasts to the end of the window counts
            // too.
            longest = std::max(longest, ++run);
        }
    }
    if (!seenSafe) window.firstSafe = float(safe.size()) * frameTime;
    window.safeFraction = float(safeCount) / float(safe.size());
    window.longestUnsafe = float(longest) * frameTime;
    return window;
}

// Safe fractions 0.5 and 0.25 multiply to 0.125, so 1 in 8. Without shots the product stays 1, and
// a zero product returns infinity instead of dividing by it.
double LevelFigures::oneIn() const {
    double chance = 1;
    for (const ShotWindow& shot : shots) chance *= shot.safeFraction;
    return chance > 0 ? 1 / chance : std::numeric_limits<double>::infinity();
}

double LevelFigures::digits() const {
    return std::log10(oneIn());
}

float LevelFigures::longestWait() const {
    float longest = 0;
    for (const ShotWindow& shot : shots) longest = std::max(longest, shot.longestUnsafe);
    return longest;
}

// Returns 0 when there are no shots; on a tie the earlier shot stays, because the comparison is
// strict.
int LevelFigures::longestWaitShot() const {
    int which = 0;
    for (size_t i = 0; i < shots.size(); ++i)
        if (which == 0 || shots[i].longestUnsafe > shots[size_t(which - 1)].longestUnsafe) which = int(i) + 1;
    return which;
}

float LevelFigures::meanSafe() const {
    if (shots.empty()) return 0;
    float sum = 0;
    for (const ShotWindow& shot : shots) sum += shot.safeFraction;
    return sum / float(shots.size());
}

float LevelFigures::minSafe() const {
    // Starts at 1, the highest possible fraction, so the first shot can lower it; without shots
    // the answer is 0.
    float least = shots.empty() ? 0 : 1;
    for (const ShotWindow& shot : shots) least = std::min(least, shot.safeFraction);
    return least;
}

float maxWait(int level) {
    return level >= 1 && level <= BRISK_LEVELS ? BRISK_MAX_WAIT : MAX_WAIT;
}

std::string checkWait(const LevelFigures& figures) {
    const float wait = figures.longestWait(), allowed = maxWait(figures.level);
    if (wait <= allowed) return "";
    // A wait that fills the window is just a lower bound, since measuring stopped there, hence "or
    // more" in the text.
    if (wait >= WINDOW)
        return format("shot %d has no safe moment for %.0f s or more (at most %.0f s allowed)",
                      figures.longestWaitShot(), double(WINDOW), double(allowed));
    return format("shot %d makes a player wait %.1f s for a safe shot (at most %.0f s allowed)",
                  figures.longestWaitShot(), double(wait), double(allowed));
}

// Levels missing from the map are left out of their block's mean, and a block with none gives 0,
// so a partial map is accepted here.
std::vector<double> blockMeans(const std::map<int, LevelFigures>& levels) {
    std::vector<double> means;
    for (int first = 1; first <= LEVELS; first += BLOCK) {
        double sum = 0;
        int count = 0;
        for (int n = first; n < first + BLOCK; ++n) {
            auto it = levels.find(n);
            if (it == levels.end()) continue;
            sum += it->second.digits();
            ++count;
        }
        means.push_back(count ? sum / count : 0);
    }
    return means;
}

std::vector<std::string> checkCurve(const std::map<int, LevelFigures>& levels) {
    std::vector<std::string> broken;
    // Stops at the first gap with a single message. Past this point levels.at() cannot throw for
    // levels 1-100.
    for (int n = 1; n <= LEVELS; ++n)
        if (!levels.count(n))
            return {format("the curve needs every level 1-%d; level %d was not measured", LEVELS, n)};
    auto digits = [&](int n) { return levels.at(n).digits(); };

    std::vector<double> means = blockMeans(levels);
    // Index b covers levels b * 10 + 1 to (b + 1) * 10, so b = 1 compares 11-20 with 1-10. Equal
    // means break the rule.
    for (size_t b = 1; b < means.size(); ++b)
        if (!(means[b] > means[b - 1]))
            broken.push_back(format(
                "rises: levels %zu-%zu average %.2f digits of \"1 in N\", not above %.2f of levels %zu-%zu",
                b * BLOCK + 1, (b + 1) * BLOCK, means[b], means[b - 1], (b - 1) * BLOCK + 1, b * BLOCK));

    // digits() is a logarithm, so a factor of 2 becomes a difference of about 0.30: a breather at
    // 1 in 40 needs neighbours of at least about 1 in 80.
    const double step = std::log10(STEP_FACTOR);
    for (int b : breathers())
        for (int neighbour : {b - 1, b + 1})
            if (!(digits(b) <= digits(neighbour) - step))
                broken.push_back(format("breather: level %d (%s) is not %.0fx easier than level %d (%s)", b,
                                        formatOneIn(levels.at(b).oneIn()).c_str(), STEP_FACTOR, neighbour,
                                        formatOneIn(levels.at(neighbour).oneIn()).c_str()));
    for (int m : notches()) {
        // The last level has none above it, so 100 is compared with 99 and 98.
        std::vector<int> neighbours =
            m < LEVELS ? std::vector<int>{m - 1, m + 1} : std::vector<int>{m - 1, m - 2};
        for (int neighbour : neighbours)
            if (!(digits(m) >= digits(neighbour) + step))
                broken.push_back(format("notch: level %d (%s) is not %.0fx harder than level %d (%s)", m,
                                        formatOneIn(levels.at(m).oneIn()).c_str(), STEP_FACTOR, neighbour,
                                        formatOneIn(levels.at(neighbour).oneIn()).c_str()));
    }
    return broken;
}

std::string formatOneIn(double oneIn) {
    if (!std::isfinite(oneIn)) return "never";
    if (oneIn < 10) return format("1 in %.1f", oneIn);
    if (oneIn < 1e5) return format("1 in %.0f", oneIn);
    return format("1 in %.1e", oneIn);
}

std::string timeline(const std::vector<bool>& safe, float frameTime) {
    // At 60 frames a second a mark covers 6 frames. The minimum of 1 keeps the division below
    // valid when a frame is longer than 0.2 s.
    const size_t perMark = std::max<size_t>(1, size_t(std::lround(0.1 / double(frameTime))));
    // Rounds up, so 13 frames at 6 per mark give 3 marks, the last covering one frame.
    const size_t marks = (safe.size() + perMark - 1) / perMark;
    std::string text;
    for (size_t mark = 0; mark < marks; ++mark) {
        if (mark % 10 == 0) text += format("%s%3zu s  ", mark ? "\n" : "", mark / 10);
        size_t safeCount = 0, frames = 0;
        for (size_t f = mark * perMark; f < std::min(safe.size(), (mark + 1) * perMark); ++f, ++frames)
            safeCount += safe[f] ? 1 : 0;
        // Compared with the frames actually counted, so a shorter last mark can still be '#'.
        text += safeCount == frames ? '#' : safeCount ? '+' : '.';
    }
    if (marks) text += '\n';
    std::string stretches;
    for (size_t f = 0; f < safe.size();) {
        if (!safe[f]) {
            ++f;
            continue;
        }
        // `end` is one past the last safe frame: frames 0 to 23 at 60 a second print as 0.00-0.40.
        size_t end = f;
        while (end < safe.size() && safe[end]) ++end;
        stretches += format("%s%.2f-%.2f s", stretches.empty() ? "" : ", ", double(f) * frameTime,
                            double(end) * frameTime);
        f = end;
    }
    return text + (stretches.empty() ? "never safe" : "safe at " + stretches) + "\n";
}

// [SECTION] Measuring one level

namespace {

/// Frames of waiting measured for every shot.
constexpr int WINDOW_FRAMES = int(WINDOW / FRAME + 0.5f);

void traceWaiting(int number, const GameScene& game) {
    std::fprintf(stderr, "level %d: waiting 20 s for a shot; next bullet colour %d,%d,%d\n", number,
                 game.getBullets().back()->getColor().r, game.getBullets().back()->getColor().g,
                 game.getBullets().back()->getColor().b);
    int k = 0;
    for (const OrbitNodeHelper& orbit : game.getOrbits()) {
        ++k;
        // Nodes without a parent are skipped. The angle is reduced to one turn with its sign kept,
        // so 725 prints as 5.0 and -725 as -5.0.
        for (const auto& node : orbit.getNodes())
            if (node->getParent())
                std::fprintf(stderr, "    orbit %d: segment rotation %.1f colour %d,%d,%d\n", k,
                             std::fmod(node->getRotation(), 360.0f), node->getColor().r, node->getColor().g,
                             node->getColor().b);
    }
}

/// The frame loop: every shot measured once its bullet is ready, and a tap whenever one is safe.
void play(int number, GameScene& game, const MeasureOptions& options, Measurement& measurement,
          const std::optional<GameScene::Outcome>& outcome) {
    auto& app = engine::App::getInstance();
    GameManager* manager = GameManager::getInstance();
    // Read before the first frame, so that a win during this game shows as a rise in the count.
    const int completedBefore = manager->getCompletedLevelsCount();
    Autoplayer player;
    bool measured = false;  // the shot waiting now has been measured
    const int frameLimit = int(GAME_TIME_LIMIT / FRAME);
    int frame = 0, lastShotFrame = 0;
    bool ended = false;
    // `outcome` belongs to measureLevel() and is filled in by the level-ended handler while frames
    // are stepped, so it can end the loop between two passes.
    for (; frame < frameLimit && !outcome; ++frame) {
        const Autoplayer::View view = game.getAutoplayView();
        // Measuring comes before the tap below and uses the same view, so the window starts at the
        // moment the bullet is ready. `measured` stays set until a tap, which keeps a waiting shot
        // from being recorded twice.
        if (!measured && game.getState() == GameScene::PLAYING && player.isReady(view)) {
            std::vector<bool> safe = player.safeFrames(view, WINDOW_FRAMES);
            // The figures must be taken before `safe` is moved into safeFrames.
            measurement.figures.shots.push_back(ShotWindow::of(safe, FRAME));
            if (options.keepSafeFrames) measurement.safeFrames.push_back(std::move(safe));
            measured = true;
        }
        if (game.getState() == GameScene::PLAYING && player.tapIfSafe(view, game.getPositionForBullet(0))) {
            // Counted from the previous tap, or from the start for the first, so it includes the
            // time until the bullet is ready. Taps at frames 120 and 210 give 1.5 s.
            measurement.autoplayLongestWait =
                std::max(measurement.autoplayLongestWait, float(frame - lastShotFrame) * FRAME);
            lastShotFrame = frame;
            measured = false;
            if (options.trace)
                std::fprintf(stderr, "level %d: shot %d at %.2f s, %zu bullets left\n", number,
                             player.getTapCount(), frame * FRAME, game.getBullets().size());
        }
        // Equality prints the state once per wait, where >= would repeat it on every later frame.
        if (options.trace && frame - lastShotFrame == int(20 / FRAME)) traceWaiting(number, game);
        app.stepFrame(FRAME);
        // Judged once, on the first frame seen as ENDED. The loop then keeps stepping so that the
        // handler can still report, up to the frame limit.
        if (game.getState() == GameScene::ENDED && !ended) {
            ended = true;
            // Progress proves a win just for a level not completed before: the count must go from
            // below `number` to at least `number`.
            const bool won = manager->getCompletedLevelsCount() >= number && completedBefore < number;
            measurement.outcome = won ? Measurement::Outcome::Won : Measurement::Outcome::Lost;
        }
    }
    if (!ended) measurement.outcome = Measurement::Outcome::TimedOut;
    // The scene's own word, when its end timeline has run: progress alone cannot tell a win of a
    // level below the highest one completed in this process.
    if (outcome)
        measurement.outcome =
            *outcome == GameScene::Outcome::Victory ? Measurement::Outcome::Won : Measurement::Outcome::Lost;
    measurement.taps = player.getTapCount();
    measurement.seconds = float(frame) * FRAME;
    measurement.bulletsLeft = game.getBullets().size();
}

}  // namespace

void setUpEngine(const std::string& resources, const std::string& scratchDataDir) {
    engine::Files* files = engine::Files::getInstance();
    files->setResourceRoot(resources);
    files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
    // The writable folder is set before reload(), so that the settings are read with the scratch
    // folder in place.
    files->setWritableFolder(scratchDataDir);
    engine::UserDefaults::getInstance()->reload();
    auto& app = engine::App::getInstance();
    app.setDesignSize(engine::Size(320, 480));
    app.setContentScaleFactor(2);
    // As at the game's start-up: hints are shown in the HUD, in the player's language.
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    Localization::sAvailableLanguages = {"en", "ru"};
}

Measurement measureLevel(int number, const MeasureOptions& options) {
    Measurement measurement;
    auto& app = engine::App::getInstance();
    app.reset();
    app.setAnimationInterval(FRAME);
    GameManager* manager = GameManager::getInstance();
    // The level has to be chosen before createScene(), which is not given its number.
    manager->setCurrentLevel(number);

    std::optional<GameScene::Outcome> outcome;
    // The handler refers to the local `outcome`, so it must be cleared on every way out of this
    // function, as both returns below do.
    GameScene::setLevelEndedHandler([&](GameScene*, GameScene::Outcome o) { outcome = o; });
    engine::Scene* scene = GameScene::createScene(false);
    app.start(scene);
    GameScene* game =
        scene->getChildrenCount() ? dynamic_cast<GameScene*>(scene->getChildren().front()) : nullptr;
    if (!game) {
        GameScene::setLevelEndedHandler({});
        return measurement;  // NoScene
    }
    // Holds the game for as long as play() needs it, since play() still reads its bullets after
    // the last frame.
    engine::RefPtr<GameScene> keep(game);
    measurement.hint = manager->getLevel(number).hint;
    measurement.figures.level = number;
    play(number, *game, options, measurement, outcome);
    GameScene::setLevelEndedHandler({});
    app.reset();
    return measurement;
}

}  // namespace difficulty
