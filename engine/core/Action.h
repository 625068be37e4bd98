#pragma once
// Actions change a node over time. An action runs on one target at a time; `runAction` hands it
// to the ActionManager, which holds a counted reference until the action is done or stopped.
//
// Actions are made and dropped by the dozen on a tap, so their memory comes from free lists of
// blocks, one list per block size and thread: an action's block, once it is freed, is the next
// action of that size (so of that type). The lists keep at most SPARE_BLOCKS_PER_SIZE blocks each.
#include <cstddef>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;
    static constexpr size_t SPARE_BLOCKS_PER_SIZE = 1024;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    /// Blocks of freed actions waiting on this thread's free lists.
    static size_t getSpareBlockCount();
    /// Blocks this thread took from the heap for actions so far (reuses not counted).
    static size_t getHeapBlockCount();

    virtual void startWithTarget(Node* target) { target_ = target; }
    /// Called when the action is removed before it is done, or after it is done.
    virtual void stop() { target_ = nullptr; }
    /// Advances by dt seconds.
    virtual void step(float dt) = 0;
    /// t from 0 to 1 over the action's duration.
    virtual void update(float t) {}
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // non-owning: the manager drops actions before the target goes away

private:
    int tag_ = INVALID_TAG;
};

class FiniteAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    float duration_ = 0;
};

/// An action with a duration: update(t) receives the elapsed fraction.
class TimedAction : public FiniteAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return elapsed_ >= duration_ && started_; }
    float getElapsed() const { return elapsed_; }

protected:
    explicit TimedAction(float duration);
    float elapsed_ = 0;
    bool firstTick_ = true;
    bool started_ = false;
};

/// An action that completes at once, on its first step.
class InstantAction : public FiniteAction {
public:
    void startWithTarget(Node* target) override {
        FiniteAction::startWithTarget(target);
        done_ = false;
    }
    void step(float dt) override {
        update(1);
        done_ = true;
    }
    bool isDone() const override { return done_; }

private:
    bool done_ = false;
};

}  // namespace engine
