#include "tools/Difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace difficulty {

namespace {

constexpr int LEVELS = 100;
constexpr int BLOCK = 10;

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

const std::vector<int>& breathers() {
    static const std::vector<int> levels{45, 52, 59, 66, 73, 80, 87, 94};
    return levels;
}

const std::vector<int>& notches() {
    static const std::vector<int> levels{50, 75, 100};
    return levels;
}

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
            longest = std::max(longest, ++run);
        }
    }
    if (!seenSafe) window.firstSafe = float(safe.size()) * frameTime;
    window.safeFraction = float(safeCount) / float(safe.size());
    window.longestUnsafe = float(longest) * frameTime;
    return window;
}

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
    float least = shots.empty() ? 0 : 1;
    for (const ShotWindow& shot : shots) least = std::min(least, shot.safeFraction);
    return least;
}

std::string checkWait(const LevelFigures& figures) {
    float wait = figures.longestWait();
    if (wait <= MAX_WAIT) return "";
    if (wait >= WINDOW)
        return format("shot %d has no safe moment for %.0f s or more (at most %.0f s allowed)",
                      figures.longestWaitShot(), double(WINDOW), double(MAX_WAIT));
    return format("shot %d makes a player wait %.1f s for a safe shot (at most %.0f s allowed)",
                  figures.longestWaitShot(), double(wait), double(MAX_WAIT));
}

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
    for (int n = 1; n <= LEVELS; ++n)
        if (!levels.count(n))
            return {format("the curve needs every level 1-%d; level %d was not measured", LEVELS, n)};
    auto digits = [&](int n) { return levels.at(n).digits(); };

    std::vector<double> means = blockMeans(levels);
    for (size_t b = 1; b < means.size(); ++b)
        if (!(means[b] > means[b - 1]))
            broken.push_back(format(
                "rises: levels %zu-%zu average %.2f digits of \"1 in N\", not above %.2f of levels %zu-%zu",
                b * BLOCK + 1, (b + 1) * BLOCK, means[b], means[b - 1], (b - 1) * BLOCK + 1, b * BLOCK));

    const double step = std::log10(STEP_FACTOR);
    for (int b : breathers())
        for (int neighbour : {b - 1, b + 1})
            if (!(digits(b) <= digits(neighbour) - step))
                broken.push_back(format("breather: level %d (%s) is not %.0fx easier than level %d (%s)", b,
                                        formatOneIn(levels.at(b).oneIn()).c_str(), STEP_FACTOR, neighbour,
                                        formatOneIn(levels.at(neighbour).oneIn()).c_str()));
    for (int m : notches()) {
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

}  // namespace difficulty
