#pragma once
// Creates the node of one custom class for the layout reader.
//
//     LoaderRegistry::getShared().add("LayoutButton",
//     NodeLoader::forClass<LayoutButton>());
// The created node is handed over autoreleased (as every `create()` does); the reader then sets
// its properties like any other node of its kind (a Sprite subclass gets "image", and so on).
#include <functional>

#include "engine/base/Ref.h"

namespace engine {

class Node;
class LayoutReader;

class NodeLoader : public Ref {
public:
    /// A loader that calls `factory`; the factory answers an autoreleased node (null fails the read).
    static NodeLoader* create(std::function<Node*()> factory);
    /// A loader for a class with a `static T* create()`.
    template <typename T>
    static NodeLoader* forClass() {
        return create([] { return static_cast<Node*>(T::create()); });
    }

    /// `parent` is the node the new one will be added to (null for a file's root).
    virtual Node* createNode(Node* parent, LayoutReader& reader) = 0;

protected:
    NodeLoader() = default;
};

}  // namespace engine
