/*
 * Keeps sprite frames by name and hands them out without creating any. A miss returns null and is
 * logged once per name.
 */
#include "engine/render/SpriteFrameCache.h"

#include "engine/base/Log.h"

namespace engine {

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    ENGINE_ASSERT(frame != nullptr, "addSpriteFrame needs a frame");
    if (!frame) return;
    frames_[name] = frame;
    // Forgetting the old warning lets a miss be logged again if this frame is removed later.
    warned_.erase(name);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto found = frames_.find(name);
    if (found != frames_.end()) return found->second.get();
    // Looking up an unknown name inserts a false entry, so the first miss gets through.
    if (!warned_[name]) {
        warned_[name] = true;
        log("Warning: sprite frame not found: %s", name.c_str());
    }
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    warned_.clear();
}

}  // namespace engine
