#pragma once
// Listeners registered with the EventDispatcher. A scene-graph listener follows its node: it
// receives events only while the node is running, in the order the nodes are drawn, topmost first.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Event.h"

namespace engine {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Custom, Back };

    Type getType() const { return type_; }
    /// A disabled listener is skipped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* node_ = nullptr;  // non-owning: the node removes its listeners before it goes away
    int fixedPriority_ = 0;
    uint64_t order_ = 0;
};

class TouchListener : public EventListener {
public:
    static TouchListener* create();

    /// Answer true to claim the touch: the claiming listener then gets its moves and its end.
    std::function<bool(Touch*, Event*)> onPress;
    std::function<void(Touch*, Event*)> onDrag;
    std::function<void(Touch*, Event*)> onRelease;
    std::function<void(Touch*, Event*)> onCancel;

    /// A swallowing listener that claims a touch hides it from the listeners after it.
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isSwallowTouches() const { return swallowTouches_; }

private:
    friend class EventDispatcher;
    TouchListener() : EventListener(Type::TouchOneByOne) {}
    bool swallowTouches_ = false;
    std::vector<Touch*> claimedTouches_;
};

class NamedEventListener : public EventListener {
public:
    static NamedEventListener* create(const std::string& eventName,
                                       std::function<void(NamedEvent*)> callback);
    const std::string& getEventName() const { return eventName_; }

private:
    friend class EventDispatcher;
    NamedEventListener() : EventListener(Type::Custom) {}
    std::string eventName_;
    std::function<void(NamedEvent*)> callback_;
};

/// The back key (Escape on the desktop, Android's back button). Registered with scene-graph
/// priority, so the topmost node on stage hears it first: a dialog over a screen closes before
/// the screen goes back.
///     auto* back = engine::EventListenerBack::create([this] { close(); return true; });
///     engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(back, this);
class EventListenerBack : public EventListener {
public:
    /// `onBack` answers true when it handled the key; false passes it to the next node down.
    static EventListenerBack* create(std::function<bool()> onBack);

private:
    friend class EventDispatcher;
    EventListenerBack() : EventListener(Type::Back) {}
    std::function<bool()> onBack_;
};

}  // namespace engine
