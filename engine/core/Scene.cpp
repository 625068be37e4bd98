/*
 * Creates autoreleased scenes through the shared node factory; the content size is read from App
 * once, during init.
 */
#include "engine/core/Scene.h"

#include "engine/core/App.h"

namespace engine {

Scene* Scene::create() { return createAndInit<Scene>(); }

bool Scene::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setPositionsCorner(true);
    setContentSize(App::getInstance().designSize());
    return true;
}

}  // namespace engine
