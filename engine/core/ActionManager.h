#pragma once
// Runs the actions of every node, once per frame, before other per-frame updates.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"

namespace engine {

class Node;

class ActionManager {
public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, Node* target) const;
    size_t getNumberOfRunningActionsInTarget(Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    struct Element {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
    };
    Element* find(Node* target) const;

    std::vector<std::unique_ptr<Element>> elements_;
    // Storage kept between frames so that a frame with running actions does not allocate:
    // elements whose actions have all finished, and the snapshots update() steps through.
    std::vector<std::unique_ptr<Element>> spareElements_;
    std::vector<Node*> steppingTargets_;
    std::vector<RefPtr<Action>> steppingActions_;
    bool updating_ = false;
};

}  // namespace engine
