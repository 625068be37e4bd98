#pragma once
// Intrusive reference counting for scene-graph objects.
//
// A new Ref starts with a count of 1 owned by its creator. Factories (`create`) hand that
// reference to the autorelease pool, so an object nobody retains is freed at the end of the frame.
#include <cstdint>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    /// Gives one reference to the current autorelease pool; it is released when the pool drains.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;

private:
    uint32_t referenceCount_ = 1;
};

}  // namespace engine
