/*
 * Maps class names to node loaders, both for the shared registry and for the one inside each
 * reader.
 */
#include "engine/layout/LoaderRegistry.h"

#include "engine/base/Log.h"

namespace engine {

LoaderRegistry& LoaderRegistry::getShared() {
    static LoaderRegistry shared;
    return shared;
}

void LoaderRegistry::add(const std::string& className, NodeLoader* loader) {
    ENGINE_ASSERT(!className.empty() && loader, "register a loader with a class name and a loader");
    if (className.empty() || !loader) return;
    loaders_[className] = loader;
}

void LoaderRegistry::remove(const std::string& className) {
    loaders_.erase(className);
}

NodeLoader* LoaderRegistry::getNodeLoader(const std::string& className) const {
    auto it = loaders_.find(className);
    // The map keeps its reference; a caller that holds the loader past a remove, replacement or
    // purge must retain it.
    return it == loaders_.end() ? nullptr : it->second.get();
}

}  // namespace engine
