#pragma once
// Loaders by custom class name. The shared library serves every reader; each reader also has
// its own, consulted first.
//
//     LoaderRegistry::getShared().registerClass<MainMenuScene>("MainMenuScene");
// Registering a name again replaces its loader.
#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/layout/NodeLoader.h"

namespace engine {

class LoaderRegistry {
public:
    static LoaderRegistry& getShared();

    void add(const std::string& className, NodeLoader* loader);
    template <typename T>
    void registerClass(const std::string& className) {
        add(className, NodeLoader::forClass<T>());
    }
    void remove(const std::string& className);
    /// Null when the name has no loader here.
    NodeLoader* getNodeLoader(const std::string& className) const;
    size_t size() const { return loaders_.size(); }
    void purge() { loaders_.clear(); }

private:
    std::unordered_map<std::string, RefPtr<NodeLoader>> loaders_;
};

}  // namespace engine
