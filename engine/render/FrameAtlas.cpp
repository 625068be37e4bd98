/*
 * Keeps one shared table of sprite frames by name; lookups return a borrowed pointer, and a miss
 * is logged once until the name is added or the table cleared.
 */
#include "engine/render/FrameAtlas.h"

#include "engine/base/Log.h"

namespace engine {

FrameAtlas& FrameAtlas::getInstance() {
    static FrameAtlas cache;
    return cache;
}

void FrameAtlas::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    ENGINE_ASSERT(frame != nullptr, "addSpriteFrame needs a frame");
    if (!frame) return;
    frames_[name] = frame;
    // Forgets an earlier miss, so a lookup after this frame is removed warns again.
    warned_.erase(name);
}

SpriteFrame* FrameAtlas::frame(const std::string& name) {
    auto found = frames_.find(name);
    if (found != frames_.end()) return found->second.get();
    if (!warned_[name]) {
        warned_[name] = true;
        log("Warning: sprite frame not found: %s", name.c_str());
    }
    return nullptr;
}

void FrameAtlas::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void FrameAtlas::removeSpriteFrames() {
    frames_.clear();
    warned_.clear();
}

}  // namespace engine
