#pragma once
// EventDispatcherHelper: custom-event listeners registered on behalf of any owner object (the
// "target", an opaque pointer never dereferenced), so that the owner can drop all of them in one
// call, and dispatch of events that carry a Variant.
//
//     helper->addEventListener("coins_changed", [this](engine::NamedEvent* event) {
//         auto* value = static_cast<engine::Variant*>(event->getUserData());
//     }, this);
//     ...
//     helper->removeEventListenersForTarget(this);  // typically when the owner leaves the screen
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Variant.h"
#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

class EventDispatcherHelper {
public:
    /// One registered listener and the target it was registered for.
    class EventListenerHolder : public engine::Ref {
    public:
        static engine::RefPtr<EventListenerHolder> create(engine::NamedEventListener* listener,
                                                          void* target);
        /// Unregisters the listener from the engine's dispatcher.
        ~EventListenerHolder() override;
        engine::NamedEventListener* getListener() const { return listener_.get(); }
        void* getTarget() const { return target_; }

    private:
        EventListenerHolder(engine::NamedEventListener* listener, void* target)
            : listener_(listener), target_(target) {}
        engine::RefPtr<engine::NamedEventListener> listener_;
        void* target_;
    };

    static EventDispatcherHelper* getInstance();

    void addEventListener(const std::string& eventName, std::function<void(engine::NamedEvent*)> callback,
                          void* target);
    void removeEventListener(const std::string& eventName, void* target);
    void removeEventListenersForTarget(void* target);

    /// Dispatches an event whose user data points to the value (valid during the dispatch only).
    /// While the engine's dispatcher is disabled, retries every 0.05 s until it is enabled.
    void dispatchEvent(const std::string& eventName, const engine::Variant& value);
    /// Dispatches an event with the pointer as user data, at once.
    void dispatchEvent(const std::string& eventName, void* userData);

    /// Seconds between attempts while the dispatcher is disabled.
    static constexpr float RETRY_INTERVAL = 0.05f;

private:
    EventDispatcherHelper();
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};
