/*
 * Declares the actions that game code builds through `create` and runs on a node. Simple ones
 * derive from TimedAction or InstantAction, store a start value in startWithTarget() and write to
 * the node in update(). EaseInOut, Sequence and Repeat hold other actions by reference and forward
 * start, step or update, and stop to them. Constructors are private or protected, so outside code
 * obtains instances through `create`.
 */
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

// Base of FadeOut and FadeIn, which only fix the end value at 0 and 255.
class FadeTo : public TimedAction {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : TimedAction(duration), toOpacity_(opacity) {}
    // fromOpacity_ is replaced at each start; the default does not set where a fade begins.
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

// Blends red, green and blue separately from the node's colour at the start.
class TintTo : public TimedAction {
public:
    static TintTo* create(float duration, Rgb8 color);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    TintTo(float duration, Rgb8 color) : TimedAction(duration), to_(color) {}
    Rgb8 from_, to_;
};

// Overrides nothing, so it changes nothing on the node; its use is the time it takes up, for
// instance between two steps of a Sequence.
class Wait : public TimedAction {
public:
    static Wait* create(float duration);

private:
    explicit Wait(float duration) : TimedAction(duration) {}
};

// Ends at a fixed position wherever the node was, so a second pass started from that position goes
// nowhere; MoveBy keeps moving.
class MoveTo : public TimedAction {
public:
    static MoveTo* create(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveTo(float duration, Vec2 position) : TimedAction(duration), to_(position) {}
    Vec2 from_, to_;
};

class MoveBy : public TimedAction {
public:
    static MoveBy* create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveBy(float duration, Vec2 delta) : TimedAction(duration), delta_(delta) {}
    // from_ is read at each start, while delta_ stays as given.
    Vec2 from_, delta_;
};

class ScaleTo : public TimedAction {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float duration, float sx, float sy) : TimedAction(duration), toX_(sx), toY_(sy) {}
    // Protected because ScaleBy overwrites the end values at each start.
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
    // The factors are kept apart from toX_ and toY_, which hold their product with the starting
    // scale; multiplying in place would compound the factors at every start.
    float byX_, byY_;
};

class RotateTo : public TimedAction {
public:
    static RotateTo* create(float duration, float degreesClockwise);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateTo(float duration, float degrees) : TimedAction(duration), to_(degrees) {}
    float from_ = 0, to_;
};

// Adds to the starting angle without wrapping, so 720 makes two full turns.
class RotateBy : public TimedAction {
public:
    static RotateBy* create(float duration, float degreesClockwise);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateBy(float duration, float degrees) : TimedAction(duration), by_(degrees) {}
    float from_ = 0, by_;
};

/// Eases the inner action: slow at both ends. rate 2 is quadratic, 3 cubic.
class EaseInOut : public TimedAction {
public:
    static EaseInOut* create(TimedAction* inner, float rate);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    // A null inner action is accepted and gives a duration of 0 and an update() that does nothing.
    EaseInOut(TimedAction* inner, float rate);
    // Holds a reference, since the autoreleased inner action would otherwise go away at the next
    // pool drain.
    RefPtr<TimedAction> inner_;
    float rate_;
};

/// Runs actions one after the other; the duration is the sum of theirs.
class Sequence : public TimedAction {
public:
    static Sequence* create(std::initializer_list<FiniteAction*> actions);
    static Sequence* create(const std::vector<FiniteAction*>& actions);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    // Depends on the position in the list, not on elapsed time, so a long frame cannot finish the
    // sequence before its children have run. started_ matters for an empty sequence: 0 >= 0 would
    // otherwise count as done before it was started.
    bool isDone() const override { return current_ >= count_ && started_; }

private:
    Sequence(FiniteAction* const* actions, size_t count);
    // Requires i < count_. Index 5, for example, is the second entry of more_.
    FiniteAction* at(size_t i) const {
        return i < INLINE_ACTIONS ? first_[i].get() : more_[i - INLINE_ACTIONS].get();
    }

    // Most sequences are two or three steps: those live in the action itself, off the heap.
    static constexpr size_t INLINE_ACTIONS = 4;
    RefPtr<FiniteAction> first_[INLINE_ACTIONS];
    std::vector<RefPtr<FiniteAction>> more_;
    size_t count_ = 0;
    // Index of the running child; equal to count_ once the last has finished.
    size_t current_ = 0;
};

/// Runs an interval action `times` times (0 = forever).
class Repeat : public TimedAction {
public:
    static Repeat* create(TimedAction* inner, unsigned times);
    // Its reported duration is 0, as the inner duration is multiplied by 0 times. Inside a
    // Sequence it adds nothing to the total, and the steps after it are not reached because it
    // does not finish.
    static Repeat* createForever(TimedAction* inner) { return create(inner, 0); }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    // times_ is tested first, since 0 passes would otherwise count as complete from the start.
    bool isDone() const override { return times_ != 0 && count_ >= times_; }

private:
    Repeat(TimedAction* inner, unsigned times);
    // Restarted for each pass, so the same object runs every time and must set itself up again in
    // startWithTarget().
    RefPtr<TimedAction> inner_;
    unsigned times_, count_ = 0;
};

class RemoveSelf : public InstantAction {
public:
    static RemoveSelf* create(Cleanup cleanup = Cleanup::Yes);
    void update(float t) override;

private:
    explicit RemoveSelf(Cleanup cleanup) : cleanup_(cleanup) {}
    Cleanup cleanup_;
};

// The function and whatever it captures live as long as the action, not just until the call.
class Call : public InstantAction {
public:
    static Call* create(std::function<void()> function);
    void update(float t) override;

private:
    explicit Call(std::function<void()> function) : function_(std::move(function)) {}
    std::function<void()> function_;
};

class Show : public InstantAction {
public:
    static Show* create();
    void update(float t) override;
};

class Hide : public InstantAction {
public:
    static Hide* create();
    void update(float t) override;
};

}  // namespace engine
