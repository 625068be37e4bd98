#pragma once
// How hard a level is for a person, from the safe windows of its shots, and the rules the
// level curve keeps. levelcheck measures every shot (Autoplayer::safeFrames), sums each level
// up here and checks the rules on the whole curve.
//
//     difficulty::LevelFigures figures{level, {difficulty::ShotWindow::of(safe, 1 / 60.f), ...}};
//     figures.oneIn();                         // 1 in N players tapping at random win it
//     difficulty::checkWait(figures);          // "" or the broken rule
//     difficulty::checkCurve(allHundred);      // the broken curve rules, one text each
#include <map>
#include <string>
#include <vector>

namespace difficulty {

/// Longest a player may have to wait for a safe shot, seconds.
constexpr float MAX_WAIT = 8.0f;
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

/// "" when the level keeps the wait rule, otherwise what breaks it.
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

}  // namespace difficulty
