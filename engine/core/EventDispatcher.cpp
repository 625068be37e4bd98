/*
 * Keeps one list of listeners and delivers touches, named events and the back key to them. Touches
 * and the back key go through beginWalk and endWalk, which number the running scene's nodes in
 * drawing order and sort the matching listeners; named events go over a copy of the list. Removal
 * clears registered_, and cleanRemoved erases the entries once dispatching_ is back at 0, so a
 * handler may remove listeners mid-dispatch. Node::onEnter and Node::onExit resume and pause a
 * node's listeners. handleTouch keeps one Touch per finger that is down, and listeners remember
 * those they claimed.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

TouchListener* TouchListener::create() {
    auto* listener = new TouchListener();
    listener->claimedTouches_.reserve(4);  // a few fingers: a tap claims without taking heap
    listener->autorelease();
    return listener;
}

EventListenerBack* EventListenerBack::create(std::function<bool()> onBack) {
    auto* listener = new EventListenerBack();
    listener->onBack_ = std::move(onBack);
    listener->autorelease();
    return listener;
}

NamedEventListener* NamedEventListener::create(const std::string& eventName,
                                               std::function<void(NamedEvent*)> callback) {
    auto* listener = new NamedEventListener();
    listener->eventName_ = eventName;
    listener->callback_ = std::move(callback);
    listener->autorelease();
    return listener;
}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    ENGINE_ASSERT(listener && node, "listener and node must not be null");
    if (!listener || !node) return;
    ENGINE_ASSERT(!listener->registered_, "listener already registered: create a new one per node");
    if (listener->registered_) return;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    // A listener added to a node that is not running starts paused; Node::onEnter later calls
    // resume(), which clears the flag.
    listener->paused_ = !node->isRunning();
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

// The listener has no node, so pausing, cleaning up or destroying a node leaves it in place:
// whoever adds it has to remove it.
void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    ENGINE_ASSERT(listener != nullptr, "listener must not be null");
    if (!listener) return;
    ENGINE_ASSERT(priority != 0, "fixed priority 0 is reserved for scene-graph listeners");
    ENGINE_ASSERT(!listener->registered_, "listener already registered");
    if (listener->registered_) return;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listener->paused_ = false;
    // The counter only grows, which gives sortListeners a tie-breaker that no two registrations
    // share.
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

NamedEventListener* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                            std::function<void(NamedEvent*)> callback) {
    NamedEventListener* listener = NamedEventListener::create(eventName, std::move(callback));
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    listener->registered_ = false;
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    for (auto& listener : listeners_)
        if (listener->node_ == node) listener->registered_ = false;
    // The loop over listeners_ has ended before the recursion starts, so the erase at the end of a
    // nested call cannot invalidate an iterator in use here.
    if (recursive && node)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    for (auto& listener : listeners_)
        if (listener->type_ == EventListener::Type::Custom &&
            static_cast<NamedEventListener*>(listener.get())->eventName_ == eventName)
            listener->registered_ = false;
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& listener : listeners_) listener->registered_ = false;
    // Once the active touches are forgotten, handleTouch drops later moves and ends of fingers
    // that are still down as unknown.
    activeTouches_.clear();
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    for (auto& listener : listeners_)
        if (listener->node_ == node) listener->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    for (auto& listener : listeners_)
        if (listener->node_ == node) listener->paused_ = false;
}

void EventDispatcher::cleanRemoved() {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const RefPtr<EventListener>& l) {
                                        if (l->registered_) return false;
                                        // Someone else may still hold the listener;
                                        // getSceneGraphNode() then answers null rather than a node
                                        // it no longer belongs to.
                                        l->node_ = nullptr;
                                        return true;
                                    }),
                     listeners_.end());
}

void EventDispatcher::sendNamedEvent(const std::string& eventName, void* userData) {
    NamedEvent event(eventName, userData);
    dispatchEvent(&event);
}

// Calls the matching listeners in the order they were registered; fixed priorities are not
// consulted here. The flags are read just before each call, because an earlier callback may have
// removed, disabled or paused a listener further on.
void EventDispatcher::dispatchEvent(Event* event) {
    if (!enabled_ || !event) return;
    if (event->getType() != Event::Type::Custom) return;  // touches come through handleTouch
    auto* custom = static_cast<NamedEvent*>(event);
    ++dispatching_;
    // Listeners added during the dispatch do not receive this event.
    std::vector<RefPtr<EventListener>> snapshot = listeners_;
    for (auto& listener : snapshot) {
        if (event->isStopped()) break;
        if (listener->type_ != EventListener::Type::Custom || !listener->registered_ || !listener->enabled_ ||
            listener->paused_)
            continue;
        auto* customListener = static_cast<NamedEventListener*>(listener.get());
        if (customListener->eventName_ != custom->getEventName() || !customListener->callback_) continue;
        event->setCurrentTarget(listener->node_);
        auto callback = customListener->callback_;
        callback(custom);
    }
    --dispatching_;
    if (dispatching_ == 0) cleanRemoved();
}

namespace {
// Numbers the nodes in the order Node::visit draws them: children below z 0, the node itself, then
// the rest. A node with one child at z -1 and one at z 0 gives them 1 and 3 and takes 2 itself.
// The split relies on the children being sorted first, and has to stay in step with Node::visit.
void assignVisitOrder(Node* node, unsigned& counter) {
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        assignVisitOrder(children[i], counter);
    node->setVisitOrder(++counter);
    for (; i < children.size(); ++i) assignVisitOrder(children[i], counter);
}
}  // namespace

// Walks are held through unique_ptr, so growing walks_ for a nested dispatch does not move the
// Walk that an outer loop still refers to.
EventDispatcher::Walk& EventDispatcher::beginWalk(EventListener::Type type) {
    ++dispatching_;
    if (walks_.size() < size_t(dispatching_)) walks_.push_back(std::make_unique<Walk>());
    Walk& walk = *walks_[size_t(dispatching_) - 1];
    sortListeners(type, walk.ordered);
    walk.keepAlive.assign(walk.ordered.begin(), walk.ordered.end());
    return walk;
}

void EventDispatcher::endWalk(Walk& walk) {
    walk.ordered.clear();
    walk.keepAlive.clear();
    --dispatching_;
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::sortListeners(EventListener::Type type, std::vector<EventListener*>& result) {
    // The numbering is redone for each walk, since nodes may have been added, removed or given
    // another z order since the last one.
    if (Scene* scene = App::getInstance().getRunningScene()) {
        unsigned counter = 0;
        assignVisitOrder(scene, counter);
    }
    result.clear();
    for (auto& listener : listeners_)
        if (listener->type_ == type) result.push_back(listener.get());
    // The registration order is unique, so the order is total and a plain sort (which, unlike a
    // stable one, needs no buffer from the heap) gives the same result.
    std::sort(result.begin(), result.end(), [](const EventListener* a, const EventListener* b) {
        // Groups the priorities before comparing them: -3, -1, 0 and 5 get ranks 0, 0, 1 and 2,
        // and are walked in that order.
        auto rank = [](const EventListener* l) {
            return l->fixedPriority_ < 0 ? 0 : l->fixedPriority_ == 0 ? 1 : 2;
        };
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        if (a->fixedPriority_ == 0) {
            unsigned orderA = a->node_->getVisitOrder(), orderB = b->node_->getVisitOrder();
            if (orderA != orderB) return orderA > orderB;  // topmost first
        }
        // Reached by listeners of equal fixed priority or on the same node: the one registered
        // first goes first.
        return a->order_ < b->order_;
    });
}

bool EventDispatcher::dispatchBack() {
    if (!enabled_) return true;
    Walk& walk = beginWalk(EventListener::Type::Back);
    bool handled = false;
    for (EventListener* base : walk.ordered) {
        auto* listener = static_cast<EventListenerBack*>(base);
        if (!listener->registered_ || !listener->enabled_ || listener->paused_ || !listener->onBack_)
            continue;
        auto onBack = listener->onBack_;
        if (onBack()) {
            handled = true;
            // Leaves the loop rather than the method: without endWalk, dispatching_ would stay
            // above 0 and removed listeners would never be erased.
            break;
        }
    }
    endWalk(walk);
    return handled;
}

void EventDispatcher::handleTouch(EventTouch::Phase phase, int touchId, Vec2 location) {
    RefPtr<Touch> touch;
    // Finds the touch, or the place where it belongs. With ids 0 and 2 down, id 1 yields the
    // position of 2; inserting there gives 0, 1, 2 and keeps the list sorted for the next search.
    auto it = std::lower_bound(activeTouches_.begin(), activeTouches_.end(), touchId,
                               [](const RefPtr<Touch>& t, int id) { return t->getId() < id; });
    const bool known = it != activeTouches_.end() && (*it)->getId() == touchId;
    if (phase == EventTouch::Phase::Began) {
        // The count is checked again because a listener may have kept a plain pointer and retained
        // the touch since. Restarting a shared Touch would change it under its other holder.
        if (spareTouch_ && spareTouch_->getReferenceCount() == 1) {
            touch = std::move(spareTouch_);
            touch->restart(touchId, location);
        } else {
            touch = adoptRef(new Touch(touchId, location));
        }
        if (known)
            *it = touch;
        else
            activeTouches_.insert(it, touch);
    } else {
        if (!known) return;  // a move or end without a begin
        touch = *it;
        touch->moveTo(location);
        // Erased before the dispatch, so a handler that calls back into the dispatcher finds the
        // finger already up. The local reference keeps the Touch alive until the handlers are
        // done.
        if (phase != EventTouch::Phase::Moved) activeTouches_.erase(it);
    }
    if (enabled_) {
        EventTouch event(phase);
        dispatchTouchEvent(event, touch.get());
    }
    keepIfSpare(std::move(touch));
}

void EventDispatcher::keepIfSpare(RefPtr<Touch> touch) {
    // Held here alone: the finger is up (the active list holds its own) and no listener kept it.
    if (touch && touch->getReferenceCount() == 1) spareTouch_ = std::move(touch);
}

void EventDispatcher::cancelAllTouches() {
    // Taking the list first leaves activeTouches_ empty while the cancel handlers run, so they
    // cannot disturb this loop, and the local list keeps the touches alive.
    auto touches = std::move(activeTouches_);
    activeTouches_.clear();
    for (auto& touch : touches) {
        EventTouch event(EventTouch::Phase::Cancelled);
        dispatchTouchEvent(event, touch.get());
    }
}

// A press is offered down the walk, and a listener that answers true records the touch in
// claimedTouches_. Moves, ends and cancels reach only listeners that hold such a claim.
void EventDispatcher::dispatchTouchEvent(EventTouch& event, Touch* touch) {
    Walk& walk = beginWalk(EventListener::Type::TouchOneByOne);
    for (EventListener* base : walk.ordered) {
        if (event.isStopped()) break;
        auto* listener = static_cast<TouchListener*>(base);
        auto& claimed = listener->claimedTouches_;
        auto claim = std::find(claimed.begin(), claimed.end(), touch);
        bool active = listener->registered_ && listener->enabled_ && !listener->paused_;
        event.setCurrentTarget(listener->node_);
        if (event.getPhase() == EventTouch::Phase::Began) {
            if (!active || !listener->onPress) continue;
            if (listener->onPress(touch, &event)) {
                // onPress may have removed its own listener, which then must not record a claim.
                if (listener->registered_) claimed.push_back(touch);
                if (listener->swallowTouches_) break;
            }
            continue;
        }
        if (claim == claimed.end()) continue;
        // The claim goes before the active check and before the handler: a paused or disabled
        // listener also loses it when the touch ends, and the iterator is not used after foreign
        // code has run.
        if (event.getPhase() != EventTouch::Phase::Moved) claimed.erase(claim);
        if (!active) continue;
        switch (event.getPhase()) {
            case EventTouch::Phase::Moved:
                if (listener->onDrag) listener->onDrag(touch, &event);
                break;
            case EventTouch::Phase::Ended:
                if (listener->onRelease) listener->onRelease(touch, &event);
                break;
            case EventTouch::Phase::Cancelled:
                if (listener->onCancel) listener->onCancel(touch, &event);
                break;
            default:
                break;
        }
        if (listener->swallowTouches_) break;
    }
    endWalk(walk);
}

}  // namespace engine
