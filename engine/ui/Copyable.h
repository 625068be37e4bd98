#pragma once

namespace engine {

class Ref;

/// An object that can make a fresh copy of itself (the copy is autoreleased).
class Copyable {
public:
    virtual ~Copyable() = default;
    virtual Ref* clone() const = 0;
};

}  // namespace engine
