/*
 * Deletes the object once release brings its count to zero, while autorelease hands the pool a
 * reference the caller already holds and does not touch the count itself.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    ENGINE_ASSERT(referenceCount_ > 0, "retain on a destroyed object: is it used after its last release?");
    ++referenceCount_;
}

void Ref::release() {
    ENGINE_ASSERT(referenceCount_ > 0, "release on a destroyed object: too many release() calls?");
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

}  // namespace engine
