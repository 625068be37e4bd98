#pragma once
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

class Event {
public:
    enum class Type { Touch, Custom };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    /// Stops delivery to the remaining listeners.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    /// The node of the scene-graph listener currently receiving the event, if any.
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
public:
    enum class Phase { Began, Moved, Ended, Cancelled };
    explicit EventTouch(Phase phase) : Event(Type::Touch), phase_(phase) {}
    Phase getPhase() const { return phase_; }

private:
    Phase phase_;
};

class NamedEvent : public Event {
public:
    NamedEvent(std::string name, void* userData = nullptr) : Event(Type::Custom), name_(std::move(name)), userData_(userData) {}
    const std::string& getEventName() const { return name_; }
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

private:
    std::string name_;
    void* userData_;
};

/// The mouse wheel, delivered as the custom event MouseWheel::EVENT_NAME with a MouseWheel as
/// user data; a scroll view under the pointer scrolls and sets `handled`.
struct MouseWheel {
    static constexpr const char* EVENT_NAME = "engine.mouseWheel";
    /// Where the pointer is, world design points.
    Vec2 location;
    /// Notches turned; positive away from the player (scrolls towards the start of the content).
    float notches = 0;
    bool handled = false;
};

}  // namespace engine
