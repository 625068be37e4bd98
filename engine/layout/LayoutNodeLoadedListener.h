#pragma once
#include "engine/layout/NodeLoader.h"

namespace engine {

class Node;

/// Implemented by nodes that want to finish their set-up once the reader has built them: called
/// after the node's properties, custom properties, children and members are in place, and
/// before the file's animation manager is attached to the root.
class LayoutNodeLoadedListener {
public:
    virtual ~LayoutNodeLoadedListener() = default;
    /// `loader` is the custom-class loader that created the node, or null for a built-in kind.
    virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

}  // namespace engine
