#include "platform/desktop/SessionFiles.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <fstream>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace ringshot {

namespace {

bool openForWriting(const std::string& path, const char* flag, std::FILE*& file, std::string& error) {
    file = std::fopen(path.c_str(), "w");
    if (!file) error = std::string(flag) + ": cannot write " + path;
    return file != nullptr;
}

bool closeFile(std::FILE*& file) {
    if (!file) return true;
    const bool ok = std::ferror(file) == 0 && std::fclose(file) == 0;
    file = nullptr;
    return ok;
}

/// The shortest text that reads back as the same double: a replay compares it with the game
/// clock, and a time rounded up would arrive one frame late.
std::string exactSeconds(double seconds) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, seconds);
    return std::string(text, result.ptr);
}

}  // namespace

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long sizePages = 0, residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return 0;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

// [SECTION] StatsFile

StatsFile::~StatsFile() {
    close();
}

bool StatsFile::open(const std::string& path, std::string& error) {
    path_ = path;
    if (!openForWriting(path, "--stats-file", file_, error)) return false;
    std::fprintf(file_, "%s\n", HEADER);
    return true;
}

void StatsFile::writeFrame(long frame, int level) {
    if (!file_) return;
    std::fprintf(file_, "%ld,%d,%u,%zu,%ld\n", frame, level,
                 engine::Renderer::getInstance().getLastFrameStats().drawCalls,
                 size_t(engine::RenderTarget::getAtlasPageCount()), residentKilobytes());
}

bool StatsFile::close() {
    return closeFile(file_);
}

// [SECTION] PlayRecorder

PlayRecorder::~PlayRecorder() {
    close();
}

bool PlayRecorder::open(const std::string& path, std::string& error) {
    path_ = path;
    if (!openForWriting(path, "--record", file_, error)) return false;
    std::fprintf(file_,
                 "# recorded by ringshot --record: time x y phase (seconds of game clock, design points)\n");
    return true;
}

std::string PlayRecorder::touchLine(double time, engine::Vec2 point, const char* phase) {
    return exactSeconds(time) + " " + exactSeconds(point.x) + " " + exactSeconds(point.y) + " " + phase;
}

std::string PlayRecorder::backLine(double time) {
    return exactSeconds(time) + " back";
}

void PlayRecorder::write(const std::string& line) {
    if (!file_) return;
    std::fprintf(file_, "%s\n", line.c_str());
}

void PlayRecorder::install() {
    engine::App& app = engine::App::getInstance();
    engine::EventDispatcher& dispatcher = app.getEventDispatcher();
    auto* touches = engine::TouchListener::create();
    auto now = [] { return engine::App::getInstance().getTotalTime(); };
    // Claiming without swallowing: the recorder hears the touch's moves and end, and every
    // listener after it still gets the touch as if the recorder were not there.
    touches->onPress = [this, now](engine::Touch* touch, engine::Event*) {
        write(touchLine(now(), touch->getLocation(), "began"));
        return true;
    };
    touches->onDrag = [this, now](engine::Touch* touch, engine::Event*) {
        write(touchLine(now(), touch->getLocation(), "moved"));
    };
    touches->onRelease = [this, now](engine::Touch* touch, engine::Event*) {
        write(touchLine(now(), touch->getLocation(), "ended"));
    };
    // A cancelled touch is not written: what cancels it (a scene change) happens again in the replay.
    dispatcher.addEventListenerWithFixedPriority(touches, INT_MIN);
    touches_ = touches;
    // Not handling the key passes it on to the screen or dialog that takes it.
    auto* back = engine::EventListenerBack::create([this, now] {
        write(backLine(now()));
        return false;
    });
    dispatcher.addEventListenerWithFixedPriority(back, INT_MIN);
    back_ = back;
}

bool PlayRecorder::close() {
    touches_ = nullptr;
    back_ = nullptr;
    return closeFile(file_);
}

}  // namespace ringshot
