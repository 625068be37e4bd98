/*
 * Keeps node loaders by class name, with one shared instance created at first use; registering a
 * name again replaces its loader.
 */
#include "engine/layout/NodeLoaderLibrary.h"

#include "engine/base/Log.h"

namespace engine {

NodeLoaderLibrary& NodeLoaderLibrary::getShared() {
    static NodeLoaderLibrary shared;
    return shared;
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader) {
    ENGINE_ASSERT(!className.empty() && loader, "register a loader with a class name and a loader");
    // Null is never stored, so a null from getNodeLoader means that the name is not registered.
    if (className.empty() || !loader) return;
    loaders_[className] = loader;
}

void NodeLoaderLibrary::unregisterNodeLoader(const std::string& className) {
    loaders_.erase(className);
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& className) const {
    auto it = loaders_.find(className);
    return it == loaders_.end() ? nullptr : it->second.get();
}

}  // namespace engine
