#pragma once
// The concrete actions: fades, delay, moves, scales, rotation, easing, sequence, repeat,
// remove-self and call-function. Each `create` returns an autoreleased action.
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace engine {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), toOpacity_(opacity) {}
    uint8_t fromOpacity_ = 255, toOpacity_;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

private:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, Color3B color);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    TintTo(float duration, Color3B color) : ActionInterval(duration), to_(color) {}
    Color3B from_, to_;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

private:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveTo(float duration, Vec2 position) : ActionInterval(duration), to_(position) {}
    Vec2 from_, to_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
    Vec2 from_, delta_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), toX_(sx), toY_(sy) {}
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

/// Multiplies the scale the target has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;

private:
    ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, sx, sy), byX_(sx), byY_(sy) {}
    float byX_, byY_;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degreesClockwise);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateTo(float duration, float degrees) : ActionInterval(duration), to_(degrees) {}
    float from_ = 0, to_;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degreesClockwise);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateBy(float duration, float degrees) : ActionInterval(duration), by_(degrees) {}
    float from_ = 0, by_;
};

/// Eases the inner action: slow at both ends. rate 2 is quadratic, 3 cubic.
class EaseInOut : public ActionInterval {
public:
    static EaseInOut* create(ActionInterval* inner, float rate);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    EaseInOut(ActionInterval* inner, float rate);
    RefPtr<ActionInterval> inner_;
    float rate_;
};

/// Runs actions one after the other; the duration is the sum of theirs.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return current_ >= actions_.size() && started_; }

private:
    explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    size_t current_ = 0;
};

/// Runs an interval action `times` times (0 = forever).
class Repeat : public ActionInterval {
public:
    static Repeat* create(ActionInterval* inner, unsigned times);
    static Repeat* createForever(ActionInterval* inner) { return create(inner, 0); }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return times_ != 0 && count_ >= times_; }

private:
    Repeat(ActionInterval* inner, unsigned times);
    RefPtr<ActionInterval> inner_;
    unsigned times_, count_ = 0;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(Cleanup cleanup = Cleanup::Yes);
    void update(float t) override;

private:
    explicit RemoveSelf(Cleanup cleanup) : cleanup_(cleanup) {}
    Cleanup cleanup_;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    void update(float t) override;

private:
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}
    std::function<void()> function_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
};

}  // namespace engine
