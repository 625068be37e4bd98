#pragma once

namespace engine {

class Ref;

/// An object that can make a fresh copy of itself (the copy is autoreleased).
class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Ref* clone() const = 0;
};

}  // namespace engine
