#pragma once
// What a launcher run writes about itself besides the game's own saves: the per-frame figures of
// --stats-file and the touch script of --record.
//
//     StatsFile stats;  stats.open("run.csv", error);   stats.writeFrame(frame, level);
//     PlayRecorder recorder;  recorder.open("play.txt", error);  recorder.install();
// A recorded script is read back by --touches (engine::TouchReplay): each line carries the game
// clock (App::getTotalTime) of the frame the touch arrived in, so a fixed-step replay sends it
// before the same frame.
#include <cstdio>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace engine {
class EventListener;
}

namespace ringshot {

/// The process's resident set in KiB from /proc/self/statm; 0 when it cannot be read.
long residentKilobytes();

class StatsFile {
public:
    StatsFile() = default;
    StatsFile(const StatsFile&) = delete;
    StatsFile& operator=(const StatsFile&) = delete;
    ~StatsFile();

    /// Creates the file and writes the header; false with a one-line reason.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    /// One row for the frame just drawn: the renderer's draw calls, the atlas pages, the RSS.
    void writeFrame(long frame, int level);
    /// Flushes and closes; false when a write failed on the way.
    bool close();

    static constexpr const char* HEADER = "frame,level,draw_calls,atlas_pages,rss_kb";

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

class PlayRecorder {
public:
    PlayRecorder() = default;
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;
    ~PlayRecorder();

    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    /// Listens ahead of every other listener, claiming nothing from them: each touch that reaches
    /// the game and each back press is written as it arrives.
    void install();
    bool close();

    // The script's lines (public for the tests): "TIME x y began", "TIME back".
    static std::string touchLine(double time, engine::Vec2 point, const char* phase);
    static std::string backLine(double time);

private:
    void write(const std::string& line);
    std::FILE* file_ = nullptr;
    std::string path_;
    engine::RefPtr<engine::EventListener> touches_, back_;
};

}  // namespace ringshot
