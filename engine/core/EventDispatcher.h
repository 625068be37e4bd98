#pragma once
// Touch and custom-event delivery.
//
// Touch order: fixed-priority listeners below 0 (ascending), then scene-graph listeners (topmost
// node first), then fixed priorities above 0. The platform feeds touches in design points through
// handleTouch; tests inject them the same way.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    ~EventDispatcher();

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Priority 0 is reserved for scene-graph listeners.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    NamedEventListener* addCustomEventListener(const std::string& eventName,
                                               std::function<void(NamedEvent*)> callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);

    void dispatchEvent(Event* event);
    void sendNamedEvent(const std::string& eventName, void* userData = nullptr);
    /// The back key: offered to back listeners, topmost node first, until one handles it. False
    /// when none did. While the dispatcher is disabled (a scene change is fading) the key is
    /// swallowed: answers true.
    bool dispatchBack();

    /// While disabled nothing is delivered.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// One touch event from the platform, in world design points.
    void handleTouch(EventTouch::Phase phase, int touchId, Vec2 location);
    /// Cancels every touch in progress (the app went to the background, the scene changed).
    void cancelAllTouches();
    size_t getListenerCount() const { return listeners_.size(); }

private:
    /// The listeners one dispatch walks, in order, and the references that keep them alive;
    /// one per nesting depth of dispatches, kept so that a tap does not allocate them anew.
    struct Walk {
        std::vector<EventListener*> ordered;
        std::vector<RefPtr<EventListener>> keepAlive;
    };
    /// Bumps dispatching_ and fills the walk of this depth with the listeners of `type`.
    Walk& beginWalk(EventListener::Type type);
    /// Releases the walk's references and lowers dispatching_.
    void endWalk(Walk& walk);
    void dispatchTouchEvent(EventTouch& event, Touch* touch);
    void sortListeners(EventListener::Type type, std::vector<EventListener*>& result);
    void cleanRemoved();
    void keepIfSpare(RefPtr<Touch> touch);

    std::vector<RefPtr<EventListener>> listeners_;
    // Sorted by id; a few fingers at most, and a kept vector takes nothing from the heap per tap.
    std::vector<RefPtr<Touch>> activeTouches_;
    // An ended touch nobody else holds, restarted for the next finger: a tap takes no heap.
    RefPtr<Touch> spareTouch_;
    uint64_t nextOrder_ = 0;
    int dispatching_ = 0;
    std::vector<std::unique_ptr<Walk>> walks_;
    bool enabled_ = true;
};

}  // namespace engine
