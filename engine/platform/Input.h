#pragma once
// Mouse and touch events become one-by-one touches in design points (the dispatcher keeps the
// start, previous and current locations). The mouse is touch 0 while a button is held; each
// finger gets its own id from 1.
//
// TouchReplay plays a script of `time x y began|moved|ended` lines (seconds since start, design
// points, "#" starts a comment) through the same path, for demos and tests; a `time back` line
// presses the back key (App::pressBack) at that time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Event.h"

namespace engine {

class TouchInput {
public:
    static TouchInput& getInstance();

    /// Window pixels (origin top-left); converted through the Display's design resolution.
    void mouseButton(bool pressed, float pixelX, float pixelY);
    void mouseMotion(float pixelX, float pixelY);
    /// The wheel turned by `notches` (positive away from the player) with the pointer at this
    /// window pixel: sent as the MouseWheel event.
    void mouseWheel(float pixelX, float pixelY, float notches);
    /// A finger in normalised window coordinates (0..1, origin top-left).
    void finger(EventTouch::Phase phase, int64_t fingerId, float normalizedX, float normalizedY);
    /// Design points directly (tests and the replay).
    void touch(EventTouch::Phase phase, int id, Vec2 designPoint);
    bool isMouseDown() const { return mouseDown_; }
    /// Forgets held buttons and fingers (the app left the foreground).
    void reset();

private:
    TouchInput() = default;
    bool mouseDown_ = false;
    std::map<int64_t, int> fingerIds_;
    int nextFingerId_ = 1;
};

class TouchReplay {
public:
    struct Step {
        double time;
        Vec2 location;
        EventTouch::Phase phase;
        /// The back key instead of a touch.
        bool back = false;
    };

    /// Parses the script; false with "FILE:LINE: reason" in `error` on the first bad line.
    bool loadFile(const std::string& path, std::string& error);
    bool loadString(const std::string& text, std::string& error, const std::string& sourceName = "touches");
    /// Sends every step whose time is at most `elapsedSeconds` and not yet sent (touch id 0).
    void advance(double elapsedSeconds);
    bool isFinished() const { return next_ >= steps_.size(); }
    const std::vector<Step>& getSteps() const { return steps_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace engine
