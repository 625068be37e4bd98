#pragma once
// --watch: the level file of --level N watched on disk. When it changes (its modification time or
// size, looked at a few times a second) the new text is checked and, when good, the level
// reloads in the running window as a new game scene. Each version that loads is measured by
// levelcheck (the program built next to this one, run on that one level: the same static rules
// and the same difficulty measurement as the full run), and its figures are printed and, under
// --stats, shown in the corner. A version that is not JSON or breaks a static rule leaves the
// last good level on screen and prints one line saying what is wrong and where.
//
//     LevelWatch watch(12, {.figuresInCorner = true});
//     watch.start();                // measures the level on screen
//     every frame: watch.poll();
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "engine/base/RefPtr.h"

namespace engine {
class Label;
class Scene;
}  // namespace engine

namespace ringshot {

struct LevelWatchDef {
    /// Show the figures above the --stats line.
    bool figuresInCorner = false;
    /// The levelcheck program; empty for the one beside this executable (build/tools/levelcheck).
    std::string levelcheck{};
};

class LevelWatch {
public:
    LevelWatch(int level, LevelWatchDef def);
    ~LevelWatch();

    void start();
    /// Looks at the file (at most every POLL_SECONDS of wall time) and takes in a finished
    /// measurement; reloads the level when a checked version is good.
    void poll();

    static constexpr double POLL_SECONDS = 0.2;

    // The pieces on plain text (tested on their own).
    /// "" for a JSON object; otherwise what is wrong and where ("line 3, column 7: ...").
    static std::string describeJsonProblem(const std::string& text);
    struct Verdict {
        /// The level may be shown: it keeps the static rules (autoplay and wait results are
        /// figures, not reasons to keep the old level).
        bool loadable = false;
        /// "1 in 286, longest wait 7.0 s (shot 4)", or levelcheck's failed rule and detail.
        std::string text;
    };
    /// What levelcheck's output says about one level.
    static Verdict readLevelcheckOutput(const std::string& output, int level);

private:
    struct Stamp {
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool exists = false;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void check(bool reload);
    void finishMeasurement();
    void reload(const std::string& figures);
    void reportReload();
    void placeFigures(engine::Scene* scene, const std::string& figures);

    int level_;
    LevelWatchDef def_;
    std::string path_;
    Stamp seen_;
    std::chrono::steady_clock::time_point nextLook_{};
    std::future<std::string> measurement_;
    bool measuringReload_ = false;
    /// The file changed again while a measurement ran: check it once that one is in.
    bool changedMeanwhile_ = false;
    engine::RefPtr<engine::Label> figuresLabel_;
    /// The scene a reload showed, until it runs.
    engine::RefPtr<engine::Scene> reloading_;
    std::string reloadFigures_;
};

}  // namespace ringshot
