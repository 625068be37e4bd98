/*
 * Ties engine event listeners to the lifetime of holder objects, filed by event name and tagged
 * with an owner pointer. Adding registers with the engine and files a holder; removing only drops
 * holders, whose destructors unregister. Dispatching bypasses these lists and goes straight to the
 * engine's dispatcher, with SchedulerHelper carrying the retries.
 */
#include "Support/util/EventDispatcherHelper.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Support/util/SchedulerHelper.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"

using engine::RefPtr;

struct EventDispatcherHelper::Implementation {
    // A name is present only while it has at least one holder.
    std::map<std::string, std::vector<RefPtr<EventListenerHolder>>> holders;
};

RefPtr<EventDispatcherHelper::EventListenerHolder> EventDispatcherHelper::EventListenerHolder::create(
    engine::NamedEventListener* listener, void* target) {
    return engine::adoptRef(new EventListenerHolder(listener, target));
}

EventDispatcherHelper::EventListenerHolder::~EventListenerHolder() {
    // The helper never hands the listener out, so dropping the holder always ends the
    // registration (a reference count test would miss listeners still held by this frame's
    // autorelease pool or by a dispatch in progress).
    if (listener_) engine::App::getInstance().getEventDispatcher().removeEventListener(listener_.get());
}

EventDispatcherHelper* EventDispatcherHelper::getInstance() {
    // Never destroyed: holders unregister from the App's dispatcher, which must still exist then.
    static EventDispatcherHelper* const instance = new EventDispatcherHelper();
    return instance;
}

EventDispatcherHelper::EventDispatcherHelper() : implementation_(std::make_unique<Implementation>()) {}

// Adding the same name and target twice gives two registrations, and one removal drops both. The
// target is only ever compared.
void EventDispatcherHelper::addEventListener(const std::string& eventName,
                                             std::function<void(engine::NamedEvent*)> callback,
                                             void* target) {
    engine::NamedEventListener* listener =
        engine::App::getInstance().getEventDispatcher().addCustomEventListener(eventName,
                                                                               std::move(callback));
    implementation_->holders[eventName].push_back(EventListenerHolder::create(listener, target));
}

void EventDispatcherHelper::removeEventListener(const std::string& eventName, void* target) {
    auto it = implementation_->holders.find(eventName);
    if (it == implementation_->holders.end()) return;
    // Taken out first: a holder's destruction may dispatch or register in turn.
    std::vector<RefPtr<EventListenerHolder>> dropped;
    auto& list = it->second;
    // Moves the target's holders to the end and keeps the others in order.
    auto kept = std::stable_partition(list.begin(), list.end(),
                                      [target](const auto& h) { return h->getTarget() != target; });
    std::move(kept, list.end(), std::back_inserter(dropped));
    list.erase(kept, list.end());
    // Must come before the function returns: that is when dropped is destroyed, and its
    // destructors should find the map already settled.
    if (list.empty()) implementation_->holders.erase(it);
}

// Names are collected first because removeEventListener() may erase map entries, which would break
// the iteration. The break lists each name once.
void EventDispatcherHelper::removeEventListenersForTarget(void* target) {
    std::vector<std::string> names;
    for (const auto& [name, list] : implementation_->holders)
        for (const auto& holder : list)
            if (holder->getTarget() == target) {
                names.push_back(name);
                break;
            }
    for (const auto& name : names) removeEventListener(name, target);
}

void EventDispatcherHelper::dispatchEvent(const std::string& eventName, const engine::Variant& value) {
    engine::EventDispatcher& dispatcher = engine::App::getInstance().getEventDispatcher();
    if (dispatcher.isEnabled()) {
        // Listeners get a pointer to this copy, so writing through it leaves the caller's value
        // alone.
        engine::Variant payload = value;
        dispatcher.sendNamedEvent(eventName, &payload);
        return;
    }
    // The closure owns copies of the name and value, as the caller's may be gone by then. A
    // dispatcher disabled for 0.12 s is tried again at about 0.05, 0.10 and 0.15 s, and the last
    // try delivers.
    SchedulerHelper::getInstance()->schedule([this, eventName, value] { dispatchEvent(eventName, value); },
                                             RETRY_INTERVAL);
}

// Makes a single attempt whatever the dispatcher's state, so the pointer is not kept after the
// call.
void EventDispatcherHelper::dispatchEvent(const std::string& eventName, void* userData) {
    engine::App::getInstance().getEventDispatcher().sendNamedEvent(eventName, userData);
}
