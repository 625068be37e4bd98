/*
 * Turns a factory function into a NodeLoader by wrapping it in a private subclass.
 */
#include "engine/layout/NodeLoader.h"

namespace engine {

namespace {

class FunctionNodeLoader final : public NodeLoader {
public:
    explicit FunctionNodeLoader(std::function<Node*()> factory) : factory_(std::move(factory)) {}
    // Parent and reader are ignored; an empty factory answers null, as a failed creation does.
    Node* createNode(Node* parent, LayoutReader& reader) override { return factory_ ? factory_() : nullptr; }

private:
    std::function<Node*()> factory_;
};

}  // namespace

NodeLoader* NodeLoader::create(std::function<Node*()> factory) {
    auto* loader = new FunctionNodeLoader(std::move(factory));
    loader->autorelease();
    return loader;
}

}  // namespace engine
