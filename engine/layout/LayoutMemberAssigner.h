#pragma once
// What the layout reader calls to hand over named members and custom properties.
//
// A node with "member": "PlayButton" is offered to its file's root, then to the reader's owner,
// then to the reader's extra assigners; the first that answers true has claimed it. A node's
// "custom" properties are offered to the node itself, then its file's root, the owner and the
// extra assigners the same way.
#include <string>

#include "engine/base/Variant.h"

namespace engine {

class Node;
class Ref;

class LayoutMemberAssigner {
public:
    virtual ~LayoutMemberAssigner() = default;
    /// `target` is the object being asked (a file root or the owner); `node` is the finished
    /// member (its children read and its own file, if embedded, loaded). True claims the name.
    virtual bool onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) = 0;
    /// `target` is the node that carries the property. True claims it. Properties are assigned
    /// after the node's own properties and before its children are read.
    virtual bool onAssignLayoutCustomProperty(Ref* target, const std::string& name, const Variant& value) {
        return false;
    }
};

}  // namespace engine
