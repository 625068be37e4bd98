#pragma once
// How hard a level is for a person, from the safe windows of its shots, and the rules the
// level curve keeps. measureLevel plays one level headless with the autoplayer and measures
// every shot (Autoplayer::safeFrames); the figures sum each level up and the rules are checked
// on one level (checkWait) and on the whole curve (checkCurve). levelcheck is one user; any
// program linked with the `difficulty` library can measure a level the same way.
//
//     difficulty::setUpEngine("Resources", scratchFolder);
//     difficulty::Measurement m = difficulty::measureLevel(7);
//     m.figures.oneIn();                       // 1 in N players tapping at random win it
//     difficulty::checkWait(m.figures);        // "" or the broken rule
//     difficulty::checkCurve(allHundred);      // the broken curve rules, one text each
#include <map>
#include <string>
#include <vector>

namespace difficulty {

/// Longest a player may have to wait for a safe shot, seconds.
constexpr float MAX_WAIT = 8.0f;
/// The first levels keep it shorter, so that the game starts briskly.
constexpr int BRISK_LEVELS = 10;
constexpr float BRISK_MAX_WAIT = 3.0f;
/// The wait rule's limit for `level`: BRISK_MAX_WAIT for levels 1..BRISK_LEVELS, else MAX_WAIT.
float maxWait(int level);
/// Seconds of waiting measured for every shot; a stretch without a safe moment that fills it
/// is reported at this length (and breaks MAX_WAIT).
constexpr float WINDOW = 16.0f;
/// Levels designed easier than both neighbours, and milestones designed harder.
const std::vector<int>& breathers();
const std::vector<int>& notches();
/// How much easier a breather, and how much harder a notch, must be than each neighbour: the
/// factor between their "1 in N" figures.
constexpr double STEP_FACTOR = 2.0;

/// One shot, seen from the moment its bullet is ready over the measured window.
struct ShotWindow {
    float safeFraction = 0;   // share of the time at which a tap lands a matching hit
    float longestUnsafe = 0;  // seconds, the longest stretch at which it does not
    float firstSafe = 0;      // seconds from ready to the first safe moment (the window when none)

    /// From one entry per frame (Autoplayer::safeFrames).
    static ShotWindow of(const std::vector<bool>& safe, float frameTime);
};

struct LevelFigures {
    int level = 0;
    std::vector<ShotWindow> shots;

    /// 1 / the product of the shots' safe fractions: one player in N who taps each shot at a
    /// moment of pure chance wins the level. Infinite when a shot has no safe moment.
    double oneIn() const;
    /// log10 of oneIn(): the figure the curve rules average and compare.
    double digits() const;
    /// The longest stretch without a safe shot over all shots, seconds, and its shot (from 1).
    float longestWait() const;
    int longestWaitShot() const;
    float meanSafe() const;
    float minSafe() const;
};

/// "" when the level keeps the wait rule (maxWait of its number), otherwise what breaks it.
std::string checkWait(const LevelFigures& figures);

/// The curve rules on levels 1..100 (every one of them must be in `levels`):
/// - it rises: the mean digits() of every block of ten levels (1-10, 11-20, ...) is higher than
///   the mean of the block before;
/// - breathers are at least STEP_FACTOR times easier than each neighbour;
/// - notches are at least STEP_FACTOR times harder than each neighbour (100: than 99 and 98).
/// Returns one text per broken rule; empty when the curve keeps them all.
std::vector<std::string> checkCurve(const std::map<int, LevelFigures>& levels);
/// The ten block means checkCurve compares, easiest first (levels 1-10 first).
std::vector<double> blockMeans(const std::map<int, LevelFigures>& levels);

/// "1 in 3.2", "1 in 47", "1 in 1.2e+06", "never".
std::string formatOneIn(double oneIn);

/// When a shot is safe, for a designer: one line per second of `safe` (one entry per frame),
/// each mark 0.1 s: '#' safe throughout, '+' safe for part of it, '.' never; then the safe
/// stretches as "safe at 0.00-0.40 s, 7.10-7.60 s". Lines end in '\n'.
std::string timeline(const std::vector<bool>& safe, float frameTime);

// [SECTION] Measuring one level

/// Game seconds of one frame of a measured game, and how long a level may take before the
/// measurement gives up on it.
constexpr float FRAME = 1.0f / 60.0f;
constexpr float GAME_TIME_LIMIT = 240.0f;

struct MeasureOptions {
    /// Keep every shot's safe frames in Measurement::safeFrames (for timeline()).
    bool keepSafeFrames = false;
    /// Print each shot, and what is on the rings after 20 s without one, to stderr.
    bool trace = false;
};

struct Measurement {
    enum class Outcome { Won, Lost, TimedOut, NoScene };
    Outcome outcome = Outcome::NoScene;
    int taps = 0;
    float seconds = 0;  // game seconds played
    float autoplayLongestWait =
        0;  // game seconds the autoplayer waited between two shots (or before the first)
    size_t bulletsLeft = 0;
    std::string hint;  // the level's hint: it introduces a mechanic
    LevelFigures figures;
    std::vector<std::vector<bool>> safeFrames;  // per shot, when asked for
};

/// The engine as levelcheck runs it: the game's resources under `resources`, progress and
/// settings in `scratchDataDir` (a folder of its own: every win is stored there), the phone's
/// 320x480 design size, hints in the HUD. No GL is needed: rings are measured, not drawn.
void setUpEngine(const std::string& resources, const std::string& scratchDataDir);

/// Plays level `number` on a fresh GameScene with the autoplayer at fixed frames of FRAME (real
/// physics, headless) and measures every shot from the moment its bullet is ready over WINDOW.
/// Takes well under a second. It runs on the App set up by setUpEngine and resets it before
/// and after, so a running game calls it from a process of its own (fork, then setUpEngine on a
/// scratch folder), never on its own App or data folder.
Measurement measureLevel(int number, const MeasureOptions& options = {});

}  // namespace difficulty
