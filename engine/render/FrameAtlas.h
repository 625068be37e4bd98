#pragma once
// Sprite frames by name. Frames are added by code (a sheet's loader, a generated texture);
// Sprite::createWithFrame looks them up here.
#include <map>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

class FrameAtlas {
public:
    static FrameAtlas& getInstance();

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// Null when unknown (logged once per name as `Warning: sprite frame not found: NAME`).
    SpriteFrame* frame(const std::string& name);
    bool hasSpriteFrame(const std::string& name) const { return frames_.count(name) != 0; }
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

private:
    FrameAtlas() = default;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, bool> warned_;
};

}  // namespace engine
