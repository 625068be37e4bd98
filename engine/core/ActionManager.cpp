/*
 * Steps the running actions of each unpaused node, kept as one element per node with a list of
 * counted references. update works from snapshots and looks the element up again after each step,
 * because a step may add, remove or pause actions through the other methods. Removal takes an
 * action out of its list before calling stop. Emptied elements stay in elements_ until the
 * outermost update moves them to spareElements_, where addAction picks them up again.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace engine {

ActionManager::Element* ActionManager::find(Node* target) const {
    for (const auto& element : elements_)
        if (element->target == target) return element.get();
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    ENGINE_ASSERT(action->getTarget() == nullptr, "action is already running: create one action per node");
    if (action->getTarget()) return;
    Element* element = find(target);
    if (!element) {
        if (spareElements_.empty()) {
            elements_.push_back(std::make_unique<Element>());
            // Room for the few actions a node runs at once, so a second one takes no heap.
            elements_.back()->actions.reserve(4);
        } else {
            elements_.push_back(std::move(spareElements_.back()));
            spareElements_.pop_back();
        }
        element = elements_.back().get();
        element->target = target;
        // Only a newly assigned element takes the paused argument; a node that already has one
        // keeps its present state.
        element->paused = paused;
    }
    // Listed before it starts, so a startWithTarget that calls back into the manager finds the
    // action counted and in the list.
    element->actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getTarget());
    if (!element) return;
    auto& actions = element->actions;
    auto it = std::find(actions.begin(), actions.end(), action);
    if (it == actions.end()) return;
    // The list may hold the last reference, so this one keeps the action alive through stop.
    RefPtr<Action> keep = *it;
    actions.erase(it);
    keep->stop();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* action = getActionByTag(tag, target)) removeAction(action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    std::vector<RefPtr<Action>> actions = std::move(element->actions);
    element->actions.clear();
    for (auto& action : actions) action->stop();
    // The storage goes back to the node's element, so that its next actions take no heap.
    actions.clear();
    // stop may have given the node new actions; the list is then no longer empty and is left
    // alone.
    if (Element* again = find(target); again && again->actions.empty()) again->actions.swap(actions);
}

void ActionManager::removeAllActions() {
    for (auto& element : elements_) removeAllActionsFromTarget(element->target);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    if (Element* element = find(target))
        for (const auto& action : element->actions)
            if (action->getTag() == tag) return action.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    Element* element = find(target);
    return element ? element->actions.size() : 0;
}

// Does nothing for a node without an element, so no pause is remembered for it.
void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

void ActionManager::update(float dt) {
    // An action that steps the manager itself gets snapshots of its own.
    std::vector<Node*> localTargets;
    std::vector<RefPtr<Action>> localActions;
    // steppingTargets_ and steppingActions_ are in use by the outer loop, so a nested call must
    // not clear them.
    const bool nested = updating_;
    std::vector<Node*>& targets = nested ? localTargets : steppingTargets_;
    std::vector<RefPtr<Action>>& actions = nested ? localActions : steppingActions_;
    updating_ = true;

    // Snapshot the targets: an action may add or remove actions on any node while it steps.
    targets.clear();
    for (const auto& element : elements_)
        if (!element->paused && !element->actions.empty()) targets.push_back(element->target);
    for (Node* target : targets) {
        Element* element = find(target);
        if (!element || element->paused) continue;
        RefPtr<Node> keepTarget(target);
        // Actions added to this node during its steps wait for the next update, and removed ones
        // stay alive in the copy.
        actions.assign(element->actions.begin(), element->actions.end());
        for (auto& action : actions) {
            if (action->getTarget() != target) continue;  // stopped by an earlier action this frame
            action->step(dt);
            // The step may already have removed the action, so the target is compared again before
            // removing it.
            if (action->isDone() && action->getTarget() == target) removeAction(action.get());
            element = find(target);
            if (!element || element->paused) break;
        }
        actions.clear();
    }
    targets.clear();
    updating_ = nested;
    if (nested) return;  // the outer update tidies up once its own loop is over

    // The index stays put after an erase, since the next element slides into its place.
    for (size_t i = 0; i < elements_.size();) {
        if (!elements_[i]->actions.empty()) {
            ++i;
            continue;
        }
        std::unique_ptr<Element> spare = std::move(elements_[i]);
        elements_.erase(elements_.begin() + std::ptrdiff_t(i));
        spare->target = nullptr;
        spare->paused = false;
        spareElements_.push_back(std::move(spare));
    }
}

}  // namespace engine
