/*
 * Turns mouse, finger and scripted input into touches in design coordinates for the event
 * dispatcher. Live positions are converted from pixels through Display first, while scripted
 * points are passed on as written. TouchReplay parses a whole script into steps ordered by time,
 * and advance plays them through the same TouchInput::touch that live input uses, or as back
 * presses. Parsing a script rewinds playback to its first step.
 */
#include "engine/platform/Input.h"

#include <filesystem>
#include <sstream>

#include "engine/base/NumberText.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"

namespace engine {

TouchInput& TouchInput::getInstance() {
    static TouchInput input;
    return input;
}

void TouchInput::touch(EventTouch::Phase phase, int id, Vec2 designPoint) {
    App::getInstance().getEventDispatcher().handleTouch(phase, id, designPoint);
}

// The mouse acts as touch id 0. Comparing with mouseDown_ lets only changes through, so a repeated
// press sends no second Began.
void TouchInput::mouseButton(bool pressed, float pixelX, float pixelY) {
    if (pressed == mouseDown_) return;  // a release without a press (focus came back mid-drag)
    mouseDown_ = pressed;
    touch(pressed ? EventTouch::Phase::Began : EventTouch::Phase::Ended, 0,
          Display::getInstance().convertPixelToDesign(pixelX, pixelY));
}

void TouchInput::mouseMotion(float pixelX, float pixelY) {
    if (!mouseDown_) return;
    touch(EventTouch::Phase::Moved, 0, Display::getInstance().convertPixelToDesign(pixelX, pixelY));
}

// The dispatcher gets the address of a local, valid only until this method returns.
void TouchInput::mouseWheel(float pixelX, float pixelY, float notches) {
    MouseWheel wheel;
    wheel.location = Display::getInstance().convertPixelToDesign(pixelX, pixelY);
    wheel.notches = notches;
    App::getInstance().getEventDispatcher().sendNamedEvent(MouseWheel::EVENT_NAME, &wheel);
}

// Maps the platform's 64-bit finger ids to ints counted up from nextFingerId_, each kept from
// Began until Ended or Cancelled. A second Began for a known finger is dropped, and so is any
// other phase for an unknown one.
void TouchInput::finger(EventTouch::Phase phase, int64_t fingerId, float normalizedX, float normalizedY) {
    int id = 0;
    auto found = fingerIds_.find(fingerId);
    if (phase == EventTouch::Phase::Began) {
        if (found != fingerIds_.end()) return;
        id = nextFingerId_++;
        fingerIds_[fingerId] = id;
    } else {
        if (found == fingerIds_.end()) return;
        id = found->second;
        if (phase == EventTouch::Phase::Ended || phase == EventTouch::Phase::Cancelled)
            fingerIds_.erase(found);
    }
    // Finger positions are fractions of the frame: 0.5 across a frame 800 wide becomes pixel 400.
    const Size frame = Display::getInstance().getFrameSize();
    touch(phase, id,
          Display::getInstance().convertPixelToDesign(normalizedX * frame.width, normalizedY * frame.height));
}

// Sends no touch itself; later moves and releases of the forgotten button and fingers are ignored
// until a new press.
void TouchInput::reset() {
    mouseDown_ = false;
    fingerIds_.clear();
}

bool TouchReplay::loadFile(const std::string& path, std::string& error) {
    // The player's own file: a relative name is from the working folder, not a resource.
    std::error_code ignored;
    // An empty path stays empty and is refused below. This overload of absolute reports failure
    // with an empty path instead of throwing.
    const std::string fullPath = path.empty() ? path : std::filesystem::absolute(path, ignored).string();
    std::string text;
    if (fullPath.empty() || !Files::readRegularFile(fullPath, text)) {
        error = path + ": cannot read the touch script";
        return false;
    }
    return loadString(text, error, path);
}

bool TouchReplay::loadString(const std::string& text, std::string& error, const std::string& sourceName) {
    steps_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double lastTime = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so error messages give the real line
        // in the script.
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string timeText, xText, yText, phaseText, extra;
        if (!(fields >> timeText)) continue;  // blank or comment
        // One bad line rejects the whole script: the steps parsed so far are dropped.
        auto fail = [&](const std::string& reason) {
            error = sourceName + ":" + std::to_string(number) + ": " + reason;
            steps_.clear();
            return false;
        };
        if (!(fields >> xText)) return fail("expected `time x y began|moved|ended` or `time back`");
        double time = 0, x = 0, y = 0;
        if (!parseNumber(timeText, time) || time < 0) return fail("bad time \"" + timeText + "\"");
        // advance stops at the first step that is not yet due, so it relies on this order. Equal
        // times are accepted and play in script order.
        if (time < lastTime) return fail("times must not go backwards");
        if (xText == "back") {
            // The back key (Escape), between the touches.
            if (fields >> extra) return fail("unexpected text after `back`");
            lastTime = time;
            // The point and phase only fill the fields; advance checks the back flag first and
            // reads neither.
            steps_.push_back({time, Vec2::ZERO, EventTouch::Phase::Cancelled, true});
            continue;
        }
        if (!(fields >> yText >> phaseText))
            return fail("expected `time x y began|moved|ended` or `time back`");
        if (fields >> extra) return fail("unexpected text after the phase");
        if (!parseNumber(xText, x) || !parseNumber(yText, y))
            return fail("bad point \"" + xText + " " + yText + "\"");
        EventTouch::Phase phase;
        if (phaseText == "began")
            phase = EventTouch::Phase::Began;
        else if (phaseText == "moved")
            phase = EventTouch::Phase::Moved;
        else if (phaseText == "ended")
            phase = EventTouch::Phase::Ended;
        else
            return fail("bad phase \"" + phaseText + "\" (began, moved or ended)");
        lastTime = time;
        steps_.push_back({time, Vec2(float(x), float(y)), phase});
    }
    return true;
}

// Takes the time since the script's zero, not a frame's length. With steps at 0.5, 0.6 and 2,
// advance(1) plays the first two and leaves next_ at 2, so none is played twice.
void TouchReplay::advance(double elapsedSeconds) {
    while (next_ < steps_.size() && steps_[next_].time <= elapsedSeconds) {
        const Step& step = steps_[next_++];
        if (step.back)
            App::getInstance().pressBack();
        else
            TouchInput::getInstance().touch(step.phase, 0, step.location);
    }
}

}  // namespace engine
